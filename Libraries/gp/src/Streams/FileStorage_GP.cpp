/*
 * Implements the storage interface on a stdio file that is held from a successful open until
 * close. Reads and writes pass through changeDirection, which puts in the positioning call stdio
 * needs between them, while seek and getBytesLeft reset that memory because they position the file
 * themselves. Failed transfers are recorded in the inherited state, and a later successful seek
 * can lift it.
 */
#include "Streams/FileStorage_GP.h"

#include "Files/FileManager_GP.h"

FileStorage_GP::~FileStorage_GP()
{
    close();
}

bool FileStorage_GP::open(const FileName_GP& fileName, int openMode)
{
    if (isOpen())
        close();

    const char* fopenMode = nullptr;
    switch (openMode) {
    case 1:
        fopenMode = "rb";
        break;
    case 3:
        fopenMode = "r+b";
        break;
    case 2:
        // Only a file with a type may be created, so that a save always
        // goes to a file the program knows how to name.
        if (fileName.getKind() != FileName_GP::kKindFile || fileName.getFileType().isNull())
            return false;
        // "wb" empties an existing file at the moment of opening, before the first write.
        fopenMode = "wb";
        break;
    default:
        return false;
    }

    // stdio on Linux opens a folder for reading and fails only at the first
    // read; a folder is never a file to open, as on Windows.
    std::FILE* opened = nullptr;
    if (fileName.fitsPlatformLimits() && !FileManager_GP::folderExists(fileName.getFullPath().c_str()))
        opened = std::fopen(fileName.getFullPath().c_str(), fopenMode);
    if (!opened) {
        state = kStateError;
        return false;
    }
    file = opened;
    last = Last::None;
    mode = static_cast<std::uint32_t>(openMode);
    name = fileName;
    state = kStateOpen;
    return true;
}

bool FileStorage_GP::close()
{
    if (!isOpen())
        return true;
    bool ok = true;
    if (file) {
        ok = std::fflush(file) == 0;
        // fclose stands on the left of && so that it runs even when the flush failed; otherwise
        // the file would stay open.
        ok = std::fclose(file) == 0 && ok;
        file = nullptr;
    }
    last = Last::None;
    mode = kModeClosed;
    name.clear();
    state = ok ? kStateClosed : kStateError;
    return ok;
}

// Moves by zero bytes only on a real switch: read, read, write gives one fseek, before the write.
// Last::None means that nothing was transferred since the last positioning.
void FileStorage_GP::changeDirection(Last next)
{
    if (last != Last::None && last != next)
        std::fseek(file, 0, SEEK_CUR);
    last = next;
}

std::uint32_t FileStorage_GP::read(void* data, std::uint32_t n)
{
    if (!canTransfer() || !file)
        return 0;
    changeDirection(Last::Read);
    const std::size_t got = std::fread(data, 1, n, file);
    // Asking for 10 bytes with 4 left hands over the 4 and sets the error state, so callers must
    // compare the count.
    if (got < n)
        state = kStateError;
    else if (std::feof(file))
        state = kStateEnd;
    return static_cast<std::uint32_t>(got);
}

std::uint32_t FileStorage_GP::write(const void* data, std::uint32_t n)
{
    if (!canTransfer() || !file)
        return 0;
    changeDirection(Last::Write);
    const std::size_t put = std::fwrite(data, 1, n, file);
    if (put < n) {
        state = kStateError;
        return 0;
    }
    state = kStateOpen;
    return n;
}

std::int32_t FileStorage_GP::tell()
{
    if (!isOpen() || !file)
        return -1;
    const long position = std::ftell(file);
    if (position < 0) {
        state = kStateError;
        return -1;
    }
    return static_cast<std::int32_t>(position);
}

void FileStorage_GP::seek(std::int32_t offset, int origin)
{
    if (!isOpen() || !file)
        return;
    int whence;
    switch (origin) {
    case kSeekStart:
        whence = SEEK_SET;
        break;
    case kSeekCurrent:
        // A relative seek is ignored while transfers are barred; seeks from the start or the end
        // still go through and can make the storage usable again.
        if (!canTransfer())
            return;
        whence = SEEK_CUR;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return;
    }
    // The fseek below already serves as the positioning call between directions.
    last = Last::None;
    if (std::fseek(file, offset, whence) != 0) {
        state = kStateError;
        return;
    }
    if (!canTransfer())
        state = kStateOpen;
}

// Measures by moving to the end and back: at position 30 of 100 the answer is 70, and past the end
// it is 0. A failed positioning call gives -1, while a storage that cannot transfer gives 0.
std::int64_t FileStorage_GP::getBytesLeft()
{
    if (!canTransfer() || !file)
        return 0;
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    last = Last::None;
    if (end < 0)
        return -1;
    return end > here ? std::int64_t(end) - here : 0;
}
