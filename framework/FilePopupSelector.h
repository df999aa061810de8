#pragma once

#include "Events/Geometry_UIA.h"
#include "Files/FileName_GP.h"
#include "Files/FileTypeGroupHandle_GP.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class FileTypeGroup_GP;
class SibrantApp;

// One listed file and the id of its menu item (ids run from 1 in scan order).
struct FileListEntry
{
    FileName_GP file;
    std::uint32_t id = 0;
};

// The files of one kind found under one content folder (presets, snapshots,
// synth morphs, sampler morphs, samples, file-player files), kept twice: as
// the entries and as the menu the list pops up, whose items carry the same
// ids, with one sub-menu per sub-folder of the root and, inside it, one per
// sub-folder of that folder; files deeper down are listed flat in the
// sub-menu of their level-two folder.
//
// A scan is bounded, so that a content folder set to a whole disk cannot
// stall the instrument's set-up: it keeps at most maxListedFiles files,
// reads at most maxVisitedEntries folder entries and enters folders at most
// maxFolderDepth levels below the root. A scan that reached a bound keeps
// what it found, says so in isTruncated and ends the menu with a note item
// that selects nothing.
//
// The menu is held here as plain items, built by the scan (on any thread);
// popup makes the window library's popup menu from them on the GUI thread
// and shows it over the instrument's window. Folders and files are listed by
// name (letter case ignored, then exact), so the menus read in order.
//
// Threads: scan may run on a worker thread while the GUI thread shows a
// progress dialog that reads getProgress and getLastFoundName; nothing else
// is touched until the scan has ended. Every other operation runs on the GUI
// thread.
class FilePopupSelector
{
public:
    // One item of the menu: a file (its command id, 1 and up), one of the
    // texts shown for an empty list (ids 900 to 903, which select nothing),
    // the note of a list cut short (id 0, disabled), or a sub-menu with its
    // own items.
    struct MenuItem
    {
        std::string label;
        std::uint32_t commandId = 0; // 0 for a sub-menu and for the note
        bool isSubMenu = false;
        bool disabled = false;       // shown greyed out; choosing it selects nothing
        std::vector<MenuItem> items; // a sub-menu's items
    };

    static constexpr std::uint32_t firstEmptyListId = 900;
    static constexpr const char* emptyListTexts[4] = {"no files found", "either press the 'dir' button",
                                                      "or the 'options' button", "to set up your Ostrune paths"};

    // The bounds of one scan. A real content folder stays far below them; a
    // folder set to a whole disk reaches them in a fraction of a second.
    static constexpr std::uint32_t maxListedFiles = 4000;
    static constexpr std::uint32_t maxVisitedEntries = 20000;
    static constexpr int maxFolderDepth = 12;
    // The last item of the menu of a list cut short.
    static constexpr const char* truncatedText = "... list cut short: too many files or folders";

    // owner answers the morph-kind queries and owns the window the menu
    // pops up over; firstMenuId is the first number of the list's range of
    // menu ids (a range of 4000 per list).
    FilePopupSelector(SibrantApp* owner, std::int32_t firstMenuId);
    FilePopupSelector(const FilePopupSelector&) = delete;
    FilePopupSelector& operator=(const FilePopupSelector&) = delete;

    // What the next scan searches: the types of filter (null: every file),
    // the folder, and for morph lists the kind to keep (samplerMorphs true:
    // wave-synth morphs, false: oscillator-synth morphs). Resets the progress.
    void setSource(const FileTypeGroupHandle_GP* filter, const FileName_GP& folder, bool checkMorphKind,
                   bool samplerMorphs);
    // Rebuilds the entries and the menu from the folder. A group without
    // types leaves the list as it was; a root that is unset or no folder
    // gives no entries and the four empty-list items. Links to folders are
    // never followed, so a link loop ends the scan like any folder.
    void scan();
    // The last scan reached one of its bounds: files were left out.
    bool isTruncated() const { return truncated; }

    // Shows the menu at the screen point (at the pointer when null) and
    // selects the chosen entry: true with *chosen set when a file was
    // chosen. False when the menu was dismissed or an empty-list item
    // chosen, and while the instrument's window is not open (nothing shows).
    bool popup(FileName_GP* chosen, const Point* at);
    // Selects the entry of that id: false and nothing changed for ids below
    // 1 or without an entry.
    bool selectById(FileName_GP* file, std::int32_t id);
    // One entry on (after the last the first) or back (before the first the
    // last); false when that is the current entry.
    bool selectNext(FileName_GP* file);
    bool selectPrevious(FileName_GP* file);
    // The first entry whose name (no folder, no extension) equals wanted's
    // exactly, letter case included. The selection is not moved.
    bool findByName(const FileName_GP& wanted, FileName_GP* found) const;
    // An entry whose name (no folder, no extension) equals the text exactly.
    bool containsName(const char* name) const;

    // ---- queries ----
    const std::vector<FileListEntry>& getEntries() const { return entries; }
    // The top-level items of the menu.
    const std::vector<MenuItem>& getMenu() const { return menu; }
    std::int32_t getCurrentId() const { return currentId; }
    std::int32_t getLastId() const { return lastId; }
    std::int32_t getFirstMenuId() const { return firstMenuId; }
    bool isBusy() const { return busy; }
    const FileName_GP& getRoot() const { return root; }
    // Share of the root's sub-folders scanned so far, 0..1; any thread.
    float getProgress() const { return progress.load(std::memory_order_relaxed); }
    // The full path of the file the scan added last (empty before the
    // first); a consistent copy, from any thread.
    std::string getLastFoundName() const;

    // The label of a folder: the last part of its directory text, split at
    // '/' and '\' ("/a/Pads/" gives "Pads"); empty for an empty text.
    static std::string folderLabel(const std::string& directory);

private:
    // What one folder holds: the files of the group's types in the order the
    // folder lists them, and its sub-folders (links to folders left out) in
    // name order.
    struct FolderContents
    {
        std::vector<FileName_GP> files;
        std::vector<FileName_GP> folders;
    };

    // Reads the folder's entries, each counted against the scan's bound.
    FolderContents readFolder(const FileTypeGroup_GP& group, const FileName_GP& folder);
    // Appends the files of folder and of every folder below it, down to
    // maxFolderDepth levels below the root (folder lies `depth` levels down).
    void collectTree(const FileTypeGroup_GP& group, const FileName_GP& folder, int depth,
                     std::vector<FileName_GP>& files);
    // Adds the files to the entries and to menuItems: per type of the group
    // in the group's order, each type's files in name order.
    void addFiles(const FileTypeGroup_GP& group, const std::vector<FileName_GP>& files,
                  std::vector<MenuItem>& menuItems);
    // Whether a morph list keeps the file.
    bool keepsFile(const FileName_GP& file) const;
    void setLastFound(const FileName_GP& file);
    // Shows the menu over the owner's window and answers the command chosen
    // (0 for none, and while that window is not open).
    std::uint32_t trackMenu(const Point* at);

    std::int32_t currentId = 0;
    std::int32_t lastId = 0;
    bool busy = false;
    SibrantApp* app = nullptr;
    std::int32_t firstMenuId = 0;
    std::vector<MenuItem> menu;
    std::vector<FileListEntry> entries;
    FileTypeGroupHandle_GP typeGroup;
    FileName_GP root;
    bool checkMorphKind = false;
    bool samplerMorphs = false;
    std::atomic<float> progress{0.0f};
    std::uint32_t counter = 1;
    std::uint32_t entriesLeft = 0; // folder entries the running scan may still read
    bool truncated = false;

    mutable std::mutex lastFoundLock; // guards lastFound
    FileName_GP lastFound;
};
