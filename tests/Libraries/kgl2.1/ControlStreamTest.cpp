/*
 * Checks the binary record that a control writes and reads back, using a memory stream and byte
 * sequences laid out by hand. written() and readFrom() each wrap a fresh stream around one
 * control, and version6() supplies the reference record that several tests patch, cut or read in
 * the other byte order. Current records hold a version, the rect, a transparent byte, the sizing
 * and the layer; versions below 6 carry a short string and a few words instead.
 */
#include "Control_KGL.h"

#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "support/ByteWriter.h"
#include "support/ControlTestDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class PlainControl : public Control_KGL
{
};

// Records laid out byte by byte, independently of the stream class, in the
// given byte order.
struct Bytes : kgltest::ByteWriter<Bytes>
{
    explicit Bytes(bool bigEndianOrder = false) { bigEndian = bigEndianOrder; }
};

std::vector<std::uint8_t> written(Control_KGL& c, std::uint32_t byteOrder)
{
    MemoryStream_GP s;
    // The 29-byte record outgrows the first 8 bytes, so each call also covers a buffer that has to
    // grow while the control writes.
    EXPECT_TRUE(s.create(Storage_GP::kModeReadWrite, 8, 8));
    s.setByteOrder(byteOrder);
    EXPECT_TRUE(c.write(s));
    const std::int32_t n = s.getMemoryStorage().tell();
    const std::uint8_t* b = s.getMemoryStorage().getBuffer();
    // Copies the bytes out, because the stream that b points into ends with this function.
    return {b, b + n};
}

// Reads data and reports how many bytes the control consumed.
bool readFrom(Control_KGL& c, const std::vector<std::uint8_t>& data, std::uint32_t byteOrder,
              std::int32_t* consumed = nullptr)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size())));
    s.setByteOrder(byteOrder);
    const bool ok = c.read(s);
    if (consumed)
        *consumed = s.getMemoryStorage().tell();
    return ok;
}

Bytes version6(bool bigEndian)
{
    Bytes b(bigEndian);
    // Fixed size: 4 + 16 + 1 + 4 + 4 = 29 bytes. Layer 9 is more than setLayer accepts, so a
    // reader that stored it through setLayer would end with 6.
    b.u32(6).i32(-5).i32(7).i32(300).i32(0x01020304).u8(0).u32(0x21).u32(9);
    return b;
}

TEST(ControlStream, WritesVersionSixFieldByField)
{
    for (const bool bigEndian : {false, true}) {
        PlainControl c;
        c.setRect({-5, 7, 300, 0x01020304});
        c.setTransparent(false);
        c.setSizing(0x21);
        c.setLayer(5);
        Bytes expected(bigEndian);
        expected.u32(6).i32(-5).i32(7).i32(300).i32(0x01020304).u8(0).u32(0x21).u32(5);
        EXPECT_EQ(written(c, bigEndian ? Stream_GP::kBigEndian : Stream_GP::kLittleEndian), expected.b)
            << bigEndian;
    }
}

TEST(ControlStream, RoundTripKeepsEveryFieldInBothByteOrders)
{
    for (const std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        PlainControl source;
        source.setRect({1, -2, 3000, 40000});
        source.setTransparent(false);
        source.setSizing(0x12);
        source.setLayer(0);
        const std::vector<std::uint8_t> data = written(source, order);

        PlainControl copy;
        std::int32_t consumed = 0;
        ASSERT_TRUE(readFrom(copy, data, order, &consumed));
        EXPECT_EQ(consumed, static_cast<std::int32_t>(data.size()));
        EXPECT_EQ(copy.getRect().left, 1);
        EXPECT_EQ(copy.getRect().top, -2);
        EXPECT_EQ(copy.getRect().right, 3000);
        EXPECT_EQ(copy.getRect().bottom, 40000);
        EXPECT_FALSE(copy.isTransparent());
        EXPECT_EQ(copy.getSizing(), 0x12u);
        EXPECT_EQ(copy.getLayer(), 0u);
        // Writing the copy again compares the whole record, including anything the getters above
        // do not show.
        EXPECT_EQ(written(copy, order), data);
    }
}

TEST(ControlStream, LayerFromTheStreamIsNotClampedAndNewerVersionsReadAsSix)
{
    for (const std::uint32_t version : {6u, 7u, 1000u}) {
        Bytes b = version6(false);
        // Only the two low bytes are patched: 1000 is 0x3E8 and becomes E8 03, and the upper two
        // are already zero.
        b.b[0] = static_cast<std::uint8_t>(version);
        b.b[1] = static_cast<std::uint8_t>(version >> 8);
        PlainControl c;
        ASSERT_TRUE(readFrom(c, b.b, Stream_GP::kLittleEndian)) << version;
        EXPECT_EQ(c.getLayer(), 9u);
        EXPECT_EQ(c.getRect().bottom, 0x01020304);
        EXPECT_TRUE(c.getInvalidParts() != 0) << "the rect goes through setRect";
    }
}

TEST(ControlStream, OldVersionsLeaveTheRectAloneAndReadWhatTheyCarry)
{
    struct Case
    {
        std::uint32_t version;
        std::vector<std::uint32_t> words; // after the short string
        bool transparent;
        std::uint32_t sizing;
    };
    // From version 3 on, the second word decides transparency: 77, 5, 0 is transparent and 77, 0,
    // 1 is not, so the third word of version 3 has no effect. Only version 5 carries a sizing, in
    // its third word; the others end at 0.
    const Case cases[] = {
        {0, {77}, false, 0},
        {1, {77}, false, 0},
        {2, {77, 78}, false, 0},
        {3, {77, 0, 1}, false, 0},
        {3, {77, 5, 0}, true, 0},
        {4, {77, 0}, false, 0},
        {4, {77, 2}, true, 0},
        {5, {77, 1, 0x22}, true, 0x22},
    };
    for (const Case& c : cases) {
        PlainControl control;
        // These values differ from what the records give, so a field that is kept (rect, layer)
        // can be told from one that is reset (sizing).
        control.setRect({1, 2, 3, 4});
        control.setTransparent(false);
        control.setSizing(0x11);
        control.setLayer(5);
        Bytes b;
        b.u32(c.version).shortStr(c.version < 4 ? "C:\\Plugins\\selector.dll" : "Selector");
        for (std::uint32_t w : c.words)
            b.u32(w);
        b.u32(0xDEADBEEF); // the next record's data must not be touched
        std::int32_t consumed = 0;
        ASSERT_TRUE(readFrom(control, b.b, Stream_GP::kLittleEndian, &consumed)) << c.version;
        EXPECT_EQ(consumed, static_cast<std::int32_t>(b.b.size() - 4)) << c.version;
        EXPECT_EQ(control.isTransparent(), c.transparent) << c.version;
        EXPECT_EQ(control.getSizing(), c.sizing) << c.version;
        EXPECT_EQ(control.getRect().right, 3);
        EXPECT_EQ(control.getLayer(), 5u);
    }
}

TEST(ControlStream, BadInputAnswersFalseWithoutCrashing)
{
    const std::vector<std::uint8_t> whole = version6(false).b; // 29 bytes
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    // The rect fills bytes 4 to 19, so 15 bytes end inside its third word, and 20 end just before
    // the transparent byte. 23 leave two of the four sizing bytes, and 27 two of the four layer
    // bytes.
    std::vector<Case> cases = {
        {"empty", {}},
        {"half a version", {6, 0}},
        {"version only", {6, 0, 0, 0}},
        {"rect cut", {whole.begin(), whole.begin() + 15}},
        {"no transparent byte", {whole.begin(), whole.begin() + 20}},
        {"sizing cut", {whole.begin(), whole.begin() + 23}},
        {"layer cut", {whole.begin(), whole.begin() + 27}},
        {"old, string past the end", Bytes{}.u32(4).u8(200).u8('x').b},
        {"old, no words", Bytes{}.u32(5).shortStr("Switch").b},
        {"old, sizing cut", Bytes{}.u32(5).shortStr("Switch").u32(0).u32(1).u8(0x22).b},
        {"old v2, second word cut", Bytes{}.u32(2).shortStr("x").u32(0).u8(1).b},
    };
    for (const Case& c : cases) {
        PlainControl control;
        EXPECT_FALSE(readFrom(control, c.data, Stream_GP::kLittleEndian)) << c.what;
    }

    // What came before the cut stays; what came after is not applied.
    PlainControl cutAfterRect;
    EXPECT_FALSE(readFrom(cutAfterRect, {whole.begin(), whole.begin() + 23}, Stream_GP::kLittleEndian));
    EXPECT_EQ(cutAfterRect.getRect().right, 300);
    EXPECT_FALSE(cutAfterRect.isTransparent());
    // The two sizing bytes that did arrive would give 0x21, so 0 shows that a partial word is not
    // stored.
    EXPECT_EQ(cutAfterRect.getSizing(), 0u);
    EXPECT_EQ(cutAfterRect.getLayer(), Control_KGL::defaultLayer);

    PlainControl cutInRect;
    EXPECT_FALSE(readFrom(cutInRect, {whole.begin(), whole.begin() + 15}, Stream_GP::kLittleEndian));
    EXPECT_TRUE(cutInRect.getRect().isEmpty());
    EXPECT_EQ(cutInRect.getInvalidParts(), 0u);
}

TEST(ControlStream, DataReadInTheWrongByteOrderIsNotMistakenForAnOldRecord)
{
    // A little-endian record read big-endian has version 0x06000000: it is
    // taken as a newer record and read whole, never as an old one that would
    // skip a name.
    const std::vector<std::uint8_t> data = version6(false).b;
    PlainControl c;
    std::int32_t consumed = 0;
    EXPECT_TRUE(readFrom(c, data, Stream_GP::kBigEndian, &consumed));
    EXPECT_EQ(consumed, 29);
    // The bytes 21 00 00 00 read most significant first give 0x21000000. The values change with
    // the byte order, but the length of the record does not.
    EXPECT_EQ(c.getSizing(), 0x21000000u);
}

TEST(ControlStream, WriteIntoAFullOrClosedStreamAnswersFalse)
{
    PlainControl c;
    c.setRect({0, 0, 10, 10});
    MemoryStream_GP full;
    // Ten bytes take the version and one and a half words of the rect, and this stream does not
    // grow.
    ASSERT_TRUE(full.create(Storage_GP::kModeReadWrite, 10, 0));
    EXPECT_FALSE(c.write(full));

    MemoryStream_GP closed;
    EXPECT_FALSE(c.write(closed));
    EXPECT_FALSE(c.read(closed));

    const std::vector<std::uint8_t> data = version6(false).b;
    MemoryStream_GP readOnly;
    ASSERT_TRUE(readOnly.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size())));
    EXPECT_FALSE(c.write(readOnly));
}

} // namespace
