#include "Streams/SafeFileStorage_GP.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of a path, with its closing '/'; "." + '/' for a bare leaf.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string leafOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool SafeFileStorage_GP::isProtected_(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false; // nothing there yet (or nothing reachable: the save fails later)
    if (S_ISDIR(info.st_mode))
        return true;
    // Writing into a write-protected file fails; a rename would go straight
    // past the protection. The permission bits decide, not access(): for the
    // superuser access() allows everything.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::FILE* SafeFileStorage_GP::createBeside_(const std::string& target, std::string* temporary)
{
    // The old file's permission bits go to the new one; a new file takes
    // what the process's umask leaves of 0666, as any new file does.
    struct stat info;
    const bool replacing = ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode);

    const std::string base = folderOf(target) + "." + leafOf(target) + ".";
    std::random_device seed;
    std::mt19937 pick(seed());
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base;
        for (int i = 0; i < 8; ++i)
            path += digits[pick() % (sizeof digits - 1)];
        path += ".tmp";
        // O_EXCL: never into a file someone else made, nor through a link.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        if (replacing)
            ::fchmod(fd, info.st_mode & 07777);
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            ::unlink(path.c_str());
            return nullptr;
        }
        *temporary = path;
        return file;
    }
    return nullptr;
}

bool SafeFileStorage_GP::finish_(std::FILE* file)
{
    bool ok = std::fflush(file) == 0;
    // On the disk before the rename: after a crash the target is either the
    // old file or the whole new one, never an empty one.
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

bool SafeFileStorage_GP::replace_(const std::string& temporary, const std::string& target)
{
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return false;
    // The new name itself on the disk too; a folder that cannot be synced
    // (some network file systems) does not make the save fail.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SafeFileStorage_GP::remove_(const std::string& path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}
