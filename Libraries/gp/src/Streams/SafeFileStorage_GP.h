#pragma once

#include "Files/FileName_GP.h"
#include "Streams/Storage_GP.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A storage that saves a whole file or nothing. The bytes go to a new
// temporary file beside the target; only commit() puts that file in the
// target's place, and only after every write, the flush to the disk and the
// close succeeded. A save that fails anywhere (a full disk, a folder that
// takes no new file, a write-protected target) leaves the old file exactly
// as it was and answers false: a musician's preset is never lost to a save.
//
// The temporary file is hidden in the target's folder ("." + leaf + a random
// tail) and is removed again when the save fails or is given up (the storage
// closed or destroyed without commit). A replaced file keeps its permission
// bits; a new one gets the usual ones for a new file.
//
// Write only: reads answer 0.
class SafeFileStorage_GP : public Storage_GP
{
public:
    SafeFileStorage_GP() = default;
    // Gives an unfinished save up.
    ~SafeFileStorage_GP() override;

    // Starts a save of target, a name of kind file that carries a file type
    // (the rule FileStorage_GP's mode 2 has). False, with the storage in the
    // error state, for any other name, for a target that is a folder or
    // write-protected, and when no temporary file can be made in its folder.
    // A save in progress is given up first.
    bool open(const FileName_GP& target);

    // Finishes the save: flush, sync, close, then the rename over the
    // target. True only when the target now holds every byte written; on
    // false the temporary file is gone and the target untouched. Either way
    // the storage is closed afterwards (in the error state after a failure).
    bool commit();

    // Gives the save up: the temporary file is removed, the target stays as
    // it was, the storage is closed.
    void abandon();

    std::uint32_t read(void* data, std::uint32_t n) override;
    // A short write answers 0 and fails the whole save.
    std::uint32_t write(const void* data, std::uint32_t n) override;
    std::int32_t tell() override;
    void seek(std::int32_t offset, int origin) override;
    std::int64_t getBytesLeft() override;

    // The file being saved (empty while closed).
    const FileName_GP& getName() const { return target; }

private:
    // The operating-system side (SafeFileStorage_GP_POSIX.cpp).
    // An existing entry at path that must not be replaced: a folder, or a
    // file whose write permission is off.
    static bool isProtected_(const std::string& path);
    // A new, empty file beside target opened for writing, with the
    // permission bits target has (when it exists); its path in *temporary.
    // Null when none can be made.
    static std::FILE* createBeside_(const std::string& target, std::string* temporary);
    // Flushes, syncs to the disk and closes; false when any step failed.
    static bool finish_(std::FILE* file);
    // Renames temporary over target; false when the rename failed.
    static bool replace_(const std::string& temporary, const std::string& target);
    static void remove_(const std::string& path);

    FileName_GP target;
    std::string temporaryPath;
    std::FILE* file = nullptr;
    bool writeFailed = false;
};
