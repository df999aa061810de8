#pragma once

#include "Controls/ScrollablePaneControl_KGL.h"
#include "Framework/ControlListener.h"
#include "Framework/ResourceRef.h"
#include "Framework/TextPanelItem_KGL.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Picture_UIA;
class Stream_GP;
class TextEditControl_KGL;
struct DragEvent;
struct MouseEvent;

// One row of a list: a text and a sort key per column (a non-empty key is
// compared instead of the text when sorting), two highlight flags and two
// icons.
struct ListRow
{
    static constexpr int columnCount = 24;

    std::array<std::string, columnCount> cellTexts;
    std::array<std::string, columnCount> sortKeys;
    std::uint8_t selected = 0;
    std::uint8_t marked = 0;
    std::int32_t iconFrame = -1;  // frame of the first icon strip, -1: none
    std::int32_t iconFrame2 = -1; // frame of the second strip, -1: none
};

// One of the 24 columns; a negative width hides it.
struct ListColumn
{
    std::int32_t width = -1;
    std::int32_t minWidth = 0;
    std::int32_t sortDirection = 1; // +1 ascending, -1 descending
    std::string title;
    std::int32_t editable = 0;
};

// The record of every list notification.
struct ListNotification
{
    std::uint32_t sourceMessage = 0; // 0: none
    void* event = nullptr;
    std::int32_t row = -1;
    std::int32_t column = -1;
    std::uint8_t onHeader = 0;
    std::uint8_t onIcon = 0;
};

// Rows of text in up to 24 columns under a header line, inside the
// scrollable pane. Rows carry two icons; they are selected by clicks (none,
// one or several, with Shift ranges, Ctrl toggles and a lasso); a click on a
// column title sorts the rows by that column; dragging a column border
// resizes the column; a cell of an editable column is edited in place by a
// text edit laid over it; a drag from a selected row is announced and the
// list can be a drop target. Every action goes to the listeners.
//
// Listeners may add or remove rows while they are told about them: every
// row index is checked against the rows as they are after each
// notification.
class ListControl_KGL : public ScrollablePaneControl_KGL, public ControlListener
{
public:
    static constexpr const char* typeName = "List";
    static constexpr std::uint32_t streamVersion = 9;
    static constexpr int columnCount = ListRow::columnCount;
    // Form timer of the drop scrolling: every tick.
    static constexpr std::uint32_t dropScrollTimer = 1;
    // Texts are fitted in a buffer of this many bytes with the terminator.
    static constexpr std::size_t fitBufferBytes = 1024;
    static constexpr std::uint32_t dropRowColour = 0x80FF0000u;

    enum SelectionMode : std::int32_t { selectNone = 0, selectSingle = 1, selectMultiple = 2 };
    enum CursorKind : std::uint32_t { cursorNormal = 0, cursorHeader = 1, cursorBorder = 2, cursorLasso = 4 };

    // Notifications.
    static constexpr std::uint32_t mouseNotification = 100101;
    static constexpr std::uint32_t dragStarted = 100102;
    static constexpr std::uint32_t dragOverQuery = 100103;
    static constexpr std::uint32_t dropped = 100104;
    static constexpr std::uint32_t rowSelected = 100105;
    static constexpr std::uint32_t rowDeselected = 100106;
    static constexpr std::uint32_t rowClicked = 100107;
    static constexpr std::uint32_t cellEditEnded = 100108;
    static constexpr std::uint32_t columnResized = 100110;
    static constexpr std::uint32_t rowsSorted = 100111;

    ListControl_KGL();
    // Deletes the rows.
    ~ListControl_KGL() override;

    static void registerType();
    static Control_KGL* create();

    bool handleMessage(std::uint32_t message, void* data) override;
    // Pane attachment, icons and both text styles loaded, the in-place
    // editor made and added to the form, the drop timer registered.
    void attachOwner(ControlOwner_KGL* form) override;
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;
    void getContentSize(std::int32_t& width, std::int32_t& height) override;
    // max(the row style's preferred height, the icon height) + rowPadding,
    // at least 1.
    std::int32_t getLineHeight() override;
    // The in-place editor reports here.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    virtual std::int32_t getColumnsWidth();
    virtual std::int32_t getIconHeight();
    virtual std::int32_t getIconsWidth();
    virtual void drawRow(Picture_UIA* picture, std::int32_t x, std::int32_t y, std::int32_t row, const Rect& clip);
    virtual void drawCellText(Picture_UIA* picture, std::int32_t x, std::int32_t column, const Rect& cell,
                              const char* text, bool highlighted);

    // --- cells and rows ---

    // False (nothing changed) for a row or column out of range. The cell
    // being edited gives its editor the new text too. Null makes the text
    // or the key empty.
    bool setCell(std::int32_t row, std::int32_t column, const char* text, const char* sortKey);
    // Appends an empty row (at index -1 or past the end) or inserts it
    // before index; answers its index.
    std::int32_t insertRow(std::int32_t index);
    std::int32_t addRow() { return insertRow(-1); }
    bool removeRow(std::int32_t index);
    void removeAllRows();
    std::int32_t getRowCount() const { return static_cast<std::int32_t>(rows.size()); }
    const ListRow* getRow(std::int32_t index) const;
    bool setRowIcons(std::int32_t row, std::int32_t frame, std::int32_t frame2);
    bool setRowMarked(std::int32_t row, bool marked);

    void setRowSelected(std::int32_t row, bool selected, bool notify);
    void deselectAll(bool notify);
    void sortByColumn(std::int32_t column);

    // --- columns ---

    const ListColumn* getColumn(std::int32_t column) const;
    bool setColumnWidth(std::int32_t column, std::int32_t width);
    bool setColumnMinWidth(std::int32_t column, std::int32_t width);
    bool setColumnTitle(std::int32_t column, const char* title);
    bool setColumnEditable(std::int32_t column, bool editable);

    // --- in-place editing ---

    bool beginCellEdit(std::int32_t row, std::int32_t column);
    void endCellEdit(bool notify, std::uint32_t message, void* event);
    // The editor while the form still holds it, else null.
    TextEditControl_KGL* getEditor() const;
    std::uint32_t getEditorId() const { return getId() | firstRuntimeId; }
    std::int32_t getEditRow() const { return editRow; }
    std::int32_t getEditColumn() const { return editColumn; }

    // --- geometry ---

    // The row under point (-1: none) with its column, whether it lies on the
    // icons and whether on the header.
    std::int32_t hitTest(const Point& point, std::int32_t* column, bool* onIcon, bool* onHeader);
    Rect getCellRect(std::int32_t row, std::int32_t column);
    // The text shortened to fit width in font: its last character becomes
    // "~", then one more is cut at a time, down to "~" alone.
    static std::string fitText(const char* text, const class Font_KGL* font, std::int32_t width);

    // --- settings ---

    std::int32_t getSelectionMode() const { return selectionMode; }
    void setSelectionMode(std::int32_t mode) { selectionMode = mode; }
    bool getHideHeader() const { return hideHeader != 0; }
    void setHideHeader(bool on);
    void setDragEnabled(bool on) { dragEnabled = on ? 1 : 0; }
    void setAcceptsDrops(bool on) { acceptsDrops = on ? 1 : 0; }
    void setSortOnHeaderClick(bool on) { sortOnHeaderClick = on ? 1 : 0; }
    bool getSortOnHeaderClick() const { return sortOnHeaderClick != 0; }
    void setGridLines(bool on);
    bool getGridLines() const { return gridLines != 0; }
    void setHighlightUnderText(bool on);
    bool getHighlightUnderText() const { return highlightUnderText != 0; }
    std::int32_t getRowPadding() const { return rowPadding; }
    std::int32_t getColumnGap() const { return columnGap; }
    std::int32_t getIconGap() const { return iconGap; }
    std::uint32_t getSelectionColour() const { return selectionColour; }
    std::uint32_t getMarkColour() const { return markColour; }
    std::uint32_t getLassoColour() const { return lassoColour; }
    std::uint32_t getGridColour() const { return gridColour; }
    std::uint32_t getIconPictureId() const { return icons.getId(); }
    std::uint32_t getIconPictureId2() const { return icons2.getId(); }
    void setIconPictureIds(std::uint32_t first, std::uint32_t second);
    TextPanelItem_KGL& getHeaderStyle() { return headerStyle; }
    TextPanelItem_KGL& getRowStyle() { return rowStyle; }
    void setHeaderFontId(std::uint32_t id);
    void setRowFontId(std::uint32_t id);

    std::int32_t getAnchorRow() const { return anchorRow; }
    std::int32_t getDropRow() const { return dropRow; }
    std::int32_t getDropScrollStep() const { return dropScrollStep; }
    std::int32_t getResizeColumn() const { return resizeColumn; }
    bool isLassoActive() const { return lassoActive != 0; }
    bool isDragArmed() const { return dragArmed != 0; }
    std::uint32_t getCursorKind() const { return cursorKind; }

private:
    TextPanelItem_KGL headerStyle;
    TextPanelItem_KGL rowStyle;
    std::int32_t selectionMode = selectSingle;
    std::uint8_t gridLines = 0;
    std::uint8_t highlightUnderText = 0;
    std::uint8_t sortOnHeaderClick = 1;
    std::uint8_t hideHeader = 0;
    std::uint8_t dragEnabled = 0;
    std::uint8_t acceptsDrops = 0;
    std::int32_t rowPadding = 2;
    std::int32_t columnGap = 3;
    std::int32_t iconGap = 1;
    PictureRef icons;
    PictureRef icons2;
    std::uint32_t markColour = 0x80000080u;
    std::uint32_t selectionColour = 0x80FFFFFFu;
    std::uint32_t lassoColour = 0xC0000000u;
    std::uint32_t gridColour = 0xFF808080u;
    std::vector<std::unique_ptr<ListRow>> rows;
    std::array<ListColumn, columnCount> columns;
    std::uint32_t cursorKind = cursorNormal;
    // The window library's cursor kinds for the header, a column border and
    // the lasso.
    std::array<std::uint32_t, 3> cursors{};
    std::int32_t editRow = -1;
    std::int32_t editColumn = -1;
    std::int32_t anchorRow = -1;
    std::int32_t dropRow = -1;
    std::int32_t resizeColumn = -1;
    std::int32_t resizeStartWidth = -1;
    std::int32_t resizePressX = 0;
    std::int32_t resizePressY = 0;
    std::int32_t dropScrollStep = 0;
    std::uint8_t dragArmed = 0;
    std::uint8_t lassoActive = 0;
    Point lassoStart;
    Point lassoEnd;
    TextEditControl_KGL* editor = nullptr;

    // The column with that index, null out of range.
    ListColumn* columnAt(std::int32_t column);
    bool validRow(std::int32_t row) const { return row >= 0 && row < getRowCount(); }
    bool headerShown() const { return hideHeader == 0; }
    std::int32_t x0() const;
    std::int32_t rowsTop();
    // The content area below the header.
    Rect visibleRowsArea();
    std::int32_t headerColumnAt(std::int32_t x) const;
    std::int32_t borderColumnAt(std::int32_t x) const;
    std::int32_t firstShownColumn() const;
    bool tell(std::uint32_t message, std::uint32_t source, void* event, std::int32_t row, std::int32_t column,
              bool onHeader, bool onIcon);
    void setCursorKind(std::uint32_t kind);
    bool cancelTracking();
    void updateLasso(bool additive);
    bool handleButton(MouseEvent& event);
    bool handleMove(MouseEvent& event);
    bool handleDragOver(DragEvent& drag);
    void drawHeader(Picture_UIA& picture, const Rect& clip);
    void rowsChanged();
    void attachStyles();
    void detachStyles();
};
