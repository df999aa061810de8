/*
 * Shows a tree of named nodes as indented rows in a scrollable pane and turns mouse and drag
 * messages into node notifications. forEachRow derives the row numbers from the open state of the
 * nodes; measuring, hit testing and drawing all use it, so they agree on which node sits in which
 * row. Changes to the nodes or their open state only request a layout, which the next message or
 * hit test makes sure of. Messages are handled between enter and leave, and nodes that a listener
 * removes meanwhile stay allocated until the outermost leave, so the handlers' pointers remain
 * readable.
 */
#include "Controls/TreeControl_KGL.h"

#include "Detail/ClipScope_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "Windows/DragDropManager_UIA.h"
#include "Events/Events_UIA.h"
#include "Font_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "Streams/Stream_GP.h"

#include <algorithm>

using namespace RectTools_KGL;

namespace {

// Sizes used while no font or no icon strip is loaded.
constexpr std::int32_t defaultCell = 10;
constexpr std::uint32_t dropTargetColour = 0x80FF0000u;
// A drag this close to the top or bottom edge scrolls the tree.
constexpr std::int32_t dropEdge = 16;
// Added to the pointer's distance from the edge, so the step is 5 pixels at the inner limit of the
// edge zone, 20 on the edge itself and larger beyond it.
constexpr std::int32_t dropScrollBias = 20;

const char* treeTypeName()
{
    return TreeControl_KGL::typeName;
}

} // namespace

TreeNode::TreeNode(const std::string& name, std::int32_t depth, TreeNode* parent)
    : name(name), depth(depth), parent(parent)
{
}

TreeNode::~TreeNode()
{
    // The subtree is taken apart with a stack of its own: each node is
    // deleted once its children have been moved out, so no destructor
    // recurses however deep the tree is.
    std::vector<std::unique_ptr<TreeNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<TreeNode> node = std::move(pending.back());
        pending.pop_back();
        // Only null pointers are left in the vector after this loop; clearing it means the node's
        // own destructor finds nothing to take apart.
        for (auto& child : node->children)
            pending.push_back(std::move(child));
        node->children.clear();
    }
}

TreeControl_KGL::TreeControl_KGL() : root(std::make_unique<TreeNode>("<root>", 0, nullptr))
{
    // With showRoot set, forEachRow goes below the root only if it counts as open, so a fresh tree
    // shows its top level.
    root->open = 1;
}

TreeControl_KGL::~TreeControl_KGL() = default;

void TreeControl_KGL::registerType()
{
    ControlRegistry::registerControlType(&treeTypeName, &TreeControl_KGL::create);
}

Control_KGL* TreeControl_KGL::create()
{
    return new TreeControl_KGL;
}

// --- resources ---

void TreeControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    ScrollablePaneControl_KGL::attachOwner(form);
    attachFontRef(font);
    attachPictureRef(icons);
    // The timer runs for as long as the control is attached; its handler does nothing while
    // dropScrollStep is 0.
    startTimer(dropScrollTimer, 0);
    layout();
}

void TreeControl_KGL::detachOwner()
{
    stopTimer(dropScrollTimer);
    detachFontRef(font);
    detachPictureRef(icons);
    ScrollablePaneControl_KGL::detachOwner();
}

void TreeControl_KGL::setFontId(std::uint32_t id)
{
    if (id == font.getId())
        return;
    setFontRefId(font, id);
    contentChanged();
}

void TreeControl_KGL::setIconPictureId(std::uint32_t id)
{
    if (id == icons.getId())
        return;
    setPictureRefId(icons, id);
    contentChanged();
}

// --- geometry ---

std::int32_t TreeControl_KGL::iconWidth() const
{
    const Picture_UIA* strip = icons.get();
    // Limited before the cast so that a huge unsigned frame width cannot become a negative cell
    // width.
    return strip ? static_cast<std::int32_t>(std::min<std::uint32_t>(strip->getFrameWidth(), 0x7FFFFFFF))
                 : defaultCell;
}

std::int32_t TreeControl_KGL::iconHeight() const
{
    const Picture_UIA* strip = icons.get();
    return strip ? static_cast<std::int32_t>(std::min<std::uint32_t>(strip->getFrameHeight(), 0x7FFFFFFF))
                 : defaultCell;
}

std::int32_t TreeControl_KGL::textWidth(const std::string& text) const
{
    const Font_KGL* f = font.get();
    return f ? f->textWidth(text.c_str(), -1) : 0;
}

std::int32_t TreeControl_KGL::getLineHeight()
{
    const std::int32_t fontHeight = font.get() ? font.get()->height() : defaultCell;
    // The taller of text and icon sets the row: font 14, icon 16 and spacing 2 give 18. Summed in
    // 64 bits because the spacing can be any value read from a stream.
    const std::int64_t h = static_cast<std::int64_t>(std::max(fontHeight, iconHeight())) + lineSpacing;
    // A row is at least one pixel: a damaged spacing must not stack every
    // row on one line.
    return saturate(std::max<std::int64_t>(h, 1));
}

std::int32_t TreeControl_KGL::rowLeft(const TreeNode& node) const
{
    // The scroll offset is added, so it is negative once the tree is scrolled right. Content left
    // 5, scroll -10, indent 16 and depth 2 give 5 - 10 + 32 = 27. Children of the root have depth
    // 1 and are indented once even when the root itself is not shown.
    return saturate(static_cast<std::int64_t>(getContentRect().left) + getScrollX() +
                    static_cast<std::int64_t>(indent) * node.depth);
}

// Visits the shown nodes from top to bottom, parents before children, until visit answers false.
// For a root with A (open, child B) and C the rows are root 0, A 1, B 2, C 3; with the root hidden
// A becomes row 0. The explicit stack keeps a deep tree from using up the call stack. The visitor
// must not add or remove nodes, since the walk holds pointers and child indexes.
void TreeControl_KGL::forEachRow(const std::function<bool(TreeNode&, std::int32_t row)>& visit)
{
    const auto showsChildren = [this](const TreeNode& n) { return (n.open || openAll) && !n.children.empty(); };
    std::int32_t row = 0;
    // A hidden root gets no row and its open flag is not asked, so its children are walked in
    // either case.
    if (showRoot) {
        if (!visit(*root, row++) || !showsChildren(*root))
            return;
    }
    struct Frame
    {
        TreeNode* node;
        std::size_t next;
    };
    std::vector<Frame> stack{{root.get(), 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->children.size()) {
            stack.pop_back();
            continue;
        }
        TreeNode* child = top.node->children[top.next++].get();
        if (!visit(*child, row++))
            return;
        // The push may move the stack's storage and leave top dangling, so top must not be used
        // after it.
        if (showsChildren(*child))
            stack.push_back({child, 0});
    }
}

std::int32_t TreeControl_KGL::getVisibleRowCount()
{
    // Counts rows that the open state lets show, including those scrolled out of view.
    std::int32_t count = 0;
    forEachRow([&](TreeNode&, std::int32_t) {
        ++count;
        return true;
    });
    return count;
}

void TreeControl_KGL::getContentSize(std::int32_t& width, std::int32_t& height)
{
    std::int64_t rows = 0;
    std::int64_t widest = 0;
    forEachRow([&](TreeNode& node, std::int32_t) {
        ++rows;
        // Uses the same depth indent as rowLeft; the icon cell and gap, equal for each row, are
        // added once below. Every shown row is measured, so the cost grows with their number.
        widest = std::max(widest, static_cast<std::int64_t>(indent) * node.depth + textWidth(node.name));
        return true;
    });
    height = saturate(rows * getLineHeight());
    width = saturate(textGap + widest + iconWidth());
}

TreeNode* TreeControl_KGL::hitTest(std::int32_t x, std::int32_t y, bool* onIcon)
{
    if (onIcon)
        *onIcon = false;
    // A change may still have its layout pending, and the content rect and scroll offset used
    // below have to match the current rows.
    ensureLayout();
    // Rows scrolled out of the content area cannot be hit.
    if (!contains(getContentRect(), x, y))
        return nullptr;
    const std::int64_t top = static_cast<std::int64_t>(getContentRect().top) + getScrollY();
    const std::int64_t lineHeight = getLineHeight();
    if (y < top)
        return nullptr;
    // Content top 100, scroll -30 and line height 20 put row 0 at 70, so y = 115 gives (115 - 70)
    // / 20 = row 2. getLineHeight is at least 1, which keeps the division valid.
    const std::int64_t wanted = (y - top) / lineHeight;
    TreeNode* hit = nullptr;
    forEachRow([&](TreeNode& node, std::int32_t row) {
        if (row < wanted)
            return true;
        const std::int64_t left = rowLeft(node);
        const std::int64_t iconSpan = static_cast<std::int64_t>(iconWidth()) + textGap;
        // Only the icon cell, the gap and the name count as a hit; the empty space left or right
        // of them gives null. The gap belongs to the icon part.
        if (x >= left && x < left + iconSpan + textWidth(node.name)) {
            hit = &node;
            if (onIcon)
                *onIcon = x < left + iconSpan;
        }
        // Reached only at the wanted row, so the walk stops there whether or not x hit the node.
        // With too few rows it is never reached and the result stays null.
        return false;
    });
    return hit;
}

// --- nodes ---

TreeNode* TreeControl_KGL::addNode(TreeNode* parent, const char* name)
{
    if (!parent)
        parent = root.get();
    // A removed parent may be waiting for deletion in removedNodes, and a child added there would
    // vanish with it.
    if (parent->removed)
        return nullptr;
    auto node = std::make_unique<TreeNode>(name ? name : "", saturate(static_cast<std::int64_t>(parent->depth) + 1),
                                           parent);
    // The tree owns the node; the returned pointer is valid until the node is removed and the
    // outermost leave has run.
    TreeNode* added = node.get();
    parent->children.push_back(std::move(node));
    contentChanged();
    return added;
}

bool TreeControl_KGL::removeNode(TreeNode* node)
{
    // The root cannot be removed, and a node already taken out but not yet deleted is refused so
    // that it is not queued twice.
    if (!node || node == root.get() || node->removed)
        return false;
    // Only nodes of this tree.
    const TreeNode* top = node;
    while (top->parent)
        top = top->parent;
    if (top != root.get())
        return false;

    auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == node; });
    if (it == siblings.end())
        return false;
    std::unique_ptr<TreeNode> taken = std::move(*it);
    siblings.erase(it);

    // Nothing may keep pointing into the subtree.
    std::vector<TreeNode*> stack{taken.get()};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        // Marks the whole subtree, not just its top, because a handler may hold a pointer to a
        // descendant and checks this flag after each notification.
        n->removed = 1;
        if (n == focusNode)
            focusNode = nullptr;
        if (n == dropTarget)
            dropTarget = nullptr;
        for (auto& child : n->children)
            stack.push_back(child.get());
    }
    // While a message or deselectAll is running, the subtree is parked and leave deletes it.
    // Otherwise the reset below deletes it at once; after the move that reset has nothing to do.
    if (busyDepth > 0)
        removedNodes.push_back(std::move(taken));
    taken.reset();
    contentChanged();
    return true;
}

bool TreeControl_KGL::renameNode(TreeNode* node, const char* name)
{
    if (!node || node->removed)
        return false;
    node->name = name ? name : "";
    contentChanged();
    return true;
}

void TreeControl_KGL::setOpenAll(bool on)
{
    openAll = on ? 1 : 0;
    contentChanged();
}

void TreeControl_KGL::setShowRoot(bool on)
{
    showRoot = on ? 1 : 0;
    contentChanged();
}

void TreeControl_KGL::leave()
{
    // Only the outermost leave deletes the parked nodes; a nested one, such as that of deselectAll
    // inside handleMessage, just counts down.
    if (--busyDepth <= 0) {
        busyDepth = 0;
        removedNodes.clear();
    }
}

bool TreeControl_KGL::tellNode(std::uint32_t message, std::uint32_t source, void* event, std::int32_t x,
                               std::int32_t y, TreeNode* node)
{
    TreeNotification record;
    record.sourceMessage = source;
    record.event = event;
    record.x = x;
    record.y = y;
    record.node = node;
    return notify(message, &record, false);
}

void TreeControl_KGL::deselectAll(bool notifyListeners, std::uint32_t source, void* event, std::int32_t x,
                                  std::int32_t y)
{
    // Keeps nodes that a listener removes allocated, so the removed flag of the gathered pointers
    // can still be read in the loop below.
    enter();
    // The selected nodes are gathered first: listeners told about one of
    // them may change the tree.
    std::vector<TreeNode*> selected;
    std::vector<TreeNode*> stack{root.get()};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        if (n->selected)
            selected.push_back(n);
        // Pushed in reverse so that the first child is popped first and listeners hear of the
        // nodes in tree order, closed branches included.
        for (auto child = n->children.rbegin(); child != n->children.rend(); ++child)
            stack.push_back(child->get());
    }
    for (TreeNode* n : selected) {
        // An earlier listener may have removed this node or cleared its selection; it is then not
        // reported.
        if (n->removed || !n->selected)
            continue;
        n->selected = 0;
        if (notifyListeners)
            tellNode(nodeDeselected, source, event, x, y, n);
    }
    invalidate(0);
    leave();
}

void TreeControl_KGL::toggle(TreeNode& node, void* event, std::int32_t x, std::int32_t y)
{
    // Flipped before the notification, so listeners already see the new state. If one of them
    // removes the node, the reference still holds, because the toggle runs inside handleMessage.
    node.open = node.open ? 0 : 1;
    tellNode(node.open ? nodeOpened : nodeClosed, EventNumber_UIA::mouseButton, event, x, y, &node);
    contentChanged();
}

// --- messages ---

void TreeControl_KGL::contentChanged()
{
    // Laid out on the next message, scroll or drawing: adding many nodes one
    // by one must not measure the whole tree each time.
    requestLayout();
}

bool TreeControl_KGL::handleMessage(std::uint32_t message, void* data)
{
    enter();
    ensureLayout();
    // The pane goes first, and the tree sees only messages the pane did not answer. The switch
    // leaves by break, not return, so that enter is always matched by leave.
    bool answer = ScrollablePaneControl_KGL::handleMessage(message, data);
    if (!answer) {
        switch (message) {
        case EventNumber_UIA::mouseButton:
            answer = data && handleButton(*static_cast<MouseEvent*>(data));
            break;
        case EventNumber_UIA::mouseMove:
            // Armed by a press on a node's name; the first move after it reports dragStarted and
            // disarms, so one press starts at most one drag.
            if (dragArmed) {
                dragArmed = 0;
                tellNode(dragStarted, EventNumber_UIA::mouseMove, data, 0, 0, nullptr);
                answer = true;
            }
            break;
        case ControlMessage_KGL::pointerLeave:
            dragArmed = 0;
            if (dropTarget) {
                dropTarget = nullptr;
                invalidate(0);
            }
            break;
        case EventNumber_UIA::dragOver:
            if (acceptsDrops && data)
                answer = handleDragOver(*static_cast<DragEvent*>(data));
            break;
        case EventNumber_UIA::dragDrop:
            if (data) {
                auto* drag = static_cast<DragEvent*>(data);
                // The target is the one the last drag over message settled on, null if no node was
                // accepted there. No new hit test is made.
                tellNode(dropped, EventNumber_UIA::dragDrop, drag, drag->x, drag->y, dropTarget);
                answer = true;
            }
            break;
        case EventNumber_UIA::dragEnd:
            if (dropTarget) {
                dropTarget = nullptr;
                invalidate(0);
            }
            dropScrollStep = 0;
            answer = true;
            break;
        case EventNumber_UIA::timer:
            // Scrolls by the step set in the last drag over message, so the tree keeps moving
            // while the pointer rests in an edge zone.
            if (dropScrollStep != 0) {
                scrollTo(getScrollX(), saturate(static_cast<std::int64_t>(getScrollY()) + dropScrollStep));
                invalidate(0);
            }
            break;
        default:
            break;
        }
    }
    leave();
    return answer;
}

bool TreeControl_KGL::handleButton(MouseEvent& event)
{
    bool onIcon = false;
    TreeNode* node = hitTest(event.x, event.y, &onIcon);
    // Sent for every button and action, with null when no node was hit, before the tree itself
    // reacts.
    tellNode(mouseNotification, EventNumber_UIA::mouseButton, &event, event.x, event.y, node);
    // A listener may have removed the node it was told about.
    if (node && node->removed)
        node = nullptr;
    if (event.button != MouseButton_UIA::left)
        return false;

    switch (event.action) {
    case MouseAction_UIA::press:
        if (!node)
            break;
        if (onIcon) {
            // A press on the icon opens or closes the node and leaves the selection and the drag
            // state alone.
            toggle(*node, &event, event.x, event.y);
        } else if (node == root.get()) {
            // The root is never selected; pressing its name clears the selection and the focus
            // node instead.
            deselectAll(true, EventNumber_UIA::mouseButton, &event, event.x, event.y);
            focusNode = nullptr;
        } else {
            const std::uint8_t was = node->selected;
            // With shift in multi-select mode the press flips just this node. A plain press on an
            // unselected node replaces the selection, while one on a node already selected keeps
            // the others selected too.
            if ((event.modifiers & Modifier_UIA::shift) && multiSelect) {
                node->selected = was ? 0 : 1;
            } else if (!was) {
                deselectAll(true, EventNumber_UIA::mouseButton, &event, event.x, event.y);
                // Listeners told of the deselections may have removed this very node, which must
                // then not be selected or become the focus node.
                if (node->removed)
                    break;
                node->selected = 1;
            }
            focusNode = node;
            // Compared with the state before the press, so a plain press on a node already
            // selected sends no notification.
            if (node->selected != was)
                tellNode(node->selected ? nodeSelected : nodeDeselected, EventNumber_UIA::mouseButton, &event,
                         event.x, event.y, node);
            dragArmed = dragEnabled;
        }
        invalidate(0);
        break;
    case MouseAction_UIA::release:
        dragArmed = 0;
        break;
    case MouseAction_UIA::doubleClick:
        if (node && !onIcon)
            toggle(*node, &event, event.x, event.y);
        break;
    default:
        break;
    }
    return true;
}

bool TreeControl_KGL::handleDragOver(DragEvent& drag)
{
    TreeNode* node = hitTest(drag.x, drag.y, nullptr);
    const bool accepted = tellNode(dragOverQuery, EventNumber_UIA::dragOver, &drag, drag.x, drag.y, node);
    // A refused drag marks no node, and neither does one whose node a listener removed during the
    // query. An accepted drag over empty space also has a null target but still names this control
    // as acceptor.
    if (!accepted || (node && node->removed))
        node = nullptr;
    const Rect& content = getContentRect();
    dropScrollStep = 0;
    // Positive steps move the rows down, towards the start of the tree. At content top + 10 the
    // step is -10 + 20 = 10, and 10 pixels above the top it is 30; the bottom edge mirrors this
    // with negative steps. In a pane so low that the zones overlap, the top one wins.
    if (drag.y < static_cast<std::int64_t>(content.top) + dropEdge)
        dropScrollStep = saturate(static_cast<std::int64_t>(content.top) - drag.y + dropScrollBias);
    else if (drag.y > static_cast<std::int64_t>(content.bottom) - dropEdge)
        dropScrollStep = saturate(static_cast<std::int64_t>(content.bottom) - drag.y - dropScrollBias);
    if (node != dropTarget) {
        dropTarget = node;
        invalidate(0);
    }
    if (accepted)
        drag.acceptor = this;
    return accepted;
}

// --- drawing ---

void TreeControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    picture->fillRect(r.left, r.top, width(r), height(r), getBackgroundColour());
    ScrollablePaneControl_KGL::draw(picture);

    // Set after the pane has drawn itself, so that rows only partly in view are cut off at the
    // content area.
    ClipScope_KGL clip(*picture, getContentRect());
    const Rect area = clip.clip();
    const std::int64_t lineHeight = getLineHeight();
    const std::int64_t top0 = static_cast<std::int64_t>(getContentRect().top) + getScrollY();
    forEachRow([&](TreeNode& node, std::int32_t row) {
        const std::int64_t top = top0 + row * lineHeight;
        if (top >= area.bottom)
            return false;
        // Rows wholly above the clip are passed over but still counted. With the clip top at 100,
        // row 0 at 70 and height 20, row 0 is skipped and row 1, from 90 to 110, is drawn.
        if (top + lineHeight > area.top)
            drawRow(*picture, node, saturate(top), saturate(lineHeight));
        return true;
    });
}

void TreeControl_KGL::drawRow(Picture_UIA& picture, TreeNode& node, std::int32_t top, std::int32_t rowHeight)
{
    const Font_KGL* text = font.get();
    const Picture_UIA* strip = icons.get();
    const std::int32_t x = rowLeft(node);
    const std::int32_t cell = iconWidth();
    // The open frame needs children as well as the open flag; openAll does not affect the choice.
    // A negative frame means no icon.
    const std::int32_t frame = (node.open && !node.children.empty()) ? node.iconFrameOpen : node.iconFrame;
    if (strip && frame >= 0) {
        picture.drawPictureFrame(x, top, *strip, static_cast<std::uint32_t>(frame), nullptr);
    } else if (text) {
        // No icon: a "+" centred in the icon cell.
        const std::int32_t w = text->textWidth("+", -1);
        text->drawText(picture, saturate(static_cast<std::int64_t>(x) + (cell - w) / 2), top, 0, 0, w,
                       text->height(), "+", false);
    }
    const std::int32_t textX = saturate(static_cast<std::int64_t>(x) + cell + textGap);
    const std::int32_t textW = textWidth(node.name);
    // The fill leaves out the spacing between rows: height 20 and spacing 2 fill 18. A negative
    // spacing is held to the row height, and at least one pixel is filled.
    const std::int32_t fillH = std::max(1, std::min(rowHeight, saturate(static_cast<std::int64_t>(rowHeight) - lineSpacing)));
    if (node.selected)
        picture.fillRect(textX, top, textW, fillH, selectionColour);
    if (text) {
        // Selected names use the font's alternative glyphs if it has any, otherwise the normal
        // ones on the selection colour.
        const PictureFont_KGL* glyphs = node.selected ? text->getAltGlyphs() : nullptr;
        if (glyphs)
            glyphs->draw(picture, textX, top, 0, 0, textW, text->height(), node.name.c_str(), false);
        else
            text->drawText(picture, textX, top, 0, 0, textW, text->height(), node.name.c_str(), false);
    }
    // Painted last, so the mark lies over the name and any selection fill.
    if (&node == dropTarget)
        picture.fillRect(textX, top, textW, fillH, dropTargetColour);
}

// --- stream data ---

bool TreeControl_KGL::write(Stream_GP& stream)
{
    if (!ScrollablePaneControl_KGL::write(stream))
        return false;
    // The field order below has to match read, which uses the version to decide which fields
    // follow.
    stream.writeUInt32(streamVersion);
    stream.writeUInt8(multiSelect ? 1 : 0);
    stream.writeInt32(lineSpacing);
    stream.writeInt32(textGap);
    stream.writeInt32(indent);
    stream.writeUInt32(icons.getId());
    stream.writeUInt32(getBackgroundColour());
    stream.writeUInt32(getBarColour());
    stream.writeUInt32(selectionColour);
    stream.writeUInt32(markColour);
    stream.writeUInt8(showRootFlag ? 1 : 0);
    // Version of the font reference; read takes it from the stream and ignores it.
    stream.writeUInt32(1);
    stream.writeUInt32(font.getId());
    return isStreamGood(stream);
}

bool TreeControl_KGL::read(Stream_GP& stream)
{
    if (!ScrollablePaneControl_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    // An unsupported version is not an error: the current settings stay, and the rest of the
    // record is left unread in the stream.
    if (version < 2 || version > streamVersion)
        return true;
    // Read whole before anything is applied: a cut record keeps the settings.
    const std::uint8_t newMultiSelect = stream.readUInt8() ? 1 : 0;
    const std::int32_t newLineSpacing = stream.readInt32();
    const std::int32_t newTextGap = stream.readInt32();
    const std::int32_t newIndent = stream.readInt32();
    const std::uint32_t newIconId = stream.readUInt32();
    const std::uint32_t newBackground = stream.readUInt32();
    const std::uint32_t newBar = stream.readUInt32();
    const std::uint32_t newSelection = stream.readUInt32();
    const std::uint32_t newMark = stream.readUInt32();
    // Fields that older records lack start from the current values: version 2 keeps the font and
    // the flag, version 3 only the flag.
    std::uint8_t newShowRootFlag = showRootFlag;
    std::uint32_t newFontId = font.getId();
    if (version >= 4)
        newShowRootFlag = stream.readUInt8() ? 1 : 0;
    if (version >= 3) {
        stream.readUInt32(); // font reference version
        newFontId = stream.readUInt32();
    }
    if (!isStreamGood(stream))
        return false;
    multiSelect = newMultiSelect;
    lineSpacing = newLineSpacing;
    textGap = newTextGap;
    indent = newIndent;
    setBackgroundColour(newBackground);
    setBarColour(newBar);
    selectionColour = newSelection;
    markColour = newMark;
    showRootFlag = newShowRootFlag;
    // Through the setters, so a changed id replaces the reference in use and an equal one is left
    // alone.
    setIconPictureId(newIconId);
    setFontId(newFontId);
    // Needed even if neither id changed, since spacing, gap and indent alter the content size too.
    contentChanged();
    return true;
}
