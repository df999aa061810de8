/*
 * Checks how a stream turns numbers and strings into bytes and back, over storages in memory. The
 * encoding has no tags, so a reader must ask for the items in the order they were written and with
 * the same byte order. The first half compares written bytes with fixtures made by hand and reads
 * them back. The second half feeds in truncated or wrong data and checks that reads give zero or
 * short results, set the storage's error state and recover after a seek.
 */
#include "Streams/MemoryStorage_GP.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Stream_GP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a stream wrote into its growable memory storage.
Bytes written(MemoryStream_GP& stream)
{
    // The write position serves as the length, since the buffer's size includes unused room. Call
    // this before seeking back, or bytes are lost from the result.
    const std::int32_t length = stream.getStorage()->tell();
    const std::uint8_t* data = stream.getMemoryStorage().getBuffer();
    return Bytes(data, data + length);
}

// One record holding every item of the encoding, in a fixed order.
struct Record
{
    // None of the wide values below reads the same backwards, so a missing or extra byte swap
    // changes the result.
    std::uint8_t u8 = 0xC8;
    std::int32_t i8 = -3;
    bool flag = true;
    std::uint16_t u16 = 0xBEEF;
    std::int32_t i16 = -2;
    std::uint32_t u32 = 0x11223344;
    std::int32_t i32 = -123456789;
    float f = 1.0f;
    std::string shortText = "abc";
    // The length is given because the constructor would otherwise stop at the inner zero.
    std::string longText = std::string("x\0y", 3);
    std::uint8_t raw[3] = {0x01, 0x02, 0x03};
};

// Must keep the same order as expectRecord() and the two fixtures; a new item has to go into all
// of them.
void writeRecord(Stream_GP& s, const Record& r)
{
    s.writeUInt8(r.u8);
    // Signed values go through the unsigned calls as their two's complement bits: -3 becomes 0xFD.
    s.writeUInt8(static_cast<std::uint8_t>(r.i8));
    s.writeBool(r.flag);
    s.writeUInt16(r.u16);
    s.writeUInt16(static_cast<std::uint16_t>(r.i16));
    s.writeUInt32(r.u32);
    s.writeInt32(r.i32);
    s.writeFloat(r.f);
    // A short string has one length byte in front, the long string below has four.
    s.writeShortString(r.shortText.c_str());
    s.writeString(r.longText);
    s.writeBytes(r.raw, 3);
}

void expectRecord(Stream_GP& s, const Record& r)
{
    EXPECT_EQ(s.readUInt8(), r.u8);
    EXPECT_EQ(s.readInt8(), r.i8);
    EXPECT_EQ(s.readUInt8(), r.flag ? 1u : 0u);
    EXPECT_EQ(s.readUInt16(), r.u16);
    EXPECT_EQ(s.readInt16(), r.i16);
    EXPECT_EQ(s.readUInt32(), r.u32);
    EXPECT_EQ(s.readInt32(), r.i32);
    EXPECT_EQ(s.readFloat(), r.f);
    // The caller owns the returned array, so it is held in a pointer that frees it with delete[].
    std::unique_ptr<char[]> text(s.readShortString());
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), r.shortText.c_str());
    EXPECT_EQ(s.readString(), r.longText);
    std::uint8_t raw[3] = {};
    EXPECT_EQ(s.readBytes(raw, 3), 3u);
    EXPECT_EQ(0, std::memcmp(raw, r.raw, 3));
}

// The record above as the system stores it (little-endian)...
const Bytes kRecordLittle = {
    0xC8,                               // u8
    0xFD,                               // i8 -3
    0x01,                               // bool
    0xEF, 0xBE,                         // u16
    0xFE, 0xFF,                         // i16 -2
    0x44, 0x33, 0x22, 0x11,             // u32
    0xEB, 0x32, 0xA4, 0xF8,             // i32 -123456789
    0x00, 0x00, 0x80, 0x3F,             // float 1.0
    0x03, 'a', 'b', 'c',                // short string
    0x03, 0x00, 0x00, 0x00, 'x', 0, 'y', // long string with a zero inside
    0x01, 0x02, 0x03,                   // raw bytes
};

// ...and big-endian, written out by hand: only 16- and 32-bit items turn.
const Bytes kRecordBig = {
    0xC8,
    0xFD,
    0x01,
    0xBE, 0xEF,
    0xFF, 0xFE,
    0x11, 0x22, 0x33, 0x44,
    0xF8, 0xA4, 0x32, 0xEB,
    0x3F, 0x80, 0x00, 0x00,
    0x03, 'a', 'b', 'c',
    0x00, 0x00, 0x00, 0x03, 'x', 0, 'y',
    0x01, 0x02, 0x03,
};

TEST(StreamEncoding, RecordInOrderOneHasGoldenBytes)
{
    MemoryStream_GP stream;
    // The record takes 33 bytes, so it also crosses a growth: at position 15 the float does not
    // fit in 16, and the buffer becomes 15 + 4 + 16 = 35.
    ASSERT_TRUE(stream.create(3, 16, 16));
    writeRecord(stream, Record());
    EXPECT_EQ(written(stream), kRecordLittle);
}

TEST(StreamEncoding, RecordInOrderTwoTurnsOnlyWideItems)
{
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.create(3, 16, 16));
    stream.setByteOrder(2);
    writeRecord(stream, Record());
    EXPECT_EQ(written(stream), kRecordBig);
}

TEST(StreamEncoding, ReadsBothFixturesBack)
{
    struct Case { const Bytes* bytes; std::uint32_t order; };
    // Order 7 reads the big-endian fixture too, so 2 is not the only value that turns the bytes.
    for (const Case& c : {Case{&kRecordLittle, 1}, Case{&kRecordBig, 2}, Case{&kRecordBig, 7}}) {
        SCOPED_TRACE(c.order);
        MemoryStream_GP stream;
        ASSERT_TRUE(stream.open(1, c.bytes->data(), static_cast<std::uint32_t>(c.bytes->size())));
        stream.setByteOrder(c.order);
        expectRecord(stream, Record());
        // The end state, not open or error, shows that the reads used up exactly the whole
        // fixture.
        EXPECT_EQ(stream.getStorage()->getState(), Storage_GP::kStateEnd);
    }
}

TEST(StreamEncoding, RoundTripOfExtremeValues)
{
    for (std::uint32_t order : {1u, 2u}) {
        SCOPED_TRACE(order);
        MemoryStream_GP stream;
        // A start and step of 4 bytes make the buffer grow in the middle of the sequence.
        ASSERT_TRUE(stream.create(3, 4, 4));
        stream.setByteOrder(order);
        stream.writeUInt16(0);
        stream.writeUInt16(0xFFFF);
        stream.writeUInt32(0xFFFFFFFF);
        stream.writeInt32(INT32_MIN);
        stream.writeFloat(-0.0f);
        stream.writeFloat(1e-40f); // denormal bit pattern survives
        stream.getStorage()->seek(0, 0);
        EXPECT_EQ(stream.readUInt16(), 0u);
        // Written as unsigned 0xFFFF; the same bits read as signed give -1.
        EXPECT_EQ(stream.readInt16(), -1);
        EXPECT_EQ(stream.readUInt32(), 0xFFFFFFFFu);
        EXPECT_EQ(stream.readInt32(), INT32_MIN);
        const float negativeZero = stream.readFloat();
        // -0.0f compares equal to 0.0f, so the sign bit needs a check of its own.
        EXPECT_TRUE(negativeZero == 0.0f && std::signbit(negativeZero));
        EXPECT_EQ(stream.readFloat(), 1e-40f);
    }
}

TEST(StreamEncoding, SignedAndUnsignedReadsOfTheSameBytes)
{
    // FF FE is 0xFEFF in little-endian order: 65279 unsigned, and 65279 - 65536 = -257 signed. In
    // the same way 0x80 is 128 or -128.
    const std::uint8_t bytes[] = {0xFF, 0xFE, 0xFF, 0xFE, 0x80, 0x80};
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.open(1, bytes, sizeof bytes));
    EXPECT_EQ(stream.readInt16(), -257);
    EXPECT_EQ(stream.readUInt16(), 65279u);
    EXPECT_EQ(stream.readInt8(), -128);
    EXPECT_EQ(stream.readUInt8(), 128u);
}

TEST(StreamEncoding, ShortStringLengths)
{
    struct Case { const char* text; Bytes expected; };
    const std::string longText(300, 'q');
    // One length byte can count to 255 at most, so of the 300 characters the first 255 are stored.
    Bytes cut = {255};
    cut.insert(cut.end(), 255, 'q');
    const Case cases[] = {
        {nullptr, {0x00}},
        {"", {0x00}},
        {"hi", {0x02, 'h', 'i'}},
        {longText.c_str(), cut},
    };
    for (const Case& c : cases) {
        MemoryStream_GP stream;
        ASSERT_TRUE(stream.create(3, 8, 8));
        stream.writeShortString(c.text);
        EXPECT_EQ(written(stream), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(StreamEncoding, EmptyLongStringIsFourZeroBytes)
{
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.create(3, 8, 8));
    stream.writeString("");
    // Compared before the seek below, because written() takes the position for the length.
    EXPECT_EQ(written(stream), (Bytes{0, 0, 0, 0}));
    stream.getStorage()->seek(0, 0);
    EXPECT_EQ(stream.readString(), "");
}

TEST(StreamEncoding, WritesAnswerTheStorageCount)
{
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.create(3, 64, 64));
    EXPECT_EQ(stream.writeUInt8(1), 1u);
    EXPECT_EQ(stream.writeUInt16(1), 2u);
    EXPECT_EQ(stream.writeFloat(1), 4u);
    EXPECT_EQ(stream.writeShortString("abcde"), 5u); // the characters' write
    EXPECT_EQ(stream.writeShortString(""), 1u);      // only the length byte
    // Seven bytes are stored, but the answer is that of the last write, the three characters.
    // Adding up the answers therefore does not give the encoded size.
    EXPECT_EQ(stream.writeString("abc"), 3u);
    EXPECT_EQ(stream.writeString(""), 4u);
}

TEST(StreamEncoding, StreamWithoutStorageDoesNothing)
{
    Stream_GP stream(nullptr);
    EXPECT_EQ(stream.writeUInt32(5), 0u);
    EXPECT_EQ(stream.readUInt32(), 0u);
    EXPECT_EQ(stream.readString(), "");
    std::unique_ptr<char[]> text(stream.readShortString());
    // Even without a storage the caller gets an array to free, holding an empty string.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "");
}

// ---- Bad input ------------------------------------------------------------

TEST(StreamBadInput, TruncatedItemsReadZeroAndSetError)
{
    // The lambdas capture nothing, so they convert to this plain function pointer, and the signed
    // and float results are cast to one common type.
    struct Case { const char* item; Bytes bytes; std::uint32_t (*read)(Stream_GP&); };
    const Case cases[] = {
        {"u8 of nothing", {}, [](Stream_GP& s) { return s.readUInt8(); }},
        {"u16 of one byte", {0x12}, [](Stream_GP& s) { return s.readUInt16(); }},
        {"i16 of one byte", {0xFF}, [](Stream_GP& s) { return std::uint32_t(s.readInt16()); }},
        {"u32 of three bytes", {1, 2, 3}, [](Stream_GP& s) { return s.readUInt32(); }},
        {"i32 of two bytes", {0xFF, 0xFF}, [](Stream_GP& s) { return std::uint32_t(s.readInt32()); }},
        {"float of three bytes", {0, 0, 0x80}, [](Stream_GP& s) { return std::uint32_t(s.readFloat()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        MemoryStream_GP stream;
        // In the first row the vector is empty, so data() may be null and the size is 0; the open
        // must still succeed.
        ASSERT_TRUE(stream.open(1, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
        // Bytes that did arrive must not leak into the result: 0x12 alone gives 0, not 0x0012.
        EXPECT_EQ(c.read(stream), 0u);
        EXPECT_EQ(stream.getStorage()->getState(), Storage_GP::kStateError);
    }
}

TEST(StreamBadInput, ErrorSticksUntilASeek)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.open(1, bytes, sizeof bytes));
    stream.getStorage()->seek(4, 0);
    EXPECT_EQ(stream.readUInt32(), 0u); // two bytes left
    EXPECT_EQ(stream.getStorage()->getState(), Storage_GP::kStateError);
    EXPECT_EQ(stream.readUInt8(), 0u);  // nothing more until a seek
    stream.getStorage()->seek(0, 0);
    EXPECT_EQ(stream.getStorage()->getState(), Storage_GP::kStateOpen);
    EXPECT_EQ(stream.readUInt8(), 1u);
}

TEST(StreamBadInput, ShortStringCutShortIsZeroFilled)
{
    // The length byte claims five characters, but only two follow.
    const std::uint8_t bytes[] = {5, 'a', 'b'};
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.open(1, bytes, sizeof bytes));
    std::unique_ptr<char[]> text(stream.readShortString());
    ASSERT_NE(text, nullptr);
    // The array holds 5 + 1 = 6 bytes. The explicit length compares the zeros as well, where a C
    // string comparison would stop after "ab".
    EXPECT_EQ(std::string(text.get(), 6), std::string("ab\0\0\0\0", 6));
    EXPECT_EQ(stream.getStorage()->getState(), Storage_GP::kStateError);
}

TEST(StreamBadInput, LongStringLengthPastTheEndReadsNothing)
{
    // In the second row the length claims three characters and two are left. In the third, 02 00
    // 00 00 read as big-endian claims 0x02000000 characters.
    struct Case { const char* what; Bytes bytes; std::uint32_t order; };
    const Case cases[] = {
        {"0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, 1},
        {"one byte too many", {0x03, 0x00, 0x00, 0x00, 'a', 'b'}, 1},
        {"little-endian read as big", {0x02, 0x00, 0x00, 0x00, 'a', 'b'}, 2},
        {"0x7FFFFFFF big-endian", {0x7F, 0xFF, 0xFF, 0xFF}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream_GP stream;
        ASSERT_TRUE(stream.open(1, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
        stream.setByteOrder(c.order);
        EXPECT_EQ(stream.readString(), "");
        EXPECT_EQ(stream.getStorage()->getState(), Storage_GP::kStateError);
        // The characters were not consumed: the position is just after the length.
        EXPECT_EQ(stream.getStorage()->tell(), 4);
        // Still usable after a seek.
        stream.getStorage()->seek(0, 0);
        EXPECT_EQ(stream.readUInt8(), c.bytes[0]);
    }
}

TEST(StreamBadInput, LongStringExactlyToTheEnd)
{
    const std::uint8_t bytes[] = {0x02, 0x00, 0x00, 0x00, 'a', 'b'};
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.open(1, bytes, sizeof bytes));
    // The length equals the bytes left, the largest value that is still accepted.
    EXPECT_EQ(stream.readString(), "ab");
    EXPECT_EQ(stream.getStorage()->getState(), Storage_GP::kStateEnd);
}

TEST(StreamBadInput, WrongByteOrderGivesSwappedValuesNotACrash)
{
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(3, 16, 16));
    out.writeUInt32(0x11223344);
    out.writeUInt16(0x0102);
    out.writeShortString("ok");
    const Bytes bytes = written(out);
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(1, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    // The data was written in the default order, so the wide numbers come back with their bytes
    // reversed.
    in.setByteOrder(2);
    EXPECT_EQ(in.readUInt32(), 0x44332211u);
    EXPECT_EQ(in.readUInt16(), 0x0201u);
    // The length of a short string is a single byte, so a wrong order cannot spoil it, unlike the
    // four-byte length of a long string.
    std::unique_ptr<char[]> text(in.readShortString());
    EXPECT_STREQ(text.get(), "ok"); // strings are never reordered
}

// A storage that cannot tell its size (a pipe, say): long strings are then
// read in steps and memory follows only the bytes that really arrive.
class SizeUnknownStorage : public MemoryStorage_GP
{
public:
    // A negative answer means unknown. The rest is inherited, so short reads and states are those
    // of a real memory storage.
    std::int64_t getBytesLeft() override { return -1; }
};

TEST(StreamBadInput, LongStringFromStorageOfUnknownSize)
{
    // stored is the length written in front, present the number of characters that really follow.
    struct Case { const char* what; std::uint32_t stored; std::uint32_t present; std::uint32_t state; };
    const Case cases[] = {
        {"whole string", 200000, 200000, Storage_GP::kStateEnd},
        {"huge length", 0xFFFFFFF0u, 70000, Storage_GP::kStateError},
        {"cut short", 10, 4, Storage_GP::kStateError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length is laid out by hand, low byte first, to match the stream's default order.
        Bytes bytes = {std::uint8_t(c.stored), std::uint8_t(c.stored >> 8),
                       std::uint8_t(c.stored >> 16), std::uint8_t(c.stored >> 24)};
        // 65536 is not a multiple of 26 (the remainder is 16), so a block put 65536 bytes away
        // from its place would not match.
        for (std::uint32_t i = 0; i < c.present; ++i)
            bytes.push_back(std::uint8_t('a' + i % 26));
        SizeUnknownStorage storage;
        storage.openReadOnly(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // A plain stream is put on top, since it takes the storage to use from outside.
        Stream_GP stream(&storage);
        const std::string text = stream.readString();
        EXPECT_EQ(storage.getState(), c.state);
        // The text may be longer than what arrived, but by no more than 65536: with 70000
        // characters present it holds between 70000 and 135536.
        ASSERT_GE(text.size(), c.present);
        EXPECT_LE(text.size(), std::size_t(c.present) + 65536); // no 4 GB request
        // Only the characters that arrived are compared; the 4 skips the length field.
        EXPECT_EQ(text.compare(0, c.present,
                               reinterpret_cast<const char*>(bytes.data()) + 4, c.present), 0);
    }
}

} // namespace
