#include "Menus/PopupMenu_KGL.h"

#include "Common/Region_GP.h"
#include "Detail/ClipScope_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "Events/Events_UIA.h"
#include "FontManager_KGL.h"
#include "Font_KGL.h"
#include "Framework/ControlOwner_KGL.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

#include <algorithm>
#include <limits>

namespace {

// Both are process-wide by design: one menu takes the input at a time, and
// the start-up sets the look every menu is built with.
PopupMenu_KGL* currentMenu = nullptr;
PopupMenu_KGL::Style defaultStyle;

// Rows drawn without a font are this tall (plus the padding).
constexpr std::int32_t rowHeightWithoutFont = 10;
// A thumb is easier to grab than to see: its hit area is at least this tall.
constexpr std::int32_t thumbHitHeight = 16;
constexpr std::int32_t wheelNotch = 120;

using RectTools_KGL::areaHeight;
using RectTools_KGL::areaWidth;
using RectTools_KGL::contains;
using RectTools_KGL::saturate;

} // namespace

void PopupMenu_KGL::setDefaultStyle(std::uint32_t fontId, std::uint32_t background, std::uint32_t highlight,
                                    std::uint32_t shadowColour, std::uint32_t line, bool highlightTextAlt)
{
    defaultStyle = Style{fontId, background, highlight, shadowColour, line, highlightTextAlt};
}

const PopupMenu_KGL::Style& PopupMenu_KGL::getDefaultStyle()
{
    return defaultStyle;
}

PopupMenu_KGL* PopupMenu_KGL::getCurrentMenu()
{
    return currentMenu;
}

PopupMenu_KGL::PopupMenu_KGL() : style(defaultStyle)
{
    setLayer(topLayer);
}

PopupMenu_KGL::~PopupMenu_KGL()
{
    // The current-menu pointer and the overlay must not keep a menu that is
    // gone. Taking it from the overlay detaches it, which hands the font
    // back (see detachOwner).
    if (currentMenu == this)
        currentMenu = nullptr;
    if (onOverlay && getOwner())
        getOwner()->hideOverlay();
}

// --- rows ---

std::int32_t PopupMenu_KGL::addItem(const char* text, const char* altText, std::int32_t id)
{
    auto item = std::make_unique<PopupMenuItem>();
    item->text = text ? text : "";
    item->altText = altText ? altText : item->text;
    item->id = id;
    items.push_back(std::move(item));
    return getItemCount() - 1;
}

std::int32_t PopupMenu_KGL::addSeparator()
{
    auto item = std::make_unique<PopupMenuItem>();
    item->isSeparator = 1;
    items.push_back(std::move(item));
    return getItemCount() - 1;
}

void PopupMenu_KGL::removeAllItems()
{
    items.clear();
    selectedIndex = -1;
    highlightIndex = -1;
}

const PopupMenuItem* PopupMenu_KGL::getItem(std::int32_t index) const
{
    if (index < 0 || index >= getItemCount())
        return nullptr;
    return items[static_cast<std::size_t>(index)].get();
}

// --- owner ---

void PopupMenu_KGL::attachOwner(ControlOwner_KGL* form)
{
    // Asked once per attachment: every get is matched by one release, also
    // when the manager had no such font.
    if (!fontManager && form) {
        if (FontManager_KGL* fonts = form->getFontManager()) {
            font = fonts->get(style.fontId);
            fontManager = fonts;
        }
    }
    Control_KGL::attachOwner(form);
    baseRect = getRect();
}

void PopupMenu_KGL::detachOwner()
{
    // Leaving the form while open (the overlay takes it down, the form
    // removes it): the menu is closed and no longer current, so the pointer
    // never names a menu that may be deleted next.
    if (currentMenu == this)
        currentMenu = nullptr;
    opened = 0;
    thumbDragging = 0;
    if (hasCapture())
        releaseCapture();
    // A menu of a form that shows on the overlay is owned by the overlay but
    // held by its form too: taken out by that form, it leaves the overlay as
    // well, so that the overlay keeps no menu its form is about to delete.
    // (When the overlay itself takes it down, the overlay is asked again for
    // what it is doing already; its removal survives that.)
    if (onOverlay) {
        onOverlay = 0;
        if (ControlOwner_KGL* overlay = getOwner())
            overlay->hideOverlay();
    }
    releaseFont();
    Control_KGL::detachOwner();
}

void PopupMenu_KGL::releaseFont()
{
    if (fontManager)
        fontManager->release(style.fontId);
    font = nullptr;
    fontManager = nullptr;
}

const Rect& PopupMenu_KGL::getBaseRect() const
{
    return baseRect;
}

bool PopupMenu_KGL::isPopupMenu() const
{
    return true;
}

// --- geometry ---

std::int32_t PopupMenu_KGL::getRowHeight() const
{
    const std::int32_t fontHeight = font ? font->height() : rowHeightWithoutFont;
    return fontHeight + static_cast<std::int32_t>(itemPadding);
}

void PopupMenu_KGL::getPreferredSize(std::int32_t& width, std::int32_t& height) const
{
    std::int32_t widest = 0;
    if (font) {
        for (const auto& item : items)
            widest = std::max(widest, font->textWidth(item->text.c_str(), -1));
    }
    width = widest;
    height = saturate(static_cast<std::int64_t>(getRowHeight()) * getItemCount());
}

std::int32_t PopupMenu_KGL::contentHeight() const
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    getPreferredSize(width, height);
    return height;
}

std::int32_t PopupMenu_KGL::lowestScroll() const
{
    return std::min(0, areaHeight(itemArea) - contentHeight());
}

void PopupMenu_KGL::layout(std::int32_t x, std::int32_t y)
{
    Point formSize;
    if (ControlOwner_KGL* form = getOwner())
        form->getSize(formSize);
    const std::int64_t W = formSize.x;
    const std::int64_t H = formSize.y;
    const std::int64_t border = 2 * static_cast<std::int64_t>(inset) + shadow;

    std::int32_t preferredWidth = 0;
    std::int32_t preferredHeight = 0;
    getPreferredSize(preferredWidth, preferredHeight);
    std::int64_t w = preferredWidth + border;
    std::int64_t h = preferredHeight + border;
    if (h > H) {
        w += static_cast<std::int64_t>(scrollBarWidth) + inset;
        h = H;
        scrolling = 1;
    } else {
        scrolling = 0;
    }
    w = std::min(w, W);

    // Kept inside the form: moved back from the right and bottom edges, then
    // away from the left and top ones.
    std::int64_t left = x;
    std::int64_t top = y;
    if (left + w > W)
        left -= left + w - W;
    if (left < 0)
        left = 0;
    if (top + h > H)
        top -= top + h - H;
    if (top < 0)
        top = 0;
    menuRect = {saturate(left), saturate(top), saturate(left + w), saturate(top + h)};

    const std::int64_t barSpace = scrolling ? static_cast<std::int64_t>(scrollBarWidth) + inset : 0;
    itemArea = {saturate(left + inset), saturate(top + inset), saturate(left + w - inset - barSpace),
                saturate(top + h - inset - shadow)};
    scrollX = 0;
    scrollY = 0;
    computeScrollBar();
}

void PopupMenu_KGL::computeScrollBar()
{
    if (!scrolling) {
        scrollBarRect = Rect{};
        thumbRect = Rect{};
        return;
    }
    scrollBarRect = {itemArea.right + static_cast<std::int32_t>(inset), itemArea.top,
                     itemArea.right + static_cast<std::int32_t>(inset + scrollBarWidth), itemArea.bottom};
    const Rect track{scrollBarRect.left + 2, scrollBarRect.top + 2, scrollBarRect.right - 2,
                     scrollBarRect.bottom - 2};
    const std::int64_t trackHeight = areaHeight(track);
    const std::int64_t total = std::max(contentHeight(), 1);
    const std::int32_t visibleHeight = areaHeight(itemArea);
    std::int64_t length = trackHeight * trackHeight / total;
    length = std::max<std::int64_t>(length, 4);
    length = std::max<std::int64_t>(std::min<std::int64_t>(length, visibleHeight - 4), 0);
    std::int64_t offset = 0;
    const std::int64_t hidden = total - visibleHeight;
    if (hidden > 0)
        offset = static_cast<std::int64_t>(static_cast<double>(-scrollY) / static_cast<double>(hidden) *
                                           static_cast<double>(trackHeight - length));
    const std::int32_t thumbTop = saturate(track.top + offset);
    thumbRect = {track.left, thumbTop, track.right, saturate(thumbTop + length)};
}

void PopupMenu_KGL::scrollTo(std::int32_t y)
{
    scrollY = std::clamp(y, lowestScroll(), 0);
    computeScrollBar();
}

std::int32_t PopupMenu_KGL::rowAt(std::int32_t x, std::int32_t y) const
{
    if (!contains(itemArea, x, y))
        return -1;
    const std::int32_t rowHeight = getRowHeight();
    if (rowHeight <= 0)
        return -1;
    const std::int64_t row = (static_cast<std::int64_t>(y) - scrollY - itemArea.top) / rowHeight;
    return row < getItemCount() ? static_cast<std::int32_t>(row) : -1;
}

bool PopupMenu_KGL::thumbHit(std::int32_t x, std::int32_t y) const
{
    if (!scrolling || thumbRect.left >= thumbRect.right)
        return false;
    Rect hit = thumbRect;
    const std::int32_t height = hit.bottom - hit.top;
    if (height < thumbHitHeight) {
        const std::int32_t centre = hit.top + height / 2;
        hit.top = centre - thumbHitHeight / 2;
        hit.bottom = hit.top + thumbHitHeight;
    }
    return contains(hit, x, y);
}

PopupMenu_KGL* PopupMenu_KGL::openMenuAt(std::int32_t x, std::int32_t y)
{
    if (currentMenu && currentMenu->opened && contains(currentMenu->getRect(), x, y))
        return currentMenu;
    if (opened && contains(getRect(), x, y))
        return this;
    return nullptr;
}

// --- opening and closing ---

void PopupMenu_KGL::open(std::int32_t x, std::int32_t y, ControlOwner_KGL* form, bool useOverlay, bool captureMouse)
{
    if (!form) {
        form = getOwner();
        useOverlay = false;
    }
    if (useOverlay && form) {
        // The overlay lies over the whole window: the point goes to window
        // coordinates first, while the form is still the one asked.
        Point at{x, y};
        form->pointToWindow(at);
        if (form->showOverlayControl(this)) {
            onOverlay = 1;
            x = at.x;
            y = at.y;
        }
    }
    // Without a form to be drawn on the menu cannot show.
    if (!getOwner())
        return;
    layout(x, y);
    setRect(menuRect);
    opened = 1;
    highlightIndex = selectedIndex;
    if (!currentMenu) {
        currentMenu = this;
        if (captureMouse)
            setCapture();
        invalidateOpenArea();
    }
}

void PopupMenu_KGL::invalidateOpenArea()
{
    invalidate(0);
    ControlOwner_KGL* form = getOwner();
    if (!form)
        return;
    const Region_GP menuArea(RegionRect_GP{menuRect.left, menuRect.top, menuRect.right, menuRect.bottom});
    const Region_GP base(RegionRect_GP{baseRect.left, baseRect.top, baseRect.right, baseRect.bottom});
    Region_GP area;
    Region_GP::unite(area, menuArea, base);
    form->invalidateRegion(area);
}

void PopupMenu_KGL::closeThis()
{
    if (currentMenu == this)
        currentMenu = nullptr;
    if (!opened && !onOverlay)
        return;
    // The area goes to the form it was drawn on before the menu leaves it.
    invalidateOpenArea();
    opened = 0;
    thumbDragging = 0;
    if (hasCapture())
        releaseCapture();
    if (onOverlay) {
        onOverlay = 0;
        if (ControlOwner_KGL* form = getOwner())
            form->hideOverlay();
    }
}

void PopupMenu_KGL::closeAllMenus()
{
    if (currentMenu && currentMenu != this)
        currentMenu->closeThis();
    closeThis();
}

void PopupMenu_KGL::close()
{
    closeAllMenus();
}

void PopupMenu_KGL::notifyDismissal(std::uint32_t source, const void* event)
{
    PopupMenuDismissal record{source, event};
    notify(dismissed, &record, false);
}

bool PopupMenu_KGL::choose(std::int32_t x, std::int32_t y, const MouseEvent* event)
{
    const std::int32_t row = rowAt(x, y);
    const PopupMenuItem* item = getItem(row);
    if (!item || item->isSeparator)
        return false;
    selectedIndex = row;
    closeAllMenus();
    PopupMenuNotification choice{0, event, row, this};
    notify(chosen, &choice, false);
    notifyDismissal(EventNumber_UIA::mouseButton, event);
    return true;
}

// --- input ---

bool PopupMenu_KGL::handleMessage(std::uint32_t message, void* data)
{
    const auto* event = static_cast<const MouseEvent*>(data);
    // A closed menu that still lies on a form lets the mouse through to the
    // controls below it.
    const bool mouse = message >= EventNumber_UIA::mouseButton && message <= EventNumber_UIA::mouseWheel;
    if (mouse && (!event || !opened))
        return false;
    switch (message) {
    case EventNumber_UIA::mouseButton:
        if (event->action == MouseAction_UIA::press) {
            if (event->button != MouseButton_UIA::left || !currentMenu)
                return false;
            if (thumbHit(event->x, event->y)) {
                thumbDragging = 1;
                thumbDragStartY = event->y;
                thumbDragStartScrollX = scrollX;
                thumbDragStartScrollY = scrollY;
                return true;
            }
            if (PopupMenu_KGL* menu = openMenuAt(event->x, event->y))
                return menu->choose(event->x, event->y, event);
            closeAllMenus();
            notifyDismissal(EventNumber_UIA::mouseButton, event);
            return true;
        }
        if (event->action == MouseAction_UIA::release) {
            if (thumbDragging) {
                thumbDragging = 0;
                return true;
            }
            if (contains(getRect(), event->x, event->y))
                choose(event->x, event->y, event);
            return true;
        }
        return false;

    case EventNumber_UIA::mouseMove: {
        if (!currentMenu)
            return false;
        PopupMenu_KGL* menu = openMenuAt(event->x, event->y);
        if (!menu)
            return false;
        if (menu->thumbDragging) {
            const double visibleHeight = areaHeight(menu->itemArea);
            const double total = std::max(menu->contentHeight(), 1);
            if (visibleHeight > 0) {
                const double moved = static_cast<double>(menu->thumbDragStartY) - event->y;
                const double target = moved / (visibleHeight / total) + menu->thumbDragStartScrollY;
                menu->scrollTo(saturate(static_cast<std::int64_t>(
                    std::clamp(target, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                               static_cast<double>(std::numeric_limits<std::int32_t>::max())))));
            }
            menu->invalidate(0);
            return true;
        }
        const std::int32_t row = menu->rowAt(event->x, event->y);
        if (row >= 0 && row != menu->highlightIndex) {
            menu->highlightIndex = row;
            menu->invalidateOpenArea();
        }
        return true;
    }

    case EventNumber_UIA::mouseWheel: {
        const std::int64_t step = (event->modifiers & Modifier_UIA::ctrl) ? areaWidth(itemArea) : getRowHeight();
        const std::int64_t amount = static_cast<std::int64_t>(event->delta) * step / wheelNotch;
        scrollTo(saturate(static_cast<std::int64_t>(scrollY) + amount));
        invalidate(0);
        return true;
    }

    case chosen:
        // The form ends the capture: the menu goes away as after a press
        // outside, reporting the message instead of a mouse event.
        closeAllMenus();
        notifyDismissal(chosen, data);
        return true;

    default:
        return false;
    }
}

// --- drawing ---

void PopupMenu_KGL::draw(Picture_UIA* picture)
{
    if (!picture || !opened)
        return;
    drawFrame(*picture);
    if (scrolling)
        drawScrollBar(*picture);
    drawRows(*picture);
}

void PopupMenu_KGL::drawFrame(Picture_UIA& picture) const
{
    const Rect& r = getRect();
    const std::int32_t s = static_cast<std::int32_t>(shadow);
    const std::int32_t fillRight = r.right - s;
    const std::int32_t lastRow = r.bottom - s - 1;
    for (std::int32_t y = r.top; y <= lastRow; ++y) {
        std::int32_t left = r.left;
        std::int32_t right = fillRight;
        // The first and last rows are a pixel shorter at each end: the
        // corners are cut.
        if (y == r.top || y == lastRow) {
            ++left;
            --right;
        }
        if (y >= itemArea.top && y < itemArea.bottom) {
            // The rows draw the item area themselves; only its borders here.
            picture.drawHorizontalLine(left, y, itemArea.left - left, style.background);
            picture.drawHorizontalLine(itemArea.right, y, right - itemArea.right, style.background);
        } else {
            picture.drawHorizontalLine(left, y, right - left, style.background);
        }
    }
    if (s <= 0)
        return;
    // The shadow bands start s pixels in from the top and left ends and stop
    // short of the far corner.
    picture.fillRect(r.right - s, r.top + s, s, r.bottom - s - (r.top + s), style.shadow);
    picture.fillRect(r.left + s, r.bottom - s, r.right - 1 - (r.left + s), s, style.shadow);
}

void PopupMenu_KGL::drawScrollBar(Picture_UIA& picture) const
{
    const Rect& b = scrollBarRect;
    const std::int32_t w = areaWidth(b);
    const std::int32_t h = areaHeight(b);
    if (w < 3 || h < 3)
        return;
    // A one-pixel outline with cut corners.
    picture.drawHorizontalLine(b.left + 1, b.top, w - 2, style.line);
    picture.drawHorizontalLine(b.left + 1, b.bottom - 1, w - 2, style.line);
    picture.drawVerticalLine(b.left, b.top + 1, h - 2, style.line);
    picture.drawVerticalLine(b.right - 1, b.top + 1, h - 2, style.line);
    if (!thumbRect.isEmpty())
        picture.fillRect(thumbRect.left, thumbRect.top, areaWidth(thumbRect), areaHeight(thumbRect), style.line);
}

void PopupMenu_KGL::drawRows(Picture_UIA& picture) const
{
    // The rows draw inside the item area (and the clip already in force).
    const ClipScope_KGL scope(picture, itemArea);
    const Rect& area = scope.clip();
    if (area.isEmpty())
        return;
    const std::int32_t rowHeight = getRowHeight();
    const std::int32_t rowWidth = areaWidth(itemArea);
    const std::int32_t fontHeight = font ? font->height() : 0;
    if (rowHeight > 0) {
        // Only the rows that meet the item area are looked at.
        const std::int64_t first = std::max<std::int64_t>(0, (static_cast<std::int64_t>(area.top) - itemArea.top -
                                                              scrollY) / rowHeight);
        for (std::int64_t i = first; i < getItemCount(); ++i) {
            const std::int64_t top = static_cast<std::int64_t>(itemArea.top) + scrollY + i * rowHeight;
            if (top >= area.bottom)
                break;
            const std::int32_t y = static_cast<std::int32_t>(top);
            const PopupMenuItem& item = *items[static_cast<std::size_t>(i)];
            const bool highlighted = i == highlightIndex;
            picture.fillRect(itemArea.left, y, rowWidth, rowHeight,
                             highlighted ? style.highlight : style.background);
            if (item.isSeparator) {
                picture.drawHorizontalLine(itemArea.left, y + rowHeight / 2, rowWidth, style.line);
            } else if (font) {
                if (highlighted && style.highlightTextAlt)
                    font->drawAltText(picture, itemArea.left, y, 0, 0, rowWidth, fontHeight, item.text.c_str(),
                                      false);
                else
                    font->drawText(picture, itemArea.left, y, 0, 0, rowWidth, fontHeight, item.text.c_str(), false);
            }
        }
    }
}

// --- stream data ---

bool PopupMenu_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    stream.readUInt32(); // any version is read the same way
    const std::uint32_t count = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    // The rows are collected first, so a short record keeps the old ones.
    // Each row takes at least one byte: a count larger than the data stops
    // at the end of it.
    std::vector<std::unique_ptr<PopupMenuItem>> read;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<PopupMenuItem>();
        item->isSeparator = stream.readUInt8() != 0 ? 1 : 0;
        if (!item->isSeparator) {
            item->text = stream.readString();
            item->altText = item->text;
            item->id = stream.readInt32();
        }
        if (!isStreamGood(stream))
            return false;
        read.push_back(std::move(item));
    }
    items = std::move(read);
    selectedIndex = -1;
    highlightIndex = -1;
    return true;
}

bool PopupMenu_KGL::write(Stream_GP& stream)
{
    if (!Control_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    stream.writeUInt32(static_cast<std::uint32_t>(items.size()));
    for (const auto& item : items) {
        stream.writeUInt8(item->isSeparator ? 1 : 0);
        if (!item->isSeparator) {
            stream.writeString(item->text);
            stream.writeInt32(item->id);
        }
    }
    return isStreamGood(stream);
}
