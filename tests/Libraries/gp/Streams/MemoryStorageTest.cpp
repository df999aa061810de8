/*
 * Pins down how a storage over a block of memory moves its position, copies bytes, grows and
 * reports its state. The table tests give each row a storage of its own, make a few calls and
 * compare count, position and state. The state left by one call decides what the next may do, so
 * the order of seeks, reads and writes inside a test matters. The last two tests go through a
 * stream and look at the storage below it with getStorage() and getMemoryStorage().
 */
#include "Streams/MemoryStorage_GP.h"
#include "Streams/MemoryStream_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The states the tables expect: kOpen while room is left, kEnd after a transfer that lands exactly
// on the end, kError after a refused seek or a transfer cut short.
constexpr std::uint32_t kOpen = Storage_GP::kStateOpen;
constexpr std::uint32_t kEnd = Storage_GP::kStateEnd;
constexpr std::uint32_t kError = Storage_GP::kStateError;

// Seeks on a storage opened over a 10-byte buffer, from a position of 5.
TEST(MemoryStorage, SeekTable)
{
    // Origin 0 counts from the start, 1 from the current position, 2 from the end. So {-1, 2}
    // gives 10 - 1 = 9, while {5, 1} gives 5 + 5 = 10 and is refused.
    struct Case { std::int32_t offset; int origin; bool accepted; std::int32_t position; };
    const Case cases[] = {
        {0, 0, true, 0},
        {9, 0, true, 9},
        {10, 0, false, 5}, // exactly the end is refused
        {-1, 0, false, 5},
        {2, 1, true, 7},
        {-5, 1, true, 0},
        {-6, 1, false, 5},
        {5, 1, false, 5},
        {-1, 2, true, 9},
        {-10, 2, true, 0},
        {0, 2, false, 5},
        {-11, 2, false, 5},
        {INT32_MAX, 1, false, 5}, // no wrap-around
        {INT32_MIN, 2, false, 5},
    };
    std::uint8_t buffer[10] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        // A storage per row, because an error left by one row would make the next relative seek
        // fail.
        MemoryStorage_GP m;
        ASSERT_TRUE(m.open(3, buffer, sizeof buffer));
        // Leaves 0 so that relative rows can go both ways and a refused seek shows up as an
        // unchanged 5.
        m.seek(5, 0);
        m.seek(c.offset, c.origin);
        EXPECT_EQ(m.getState(), c.accepted ? kOpen : kError);
        EXPECT_EQ(m.tell(), c.position);
    }
}

TEST(MemoryStorage, SeekKeepsEndStateAndClearsError)
{
    std::uint8_t buffer[4] = {};
    std::uint8_t out[4];
    MemoryStorage_GP m;
    m.open(1, buffer, 4);
    EXPECT_EQ(m.read(out, 4), 4u);
    EXPECT_EQ(m.getState(), kEnd);
    m.seek(1, 0);
    EXPECT_EQ(m.getState(), kEnd); // a successful seek keeps state 2
    m.seek(-1, 0);
    EXPECT_EQ(m.getState(), kError);
    m.seek(1, 1); // relative seeks need a healthy storage
    EXPECT_EQ(m.getState(), kError);
    // 1 + 1 = 2 lies inside the buffer, so the error state alone stopped the relative seek.
    EXPECT_EQ(m.tell(), 1);
    // A seek from the start is accepted in the error state and brings the storage back to open.
    m.seek(2, 0);
    EXPECT_EQ(m.getState(), kOpen);
    EXPECT_EQ(m.tell(), 2);
}

TEST(MemoryStorage, ReadTable)
{
    // The count is the smaller of n and 10 - position. In the last row 5 + 0xFFFFFFFE wraps to 3
    // in 32 bits and would look in range, so the test has to be made against the room left.
    struct Case { std::uint32_t position; std::uint32_t n; std::uint32_t got; std::uint32_t state; };
    const Case cases[] = {
        {0, 4, 4, kOpen},
        {8, 2, 2, kEnd},   // exactly the last bytes
        {8, 4, 2, kError}, // cut short
        {9, 0, 0, kOpen},
        {0, 10, 10, kEnd},
        {0, 0xFFFFFFFF, 10, kError}, // no wrap-around in the bounds test
        {5, 0xFFFFFFFE, 5, kError},
    };
    std::uint8_t buffer[10];
    // Each byte equals its index, so a copied byte also tells where it came from.
    for (int i = 0; i < 10; ++i)
        buffer[i] = static_cast<std::uint8_t>(i);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " at " << c.position);
        MemoryStorage_GP m;
        m.open(1, buffer, sizeof buffer);
        m.seek(static_cast<std::int32_t>(c.position), 0);
        // Twelve bytes keep out[got] valid even when got is 10, and 0xAA does not occur in the
        // source.
        std::vector<std::uint8_t> out(12, 0xAA);
        EXPECT_EQ(m.read(out.data(), c.n), c.got);
        EXPECT_EQ(m.getState(), c.state);
        EXPECT_EQ(m.tell(), static_cast<std::int32_t>(c.position + c.got));
        for (std::uint32_t i = 0; i < c.got; ++i)
            EXPECT_EQ(out[i], c.position + i);
        EXPECT_EQ(out[c.got], 0xAA); // nothing copied past the count
    }
}

TEST(MemoryStorage, ClosedAndFailedStoragesTransferNothing)
{
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    std::uint8_t out = 0;
    MemoryStorage_GP closed;
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.read(&out, 1), 0u);
    EXPECT_EQ(closed.write(&out, 1), 0u);
    EXPECT_EQ(closed.tell(), -1);
    // Seeking a closed storage leaves it closed instead of setting the error state.
    closed.seek(0, 0);
    EXPECT_EQ(closed.getState(), Storage_GP::kStateClosed);

    MemoryStorage_GP m;
    m.open(3, buffer, 4);
    m.seek(-1, 0);
    EXPECT_EQ(m.write(&out, 1), 0u);
    EXPECT_EQ(m.read(&out, 1), 0u);
    // out is 0, so a write that got through would have turned this 1 into 0.
    EXPECT_EQ(buffer[0], 1);
    // A failed storage still counts as open; close() is what ends it.
    EXPECT_TRUE(m.isOpen());
    EXPECT_TRUE(m.close());
    EXPECT_EQ(m.getState(), Storage_GP::kStateClosed);
    EXPECT_EQ(m.getMode(), Storage_GP::kModeClosed);
}

TEST(MemoryStorage, WriteAndGrowthTable)
{
    // A write that does not fit asks for position + n + growBy: 0 + 6 + 4 = 10 in the first row. A
    // step of 0 turns growth off. In the last row 17 + 0xFFFFFFF0 passes 32 bits, so the buffer
    // stays at 16 and one byte is dropped.
    struct Case {
        const char* what;
        std::uint32_t initial, growBy, n;
        std::uint32_t written, capacity, state;
    };
    const Case cases[] = {
        {"grows by n beyond the position plus the step", 4, 4, 6, 6, 10, kOpen},
        {"fixed buffer writes what fits", 4, 0, 6, 4, 4, kError},
        {"fills exactly", 4, 4, 4, 4, 4, kEnd},
        {"no initial size takes the step", 0, 8, 3, 3, 8, kOpen},
        {"growth past 32 bits is refused", 16, 0xFFFFFFF0u, 17, 16, 16, kError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStorage_GP m;
        ASSERT_TRUE(m.create(3, c.initial, c.growBy));
        std::vector<std::uint8_t> data(c.n, 0x5A);
        EXPECT_EQ(m.write(data.data(), c.n), c.written);
        // getSize() answers the capacity, not the bytes written: 10 against 6 in the first row.
        EXPECT_EQ(m.getSize(), c.capacity);
        EXPECT_EQ(m.tell(), static_cast<std::int32_t>(c.written));
        EXPECT_EQ(m.getState(), c.state);
    }
}

// Growth keeps only the bytes before the write position: the write that
// needs more room overwrites what follows.
TEST(MemoryStorage, GrowthCopiesOnlyTheBytesBeforeThePosition)
{
    MemoryStorage_GP m;
    ASSERT_TRUE(m.create(3, 8, 4));
    const std::uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(m.write(first, 8), 8u);
    m.seek(2, 0);
    const std::uint8_t second[10] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
    ASSERT_EQ(m.write(second, 10), 10u);
    ASSERT_EQ(m.getSize(), 16u); // 2 + 10 + 4
    // Bytes 3 to 8 of the first write are gone, and the four zeros are the unused growth step.
    const std::uint8_t expected[16] = {1, 2, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(m.getBuffer(), expected, 16));
}

TEST(MemoryStorage, CallersBufferIsWrittenInPlaceAndNeverGrown)
{
    std::uint8_t buffer[3] = {};
    MemoryStorage_GP m;
    ASSERT_TRUE(m.open(3, buffer, 3));
    EXPECT_FALSE(m.ownsBuffer());
    const std::uint8_t data[] = {7, 8, 9, 10};
    // open() has no growth step, so only three of the four bytes fit.
    EXPECT_EQ(m.write(data, 4), 3u);
    EXPECT_EQ(m.getState(), kError);
    EXPECT_EQ(buffer[2], 9);
    EXPECT_EQ(m.getSize(), 3u);
}

TEST(MemoryStream, ConstantDataIsReadOnlyWhateverTheMode)
{
    const std::uint8_t data[] = {1, 2, 3, 4};
    MemoryStream_GP s;
    ASSERT_TRUE(s.open(3, data, sizeof data));
    // Mode 3 was asked for, but constant data brings it down to reading.
    EXPECT_EQ(s.getStorage()->getMode(), Storage_GP::kModeRead);
    EXPECT_EQ(s.writeUInt8(9), 0u);
    EXPECT_EQ(s.getStorage()->getState(), kError);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(s.getMemoryStorage().getBuffer(), nullptr);
    // The refused write left an error, which this seek clears so that the read can work.
    s.getStorage()->seek(0, 0);
    EXPECT_EQ(s.readUInt32(), 0x04030201u);
}

// The host chunk's pattern: one long-lived stream, rewound before each write.
TEST(MemoryStream, RewoundStreamIsRewrittenFromTheStart)
{
    MemoryStream_GP s;
    ASSERT_TRUE(s.create(3, 8, 8));
    // The rounds write 20, 60 and 100 bytes, so later ones rewrite old bytes and then grow again.
    for (int round = 0; round < 3; ++round) {
        s.getStorage()->seek(0, 0);
        for (int i = 0; i < 5 + round * 10; ++i)
            s.writeUInt32(static_cast<std::uint32_t>(round * 1000 + i));
        EXPECT_EQ(s.getStorage()->tell(), (5 + round * 10) * 4);
        // Both open and end are fine here. In round 0 the 8 bytes grow to 8 + 4 + 8 = 20, which
        // five values fill exactly.
        EXPECT_NE(s.getStorage()->getState(), kError);
        std::uint32_t first;
        std::memcpy(&first, s.getMemoryStorage().getBuffer(), 4);
        EXPECT_EQ(first, static_cast<std::uint32_t>(round * 1000));
    }
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(s.getStorage()->isOpen());
    EXPECT_EQ(s.getMemoryStorage().getBuffer(), nullptr);
}

} // namespace
