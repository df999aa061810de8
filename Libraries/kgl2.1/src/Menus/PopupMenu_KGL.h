#pragma once

#include "Control_KGL.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Font_KGL;
class FontManager_KGL;
class PopupMenu_KGL;
struct MouseEvent;

// One row of a popup menu.
struct PopupMenuItem
{
    std::string text;
    std::string altText; // the alternative text given, or else the text itself
    std::int32_t id = -1;
    std::uint8_t isSeparator = 0;
};

// Record of 100001 from a menu: a row was chosen. source is always 0.
struct PopupMenuNotification
{
    std::uint32_t source = 0;
    const MouseEvent* event = nullptr;
    std::int32_t itemIndex = -1;
    PopupMenu_KGL* menu = nullptr;
};

// Record of 100101 from a menu: it closed. source is 1000 after a choice or a
// press outside (event: the mouse event), 100001 when the menu was told to
// end (event: that message's record).
struct PopupMenuDismissal
{
    std::uint32_t source = 0;
    const void* event = nullptr;
};

// A menu drawn by KGL itself inside the editor window: a vertical list of
// text rows and separator lines with a shadow, the row under the pointer
// highlighted, and a scroll bar when the list is taller than the form it is
// shown on. Code fills it with addItem and addSeparator and opens it at a
// point; the choice comes to the listeners as 100001, the closing as 100101.
//
// The rows are numbered from 0 in the order they were added, so fillers
// that clear the menu and then add one row per choice get row index ==
// choice number.
//
// One menu at a time is current (the process-wide pointer below): it holds
// the mouse capture while open, so presses outside it close it. Menus that
// are opened on the overlay of the window's form manager lie above every
// form and work in window coordinates.
//
// Stream data after the base data: u32 version (1; any is accepted), u32
// row count, then per row u8 isSeparator and, for a text row, the text (u32
// length and characters) and the i32 id. The alternative text is not kept.
class PopupMenu_KGL : public Control_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 1;
    static constexpr std::uint32_t chosen = 100001;
    static constexpr std::uint32_t dismissed = 100101;

    // Colours and font that every menu copies when it is built.
    struct Style
    {
        std::uint32_t fontId = 1;
        std::uint32_t background = 0xFFB0B0B0u;
        std::uint32_t highlight = 0xFFFFFFFFu;
        std::uint32_t shadow = 0xFF0F0F0Fu;
        std::uint32_t line = 0xFFF0F0F0u;
        bool highlightTextAlt = false;
    };

    static void setDefaultStyle(std::uint32_t fontId, std::uint32_t background, std::uint32_t highlight,
                                std::uint32_t shadow, std::uint32_t line, bool highlightTextAlt);
    static const Style& getDefaultStyle();
    // The open menu that takes the input, null when none is open.
    static PopupMenu_KGL* getCurrentMenu();

    PopupMenu_KGL();
    // A menu deleted while it is shown leaves the overlay and stops being
    // current first.
    ~PopupMenu_KGL() override;

    // Presses, releases, moves, the wheel and 100001 (see the source file);
    // the control base's click handling is not used.
    bool handleMessage(std::uint32_t message, void* data) override;
    // Fetches the font and remembers the rect as the base rect.
    void attachOwner(ControlOwner_KGL* form) override;
    // Releases the font. A menu that is taken from its form while open is
    // closed, leaves the overlay and stops being current (nothing is sent).
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    // A failed read keeps the rows.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;

    // The rect at the last attachment.
    virtual const Rect& getBaseRect() const;
    // The widest row text in the menu font, and rows x row height.
    virtual void getPreferredSize(std::int32_t& width, std::int32_t& height) const;
    // Lets code tell a menu from other controls.
    virtual bool isPopupMenu() const;

    // Appends a row and answers its index. A null text adds an empty row; a
    // null altText makes the text the alternative text too.
    std::int32_t addItem(const char* text, const char* altText, std::int32_t id);
    // Appends a separator row (empty text, id -1) and answers its index.
    std::int32_t addSeparator();
    // Deletes every row; the selected and highlighted indices become -1.
    void removeAllItems();

    // Opens the menu with its top-left corner at (x, y) of form (the menu's
    // own owner when null, and then never on the overlay). With useOverlay
    // the menu is shown on the overlay of the manager that holds the form,
    // the point converted to window coordinates. It is moved to lie inside
    // the form it is shown on and, when taller, cut to its height with a
    // scroll bar. The first menu opened becomes current and, with
    // captureMouse, takes the mouse capture.
    void open(std::int32_t x, std::int32_t y, ControlOwner_KGL* form, bool useOverlay, bool captureMouse);
    // Closes this menu and the current one without telling anyone.
    void close();

    std::int32_t getItemCount() const { return static_cast<std::int32_t>(items.size()); }
    // The row at index, or null outside 0..count-1.
    const PopupMenuItem* getItem(std::int32_t index) const;

    // The chosen row (-1: none).
    std::int32_t getSelectedIndex() const { return selectedIndex; }
    void setSelectedIndex(std::int32_t index) { selectedIndex = index; }
    // The row under the pointer (-1: none).
    std::int32_t getHighlightIndex() const { return highlightIndex; }
    void setHighlightIndex(std::int32_t index) { highlightIndex = index; }

    bool isOpen() const { return opened != 0; }
    bool isOnOverlay() const { return onOverlay != 0; }
    bool isScrolling() const { return scrolling != 0; }
    std::int32_t getScrollY() const { return scrollY; }
    const Rect& getMenuRect() const { return menuRect; }
    const Rect& getItemArea() const { return itemArea; }
    const Rect& getThumbRect() const { return thumbRect; }
    // Font height + itemPadding (10 + itemPadding without a font).
    std::int32_t getRowHeight() const;
    const Style& getStyle() const { return style; }
    const Font_KGL* getFont() const { return font; }

    std::uint32_t getInset() const { return inset; }
    std::uint32_t getShadow() const { return shadow; }
    std::uint32_t getScrollBarWidth() const { return scrollBarWidth; }

private:
    std::uint32_t itemPadding = 2;
    std::uint32_t inset = 4;
    std::uint32_t shadow = 1;
    std::uint32_t scrollBarWidth = 12;
    std::uint8_t onOverlay = 0;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    std::uint8_t thumbDragging = 0;
    std::uint8_t scrolling = 0;
    std::int32_t thumbDragStartY = 0;
    std::int32_t thumbDragStartScrollX = 0;
    std::int32_t thumbDragStartScrollY = 0;
    Rect scrollBarRect;
    Rect thumbRect;
    Rect itemArea;
    std::vector<std::unique_ptr<PopupMenuItem>> items;
    std::int32_t selectedIndex = -1;
    std::int32_t highlightIndex = -1;
    Rect menuRect;
    std::uint8_t opened = 0;
    Rect baseRect;
    Style style;
    // The font and the manager it came from (it goes back there).
    Font_KGL* font = nullptr;
    FontManager_KGL* fontManager = nullptr;

    // Menu rect, item area and scroll state for an opening at (x, y).
    void layout(std::int32_t x, std::int32_t y);
    // Scroll bar and thumb rects for the current scroll offset.
    void computeScrollBar();
    std::int32_t contentHeight() const;
    // The lowest allowed scroll offset (0 or negative).
    std::int32_t lowestScroll() const;
    void scrollTo(std::int32_t y);
    // The row under (x, y), -1 outside the item area or past the last row.
    std::int32_t rowAt(std::int32_t x, std::int32_t y) const;
    bool thumbHit(std::int32_t x, std::int32_t y) const;
    // The open menu (the current one first) whose rect holds the point.
    PopupMenu_KGL* openMenuAt(std::int32_t x, std::int32_t y);
    // The choice rule on this menu; false when no row can be chosen there.
    bool choose(std::int32_t x, std::int32_t y, const MouseEvent* event);
    // Menu rect and base rect to the owner form, and the control itself.
    void invalidateOpenArea();
    // The current menu, then this one, are closed.
    void closeAllMenus();
    void closeThis();
    void releaseFont();
    void drawFrame(Picture_UIA& picture) const;
    void drawScrollBar(Picture_UIA& picture) const;
    void drawRows(Picture_UIA& picture) const;
    void notifyDismissal(std::uint32_t source, const void* event);
};
