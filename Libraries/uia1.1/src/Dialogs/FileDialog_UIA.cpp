/*
 * Puts an open, save or folder question to the file dialog backend in use and turns the answer
 * into a file name with a type. run clears the old result and picks the branch. For files,
 * buildFilterLines turns the registered groups into filter lines and describe renders each as
 * text; the answer's filter index is read against those same lines, so they must stay unchanged
 * until it has been used. The result is left empty when the user cancels, gives no path or
 * declines an overwrite.
 */
#include "Dialogs/FileDialog_UIA.h"

#include "Files/FileTypeGroup_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Files/FileType_GP.h"
#include "System/Message_GP.h"

#include <filesystem>
#include <system_error>

namespace {

FileTypeGroup_GP* groupOf(const FileTypeGroupHandle_GP& handle)
{
    return FileTypeManager_GP::resolveGroup(handle.get());
}

// A null handle counts as the all-files group too, since it resolves to the very group it is
// compared with.
bool isAllFilesGroup(const FileTypeGroupHandle_GP& handle)
{
    return groupOf(handle) == FileTypeManager_GP::resolveGroup(nullptr);
}

// Compares the resolved groups, so two different handles that stand for one group match.
bool sameGroup(const FileTypeGroupHandle_GP& a, const FileTypeGroupHandle_GP& b)
{
    return groupOf(a) == groupOf(b);
}

bool hasWildcard(const std::string& extension)
{
    return extension.find_first_of("*?") != std::string::npos;
}

// The extensions a line lists: every extension of every type of its group,
// or those of its type.
std::vector<std::string> extensionsOf(const FileDialog_UIA::FilterLine& line)
{
    std::vector<std::string> out;
    // The group is tested first because a group line of an open dialog also carries its first
    // type, which alone would list too few extensions.
    if (line.group)
    {
        if (const FileTypeGroup_GP* group = groupOf(*line.group))
            for (const FileType_GP* type : group->getTypes())
                if (type)
                    out.insert(out.end(), type->getExtensions().begin(), type->getExtensions().end());
    }
    else if (!line.type.isNull())
        out = line.type->getExtensions();
    return out;
}

// Whether a file (or anything else, a dangling link included) is there.
bool pathTaken(const std::string& path)
{
    std::error_code error;
    // symlink_status looks at the link itself instead of following it, and the overload with an
    // error code reports a failed query without throwing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool askOverwrite(const std::string& path)
{
    const FileName_GP name(path);
    const std::string text = name.getName() + name.getExtension() + " already exists.\nDo you want to replace it?";
    // Anything other than an explicit yes counts as a refusal.
    return Message_GP::show(text.c_str(), Message_GP::buttonsYesNo, Message_GP::answerNo) == Message_GP::answerYes;
}

} // namespace

FileDialog_UIA::FileDialog_UIA() = default;
FileDialog_UIA::~FileDialog_UIA() = default;

void FileDialog_UIA::reset()
{
    result.clear();
    initialPath.clear();
    fileTypes.clear();
    filterEntries.clear();
    preferredGroup.reset();
    preferredType = FileTypeHandle_GP();
    allFiles = 0;
    title.reset();
    filterText.clear();
    defaultExtension.clear();
}

void FileDialog_UIA::setInitialPath(const FileName_GP& path)
{
    initialPath = path;
}

void FileDialog_UIA::addFileType(FileTypeGroupHandle_GP group)
{
    fileTypes.push_back(group);
}

void FileDialog_UIA::setTitle(const char* text)
{
    if (text)
        title = text;
    else
        title.reset();
}

// For the extensions wav and aif, the loop appends " (*.wav" and then ";*.aif" to the label, and
// the closing bracket follows, while the pattern becomes "*.wav;*.aif". Without extensions the
// label is the bare name and the pattern stays empty.
FileDialogRequest_UIA::Filter FileDialog_UIA::describe(const FilterLine& line)
{
    FileDialogRequest_UIA::Filter filter;
    if (line.group)
    {
        if (const FileTypeGroup_GP* group = groupOf(*line.group))
            filter.label = line.singular ? group->getName() : group->getPluralName();
    }
    else if (!line.type.isNull())
        filter.label = line.singular ? line.type->getName() : line.type->getPluralName();
    const std::vector<std::string> extensions = extensionsOf(line);
    for (std::size_t i = 0; i < extensions.size(); ++i)
    {
        filter.label += i == 0 ? " (*." : ";*.";
        filter.pattern += i == 0 ? "*." : ";*.";
        filter.label += extensions[i];
        filter.pattern += extensions[i];
    }
    if (!extensions.empty())
        filter.label += ")";
    return filter;
}

std::int32_t FileDialog_UIA::buildFilterLines(bool save)
{
    filterEntries.clear();
    allFiles = 0;
    std::int32_t selected = -1;
    const auto index = [this] { return static_cast<std::int32_t>(filterEntries.size()) - 1; };

    if (!save)
        for (const FileTypeGroupHandle_GP& handle : fileTypes)
        {
            if (isAllFilesGroup(handle))
            {
                // Only noted here, so that the all-files line comes last and appears once,
                // wherever and however often the group was added.
                allFiles = 1;
                continue;
            }
            const FileTypeGroup_GP* group = groupOf(handle);
            if (!group || group->getTypes().empty())
                continue;
            // The emptiness check above is what makes front() valid. The first type is kept so
            // that a preferred type can select its group's line.
            filterEntries.push_back(FilterLine{handle, FileTypeHandle_GP(group->getTypes().front()), false});
            if ((preferredGroup && sameGroup(*preferredGroup, handle))
                || (!preferredType.isNull() && preferredType == filterEntries.back().type))
                selected = index();
        }
    for (const FileTypeGroupHandle_GP& handle : fileTypes)
    {
        if (isAllFilesGroup(handle))
            continue;
        const FileTypeGroup_GP* group = groupOf(handle);
        if (!group)
            continue;
        // An open dialog lists the types of a one-type group in its group
        // line already.
        const std::size_t count = group->getTypes().size();
        // A one-type group is listed when saving, where each line must name the type to save as,
        // but skipped when opening.
        if (save ? count == 0 : count < 2)
            continue;
        for (FileType_GP* type : group->getTypes())
        {
            // Passing save as the singular flag gives save lines the type's singular name and open
            // lines the plural one.
            filterEntries.push_back(FilterLine{std::nullopt, FileTypeHandle_GP(type), save});
            if (!preferredType.isNull() && preferredType == filterEntries.back().type)
                selected = index();
        }
    }
    if (allFiles)
    {
        FileTypeGroupHandle_GP all;
        FileTypeManager_GP::getBuiltInGroup(&all, FileTypeManager_GP::kAllFilesGroup);
        filterEntries.push_back(FilterLine{all, FileTypeHandle_GP(), false});
        if (preferredGroup && isAllFilesGroup(*preferredGroup))
            selected = index();
    }

    filterText.clear();
    defaultExtension.clear();
    for (const FilterLine& line : filterEntries)
    {
        const FileDialogRequest_UIA::Filter filter = describe(line);
        filterText += filter.label;
        filterText.push_back('\0');
        filterText += filter.pattern;
        filterText.push_back('\0');
        // The first line whose first extension is a real one gives the
        // default extension ("*" of the all-files group never does).
        const std::vector<std::string> extensions = extensionsOf(line);
        if (defaultExtension.empty() && !extensions.empty() && !hasWildcard(extensions.front()))
            defaultExtension = extensions.front();
    }
    // One line gives label, NUL, pattern, NUL and this final NUL. An empty list gets a second NUL
    // below, so the text ends in two NULs in that case as well.
    filterText.push_back('\0');
    if (filterEntries.empty())
        filterText.push_back('\0');
    return selected;
}

const FileDialog_UIA::FilterLine* FileDialog_UIA::lineAt(std::uint32_t filterIndex) const
{
    // Index 0 means no line and must be caught before the subtraction, which would wrap around.
    // The pointer returned is valid only until the lines are rebuilt.
    if (filterIndex < 1 || filterIndex > filterEntries.size())
        return nullptr;
    return &filterEntries[filterIndex - 1];
}

std::string FileDialog_UIA::completeSaveName(const std::string& path, const FilterLine* line)
{
    if (!line || line->type.isNull())
        return path;
    const std::string extension = line->type->getDefaultExtension();
    FileName_GP name(path);
    if (extension.empty() || hasWildcard(extension) || name.getKind() != FileName_GP::kKindFile)
        return path;
    // A name that has an extension is kept, so "take.aif" stays as it is on a wav line while
    // "take" and "take." are completed. This also makes a second pass over a completed name
    // harmless, which runFile relies on.
    if (!name.getExtension().empty() && name.getExtension() != ".")
        return path;
    name.setExtension(extension, false);
    return name.getFullPath();
}

bool FileDialog_UIA::run(std::int32_t mode, WindowBase_UIA* owner)
{
    result.clear();
    // The result is already cleared at this point, so an unknown mode also leaves it empty.
    switch (mode)
    {
    case FileDialogRequest_UIA::open:
        return runFile(false, owner);
    case FileDialogRequest_UIA::save:
        return runFile(true, owner);
    case FileDialogRequest_UIA::chooseFolder:
        return runFolder(owner);
    default:
        return false;
    }
}

bool FileDialog_UIA::runFile(bool save, WindowBase_UIA* owner)
{
    FileDialogRequest_UIA request;
    request.mode = save ? FileDialogRequest_UIA::save : FileDialogRequest_UIA::open;
    request.flags = save ? FileDialogRequest_UIA::overwritePrompt | FileDialogRequest_UIA::hideReadOnly
                               | FileDialogRequest_UIA::pathMustExist | FileDialogRequest_UIA::longNames
                         : FileDialogRequest_UIA::hideReadOnly | FileDialogRequest_UIA::pathMustExist
                               | FileDialogRequest_UIA::fileMustExist | FileDialogRequest_UIA::longNames;
    request.owner = owner;
    request.title = title;
    if (initialPath.getKind() == FileName_GP::kKindFile)
        request.initialFile = initialPath.getFullPath();
    if (initialPath.getKind() != FileName_GP::kKindNone)
        request.initialFolder = initialPath.getFolder();
    else
    {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        // The working directory may be unavailable, for example after its removal; the initial
        // folder then stays empty, which the request permits.
        if (!error)
            request.initialFolder = current.string();
    }
    const std::int32_t selected = buildFilterLines(save);
    for (const FilterLine& line : filterEntries)
        request.filters.push_back(describe(line));
    request.filterText = filterText;
    request.filterIndex = static_cast<std::uint32_t>(selected + 1);
    request.defaultExtension = defaultExtension;
    if (save)
    {
        // With a copy of the lines: the request may outlive this run.
        request.completeSaveName = [lines = filterEntries](const std::string& path, std::uint32_t filterIndex) {
            // Follows the same rule as lineAt, but on the captured copy; an index out of range
            // leaves the path unchanged.
            const FilterLine* line =
                filterIndex >= 1 && filterIndex <= lines.size() ? &lines[filterIndex - 1] : nullptr;
            return completeSaveName(path, line);
        };
        request.confirmOverwrite = askOverwrite;
    }

    FileDialogAnswer_UIA answer;
    const bool confirmed = FileDialogBackend_UIA::get().runFileDialog(request, answer);
    // Cleared only after buildFilterLines has read it, so a preferred type serves a single run. A
    // confirmed save sets it again below, and the next run then starts on that type.
    preferredType = FileTypeHandle_GP();
    if (!confirmed || answer.path.empty())
    {
        result.clear();
        return false;
    }
    if (!save)
    {
        result.setPath(answer.path);
        // The type of an opened file is worked out from the result, not taken from the chosen
        // filter line, so the path has to be set first.
        FileTypeManager_GP::detectType(result, 0);
        return true;
    }

    const FilterLine* line = lineAt(answer.filterIndex);
    // Completed here whether or not the backend did so, because the overwrite check must see the
    // final path: a yes given for "/tmp/take" does not cover "/tmp/take.wav".
    const std::string path = completeSaveName(answer.path, line);
    // Never over an existing file without a yes for exactly that file.
    if (pathTaken(path) && answer.overwriteConfirmed != path && !askOverwrite(path))
    {
        result.clear();
        return false;
    }
    result.setPath(path);
    // Without a line no type is assigned here and the preferred type stays cleared.
    if (line)
    {
        preferredType = line->type;
        result.setFileType(line->type);
    }
    return true;
}

bool FileDialog_UIA::runFolder(WindowBase_UIA* owner)
{
    FileDialogRequest_UIA request;
    request.mode = FileDialogRequest_UIA::chooseFolder;
    request.owner = owner;
    request.title = title;
    std::string folder = initialPath.getFolder();
    // Drops one trailing slash, so "/home/music/" becomes "/home/music"; the size check keeps the
    // root "/" from turning into an empty path.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    request.initialFolder = folder;

    std::string chosen;
    // A confirmed but empty folder is treated like a cancelled dialog.
    if (!FileDialogBackend_UIA::get().runFolderDialog(request, chosen) || chosen.empty())
    {
        result.clear();
        return false;
    }
    result.setFolder(chosen);
    // Gives the result the built-in directory type, so that a chosen folder carries a type just as
    // a chosen file does.
    FileTypeHandle_GP directory;
    FileTypeManager_GP::getBuiltInType(&directory, FileTypeManager_GP::kDirectory);
    result.setFileType(directory);
    return true;
}
