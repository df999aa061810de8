#pragma once

#include <cstdint>
#include <string>

class Storage_GP;

// Binary reader and writer over a storage. Every chunk, preset, host chunk,
// stored file name and resource is made of the items below, written one
// after the other with no padding or tags.
//
// Byte order 1 is little-endian, the order everything is written in; any
// other value (2 is used) is big-endian. It applies to every 16- and 32-bit
// item, floats included, in both directions; single bytes, the characters
// of strings and raw bytes are never reordered.
//
// The stream reports no failures: callers look at the storage's state or at
// the sense of what they read (a chunk header). A read that gets fewer bytes
// than its item needs answers 0.
class Stream_GP
{
public:
    static constexpr std::uint32_t kLittleEndian = 1;
    static constexpr std::uint32_t kBigEndian = 2;

    // The storage is not owned: the stream never opens, closes or deletes it.
    explicit Stream_GP(Storage_GP* storage);
    virtual ~Stream_GP();
    Stream_GP(const Stream_GP&) = delete;
    Stream_GP& operator=(const Stream_GP&) = delete;

    Storage_GP* getStorage() const { return storage; }
    // True without a storage, or when it is closed or in its error state:
    // the one test chunk readers make after a run of reads.
    bool hasFailed() const;

    // 1 little-endian, anything else big-endian; from the next item on.
    void setByteOrder(std::uint32_t order) { byteOrder = order; }
    std::uint32_t getByteOrder() const { return byteOrder; }

    // Each returns the byte count the storage reports for its one write.
    std::uint32_t writeUInt8(std::uint8_t value);
    std::uint32_t writeUInt16(std::uint16_t value);
    std::uint32_t writeUInt32(std::uint32_t value);
    std::uint32_t writeInt32(std::int32_t value);
    std::uint32_t writeFloat(float value);
    // The byte 1 or 0; read back with readUInt8.
    std::uint32_t writeBool(bool value);

    // u8 length (strlen, 0 for null, cut to 255), then the characters in one
    // write. Returns the count of the last write.
    std::uint32_t writeShortString(const char* text);
    // u32 length, then (when not empty) the bytes in one write. Returns the
    // count of the last write.
    std::uint32_t writeString(const std::string& text);

    // One storage transfer each, never reordered.
    std::uint32_t writeBytes(const void* data, std::uint32_t n);
    std::uint32_t readBytes(void* data, std::uint32_t n);

    std::uint32_t readUInt8();  // 0..255
    std::int32_t readInt8();    // sign-extended
    std::uint32_t readUInt16(); // 0..65535
    std::int32_t readInt16();   // sign-extended
    std::uint32_t readUInt32();
    std::int32_t readInt32();
    float readFloat();

    // Reads the length byte n and n characters into a new array of n + 1
    // bytes, zero-terminated; whatever a short read did not fill is zero.
    // The caller owns the array (delete[]). Null only when the 256 bytes
    // cannot be allocated.
    char* readShortString();

    // Reads the u32 length n and then the n bytes in one transfer; zero
    // bytes inside are kept. A length larger than the bytes the storage has
    // left reads nothing more, allocates nothing, answers an empty string and
    // leaves the storage in the error state.
    std::string readString();

private:
    Storage_GP* storage;
    std::uint32_t byteOrder = kLittleEndian;

    bool littleEndian() const { return byteOrder == kLittleEndian; }
    std::uint32_t writeWord(std::uint32_t value, int bytes);
    std::uint32_t readWord(int bytes);
};
