#pragma once

#include "Dialogs/Dialog_UIA.h"
#include "Dialogs/FileDialogBackend_UIA.h"
#include "Dialogs/FolderListing_UIA.h"
#include "Events/Events_UIA.h"
#include "GDI/Picture_UIA.h"

#include <cstdint>
#include <string>
#include <vector>

class GlyphSet_UIA;

// The window library's own file chooser: a modal dialog drawn into a
// picture, to open a file, save a file or choose a folder.
//
// It shows the folder it is in, an Up button, the folder's sub-folders and
// the files that match the filter line (folder mode: sub-folders only), a
// name field, the filter line (a click opens the list of lines) and OK and
// Cancel. The list takes Up, Down, Page Up and Page Down, clicks (a double
// click enters a folder or confirms a file) and the wheel; typing goes to the
// name field (Left, Right, Home, End, Backspace, Delete; Backspace in an
// empty field goes up a folder, as does Alt+Up); Enter confirms what was
// touched last: the list's folder is entered, or the name is taken (a name
// that is a folder is entered; absolute and relative paths work). Escape and
// Cancel leave without a result.
//
// Open: the file must exist (a name without extension is tried with the
// default extension too) and its folder too. Save: the folder must exist;
// the name is completed as the save will complete it, and an existing file
// is replaced only after the question (a "no" keeps the chooser open).
// Folder mode: the folder selected in the list, or the one shown.
//
// Links to folders are never followed; unreadable folders show as empty with
// the reason in the status line; names that are not UTF-8 show readably and
// are returned as they are.
class FileChooser_UIA_X11 : public Dialog_UIA
{
public:
    static constexpr std::int32_t width = 600;
    static constexpr std::int32_t height = 440;

    explicit FileChooser_UIA_X11(const FileDialogRequest_UIA& request);
    ~FileChooser_UIA_X11() override;

    // Runs the chooser modally; false when it could not be shown.
    bool show();
    bool isConfirmed() const { return confirmed; }
    const FileDialogAnswer_UIA& getAnswer() const { return answer; }

    // The chooser being shown, or null.
    static FileChooser_UIA_X11* getRunning();

    bool handleMessage(std::uint32_t message, void* data) override;

    // What it shows (tests and the picture).
    const std::string& getFolder() const { return folder; }
    const std::vector<FolderListing_UIA::Entry>& getEntries() const { return entries; }
    std::int32_t getSelected() const { return selected; }
    const std::string& getName() const { return name; }
    const std::string& getStatus() const { return status; }
    std::uint32_t getFilterLine() const { return filterLine; }
    std::int32_t getFirstRow() const { return firstRow; }
    std::int32_t getVisibleRows() const;
    const Picture_UIA& getPicture() const { return picture; }

    // Where its parts lie in the window.
    Rect getListRect() const;
    Rect getRowRect(std::int32_t entry) const;
    Rect getNameRect() const;
    Rect getTypeRect() const;
    Rect getUpRect() const;
    Rect getOkRect() const;
    Rect getCancelRect() const;

private:
    enum class Focus {
        list,
        name
    };

    void start();
    bool enter(const std::string& path, bool reportFailure);
    void refilter();
    void select(std::int32_t index, bool fromList);
    void scrollTo(std::int32_t row);
    void confirm();
    void confirmFile();
    void confirmFolder();
    void finish(const std::string& path);
    void chooseFilter();
    void goUp();
    void setStatus(const std::string& text);
    void changed();

    void onButton(const MouseEvent& event);
    void onMove(const MouseEvent& event);
    bool onKey(const KeyEvent& event);
    bool onCharacter(std::uint8_t character);
    void scrollByRows(std::int32_t rows);
    void dragThumb(std::int32_t y);

    void draw();
    bool isPressed(const Rect& button) const;
    void drawButton(const Rect& r, const char* label, bool pressed, bool isDefault);
    void drawField(const Rect& r, const std::string& text, bool caret);
    void drawList();
    Rect thumbRect() const;
    std::int32_t rowHeight() const;
    bool hasScrollBar() const;
    const GlyphSet_UIA& glyphs() const;

    FileDialogRequest_UIA request;
    FileDialogAnswer_UIA answer;
    bool confirmed = false;
    std::string folder; // ends in '/'
    std::vector<FolderListing_UIA::Entry> all;
    std::vector<FolderListing_UIA::Entry> entries;
    std::int32_t selected = -1;
    std::int32_t firstRow = 0;
    std::string name;
    std::size_t caret = 0;
    Focus focus = Focus::name;
    std::string status;
    std::uint32_t filterLine = 0; // from 0
    Picture_UIA picture;
    bool dirty = true;
    // The button being pressed (its rectangle), and a thumb being dragged.
    Rect pressed;
    bool draggingThumb = false;
    std::int32_t dragOffset = 0;
};

// The backend that shows the chooser.
class FileChooserBackend_UIA_X11 : public FileDialogBackend_UIA
{
public:
    bool runFileDialog(const FileDialogRequest_UIA& request, FileDialogAnswer_UIA& answer) override;
    bool runFolderDialog(const FileDialogRequest_UIA& request, std::string& folder) override;
};
