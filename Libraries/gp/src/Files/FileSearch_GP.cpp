/*
 * Walks a folder tree depth first, handing back one match per call. The constructor only turns the
 * filter into two flags and notes the start folder. Each next() resumes from the state kept in the
 * object: the depth, one open listing per level and the text of the current folder. Depth and
 * folder text must change together, because the folder of the level above is not stored but cut
 * from the text on the way up.
 */
#include "Files/FileSearch_GP.h"

#include "Files/FileName_GP.h"
#include "Files/FileTypeManager_GP.h"

FileSearch_GP::FileSearch_GP(FileTypeHandle_GP filterType, const FileName_GP& start, bool recurse)
    : recursive(recurse), filter(FileTypeManager_GP::resolveType(filterType.get()))
{
    // Both built-in types are fetched so that the filter can be compared by pointer. A null filter
    // has already been resolved, so it compares equal to "Unknown".
    FileTypeHandle_GP unknown;
    FileTypeHandle_GP directory;
    FileTypeManager_GP::getBuiltInType(&unknown, FileTypeManager_GP::kUnknown);
    FileTypeManager_GP::getBuiltInType(&directory, FileTypeManager_GP::kDirectory);
    everything = filter == unknown;
    foldersOnly = !everything && filter == directory;
    notStarted[0] = true;
    currentFolder = start.getFolder();
}

FileSearch_GP::~FileSearch_GP()
{
    for (int level = kMaxLevels - 1; level >= 0; --level) {
        if (levels[level] != nullptr)
            closeLevel_(levels[level]);
    }
}

std::string FileSearch_GP::parentDirectory(const std::string& folder)
{
    // The root "/" loses its only slash and comes back empty. The walk never gets that far, since
    // next() stops at depth 0 before asking for a parent.
    if (folder.empty())
        return folder;
    std::string text = folder;
    if (text.back() == '/')
        text.pop_back();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return text;
    return text.substr(0, slash + 1);
}

bool FileSearch_GP::next(FileName_GP& out)
{
    out.clear();
    lastFolderLink = false;
    for (;;) {
        // A level's slot is used again for each sibling folder, so the flag is set anew on every
        // descent. At depth 0 it is never set again, which keeps a finished walk finished.
        if (notStarted[depth]) {
            // The level counts as started whatever the result: a folder that
            // cannot be listed ends its level at once.
            notStarted[depth] = false;
            levels[depth] = openLevel_(currentFolder);
        }
        std::string name;
        EntryKind kind = EntryKind::Other;
        if (levels[depth] == nullptr || !readLevel_(levels[depth], &name, &kind)) {
            if (levels[depth] != nullptr) {
                closeLevel_(levels[depth]);
                levels[depth] = nullptr;
            }
            if (depth == 0)
                return false;
            // Back to the level above, where it stopped.
            --depth;
            currentFolder = parentDirectory(currentFolder);
            continue;
        }
        if (name == "." || name == "..")
            continue;

        if (kind == EntryKind::File) {
            if (foldersOnly)
                continue;
            // The cleared name has no kind: setFolder makes it a directory, then setFileName makes
            // it a file, the only kind detectType accepts.
            out.setFolder(currentFolder);
            out.setFileName(name);
            FileTypeManager_GP::detectType(out, 0);
            if (everything || out.getFileType() == filter)
                return true;
            // The rejected file's kind must go too, because setFolder turns only a name without a
            // kind into a directory.
            out.clear();
            continue;
        }
        if (kind == EntryKind::Folder || kind == EntryKind::FolderLink) {
            // The folder's own name is taken from its parent, before the walk
            // moves into it.
            const std::string folder = currentFolder + name + "/";
            // At depth 98 a folder is still entered; at depth 99 the test gives 100 < 100, so it
            // is returned at most.
            if (recursive && kind == EntryKind::Folder && depth + 1 < kMaxLevels) {
                ++depth;
                notStarted[depth] = true;
                currentFolder = folder;
            }
            if (everything || foldersOnly) {
                out.setFolder(folder);
                lastFolderLink = kind == EntryKind::FolderLink;
                return true;
            }
        }
    }
}
