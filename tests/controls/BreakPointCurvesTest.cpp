// The equaliser curves as the editor chunk stores them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "controls/BreakPointCurves.h"

namespace {

using Point = BreakPointCurves::BreakPoint;
using Bytes = std::vector<unsigned char>;

// Three curves of 3, 2 and 2 points, with differing values and both states of the flag, so that a
// point in the wrong slot or a field read out of order breaks equality. The size sums and byte
// offsets in the tests below rest on these point counts and have to change with them.
BreakPointCurves sample()
{
    BreakPointCurves c;
    c.setCurveCount(3);
    c.setCurve(0, {{0.0f, 0.9f, 0.5f, true}, {0.3f, 0.1f, 0.2f, false}, {0.7f, 0.6f, 0.8f, true}});
    c.setCurve(1, {{0.0f, 0.5f, 0.5f, false}, {1.0f, 0.25f, 0.5f, false}});
    c.setCurve(2, {{0.0f, 1.0f, 0.9f, false}, {0.5f, 0.0f, 0.1f, false}});
    return c;
}

// Copies the stream's buffer up to its current position, which after the last write is the length
// of the chunk. The byte order is set before getChunk, since it governs how the numbers are
// stored.
Bytes write(const BreakPointCurves& c, bool header, uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.create(Storage_GP::kModeReadWrite, 256, 256));
    s.setByteOrder(order);
    c.getChunk(s, header);
    const auto* b = s.getMemoryStorage().getBuffer();
    return Bytes(b, b + s.getMemoryStorage().tell());
}

// Hands back the reader's verdict and leaves the curves in c, so a test can check both. For a
// round trip, header and order have to match those given to write.
BreakPointCurves::ReadResult read(BreakPointCurves& c, const Bytes& bytes, bool header,
                                  uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
    s.setByteOrder(order);
    return c.setChunk(s, header);
}

} // namespace

TEST(BreakPointCurves, RoundTripsInBothByteOrdersWithAndWithoutHeader)
{
    const BreakPointCurves original = sample();
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian})
        for (bool header : {true, false}) {
            const Bytes bytes = write(original, header, order);
            EXPECT_LE(static_cast<int>(bytes.size()), original.getChunkSize() + 1);
            BreakPointCurves copy;
            EXPECT_EQ(read(copy, bytes, header, order), BreakPointCurves::ReadResult::read);
            EXPECT_TRUE(copy == original) << order << header;
        }
    // The layout: header, i16 count, then per curve i16 points and 13 bytes
    // a point.
    const Bytes bytes = write(original, true);
    // One length byte, 22 header characters, 2 bytes of curve count, 2 for each of three point
    // counts and 13 for each of seven points: 122 bytes.
    EXPECT_EQ(bytes.size(), 1u + 22 + 2 + 3 * 2 + 7 * 13);
    EXPECT_EQ(bytes[0], 22);
    EXPECT_EQ(std::memcmp(&bytes[1], "BREAKPOINT EDITOR v1.0", 22), 0);
    EXPECT_EQ(bytes[23], 3);
    EXPECT_EQ(bytes[25], 3);
    // The reported size is an estimate above the real length: 26 + 43 + 30 + 30 = 129 against the
    // 122 bytes written.
    EXPECT_EQ(original.getChunkSize(), 22 + 4 + (4 + 13 * 3) + (4 + 13 * 2) + (4 + 13 * 2));
}

TEST(BreakPointCurves, EachStoredCurveComesBackInItsOwnSlot)
{
    BreakPointCurves copy;
    ASSERT_EQ(read(copy, write(sample(), true), true), BreakPointCurves::ReadResult::read);
    EXPECT_EQ(copy.getCurve(0).size(), 3u);
    EXPECT_EQ(copy.getCurve(1).size(), 2u);
    EXPECT_EQ(copy.getCurve(2).size(), 2u);
    EXPECT_EQ(copy.getCurve(1)[1].level, 0.25f);
    EXPECT_TRUE(copy.getCurve(0)[0].pinned);
}

// Zero is a valid count, unlike a negative one. The target starts from the sample because an empty
// one would pass even if the reader left old curves in place.
TEST(BreakPointCurves, ACountOfZeroEmptiesEveryCurve)
{
    BreakPointCurves none;
    none.setCurveCount(0);
    BreakPointCurves target = sample();
    ASSERT_EQ(read(target, write(none, true), true), BreakPointCurves::ReadResult::read);
    EXPECT_EQ(target.getCurveCount(), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(target.getCurve(c).empty());
}

TEST(BreakPointCurves, BadChunksChangeNothing)
{
    const Bytes good = write(sample(), true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Bytes bytes;
        BreakPointCurves::ReadResult result;
    };
    std::vector<Case> cases;
    Bytes wrongHeader = good;
    wrongHeader[5] = 'X';
    cases.push_back({"wrong header", wrongHeader, BreakPointCurves::ReadResult::wrongHeader});
    Bytes count4 = good;
    // Byte 23 is the low byte of the little-endian curve count; three is accepted, four is not.
    count4[23] = 4;
    cases.push_back({"four curves", count4, BreakPointCurves::ReadResult::bad});
    Bytes countNegative = good;
    // Both bytes set give -1 as a signed 16-bit count.
    countNegative[23] = 0xFF;
    countNegative[24] = 0xFF;
    cases.push_back({"negative count", countNegative, BreakPointCurves::ReadResult::bad});
    Bytes points65 = good;
    points65[25] = 65;
    cases.push_back({"65 points", points65, BreakPointCurves::ReadResult::bad});
    Bytes notFinite = good;
    std::memcpy(&notFinite[27 + 4], &nan, 4); // the first point's level
    cases.push_back({"level not a number", notFinite, BreakPointCurves::ReadResult::bad});
    Bytes swapped = good; // the counts read in the other byte order: 768 curves
    cases.push_back({"swapped byte order", swapped, BreakPointCurves::ReadResult::bad});
    // Cuts at 0, 3, 6 and so on up to 120 of the 122 bytes. The header takes 23 bytes, so cuts up
    // to 21 fail as a wrong header, while 24 already ends inside the curve count and is bad.
    for (size_t n = 0; n < good.size(); n += 3)
        cases.push_back({"cut short", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)),
                         n < 23 ? BreakPointCurves::ReadResult::wrongHeader : BreakPointCurves::ReadResult::bad});

    for (const Case& c : cases) {
        BreakPointCurves target;
        // The target holds a curve of its own, so a reader that clears or half fills it before
        // refusing the chunk is noticed.
        target.setCurve(0, {{0.0f, 0.4f, 0.5f, false}});
        const BreakPointCurves before = target;
        // The case's text selects the byte order, so the two strings have to stay equal; otherwise
        // the undamaged chunk would be read normally and succeed.
        const bool bigEndian = std::strcmp(c.what, "swapped byte order") == 0;
        EXPECT_EQ(read(target, c.bytes, true, bigEndian ? Stream_GP::kBigEndian : Stream_GP::kLittleEndian), c.result)
            << c.what << " " << c.bytes.size();
        EXPECT_TRUE(target == before) << c.what;
    }
}

TEST(BreakPointCurves, SettersRefuseWhatTheChunkWouldRefuse)
{
    BreakPointCurves c;
    EXPECT_FALSE(c.setCurve(3, {}));
    EXPECT_FALSE(c.setCurve(0, std::vector<Point>(65)));
    EXPECT_FALSE(c.setCurve(0, {{INFINITY, 0.5f, 0.5f, false}}));
    // 64 points is the largest curve accepted, one below the refused 65. The refused count of 4
    // afterwards leaves the count at 1.
    EXPECT_TRUE(c.setCurve(0, std::vector<Point>(64)));
    c.setCurveCount(4);
    EXPECT_EQ(c.getCurveCount(), 1);
}
