#include "framework/FilePopupSelector.h"

#include "Files/FileManager_GP.h"
#include "Files/FileSearch_GP.h"
#include "Files/FileTypeGroup_GP.h"
#include "Files/FileTypeHandle_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/HPopupMenu_UIA.h"
#include "Windows/WindowBase_UIA.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Name order as a folder window shows it: letter case ignored first, then
// exact, so that the menus read alike on every file system (directory
// listings here come in no particular order).
bool byPath(const FileName_GP& a, const FileName_GP& b)
{
    const std::string& x = a.getFullPath();
    const std::string& y = b.getFullPath();
    const bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
        return std::tolower(static_cast<unsigned char>(p)) < std::tolower(static_cast<unsigned char>(q));
    });
    if (less)
        return true;
    const bool greater = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(), [](char p, char q) {
        return std::tolower(static_cast<unsigned char>(p)) < std::tolower(static_cast<unsigned char>(q));
    });
    return !greater && x < y;
}

// Whether a file found in a folder is one of the type; "Unknown" stands for
// every file, as in a search by that type.
bool isOfType(const FileName_GP& file, FileType_GP* type)
{
    FileType_GP* resolved = FileTypeManager_GP::resolveType(type);
    FileTypeHandle_GP unknown;
    FileTypeManager_GP::getBuiltInType(&unknown, FileTypeManager_GP::kUnknown);
    return resolved == unknown.get() || file.getFileType().get() == resolved;
}

} // namespace

FilePopupSelector::FilePopupSelector(SibrantApp* owner, std::int32_t firstId) : app(owner), firstMenuId(firstId) {}

void FilePopupSelector::setSource(const FileTypeGroupHandle_GP* filter, const FileName_GP& folder, bool checkKind,
                                  bool sampler)
{
    typeGroup = filter ? *filter : FileTypeGroupHandle_GP();
    root = folder;
    checkMorphKind = checkKind;
    samplerMorphs = sampler;
    setLastFound(FileName_GP());
    progress.store(0.0f, std::memory_order_relaxed);
}

void FilePopupSelector::scan()
{
    // No type to list: the list stays as it was.
    const FileTypeGroup_GP* group = FileTypeManager_GP::resolveGroup(typeGroup.get());
    if (!group || group->getTypes().empty())
        return;

    busy = false;
    currentId = 0;
    counter = 1;
    entries.clear();
    menu.clear();
    truncated = false;
    entriesLeft = maxVisitedEntries;

    if (root.getKind() != FileName_GP::kKindNone && FileManager_GP::folderExists(root)) {
        FileName_GP folder;
        folder.setFolder(root.getFolder());
        const FolderContents top = readFolder(*group, folder);
        addFiles(*group, top.files, menu);

        const std::size_t n = top.folders.size();
        for (std::size_t i = 0; i < n && !truncated; ++i) {
            progress.store(static_cast<float>(i) / static_cast<float>(n), std::memory_order_relaxed);
            MenuItem sub;
            sub.isSubMenu = true;
            sub.label = folderLabel(top.folders[i].getDirectory());
            const FolderContents level1 = readFolder(*group, top.folders[i]);
            addFiles(*group, level1.files, sub.items);
            for (const FileName_GP& level2 : level1.folders) {
                if (truncated)
                    break;
                MenuItem subSub;
                subSub.isSubMenu = true;
                subSub.label = folderLabel(level2.getDirectory());
                std::vector<FileName_GP> files;
                collectTree(*group, level2, 2, files);
                addFiles(*group, files, subSub.items);
                sub.items.push_back(std::move(subSub));
            }
            // Also an empty folder shows, as an empty sub-menu.
            menu.push_back(std::move(sub));
        }
        progress.store(1.0f, std::memory_order_relaxed);
    }

    lastId = static_cast<std::int32_t>(counter - 1);
    if (counter == 1)
        for (std::uint32_t i = 0; i < 4; ++i) {
            MenuItem item;
            item.label = emptyListTexts[i];
            item.commandId = firstEmptyListId + i;
            menu.push_back(std::move(item));
        }
    if (truncated) {
        MenuItem note;
        note.label = truncatedText;
        note.disabled = true;
        menu.push_back(std::move(note));
    }
}

FilePopupSelector::FolderContents FilePopupSelector::readFolder(const FileTypeGroup_GP& group,
                                                                const FileName_GP& folder)
{
    FolderContents contents;
    FileTypeHandle_GP everything;
    FileTypeManager_GP::getBuiltInType(&everything, FileTypeManager_GP::kUnknown);
    // One walk of the folder gives its files and its folders alike, so
    // every entry it reads is counted, whatever its type.
    FileSearch_GP search(everything, folder, false);
    FileName_GP entry;
    while (search.next(entry)) {
        if (entriesLeft == 0) {
            truncated = true;
            break;
        }
        --entriesLeft;
        if (entry.getKind() == FileName_GP::kKindFile) {
            const bool listed = std::any_of(group.getTypes().begin(), group.getTypes().end(),
                                            [&](FileType_GP* type) { return isOfType(entry, type); });
            if (listed)
                contents.files.push_back(entry);
        } else if (!search.lastWasFolderLink()) {
            contents.folders.push_back(entry);
        }
    }
    std::sort(contents.folders.begin(), contents.folders.end(), byPath);
    return contents;
}

void FilePopupSelector::collectTree(const FileTypeGroup_GP& group, const FileName_GP& folder, int depth,
                                    std::vector<FileName_GP>& files)
{
    FolderContents contents = readFolder(group, folder);
    files.insert(files.end(), contents.files.begin(), contents.files.end());
    for (const FileName_GP& sub : contents.folders) {
        if (truncated)
            return;
        if (depth >= maxFolderDepth) {
            truncated = true;
            return;
        }
        collectTree(group, sub, depth + 1, files);
    }
}

void FilePopupSelector::addFiles(const FileTypeGroup_GP& group, const std::vector<FileName_GP>& files,
                                 std::vector<MenuItem>& menuItems)
{
    for (FileType_GP* type : group.getTypes()) {
        std::vector<FileName_GP> found;
        for (const FileName_GP& f : files)
            if (isOfType(f, type))
                found.push_back(f);
        std::sort(found.begin(), found.end(), byPath);

        for (const FileName_GP& f : found) {
            if (!keepsFile(f))
                continue;
            if (counter > maxListedFiles) {
                truncated = true;
                return;
            }
            entries.push_back(FileListEntry{f, counter});
            MenuItem item;
            item.label = f.getName();
            item.commandId = counter;
            menuItems.push_back(std::move(item));
            setLastFound(f);
            ++counter;
        }
    }
}

bool FilePopupSelector::keepsFile(const FileName_GP& file) const
{
    if (!checkMorphKind)
        return true;
    if (!app)
        return false;
    switch (app->readMorphKind(&file)) {
    case 0: return !samplerMorphs;
    case 1: return samplerMorphs;
    case -2: return samplerMorphs == app->isLegacySamplerMorph(&file);
    default: return false; // unreadable: left out without a message
    }
}

void FilePopupSelector::setLastFound(const FileName_GP& file)
{
    std::lock_guard<std::mutex> hold(lastFoundLock);
    lastFound = file;
}

std::string FilePopupSelector::getLastFoundName() const
{
    std::lock_guard<std::mutex> hold(lastFoundLock);
    return lastFound.getFullPath();
}

std::string FilePopupSelector::folderLabel(const std::string& directory)
{
    // Stored folder texts may come from either kind of system: both
    // separators end a component.
    std::string text = directory;
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

namespace {

// A file name may hold any byte but '/' and NUL: a tab would start the
// item's shortcut text and a line break would break the row, so control
// characters show as '?'. A label the menu would refuse is cut.
std::string menuLabel(const std::string& name)
{
    std::string label = name.substr(0, HMenu_UIA::maxLabelLength - 1);
    for (char& c : label)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return label;
}

// The items of one menu level into menu, sub-menus made and filled on the
// way (the popup menu destroys them with itself). Walked with a stack of its
// own, so that no depth of the model can exhaust the call stack.
void buildMenu(const std::vector<FilePopupSelector::MenuItem>& items, HMenu_UIA& menu)
{
    struct Level
    {
        const std::vector<FilePopupSelector::MenuItem>* items;
        std::size_t next;
        HMenu_UIA menu;
    };
    std::vector<Level> stack{{&items, 0, menu}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.items->size()) {
            stack.pop_back();
            continue;
        }
        const FilePopupSelector::MenuItem& item = (*level.items)[level.next++];
        if (item.isSubMenu) {
            const HMenu_UIA sub(MenuStore_UIA::create());
            level.menu.insertSubMenu(-1, menuLabel(item.label).c_str(), sub);
            stack.push_back({&item.items, 0, sub});
        } else {
            level.menu.insertItem(-1, menuLabel(item.label).c_str(), item.commandId,
                                   item.disabled ? HMenu_UIA::disabledFlag : 0u, 0);
        }
    }
}

} // namespace

std::uint32_t FilePopupSelector::trackMenu(const Point* at)
{
    // Shown over the instrument's window, and only while it is open.
    WindowBase_UIA* owner = app ? app->getDialogWindow() : nullptr;
    if (!owner)
        return 0;
    // Made from the model each time: the menu lives only while it shows.
    HPopupMenu_UIA shown;
    shown.create();
    buildMenu(menu, shown);
    // The window is the menu's target and owner; no command event follows.
    const std::uint32_t command = shown.track(owner, owner, false, at);
    return command == HPopupMenu_UIA::noCommand ? 0 : command;
}

bool FilePopupSelector::popup(FileName_GP* chosen, const Point* at)
{
    busy = true;
    const std::uint32_t command = trackMenu(at);
    busy = false;
    // Empty-list items and "nothing" carry ids no entry has.
    return command <= static_cast<std::uint32_t>(INT32_MAX) && selectById(chosen, static_cast<std::int32_t>(command));
}

bool FilePopupSelector::selectById(FileName_GP* file, std::int32_t id)
{
    if (id < 1)
        return false;
    for (const FileListEntry& e : entries)
        if (e.id == static_cast<std::uint32_t>(id)) {
            if (file)
                *file = e.file;
            currentId = id;
            return true;
        }
    return false;
}

bool FilePopupSelector::selectNext(FileName_GP* file)
{
    std::int32_t next = currentId + 1;
    if (next > lastId)
        next = 1;
    if (next == currentId)
        return false;
    return selectById(file, next);
}

bool FilePopupSelector::selectPrevious(FileName_GP* file)
{
    const std::int32_t previous = currentId - 1 > 0 ? currentId - 1 : lastId;
    if (previous == currentId)
        return false;
    return selectById(file, previous);
}

bool FilePopupSelector::findByName(const FileName_GP& wanted, FileName_GP* found) const
{
    for (const FileListEntry& e : entries)
        if (e.file.getName() == wanted.getName()) {
            if (found)
                *found = e.file;
            return true;
        }
    return false;
}

bool FilePopupSelector::containsName(const char* name) const
{
    if (!name)
        return false;
    for (const FileListEntry& e : entries)
        if (e.file.getName() == name)
            return true;
    return false;
}
