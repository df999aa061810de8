#include "X11/Menus/MenuLevel_UIA_X11.h"

#include "GDI/GlyphSet_UIA.h"
#include "GDI/Picture_UIA.h"

#include <algorithm>

namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

MenuLevel_UIA_X11::MenuLevel_UIA_X11(HMENU handle, std::vector<MenuItem_UIA> items, const GlyphSet_UIA& glyphs)
    : menu(handle)
    , font(glyphs)
{
    itemHeight = std::max(font.getHeight() + 6, 16);
    rows.reserve(items.size());
    std::int32_t top = 0;
    for (MenuItem_UIA& item : items)
    {
        Row r;
        r.item = std::move(item);
        if (!r.item.separator)
        {
            const std::size_t tab = r.item.text.find('\t');
            r.label = r.item.text.substr(0, tab);
            if (tab != std::string::npos)
                r.shortcut = r.item.text.substr(tab + 1);
            labelWidth = std::max(labelWidth, font.measure(r.label));
            shortcutWidth = std::max(shortcutWidth, font.measure(r.shortcut));
            hasSubMenus = hasSubMenus || r.item.subMenu != 0;
        }
        r.top = top;
        r.height = r.item.separator ? separatorHeight : itemHeight;
        top += r.height;
        rows.push_back(std::move(r));
    }
    contentHeight = top;
}

void MenuLevel_UIA_X11::fitInto(const Rect& area)
{
    const std::int32_t areaWidth = std::max(area.right - area.left, minimumWidth);
    const std::int32_t areaHeight = std::max(area.bottom - area.top, 2 * border + 2 * stripHeight + itemHeight);
    std::int32_t width = 2 * border + checkColumn + labelWidth + (shortcutWidth ? shortcutGap + shortcutWidth : 0)
                         + arrowColumn + rightPadding;
    width = std::clamp(width, minimumWidth, std::min(maximumWidth, areaWidth));
    const std::int32_t natural = 2 * border + 2 * padding + std::max(contentHeight, padding);
    std::int32_t height = natural;
    scrolling = natural > areaHeight;
    if (scrolling)
    {
        height = areaHeight;
        viewHeight = height - 2 * border - 2 * stripHeight;
    }
    else
        viewHeight = contentHeight;
    scroll = std::clamp(scroll, 0, getMaxScroll());
    screen = Rect{0, 0, width, height};
}

void MenuLevel_UIA_X11::placeAt(const Point& at, const Rect& area)
{
    const std::int32_t w = getWidth();
    const std::int32_t h = getHeight();
    std::int32_t x = at.x;
    std::int32_t y = at.y;
    if (x + w > area.right)
        x = at.x - w;
    if (y + h > area.bottom)
        y = at.y - h;
    x = std::max(area.left, std::min(x, area.right - w));
    y = std::max(area.top, std::min(y, area.bottom - h));
    screen = Rect{x, y, x + w, y + h};
}

void MenuLevel_UIA_X11::placeBeside(const Rect& parent, std::int32_t rowTop, const Rect& area)
{
    const std::int32_t w = getWidth();
    const std::int32_t h = getHeight();
    std::int32_t x = parent.right - 3;
    if (x + w > area.right)
        x = parent.left - w + 3;
    if (x < area.left)
        x = std::max(area.left, area.right - w);
    std::int32_t y = rowTop - border - padding;
    y = std::max(area.top, std::min(y, area.bottom - h));
    screen = Rect{x, y, x + w, y + h};
}

std::int32_t MenuLevel_UIA_X11::viewTop() const
{
    return border + (scrolling ? stripHeight : padding);
}

std::int32_t MenuLevel_UIA_X11::getMaxScroll() const
{
    return scrolling ? std::max(0, contentHeight - viewHeight) : 0;
}

std::int32_t MenuLevel_UIA_X11::rowAtContent(std::int32_t y) const
{
    if (y < 0 || y >= contentHeight)
        return -1;
    // The rows' tops rise with their index.
    const auto it = std::upper_bound(rows.begin(), rows.end(), y,
                                     [](std::int32_t value, const Row& r) { return value < r.top; });
    return static_cast<std::int32_t>(it - rows.begin()) - 1;
}

MenuLevel_UIA_X11::Part MenuLevel_UIA_X11::hit(const Point& at, std::int32_t* rowIndex) const
{
    if (rowIndex)
        *rowIndex = -1;
    if (at.x < screen.left || at.x >= screen.right || at.y < screen.top || at.y >= screen.bottom)
        return outside;
    const std::int32_t y = at.y - screen.top;
    if (scrolling)
    {
        if (y < border + stripHeight)
            return scrollUp;
        if (y >= getHeight() - border - stripHeight)
            return scrollDown;
    }
    const std::int32_t local = y - viewTop();
    if (at.x - screen.left < border || at.x >= screen.right - border || local < 0 || local >= viewHeight)
        return frame;
    const std::int32_t index = rowAtContent(local + scroll);
    if (index < 0)
        return frame;
    if (rowIndex)
        *rowIndex = index;
    return row;
}

std::int32_t MenuLevel_UIA_X11::getRowScreenTop(std::int32_t index) const
{
    if (index < 0 || index >= getRowCount())
        return screen.top;
    return screen.top + viewTop() + rows[static_cast<std::size_t>(index)].top - scroll;
}

bool MenuLevel_UIA_X11::isSelectable(std::int32_t index) const
{
    return index >= 0 && index < getRowCount() && !rows[static_cast<std::size_t>(index)].item.separator;
}

bool MenuLevel_UIA_X11::isEnabledCommand(std::int32_t index) const
{
    if (!isSelectable(index))
        return false;
    const MenuItem_UIA& item = rows[static_cast<std::size_t>(index)].item;
    return !item.subMenu && !(item.state & MenuItem_UIA::disabled);
}

std::int32_t MenuLevel_UIA_X11::nextSelectable(std::int32_t from, std::int32_t step) const
{
    const std::int32_t count = getRowCount();
    if (count == 0)
        return -1;
    std::int32_t index = from;
    if (index < 0)
        index = step > 0 ? -1 : count;
    for (std::int32_t tried = 0; tried < count; ++tried)
    {
        index = ((index + step) % count + count) % count;
        if (isSelectable(index))
            return index;
    }
    return -1;
}

std::int32_t MenuLevel_UIA_X11::pageFrom(std::int32_t from, std::int32_t direction) const
{
    const std::int32_t count = getRowCount();
    if (count == 0)
        return -1;
    const std::int32_t perPage = std::max(1, (scrolling ? viewHeight : contentHeight) / std::max(itemHeight, 1) - 1);
    std::int32_t index = from < 0 ? (direction > 0 ? 0 : count - 1) : from + direction * perPage;
    index = std::clamp(index, 0, count - 1);
    // The nearest selectable row from there, looking on in the same direction
    // first.
    for (std::int32_t i = index; i >= 0 && i < count; i += direction)
        if (isSelectable(i))
            return i;
    for (std::int32_t i = index; i >= 0 && i < count; i -= direction)
        if (isSelectable(i))
            return i;
    return -1;
}

std::int32_t MenuLevel_UIA_X11::findByInitial(std::int32_t from, char initial) const
{
    const std::int32_t count = getRowCount();
    const char wanted = upper(initial);
    for (std::int32_t step = 1; step <= count; ++step)
    {
        const std::int32_t index = ((from < 0 ? -1 : from) + step) % count;
        const Row& r = rows[static_cast<std::size_t>(index)];
        if (!r.item.separator && !r.label.empty() && upper(r.label[0]) == wanted)
            return index;
    }
    return -1;
}

bool MenuLevel_UIA_X11::setHighlighted(std::int32_t index)
{
    if (!isSelectable(index))
        index = -1;
    if (index == highlighted)
        return false;
    highlighted = index;
    return true;
}

bool MenuLevel_UIA_X11::scrollBy(std::int32_t pixels)
{
    const std::int32_t next = std::clamp(scroll + pixels, 0, getMaxScroll());
    if (next == scroll)
        return false;
    scroll = next;
    return true;
}

bool MenuLevel_UIA_X11::ensureVisible(std::int32_t index)
{
    if (!scrolling || index < 0 || index >= getRowCount())
        return false;
    const Row& r = rows[static_cast<std::size_t>(index)];
    if (r.top < scroll)
        return scrollBy(r.top - scroll);
    if (r.top + r.height > scroll + viewHeight)
        return scrollBy(r.top + r.height - (scroll + viewHeight));
    return false;
}

void MenuLevel_UIA_X11::paint(Picture_UIA& picture) const
{
    const std::int32_t w = getWidth();
    const std::int32_t h = getHeight();
    picture.clearClip();
    picture.resetOrigin();
    picture.fillRect(0, 0, w, h, backgroundColour);
    picture.frameRect(0, 0, w, h, frameColour);

    // Only the rows in view are drawn, clipped to the view.
    picture.setClipRect(Rect{border, viewTop(), w - border, viewTop() + viewHeight});
    std::int32_t first = rowAtContent(scroll);
    if (first < 0)
        first = 0;
    for (std::int32_t i = first; i < getRowCount(); ++i)
    {
        if (rows[static_cast<std::size_t>(i)].top >= scroll + viewHeight)
            break;
        paintRow(picture, i);
    }
    picture.clearClip();
    if (scrolling)
        paintStrips(picture);
}

void MenuLevel_UIA_X11::paintRow(Picture_UIA& picture, std::int32_t index) const
{
    const Row& r = rows[static_cast<std::size_t>(index)];
    const std::int32_t w = getWidth();
    const std::int32_t y = viewTop() + r.top - scroll;
    if (r.item.separator)
    {
        picture.drawHorizontalLine(border + 4, y + r.height / 2, w - 2 * border - 8, separatorColour);
        return;
    }
    const bool disabled = (r.item.state & MenuItem_UIA::disabled) != 0;
    const bool lit = index == highlighted;
    std::uint32_t ink = disabled ? disabledColour : textColour;
    if (lit)
    {
        picture.fillRect(border, y, w - 2 * border, r.height, disabled ? disabledHighlightColour : highlightColour);
        if (!disabled)
            ink = highlightTextColour;
    }
    const std::int32_t textTop = y + (r.height - font.getHeight()) / 2;

    if (r.item.state & MenuItem_UIA::checked)
    {
        // A tick, two pixels thick, centred in the check column.
        const std::int32_t cx = border + 5;
        const std::int32_t cy = y + r.height / 2;
        for (std::int32_t t = 0; t < 2; ++t)
        {
            picture.drawLine(cx, cy - 1 + t, cx + 3, cy + 2 + t, ink);
            picture.drawLine(cx + 3, cy + 2 + t, cx + 9, cy - 4 + t, ink);
        }
    }

    std::int32_t room = w - 2 * border - checkColumn - arrowColumn - rightPadding;
    if (shortcutWidth)
        room -= shortcutGap + shortcutWidth;
    font.drawFitted(picture, border + checkColumn, textTop, r.label, std::max(room, 0), ink);
    if (!r.shortcut.empty())
    {
        const std::int32_t sw = font.measure(r.shortcut);
        font.draw(picture, w - border - arrowColumn - rightPadding - sw, textTop, r.shortcut, ink);
    }
    if (r.item.subMenu)
    {
        // A small triangle pointing right.
        const std::int32_t ax = w - border - arrowColumn + 6;
        const std::int32_t ay = y + r.height / 2;
        for (std::int32_t i = 0; i < 4; ++i)
            picture.drawVerticalLine(ax + i, ay - 3 + i, 7 - 2 * i, ink);
    }
}

void MenuLevel_UIA_X11::paintStrips(Picture_UIA& picture) const
{
    const std::int32_t w = getWidth();
    const std::int32_t cx = w / 2;
    const std::int32_t upY = border + stripHeight / 2 - 2;
    const std::int32_t downY = getHeight() - border - stripHeight / 2 + 2;
    const std::uint32_t upInk = scroll > 0 ? textColour : disabledColour;
    const std::uint32_t downInk = scroll < getMaxScroll() ? textColour : disabledColour;
    picture.drawHorizontalLine(border, border + stripHeight - 1, w - 2 * border, separatorColour);
    picture.drawHorizontalLine(border, getHeight() - border - stripHeight, w - 2 * border, separatorColour);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        picture.drawHorizontalLine(cx - i, upY + i, 2 * i + 1, upInk);
        picture.drawHorizontalLine(cx - i, downY - i, 2 * i + 1, downInk);
    }
}
