/*
 * Drives the InterfaceVST_AB plug-in wrapper the way a VST host would and checks both of its
 * sides: what reaches the engine and what is called back on the host. The fixture joins a Plug to
 * a recording engine, and Plug's host callback is fakeHost, which logs each call and answers from
 * a few globals. A typical test sets a sample rate, queues events with processEvents, runs a
 * block, then reads the engine's records or the output buffers. Because the globals outlive a
 * test, SetUp clears the log and resets the switches before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <array>
#include <functional>

#include "HostInterfaceDoubles.h"
#include "InterfaceVST_AB.h"

using abtest::RecordingEngine;

namespace {

// A host callback that records its calls and answers a few questions.
struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};
std::vector<HostCall> hostCalls;
// getTime hands out this object's address, so it must outlive the call. SetUp does not reset it,
// but it stays hidden while hostHasTime is false.
VstTimeInfo hostTime{};
bool hostHasTime = false;
VstIntPtr hostCanSizeWindow = 1;
// The overload tests use 2 for real-time processing and 4 for an offline bounce.
VstIntPtr hostProcessLevel = 2;

VstIntPtr fakeHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Logging comes before the switch, so questions answered with 0 are recorded too. The ptr
    // argument is left out of the record, which means tests can check only these four values.
    hostCalls.push_back({opcode, index, value, opt});
    switch (opcode) {
    case audioMasterOpcode::getTime:
        return hostHasTime ? reinterpret_cast<VstIntPtr>(&hostTime) : 0;
    case audioMasterOpcode::canDo:
        // Only "sizeWindow" can be granted; every other ability text gets 0. ptr is read as a C
        // string for this opcode, so it must not be null here.
        return std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? hostCanSizeWindow : 0;
    case audioMasterOpcode::getCurrentProcessLevel:
        return hostProcessLevel;
    default:
        return 0;
    }
}

class NamedEngine : public RecordingEngine
{
public:
    void getInputPinName(int32_t index, std::string* name) override
    {
        // Other pins leave the string untouched, which is how the pin test gets an empty label for
        // input 1.
        if (index == 0)
            *name = "Input A";
    }
    void getOutputPinName(int32_t index, std::string* name) override
    {
        if (index == 1)
            *name = "Out R";
    }
};

struct Plug : InterfaceVST_AB
{
    Plug() : InterfaceVST_AB(&fakeHost, 1, 4)
    {
        // Two pins each way match the two-pointer arrays that run() passes, and make index 2 the
        // first one out of range in the pin property test.
        setNumInputs(2);
        setNumOutputs(2);
    }
    // Lets a test keep the configuration lock across several run() calls, as if a configuration
    // change were in progress. Each holdLock needs its releaseLock, or later blocks stay silent.
    void holdLock() { lockConfiguration(); }
    void releaseLock() { unlockConfiguration(); }
};

int ioChangedCalls()
{
    // Counts since hostCalls was last cleared, so a test that wants the effect of one step takes
    // the difference between two counts.
    return static_cast<int>(std::count_if(hostCalls.begin(), hostCalls.end(),
                                          [](const HostCall& c) { return c.opcode == audioMasterOpcode::ioChanged; }));
}

struct VstFixture : ::testing::Test
{
    NamedEngine engine;
    Plug plug;
    // These 512 samples are the upper limit for the frames passed to run().
    std::vector<float> inL = std::vector<float>(512, 0.0f), inR = std::vector<float>(512, 0.0f);
    std::vector<float> outL = std::vector<float>(512, 0.0f), outR = std::vector<float>(512, 0.0f);

    void SetUp() override
    {
        // The plug member is built before SetUp runs, so any host call from its constructor is
        // dropped here and a test can count its own calls from zero.
        hostCalls.clear();
        hostHasTime = false;
        hostCanSizeWindow = 1;
        hostProcessLevel = 2;
        plug.setImp(&engine);
        engine.setInterface(&plug);
        // The 96 kHz tests depend on this: they expect the engine to run at half the host rate.
        plug.setRateConversionEnabled(true);
        engine.readEvents = true;
    }
    void run(VstInt32 frames)
    {
        // Every call starts at the beginning of the same buffers, so the output of the previous
        // block is overwritten. With 0 frames the pointers are still valid.
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        plug.processReplacing(in, out, frames);
    }
    static VstMidiEvent midi(VstInt32 delta, char status, char d1, char d2)
    {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = delta;
        e.midiData[0] = status;
        e.midiData[1] = d1;
        e.midiData[2] = d2;
        // Odd values that differ from one another and from zero, so a swapped or forgotten field
        // shows up in the SysEx test.
        e.noteLength = 77;
        e.detune = -5;
        e.noteOffVelocity = 33;
        return e;
    }
    // A VstEvents list of the given records (allocated longer, as hosts do).
    struct EventList
    {
        // Stores only the pointers, so the events must outlive the list. The bytes for list.size()
        // extra pointers come on top of sizeof(VstEvents), leaving room for every slot whatever
        // length the events array is declared with.
        explicit EventList(std::vector<VstEvent*> list)
            : storage(sizeof(VstEvents) + list.size() * sizeof(VstEvent*))
        {
            auto* ev = reinterpret_cast<VstEvents*>(storage.data());
            ev->numEvents = static_cast<VstInt32>(list.size());
            // Goes through a plain pointer because the index runs past the array length declared
            // in VstEvents.
            VstEvent** slots = &ev->events[0];
            for (std::size_t i = 0; i < list.size(); ++i)
                slots[i] = list[i];
        }
        VstEvents* get() { return reinterpret_cast<VstEvents*>(storage.data()); }
        std::vector<unsigned char> storage;
    };
};

TEST_F(VstFixture, SysExIsSkippedAndTheNoteArrivesAtItsFrame)
{
    plug.setHostSampleRate(44100);
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.deltaFrames = 5;
    // 0x91 does not fit a signed char, hence the cast. The check below expects the plain value
    // 0x91, so the byte must reach the engine without sign extension.
    VstMidiEvent note = midi(40, char(0x91), 60, 100);
    EventList list({&sysex, reinterpret_cast<VstEvent*>(&note)});
    plug.processEvents(list.get());
    run(128);
    ASSERT_EQ(engine.events.size(), 1u);
    const auto& seen = engine.events[0];
    // At 44100 no conversion is expected, so frame 40 stays 40. The SysEx entry at frame 5 comes
    // first in the list and must neither arrive nor shift the note.
    EXPECT_EQ(seen.frame, 40);
    EXPECT_EQ(seen.event.size, 40);
    EXPECT_EQ(seen.event.constant, 4);
    EXPECT_EQ(seen.event.kind, EngineEvent_AB::kindMidi);
    EXPECT_EQ(seen.event.data[0], 0x91);
    EXPECT_EQ(seen.event.data[1], 60);
    EXPECT_EQ(seen.event.data[2], 100);
    EXPECT_EQ(seen.event.data[3], 0);
    EXPECT_EQ(seen.event.noteLength, 77);
    EXPECT_EQ(seen.event.detune, -5);
    EXPECT_EQ(seen.event.noteOffVelocity, 33);
    // The list belonged to that block only.
    engine.events.clear();
    run(128);
    EXPECT_TRUE(engine.events.empty());
}

TEST_F(VstFixture, ManyEventsInOneBlockReachTheEngineAtTheirFrames)
{
    // Hosts allocate the list longer than the record declares; every entry
    // must be read, SysEx ones skipped, in the order of the list.
    plug.setHostSampleRate(44100);
    constexpr int notes = 300;
    std::vector<VstMidiEvent> midiEvents;
    std::vector<VstEvent> sysexEvents(notes / 10);
    // The list keeps pointers into this vector. Without the reserve, a push_back could reallocate
    // and leave the earlier pointers dangling.
    midiEvents.reserve(notes);
    std::vector<VstEvent*> list;
    for (int i = 0; i < notes; ++i) {
        // Frames rise by 1 and 2 in turn: 0, 1, 3, 4, 6. The last note, i = 299, lands on 299 +
        // 149 = 448, still inside the block of 512.
        midiEvents.push_back(midi(i + i / 2, char(i % 2 ? 0x80 : 0x90), char(i % 128), char(1 + i % 100)));
        list.push_back(reinterpret_cast<VstEvent*>(&midiEvents.back()));
        // True for i = 5, 15 up to 295, so i / 10 uses each of the 30 SysEx slots once. Each one
        // shares the frame of the note before it, and the list grows to 330 entries.
        if (i % 10 == 5) {
            VstEvent& sysex = sysexEvents[static_cast<std::size_t>(i / 10)];
            sysex.type = kVstSysExType;
            sysex.deltaFrames = i + i / 2;
            list.push_back(&sysex);
        }
    }
    EventList events(list);
    plug.processEvents(events.get());
    run(512);
    // One engine block of the full length shows that the events did not split the host block.
    ASSERT_EQ(engine.blockFrames, std::vector<int32_t>{512});
    ASSERT_EQ(engine.events.size(), static_cast<std::size_t>(notes));
    for (int i = 0; i < notes; ++i) {
        const auto& seen = engine.events[static_cast<std::size_t>(i)];
        EXPECT_EQ(seen.frame, i + i / 2) << i;
        EXPECT_EQ(seen.event.data[0], i % 2 ? 0x80 : 0x90) << i;
        EXPECT_EQ(seen.event.data[1], i % 128) << i;
        EXPECT_EQ(seen.event.data[2], 1 + i % 100) << i;
    }
}

TEST_F(VstFixture, EventTimesAreConvertedToTheInternalRate)
{
    // Runs once straight and once through fixed blocks of 128; both paths must convert event times
    // the same way.
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        engine.events.clear();
        plug.setFixedBlocks(fixed, 128, false);
        plug.setHostSampleRate(96000); // the engine runs at 48000, ratio 1/2
        ASSERT_EQ(plug.getInternalSampleRate(), 48000);
        VstMidiEvent note = midi(100, char(0x90), 64, 1);
        EventList list({reinterpret_cast<VstEvent*>(&note)});
        plug.processEvents(list.get());
        run(256);
        ASSERT_EQ(engine.events.size(), 1u);
        // Host frame 100 at 96000 is 100 * 48000 / 96000 = 50 at the internal rate.
        EXPECT_EQ(engine.events[0].frame, 50);
        // blockFrames is not cleared between the two passes, so the expected block is the latest
        // one recorded, not block 0.
        EXPECT_EQ(engine.events[0].block, static_cast<int>(engine.blockFrames.size()) - 1);
    }
}

TEST_F(VstFixture, QueuedParametersArriveAtFrameZeroInOrder)
{
    plug.setParameter(3, 0.25f);
    plug.setParameter(1, 0.75f);
    EngineEvent_AB e;
    int32_t next = 0;
    // A refused read must not consume anything: the next read at frame 0 still returns parameter
    // 3, the first one queued.
    EXPECT_FALSE(plug.getEventAt(5, &e, 4, &next)); // only at frame 0
    ASSERT_TRUE(plug.getEventAt(0, &e, 4, &next));
    EXPECT_EQ(e.kind, EngineEvent_AB::kindParameter);
    EXPECT_EQ(e.index, 3);
    EXPECT_EQ(e.value(), 0.25f);
    // Selector 0 reads the parameter queue just as 4 does, while selector 1 further down leaves it
    // alone. The events come out in the order they were set, not by index.
    ASSERT_TRUE(plug.getEventAt(0, &e, 0, &next));
    EXPECT_EQ(e.index, 1);
    EXPECT_EQ(e.value(), 0.75f);
    EXPECT_FALSE(plug.getEventAt(0, &e, 0, &next));
    // Once the queue is empty, the next frame is reported as -1.
    EXPECT_EQ(next, -1);
    // MIDI reads leave the parameter queue alone.
    plug.setParameter(2, 0.5f);
    EXPECT_FALSE(plug.getEventAt(0, &e, 1, &next));
    EXPECT_TRUE(plug.getEventAt(0, &e, 4, &next));
}

TEST_F(VstFixture, AccumulatingCallAddsAndScratchOnlyGrows)
{
    plug.setHostSampleRate(44100);
    const float half = 0.5f;
    engine.constantOutput = &half;
    plug.setBlockSize(512);
    // The smaller size must not shrink the scratch buffers, since the 512-frame process call below
    // is longer than the size announced last.
    plug.setBlockSize(256); // keeps the 512-sample scratch buffers
    std::fill(outL.begin(), outL.end(), 1.0f);
    std::fill(outR.begin(), outR.end(), 1.0f);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    plug.process(in, out, 512);
    EXPECT_EQ(outL[0], 1.5f);
    // 1.0 already in the buffer plus 0.5 from the engine. Checking sample 511 shows that the
    // addition covers the whole block and not just the first 256 samples.
    EXPECT_EQ(outR[511], 1.5f);
    // The replacing call replaces.
    plug.processReplacing(in, out, 512);
    EXPECT_EQ(outL[100], 0.5f);
    // Without scratch buffers the accumulating call replaces too.
    plug.releaseClient();
    std::fill(outL.begin(), outL.end(), 1.0f);
    plug.process(in, out, 512);
    EXPECT_EQ(outL[7], 0.5f);
}

TEST_F(VstFixture, DisabledOutputIsZeroedAndTheNextPinMovesUp)
{
    plug.setHostSampleRate(44100);
    engine.readEvents = false;
    std::fill(inL.begin(), inL.end(), 0.25f);
    // 9.0 is a value the engine would not produce here, so a zero on the left proves that the
    // wrapper cleared the disabled pin rather than skipping it.
    std::fill(outL.begin(), outL.end(), 9.0f);
    std::fill(outR.begin(), outR.end(), 9.0f);
    plug.setPinDisabled(true, 0, true);
    run(64);
    EXPECT_EQ(outL[10], 0.0f);
    // Only the left input carries 0.25, so finding it on the right output shows the shift.
    EXPECT_EQ(outR[10], 0.25f); // the engine's first output went to the host's second
}

TEST_F(VstFixture, SampleRateIsTruncatedAndBadRatesSilence)
{
    // Rounding would give 48001, so this tells truncation from rounding.
    plug.setSampleRate(48000.9f);
    EXPECT_EQ(plug.getHostSampleRate(), 48000);
    EXPECT_EQ(plug.getInternalSampleRate(), 48000);
    // Covers zero, a negative rate, not-a-number and a value far beyond the integer range. Each
    // must leave the plug not alive, and a good rate afterwards must bring it back.
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), 1e20f}) {
        plug.setSampleRate(bad);
        EXPECT_FALSE(plug.isAlive());
    }
    plug.setSampleRate(44100.0f);
    EXPECT_TRUE(plug.isAlive());
}

TEST_F(VstFixture, ResumeAsksForMidiAndGatesProcessing)
{
    EXPECT_FALSE(plug.isProcessing());
    plug.resume();
    EXPECT_TRUE(plug.isProcessing());
    ASSERT_FALSE(hostCalls.empty());
    EXPECT_EQ(hostCalls.back().opcode, audioMasterOpcode::wantMidi);
    EXPECT_EQ(hostCalls.back().value, 1);
    plug.suspend(true);
    EXPECT_FALSE(plug.isProcessing());
    // Lifts the suspension first; otherwise the check after the plain suspend() would pass without
    // that call having done anything. It shows that the default argument suspends.
    plug.suspend(false);
    plug.suspend();
    EXPECT_FALSE(plug.isProcessing());
}

TEST_F(VstFixture, TimeInfoIsCopiedOnlyWhenTheHostAnswers)
{
    VstTimeInfo out{};
    // A marker: if the host returns no time, the caller's struct must keep its old contents.
    out.tempo = 99.0;
    plug.getTimeInfo(&out);
    EXPECT_EQ(out.tempo, 99.0);
    ASSERT_FALSE(hostCalls.empty());
    EXPECT_EQ(hostCalls.back().opcode, audioMasterOpcode::getTime);
    EXPECT_EQ(hostCalls.back().value, 0xAE00);
    hostHasTime = true;
    hostTime.tempo = 140.0;
    hostTime.samplePos = 12345.0;
    hostTime.flags = 0x602;
    plug.getTimeInfo(&out);
    // Compares the whole struct, so a copy of only the fields set above would not be enough once
    // others differ.
    EXPECT_EQ(std::memcmp(&out, &hostTime, sizeof out), 0);
}

TEST_F(VstFixture, AutomateAndResizeTalkToTheHost)
{
    plug.automate(17, 0.375f);
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].opcode, audioMasterOpcode::automate);
    EXPECT_EQ(hostCalls[0].index, 17);
    EXPECT_EQ(hostCalls[0].opt, 0.375f);

    struct Case
    {
        bool vendorOnly;
        VstIntPtr canSize;
        std::vector<VstInt32> opcodes;
    };
    // Each row gives the exact order of host calls. The window is resized through sizeWindow only
    // after canDo says yes; a no ends the exchange there, without the vendorSpecific call.
    const Case cases[] = {
        {true, 1, {audioMasterOpcode::vendorSpecific}},
        {false, 1, {audioMasterOpcode::canDo, audioMasterOpcode::sizeWindow, audioMasterOpcode::vendorSpecific}},
        {false, 0, {audioMasterOpcode::canDo}},
    };
    for (const Case& c : cases) {
        hostCalls.clear();
        hostCanSizeWindow = c.canSize;
        plug.resizeWindow(c.vendorOnly, 300, 640);
        std::vector<VstInt32> opcodes;
        for (const HostCall& call : hostCalls) {
            opcodes.push_back(call.opcode);
            if (call.opcode == audioMasterOpcode::sizeWindow) {
                // The arguments cross over: the last one, 640, travels as the index and the middle
                // one, 300, as the value.
                EXPECT_EQ(call.index, 640);
                EXPECT_EQ(call.value, 300);
            }
            if (call.opcode == audioMasterOpcode::vendorSpecific) {
                EXPECT_EQ(call.index, 7389150);
                EXPECT_EQ(call.value, 0);
            }
        }
        EXPECT_EQ(opcodes, c.opcodes);
    }
}

TEST_F(VstFixture, CanDoAndPinProperties)
{
    struct Case
    {
        const char* text;
        VstInt32 answer;
    };
    for (const Case& c : {Case{"receiveVstEvents", 1}, Case{"receiveVstMidiEvent", 1}, Case{"sendVstEvents", 0},
                          Case{"", 0}}) {
        // canDo takes a writable char pointer, so each literal is copied into a string first.
        std::string text = c.text;
        EXPECT_EQ(plug.canDo(text.data()), c.answer) << c.text;
    }
    VstPinProperties p{};
    ASSERT_TRUE(plug.getInputProperties(0, &p));
    EXPECT_STREQ(p.label, "Input A");
    EXPECT_EQ(p.flags, 3);
    ASSERT_TRUE(plug.getInputProperties(1, &p));
    // p is reused, so the label from input 0 must be overwritten even though the engine gives pin
    // 1 no name.
    EXPECT_STREQ(p.label, "");
    ASSERT_TRUE(plug.getOutputProperties(1, &p));
    EXPECT_STREQ(p.label, "Out R");
    EXPECT_FALSE(plug.getInputProperties(2, &p));
    EXPECT_FALSE(plug.getOutputProperties(-1, &p));
}

// An engine side that reports a rate change's new delay from inside it, as
// the instrument's container does.
class NotifyingEngine : public RecordingEngine
{
public:
    void setSampleRate(float rate) override
    {
        RecordingEngine::setSampleRate(rate);
        // The report arrives while the wrapper is still inside its own rate change. The delay test
        // expects a single ioChanged from such a step all the same.
        latencyChanged();
    }
};

TEST_F(VstFixture, TheDelayIsReportedFromResumeOnAndEveryChangeIsTold)
{
    NotifyingEngine delaying;
    delaying.delayFrames = 300;
    plug.setImp(&delaying);
    delaying.setInterface(&plug);
    plug.setFixedBlocks(true, 128, false);
    plug.setHostSampleRate(44100);
    plug.setBlockSize(128);
    EXPECT_EQ(plug.getAeffect()->initialDelay, 0) << "nothing before the first resume";
    EXPECT_EQ(ioChangedCalls(), 0);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int32_t delay;
        bool told;
    };
    // The steps build on one another, so their order matters. Re-framing adds one fixed block of
    // 128: 300 + 128 = 428, and 500 + 128 = 628. At 96 kHz the internal delay doubles and the
    // converter adds 7, giving 2 * 628 + 7 = 1263. A host block of 256 is then exactly 128
    // internal frames, so re-framing drops out and 2 * 500 + 7 = 1007 remains.
    const Step steps[] = {
        {"resume", [&] { plug.resume(); }, 300, true},
        {"resume again", [&] { plug.resume(); }, 300, false},
        {"blocks of 512: re-framed", [&] { plug.setBlockSize(512); }, 428, true},
        {"blocks of 1024: the same", [&] { plug.setBlockSize(1024); }, 428, false},
        {"the engine's delay", [&] { delaying.delayFrames = 500; delaying.latencyChanged(); }, 628, true},
        {"96 kHz: converted 1:2 and re-framed", [&] { plug.setHostSampleRate(96000); }, 2 * 628 + 7, true},
        {"blocks of 256: converted straight", [&] { plug.setBlockSize(256); }, 2 * 500 + 7, true},
        {"suspended: still reported", [&] { plug.suspend(); plug.setBlockSize(512); }, 2 * 628 + 7, true},
        {"a rate without a usable internal rate", [&] { plug.setHostSampleRate(50000); }, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = ioChangedCalls();
        step.change();
        EXPECT_EQ(plug.getAeffect()->initialDelay, step.delay);
        // The host is told once when the delay changes and not at all when it stays the same.
        EXPECT_EQ(ioChangedCalls() - before, step.told ? 1 : 0);
    }
}

// Runs a host block with these MIDI events.
struct BlockEvents
{
    std::vector<VstMidiEvent> midi;
};

TEST_F(VstFixture, EventsOfSilentBlocksReachTheNextProcessedBlockInOrder)
{
    plug.setHostSampleRate(44100);
    plug.setFixedBlocks(true, 128, false);
    struct Silencer
    {
        const char* what;
        std::function<void()> on;
        std::function<void()> off;
        VstInt32 frames;
    };
    // Three ways for a host block to pass without reaching the engine. Each entry's off must undo
    // its on, since the same plug goes through all of them.
    const Silencer silencers[] = {
        {"suspended", [&] { plug.suspend(true); }, [&] { plug.suspend(false); }, 128},
        {"a configuration holds the lock", [&] { plug.holdLock(); }, [&] { plug.releaseLock(); }, 128},
        {"a block of no frames", [] {}, [] {}, 0},
    };
    for (const Silencer& silencer : silencers) {
        // 128 equals the fixed block and runs straight through; 100 has to be gathered into blocks
        // of 128.
        for (VstInt32 processed : {128, 100}) {
            SCOPED_TRACE(testing::Message() << silencer.what << ", then a block of " << processed);
            engine.events.clear();
            engine.blockFrames.clear();
            silencer.on();
            // A note that should have started is dropped, everything else kept.
            VstMidiEvent first[] = {midi(3, char(0x90), 60, 100), midi(10, char(0xB0), 7, 90),
                                    midi(20, char(0x80), 62, 0), midi(30, char(0x90), 64, 0)};
            EventList firstList({reinterpret_cast<VstEvent*>(&first[0]), reinterpret_cast<VstEvent*>(&first[1]),
                                 reinterpret_cast<VstEvent*>(&first[2]), reinterpret_cast<VstEvent*>(&first[3])});
            plug.processEvents(firstList.get());
            run(silencer.frames);
            // A second silent block follows, so the kept events must pile up across blocks instead
            // of the newer list replacing the older.
            VstMidiEvent second = midi(1, char(0x81), 65, 0);
            EventList secondList({reinterpret_cast<VstEvent*>(&second)});
            plug.processEvents(secondList.get());
            run(silencer.frames);
            silencer.off();
            EXPECT_TRUE(engine.events.empty());

            VstMidiEvent own = midi(5, char(0x90), 70, 100);
            EventList ownList({reinterpret_cast<VstEvent*>(&own)});
            plug.processEvents(ownList.get());
            // Four blocks of 100 make 400 frames, enough to fill at least three engine blocks of
            // 128 and so flush what was gathered.
            for (int i = 0; i < 4; ++i)
                run(processed);
            // Straight through the kept events come at frame 0 of the block;
            // re-framed at the first frame the block gathers. Either way the
            // block's own events follow them by their distance, and each
            // comes once.
            std::vector<std::array<int, 3>> seen;
            // Block number times 128 plus frame gives one running position, so the distance of 5
            // still holds if the block's own event falls into the next engine block.
            for (const auto& e : engine.events)
                seen.push_back({e.block * 128 + e.frame, e.event.data[0], e.event.data[1]});
            ASSERT_FALSE(seen.empty());
            // Taken from the first event seen because re-framing may place it anywhere in a block;
            // only the distances from it are fixed.
            const int base = seen.front()[0];
            const std::vector<std::array<int, 3>> expected = {
                {base, 0xB0, 7}, {base, 0x80, 62}, {base, 0x90, 64}, {base, 0x81, 65}, {base + 5, 0x90, 70}};
            EXPECT_EQ(seen, expected);
        }
    }
}

int64_t slowNow = 0;
int64_t slowClock()
{
    // Every reading is 10000000 later than the one before, so any measured block appears to take
    // at least that long, however fast the test runs.
    slowNow += 10000000;
    return slowNow;
}

TEST_F(VstFixture, OverloadGuardLeavesAnOfflineBounceAlone)
{
    plug.setHostSampleRate(44100);
    engine.readEvents = false;
    const float one = 1.0f;
    engine.constantOutput = &one;
    plug.setClock(&slowClock);
    plug.setOverloadGuard(true, 95);
    // The offline level goes first, so that muting from the real-time pass cannot carry over into
    // it.
    for (VstIntPtr level : {VstIntPtr(4), VstIntPtr(2)}) {
        hostProcessLevel = level;
        int silent = 0;
        for (int i = 0; i < 10; ++i) {
            // The engine puts out 1.0 and the buffer starts at 7.0, so a zero can only come from a
            // block the wrapper silenced.
            std::fill(outL.begin(), outL.end(), 7.0f);
            run(128);
            silent += outL[0] == 0.0f ? 1 : 0;
        }
        EXPECT_EQ(silent > 0, level != 4) << level;
    }
}

} // namespace

namespace {

int64_t guardNow = 0;
int64_t guardStep = 0;
int64_t guardClock()
{
    // Like slowClock, but with a step the test can change midway, to let the load drop.
    guardNow += guardStep;
    return guardNow;
}

TEST_F(VstFixture, ANoteOffInAnOverloadMutedBlockIsNotLost)
{
    plug.setHostSampleRate(44100);
    plug.setFixedBlocks(true, 128, false);
    plug.setClock(&guardClock);
    plug.setOverloadGuard(true, 95);
    hostProcessLevel = 2; // real time: the guard may mute
    guardStep = 10000000; // every block measures as overloaded
    VstMidiEvent on = midi(0, char(0x90), 60, 100);
    EventList onList({reinterpret_cast<VstEvent*>(&on)});
    plug.processEvents(onList.get());
    run(128);
    const std::size_t processedBefore = engine.blockFrames.size();
    run(128);
    run(128); // the second overloaded block in a row: muted from here on
    // Of the two runs above, only the first reached the engine.
    ASSERT_EQ(engine.blockFrames.size(), processedBefore + 1);

    VstMidiEvent off = midi(77, char(0x80), 60, 0);
    EventList offList({reinterpret_cast<VstEvent*>(&off)});
    plug.processEvents(offList.get());
    run(128);
    ASSERT_EQ(engine.blockFrames.size(), processedBefore + 1) << "the note-off's block is muted";
    guardStep = 1; // the load falls again
    int muted = 0;
    // The guard lets go after some number of blocks this test does not fix, so it runs until the
    // engine records another block. The limit of 1000 turns a guard that never lets go into a
    // failure instead of an endless loop.
    while (engine.blockFrames.size() == processedBefore + 1 && muted < 1000) {
        run(128);
        ++muted;
    }
    ASSERT_LT(muted, 1000);
    // The note-on from the first block and the kept note-off, with nothing repeated.
    ASSERT_EQ(engine.events.size(), 2u);
    EXPECT_EQ(engine.events[1].event.data[0], 0x80);
    EXPECT_EQ(engine.events[1].event.data[1], 60);
    // Frame 77 belonged to the muted block, so the late note-off comes at the start of the first
    // block processed again.
    EXPECT_EQ(engine.events[1].frame, 0);
    EXPECT_EQ(engine.events[1].block, static_cast<int>(engine.blockFrames.size()) - 1);
}

} // namespace
