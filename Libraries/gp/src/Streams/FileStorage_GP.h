#pragma once

#include "Files/FileName_GP.h"
#include "Streams/Storage_GP.h"

#include <cstdint>
#include <cstdio>

// A storage over a stdio file.
class FileStorage_GP : public Storage_GP
{
public:
    FileStorage_GP() = default;
    ~FileStorage_GP() override;

    // Mode 1 reads ("rb"), 3 reads and writes an existing file ("r+b", not
    // truncated), 2 writes a new file ("wb") but only for a name of kind
    // file that carries a file type. Any other name for mode 2, or any other
    // mode, gives false with the storage closed. A file that cannot be
    // opened (also a name over the platform's limits, which is never cut)
    // gives false with the storage in the error state. An open storage is
    // closed first.
    bool open(const FileName_GP& name, int mode);

    // Flushes and closes. False when the flush or the close failed (a full
    // disk): the storage is then left in the error state, without file, so
    // that a saver sees it; a later close or open clears it.
    bool close();

    std::uint32_t read(void* data, std::uint32_t n) override;
    // A short write answers 0, not the part that went out.
    std::uint32_t write(const void* data, std::uint32_t n) override;
    std::int32_t tell() override;
    void seek(std::int32_t offset, int origin) override;
    std::int64_t getBytesLeft() override;

    const FileName_GP& getName() const { return name; }

private:
    FileName_GP name;
    std::FILE* file = nullptr;
    // stdio needs a positioning call between a read and a write on the same
    // file; remember the last direction to put one in.
    enum class Last { None, Read, Write } last = Last::None;

    void changeDirection(Last next);
};
