/*
 * Saves through a temporary file, so that the target keeps its old content until the whole save
 * has succeeded. open creates the temporary, write fills it, and commit puts it in the target's
 * place. Without a commit, the destructor or a further open abandons the save and removes the
 * temporary.
 */
#include "Streams/SafeFileStorage_GP.h"

SafeFileStorage_GP::~SafeFileStorage_GP()
{
    abandon();
}

bool SafeFileStorage_GP::open(const FileName_GP& name)
{
    abandon();
    state = kStateClosed;
    if (name.getKind() != FileName_GP::kKindFile || name.getFileType().isNull() || !name.fitsPlatformLimits()) {
        state = kStateError;
        return false;
    }
    const std::string path = name.getFullPath();
    std::string temporary;
    std::FILE* opened = isProtected_(path) ? nullptr : createBeside_(path, &temporary);
    if (!opened) {
        state = kStateError;
        return false;
    }
    file = opened;
    temporaryPath = temporary;
    target = name;
    writeFailed = false;
    mode = kModeWrite;
    state = kStateOpen;
    return true;
}

bool SafeFileStorage_GP::commit()
{
    if (!file)
        return false;
    // Every step must have worked before the old file is touched.
    bool ok = !writeFailed;
    // finish_ stands first so that it runs even after a failed write. replace_ comes last and is
    // skipped once ok is false: then the temporary is removed, the target stays untouched and the
    // state is error.
    ok = finish_(file) && ok;
    file = nullptr;
    ok = ok && replace_(temporaryPath, target.getFullPath());
    if (!ok)
        remove_(temporaryPath);
    temporaryPath.clear();
    target.clear();
    mode = kModeClosed;
    state = ok ? kStateClosed : kStateError;
    return ok;
}

void SafeFileStorage_GP::abandon()
{
    // After a commit file is null, so the destructor does not remove anything.
    if (file) {
        finish_(file);
        file = nullptr;
        remove_(temporaryPath);
    }
    temporaryPath.clear();
    target.clear();
    mode = kModeClosed;
    state = kStateClosed;
}

std::uint32_t SafeFileStorage_GP::read(void*, std::uint32_t)
{
    return 0;
}

std::uint32_t SafeFileStorage_GP::write(const void* data, std::uint32_t n)
{
    if (!canTransfer() || !file)
        return 0;
    if (std::fwrite(data, 1, n, file) < n) {
        // Sticky: a later successful seek must not make a save with a hole
        // look whole.
        writeFailed = true;
        state = kStateError;
        return 0;
    }
    return n;
}

std::int32_t SafeFileStorage_GP::tell()
{
    if (!file)
        return -1;
    const long position = std::ftell(file);
    // The result is 32 bits wide, so a position past INT32_MAX is reported as an error instead of
    // wrapping.
    if (position < 0 || position > INT32_MAX) {
        state = kStateError;
        return -1;
    }
    return static_cast<std::int32_t>(position);
}

void SafeFileStorage_GP::seek(std::int32_t offset, int origin)
{
    if (!file)
        return;
    int whence;
    switch (origin) {
    case kSeekStart: whence = SEEK_SET; break;
    case kSeekCurrent: whence = SEEK_CUR; break;
    case kSeekEnd: whence = SEEK_END; break;
    default: return;
    }
    if (std::fseek(file, offset, whence) != 0) {
        state = kStateError;
        return;
    }
    // After a failed write the seek still moves the file, but the error state stays.
    if (!writeFailed)
        state = kStateOpen;
}

// The storage only writes, so like read it has nothing to offer.
std::int64_t SafeFileStorage_GP::getBytesLeft()
{
    return 0;
}
