#include "Streams/Stream_GP.h"

#include "Allocators/TryNew_GP.h"
#include "Streams/Storage_GP.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// A string whose length the storage cannot check against its size is read
// in steps of this many bytes, so that memory grows only with data that is
// really there.
constexpr std::uint32_t kStringStep = 65536;

} // namespace

Stream_GP::Stream_GP(Storage_GP* storage_)
    : storage(storage_)
{
}

Stream_GP::~Stream_GP() = default;

// The bytes are placed one by one from the value, so the result does not
// depend on the byte order of the machine.
std::uint32_t Stream_GP::writeWord(std::uint32_t value, int bytes)
{
    std::uint8_t out[4];
    for (int i = 0; i < bytes; ++i) {
        const int shift = littleEndian() ? 8 * i : 8 * (bytes - 1 - i);
        out[i] = static_cast<std::uint8_t>(value >> shift);
    }
    return writeBytes(out, static_cast<std::uint32_t>(bytes));
}

std::uint32_t Stream_GP::readWord(int bytes)
{
    std::uint8_t in[4];
    if (readBytes(in, static_cast<std::uint32_t>(bytes)) != static_cast<std::uint32_t>(bytes))
        return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = littleEndian() ? 8 * i : 8 * (bytes - 1 - i);
        value |= std::uint32_t(in[i]) << shift;
    }
    return value;
}

std::uint32_t Stream_GP::writeBytes(const void* data, std::uint32_t n)
{
    if (!storage)
        return 0;
    return storage->write(data, n);
}

std::uint32_t Stream_GP::readBytes(void* data, std::uint32_t n)
{
    if (!storage)
        return 0;
    return storage->read(data, n);
}

std::uint32_t Stream_GP::writeUInt8(std::uint8_t value)
{
    return writeBytes(&value, 1);
}

std::uint32_t Stream_GP::writeUInt16(std::uint16_t value)
{
    return writeWord(value, 2);
}

std::uint32_t Stream_GP::writeUInt32(std::uint32_t value)
{
    return writeWord(value, 4);
}

std::uint32_t Stream_GP::writeInt32(std::int32_t value)
{
    return writeWord(static_cast<std::uint32_t>(value), 4);
}

std::uint32_t Stream_GP::writeFloat(float value)
{
    return writeWord(std::bit_cast<std::uint32_t>(value), 4);
}

std::uint32_t Stream_GP::writeBool(bool value)
{
    return writeUInt8(value ? 1 : 0);
}

std::uint32_t Stream_GP::writeShortString(const char* text)
{
    const std::size_t length = text ? std::min<std::size_t>(std::strlen(text), 255) : 0;
    std::uint32_t written = writeUInt8(static_cast<std::uint8_t>(length));
    if (length != 0)
        written = writeBytes(text, static_cast<std::uint32_t>(length));
    return written;
}

std::uint32_t Stream_GP::writeString(const std::string& text)
{
    const std::uint32_t length =
        static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
    std::uint32_t written = writeUInt32(length);
    if (length != 0)
        written = writeBytes(text.data(), length);
    return written;
}

std::uint32_t Stream_GP::readUInt8()
{
    std::uint8_t value = 0;
    if (readBytes(&value, 1) != 1)
        return 0;
    return value;
}

std::int32_t Stream_GP::readInt8()
{
    return static_cast<std::int8_t>(readUInt8());
}

std::uint32_t Stream_GP::readUInt16()
{
    return readWord(2);
}

std::int32_t Stream_GP::readInt16()
{
    return static_cast<std::int16_t>(readWord(2));
}

std::uint32_t Stream_GP::readUInt32()
{
    return readWord(4);
}

std::int32_t Stream_GP::readInt32()
{
    return static_cast<std::int32_t>(readWord(4));
}

float Stream_GP::readFloat()
{
    return std::bit_cast<float>(readWord(4));
}

char* Stream_GP::readShortString()
{
    const std::uint32_t length = readUInt8();
    char* text = tryNewArray_GP<char>(length + 1);
    if (!text)
        return nullptr;
    std::memset(text, 0, length + 1);
    if (length != 0)
        readBytes(text, length);
    return text;
}

std::string Stream_GP::readString()
{
    const std::uint32_t length = readUInt32();
    if (length == 0 || !storage)
        return std::string();

    const std::int64_t left = storage->getBytesLeft();
    if (left >= 0 && std::int64_t(length) > left) {
        // A stored length past the end of the data: a damaged or hostile
        // chunk. Taking it at its word could ask for gigabytes.
        storage->markError();
        return std::string();
    }

    std::string text;
    try {
        if (left >= 0) {
            text.assign(length, '\0');
            readBytes(text.data(), length);
        } else {
            // Size unknown: grow only with what is delivered, step by step;
            // a short read (the storage is in error then) stops there.
            std::uint32_t done = 0;
            while (done < length) {
                const std::uint32_t step = std::min(kStringStep, length - done);
                text.resize(std::size_t(done) + step, '\0');
                const std::uint32_t got = readBytes(text.data() + done, step);
                done += step;
                if (got != step)
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        storage->markError();
        return std::string();
    }
    return text;
}

bool Stream_GP::hasFailed() const
{
    return !storage || storage->getState() == Storage_GP::kStateError
        || storage->getState() == Storage_GP::kStateClosed;
}
