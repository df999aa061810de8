/*
 * Draws and runs a modal file or folder chooser inside a dialog window of the program's own,
 * painting its list, fields and buttons into one picture. The window's creation event sets the
 * first folder; after that, mouse, key and character events change the folder, selection, name,
 * filter line or focus. Such changes mark the picture dirty, and the next paint event redraws it
 * before copying it to the window. Confirming checks the choice against the file system and either
 * shows a status text or stores the answer and closes the dialog. The backend classes at the end
 * run a chooser and hand its answer on when it was confirmed.
 */
#include "X11/Dialogs/FileChooser_UIA_X11.h"

#include "Events/Keys_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/GlyphSet_UIA.h"
#include "Menus/HPopupMenu_UIA.h"
#include "Windows/WindowParams.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/GDI/SystemFont_UIA_X11.h"

#include <algorithm>

namespace {

// The chooser whose show() is running, or null. It is not owned here: show() sets and restores it,
// and the destructor clears it when it still names the dying object.
FileChooser_UIA_X11* shownChooser = nullptr;

constexpr std::int32_t margin = 10;
constexpr std::int32_t labelColumn = 80;
constexpr std::int32_t buttonWidth = 84;
constexpr std::int32_t buttonHeight = 26;
constexpr std::int32_t scrollBarWidth = 14;
constexpr std::int32_t wheelRows = 3;

constexpr std::uint32_t faceColour = 0xFFF0F0F0;
constexpr std::uint32_t fieldColour = 0xFFFFFFFF;
constexpr std::uint32_t frameColour = 0xFF8A8A8A;
constexpr std::uint32_t textColour = 0xFF101010;
constexpr std::uint32_t greyColour = 0xFF8A8A8A;
constexpr std::uint32_t selectionColour = 0xFF3465A4;
// Fills the selected row while the name field has the focus, so the row stays marked without
// looking like the target of Enter.
constexpr std::uint32_t quietSelectionColour = 0xFFC8D4E4;
constexpr std::uint32_t selectionTextColour = 0xFFFFFFFF;
constexpr std::uint32_t folderColour = 0xFFD8A838;
constexpr std::uint32_t statusColour = 0xFFB00020;
constexpr std::uint32_t buttonColour = 0xFFE2E2E2;
constexpr std::uint32_t pressedColour = 0xFFC4C4C4;
constexpr std::uint32_t defaultFrameColour = 0xFF3465A4;

// Left and top edges are inside, right and bottom ones outside, so touching rectangles never share
// a point. An empty Rect{} contains nothing, which onButton relies on when no button was pressed
// and when there is no type field.
bool contains(const Rect& r, std::int32_t x, std::int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A name's extension starts at its last dot, unless that dot begins it.
bool hasExtension(const std::string& leaf)
{
    // "report.txt" has its dot at 6 and counts as having an extension; ".profile" has it at 0 and
    // does not.
    const std::size_t dot = leaf.rfind('.');
    return dot != std::string::npos && dot > 0;
}

const char* defaultTitle(std::int32_t mode)
{
    switch (mode)
    {
    case FileDialogRequest_UIA::save:
        return "Save As";
    case FileDialogRequest_UIA::chooseFolder:
        return "Choose Folder";
    default:
        return "Open";
    }
}

} // namespace

FileChooser_UIA_X11::FileChooser_UIA_X11(const FileDialogRequest_UIA& r)
    : request(r)
{
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
        filterLine = request.filterIndex - 1;
}

FileChooser_UIA_X11::~FileChooser_UIA_X11()
{
    if (shownChooser == this)
        shownChooser = nullptr;
}

FileChooser_UIA_X11* FileChooser_UIA_X11::getRunning()
{
    return shownChooser;
}

// Runs the dialog's modal loop and returns its result, which does not tell whether the user
// confirmed; callers must ask isConfirmed() as well. The picture is allocated first, because
// painting draws into it as soon as the window exists.
bool FileChooser_UIA_X11::show()
{
    if (!picture.allocate(width, height, true))
        return false;
    WindowParams p;
    p.flags = WindowParams::sizeGiven | WindowParams::clientSize | WindowParams::colourGiven;
    p.right = width;
    p.bottom = height;
    p.colour = faceColour;
    p.dialogStyle = 16; // a close box
    // The default title stands in only when the request carries no title at all; one that is given
    // but empty is used as it is.
    p.setTitle(request.title ? request.title->c_str() : defaultTitle(request.mode));
    // An owner without a window yet cannot serve as a parent, so the dialog then opens without
    // one.
    if (request.owner && request.owner->getHWND())
    {
        p.flags |= WindowParams::parentGiven;
        p.parent = request.owner;
    }
    // The previous chooser is kept and put back, so that when one chooser is run from within
    // another, getRunning() names the inner one and afterwards the outer one again.
    FileChooser_UIA_X11* outer = shownChooser;
    shownChooser = this;
    const bool shown = run(p, Dialog_UIA::modal);
    shownChooser = outer;
    return shown;
}

// Looked up anew at each call, with a null display when there is no connection, so no reference to
// the font is stored in the chooser.
const GlyphSet_UIA& FileChooser_UIA_X11::glyphs() const
{
    Display_UIA_X11* c = Display_UIA_X11::get();
    return SystemFont_UIA_X11::get(c ? c->getDisplay() : nullptr);
}

// Five pixels more than the font's height, but at least 16, which leaves space for the folder icon
// of 11 pixels: a font 13 high gives rows of 18, one 9 high gives 16. It is also a divisor
// elsewhere and so must stay above zero.
std::int32_t FileChooser_UIA_X11::rowHeight() const
{
    return std::max(glyphs().getHeight() + 5, 16);
}

// --- layout ---

Rect FileChooser_UIA_X11::getUpRect() const
{
    return Rect{width - margin - 60, margin, width - margin, margin + 24};
}

// The lower parts are measured from the bottom edge and must be moved together: the list ends at
// height - 116, the name field covers height - 106 to height - 82, the type field height - 74 to
// height - 50, and the buttons start at height - 36.
Rect FileChooser_UIA_X11::getListRect() const
{
    return Rect{margin, 42, width - margin, height - 116};
}

Rect FileChooser_UIA_X11::getNameRect() const
{
    return Rect{labelColumn, height - 106, width - margin, height - 82};
}

// Empty when choosing a folder, as no file types apply there. draw() then leaves the field out,
// and clicks cannot hit it.
Rect FileChooser_UIA_X11::getTypeRect() const
{
    if (request.mode == FileDialogRequest_UIA::chooseFolder)
        return Rect{};
    return Rect{labelColumn, height - 74, width - margin, height - 50};
}

Rect FileChooser_UIA_X11::getCancelRect() const
{
    return Rect{width - margin - buttonWidth, height - margin - buttonHeight, width - margin, height - margin};
}

Rect FileChooser_UIA_X11::getOkRect() const
{
    const Rect cancel = getCancelRect();
    return Rect{cancel.left - 8 - buttonWidth, cancel.top, cancel.left - 8, cancel.bottom};
}

// Counts whole rows between the list's two frame lines: 200 pixels inside with rows of 20 give 10.
// The minimum of 1 keeps paging and scrolling moving even in a very low list.
std::int32_t FileChooser_UIA_X11::getVisibleRows() const
{
    const Rect list = getListRect();
    return std::max(1, (list.bottom - list.top - 2) / rowHeight());
}

bool FileChooser_UIA_X11::hasScrollBar() const
{
    return static_cast<std::int32_t>(entries.size()) > getVisibleRows();
}

// Takes an index into entries, not a row on the screen, and gives an empty rectangle for an entry
// scrolled out of view. Rows are narrower while the scroll bar shows, so text does not run beneath
// it.
Rect FileChooser_UIA_X11::getRowRect(std::int32_t entry) const
{
    const Rect list = getListRect();
    const std::int32_t row = entry - firstRow;
    if (entry < 0 || row < 0 || row >= getVisibleRows())
        return Rect{};
    const std::int32_t top = list.top + 1 + row * rowHeight();
    return Rect{list.left + 1, top, list.right - 1 - (hasScrollBar() ? scrollBarWidth : 0), top + rowHeight()};
}

// The thumb's length shows the visible share of the entries, its position how far firstRow has
// gone. With a track of 200, 50 entries and 10 visible, the thumb is 200 * 10 / 50 = 40 long; at
// firstRow 20 it starts (200 - 40) * 20 / 40 = 80 pixels down. It is never shorter than 20, so
// that it can still be grabbed in a long list, and both divisors are held at 1 or more.
Rect FileChooser_UIA_X11::thumbRect() const
{
    const Rect list = getListRect();
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    const std::int32_t visible = getVisibleRows();
    const std::int32_t track = list.bottom - list.top - 2;
    const std::int32_t thumb = std::max(20, track * visible / std::max(count, 1));
    const std::int32_t range = std::max(count - visible, 1);
    const std::int32_t top = list.top + 1 + (track - thumb) * firstRow / range;
    return Rect{list.right - 1 - scrollBarWidth, top, list.right - 1, top + thumb};
}

// --- state ---

void FileChooser_UIA_X11::start()
{
    // The given folder comes first, then the folder of the proposed file, then the home folder.
    // When choosing a folder, a proposed file only helps to find the starting place and is not put
    // into the name field.
    std::string first = request.initialFolder;
    if (!request.initialFile.empty())
    {
        if (first.empty())
            first = FolderListing_UIA::parentOf(request.initialFile);
        if (request.mode != FileDialogRequest_UIA::chooseFolder)
        {
            name = FolderListing_UIA::leafOf(request.initialFile);
            caret = name.size();
        }
    }
    if (first.empty())
        first = FolderListing_UIA::home();
    // The nearest folder that can be shown, going up from where it should
    // start; then the home folder, then the root.
    std::string candidate = FolderListing_UIA::resolve("/", first);
    // Failures stay silent here, since the user has not asked for these folders. The test for "/"
    // ends the climb: for an unreadable /a/b the loop tries /a/b, /a and / and then stops.
    while (!enter(candidate, false))
    {
        if (candidate == "/")
            break;
        candidate = FolderListing_UIA::parentOf(candidate);
    }
    // enter() sets folder only on success, so an empty one means that nothing on the way up could
    // be read. If the home folder fails too, the root is shown with an empty list, because later
    // code joins names to folder and needs it filled.
    if (folder.empty() && !enter(FolderListing_UIA::home(), false))
    {
        // Assigned as a character: g++ 12 warns falsely (-Wrestrict) about
        // the copy of a one-character literal here.
        folder.assign(1, '/');
        setStatus("This folder cannot be read.");
    }
    // The file proposed is selected when it is listed.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].folder && entries[i].name == name)
        {
            select(static_cast<std::int32_t>(i), false);
            break;
        }
}

// Opens a folder, given absolutely or relative to the current one, and returns whether it did. On
// failure the folder, its entries and the selection stay as they were, and the reason is shown
// only when reportFailure is set.
bool FileChooser_UIA_X11::enter(const std::string& path, bool reportFailure)
{
    const std::string target = FolderListing_UIA::resolve(folder.empty() ? "/" : folder, path);
    if (FolderListing_UIA::isLinkToFolder(target))
    {
        if (reportFailure)
            setStatus("Links to folders are not followed.");
        return false;
    }
    // Read into a local list first, so that a failed read cannot leave half a listing in place of
    // the current one.
    std::vector<FolderListing_UIA::Entry> listed;
    std::string why;
    if (!FolderListing_UIA::read(target, listed, &why))
    {
        if (reportFailure)
            setStatus("Cannot open " + FolderListing_UIA::leafOf(target) + ": " + why);
        return false;
    }
    // Kept in the form asFolder gives, since other methods append an entry's name directly to it,
    // as in folder + e.name.
    folder = FolderListing_UIA::asFolder(target);
    all = std::move(listed);
    setStatus("");
    refilter();
    return true;
}

// Rebuilds entries from all, the unfiltered listing, so a change of filter needs no new read of
// the disk. Folders pass whatever the pattern, as they are the way to other files; when choosing a
// folder, files are left out. Old indices mean nothing afterwards, so the selection and scroll
// position are reset.
void FileChooser_UIA_X11::refilter()
{
    entries.clear();
    const bool folders = request.mode == FileDialogRequest_UIA::chooseFolder;
    const std::string pattern = filterLine < request.filters.size() ? request.filters[filterLine].pattern : "";
    for (const FolderListing_UIA::Entry& e : all)
        if (e.folder || (!folders && FolderListing_UIA::matches(e.name, pattern)))
            entries.push_back(e);
    selected = -1;
    firstRow = 0;
    changed();
}

// Selects the nearest valid entry, so callers may pass an index beyond either end: going up from
// entry 0 asks for -1 and gets 0. Without entries it does nothing. fromList moves the focus to the
// list, which decides what confirm() acts on.
void FileChooser_UIA_X11::select(std::int32_t index, bool fromList)
{
    if (entries.empty())
        return;
    index = std::clamp(index, 0, static_cast<std::int32_t>(entries.size()) - 1);
    selected = index;
    if (fromList)
        focus = Focus::list;
    // In the file modes, selecting a folder leaves the name alone, so a name typed for saving
    // survives a walk through the folders.
    const FolderListing_UIA::Entry& e = entries[static_cast<std::size_t>(index)];
    // A file (or, choosing a folder, a folder) becomes the name.
    if (!e.folder || request.mode == FileDialogRequest_UIA::chooseFolder)
    {
        name = e.name;
        caret = name.size();
    }
    // Scrolls just far enough to show the entry: with 10 visible rows from 0, selecting 12 scrolls
    // to row 3, making 12 the last row in view.
    if (index < firstRow)
        scrollTo(index);
    else if (index >= firstRow + getVisibleRows())
        scrollTo(index - getVisibleRows() + 1);
    changed();
}

// Every change of firstRow other than the reset in refilter() comes through here, which keeps it
// between 0 and the last full page. With 50 entries and 10 visible rows the highest value is 40; a
// list that fits stays at 0.
void FileChooser_UIA_X11::scrollTo(std::int32_t row)
{
    const std::int32_t last = std::max(0, static_cast<std::int32_t>(entries.size()) - getVisibleRows());
    firstRow = std::clamp(row, 0, last);
    changed();
}

void FileChooser_UIA_X11::scrollByRows(std::int32_t rows)
{
    scrollTo(firstRow + rows);
}

void FileChooser_UIA_X11::goUp()
{
    if (folder == "/")
        return;
    // Taken before enter() replaces folder, as it is needed to find the entry in the parent's
    // listing.
    const std::string from = FolderListing_UIA::leafOf(folder);
    if (!enter(FolderListing_UIA::parentOf(folder), true))
        return;
    // The folder come from stays in view, selected.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].folder && entries[i].name == from)
        {
            // When choosing a folder, select() would copy the entry's name into the field, so the
            // typed text and its caret are put back.
            const std::string keep = name;
            const std::size_t keepCaret = caret;
            select(static_cast<std::int32_t>(i), false);
            name = keep;
            caret = keepCaret;
            break;
        }
}

void FileChooser_UIA_X11::setStatus(const std::string& text)
{
    status = text;
    changed();
}

// To be called after a change that shows in the picture: without dirty the next paint would copy
// the old drawing, and without the invalidation the change would wait for a paint from elsewhere.
// Several changes before one paint cost a single draw.
void FileChooser_UIA_X11::changed()
{
    dirty = true;
    invalidateAll();
}

// The one place that marks the dialog confirmed. Cancel closes without passing here, so confirmed
// stays as it was. The filter index is turned back to counting from 1, with 0 meaning that the
// request had no filters.
void FileChooser_UIA_X11::finish(const std::string& path)
{
    answer.path = path;
    answer.filterIndex = request.filters.empty() ? 0 : filterLine + 1;
    confirmed = true;
    close();
}

void FileChooser_UIA_X11::confirm()
{
    if (request.mode == FileDialogRequest_UIA::chooseFolder)
        confirmFolder();
    else
        confirmFile();
}

// The selected row counts while the list has the focus, otherwise the typed name, and with neither
// the folder being shown. Enter with an empty name field thus chooses the current folder.
void FileChooser_UIA_X11::confirmFolder()
{
    std::string chosen;
    if (focus == Focus::list && selected >= 0)
        chosen = folder + entries[static_cast<std::size_t>(selected)].name;
    else if (!name.empty())
        chosen = FolderListing_UIA::resolve(folder, name);
    else
        chosen = folder;
    chosen = FolderListing_UIA::resolve("/", chosen);
    if (FolderListing_UIA::isLinkToFolder(chosen))
    {
        setStatus("Links to folders are not followed.");
        return;
    }
    if (!FolderListing_UIA::isFolder(chosen))
    {
        setStatus(FolderListing_UIA::leafOf(chosen) + " is not a folder.");
        return;
    }
    finish(chosen);
}

// Tries the choice in steps: a folder is entered rather than returned, then the parent folder must
// exist, and only then do opening and saving part ways. A failed step sets a status and leaves the
// dialog open.
void FileChooser_UIA_X11::confirmFile()
{
    // The list's own choice: a folder is entered, a file taken.
    if (focus == Focus::list && selected >= 0)
    {
        // A selected file falls through to the name below, which select() has already set to it.
        // Typing moves the focus to the name field, so an edited name wins over the selection.
        const FolderListing_UIA::Entry& e = entries[static_cast<std::size_t>(selected)];
        if (e.folder)
        {
            enter(folder + e.name, true);
            return;
        }
    }
    if (name.empty())
        return;
    const std::string path = FolderListing_UIA::resolve(folder, name);
    if (FolderListing_UIA::isFolder(path))
    {
        // The name was the way to the folder and is used up once inside. If the folder cannot be
        // opened, the text stays for correction.
        if (enter(path, true))
        {
            name.clear();
            caret = 0;
        }
        return;
    }
    if (FolderListing_UIA::isLinkToFolder(path))
    {
        setStatus("Links to folders are not followed.");
        return;
    }
    const std::string parent = FolderListing_UIA::parentOf(path);
    if (!FolderListing_UIA::isFolder(parent))
    {
        setStatus("The folder " + parent + " does not exist.");
        return;
    }
    if (request.mode == FileDialogRequest_UIA::open)
    {
        if (FolderListing_UIA::isFile(path))
        {
            finish(path);
            return;
        }
        // The name is tried exactly as typed before an extension is added. With the default
        // extension "txt", a missing "report" is looked for as "report.txt", while "report.doc" is
        // not extended.
        const std::string leaf = FolderListing_UIA::leafOf(path);
        if (!hasExtension(leaf) && !request.defaultExtension.empty()
            && FolderListing_UIA::isFile(path + "." + request.defaultExtension))
        {
            finish(path + "." + request.defaultExtension);
            return;
        }
        setStatus(leaf + " was not found.");
        return;
    }

    // Save: the name the save will have, and the question for a file that
    // is there already.
    const std::string final = request.completeSaveName ? request.completeSaveName(path, filterLine + 1) : path;
    if (FolderListing_UIA::isFolder(final) || FolderListing_UIA::isLinkToFolder(final))
    {
        setStatus(FolderListing_UIA::leafOf(final) + " is a folder.");
        return;
    }
    if (FolderListing_UIA::exists(final))
    {
        // Without a callback to ask, an existing file is refused just as if the user had said no.
        if (!request.confirmOverwrite || !request.confirmOverwrite(final))
        {
            setStatus(FolderListing_UIA::leafOf(final) + " exists already and was kept.");
            return;
        }
        // Records exactly which path the user agreed to overwrite; it is set only after a yes.
        answer.overwriteConfirmed = final;
    }
    finish(final);
}

// Shows the filters as a popup menu under the type field, the current one checked, and filters the
// list again after a choice. Closing the menu without a choice changes nothing.
void FileChooser_UIA_X11::chooseFilter()
{
    if (request.filters.empty())
        return;
    HPopupMenu_UIA menu;
    menu.create();
    // Menu commands are the filter's line plus 1, so the result is checked against 1 to the number
    // of filters and reduced by 1 before it becomes filterLine. Labels are cut to what a menu item
    // may hold.
    for (std::size_t i = 0; i < request.filters.size(); ++i)
        menu.insertItem(-1, request.filters[i].label.substr(0, HMenu_UIA::maxLabelLength - 1).c_str(),
                        static_cast<std::uint32_t>(i + 1), i == filterLine ? std::uint32_t{HMenu_UIA::checkedFlag} : 0u, 0);
    const Rect type = getTypeRect();
    Point at{type.left, type.bottom};
    clientToScreen(at);
    const std::uint32_t chosen = menu.track(nullptr, this, false, &at);
    if (chosen == HPopupMenu_UIA::noCommand || chosen < 1 || chosen > request.filters.size())
        return;
    filterLine = chosen - 1;
    refilter();
}

// --- events ---

bool FileChooser_UIA_X11::handleMessage(std::uint32_t message, void* data)
{
    switch (message)
    {
    case EventNumber_UIA::windowCreated:
        start();
        break;
    case EventNumber_UIA::paint:
        if (data)
        {
            // Drawing happens only after a change; a paint caused by an uncovered window just
            // copies the finished picture.
            if (dirty)
                draw();
            static_cast<PaintEvent*>(data)->dc->drawPicture(picture);
        }
        return true;
    case EventNumber_UIA::mouseButton:
        if (data)
            onButton(*static_cast<MouseEvent*>(data));
        return true;
    case EventNumber_UIA::mouseMove:
        if (data)
            onMove(*static_cast<MouseEvent*>(data));
        return true;
    case EventNumber_UIA::mouseWheel:
        if (data)
        {
            const auto* wheel = static_cast<MouseEvent*>(data);
            // A positive delta scrolls towards the top: 120 gives -1 * 3, three rows up. The
            // division comes first, so a delta below 120 moves nothing.
            if (contains(getListRect(), wheel->x, wheel->y))
                scrollByRows(-wheel->delta / 120 * wheelRows);
        }
        return true;
    case EventNumber_UIA::keyDown:
        return data && onKey(*static_cast<KeyEvent*>(data));
    case EventNumber_UIA::character:
        return data && onCharacter(static_cast<CharacterEvent*>(data)->character);
    default:
        break;
    }
    return Dialog_UIA::handleMessage(message, data);
}

// A press on a button only remembers it, and the release carries it out; the type field, name
// field and list act on the press at once. A double click takes the same path as a press until a
// row has been selected.
void FileChooser_UIA_X11::onButton(const MouseEvent& event)
{
    const std::int32_t x = event.x;
    const std::int32_t y = event.y;
    if (event.button != MouseButton_UIA::left)
        return;
    if (event.action == MouseAction_UIA::release)
    {
        draggingThumb = false;
        // The pressed button is cleared before its action runs, since the action may close the
        // dialog or ask a question. A release elsewhere does nothing, so pressing Open and letting
        // go over Cancel is harmless.
        const Rect was = pressed;
        pressed = Rect{};
        changed();
        if (!contains(was, x, y))
            return;
        if (contains(getOkRect(), x, y))
            confirm();
        else if (contains(getCancelRect(), x, y))
            close();
        else if (contains(getUpRect(), x, y))
            goUp();
        return;
    }
    // Buttons act on release over themselves.
    for (const Rect& button : {getOkRect(), getCancelRect(), getUpRect()})
        if (contains(button, x, y))
        {
            pressed = button;
            changed();
            return;
        }
    if (contains(getTypeRect(), x, y))
    {
        chooseFilter();
        return;
    }
    if (contains(getNameRect(), x, y))
    {
        focus = Focus::name;
        changed();
        return;
    }
    const Rect list = getListRect();
    if (!contains(list, x, y))
        return;
    if (hasScrollBar() && x >= list.right - 1 - scrollBarWidth)
    {
        // On the thumb, dragOffset keeps the distance from its top to the pointer, so it does not
        // jump when the drag begins. Beside the thumb, a press moves the list one page towards the
        // pointer.
        const Rect thumb = thumbRect();
        if (contains(thumb, x, y))
        {
            draggingThumb = true;
            dragOffset = y - thumb.top;
        }
        else
            scrollByRows(y < thumb.top ? -getVisibleRows() : getVisibleRows());
        return;
    }
    const std::int32_t row = (y - list.top - 1) / rowHeight();
    const std::int32_t index = firstRow + row;
    if (row < 0 || index >= static_cast<std::int32_t>(entries.size()))
        return;
    select(index, true);
    if (event.action == MouseAction_UIA::doubleClick)
    {
        // The reference ends its life with the call below: enter() clears entries, but folder +
        // e.name has been built as a string of its own by then.
        const FolderListing_UIA::Entry& e = entries[static_cast<std::size_t>(index)];
        if (e.folder)
            enter(folder + e.name, true);
        else
            confirm();
    }
}

void FileChooser_UIA_X11::onMove(const MouseEvent& event)
{
    if (draggingThumb)
        dragThumb(event.y);
}

// The reverse of thumbRect(): turns the thumb's place into a row. With 160 pixels of free track
// and 40 rows to scroll, a top of 80 gives (80 * 40 + 80) / 160 = 20. Adding half the track rounds
// to the nearest row instead of down.
void FileChooser_UIA_X11::dragThumb(std::int32_t y)
{
    const Rect list = getListRect();
    const Rect thumb = thumbRect();
    const std::int32_t track = list.bottom - list.top - 2 - (thumb.bottom - thumb.top);
    const std::int32_t range = static_cast<std::int32_t>(entries.size()) - getVisibleRows();
    // Nothing to scroll, or no space to move the thumb in; this also keeps the division below from
    // a zero divisor.
    if (track <= 0 || range <= 0)
        return;
    const std::int32_t top = std::clamp(y - dragOffset - (list.top + 1), 0, track);
    scrollTo((top * range + track / 2) / track);
}

// Up, Down and the page keys move the selection and return at once, as select() sets the focus.
// The editing keys leave the switch by break and share the ending, which gives the focus to the
// name field. False leaves the key unused.
bool FileChooser_UIA_X11::onKey(const KeyEvent& event)
{
    const std::uint32_t code = event.key & Keys_UIA::codeMask;
    const bool alt = (event.key & Modifier_UIA::alt) != 0;
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    switch (code)
    {
    case Keys_UIA::up:
        if (alt)
            goUp();
        else if (count)
            select(selected < 0 ? count - 1 : selected - 1, true);
        return true;
    case Keys_UIA::down:
        if (count)
            select(selected < 0 ? 0 : selected + 1, true);
        return true;
    case Keys_UIA::pageUp:
        if (count)
            select((selected < 0 ? 0 : selected) - getVisibleRows(), true);
        return true;
    case Keys_UIA::pageDown:
        if (count)
            select((selected < 0 ? 0 : selected) + getVisibleRows(), true);
        return true;
    case Keys_UIA::enter:
        confirm();
        return true;
    case Keys_UIA::left:
        caret = GlyphSet_UIA::previousCharacter(name, caret);
        break;
    case Keys_UIA::right:
        caret = GlyphSet_UIA::nextCharacter(name, caret);
        break;
    case Keys_UIA::home:
        caret = 0;
        break;
    case Keys_UIA::end:
        caret = name.size();
        break;
    case Keys_UIA::backspace:
        // In an empty name field Backspace goes to the parent folder. With text present it only
        // edits, even when the caret stands at the start.
        if (name.empty())
        {
            goUp();
            return true;
        }
        if (caret > 0)
        {
            // The caret is a byte offset into UTF-8 text, so a whole character is erased, which
            // may be two bytes; cutting one byte would leave a broken sequence.
            const std::size_t from = GlyphSet_UIA::previousCharacter(name, caret);
            name.erase(from, caret - from);
            caret = from;
        }
        break;
    case Keys_UIA::del:
        if (caret < name.size())
            name.erase(caret, GlyphSet_UIA::nextCharacter(name, caret) - caret);
        break;
    default:
        // Letters and the like arrive as characters.
        return false;
    }
    focus = Focus::name;
    changed();
    return true;
}

bool FileChooser_UIA_X11::onCharacter(std::uint8_t character)
{
    // Latin-1 from the keyboard, kept as UTF-8; control characters (the
    // Enter, Backspace and Escape that come as characters too) are not text.
    if (character < 0x20 || (character >= 0x7F && character < 0xA0))
        return false;
    std::string bytes;
    if (character < 0x80)
        bytes.push_back(static_cast<char>(character));
    else
    {
        // Codes from 0xA0 to 0xFF need two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
        // 0xA9.
        bytes.push_back(static_cast<char>(0xC0 | character >> 6));
        bytes.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
    // Byte by byte: inserting the string makes g++ 12 warn falsely
    // (-Wrestrict) about the copy.
    for (const char byte : bytes)
        name.insert(caret++, 1, byte);
    focus = Focus::name;
    changed();
    return true;
}

// --- drawing ---

bool FileChooser_UIA_X11::isPressed(const Rect& button) const
{
    // The top left corner is enough to tell the buttons apart, as no two of them share it. An
    // empty rectangle means that none is held down.
    return !pressed.isEmpty() && pressed.left == button.left && pressed.top == button.top;
}

void FileChooser_UIA_X11::drawButton(const Rect& r, const char* label, bool down, bool isDefault)
{
    const GlyphSet_UIA& font = glyphs();
    picture.fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, down ? pressedColour : buttonColour);
    picture.frameRect(r.left, r.top, r.right - r.left, r.bottom - r.top, isDefault ? defaultFrameColour : frameColour);
    const std::int32_t w = font.measure(label);
    font.draw(picture, r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - font.getHeight()) / 2, label,
              textColour);
}

void FileChooser_UIA_X11::drawField(const Rect& r, const std::string& text, bool withCaret)
{
    const GlyphSet_UIA& font = glyphs();
    picture.fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, fieldColour);
    picture.frameRect(r.left, r.top, r.right - r.left, r.bottom - r.top, frameColour);
    // The clip keeps scrolled text inside the frame. The earlier state is put back at the end, or
    // what is drawn next would be cut to this field.
    const Picture_UIA::ClipState saved = picture.getClipState();
    picture.setClipRect(Rect{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1});
    const std::int32_t room = r.right - r.left - 10;
    const std::int32_t caretX = font.measure(std::string_view(text).substr(0, caret));
    // Scrolled so that the caret stays in view.
    const std::int32_t shift = std::max(0, caretX - room);
    const std::int32_t textTop = r.top + (r.bottom - r.top - font.getHeight()) / 2;
    font.draw(picture, r.left + 4 - shift, textTop, text, textColour);
    if (withCaret)
        picture.drawVerticalLine(r.left + 4 - shift + caretX, textTop - 1, font.getHeight() + 2, textColour);
    picture.setClipState(saved);
}

void FileChooser_UIA_X11::drawList()
{
    const GlyphSet_UIA& font = glyphs();
    const Rect list = getListRect();
    picture.fillRect(list.left, list.top, list.right - list.left, list.bottom - list.top, fieldColour);
    picture.frameRect(list.left, list.top, list.right - list.left, list.bottom - list.top, frameColour);
    const Picture_UIA::ClipState saved = picture.getClipState();
    picture.setClipRect(Rect{list.left + 1, list.top + 1, list.right - 1, list.bottom - 1});
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    // Draws only the rows in view, the same range for which getRowRect() gives a rectangle that is
    // not empty.
    for (std::int32_t i = firstRow; i < count && i < firstRow + getVisibleRows(); ++i)
    {
        const Rect r = getRowRect(i);
        const FolderListing_UIA::Entry& e = entries[static_cast<std::size_t>(i)];
        std::uint32_t ink = textColour;
        if (i == selected)
        {
            const bool active = focus == Focus::list;
            picture.fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top,
                             active ? selectionColour : quietSelectionColour);
            if (active)
                ink = selectionTextColour;
        }
        const std::int32_t iconX = r.left + 4;
        const std::int32_t iconY = r.top + (r.bottom - r.top - 11) / 2;
        if (e.folder)
        {
            // A small folder: its tab, then its body.
            picture.fillRect(iconX, iconY, 6, 3, folderColour);
            picture.fillRect(iconX, iconY + 2, 14, 9, folderColour);
        }
        // The slash marks folders in the drawing alone; the entry's name stays without it, as
        // paths are built from that.
        const std::string label = e.folder ? e.name + "/" : e.name;
        font.drawFitted(picture, iconX + 20, r.top + (r.bottom - r.top - font.getHeight()) / 2, label,
                        r.right - iconX - 24, ink);
    }
    if (hasScrollBar())
    {
        const Rect thumb = thumbRect();
        picture.fillRect(list.right - 1 - scrollBarWidth, list.top + 1, scrollBarWidth, list.bottom - list.top - 2,
                         buttonColour);
        picture.fillRect(thumb.left + 2, thumb.top, thumb.right - thumb.left - 4, thumb.bottom - thumb.top,
                         greyColour);
    }
    picture.setClipState(saved);
}

void FileChooser_UIA_X11::draw()
{
    // Cleared before drawing; a change made later sets it again and so gets a drawing of its own.
    dirty = false;
    const GlyphSet_UIA& font = glyphs();
    // The picture is kept between paints, so a clip or origin left from earlier use must go before
    // the whole area is filled.
    picture.clearClip();
    picture.resetOrigin();
    picture.fillRect(0, 0, width, height, faceColour);
    const auto label = [&](const Rect& besides, const char* text) {
        font.draw(picture, margin, besides.top + (besides.bottom - besides.top - font.getHeight()) / 2, text,
                  textColour);
    };

    const Rect up = getUpRect();
    const Rect path{labelColumn, up.top, up.left - 6, up.bottom};
    label(path, "Folder:");
    picture.fillRect(path.left, path.top, path.right - path.left, path.bottom - path.top, faceColour);
    picture.frameRect(path.left, path.top, path.right - path.left, path.bottom - path.top, frameColour);
    // A long folder shows its end, where the user is.
    {
        const std::vector<std::uint8_t> codes = GlyphSet_UIA::decode(folder);
        const std::int32_t room = path.right - path.left - 10;
        std::int32_t used = 0;
        std::size_t from = codes.size();
        // Walks back from the last character while the widths still fit, so the end of the path is
        // kept. If something was cut, the first three characters kept become dots, which marks the
        // cut without measuring again.
        while (from > 0 && used + font.advanceOf(codes[from - 1]) <= room)
            used += font.advanceOf(codes[--from]);
        std::vector<std::uint8_t> shown(codes.begin() + static_cast<std::ptrdiff_t>(from), codes.end());
        if (from > 0 && shown.size() > 3)
            std::fill(shown.begin(), shown.begin() + 3, static_cast<std::uint8_t>('.'));
        font.drawCodes(picture, path.left + 4, path.top + (path.bottom - path.top - font.getHeight()) / 2, shown,
                       textColour);
    }
    drawButton(up, "Up", isPressed(up), false);

    drawList();

    const Rect nameRect = getNameRect();
    label(nameRect, "Name:");
    drawField(nameRect, name, focus == Focus::name);

    const Rect type = getTypeRect();
    if (!type.isEmpty())
    {
        label(type, "Type:");
        picture.fillRect(type.left, type.top, type.right - type.left, type.bottom - type.top, buttonColour);
        picture.frameRect(type.left, type.top, type.right - type.left, type.bottom - type.top, frameColour);
        const std::string text = filterLine < request.filters.size() ? request.filters[filterLine].label : "";
        font.drawFitted(picture, type.left + 4, type.top + (type.bottom - type.top - font.getHeight()) / 2, text,
                        type.right - type.left - 28, textColour);
        // The arrow of a drop-down list.
        const std::int32_t ax = type.right - 16;
        const std::int32_t ay = type.top + (type.bottom - type.top) / 2 - 2;
        // Four lines of 7, 5, 3 and 1 pixels, each starting one pixel further right, form a
        // triangle pointing down.
        for (std::int32_t i = 0; i < 4; ++i)
            picture.drawHorizontalLine(ax - 3 + i, ay + i, 7 - 2 * i, textColour);
    }

    const Rect ok = getOkRect();
    const Rect cancel = getCancelRect();
    const char* okLabel = request.mode == FileDialogRequest_UIA::save
                              ? "Save"
                              : (request.mode == FileDialogRequest_UIA::chooseFolder ? "Choose" : "Open");
    drawButton(ok, okLabel, isPressed(ok), true);
    drawButton(cancel, "Cancel", isPressed(cancel), false);
    // The status shares the buttons' row and is fitted to end one margin before the left button.
    if (!status.empty())
        font.drawFitted(picture, margin, ok.top + (ok.bottom - ok.top - font.getHeight()) / 2, status,
                        ok.left - 2 * margin, statusColour);
}

// --- the backend ---

bool FileChooserBackend_UIA_X11::runFileDialog(const FileDialogRequest_UIA& request, FileDialogAnswer_UIA& answer)
{
    FileChooser_UIA_X11 chooser(request);
    if (!chooser.show() || !chooser.isConfirmed())
        return false;
    answer = chooser.getAnswer();
    return true;
}

// Hands on the path alone; the filter index and the overwrite consent have no meaning for a
// folder.
bool FileChooserBackend_UIA_X11::runFolderDialog(const FileDialogRequest_UIA& request, std::string& chosen)
{
    FileChooser_UIA_X11 chooser(request);
    if (!chooser.show() || !chooser.isConfirmed())
        return false;
    chosen = chooser.getAnswer().path;
    return true;
}

// Made at the first call and kept until the program ends, so callers may hold the reference and
// must not delete it.
FileDialogBackend_UIA& FileDialogBackend_UIA::getDefault()
{
    static FileChooserBackend_UIA_X11 chooser;
    return chooser;
}
