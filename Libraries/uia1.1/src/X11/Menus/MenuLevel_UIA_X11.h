#pragma once

#include "Events/Geometry_UIA.h"
#include "Menus/MenuStore_UIA.h"

#include <cstdint>
#include <string>
#include <vector>

class GlyphSet_UIA;
class Picture_UIA;

// One open level of a pop-up menu: its items as they were when it opened,
// their layout, where it lies on the screen, which row is highlighted, how
// far it is scrolled, and how it looks.
//
// A level never leaves the screen area it is placed in: wider than the area
// allows, its labels are cut with "..."; taller, it shows as many rows as
// fit between two scroll strips (arrows) and scrolls, so a menu of thousands
// of entries is as usable as a short one. The label is the item text up to
// its first tab; the rest is the shortcut, right-aligned in a column of its
// own.
class MenuLevel_UIA_X11
{
public:
    struct Row
    {
        MenuItem_UIA item;
        std::string label;
        std::string shortcut;
        std::int32_t top = 0; // in the level's content, from its first row
        std::int32_t height = 0;
    };

    enum Part {
        outside,    // not on the level
        frame,      // on the level but on no row (border, padding)
        row,
        scrollUp,   // the strip above the rows of a scrolling level
        scrollDown, // the strip below them
    };

    static constexpr std::int32_t border = 1;
    static constexpr std::int32_t padding = 2;
    static constexpr std::int32_t separatorHeight = 7;
    static constexpr std::int32_t checkColumn = 20;
    static constexpr std::int32_t arrowColumn = 18;
    static constexpr std::int32_t shortcutGap = 24;
    static constexpr std::int32_t rightPadding = 6;
    static constexpr std::int32_t stripHeight = 14;
    static constexpr std::int32_t minimumWidth = 80;
    static constexpr std::int32_t maximumWidth = 640;

    static constexpr std::uint32_t backgroundColour = 0xFFF4F4F4;
    static constexpr std::uint32_t frameColour = 0xFF7A7A7A;
    static constexpr std::uint32_t textColour = 0xFF101010;
    static constexpr std::uint32_t disabledColour = 0xFF9A9A9A;
    static constexpr std::uint32_t highlightColour = 0xFF3465A4;
    static constexpr std::uint32_t highlightTextColour = 0xFFFFFFFF;
    static constexpr std::uint32_t disabledHighlightColour = 0xFFDCDCDC;
    static constexpr std::uint32_t separatorColour = 0xFFC4C4C4;

    // The items of menu, laid out with font; placed nowhere yet.
    MenuLevel_UIA_X11(HMENU menu, std::vector<MenuItem_UIA> items, const GlyphSet_UIA& font);

    HMENU getMenu() const { return menu; }
    const std::vector<Row>& getRows() const { return rows; }
    std::int32_t getRowCount() const { return static_cast<std::int32_t>(rows.size()); }

    // The size the level takes inside area (the screen's work area).
    void fitInto(const Rect& area);
    // The top level: its top left at the point, flipped to the left of or
    // above it where the area ends, and held inside the area.
    void placeAt(const Point& at, const Rect& area);
    // A sub-level: beside its parent level, its first row level with the
    // parent's row (rowTop, on the screen), on the side where it fits.
    void placeBeside(const Rect& parent, std::int32_t rowTop, const Rect& area);
    const Rect& getScreenRect() const { return screen; }
    std::int32_t getWidth() const { return screen.right - screen.left; }
    std::int32_t getHeight() const { return screen.bottom - screen.top; }

    // What lies at a screen point; *rowIndex is the row for Part row.
    Part hit(const Point& at, std::int32_t* rowIndex) const;
    // The top of a row on the screen (as it is scrolled now).
    std::int32_t getRowScreenTop(std::int32_t index) const;

    bool isSelectable(std::int32_t index) const;
    bool isEnabledCommand(std::int32_t index) const;
    // The next selectable row after from in the direction step (+1 / -1),
    // wrapping around; -1 when there is none. A from of -1 starts before the
    // first row (or after the last one for step -1).
    std::int32_t nextSelectable(std::int32_t from, std::int32_t step) const;
    // The selectable row about one view height away (page keys), not
    // wrapping; the first or last selectable row at the ends.
    std::int32_t pageFrom(std::int32_t from, std::int32_t direction) const;
    // The next row after from whose label starts with the character (letters
    // compared without case), wrapping; -1 when none.
    std::int32_t findByInitial(std::int32_t from, char initial) const;

    std::int32_t getHighlighted() const { return highlighted; }
    // Highlights a row (-1: none); answers whether that changed anything.
    bool setHighlighted(std::int32_t index);

    bool isScrolling() const { return scrolling; }
    std::int32_t getScroll() const { return scroll; }
    std::int32_t getMaxScroll() const;
    std::int32_t getViewHeight() const { return viewHeight; }
    // Scrolls by pixels, held inside the content; answers whether it moved.
    bool scrollBy(std::int32_t pixels);
    // Scrolls so that the row is wholly in view.
    bool ensureVisible(std::int32_t index);
    std::int32_t getRowHeight() const { return itemHeight; }

    // The whole level into a picture of its size.
    void paint(Picture_UIA& picture) const;

private:
    std::int32_t rowAtContent(std::int32_t y) const;
    std::int32_t viewTop() const;
    void paintRow(Picture_UIA& picture, std::int32_t index) const;
    void paintStrips(Picture_UIA& picture) const;

    HMENU menu;
    const GlyphSet_UIA& font;
    std::vector<Row> rows;
    std::int32_t itemHeight = 0;
    std::int32_t contentHeight = 0;
    std::int32_t labelWidth = 0;
    std::int32_t shortcutWidth = 0;
    bool hasSubMenus = false;
    Rect screen;
    bool scrolling = false;
    std::int32_t viewHeight = 0;
    std::int32_t scroll = 0;
    std::int32_t highlighted = -1;
};
