// The whole-instrument preset inside the host chunk: the round trip, the
// older and unknown headers, the isolate switches and damaged records.
#include <gtest/gtest.h>

#include "SignalMeasures.h"

#include "MessageCapture.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "InstrumentState.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "System/Message_GP.h"
#include "TestInstance.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTPlug.h"

using testsupport::TestInstance;

namespace {

using Bytes = std::vector<unsigned char>;

using Messages = testsupport::MessageCapture;

// Offsets in a host chunk with an empty preset name: the byte-order byte,
// 'BwOs', the version, the tag, then the header's length byte.
constexpr size_t headerAt = 1 + 4 + 4 + 5;
// This is the index of the preset name's length byte. The header length byte sits at 14 and its 13
// characters at 15 to 27, so this is 28, and the name itself starts at 29.
constexpr size_t nameAt = headerAt + 1 + 13;

// Returns a copy of the chunk with another version header in place of its own. The chunk comes in
// by value, so the caller's record stays intact. With keepName false the name field goes too,
// since the older layouts go straight from the header to the engine settings.
Bytes withHeader(Bytes chunk, const char* header, bool keepName)
{
    // The new header overwrites the old one in place and the length byte is left alone, so both
    // must be 13 characters long. A shorter string would make copy_n read past its end.
    EXPECT_EQ(chunk[headerAt], 13);
    std::copy_n(header, 13, chunk.begin() + static_cast<std::ptrdiff_t>(headerAt + 1));
    if (!keepName) {
        // The length is read before the erase, which takes out the length byte as well as the
        // characters. An empty name therefore still removes one byte.
        const size_t nameLength = chunk[nameAt];
        chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(nameAt),
                    chunk.begin() + static_cast<std::ptrdiff_t>(nameAt + 1 + nameLength));
    }
    return chunk;
}

using testsupport::rms;

} // namespace

TEST(TotalChunk, AnInstanceComesBackByteForByte)
{
    Messages messages;
    TestInstance first;
    ASSERT_TRUE(first.ok());
    // The chunk from before the change is the control. If the new state saved the same bytes as a
    // fresh instance, the round trip below would pass even when nothing was restored.
    const Bytes fresh = first.getChunk();
    testsupport::setNonDefaultState(first.app());
    const Bytes saved = first.getChunk();
    ASSERT_GT(saved.size(), 1000u);
    EXPECT_NE(saved, fresh);
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(saved[1], 's'); // 'BwOs' as a little-endian word
    EXPECT_EQ(saved[4], 'B');

    TestInstance second;
    ASSERT_TRUE(second.ok());
    // On success setChunk answers the number of bytes taken, here the whole chunk. The tests
    // further down expect 0 for a refused one.
    EXPECT_EQ(second.setChunk(saved), static_cast<VstIntPtr>(saved.size()));
    EXPECT_EQ(second.getChunk(), saved);
    // The text after << is evaluated only when the check fails, that is when there is a message,
    // so front() is not called on an empty list.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();

    // A few of the restored values, seen from the root.
    SibrantApp& app = second.app();
    char name[SibrantApp::presetNameCapacity];
    app.getPresetName(name);
    EXPECT_STREQ(name, "Round Trip Pad");
    EXPECT_TRUE(app.inputBIsSynth.load());
    EXPECT_EQ(app.vocoder->getMode(), 2);
    EXPECT_EQ(app.vocoder->getFxType(0), 3);
    EXPECT_EQ(app.vocoder->getFxType(1), 14);
    EXPECT_DOUBLE_EQ(app.getEngine()->getTempo(), 97.5);
    EXPECT_EQ(app.mixer->getControllerMapEntry(22), 1);
    EXPECT_EQ(app.sources[9]->getControllerMapEntry(35), 2);
    EXPECT_FALSE(app.editor->isCollapsed());
    EXPECT_EQ(app.editor->getInfoPanel().getNotes(), "Bass under the vocal, slow LFO on the master.");
    EXPECT_EQ(app.editor->getBreakPointCurves(), first.app().editor->getBreakPointCurves());
    // Reading raises this flag and suspends the processing for its duration. Both must be back at
    // rest afterwards, or the instance would stay stuck in its loading state.
    EXPECT_FALSE(app.presetReadInProgress.load());
    EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0);
}

// Saves, loads the chunk into the same instance and saves again. Any value that loading sets but
// set-up left different would show up as a difference between the two saves.
TEST(TotalChunk, AFreshInstancesChunkIsTheSameFromTheFirstSaveOn)
{
    Messages messages;
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    const Bytes first = instance.getChunk();
    ASSERT_EQ(instance.setChunk(first), static_cast<VstIntPtr>(first.size()));
    EXPECT_EQ(instance.getChunk(), first);
    // The key programs hold the routing value that set-up gave the unit.
    const SibrantSynthesizer& synth = *instance.app().synth;
    // Program value 0 of each key program is compared with the synthesizer's live parameter 0. The
    // index k is printed on failure to tell which program is off.
    for (int k = 0; k < SibrantSynthesizer::keyProgramCount; ++k)
        EXPECT_EQ(synth.getProgramValue(SibrantSynthesizer::keyProgram(k), 0), synth.getParameter(0)) << k;

    // Likewise once the routing has changed.
    instance.app().setInputBSynth(true);
    const Bytes routed = instance.getChunk();
    ASSERT_EQ(instance.setChunk(routed), static_cast<VstIntPtr>(routed.size()));
    EXPECT_EQ(instance.getChunk(), routed);
    // The same chunk also goes into an instance whose routing was never switched, so the routing
    // has to come from the record and not from what the instance already held.
    TestInstance other;
    ASSERT_TRUE(other.ok());
    ASSERT_EQ(other.setChunk(routed), static_cast<VstIntPtr>(routed.size()));
    EXPECT_EQ(other.getChunk(), routed);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

TEST(TotalChunk, OlderHeadersAreReadWithoutAPresetName)
{
    Messages messages;
    TestInstance source;
    ASSERT_TRUE(source.ok());
    testsupport::setNonDefaultState(source.app());
    // With an empty name the field is a single zero length byte, so the older record made from
    // this one is just one byte shorter.
    source.app().setPresetName("");
    const Bytes current = source.getChunk();

    struct Case
    {
        const char* header;
        // The two flags hold what the reader should have noted about the record's layout after
        // loading: whether the breakpoint chunk has its own header, and whether the editor chunk
        // has four view flags.
        bool breakpointHeader;
        bool fourGroupFlags;
    };
    // Only the preset name and the editor chunk's layout switches differ.
    for (const Case& c : {Case{"BWKRtotalV2.3", true, false}, Case{"BWKRtotalV2.2", true, false}}) {
        TestInstance target;
        ASSERT_TRUE(target.ok());
        // The older record has no name to offer, so this one must survive the load. It also
        // explains the size check below: "kept" adds 4 characters to a record whose name was
        // empty.
        target.app().setPresetName("kept");
        const Bytes older = withHeader(current, c.header, false);
        EXPECT_EQ(target.setChunk(older), static_cast<VstIntPtr>(older.size())) << c.header;
        EXPECT_EQ(target.app().breakpointChunkHasHeader, c.breakpointHeader);
        EXPECT_EQ(target.app().editorChunkHasFourViewFlags, c.fourGroupFlags);
        char name[SibrantApp::presetNameCapacity];
        target.app().getPresetName(name);
        EXPECT_STREQ(name, "kept") << "no preset name is read from " << c.header;
        // Everything else arrived: written again it is the current record.
        EXPECT_EQ(withHeader(target.getChunk(), "BWKRtotalV2.4", true).size(), current.size() + 4);
        EXPECT_EQ(target.app().vocoder->getFxType(1), 14);
    }
    EXPECT_TRUE(messages.texts.empty());
}

// The three headers are a higher version number, a lower one and the current one in lower case, so
// the match has to be exact, including case. The rest of the record is a valid current one, which
// leaves the header as the sole reason for refusal.
TEST(TotalChunk, UnknownHeadersAreRefusedWithTheirMessageAndChangeNothing)
{
    TestInstance source;
    ASSERT_TRUE(source.ok());
    testsupport::setNonDefaultState(source.app());
    const Bytes saved = source.getChunk();

    for (const char* header : {"BWKRtotalV2.5", "BWKRtotalV1.8", "bwkrtotalV2.4"}) {
        TestInstance target;
        ASSERT_TRUE(target.ok());
        const Bytes before = target.getChunk();
        // Created anew for each header, after the target is set up, so the count of one below
        // belongs to this load alone.
        Messages messages;
        EXPECT_EQ(target.setChunk(withHeader(saved, header, true)), 0) << header;
        ASSERT_EQ(messages.texts.size(), 1u) << header;
        EXPECT_EQ(messages.texts[0], "This file was saved using a previous, now unsupported, beta version.");
        EXPECT_EQ(target.getChunk(), before) << header;
        EXPECT_FALSE(target.app().presetReadInProgress.load());
        EXPECT_EQ(target.app().container->getInterface()->getSuspendCount(), 0);
    }
}

TEST(TotalChunk, HostChunkHeadersAreCheckedFirst)
{
    TestInstance source;
    ASSERT_TRUE(source.ok());
    const Bytes saved = source.getChunk();
    TestInstance target;
    ASSERT_TRUE(target.ok());
    const Bytes before = target.getChunk();

    struct Case
    {
        const char* what;
        Bytes chunk;
        // How many messages the refusal should show: a newer version is reported to the user,
        // while the other bad chunks are turned down silently.
        size_t messages;
    };
    Bytes wrongOrder = saved;
    wrongOrder[0] = 0;
    Bytes order3 = saved;
    order3[0] = 3;
    Bytes wrongId = saved;
    wrongId[1] = 'X';
    // The version is a little-endian word at bytes 5 to 8, so its lowest byte comes first. Writing
    // 2 there is enough to make the chunk count as newer.
    Bytes newer = saved;
    newer[5] = 2;
    Bytes swappedId = saved; // the ID read big-endian: the bytes reversed
    std::swap(swappedId[1], swappedId[4]);
    std::swap(swappedId[2], swappedId[3]);
    // The order byte decides how the ID is read. Order 2 before the ID as saved and order 1 before
    // the reversed ID both fail; order and ID have to agree.
    const Case cases[] = {
        {"empty", {}, 0},
        {"shorter than its header", Bytes(saved.begin(), saved.begin() + 8), 0},
        {"order byte 0", wrongOrder, 0},
        {"order byte 3", order3, 0},
        {"another ID", wrongId, 0},
        {"little-endian ID read big-endian", [&] { Bytes b = saved; b[0] = 2; return b; }(), 0},
        {"newer version", newer, 1},
        {"big-endian order byte with a little-endian ID", [&] { Bytes b = swappedId; b[0] = 1; return b; }(), 0},
    };
    for (const Case& c : cases) {
        Messages messages;
        EXPECT_EQ(target.setChunk(c.chunk), 0) << c.what;
        EXPECT_EQ(messages.texts.size(), c.messages) << c.what;
        if (c.messages) {
            EXPECT_EQ(messages.texts[0],
                      "This file was saved with a newer version of Sibrant!\nPlease update your software!");
        }
        // One target serves all the cases, so this also makes sure that the next case starts from
        // the same state.
        EXPECT_EQ(target.getChunk(), before) << c.what;
    }

    // A header in the other byte order is read as such: the preset's own
    // tag then sets the order of the rest.
    Bytes bigEndian = swappedId;
    bigEndian[0] = 2;
    // Together the two swaps reverse the four version bytes, 5 with 8 and 6 with 7, as the order
    // byte 2 now applies to the version as well as the ID.
    std::swap(bigEndian[5], bigEndian[8]);
    std::swap(bigEndian[6], bigEndian[7]);
    EXPECT_EQ(target.setChunk(bigEndian), static_cast<VstIntPtr>(saved.size()));
}

// One running instance takes all the prefixes in turn, so whatever a broken read leaves behind is
// carried into the next read and the next audio block.
TEST(TotalChunk, EveryTruncatedPrefixLeavesTheInstanceRunning)
{
    Messages messages;
    TestInstance source;
    ASSERT_TRUE(source.ok());
    testsupport::setNonDefaultState(source.app());
    const Bytes saved = source.getChunk();

    TestInstance target;
    ASSERT_TRUE(target.ok());
    target.start();
    SibrantApp& app = target.app();
    std::vector<float> l, r;
    // Steps byte by byte through the first 400 lengths, where the headers and the first settings
    // lie, then by 7 (400, 407, 414) to keep the run short. The full length is left out, since
    // that one must succeed.
    for (size_t n = 0; n < saved.size(); n += (n < 400 ? 1 : 7)) {
        const size_t before = messages.texts.size();
        EXPECT_EQ(target.setChunk(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n))), 0) << n;
        // The capture collects over the whole loop, so the count from before this load is
        // subtracted. A cut record may show one message at most, not one for each part that fails.
        EXPECT_LE(messages.texts.size() - before, 1u) << "prefix of " << n;
        ASSERT_FALSE(app.presetReadInProgress.load()) << n;
        ASSERT_EQ(app.container->getInterface()->getSuspendCount(), 0) << n;
        target.render(128, 128, l, r);
        for (float v : l)
            ASSERT_TRUE(std::isfinite(v)) << n;
    }
    // The whole record still reads and plays (its synthesizer alone).
    EXPECT_EQ(target.setChunk(saved), static_cast<VstIntPtr>(saved.size()));
    EXPECT_EQ(app.vocoder->getMode(), 2);
    app.setVocoderMode(0);
    // Plays one note-on at the first sample, status 0x90 with key 60 and velocity 110, so the
    // level check below has something to measure.
    target.render(44100, 128, l, r, {{0, {0x90, 60, 110}}});
    EXPECT_GT(rms(l, 22050) + rms(r, 22050), 1e-4);
}

TEST(TotalChunk, IsolateSwitchesKeepVolumeRateAndBands)
{
    TestInstance source;
    ASSERT_TRUE(source.ok());
    testsupport::setNonDefaultState(source.app());
    // The FFT choice 3 and the ratio 2/1 differ from a fresh instance's 1 and 1/1, so that kept
    // and loaded values can be told apart below.
    source.app().getEngine()->selectFftChoice(3, false);
    source.app().setInternalSampleRateRatio(true, 2, 1);
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeReadWrite, 4096, 4096));
    ASSERT_TRUE(source.app().writeTotalChunk(out));
    // The write position is the record's length. The buffer is created with room for 4096 bytes,
    // so its capacity would not tell where the record ends.
    const int32_t length = out.getMemoryStorage().tell();

    for (bool isolate : {false, true}) {
        TestInstance target;
        ASSERT_TRUE(target.ok());
        SibrantApp& app = target.app();
        app.setParameterByIndex(0, 0.33f);
        // The choice and the band count are noted before the read; with the switches on they must
        // come out the same.
        const int choice = app.getEngine()->getFftChoiceIndex();
        const int bands = app.vocoder->getBandCount();
        MemoryStream_GP in;
        ASSERT_TRUE(in.open(Storage_GP::kModeRead, out.getMemoryStorage().getBuffer(), length));
        // All three switches are turned on or off together. The read must succeed both ways,
        // because values that are kept back still occupy their place in the record.
        EXPECT_TRUE(app.readTotalChunk(in, isolate, isolate, isolate));
        // Starting from 0, which neither branch expects, shows up a call that leaves the ratio
        // unset.
        int32_t q = 0, p = 0;
        app.container->getSampleRateRatio(&q, &p);
        if (isolate) {
            EXPECT_FLOAT_EQ(app.getParameterByIndex(0), 0.33f);
            EXPECT_EQ(app.getEngine()->getFftChoiceIndex(), choice);
            EXPECT_EQ(app.vocoder->getBandCount(), bands);
            EXPECT_EQ(q, 1);
            EXPECT_EQ(p, 1);
        } else {
            EXPECT_FLOAT_EQ(app.getParameterByIndex(0), 0.6f);
            EXPECT_EQ(app.getEngine()->getFftChoiceIndex(), 3);
            EXPECT_EQ(app.vocoder->getBandCount(), 16);
            EXPECT_EQ(q, 2);
            EXPECT_EQ(p, 1);
        }
    }
}

// Each case damages one field of an otherwise good chunk. The bad value must be dropped and the
// default stay, while the load as a whole still goes through.
TEST(TotalChunk, BadValuesInTheEngineSettingsAreNotApplied)
{
    TestInstance source;
    ASSERT_TRUE(source.ok());
    const Bytes saved = source.getChunk();
    // FFT choice, then power of two, the ratio's denominator and numerator.
    const size_t fftAt = nameAt + 1;
    struct Case
    {
        const char* what;
        // The offset counts from the start of the host chunk. The FFT choice takes two bytes and
        // the power of two one, which puts the ratio's two words at 3 and 5 past the choice.
        size_t at;
        std::vector<unsigned char> value;
    };
    // The values are little-endian 16-bit words: FF FF is -1 and FE FF is -2. The choices -1 and 4
    // lie just outside the range 0 to 3.
    const Case cases[] = {
        {"FFT choice -1", fftAt, {0xFF, 0xFF}},
        {"FFT choice 4", fftAt, {4, 0}},
        {"ratio 0/1", fftAt + 3, {0, 0}},
        {"ratio 5/1", fftAt + 3, {5, 0}},
        {"ratio 1/-2", fftAt + 5, {0xFE, 0xFF}},
    };
    for (const Case& c : cases) {
        TestInstance target;
        ASSERT_TRUE(target.ok());
        Bytes bad = saved;
        // Overwrites in place, so the record keeps its length and the fields after the damaged one
        // stay where the reader looks for them.
        std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
        // Not 0, unlike a refused chunk: a bad setting does not make the record unreadable.
        EXPECT_NE(target.setChunk(bad), 0) << c.what;
        int32_t q = 0, p = 0;
        target.app().container->getSampleRateRatio(&q, &p);
        EXPECT_EQ(q, 1) << c.what;
        EXPECT_EQ(p, 1) << c.what;
        EXPECT_EQ(target.app().getEngine()->getFftChoiceIndex(), 1) << c.what;
    }
}

TEST(TotalChunk, PresetNamesAreCutTo127Characters)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    // 200 characters fit neither the name buffer nor the limit, so the setter has to cut them to
    // 127 plus the terminating null.
    const std::string longName(200, 'n');
    instance.app().setPresetName(longName.c_str());
    char name[SibrantApp::presetNameCapacity];
    instance.app().getPresetName(name);
    EXPECT_EQ(std::string(name), std::string(127, 'n'));

    // A stored name of 255 characters is cut the same way.
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeReadWrite, 4096, 4096));
    instance.app().writeTotalChunk(out);
    std::vector<unsigned char> record(out.getMemoryStorage().getBuffer(),
                                      out.getMemoryStorage().getBuffer() + out.getMemoryStorage().tell());
    // This record comes straight from writeTotalChunk, without the host chunk's 9 leading bytes,
    // so the name's length byte is at 5 + 1 + 13 = 19 instead of 28.
    const size_t at = 5 + 1 + 13;
    // Shows that the name was cut before it was written, and makes sure that the erase below
    // removes exactly the length byte and its 127 characters.
    ASSERT_EQ(record[at], 127);
    record.erase(record.begin() + at, record.begin() + at + 1 + 127);
    // One element of value 255, the largest length a single byte can state; the 255 characters
    // follow it.
    std::vector<unsigned char> name255(1, 255);
    name255.insert(name255.end(), 255, 'm');
    record.insert(record.begin() + at, name255.begin(), name255.end());
    TestInstance target;
    ASSERT_TRUE(target.ok());
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, record.data(), static_cast<uint32_t>(record.size())));
    // The reader has to step over all 255 characters even though it keeps 127. Stopping at 127
    // would take the rest of the name for the engine settings.
    EXPECT_TRUE(target.app().readTotalChunk(in, false, false, false));
    target.app().getPresetName(name);
    EXPECT_EQ(std::string(name), std::string(127, 'm'));
}

TEST(TotalChunk, LoadedModulationAmountsTakeEffect)
{
    // The first LFO on, fast, modulating the synthesizer's volume fully.
    TestInstance source;
    ASSERT_TRUE(source.ok());
    SibrantApp& app = source.app();
    app.setInputBSynth(true);
    app.setParameterByIndex(103, 1.0f);  // LFO 1 on
    app.setParameterByIndex(105, 0.5f);  // a few cycles a second
    app.synth->setModulationAmount(10, 0.0f, app.sources[0]); // amount -1 on the synth volume
    const Bytes saved = source.getChunk();

    // Answers the quietest block's energy over the loudest one's: near 1 for a steady level, near
    // 0 when the sound drops away at times.
    auto envelopeSpread = [](TestInstance& instance) {
        instance.start();
        std::vector<float> l, r;
        instance.render(88200, 128, l, r, {{0, {0x90, 57, 110}}});
        // Block levels over the second second: a modulated level spreads.
        double lo = 1e9, hi = 0.0;
        // Skips the first 44100 samples so that the note's attack does not count as modulation,
        // then measures 100 blocks of 441 samples, 10 ms each, on the right channel.
        for (size_t b = 44100; b + 441 <= r.size(); b += 441) {
            double sum = 0.0;
            for (size_t i = b; i < b + 441; ++i)
                sum += double(r[i]) * r[i];
            lo = std::min(lo, sum);
            hi = std::max(hi, sum);
        }
        // Silence answers 1 and avoids dividing by zero. A loaded instance that makes no sound
        // therefore fails the last check instead of passing as fully modulated.
        return hi > 0.0 ? lo / hi : 1.0;
    };
    // The control has the same routing and plays the same note but has no LFO, so a difference in
    // spread comes from what was loaded.
    TestInstance plain;
    ASSERT_TRUE(plain.ok());
    plain.app().setInputBSynth(true);
    TestInstance loaded;
    ASSERT_TRUE(loaded.ok());
    ASSERT_EQ(loaded.setChunk(saved), static_cast<VstIntPtr>(saved.size()));
    const double steady = envelopeSpread(plain);
    const double modulated = envelopeSpread(loaded);
    // Unmodulated the level moves a little (the chorus); the LFO takes it
    // down to nothing once per cycle.
    EXPECT_GT(steady, 0.2);
    // The bound is relative to the control: with a steady ratio of 0.5 the modulated one must stay
    // below 0.005.
    EXPECT_LT(modulated, 0.01 * steady);
}
