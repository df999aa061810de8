/*
 * Checks the property record of a picture: its defaults, its flag bits and its stored form. The
 * helpers write a record to a memory stream and read it back under a chosen byte order, so that
 * layout, round trip and truncated input can be compared as plain bytes.
 */
#include "GDI/PictureProperties_UIA.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The values differ from the defaults. The negative border shows that the sign survives, and
// 0x01020304 shows the order of its bytes.
PictureProperties_UIA sample()
{
    PictureProperties_UIA p;
    p.setAlpha(true);
    p.setFramesSideBySide(true);
    p.setFrameCount(7);
    p.setTiledVertically(true);
    p.setTiledHorizontally(true);
    p.setTopBorder(3);
    p.setBottomBorder(-4);
    p.setLeftBorder(0x01020304);
    p.setRightBorder(9);
    return p;
}

// The stream position after writing gives the record's length. The bytes are copied out because
// the buffer belongs to the local stream.
std::vector<std::uint8_t> written(PictureProperties_UIA& p, std::uint32_t byteOrder)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.create(Storage_GP::kModeReadWrite, 64, 64));
    s.setByteOrder(byteOrder);
    EXPECT_TRUE(p.write(s));
    const std::int32_t n = s.getMemoryStorage().tell();
    const std::uint8_t* b = s.getMemoryStorage().getBuffer();
    return {b, b + n};
}

bool readBack(PictureProperties_UIA& p, const std::vector<std::uint8_t>& data, std::uint32_t byteOrder)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size())));
    s.setByteOrder(byteOrder);
    return p.read(s);
}

// Compares the eight stored properties; the version number in the record is not one of them.
void expectSame(const PictureProperties_UIA& a, const PictureProperties_UIA& b)
{
    EXPECT_EQ(a.getAlpha(), b.getAlpha());
    EXPECT_EQ(a.getFrameLayout(), b.getFrameLayout());
    EXPECT_EQ(a.getFrameCount(), b.getFrameCount());
    EXPECT_EQ(a.getTileFlags(), b.getTileFlags());
    EXPECT_EQ(a.getTopBorder(), b.getTopBorder());
    EXPECT_EQ(a.getBottomBorder(), b.getBottomBorder());
    EXPECT_EQ(a.getLeftBorder(), b.getLeftBorder());
    EXPECT_EQ(a.getRightBorder(), b.getRightBorder());
}

TEST(PictureProperties, DefaultsAndTileBitsKeepEachOther)
{
    PictureProperties_UIA p;
    EXPECT_FALSE(p.getAlpha());
    EXPECT_EQ(p.getFrameLayout(), 1u);
    EXPECT_EQ(p.getFrameCount(), 0u);
    EXPECT_EQ(p.getTileFlags(), 0u);
    p.setTiledHorizontally(true);
    p.setTiledVertically(true);
    // Vertical tiling is bit 1 and horizontal tiling bit 2, so both together give 3, and clearing
    // one must leave the other.
    EXPECT_EQ(p.getTileFlags(), 3u);
    p.setTiledHorizontally(false);
    EXPECT_EQ(p.getTileFlags(), 1u);
    p.setTiledVertically(false);
    EXPECT_EQ(p.getTileFlags(), 0u);
    p.setFramesSideBySide(true);
    EXPECT_EQ(p.getFrameLayout(), 2u);
    p.setFramesSideBySide(false);
    EXPECT_EQ(p.getFrameLayout(), 1u);
}

TEST(PictureProperties, RecordLayoutAndRoundTripInBothByteOrders)
{
    PictureProperties_UIA p = sample();
    const std::vector<std::uint8_t> little = written(p, 1);
    // Four bytes of version, one of alpha, then seven 32-bit values: layout, frame count, tile
    // flags, and the top, bottom, left and right borders. That makes 4 + 1 + 7 * 4 = 33 bytes. The
    // -4 is stored as FC FF FF FF.
    const std::vector<std::uint8_t> wantLittle = {1, 0, 0, 0, 1, 2, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0,
                                                  3, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 9, 0, 0, 0};
    EXPECT_EQ(little, wantLittle);
    ASSERT_EQ(little.size(), PictureProperties_UIA::recordBytes);

    const std::vector<std::uint8_t> big = written(p, 2);
    ASSERT_EQ(big.size(), 33u);
    EXPECT_EQ(big[3], 1); // version, swapped
    EXPECT_EQ(big[4], 1); // the byte is never swapped
    EXPECT_EQ(big[8], 2);
    // The left border occupies bytes 25 to 28, so its high byte 1 now comes first and its low byte
    // 4 last.
    EXPECT_EQ(big[25], 1);
    EXPECT_EQ(big[28], 4);

    for (std::uint32_t order : {1u, 2u}) {
        PictureProperties_UIA q;
        ASSERT_TRUE(readBack(q, order == 1 ? little : big, order));
        expectSame(q, p);
    }
}

TEST(PictureProperties, TruncatedRecordKeepsTheOldValues)
{
    PictureProperties_UIA p = sample();
    std::vector<std::uint8_t> data = written(p, 1);
    // The cuts fall before the version, after it, after the alpha byte, inside the top border and
    // one byte before the end. At 5 the alpha byte has already been read as set, yet the object
    // must still report false: values are taken over only once the whole record has arrived.
    for (std::size_t cut : {0u, 4u, 5u, 20u, 32u}) {
        PictureProperties_UIA q;
        q.setFrameCount(42);
        const std::vector<std::uint8_t> part(data.begin(), data.begin() + static_cast<long>(cut));
        EXPECT_FALSE(readBack(q, part, 1)) << cut;
        EXPECT_EQ(q.getFrameCount(), 42u) << cut;
        EXPECT_FALSE(q.getAlpha());
    }
    // A version other than 1 is read as the same record.
    data[0] = 5;
    PictureProperties_UIA q;
    EXPECT_TRUE(readBack(q, data, 1));
    expectSame(q, p);
}

} // namespace
