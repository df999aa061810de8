/*
 * Keeps a table of text rows and shows it in a scrollable pane, with an optional header, row
 * icons, a lasso, a drop marker and an in-place text editor owned by the form. Hit tests, drawing
 * and the editor's place share one geometry: the content rect, the scroll offset, the column
 * widths and the line height. Mouse and drag messages go to the pane first, then change the
 * selection or the columns and notify listeners. A listener may remove rows, so row numbers are
 * often checked again after a notification.
 */
#include "Controls/ListControl_KGL.h"

#include "Controls/TextEditControl_KGL.h"
#include "Detail/ClipScope_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "Events/Events_UIA.h"
#include "Font_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "Streams/Stream_GP.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/DragDropManager_UIA.h"

#include <algorithm>
#include <cstring>

using namespace RectTools_KGL;

namespace {

// A drag this close to the top or bottom of the rows scrolls the list.
constexpr std::int32_t dropEdge = 16;
// Must stay above the largest distance inside dropEdge, which is 15; otherwise the scroll step
// would reach 0 or turn its direction there.
constexpr std::int32_t dropScrollBias = 20;
constexpr std::int32_t dropRowHeight = 3;

const char* listTypeName()
{
    return ListControl_KGL::typeName;
}

std::int32_t frameWidthOf(const Picture_UIA* p)
{
    // The width is held at the largest signed value, so a huge unsigned width cannot turn
    // negative. No picture counts as 0 wide.
    return p ? static_cast<std::int32_t>(std::min<std::uint32_t>(p->getFrameWidth(), 0x7FFFFFFF)) : 0;
}

std::int32_t frameHeightOf(const Picture_UIA* p)
{
    return p ? static_cast<std::int32_t>(std::min<std::uint32_t>(p->getFrameHeight(), 0x7FFFFFFF)) : 0;
}

// -1, 0 or +1 comparing byte by byte as unsigned characters.
int compareBytes(const std::string& a, const std::string& b)
{
    // compare promises only the sign of its result. It is reduced to one step because sortByColumn
    // multiplies it by the column's direction.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Copies what an item read from a stream holds into the item in use (both
// detached: ids are only stored).
void copyStyle(TextPanelItem_KGL& to, const TextPanelItem_KGL& from)
{
    to.setMode(from.getMode());
    to.setColour(from.getColour());
    to.setPictureId(from.getPictureId(), nullptr, false);
    to.setFontId(from.getFontId(), nullptr, false);
    to.setHorizontalAlignment(from.getHorizontalAlignment());
    to.setVerticalAlignment(from.getVerticalAlignment());
    to.setText(from.getText());
    to.setMarginLeft(from.getMarginLeft());
    to.setMarginRight(from.getMarginRight());
    to.setMarginTop(from.getMarginTop());
    to.setMarginBottom(from.getMarginBottom());
}

} // namespace

ListControl_KGL::ListControl_KGL()
{
    setCanFocus(true);
}

ListControl_KGL::~ListControl_KGL() = default;

void ListControl_KGL::registerType()
{
    ControlRegistry::registerControlType(&listTypeName, &ListControl_KGL::create);
}

Control_KGL* ListControl_KGL::create()
{
    return new ListControl_KGL;
}

// --- resources and the in-place editor ---

void ListControl_KGL::attachStyles()
{
    // Must cover the same four resources as detachStyles: read calls the two as a pair on an
    // attached list to swap ids.
    attachPictureRef(icons);
    attachPictureRef(icons2);
    attachTextPanelItem(headerStyle);
    attachTextPanelItem(rowStyle);
}

void ListControl_KGL::detachStyles()
{
    detachPictureRef(icons);
    detachPictureRef(icons2);
    detachTextPanelItem(headerStyle);
    detachTextPanelItem(rowStyle);
}

void ListControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    // The base goes first, since getEditor below works through the owner.
    ScrollablePaneControl_KGL::attachOwner(form);
    attachStyles();
    cursors = {CursorManager_UIA::arrow, CursorManager_UIA::sizeWE, CursorManager_UIA::cross};
    if (form && !getEditor()) {
        auto* made = new TextEditControl_KGL;
        // The id is set before the form gets the editor, because getEditor finds it again by that
        // id. The layer above the list's own keeps it over the rows.
        made->setId(getEditorId());
        made->setFontId(rowStyle.getFontId());
        made->setLayer(getLayer() + 1);
        made->addListener(this);
        editor = made;
        // The form owns the editor from here on.
        form->addControl(made);
        // Visibility doubles as the mark of an open edit: handleMessage and endCellEdit both ask
        // for it, so the editor has to start hidden.
        made->setVisible(false);
    }
    // The timer runs for as long as the list is attached; its ticks scroll only while
    // dropScrollStep is not 0.
    startTimer(dropScrollTimer, 0);
    layout();
}

void ListControl_KGL::detachOwner()
{
    // The editor is deleted only if the form still holds this very one under its id. This comes
    // before the base detaches, while the owner can still be asked.
    ControlOwner_KGL* form = getOwner();
    if (form && editor && form->getControl(getEditorId()) == editor)
        form->deleteControl(getEditorId());
    editor = nullptr;
    editRow = editColumn = -1;
    stopTimer(dropScrollTimer);
    detachStyles();
    ScrollablePaneControl_KGL::detachOwner();
}

TextEditControl_KGL* ListControl_KGL::getEditor() const
{
    // The form may have deleted the editor (it owns it): only the one it
    // still holds is used.
    ControlOwner_KGL* form = getOwner();
    // The stored pointer may be stale, so it is only compared here and not followed until the form
    // has confirmed it.
    if (!form || !editor || form->getControl(getEditorId()) != editor)
        return nullptr;
    return editor;
}

void ListControl_KGL::setIconPictureIds(std::uint32_t first, std::uint32_t second)
{
    // Icon sizes feed both the line height and the content width, so new pictures need a new
    // layout and not just a repaint.
    setPictureRefId(icons, first);
    setPictureRefId(icons2, second);
    rowsChanged();
}

void ListControl_KGL::setHeaderFontId(std::uint32_t id)
{
    ControlOwner_KGL* form = getOwner();
    headerStyle.setFontId(id, form ? form->getFontManager() : nullptr, true);
    rowsChanged();
}

void ListControl_KGL::setRowFontId(std::uint32_t id)
{
    ControlOwner_KGL* form = getOwner();
    rowStyle.setFontId(id, form ? form->getFontManager() : nullptr, true);
    // The editor stands in for a cell's text and has to use the rows' font.
    if (TextEditControl_KGL* ed = getEditor())
        ed->setFontId(id);
    rowsChanged();
}

void ListControl_KGL::setHideHeader(bool on)
{
    hideHeader = on ? 1 : 0;
    // The header takes a line of the content height, so hiding it also changes how far the list
    // can scroll.
    rowsChanged();
}

void ListControl_KGL::setGridLines(bool on)
{
    gridLines = on ? 1 : 0;
    // Grid lines fill the space that columnGap and rowPadding reserve in any case, so turning them
    // on moves nothing and a repaint is enough.
    invalidate(0);
}

void ListControl_KGL::setHighlightUnderText(bool on)
{
    highlightUnderText = on ? 1 : 0;
    invalidate(0);
}

void ListControl_KGL::rowsChanged()
{
    requestLayout();
}

// --- geometry ---

std::int32_t ListControl_KGL::getIconHeight()
{
    return std::max(frameHeightOf(icons.get()), frameHeightOf(icons2.get()));
}

std::int32_t ListControl_KGL::getIconsWidth()
{
    // Each loaded strip brings its own gap: with iconGap 2 and strips 16 and 12 wide the icons
    // take 18 + 14 = 32. A strip that is not loaded takes nothing.
    std::int64_t w = 0;
    for (const Picture_UIA* strip : {icons.get(), icons2.get()})
        if (strip)
            w += static_cast<std::int64_t>(iconGap) + frameWidthOf(strip);
    return saturate(w);
}

std::int32_t ListControl_KGL::getColumnsWidth()
{
    // A negative width hides a column together with its gap, while a width of 0 keeps the gap.
    // With columnGap 1, widths of 100, -1 and 0 add up to 101 + 1 = 102.
    std::int64_t w = 0;
    for (const ListColumn& c : columns)
        if (c.width >= 0)
            w += static_cast<std::int64_t>(c.width) + columnGap;
    return saturate(w);
}

std::int32_t ListControl_KGL::getLineHeight()
{
    // The taller of text and icons sets the height: text 14, icons 16 and padding 1 give 17.
    // hitTest and draw divide by this value, so it must not be 0.
    const std::int64_t h =
        static_cast<std::int64_t>(std::max(rowStyle.preferredHeight(), getIconHeight())) + rowPadding;
    // A damaged padding must not give rows of no height.
    return saturate(std::max<std::int64_t>(h, 1));
}

void ListControl_KGL::getContentSize(std::int32_t& width, std::int32_t& height)
{
    width = saturate(static_cast<std::int64_t>(getColumnsWidth()) + getIconsWidth());
    // Multiplied in 64 bits, because many rows times the line height can pass the 32-bit range
    // before saturate cuts it.
    const std::int64_t rowsHeight = static_cast<std::int64_t>(rows.size()) * getLineHeight();
    // The header counts as one line of the rows' height, whatever height its own style prefers.
    height = saturate(rowsHeight + (headerShown() ? getLineHeight() : 0));
}

std::int32_t ListControl_KGL::x0() const
{
    // The scroll offset is added, so content scrolled to the right by 30 has a getScrollX of -30.
    return saturate(static_cast<std::int64_t>(getContentRect().left) + getScrollX());
}

std::int32_t ListControl_KGL::rowsTop()
{
    // This is the top of row 0 even when it is scrolled out of view. With the content at 10, a
    // scroll of -34 and a header line of 17 it is -7, above the header.
    return saturate(static_cast<std::int64_t>(getContentRect().top) + getScrollY() +
                    (headerShown() ? getLineHeight() : 0));
}

Rect ListControl_KGL::visibleRowsArea()
{
    // In contrast to rowsTop this area does not move with the scroll offset: it is the window
    // below the header through which the rows are seen.
    Rect area = getContentRect();
    if (headerShown())
        area.top = saturate(static_cast<std::int64_t>(area.top) + getLineHeight());
    return area;
}

std::int32_t ListControl_KGL::firstShownColumn() const
{
    // A column of width 0 still counts as shown; the answer is -1 when all widths are negative.
    for (int c = 0; c < columnCount; ++c)
        if (columns[static_cast<std::size_t>(c)].width >= 0)
            return c;
    return -1;
}

std::int32_t ListControl_KGL::headerColumnAt(std::int32_t x) const
{
    // Each shown column owns the gap after it, so there are no dead pixels between columns. From
    // x0 = 0 with widths 50, hidden and 30 and a gap of 1, x = 50 gives column 0 and x = 51 gives
    // column 2.
    std::int64_t left = x0();
    for (int c = 0; c < columnCount; ++c) {
        const ListColumn& col = columns[static_cast<std::size_t>(c)];
        if (col.width < 0)
            continue;
        const std::int64_t next = left + col.width + columnGap;
        if (x >= left && x < next)
            return c;
        left = next;
    }
    return -1;
}

std::int32_t ListControl_KGL::borderColumnAt(std::int32_t x) const
{
    // The grip around a border reaches one pixel into the columns on both sides. With x0 = 0,
    // width 50 and gap 1 it covers x = 49 to 51. Where two grips overlap, the left column wins
    // because it is tested first.
    std::int64_t left = x0();
    for (int c = 0; c < columnCount; ++c) {
        const ListColumn& col = columns[static_cast<std::size_t>(c)];
        if (col.width < 0)
            continue;
        const std::int64_t right = left + col.width;
        if (right - 1 <= x && x < right + columnGap + 1)
            return c;
        left = right + columnGap;
    }
    return -1;
}

std::int32_t ListControl_KGL::hitTest(const Point& point, std::int32_t* column, bool* onIcon, bool* onHeader)
{
    // The outputs are set before the first return, so a caller can rely on them for a miss too.
    // Each one may be null when it is not wanted.
    if (column)
        *column = -1;
    if (onIcon)
        *onIcon = false;
    if (onHeader)
        *onHeader = false;
    // A layout may still be pending from rowsChanged; the geometry below has to be current before
    // the point is compared with it.
    ensureLayout();
    const Rect& content = getContentRect();
    if (!contains(content, point.x, point.y))
        return -1;
    const std::int64_t lineHeight = getLineHeight();
    if (headerShown() && point.y < content.top + lineHeight) {
        if (column)
            *column = headerColumnAt(point.x);
        if (onHeader)
            *onHeader = true;
        return -1;
    }
    const std::int64_t top = rowsTop();
    // Needed before the division: it rounds towards zero, so a point 5 above the first row would
    // otherwise give -5 / 17 = 0 and count as row 0.
    if (point.y < top)
        return -1;
    // The padding below a row belongs to that row. With rows from 27 and a line height of 17, y =
    // 61 gives 34 / 17 = row 2.
    const std::int64_t row = (point.y - top) / lineHeight;
    if (row >= static_cast<std::int64_t>(rows.size()))
        return -1;
    const std::int64_t left = x0();
    if (point.x < left || point.x >= left + getColumnsWidth())
        return -1;
    // This tests only the strip that the icons occupy at the left edge. It is true there even for
    // a row that has no icon frame set.
    if (onIcon)
        *onIcon = point.x < left + getIconsWidth();
    // The cells as they are drawn: each shown column with the gap after it,
    // the icons inside the first one.
    if (column)
        *column = headerColumnAt(point.x);
    return static_cast<std::int32_t>(row);
}

Rect ListControl_KGL::getCellRect(std::int32_t row, std::int32_t column)
{
    // Only the column is checked. A row outside the list gets the rect where it would lie, so
    // callers must check the row.
    if (column < 0 || column >= columnCount)
        return {};
    std::int64_t left = x0();
    for (int c = 0; c < column; ++c) {
        const ListColumn& col = columns[static_cast<std::size_t>(c)];
        if (col.width > 0)
            left += static_cast<std::int64_t>(columnGap) + col.width;
    }
    // With rowsTop 27 and a line height of 17, row 3 starts at 27 + 51 = 78. The rect leaves out
    // the padding below the row.
    const std::int64_t top = static_cast<std::int64_t>(rowsTop()) + static_cast<std::int64_t>(row) * getLineHeight();
    const std::int64_t w = columns[static_cast<std::size_t>(column)].width;
    return fromSize(left, top, w, static_cast<std::int64_t>(getLineHeight()) - rowPadding);
}

std::string ListControl_KGL::fitText(const char* text, const Font_KGL* font, std::int32_t width)
{
    // The text as it would stand in the fitting buffer: up to its first zero
    // byte and at most the buffer's bytes less the terminator.
    const char* source = text ? text : "";
    std::string s(source, strnlen(source, fitBufferBytes - 1));
    const PictureFont_KGL* glyphs = font ? font->getGlyphs() : nullptr;
    // Without glyphs nothing can be measured, so the text goes back uncut.
    if (!glyphs || font->textWidth(s.c_str(), -1) <= width)
        return s;
    // The longest prefix (one character shorter at least) that fits with
    // "~" after it; the widths only grow, so the first that is too wide ends
    // the search.
    const std::int64_t tilde = glyphs->glyphWidth(static_cast<std::uint8_t>('~'));
    // With every glyph 8 wide, \"~\" included, a text of seven characters and a width of 40, four
    // characters fit (32 + 8) and a fifth does not, so the result is four characters and \"~\". If
    // not even one fits, \"~\" is returned alone, even when it is too wide itself.
    std::int64_t w = 0;
    std::size_t keep = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        w += glyphs->glyphWidth(static_cast<std::uint8_t>(s[i]));
        if (w + tilde > width)
            break;
        keep = i + 1;
    }
    return s.substr(0, keep) + "~";
}

// --- rows and cells ---

const ListRow* ListControl_KGL::getRow(std::int32_t index) const
{
    return validRow(index) ? rows[static_cast<std::size_t>(index)].get() : nullptr;
}

const ListColumn* ListControl_KGL::getColumn(std::int32_t column) const
{
    return column >= 0 && column < columnCount ? &columns[static_cast<std::size_t>(column)] : nullptr;
}

bool ListControl_KGL::setCell(std::int32_t row, std::int32_t column, const char* text, const char* sortKey)
{
    if (!validRow(row) || column < 0 || column >= columnCount)
        return false;
    ListRow& r = *rows[static_cast<std::size_t>(row)];
    // A null text becomes an empty cell. A null sort key becomes an empty one, which makes
    // sortByColumn fall back to the cell text.
    r.cellTexts[static_cast<std::size_t>(column)] = text ? text : "";
    r.sortKeys[static_cast<std::size_t>(column)] = sortKey ? sortKey : "";
    // If this very cell is being edited, the editor covers it, so the new text has to go to the
    // editor as well.
    if (row == editRow && column == editColumn)
        if (TextEditControl_KGL* ed = getEditor())
            ed->setTextString(r.cellTexts[static_cast<std::size_t>(column)]);
    invalidate(0);
    return true;
}

std::int32_t ListControl_KGL::insertRow(std::int32_t index)
{
    // Any index outside the list appends instead of failing; the answer is the place really used.
    if (index < 0 || index > getRowCount())
        index = getRowCount();
    // The index is at least 0 here, so remembered positions of -1 (none) stay as they are. A
    // position of 2 becomes 3 when a row goes in at 2.
    rows.insert(rows.begin() + index, std::make_unique<ListRow>());
    // Indices at or after the new row move down one place.
    for (std::int32_t* i : {&anchorRow, &dropRow, &editRow})
        if (*i >= index)
            ++*i;
    rowsChanged();
    return index;
}

bool ListControl_KGL::removeRow(std::int32_t index)
{
    if (!validRow(index))
        return false;
    // The edit is closed while the row still exists, and without a notification.
    if (index == editRow)
        endCellEdit(false, 0, nullptr);
    rows.erase(rows.begin() + index);
    // Positions behind the removed row move up by one, and a position on the row itself becomes
    // none. With row 2 removed, 4 becomes 3 and 2 becomes -1.
    for (std::int32_t* i : {&anchorRow, &dropRow, &editRow}) {
        if (*i == index)
            *i = -1;
        else if (*i > index)
            --*i;
    }
    rowsChanged();
    return true;
}

void ListControl_KGL::removeAllRows()
{
    endCellEdit(false, 0, nullptr);
    rows.clear();
    anchorRow = dropRow = -1;
    rowsChanged();
}

bool ListControl_KGL::setRowIcons(std::int32_t row, std::int32_t frame, std::int32_t frame2)
{
    if (!validRow(row))
        return false;
    rows[static_cast<std::size_t>(row)]->iconFrame = frame;
    rows[static_cast<std::size_t>(row)]->iconFrame2 = frame2;
    invalidate(0);
    return true;
}

bool ListControl_KGL::setRowMarked(std::int32_t row, bool marked)
{
    if (!validRow(row))
        return false;
    rows[static_cast<std::size_t>(row)]->marked = marked ? 1 : 0;
    invalidate(0);
    return true;
}

ListColumn* ListControl_KGL::columnAt(std::int32_t column)
{
    return column >= 0 && column < columnCount ? &columns[static_cast<std::size_t>(column)] : nullptr;
}

bool ListControl_KGL::setColumnWidth(std::int32_t column, std::int32_t width)
{
    ListColumn* col = columnAt(column);
    if (!col)
        return false;
    // A negative width hides the column. minWidth is not applied here; handleMove applies it while
    // a border is dragged.
    col->width = width;
    rowsChanged();
    return true;
}

bool ListControl_KGL::setColumnMinWidth(std::int32_t column, std::int32_t width)
{
    ListColumn* col = columnAt(column);
    if (col)
        col->minWidth = width;
    return col != nullptr;
}

bool ListControl_KGL::setColumnTitle(std::int32_t column, const char* title)
{
    ListColumn* col = columnAt(column);
    if (!col)
        return false;
    col->title = title ? title : "";
    invalidate(0);
    return true;
}

bool ListControl_KGL::setColumnEditable(std::int32_t column, bool editable)
{
    ListColumn* col = columnAt(column);
    // This flag decides whether a click opens the editor. beginCellEdit does not ask for it, so
    // code can edit a cell in any column.
    if (col)
        col->editable = editable ? 1 : 0;
    return col != nullptr;
}

// --- selection and sorting ---

bool ListControl_KGL::tell(std::uint32_t message, std::uint32_t source, void* event, std::int32_t row,
                           std::int32_t column, bool onHeader, bool onIcon)
{
    // The record lives on the stack for the length of the call, so a listener must copy what it
    // wants to keep. The answer matters to handleDragOver, which takes it as the listeners'
    // consent.
    ListNotification record;
    record.sourceMessage = source;
    record.event = event;
    record.row = row;
    record.column = column;
    record.onHeader = onHeader ? 1 : 0;
    record.onIcon = onIcon ? 1 : 0;
    return notify(message, &record, false);
}

void ListControl_KGL::setRowSelected(std::int32_t row, bool selected, bool notifyListeners)
{
    if (!validRow(row))
        return;
    // Both modes clear the whole selection first, and selectNone stops there. In single mode this
    // includes the row itself: selecting a selected row again sends rowDeselected and then
    // rowSelected. The row is checked again because a listener may have removed it in between.
    if (selected && (selectionMode == selectNone || selectionMode == selectSingle)) {
        deselectAll(notifyListeners);
        if (selectionMode == selectNone || !validRow(row))
            return;
    }
    ListRow& r = *rows[static_cast<std::size_t>(row)];
    // No change means no notification, so callers such as updateLasso can set the same state on
    // each mouse move.
    if ((r.selected != 0) == selected)
        return;
    r.selected = selected ? 1 : 0;
    // The newest selected row becomes the start of the next shift range.
    if (selected)
        anchorRow = row;
    if (notifyListeners)
        tell(selected ? rowSelected : rowDeselected, 0, nullptr, row, -1, false, false);
    invalidate(0);
}

void ListControl_KGL::deselectAll(bool notifyListeners)
{
    // The count is looked at again after every message: a listener may
    // remove rows.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]->selected)
            continue;
        rows[i]->selected = 0;
        if (notifyListeners)
            tell(rowDeselected, 0, nullptr, static_cast<std::int32_t>(i), -1, false, false);
    }
    invalidate(0);
}

void ListControl_KGL::sortByColumn(std::int32_t column)
{
    if (column < 0 || column >= columnCount || rows.size() < 2)
        return;
    const std::size_t c = static_cast<std::size_t>(column);
    // 1 sorts upwards and -1 downwards. With 0 no pair counts as out of order and the rows keep
    // their places.
    const std::int64_t direction = columns[c].sortDirection;
    // True when a must come after b: the pair would be swapped.
    const auto after = [&](const ListRow& a, const ListRow& b) {
        // Sort keys count only when both rows have one; otherwise the two cell texts are compared.
        // As bytes, \"10\" comes before \"9\", so numbers need keys such as \"0010\" and \"0009\".
        const std::string& ka = a.sortKeys[c];
        const std::string& kb = b.sortKeys[c];
        const int order = (!ka.empty() && !kb.empty()) ? compareBytes(ka, kb) : compareBytes(a.cellTexts[c], b.cellTexts[c]);
        return order * direction > 0;
    };
    // The rows remembered by position follow their rows.
    const ListRow* anchor = getRow(anchorRow);
    const ListRow* drop = getRow(dropRow);
    const ListRow* edited = getRow(editRow);

    // A stable merge sort, bottom-up: the order of swapping adjacent pairs
    // until none is out of order, without its square time on long lists,
    // and safe with keys and texts that do not order consistently.
    std::vector<std::unique_ptr<ListRow>> buffer(rows.size());
    // Sorted runs double in length with each pass. Five rows are merged as 2 + 2 + 1, then as 4 +
    // 1, then as 5. The limits mid and hi are cut at the row count, so a run without a partner is
    // just moved across.
    for (std::size_t width = 1; width < rows.size(); width *= 2) {
        for (std::size_t lo = 0; lo < rows.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, rows.size());
            const std::size_t hi = std::min(lo + 2 * width, rows.size());
            std::size_t i = lo, j = mid, k = lo;
            // A tie takes the row of the left run, which keeps equal rows in their former order.
            while (i < mid && j < hi)
                buffer[k++] = after(*rows[i], *rows[j]) ? std::move(rows[j++]) : std::move(rows[i++]);
            while (i < mid)
                buffer[k++] = std::move(rows[i++]);
            while (j < hi)
                buffer[k++] = std::move(rows[j++]);
        }
        // After the swap the buffer holds only emptied pointers and is ready to be filled by the
        // next pass.
        rows.swap(buffer);
    }

    // The pointers noted above find their rows again. One that was null matches no row, so a
    // position of -1 stays -1.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ListRow* r = rows[i].get();
        const auto index = static_cast<std::int32_t>(i);
        if (r == anchor)
            anchorRow = index;
        if (r == drop)
            dropRow = index;
        if (r == edited)
            editRow = index;
    }
    // The open editor has to move along with its row, or it would cover another row's cell.
    if (TextEditControl_KGL* ed = getEditor(); ed && edited) {
        const Rect cell = getCellRect(editRow, editColumn);
        ed->setRect({saturate(static_cast<std::int64_t>(cell.left) + rowStyle.getMarginLeft()),
                     saturate(static_cast<std::int64_t>(cell.top) + rowStyle.getMarginTop()),
                     saturate(static_cast<std::int64_t>(cell.right) - rowStyle.getMarginRight()),
                     saturate(static_cast<std::int64_t>(cell.bottom) - rowStyle.getMarginBottom())});
    }
    invalidate(0);
}

void ListControl_KGL::updateLasso(bool additive)
{
    // The corners may lie in any order, so they are sorted. One is added to the far edges so that
    // the pixel under the pointer is inside and the lasso is never empty.
    const Rect lasso{std::min(lassoStart.x, lassoEnd.x), std::min(lassoStart.y, lassoEnd.y),
                     saturate(static_cast<std::int64_t>(std::max(lassoStart.x, lassoEnd.x)) + 1),
                     saturate(static_cast<std::int64_t>(std::max(lassoStart.y, lassoEnd.y)) + 1)};
    const std::int64_t left = x0();
    // Only a strip at the left edge can be caught: the first column's width plus the icons' width.
    // With 100 and 18, a lasso that stays right of x0 + 118 catches no row.
    const std::int64_t right = left + std::max(columns[0].width, 0) + getIconsWidth();
    const std::int64_t lineHeight = getLineHeight();
    const std::int64_t top0 = rowsTop();
    // The size is read on each pass because setRowSelected notifies and a listener may remove
    // rows. In additive mode rows outside the lasso keep their state.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int64_t top = top0 + static_cast<std::int64_t>(i) * lineHeight;
        const Rect area = fromSize(left, top, right - left, lineHeight);
        if (intersects(area, lasso))
            setRowSelected(static_cast<std::int32_t>(i), true, true);
        else if (!additive)
            setRowSelected(static_cast<std::int32_t>(i), false, true);
    }
}

// --- in-place editing ---

bool ListControl_KGL::beginCellEdit(std::int32_t row, std::int32_t column)
{
    TextEditControl_KGL* ed = getEditor();
    if (!ed || !validRow(row) || column < 0 || column >= columnCount)
        return false;
    // Closes any edit that is still open, without a notification, before the editor is moved to
    // the new cell.
    endCellEdit(false, 0, nullptr);
    const Rect cell = getCellRect(row, column);
    const Rect inner{saturate(static_cast<std::int64_t>(cell.left) + rowStyle.getMarginLeft()),
                     saturate(static_cast<std::int64_t>(cell.top) + rowStyle.getMarginTop()),
                     saturate(static_cast<std::int64_t>(cell.right) - rowStyle.getMarginRight()),
                     saturate(static_cast<std::int64_t>(cell.bottom) - rowStyle.getMarginBottom())};
    ed->setRect(inner);
    ed->setTextString(rows[static_cast<std::size_t>(row)]->cellTexts[static_cast<std::size_t>(column)]);
    ed->setVisible(true);
    ed->setEnabled(true);
    ed->setFocusable(true);
    // The editor is already visible at this point, so a failed start has to hide it again through
    // endCellEdit.
    if (!ed->beginEditAt({inner.left, inner.top})) {
        endCellEdit(false, 0, nullptr);
        return false;
    }
    // The cell is recorded only after editing has really begun; drawRow then leaves its text out.
    editRow = row;
    editColumn = column;
    invalidate(0);
    return true;
}

void ListControl_KGL::endCellEdit(bool notifyListeners, std::uint32_t message, void* event)
{
    TextEditControl_KGL* ed = getEditor();
    // A hidden editor means that no edit is open, so a second call sends nothing. The editor is
    // hidden before the notification, and the cell numbers are cleared after it because the record
    // needs them.
    if (ed && ed->isVisible()) {
        ed->setEnabled(false);
        ed->setVisible(false);
        ed->setFocusable(false);
        if (notifyListeners)
            tell(cellEditEnded, message, event, editRow, editColumn, false, false);
        invalidate(0);
    }
    editRow = editColumn = -1;
}

bool ListControl_KGL::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (controlId != getEditorId())
        return false;
    // Once the edit is closed the cell numbers are -1, and setCell turns down a text that arrives
    // then.
    if (message == TextEditControl_KGL::textCommitted && data) {
        const auto* record = static_cast<const TextEditNotification*>(data);
        // The committed text replaces the cell's and its sort key goes.
        setCell(editRow, editColumn, record->text, nullptr);
    }
    return true;
}

// --- messages ---

void ListControl_KGL::setCursorKind(std::uint32_t kind)
{
    // Mouse moves ask for a cursor again and again; only a change of kind goes through.
    if (kind == cursorKind)
        return;
    cursorKind = kind;
    switch (kind) {
    case cursorHeader:
        setCursor(cursors[0]);
        break;
    case cursorBorder:
        setCursor(cursors[1]);
        break;
    case cursorLasso:
        setCursor(cursors[2]);
        break;
    default:
        resetCursor();
        break;
    }
}

bool ListControl_KGL::cancelTracking()
{
    // An armed drag is dropped without counting in the answer, which is true only when a lasso or
    // a column resize was stopped. handleButton relies on this to tell the end of such tracking
    // from a plain release. A resized column keeps the width it has reached.
    dragArmed = 0;
    if (lassoActive) {
        lassoActive = 0;
        releaseCapture();
        invalidate(0);
        return true;
    }
    if (resizeColumn >= 0) {
        resizeColumn = -1;
        releaseCapture();
        invalidate(0);
        return true;
    }
    return false;
}

bool ListControl_KGL::handleMessage(std::uint32_t message, void* data)
{
    // Stops the pane's bar tracking as well as the list's own. The message goes no further,
    // whatever the answer.
    if (message == ControlMessage_KGL::changed) {
        stopBarTracking();
        return cancelTracking();
    }

    // An edit in place ends once its editor has stopped editing, or with a
    // press on another cell.
    bool endEdit = false;
    // The decision is made before the pane sees the message and carried out after it. A press
    // outside the rows gives row -1 and does not end the edit by itself, nor does a release.
    if (TextEditControl_KGL* ed = getEditor(); ed && ed->isVisible()) {
        if (!ed->isEditing()) {
            endEdit = true;
        } else if (message == EventNumber_UIA::mouseButton && data) {
            const auto* e = static_cast<const MouseEvent*>(data);
            std::int32_t column = -1;
            const std::int32_t row = hitTest({e->x, e->y}, &column, nullptr, nullptr);
            if (e->action != MouseAction_UIA::release && row >= 0 && (row != editRow || column != editColumn))
                endEdit = true;
        }
    }

    // The pane takes messages first. One that it uses up never reaches the rows, and an edit due
    // to end waits for a later message.
    if (ScrollablePaneControl_KGL::handleMessage(message, data))
        return true;
    // Timer ticks do not close an edit, so the notification names some other message as its
    // source.
    if (endEdit && message != EventNumber_UIA::timer)
        endCellEdit(true, message, data);

    switch (message) {
    case EventNumber_UIA::dragOver:
        if (!acceptsDrops || !data)
            return true;
        return handleDragOver(*static_cast<DragEvent*>(data));
    case EventNumber_UIA::dragDrop:
        // The row is the one that the last dragOver settled on, or -1 when the drag was not over a
        // row. It is cleared by dragEnd.
        tell(dropped, EventNumber_UIA::dragDrop, data, dropRow, -1, false, false);
        return true;
    case EventNumber_UIA::dragEnd:
        if (dropRow != -1) {
            dropRow = -1;
            invalidate(0);
        }
        dropScrollStep = 0;
        return true;
    case EventNumber_UIA::timer:
        // Each tick scrolls by the step that the last dragOver left, so the list goes on moving
        // while the pointer rests near an edge.
        if (dropScrollStep != 0) {
            scrollTo(getScrollX(), saturate(static_cast<std::int64_t>(getScrollY()) + dropScrollStep));
            invalidate(0);
        }
        return false;
    case ControlMessage_KGL::pointerLeave:
        dragArmed = 0;
        if (dropRow != -1) {
            dropRow = -1;
            invalidate(0);
        }
        return false;
    case EventNumber_UIA::mouseMove:
        return data && handleMove(*static_cast<MouseEvent*>(data));
    case EventNumber_UIA::mouseButton:
        return data && handleButton(*static_cast<MouseEvent*>(data));
    default:
        return false;
    }
}

bool ListControl_KGL::handleDragOver(DragEvent& drag)
{
    std::int32_t row = hitTest({drag.x, drag.y}, nullptr, nullptr, nullptr);
    // Listeners are asked even when no row is under the pointer, so they can accept a drop on
    // empty space. The row is checked afterwards because they may change the list.
    const bool accepted = tell(dragOverQuery, EventNumber_UIA::dragOver, &drag, row, -1, false, false);
    if (!accepted || !validRow(row))
        row = -1;
    // A refused drag does not go on scrolling the list either.
    dropScrollStep = 0;
    if (accepted) {
        const Rect area = visibleRowsArea();
        if (contains(area, drag.x, drag.y)) {
            // The step grows towards the edge. It is 20 at area.top and 5 at 15 pixels below it;
            // near the bottom it runs from -5 at bottom - 15 to -19 at bottom - 1. A positive step
            // brings earlier rows into view. In an area so low that both edges overlap, the bottom
            // one decides.
            if (drag.y < static_cast<std::int64_t>(area.top) + dropEdge)
                dropScrollStep = saturate(static_cast<std::int64_t>(area.top) - drag.y + dropScrollBias);
            if (drag.y > static_cast<std::int64_t>(area.bottom) - dropEdge)
                dropScrollStep = saturate(static_cast<std::int64_t>(area.bottom) - drag.y - dropScrollBias);
        }
        drag.acceptor = this;
    }
    if (row != dropRow) {
        dropRow = row;
        invalidate(0);
    }
    return true;
}

bool ListControl_KGL::handleMove(MouseEvent& event)
{
    if (lassoActive) {
        lassoEnd = {event.x, event.y};
        // Shift is read on each move, so pressing or letting go of it changes the mode in the
        // middle of a lasso.
        updateLasso((event.modifiers & Modifier_UIA::shift) != 0);
        // Past the rows' area the content scrolls towards the pointer, and
        // the lasso moves with the content.
        const Rect area = visibleRowsArea();
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        if (event.x < area.left)
            dx = static_cast<std::int64_t>(area.left) - event.x;
        else if (event.x > area.right)
            dx = -(static_cast<std::int64_t>(event.x) - area.right);
        if (event.y < area.top)
            dy = static_cast<std::int64_t>(area.top) - event.y;
        else if (event.y > area.bottom)
            dy = -(static_cast<std::int64_t>(event.y) - area.bottom);
        // The distance really scrolled is measured, as scrollTo may stop short. If the pointer is
        // 5 below the area but the content moves by only 2, the corners move up by 2 and stay on
        // the same content.
        const std::int32_t oldX = getScrollX();
        const std::int32_t oldY = getScrollY();
        scrollTo(saturate(oldX + dx), saturate(oldY + dy));
        const std::int64_t movedX = static_cast<std::int64_t>(getScrollX()) - oldX;
        const std::int64_t movedY = static_cast<std::int64_t>(getScrollY()) - oldY;
        for (Point* p : {&lassoStart, &lassoEnd}) {
            p->x = saturate(p->x + movedX);
            p->y = saturate(p->y + movedY);
        }
        invalidate(0);
        setCursorKind(cursorLasso);
        return true;
    }
    if (resizeColumn >= 0) {
        ListColumn& col = columns[static_cast<std::size_t>(resizeColumn)];
        // The width is counted from the press and not from the last move, so it follows the
        // pointer again after being held at the minimum. Pressed at 200 with width 80, the pointer
        // at 150 gives 30; a minWidth of 40 makes it 40.
        const std::int64_t w = static_cast<std::int64_t>(event.x) - resizePressX + resizeStartWidth;
        col.width = saturate(std::max<std::int64_t>(w, col.minWidth));
        tell(columnResized, 0, nullptr, -1, resizeColumn, false, false);
        // Laid out at once and not just requested, so the pane already matches the new width on
        // the next move.
        layout();
        invalidate(0);
        setCursorKind(cursorBorder);
        return true;
    }
    // The first move after the press starts the drag, without any minimum distance. Clearing the
    // flag first means that one press starts one drag at most.
    if (dragArmed) {
        dragArmed = 0;
        tell(dragStarted, EventNumber_UIA::mouseMove, &event, -1, -1, false, false);
        return true;
    }
    const Rect& content = getContentRect();
    // The header test uses the rows' line height, just as hitTest does. The answer below stays
    // false because only the cursor may have changed.
    const bool inHeader = headerShown() && contains(content, event.x, event.y) &&
                          event.y < static_cast<std::int64_t>(content.top) + getLineHeight();
    if (inHeader)
        setCursorKind(borderColumnAt(event.x) >= 0 ? cursorBorder : cursorHeader);
    else
        setCursorKind(cursorNormal);
    return false;
}

bool ListControl_KGL::handleButton(MouseEvent& event)
{
    std::int32_t column = -1;
    bool onIcon = false;
    bool onHeader = false;
    std::int32_t row = hitTest({event.x, event.y}, &column, &onIcon, &onHeader);
    // Sent for every button and action before the list acts on it, which is why it stands above
    // the test for the left button. During a resize or lasso it is held back.
    if (resizeColumn < 0 && !lassoActive)
        tell(mouseNotification, EventNumber_UIA::mouseButton, &event, row, column, onHeader, onIcon);
    // A listener may have removed rows.
    if (!validRow(row))
        row = -1;
    if (event.button != MouseButton_UIA::left)
        return false;

    const bool shiftHeld = (event.modifiers & Modifier_UIA::shift) != 0;
    const bool ctrlHeld = (event.modifiers & Modifier_UIA::ctrl) != 0;
    if (event.action == MouseAction_UIA::release) {
        if (cancelTracking())
            return true;
        // The other half of a press on a selected row: the press keeps the whole selection so that
        // it can be dragged, and the plain release then reduces it to this row.
        if (row >= 0 && !shiftHeld && !ctrlHeld &&
            (rows[static_cast<std::size_t>(row)]->selected || selectionMode == selectNone)) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (static_cast<std::int32_t>(i) != row && rows[i]->selected)
                    setRowSelected(static_cast<std::int32_t>(i), false, true);
        }
        return true;
    }
    if (event.action != MouseAction_UIA::press && event.action != MouseAction_UIA::doubleClick)
        return false;

    const bool multiple = selectionMode == selectMultiple;
    // On a press, shift and ctrl have an effect in multiple mode only; in the other modes the
    // press counts as a plain one.
    const bool shift = multiple && shiftHeld;
    const bool ctrl = multiple && ctrlHeld;

    if (onHeader) {
        // The border grip goes before sorting, so a press there never sorts. The start width and
        // the pointer's x are kept for handleMove.
        const std::int32_t border = borderColumnAt(event.x);
        if (border >= 0) {
            resizeColumn = border;
            resizeStartWidth = columns[static_cast<std::size_t>(border)].width;
            resizePressX = event.x;
            resizePressY = event.y;
            setCapture();
            return true;
        }
        if (sortOnHeaderClick && column >= 0) {
            ListColumn& col = columns[static_cast<std::size_t>(column)];
            // The direction turns before the sort, so repeated clicks alternate, and the first
            // click sorts against the direction set until then.
            col.sortDirection = -col.sortDirection;
            sortByColumn(column);
            tell(rowsSorted, EventNumber_UIA::mouseButton, &event, -1, column, true, false);
            invalidate(0);
            return true;
        }
    }

    // Header presses that neither resized nor sorted end up here too. They clear the selection in
    // multiple mode but do not start a lasso.
    if (row < 0) {
        if (multiple && !shift) {
            anchorRow = -1;
            // The rows are cleared silently and a single rowDeselected with row -1 stands for all
            // of them.
            deselectAll(false);
            tell(rowDeselected, EventNumber_UIA::mouseButton, &event, -1, -1, false, false);
        }
        // Both corners start at the press. With shift held the selection was kept above, and the
        // lasso adds to it.
        if (multiple && !onHeader) {
            lassoActive = 1;
            lassoStart = lassoEnd = {event.x, event.y};
            setCapture();
        }
        invalidate(0);
        return true;
    }

    // A plain press on a selected row leaves the selection alone. If dragging is enabled it only
    // arms the drag; a double click, or any press with dragging off, counts as a click on the row.
    // In selectNone mode all rows are handled this way.
    if ((!shift && !ctrl && rows[static_cast<std::size_t>(row)]->selected) || selectionMode == selectNone) {
        if (dragEnabled && event.action == MouseAction_UIA::press) {
            dragArmed = 1;
        } else {
            tell(rowClicked, EventNumber_UIA::mouseButton, &event, row, column, false, false);
            // The row is checked again after the notification. A started edit returns before the
            // drag can be armed, so mouse moves belong to the editor.
            if (validRow(row) && column >= 0 && columns[static_cast<std::size_t>(column)].editable &&
                beginCellEdit(row, column))
                return true;
            dragArmed = dragEnabled;
        }
        invalidate(0);
        return true;
    }

    if (!shift && !ctrl) {
        deselectAll(true);
        setRowSelected(row, true, true);
        anchorRow = row;
        // Arming here lets a row be selected and dragged with the same press.
        dragArmed = dragEnabled;
    }
    if (shift) {
        // Without an anchor the range is just the pressed row. With anchor 2 and a press on 5,
        // rows 2 to 5 are selected; rows selected outside the range stay so.
        if (anchorRow < 0)
            anchorRow = row;
        // Both ends are fixed before the loop, because setRowSelected moves anchorRow with each
        // row that it newly selects.
        const std::int32_t from = std::min(anchorRow, row);
        const std::int32_t to = std::max(anchorRow, row);
        for (std::int32_t i = from; i <= to && i < getRowCount(); ++i)
            setRowSelected(i, true, true);
    }
    if (ctrl && validRow(row)) {
        setRowSelected(row, rows[static_cast<std::size_t>(row)]->selected == 0, true);
        anchorRow = row;
    }
    invalidate(0);
    return true;
}

// --- drawing ---

void ListControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    // A background whose top byte is 0 is not painted at all, so what lies behind the list stays
    // visible.
    if ((getBackgroundColour() >> 24) != 0)
        picture->fillRect(r.left, r.top, width(r), height(r), getBackgroundColour());
    ScrollablePaneControl_KGL::draw(picture);

    const Rect& content = getContentRect();
    ClipScope_KGL clip(*picture, content);
    const std::int64_t lineHeight = getLineHeight();
    if (headerShown()) {
        drawHeader(*picture, clip.clip());
        // Rows scrolled partly past the top would otherwise paint over the header.
        clip.narrow({content.left, saturate(content.top + lineHeight), content.right, content.bottom});
    }
    const Rect area = clip.clip();
    if (!area.isEmpty() && !rows.empty()) {
        // Only the rows that meet the clip are visited, however many there are.
        const std::int64_t top0 = rowsTop();
        // With rowsTop at -73, the area from 27 and a line height of 17, this is 100 / 17 = 5: row
        // 5 spans 12 to 29 and is the first one to reach into the area. The clamp covers rows that
        // begin below the area's top.
        std::int64_t first = (static_cast<std::int64_t>(area.top) - top0) / lineHeight;
        first = std::clamp<std::int64_t>(first, 0, static_cast<std::int64_t>(rows.size()));
        for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
            const std::int64_t top = top0 + static_cast<std::int64_t>(i) * lineHeight;
            if (top >= area.bottom)
                break;
            if (top + lineHeight <= area.top)
                continue;
            drawRow(picture, x0(), saturate(top), static_cast<std::int32_t>(i), area);
        }
    }
    // Drawn after the rows to lie on top of them, and inside the narrowed clip, so it does not
    // cross the header.
    if (lassoActive) {
        const std::int32_t left = std::min(lassoStart.x, lassoEnd.x);
        const std::int32_t top = std::min(lassoStart.y, lassoEnd.y);
        picture->frameRect(left, top, saturate(static_cast<std::int64_t>(std::max(lassoStart.x, lassoEnd.x)) - left + 1),
                           saturate(static_cast<std::int64_t>(std::max(lassoStart.y, lassoEnd.y)) - top + 1),
                           lassoColour);
    }
}

void ListControl_KGL::drawHeader(Picture_UIA& picture, const Rect& clip)
{
    const Font_KGL* font = headerStyle.getFont();
    if (!font)
        return;
    const Rect& content = getContentRect();
    const std::int64_t cellHeight = headerStyle.preferredHeight();
    std::int64_t x = x0();
    for (const ListColumn& col : columns) {
        if (col.width < 0)
            continue;
        const Rect cell = fromSize(x, content.top, col.width, cellHeight);
        // The position moves on before the tests below, so a column that is not drawn still takes
        // up its room.
        x += static_cast<std::int64_t>(col.width) + columnGap;
        if (col.width < 1 || !intersects(cell, clip))
            continue;
        const std::string title = fitText(col.title.c_str(), font, col.width);
        headerStyle.draw(picture, cell, 0, cell, title.c_str(), false);
    }
}

void ListControl_KGL::drawRow(Picture_UIA* picture, std::int32_t x, std::int32_t y, std::int32_t row, const Rect& clip)
{
    if (!picture || !validRow(row))
        return;
    const ListRow& r = *rows[static_cast<std::size_t>(row)];
    const std::int32_t h = saturate(static_cast<std::int64_t>(getLineHeight()) - rowPadding);
    const std::int32_t w = getColumnsWidth();
    // The highlight goes either under the cells here or over text and icons further down, where an
    // opaque colour would hide them. In both places the selection is painted after the mark and
    // lies on top of it.
    if (highlightUnderText) {
        if (r.marked)
            picture->fillRect(x, y, w, h, markColour);
        if (r.selected)
            picture->fillRect(x, y, w, h, selectionColour);
    }

    const Font_KGL* font = rowStyle.getFont();
    const std::int32_t first = firstShownColumn();
    const std::int32_t iconsWidth = getIconsWidth();
    std::int64_t cx = x;
    for (int c = 0; c < columnCount; ++c) {
        const ListColumn& col = columns[static_cast<std::size_t>(c)];
        if (col.width < 0)
            continue;
        // Columns run from left to right, so once one starts beyond the clip the rest can be left
        // out.
        if (cx >= clip.right)
            break;
        const std::int64_t right = cx + col.width;
        if (right + columnGap >= clip.left) {
            // The icons stand inside the first shown column and take room from its text: a width
            // of 100 with icons of 32 leaves 68 for fitText.
            const std::int64_t available = c == first ? static_cast<std::int64_t>(col.width) - iconsWidth : col.width;
            // The cell under the open editor is left blank, or its old text would show around the
            // editor.
            const bool edited = row == editRow && c == editColumn && getEditor();
            if (!edited && available > 0) {
                const std::string text =
                    fitText(r.cellTexts[static_cast<std::size_t>(c)].c_str(), font, saturate(available));
                drawCellText(picture, saturate(cx), c, fromSize(cx, y, col.width, h), text.c_str(),
                             r.selected || r.marked);
            }
            if (gridLines)
                picture->fillRect(saturate(right), y, columnGap, h, gridColour);
        }
        cx = right + columnGap;
    }
    if (gridLines)
        picture->fillRect(x, saturate(static_cast<std::int64_t>(y) + h), w, rowPadding, gridColour);

    const Picture_UIA* strip = icons.get();
    const Picture_UIA* strip2 = icons2.get();
    if (r.iconFrame != -1 && strip && r.iconFrame >= 0)
        picture->drawPictureFrame(x, y, *strip, static_cast<std::uint32_t>(r.iconFrame), nullptr);
    if (r.iconFrame2 != -1 && strip2 && r.iconFrame2 >= 0) {
        // The second icon keeps its place even when the row has no first one, so the second icons
        // of all rows line up. With iconGap 2 and a first strip 16 wide it stands at x + 18.
        const std::int64_t x2 = static_cast<std::int64_t>(x) + iconGap + frameWidthOf(strip);
        picture->drawPictureFrame(saturate(x2), y, *strip2, static_cast<std::uint32_t>(r.iconFrame2), nullptr);
    }
    if (!highlightUnderText) {
        if (r.marked)
            picture->fillRect(x, y, w, h, markColour);
        if (r.selected)
            picture->fillRect(x, y, w, h, selectionColour);
    }
    // The marker is a thin bar on the row's top edge, painted last so that no highlight covers it.
    if (row == dropRow)
        picture->fillRect(x, y, w, dropRowHeight, dropRowColour);
}

void ListControl_KGL::drawCellText(Picture_UIA* picture, std::int32_t, std::int32_t column, const Rect& cell,
                                   const char* text, bool highlighted)
{
    if (!picture)
        return;
    // All cells share rowStyle, so its mode and left margin are changed for one cell and put back
    // at the end. A return in between would leave the change in place for the following cells and
    // for write.
    const std::uint32_t mode = rowStyle.getMode();
    const std::int32_t margin = rowStyle.getMarginLeft();
    if (highlighted && highlightUnderText)
        rowStyle.setMode(PanelItem_KGL::modeNone);
    const std::int32_t iconsWidth = getIconsWidth();
    if (column == 0 && iconsWidth != 0)
        rowStyle.setMarginLeft(saturate(static_cast<std::int64_t>(margin) + iconsWidth));
    rowStyle.draw(*picture, cell, 0, cell, text, highlighted);
    rowStyle.setMode(mode);
    rowStyle.setMarginLeft(margin);
}

// --- stream data ---

bool ListControl_KGL::write(Stream_GP& stream)
{
    // The fields below must keep the order in which read takes them for the newest version. The
    // results of the single writes are not looked at; the stream's state answers for all of them
    // at the end.
    if (!ScrollablePaneControl_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    headerStyle.write(stream);
    rowStyle.write(stream);
    stream.writeInt32(selectionMode);
    stream.writeInt32(columnGap);
    stream.writeInt32(rowPadding);
    stream.writeInt32(iconGap);
    stream.writeUInt32(getBackgroundColour());
    stream.writeUInt32(getBarColour());
    stream.writeUInt32(selectionColour);
    stream.writeUInt32(markColour);
    stream.writeUInt32(lassoColour);
    stream.writeUInt8(gridLines ? 1 : 0);
    stream.writeUInt32(gridColour);
    stream.writeUInt32(icons.getId());
    stream.writeUInt32(icons2.getId());
    stream.writeUInt8(sortOnHeaderClick ? 1 : 0);
    stream.writeUInt8(highlightUnderText ? 1 : 0);
    return isStreamGood(stream);
}

bool ListControl_KGL::read(Stream_GP& stream)
{
    if (!ScrollablePaneControl_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream) || version == 0 || version > streamVersion)
        return false;
    // Version 1 has no fields of its own after the version number, so the list keeps its current
    // settings.
    if (version == 1)
        return true;

    // Everything is read into fresh values first and applied only when the
    // record was whole.
    TextPanelItem_KGL header;
    TextPanelItem_KGL row;
    // The fresh items start as copies of the styles in use, so what an older version does not
    // store keeps its current value.
    copyStyle(header, headerStyle);
    copyStyle(row, rowStyle);
    std::int32_t mode = selectionMode;
    std::int32_t gap = columnGap;
    std::int32_t padding = rowPadding;
    std::int32_t iconSpacing = iconGap;
    std::uint32_t background = getBackgroundColour();
    std::uint32_t bar = getBarColour();
    std::uint32_t selection = selectionColour;
    std::uint32_t mark = markColour;
    std::uint32_t lasso = lassoColour;
    std::uint8_t grid = gridLines;
    std::uint32_t gridC = gridColour;
    std::uint32_t iconId = icons.getId();
    std::uint32_t iconId2 = icons2.getId();
    std::uint8_t sortClick = sortOnHeaderClick;
    std::uint8_t underText = highlightUnderText;

    bool ok = header.read(stream);
    if (ok && version >= 6) {
        ok = row.read(stream);
    } else if (ok) {
        // Older lists stored a text item whose font and alignment are the
        // rows'; its text is not used.
        TextItem_KGL text;
        ok = text.read(stream);
        if (ok) {
            row.setFontId(text.getFontId(), nullptr, false);
            row.setHorizontalAlignment(text.getHorizontalAlignment());
            row.setVerticalAlignment(text.getVerticalAlignment());
        }
    }
    // Fields came in with the versions: the selection mode with 3, gap and padding with 4, colours
    // and grid with 5, icon spacing and pictures with 7, the header click with 8, the highlight
    // order with 9. A field that the record lacks keeps the value copied above.
    if (ok && version >= 3)
        mode = stream.readInt32();
    if (ok && version >= 4) {
        gap = stream.readInt32();
        padding = stream.readInt32();
    }
    if (ok && version >= 5) {
        if (version >= 7)
            iconSpacing = stream.readInt32();
        background = stream.readUInt32();
        bar = stream.readUInt32();
        selection = stream.readUInt32();
        mark = stream.readUInt32();
        // Versions 5 to 7 have one more word at this place. It must be taken out, or the lasso
        // colour and everything after it would be read from the wrong position.
        if (version <= 7)
            stream.readUInt32(); // a colour no longer used
        lasso = stream.readUInt32();
        grid = stream.readUInt8() ? 1 : 0;
        gridC = stream.readUInt32();
        if (version >= 7) {
            iconId = stream.readUInt32();
            iconId2 = stream.readUInt32();
        }
        if (version >= 8)
            sortClick = stream.readUInt8() ? 1 : 0;
        if (version >= 9)
            underText = stream.readUInt8() ? 1 : 0;
    }
    if (!ok || !isStreamGood(stream))
        return false;

    // The styles take their ids while detached and load them again after.
    const bool attached = getOwner() != nullptr;
    if (attached)
        detachStyles();
    copyStyle(headerStyle, header);
    copyStyle(rowStyle, row);
    selectionMode = mode;
    columnGap = gap;
    rowPadding = padding;
    iconGap = iconSpacing;
    setBackgroundColour(background);
    setBarColour(bar);
    selectionColour = selection;
    markColour = mark;
    lassoColour = lasso;
    gridLines = grid;
    gridColour = gridC;
    setPictureRefId(icons, iconId);
    setPictureRefId(icons2, iconId2);
    sortOnHeaderClick = sortClick;
    highlightUnderText = underText;
    if (attached) {
        attachStyles();
        // The editor outlives the read, so it has to be given the rows' new font here.
        if (TextEditControl_KGL* ed = getEditor())
            ed->setFontId(rowStyle.getFontId());
    }
    rowsChanged();
    return true;
}
