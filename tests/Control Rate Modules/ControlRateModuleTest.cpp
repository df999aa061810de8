/*
 * Tests the base class for sources that compute one value per 64 samples, through two small
 * subclasses that implement its virtual methods. CountingSource turns the notes it receives into
 * values, so a test can queue MIDI in a RecordingKolmProduct, run process and check both where the
 * notes arrived and what was written. setBlockSize has to come before process or direct access to
 * the buffer, because it creates that buffer. The settings tests write a chunk to a memory stream,
 * damage or shorten its bytes and read them back, with MessageLog catching the message boxes that
 * a refused header raises.
 */
#include "Control Rate Modules/ControlRateModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <cstring>
#include <string>
#include <vector>

#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "System/Message_GP.h"
#include "forms/Sibrant/FourLFOs.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

using testsupport::RecordingKolmProduct;

// A minimal source in the way the real ones work: per block it walks the
// samples, hands the MIDI due at each sample to its receiver first, and
// after every 64 samples writes one value: the count of notes received so
// far. It records the block position at which each note arrived.
class CountingSource : public ControlRateModule
{
public:
    static constexpr int parameterCount = 3;
    static constexpr const char* header = "CountV01";

    int numParameters() const override { return parameterCount; }
    void restart() override { ++restarts; }
    void tempoChanged() override { ++tempoChanges; }
    void setParameter(int index, float value) override
    {
        // An index outside 0..2 is dropped here and reads back as 0 in getParameter, so a stray
        // index can't reach memory beyond params.
        if (index >= 0 && index < parameterCount)
            params[index] = value;
    }
    float getParameter(int index) const override
    {
        return index >= 0 && index < parameterCount ? params[index] : 0.0f;
    }
    // The caller must provide 32 characters, terminator included; snprintf cuts longer text to
    // fit.
    void getParameterText(int index, char* text) override { std::snprintf(text, 32, "p%d", index); }

    void noteOn(int key, int /*velocity*/) override
    {
        // receiveMidiAt leads here from inside process, so the member position still holds the
        // sample being handled and becomes the note's arrival time.
        notes.push_back({position, key});
        ++noteCount;
    }

    void process(float** /*signals*/, int frames) override
    {
        // Until setBlockSize has succeeded there is no buffer, and the block is skipped without
        // reading its MIDI.
        if (!values)
            return;
        // Rewinds the container's event queue. It has to precede the first receiveMidiAt, so that
        // events are found again from frame 0 on.
        startMidiRead();
        int k = 0;
        for (position = 0; position < frames; ++position) {
            // MIDI comes before the value, so that a note due at the last sample of a segment
            // still counts in it.
            receiveMidiAt(position);
            // True at samples 63, 127, 191 and so on. A block of 512 fills entries 0 to 7 and
            // leaves the ninth as it was. The check against valueCount matters when process is
            // given more frames than the buffer was sized for.
            if (position % samplesPerValue == samplesPerValue - 1 && k < valueCount) {
                values[k] = static_cast<float>(noteCount);
                lastValue.store(values[k]);
                ++k;
            }
        }
    }

    // The three chunk methods serve chunkKind through the base's parameter helpers and answer 0
    // for other kinds without touching the stream. They must share one header, since its
    // characters count in the size and the reader compares them.
    int getChunkSize(int kind) const override
    {
        return kind == chunkKind ? getParameterChunkSize(header) : 0;
    }
    int getChunk(Stream_GP& stream, int kind) override
    {
        return kind == chunkKind ? writeParameterChunk(stream, header) : 0;
    }
    int setChunk(Stream_GP& stream, int kind) override
    {
        return kind == chunkKind ? readParameterChunk(stream, header, "CountingSource") : 0;
    }

    // Exposed for the tests.
    float* valueBuffer() { return values.get(); }
    float rateInverse() const { return invSampleRate; }
    float angularStep() const { return omega; }
    float slowAngularStep() const { return slowOmega; }
    float period() const { return controlPeriod; }
    bool lockedToBeat() const { return beatSync; }

    struct Note
    {
        int position;
        int key;
    };
    std::vector<Note> notes;
    float params[parameterCount] = {0.25f, 0.5f, 0.75f};
    int restarts = 0;
    int tempoChanges = 0;
    int noteCount = 0;
    int position = 0;
};

// Captures every message box.
class MessageLog
{
public:
    // The lambda keeps a pointer to this object. texts is declared before handler_, so the list
    // exists before the handler is installed and is destroyed after it. Answering with the box's
    // own default lets the calling code carry on.
    MessageLog()
        : handler_([this](const Message_GP::Box& box) {
              texts.push_back(box.text);
              return box.defaultAnswer();
          })
    {
    }
    std::vector<std::string> texts;

private:
    Message_GP::ScopedHandler handler_;
};

// The stream position after writing is the number of bytes written, which can be less than the
// memory buffer holds. The bytes are copied because the caller's stream is a local that ends with
// the call.
std::vector<std::uint8_t> writtenBytes(MemoryStream_GP& stream)
{
    const auto n = static_cast<std::size_t>(stream.getStorage()->tell());
    const std::uint8_t* data = stream.getMemoryStorage().getBuffer();
    return std::vector<std::uint8_t>(data, data + n);
}

std::vector<std::uint8_t> chunkOf(CountingSource& source, std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP out;
    // EXPECT and not ASSERT, because the fatal macros return without a value, which a function
    // with a result doesn't allow.
    EXPECT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
    out.setByteOrder(order);
    EXPECT_EQ(source.getChunk(out, ControlRateModule::chunkKind), source.getChunkSize(ControlRateModule::chunkKind));
    return writtenBytes(out);
}

// Answers what setChunk answered: the chunk size after a full read, 0 when the data was refused.
// An empty vector is allowed and gives a stream without bytes.
int readChunk(CountingSource& source, const std::vector<std::uint8_t>& bytes, int kind = ControlRateModule::chunkKind,
              std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP in;
    EXPECT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    in.setByteOrder(order);
    return source.setChunk(in, kind);
}

// ---- values per 64 samples ----

TEST(ControlRateModuleValues, CountFollowsTheBlockSize)
{
    struct Case
    {
        int frames;
        int count;
    };
    // frames / 64 rounded half to even, plus one.
    const Case cases[] = {{512, 9}, {100, 3}, {128, 3}, {0, 1}, {32, 1}, {96, 3}, {160, 3}, {224, 5}, {63, 2}};
    for (const Case& c : cases) {
        CountingSource source;
        ASSERT_TRUE(source.setBlockSize(c.frames)) << c.frames;
        EXPECT_EQ(source.getValueCount(), c.count) << c.frames;
        // The one restart comes from setBlockSize, which restarts the source after sizing the
        // buffer.
        EXPECT_EQ(source.restarts, 1) << c.frames;
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ(source.valueBuffer()[k], 0.0f);
    }
}

TEST(ControlRateModuleValues, NegativeBlockSizeKeepsTheBuffer)
{
    CountingSource source;
    ASSERT_TRUE(source.setBlockSize(512));
    // A refused size leaves the old buffer in place, so the 512 / 64 + 1 = 9 entries stay usable.
    EXPECT_FALSE(source.setBlockSize(-64));
    EXPECT_EQ(source.getValueCount(), 9);
    EXPECT_NE(source.valueBuffer(), nullptr);
}

TEST(ControlRateModuleValues, ValueAtPicksTheSegmentAndClampsAtBothEnds)
{
    CountingSource source;
    EXPECT_EQ(source.valueAt(100), 0.0f); // no buffer yet
    ASSERT_TRUE(source.setBlockSize(512));
    // Entry k holds 10 + k, so a value read back tells which entry it came from.
    for (int k = 0; k < source.getValueCount(); ++k)
        source.valueBuffer()[k] = 10.0f + k;

    struct Case
    {
        int position;
        int index;
    };
    // The entry is position / 64 limited to 0..8: 511 gives 7, 512 gives 8, and 10000 would give
    // 156 but stops at 8. Negative positions read entry 0. The entry used last is what
    // getValueIndex reports.
    const Case cases[] = {{0, 0}, {63, 0}, {64, 1}, {100, 1}, {511, 7}, {512, 8}, {-5, 0}, {-64, 0}, {10000, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(source.valueAt(c.position), 10.0f + c.index) << c.position;
        EXPECT_EQ(source.getValueIndex(), c.index) << c.position;
    }
}

// ---- MIDI read at the event's sample ----

class ControlRateModuleMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source holds the container's address. container is declared before source in the
        // fixture, so it is destroyed after it.
        source.container = &container;
        ASSERT_TRUE(source.setBlockSize(512));
    }
    RecordingKolmProduct container;
    CountingSource source;
};

TEST_F(ControlRateModuleMidi, NotesArriveAtTheirSampleAndShapeTheValues)
{
    // The arguments are the frame, the status byte and two data bytes. The low four bits of the
    // status are the channel, so 0x90 and 0x91 are both note-ons.
    container.addMidi(0, 0x90, 60, 100);
    container.addMidi(100, 0x90, 62, 100);
    container.addMidi(100, 0x91, 64, 100); // another channel: omni takes it
    container.addMidi(300, 0x80, 62, 0);   // note off: not counted
    container.addMidi(511, 0x90, 67, 1);
    source.process(nullptr, 512);

    ASSERT_EQ(source.notes.size(), 4u);
    const int expectedPositions[] = {0, 100, 100, 511};
    const int expectedKeys[] = {60, 62, 64, 67};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(source.notes[i].position, expectedPositions[i]);
        EXPECT_EQ(source.notes[i].key, expectedKeys[i]);
    }
    EXPECT_EQ(container.rewinds, 1);
    // The queue is asked only where an event is due: each due frame once per
    // event plus the answer that ends it.
    EXPECT_EQ(container.askedFrames, (std::vector<int>{0, 0, 100, 100, 100, 300, 300, 511, 511}));

    // The first value, written at sample 63, has seen the note at 0; the second, at 127, also the
    // two at 100. The last is 4 because the note at 511 is received before the value at 511 is
    // written. Adding 10 reads inside a segment and not on its edge.
    const float expectedValues[] = {1, 3, 3, 3, 3, 3, 3, 4};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(source.valueAt(64 * k + 10), expectedValues[k]) << k;
    EXPECT_EQ(source.getLastValue(), 4.0f);
}

TEST_F(ControlRateModuleMidi, EveryBlockRewindsTheQueue)
{
    container.addMidi(10, 0x90, 60, 100);
    source.process(nullptr, 512);
    source.process(nullptr, 512);
    EXPECT_EQ(container.rewinds, 2);
    // Reading doesn't remove events from the container, so after the rewind the second block gets
    // the same note at frame 10 again.
    ASSERT_EQ(source.notes.size(), 2u);
    EXPECT_EQ(source.notes[1].position, 10);
}

TEST_F(ControlRateModuleMidi, ChannelFilterApplies)
{
    // Channels count from 0, as in the status byte: 0x93 passes and 0x94 is dropped.
    source.setChannel(3);
    container.addMidi(5, 0x94, 60, 100); // channel 4
    container.addMidi(6, 0x93, 61, 100); // channel 3
    source.process(nullptr, 512);
    ASSERT_EQ(source.notes.size(), 1u);
    EXPECT_EQ(source.notes[0].key, 61);
    EXPECT_EQ(source.notes[0].position, 6);
}

TEST_F(ControlRateModuleMidi, LearntControllerSetsTheParameterAndTellsTheEditor)
{
    SibrantEditor editor;
    source.editor = &editor;
    source.sourceId = 12; // LFO 2
    // Learning has to be armed before process, because the first controller message that arrives
    // is taken as the assignment. The second one carries 127, which becomes 127 / 127 = 1.0.
    source.setLearn(1, true);
    container.addMidi(20, 0xB0, 7, 33);  // completes the learn: not applied
    container.addMidi(40, 0xB0, 7, 127); // drives parameter 1
    source.process(nullptr, 512);

    EXPECT_EQ(source.getControllerForParameter(1), 7);
    EXPECT_EQ(source.params[1], 1.0f);
    // The LFO panel shows any change of an LFO on its rate knob.
    const ParameterDirtyTable* table = editor.getDirtyTable(SibrantEditor::lfoPanel);
    ASSERT_NE(table, nullptr);
    // The second index counts the LFOs from 0, so LFO 2 is found at 1.
    EXPECT_TRUE(table->isDirty(FourLFOs::rateParameter, 1));
    EXPECT_TRUE(table->isLearnEnded(FourLFOs::rateParameter, 1));
}

TEST(ControlRateModuleMidiNoContainer, ProcessingWithoutContainerReadsNothing)
{
    CountingSource source;
    ASSERT_TRUE(source.setBlockSize(128));
    // Without a container no notes arrive, but the values are still written: two of them, at
    // samples 63 and 127, each a count of 0.
    source.process(nullptr, 128);
    EXPECT_TRUE(source.notes.empty());
    EXPECT_EQ(source.valueAt(0), 0.0f);
}

// ---- notification, rate, tempo, name, transport ----

TEST(ControlRateModuleParameters, SetParameterNotifyReachesTheEditorWithTheFlag)
{
    SibrantEditor editor;
    CountingSource source;
    source.editor = &editor;
    source.sourceId = 19; // step sequencer 1
    // The last argument says whether the change ends a learn. With false the parameter is marked
    // dirty and its learn mark stays unset.
    source.setParameterNotify(2, 0.125f, false);
    EXPECT_EQ(source.params[2], 0.125f);
    const ParameterDirtyTable* table = editor.getDirtyTable(SibrantEditor::sequencerPanel);
    EXPECT_TRUE(table->isDirty(2, 0));
    EXPECT_FALSE(table->isLearnEnded(2, 0));

    CountingSource alone; // no editor: only the value changes
    alone.setParameterNotify(0, 0.9f, true);
    EXPECT_EQ(alone.params[0], 0.9f);
}

TEST(ControlRateModuleRate, SampleRateSetsTheConstantsAndRestartsOnlyOnChange)
{
    CountingSource source;
    ASSERT_TRUE(source.setBlockSize(512));
    // Moves the stored index to 300 / 64 = 4, so that a restart, which sets it back to 0, can be
    // told from no restart.
    source.valueAt(300);
    ASSERT_EQ(source.getValueIndex(), 4);
    const int restarts = source.restarts;

    source.setSampleRate(44100.0f); // the initial rate: no restart
    EXPECT_EQ(source.restarts, restarts);
    EXPECT_EQ(source.getValueIndex(), 4);

    source.setSampleRate(48000.0f);
    EXPECT_EQ(source.restarts, restarts + 1);
    EXPECT_EQ(source.getValueIndex(), 0);
    EXPECT_FLOAT_EQ(source.rateInverse(), 1.0f / 48000.0f);
    EXPECT_FLOAT_EQ(source.angularStep(), static_cast<float>(2.0 * std::numbers::pi / 48000.0));
    // The slow step is the angular step divided by 64, and the control period is 64 / 48000, about
    // 1.33 ms.
    EXPECT_FLOAT_EQ(source.slowAngularStep(), static_cast<float>(2.0 * std::numbers::pi / 48000.0 / 64.0));
    EXPECT_FLOAT_EQ(source.period(), 64.0f / 48000.0f);
    EXPECT_EQ(source.tempoChanges, 0); // the tempo it re-applies is unchanged
}

TEST(ControlRateModuleRate, OnlyAChangedTempoReachesTheSource)
{
    CountingSource source;
    // 120 is the initial tempo, so setting it changes nothing. 98.5 has an exact binary form,
    // which lets the test compare with EXPECT_EQ.
    source.setTempo(120.0);
    EXPECT_EQ(source.tempoChanges, 0);
    source.setTempo(98.5);
    EXPECT_EQ(source.tempoChanges, 1);
    EXPECT_EQ(source.getTempo(), 98.5);
    source.setTempo(98.5);
    EXPECT_EQ(source.tempoChanges, 1);
}

TEST(ControlRateModuleNames, NameIsKeptToThirtyOneCharacters)
{
    CountingSource source;
    EXPECT_STREQ(source.getName(), "Kolm");
    source.setName("LFO        2");
    EXPECT_STREQ(source.getName(), "LFO        2");
    const std::string longName(40, 'x');
    // Of 40 characters the first 31 are kept. A null name, tried below, empties the name and
    // doesn't keep the old one.
    source.setName(longName.c_str());
    EXPECT_EQ(std::string(source.getName()), std::string(31, 'x'));
    source.setName(nullptr);
    EXPECT_STREQ(source.getName(), "");
}

TEST(ControlRateModuleTransport, HostQueriesComeFromTheContainer)
{
    CountingSource source;
    // With no container set, the host queries fall back to 0 and false.
    EXPECT_EQ(source.getBeat(), 0);
    EXPECT_EQ(source.getSamplesToNextBeat(), 0);
    EXPECT_FALSE(source.isHostSynced());

    RecordingKolmProduct container;
    container.hostSynced = true;
    container.beat = 7;
    container.toNextBeat = 345;
    source.container = &container;
    EXPECT_EQ(source.getBeat(), 7);
    EXPECT_EQ(source.getSamplesToNextBeat(), 345);
    EXPECT_TRUE(source.isHostSynced());
}

TEST(ControlRateModuleDefaults, BaseAnswers)
{
    CountingSource source;
    EXPECT_EQ(source.getModuleType(), 0);
    EXPECT_TRUE(source.isBipolar());
    EXPECT_FALSE(source.isEnabled());
    EXPECT_EQ(source.processPhase.load(), 1);
    EXPECT_EQ(source.getTempo(), 120.0);
    EXPECT_EQ(source.getSampleRate(), 44100.0f);
    // Not registered with an engine: no matrix row belongs to it.
    EXPECT_EQ(source.getRowIndex(), -1);
}

// ---- settings chunk ----

TEST(ControlRateModuleChunk, RoundTripInBothByteOrders)
{
    for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        CountingSource writer;
        writer.params[0] = 0.0f;
        writer.params[1] = 0.333f;
        writer.params[2] = 1.0f;
        const std::vector<std::uint8_t> bytes = chunkOf(writer, order);
        // Size = header characters + 4 per parameter; one byte more is written.
        EXPECT_EQ(writer.getChunkSize(4), 8 + 12);
        EXPECT_EQ(bytes.size(), 21u);
        // The layout is one length byte, the header characters without a terminator, then three
        // floats: 1 + 8 + 12 = 21. Only the floats depend on the byte order.
        EXPECT_EQ(bytes[0], 8);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 9), "CountV01");

        CountingSource reader;
        EXPECT_EQ(readChunk(reader, bytes, 4, order), 20);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reader.params[i], writer.params[i]) << i;
    }
}

TEST(ControlRateModuleChunk, BadInputKeepsTheParameters)
{
    CountingSource writer;
    writer.params[0] = 0.9f;
    const std::vector<std::uint8_t> good = chunkOf(writer);

    std::vector<std::uint8_t> wrongHeader = good;
    // Byte 0 is the length, so the header's last character is byte 8.
    wrongHeader[8] = '2'; // "CountV02"
    std::vector<std::uint8_t> lengthPastEnd = good;
    lengthPastEnd[0] = 200;

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message; // null: no message expected
    };
    // The cuts count from the length byte: 5 bytes keep the length and "Coun", 9 keep the whole
    // header and no float, and dropping the last byte leaves the third float incomplete.
    const Case cases[] = {
        {"wrong header", wrongHeader, "Failure: CountingSource::setChunk()\nHeader = CountV02"},
        {"empty", {}, "Failure: CountingSource::setChunk()\nHeader = "},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 5),
         "Failure: CountingSource::setChunk()\nHeader = Coun"},
        {"parameters cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1), nullptr},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 9), nullptr},
    };
    for (const Case& c : cases) {
        MessageLog log;
        CountingSource reader;
        EXPECT_EQ(readChunk(reader, c.bytes), 0) << c.name;
        // The writer stored 0.9 here, so a reader that applied the floats one by one would show it
        // in the "parameters cut" case. Loading is all or nothing.
        EXPECT_EQ(reader.params[0], 0.25f) << c.name;
        EXPECT_EQ(reader.params[1], 0.5f) << c.name;
        EXPECT_EQ(reader.params[2], 0.75f) << c.name;
        if (c.message) {
            ASSERT_EQ(log.texts.size(), 1u) << c.name;
            EXPECT_EQ(log.texts[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(log.texts.empty()) << c.name;
        }
    }

    // A length byte past the end reads what there is as the header: refused.
    MessageLog log;
    CountingSource reader;
    // 0.9f is stored little-endian as 66 66 66 3F. No zero byte follows the header characters, so
    // the text read runs on past "CountV01" and doesn't match.
    EXPECT_EQ(readChunk(reader, lengthPastEnd), 0);
    EXPECT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(reader.params[0], 0.25f);
}

TEST(ControlRateModuleChunk, OtherKindsReadAndWriteNothing)
{
    CountingSource source;
    EXPECT_EQ(source.getChunkSize(3), 0);
    const std::vector<std::uint8_t> good = chunkOf(source);

    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, good.data(), static_cast<std::uint32_t>(good.size())));
    EXPECT_EQ(source.setChunk(in, 3), 0);
    // A position of 0 shows that the kind is checked before a byte is consumed.
    EXPECT_EQ(in.getStorage()->tell(), 0);

    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
    EXPECT_EQ(source.getChunk(out, 5), 0);
    EXPECT_EQ(out.getStorage()->tell(), 0);
}

// The base's own chunk operations answer 0 for every kind.
class BareSource : public ControlRateModule
{
public:
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
};

TEST(ControlRateModuleChunk, BaseHandlesNoKind)
{
    BareSource source;
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
    // 4 is the kind CountingSource serves; it gives 0 here because BareSource overrides no chunk
    // method. The stream is open for writing, yet it can be passed to setChunk, which returns
    // without reading.
    for (int kind : {0, 3, 4, 9}) {
        EXPECT_EQ(source.getChunkSize(kind), 0);
        EXPECT_EQ(source.getChunk(out, kind), 0);
        EXPECT_EQ(source.setChunk(out, kind), 0);
    }
    EXPECT_EQ(out.getStorage()->tell(), 0);
}

} // namespace
