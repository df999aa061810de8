#pragma once

#include "Controls/ScrollablePaneControl_KGL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Font_KGL;
class Picture_UIA;
class Stream_GP;
struct DragEvent;
struct MouseEvent;

// One node of a tree view: owned by its parent (the root by the control).
// Deleting a node deletes its subtree without recursing, whatever its depth.
class TreeNode
{
public:
    TreeNode(const std::string& name, std::int32_t depth, TreeNode* parent);
    ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    std::string name;
    std::uint32_t reserved = 0;
    std::int32_t depth = 0;
    std::int32_t iconFrame = -1;     // -1: none
    std::int32_t iconFrameOpen = -1; // used while open with children
    std::uint8_t open = 0;
    std::uint8_t selected = 0;

    TreeNode* getParent() const { return parent; }
    std::size_t getChildCount() const { return children.size(); }
    TreeNode* getChild(std::size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    // Taken out of the tree while a notification was running; the memory
    // lives until the control has finished with the message.
    bool isRemoved() const { return removed != 0; }

private:
    friend class TreeControl_KGL;
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::uint8_t removed = 0;
};

// Record of 100101 and 100105..100108 ({1000, event, x, y, node}), of 100102
// ({1001, event, 0, 0, null}) and of 100103 and 100104 ({1300 or 1301, the
// drag record, x, y, node}).
struct TreeNotification
{
    std::uint32_t sourceMessage = 0;
    void* event = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    TreeNode* node = nullptr;
};

// A hierarchy of named nodes, each row indented by its depth with an icon
// from an icon strip, inside the scrollable pane. A press on a node selects
// it (Shift toggles with multiSelect), a press on the icon or a double click
// on the text opens or closes it, a press on the root row clears the
// selection; a move after a press announces a drag, and the tree can be a
// drop target. Every action goes to the listeners. The tree starts with the
// root "<root>", open.
//
// Walks over the nodes keep their own stacks, so a tree of any depth is
// drawn, measured, hit and deleted without deep recursion. Listeners may
// remove nodes while they are told about them: removed nodes stay in memory
// until the message that told them is handled.
class TreeControl_KGL : public ScrollablePaneControl_KGL
{
public:
    static constexpr const char* typeName = "Tree View";
    static constexpr std::uint32_t streamVersion = 4;
    // Form timer of the drop scrolling: every tick.
    static constexpr std::uint32_t dropScrollTimer = 1;

    // Notifications.
    static constexpr std::uint32_t mouseNotification = 100101;
    static constexpr std::uint32_t dragStarted = 100102;
    static constexpr std::uint32_t dragOverQuery = 100103;
    static constexpr std::uint32_t dropped = 100104;
    static constexpr std::uint32_t nodeSelected = 100105;
    static constexpr std::uint32_t nodeDeselected = 100106;
    static constexpr std::uint32_t nodeOpened = 100107;
    static constexpr std::uint32_t nodeClosed = 100108;

    TreeControl_KGL();
    ~TreeControl_KGL() override;

    static void registerType();
    static Control_KGL* create();

    bool handleMessage(std::uint32_t message, void* data) override;
    // Pane attachment, font and icon strip fetched, drop timer registered.
    void attachOwner(ControlOwner_KGL* form) override;
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;
    void getContentSize(std::int32_t& width, std::int32_t& height) override;
    // max(font height, icon height) (10 each without) + lineSpacing, at
    // least 1.
    std::int32_t getLineHeight() override;

    // --- nodes ---

    TreeNode* getRoot() { return root.get(); }
    // Appends a child named name to parent (the root when null); null when
    // parent is a removed node.
    TreeNode* addNode(TreeNode* parent, const char* name);
    // Takes node and its subtree out; the root cannot be removed.
    bool removeNode(TreeNode* node);
    bool renameNode(TreeNode* node, const char* name);
    // Clears every selection, telling the listeners with 100106 for each
    // node that was selected when notify is set.
    void deselectAll(bool notify, std::uint32_t source, void* event, std::int32_t x, std::int32_t y);

    // The node whose row holds (x, y) and whether the point is on its icon
    // (the icon and the gap after it); null when no node is hit.
    TreeNode* hitTest(std::int32_t x, std::int32_t y, bool* onIcon);
    // Rows as drawn, from the top.
    std::int32_t getVisibleRowCount();

    TreeNode* getFocusNode() const { return focusNode; }
    TreeNode* getDropTarget() const { return dropTarget; }
    std::int32_t getDropScrollStep() const { return dropScrollStep; }
    bool getMultiSelect() const { return multiSelect != 0; }
    void setMultiSelect(bool on) { multiSelect = on ? 1 : 0; }
    void setOpenAll(bool on);
    void setShowRoot(bool on);
    void setDragEnabled(bool on) { dragEnabled = on ? 1 : 0; }
    void setAcceptsDrops(bool on) { acceptsDrops = on ? 1 : 0; }
    std::int32_t getLineSpacing() const { return lineSpacing; }
    std::int32_t getTextGap() const { return textGap; }
    std::int32_t getIndent() const { return indent; }
    std::uint32_t getIconPictureId() const { return icons.getId(); }
    std::uint32_t getSelectionColour() const { return selectionColour; }
    std::uint32_t getMarkColour() const { return markColour; }
    bool getShowRootFlag() const { return showRootFlag != 0; }
    std::uint32_t getFontId() const { return font.getId(); }
    void setFontId(std::uint32_t id);
    void setIconPictureId(std::uint32_t id);

private:
    FontRef font;
    PictureRef icons;
    std::int32_t lineSpacing = 1;
    std::int32_t textGap = 3;
    std::int32_t indent = 4;
    std::uint32_t selectionColour = 0x80FFFFFFu;
    std::uint32_t markColour = 0x80800000u;
    std::uint8_t showRootFlag = 0;
    std::int32_t dropScrollStep = 0;
    std::unique_ptr<TreeNode> root;
    TreeNode* focusNode = nullptr;
    std::uint8_t openAll = 0;
    std::uint8_t multiSelect = 0;
    std::uint8_t showRoot = 1;
    std::uint8_t dragEnabled = 0;
    std::uint8_t acceptsDrops = 0;
    std::uint8_t dragArmed = 0;
    TreeNode* dropTarget = nullptr;

    // Messages being handled (nested through listeners), and the nodes
    // removed meanwhile, deleted when the outermost message is done.
    std::int32_t busyDepth = 0;
    std::vector<std::unique_ptr<TreeNode>> removedNodes;

    // Calls visit for every row from the top as drawn, until it answers
    // false.
    void forEachRow(const std::function<bool(TreeNode&, std::int32_t row)>& visit);
    std::int32_t iconWidth() const;
    std::int32_t iconHeight() const;
    std::int32_t textWidth(const std::string& text) const;
    std::int32_t rowLeft(const TreeNode& node) const;
    bool tellNode(std::uint32_t message, std::uint32_t source, void* event, std::int32_t x, std::int32_t y,
                  TreeNode* node);
    void toggle(TreeNode& node, void* event, std::int32_t x, std::int32_t y);
    bool handleButton(MouseEvent& event);
    bool handleDragOver(DragEvent& drag);
    void drawRow(Picture_UIA& picture, TreeNode& node, std::int32_t top, std::int32_t rowHeight);
    void contentChanged();
    void enter() { ++busyDepth; }
    void leave();
};
