// The host's project: the instrument's state saved as a chunk, reopened in
// a fresh instance, and what damaged or foreign chunks do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PluginTestSupport.h"

using namespace e2e;

namespace {

// Takes chunks from one instance, loads them into the same or another one, and compares the bytes,
// the return value, the messages on stderr and the sound. An accepted chunk returns its size, a
// refused one 0. Damaged and foreign chunks are made from good ones, by cutting them short, by
// overwriting a byte or through withHeader. After a refusal the tests check that the instance
// still renders or that its own chunk is unchanged.
constexpr size_t headerAt = 1 + 4 + 4 + 5;
// With headerAt at 14, the 13 header characters fill bytes 15 to 27. Byte 28 is the length of the
// preset name, and the name follows from 29.
constexpr size_t nameAt = headerAt + 1 + 13;

// Works on its own copy, so the caller's chunk stays as it was. The header must have at least 13
// characters. Without the name its length byte goes too: a length of 5 removes bytes 28 to 33.
Bytes withHeader(Bytes chunk, const char* header, bool keepName)
{
    std::copy_n(header, 13, chunk.begin() + static_cast<std::ptrdiff_t>(headerAt + 1));
    if (!keepName)
        chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(nameAt),
                    chunk.begin() + static_cast<std::ptrdiff_t>(nameAt + 1 + chunk[nameAt]));
    return chunk;
}

} // namespace

TEST(PluginProject, SavedAndReopenedByteForByte)
{
    // A state unlike the default, so that a load which did nothing would show in the comparison.
    const Bytes saved = nonDefaultChunk();
    auto reopened = loadPlugin();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->setChunk(saved, false), static_cast<VstIntPtr>(saved.size()));
    const Bytes again = reopened->getChunk(false);
    EXPECT_EQ(again, saved);
    // Bank and program chunks are the same.
    EXPECT_EQ(reopened->getChunk(true), saved);

    // Played, saved, closed and reopened once more: still the same bytes.
    render(*reopened, 20000, 128, {note(0, 0x90, 60, 100)});
    auto third = loadPlugin();
    ASSERT_TRUE(third);
    // Loaded with the flag the other way round than above; both kinds must restore the same state,
    // and the note played must not have entered it.
    ASSERT_NE(third->setChunk(reopened->getChunk(false), true), 0);
    EXPECT_EQ(third->getChunk(false), saved);
}

TEST(PluginProject, AFreshInstancesFirstChunkReadsBackAsItWasWritten)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    const Bytes first = host->getChunk(false);
    ASSERT_NE(host->setChunk(first, false), 0);
    EXPECT_EQ(host->getChunk(false), first) << "saved, loaded and saved again";
    auto other = loadPlugin();
    ASSERT_TRUE(other);
    ASSERT_NE(other->setChunk(first, false), 0);
    EXPECT_EQ(other->getChunk(false), first);
}

TEST(PluginProject, ChunkFilesThroughTheCommandLineHost)
{
    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "/ostrune-project-in.chunk";
    const std::string out = dir + "/ostrune-project-out.chunk";
    const Bytes saved = nonDefaultChunk();
    {
        // The inner scope closes the file, so its bytes are written out before the other process
        // reads it.
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
    }
    const std::string command = std::string("'") + VSTHOST_EXECUTABLE + "' --load-chunk '" + in + "' --save-chunk '" +
                                out + "' --length 4096 --out '" + dir + "/ostrune-project.wav' '" + pluginPath() +
                                "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    const Bytes back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, saved);
}

TEST(PluginProject, EveryTruncatedPrefixLeavesAnInstanceThatRenders)
{
    const Bytes saved = chunkWithSynthOnB(0);
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    std::string messages;
    {
        StderrCapture quiet;
        // Runs from the empty chunk to one byte short of the whole. The same instance takes them
        // all, so anything a refused prefix left behind would carry over to the next.
        for (size_t n = 0; n < saved.size(); ++n) {
            EXPECT_EQ(host->setChunk(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n)), false), 0)
                << n;
            const Stereo out = render(*host, 128, 128);
            ASSERT_TRUE(allFinite(out.left) && allFinite(out.right)) << n;
        }
        messages = quiet.stop();
    }
    // Every refused part said so at most once.
    size_t boxes = 0;
    for (size_t at = messages.find("Failure"); at != std::string::npos; at = messages.find("Failure", at + 1))
        ++boxes;
    EXPECT_LE(boxes, saved.size());
    // The whole chunk then still reads and the instrument plays.
    ASSERT_EQ(host->setChunk(saved, false), static_cast<VstIntPtr>(saved.size()));
    const Stereo out = render(*host, 30000, 128, {note(0, 0x90, 64, 100)});
    EXPECT_GT(rms(out.right, 4000), 1e-3);
}

TEST(PluginProject, OlderHeaderWithoutPresetNameIsAccepted)
{
    const Bytes current = nonDefaultChunk();
    // With an empty name, dropping it would prove nothing.
    ASSERT_GT(current[nameAt], 0) << "the saved state has a preset name";
    const Bytes older = withHeader(current, "BWKRtotalV2.3", false);
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->setChunk(older, false), static_cast<VstIntPtr>(older.size()));
    // All but the name arrived.
    const Bytes back = host->getChunk(false);
    EXPECT_EQ(back[nameAt], 0);
    // The chunk saved again has an empty name, a single zero byte. Removing that byte and putting
    // the older header back must give the loaded bytes.
    EXPECT_EQ(withHeader(back, "BWKRtotalV2.3", false), older);
}

TEST(PluginProject, NewerHeaderIsRefusedWithItsMessageAndChangesNothing)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    // Moved first, so that a refused load which reset the instance would change the chunk compared
    // below.
    host->setParameter(0, 0.42f);
    const Bytes before = host->getChunk(false);
    StderrCapture captured;
    EXPECT_EQ(host->setChunk(withHeader(nonDefaultChunk(), "BWKRtotalV2.5", true), false), 0);
    const std::string text = captured.stop();
    EXPECT_NE(text.find("This file was saved using a previous, now unsupported, beta version."), std::string::npos)
        << text;
    EXPECT_EQ(host->getChunk(false), before);
    // It still plays.
    ASSERT_NE(host->setChunk(chunkWithSynthOnB(0), false), 0);
    EXPECT_GT(rms(render(*host, 20000, 128, {note(0, 0x90, 60, 100)}).right, 4000), 1e-3);
}

TEST(PluginProject, ANewerChunkVersionIsRefusedWithItsMessage)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    const Bytes before = host->getChunk(false);
    Bytes newer = nonDefaultChunk();
    // Byte 5 begins the second of the two four-byte fields before the header. The rest stays
    // intact, so the refusal can come from this value alone.
    newer[5] = 2;
    StderrCapture captured;
    EXPECT_EQ(host->setChunk(newer, false), 0);
    const std::string text = captured.stop();
    EXPECT_NE(text.find("This file was saved with a newer version of Sibrant!\nPlease update your software!"),
              std::string::npos)
        << text;
    EXPECT_EQ(host->getChunk(false), before);
}
