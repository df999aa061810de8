/*
 * Reads folders and classifies paths through POSIX calls. Links are told apart by using lstat,
 * which sees the link itself, and stat, which follows it. A read checks the folder first, then
 * opens it, collects the entries and sorts them; when it fails, the caller's list is left empty.
 */
#include "Dialogs/FolderListing_UIA.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Closes a folder stream on every path out.
class FolderStream
{
public:
    explicit FolderStream(const std::string& path)
        : stream(opendir(path.c_str()))
    {
    }
    ~FolderStream()
    {
        // A failed opendir leaves a null stream, which must not reach closedir.
        if (stream)
            closedir(stream);
    }
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    DIR* get() const { return stream; }

private:
    DIR* stream;
};

} // namespace

bool FolderListing_UIA::read(const std::string& folder, std::vector<Entry>& out, std::string* error)
{
    out.clear();
    // The check below gets the path without its slash, because lstat on "/a/link/" would follow
    // the link and report the folder behind it. The root keeps its slash, as nothing would be
    // left.
    const std::string base = asFolder(folder);
    // A link to a folder is not entered either when it is asked for by name.
    if (!isFolder(base.size() > 1 ? base.substr(0, base.size() - 1) : base))
    {
        if (error)
            *error = exists(base.substr(0, base.size() - 1)) ? std::strerror(ENOTDIR) : std::strerror(ENOENT);
        return false;
    }
    FolderStream stream(base);
    if (!stream.get())
    {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    while (const dirent* entry = readdir(stream.get()))
    {
        // Copied, since the next readdir may overwrite the entry.
        const std::string name = entry->d_name;
        // This also drops "." and "..".
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = base + name;
        struct stat own;
        if (lstat(path.c_str(), &own) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(own.st_mode))
            out.push_back(Entry{name, true});
        else if (S_ISREG(own.st_mode))
            out.push_back(Entry{name, false});
        else if (S_ISLNK(own.st_mode))
        {
            // Followed once to see what it is: a file counts, a folder, a
            // loop or nothing does not.
            struct stat target;
            if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
                out.push_back(Entry{name, false});
        }
    }
    // The system returns entries in no particular order.
    sort(out);
    return true;
}

bool FolderListing_UIA::isFolder(const std::string& path)
{
    struct stat own;
    return lstat(path.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
}

bool FolderListing_UIA::isLinkToFolder(const std::string& path)
{
    struct stat own;
    struct stat target;
    // The link is followed only once lstat has found one; a loop or a missing target makes stat
    // fail, so the answer is false.
    return lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode) && stat(path.c_str(), &target) == 0
           && S_ISDIR(target.st_mode);
}

bool FolderListing_UIA::isFile(const std::string& path)
{
    struct stat target;
    return stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
}

bool FolderListing_UIA::exists(const std::string& path)
{
    struct stat own;
    return lstat(path.c_str(), &own) == 0;
}

std::string FolderListing_UIA::home()
{
    // An unset, empty or relative HOME is passed over for the user database, whose folder must be
    // absolute too.
    if (const char* h = std::getenv("HOME"); h && *h == '/')
        return h;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir == '/')
        return user->pw_dir;
    return "/";
}
