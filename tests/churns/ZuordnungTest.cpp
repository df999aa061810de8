/*
 * Checks Zuordnung, a record of 32 entries with a target and an on/off state each, plus a count of
 * groups in use, and above all the chunk it is stored in. Chunks come either from getChunk or from
 * craftChunk, which can produce input the class would not write, and are read back through a
 * Reader. setChunk has three outcomes that the tests keep apart: accepted, failed with the record
 * unchanged, and reset to one-to-one. A MessageLog is set up before setChunk runs wherever message
 * boxes are checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LumivantVocoderTestHelpers.h"
#include "Streams/Stream_GP.h"
#include "churns/Zuordnung.h"

using namespace vocodertest;

namespace {

// A record of 8 groups with a patching that is not the identity: the first
// eight targets reversed, group 3 switched off, and an entry above the groups
// in use that is not its own index.
void makeSample(Zuordnung& z)
{
    // Group 0 gets 7 and group 7 gets 0, so the eight targets are all different and the patching
    // of the groups in use stays valid.
    for (int g = 0; g < 8; ++g)
        z.setTarget(g, 7 - g);
    z.setEnabled(3, false);
    z.setTarget(20, 9);
    z.setEnabled(31, false);
}

// The target is wider than the 16 bits of the chunk, so a case can name negative values and they
// are narrowed only on writing.
struct Entry
{
    int32_t target;
    bool enabled;
};

// A chunk laid out field by field as the format says, for inputs the class
// itself would never write.
Bytes craftChunk(const char* header, uint16_t entryCount, uint16_t count, const std::vector<Entry>& entries,
                 uint32_t order = Stream_GP::kLittleEndian)
{
    return written(
        [&](Stream_GP& s) {
            // The entry count is written as given and not taken from the list, so a chunk can
            // claim 31 entries and still carry 32.
            s.writeShortString(header);
            s.writeUInt16(entryCount);
            s.writeUInt16(count);
            for (const Entry& e : entries) {
                // A target of -1 goes out as 65535, which is -1 again when the 16 bits are read as
                // signed.
                s.writeUInt16(static_cast<uint16_t>(e.target));
                s.writeUInt8(e.enabled ? 1 : 0);
            }
        },
        order);
}

std::vector<Entry> identityEntries()
{
    std::vector<Entry> entries;
    for (int i = 0; i < Zuordnung::entryCount; ++i)
        entries.push_back({i, true});
    return entries;
}

// Compares all entries, also those above the groups in use, because the chunk carries them too.
void expectSame(const Zuordnung& actual, const Zuordnung& expected)
{
    EXPECT_EQ(actual.getCount(), expected.getCount());
    for (int i = 0; i < Zuordnung::entryCount; ++i) {
        EXPECT_EQ(actual.getTarget(i), expected.getTarget(i)) << "entry " << i;
        EXPECT_EQ(actual.isEnabled(i), expected.isEnabled(i)) << "entry " << i;
    }
}

// Leaves the count out, so a test that cares about it after a reset checks it separately.
bool isIdentity(const Zuordnung& z)
{
    for (int i = 0; i < Zuordnung::entryCount; ++i)
        if (z.getTarget(i) != i || !z.isEnabled(i))
            return false;
    return true;
}

} // namespace

TEST(Zuordnung, StartsAsOneToOneWithEveryGroupOn)
{
    Zuordnung z(16);
    EXPECT_EQ(z.getGroupCount(), 16);
    EXPECT_EQ(z.getCount(), 16);
    EXPECT_TRUE(isIdentity(z));
    EXPECT_TRUE(z.isValidPatching());

    makeSample(z);
    z.reset();
    EXPECT_TRUE(isIdentity(z));
    EXPECT_EQ(z.getCount(), 16); // reset keeps the count
}

TEST(Zuordnung, ChunkHasTheExactBytes)
{
    Zuordnung z(8);
    makeSample(z);
    const Bytes bytes = written([&](Stream_GP& s) { z.getChunk(s); });
    // The first check ties the output to the class's constant, the second ties both to the format:
    // 1 length byte, 18 characters, two 2-byte counts and 32 entries of 3 bytes make 119.
    ASSERT_EQ(bytes.size(), Zuordnung::chunkBytes);
    ASSERT_EQ(bytes.size(), 119u);

    Bytes expected;
    expected.push_back(18);
    for (const char* c = "zuordnung chunk V1"; *c; ++c)
        expected.push_back(static_cast<uint8_t>(*c));
    expected.insert(expected.end(), {32, 0, 8, 0}); // entry count, then the count
    for (int i = 0; i < 32; ++i) {
        // Repeats what makeSample sets: entry 2 gives 5, entry 20 gives 9, entry 25 its own index.
        // Targets stay below 32, so the high byte that follows is 0.
        const int target = i < 8 ? 7 - i : (i == 20 ? 9 : i);
        expected.push_back(static_cast<uint8_t>(target));
        expected.push_back(0);
        expected.push_back((i == 3 || i == 31) ? 0 : 1);
    }
    EXPECT_EQ(bytes, expected);
}

TEST(Zuordnung, ChunkRoundTripsInBothByteOrders)
{
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        Zuordnung source(8);
        makeSample(source);
        const Bytes bytes = written([&](Stream_GP& s) { source.getChunk(s); }, order);

        Zuordnung copy(8);
        Reader reader(bytes, order);
        MessageLog log;
        EXPECT_EQ(copy.setChunk(reader.stream), Zuordnung::readAccepted) << "order " << order;
        EXPECT_EQ(reader.position(), 119);
        expectSame(copy, source);
        EXPECT_TRUE(log.texts.empty());
    }
}

TEST(Zuordnung, BadChunksKeepTheRecord)
{
    const std::vector<Entry> identity = identityEntries();
    // This chunk is valid for 8 groups, so each case below fails for the one thing it changes and
    // not for its entries.
    const Bytes good = craftChunk("zuordnung chunk V1", 32, 8, identity);
    // Keeps the 23 bytes before the entries and 77 bytes of them, which ends two bytes into entry
    // 25.
    Bytes truncated(good.begin(), good.begin() + 100);
    Bytes emptyChunk;

    // The positions show how far setChunk gets: 19 is the end of the header, 21 the end of the
    // entry count. The chunk cut inside its entries also stops at 21, before the group count and
    // the entries are read.
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t order;
        int32_t positionAfter; // where the reader stops
        const char* message;   // null: no message box
    };
    const Case cases[] = {
        {"other header", craftChunk("zuordnung chunk V2", 32, 8, identity), Stream_GP::kLittleEndian, 19,
         "Failure: LumivantVocoder::Zuordnung::setChunk()\nHeader = zuordnung chunk V2"},
        {"earlier header", craftChunk("zuordnung chunk V0", 32, 8, identity), Stream_GP::kLittleEndian, 19,
         "Failure: LumivantVocoder::Zuordnung::setChunk()\nHeader = zuordnung chunk V0"},
        {"entry count 31", craftChunk("zuordnung chunk V1", 31, 8, identity), Stream_GP::kLittleEndian, 21,
         nullptr},
        {"entry count 33", craftChunk("zuordnung chunk V1", 33, 8, identity), Stream_GP::kLittleEndian, 21,
         nullptr},
        {"swapped byte order", good, Stream_GP::kBigEndian, 21, nullptr}, // 32 reads as 8192
        {"cut off inside the entries", truncated, Stream_GP::kLittleEndian, 21, nullptr},
        {"no data at all", emptyChunk, Stream_GP::kLittleEndian, 0,
         "Failure: LumivantVocoder::Zuordnung::setChunk()\nHeader = "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zuordnung z(8);
        makeSample(z);
        // Built the same way as z. The sample is not one-to-one, so a reset shows up as a
        // difference just as a partly read record does.
        Zuordnung before(8);
        makeSample(before);

        MessageLog log;
        Reader reader(c.bytes, c.order);
        EXPECT_EQ(z.setChunk(reader.stream), Zuordnung::readFailed);
        expectSame(z, before);
        // The empty chunk has 0 here and its position is not checked.
        if (c.positionAfter > 0) {
            EXPECT_EQ(reader.position(), c.positionAfter);
        }
        if (c.message) {
            ASSERT_EQ(log.texts.size(), 1u);
            EXPECT_EQ(log.texts[0], c.message);
            EXPECT_EQ(log.buttons[0], Message_GP::buttonsOk);
        } else {
            EXPECT_TRUE(log.texts.empty());
        }
    }

    // Cut off anywhere: never a crash, never a change.
    for (size_t length = 0; length < good.size(); ++length) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        Zuordnung z(8);
        makeSample(z);
        Zuordnung before(8);
        makeSample(before);
        // Its texts are not compared here, because whether a message appears depends on where the
        // cut falls.
        MessageLog log;
        Reader reader(cut);
        EXPECT_EQ(z.setChunk(reader.stream), Zuordnung::readFailed) << "length " << length;
        expectSame(z, before);
    }
}

TEST(Zuordnung, TargetsThatAreNoPatchingResetTheRecord)
{
    struct Case
    {
        const char* name;
        int index;
        int32_t target; // stored as u16, read back signed
        bool accepted;
    };
    const Case cases[] = {
        {"a target of 32", 20, 32, false},
        {"a negative target", 2, -1, false},
        {"a huge target", 31, 30000, false},
        {"a group in use patched past the groups", 5, 8, false},
        {"two groups onto one", 1, 3, false}, // group 0 takes 3 already
        {"an unused entry onto another unused group", 20, 9, true},
        {"an unused entry onto a group in use", 30, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> entries = identityEntries();
        // A valid patching of the 8 groups in use to start from.
        for (int g = 0; g < 8; ++g)
            entries[g].target = (g + 3) % 8;
        // One group is off, so an accepted chunk also shows that the on/off state is taken over.
        entries[4].enabled = false;
        // Has to come after the rotation, which would otherwise overwrite the cases with an index
        // below 8.
        entries[c.index].target = c.target;
        const Bytes bytes = craftChunk("zuordnung chunk V1", 32, 8, entries);

        Zuordnung z(8);
        makeSample(z);
        Reader reader(bytes);
        MessageLog log;
        const Zuordnung::ReadResult result = z.setChunk(reader.stream);
        EXPECT_EQ(reader.position(), 119); // read whole either way
        EXPECT_TRUE(log.texts.empty());
        // Only the eight entries in use must have distinct targets within the groups. Entry 30 may
        // repeat target 2, while group 1 may not repeat group 0's 3.
        if (c.accepted) {
            EXPECT_EQ(result, Zuordnung::readAccepted);
            for (int i = 0; i < 32; ++i) {
                EXPECT_EQ(z.getTarget(i), entries[i].target) << i;
                EXPECT_EQ(z.isEnabled(i), entries[i].enabled) << i;
            }
        } else {
            EXPECT_EQ(result, Zuordnung::readReset);
            EXPECT_TRUE(isIdentity(z));
        }
        EXPECT_TRUE(z.isValidPatching());
    }
}

TEST(Zuordnung, SourceOfGuardsEveryEntry)
{
    Zuordnung z(8);
    z.setTarget(0, 5);
    z.setEnabled(1, false);
    z.setTarget(2, 8);  // past the 8 groups in use
    z.setTarget(3, -4); // as a damaged edit could leave it
    z.setTarget(4, 31);

    // The second argument is the number of groups to allow, independent of the count given to the
    // constructor: entry 2 holds 8, which is refused for 8 groups and returned for 16. An entry
    // that is off, an index outside the record or a target out of range gives -1.
    EXPECT_EQ(z.sourceOf(0, 8), 5);
    EXPECT_EQ(z.sourceOf(1, 8), -1);
    EXPECT_EQ(z.sourceOf(2, 8), -1);
    EXPECT_EQ(z.sourceOf(2, 16), 8);
    EXPECT_EQ(z.sourceOf(3, 32), -1);
    EXPECT_EQ(z.sourceOf(4, 8), -1);
    EXPECT_EQ(z.sourceOf(4, 32), 31);
    EXPECT_EQ(z.sourceOf(-1, 8), -1);
    EXPECT_EQ(z.sourceOf(32, 32), -1);
    EXPECT_FALSE(z.isValidPatching());
}
