/*
 * Checks a KolmProductImpl container with googletest cases, partly by calling it directly and
 * partly by feeding host blocks through a test binding. Binding::block loads the block's MIDI
 * events and calls processBlock, which leads to ReadingContainer::process; that override reads the
 * event queue first and then lets the base class run the engine with its core. The binding and
 * both readers share one queue position, so it has to be rewound between readers. Suspensions are
 * counted on the binding, and audio gets through to the container while the count is zero. Rig
 * builds the parts in the order they depend on each other.
 */
#include "Kolm/KolmProductImpl.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InterfaceBase_AB.h"
#include "Kolm/KolmApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "tests/Kolm/KolmAppTestDoubles.h"

namespace {

// A host binding with a list of MIDI events per host block and a transport
// record; it becomes the container's interface when the container is made.
class Binding : public InterfaceBase_AB
{
public:
    struct HostEvent
    {
        // Counted in the host's block; getEventAt converts it with hostFrameToInternal before
        // comparing.
        int32_t frame;
        uint8_t status, data1, data2;
    };

    Binding() : InterfaceBase_AB(nullptr) {}

    bool isPinDisabled(bool, int32_t) override { return false; }
    // Hands out one event per call, and only when its converted frame equals the frame asked for.
    // nextFrame reports where the event at the read position waits, even when the answer is false,
    // so a caller can skip ahead; -1 means the queue is used up. Events must be queued in frame
    // order, because one whose frame has already passed would never match and would hold back
    // those behind it.
    bool getEventAt(int32_t frame, EngineEvent_AB* event, int32_t, int32_t* nextFrame) override
    {
        *nextFrame = -1;
        if (readIndex >= events.size())
            return false;
        const HostEvent& h = events[readIndex];
        *nextFrame = hostFrameToInternal(h.frame);
        if (*nextFrame != frame)
            return false;
        *event = EngineEvent_AB::midi(h.status, h.data1, h.data2);
        // Advancing only after a match lets the caller ask again at the same frame and get a
        // second event there.
        ++readIndex;
        return true;
    }
    // Going back to the start lets the same events be read twice in a block, first by
    // ReadingContainer and then by the engine.
    void rewindHostEvents() override { readIndex = 0; }
    void getTimeInfo(VstTimeInfo* info) override { *info = time; }
    void releaseClient() override {}
    void setPinDisabled(bool, int32_t, bool) override {}

    void block(float** in, int32_t inCount, float** out, int32_t outCount, int32_t frames,
               std::vector<HostEvent> blockEvents = {})
    {
        events = std::move(blockEvents);
        // The position left by the previous block would skip events of the new list, so it is
        // reset before processBlock starts asking.
        readIndex = 0;
        processBlock(in, out, inCount, outCount, frames);
    }

    std::vector<HostEvent> events;
    std::size_t readIndex = 0;
    VstTimeInfo time{};
};

// The container with a reader in front of the engine: before each engine
// block it walks the queue frame by frame, as the engine's readers do, and
// records what it read and where.
class ReadingContainer : public KolmProductImpl
{
public:
    struct Read
    {
        int frame, type, channel, data1, data2;
    };

    using KolmProductImpl::KolmProductImpl;

    // Visits only the frames named by next. With events at 0, 17, 17 and 127, the loop reads at 0,
    // the failing call there sets next to 17, frames 1 to 16 are skipped, both events at 17 are
    // read, and next becomes 127. After the last event next is -1, which no frame equals, so the
    // rest of the block passes without queries. The base class runs afterwards, once the queue has
    // been recorded.
    void process(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                 int32_t frames) override
    {
        ++blocks;
        rewindEvents();
        int next = 0;
        for (int i = 0; i < frames; ++i) {
            if (i != next)
                continue;
            int type = 0, channel = 0, d1 = 0, d2 = 0;
            while (getNextMidiEvent(i, &type, &channel, &d1, &d2, &next))
                reads.push_back({i, type, channel, d1, d2});
        }
        KolmProductImpl::process(inputs, outputs, inputCount, outputCount, frames);
    }

    int blocks = 0;
    std::vector<Read> reads;
};

class RecordingRoot : public KolmProductImpl::Root
{
public:
    void setSampleRate(float rate) override { rates.push_back(rate); }
    void setFftSize(int32_t size) override { fftSizes.push_back(size); }
    void overlapChanged(int32_t overlap) override { overlaps.push_back(overlap); }

    std::vector<float> rates;
    std::vector<int32_t> fftSizes;
    std::vector<int32_t> overlaps;
};

// A container on a binding with a running engine and a pass-through core.
struct Rig
{
    // The engine has to exist before the core, whose constructor takes FFT size, overlap and
    // sample rate from it. Enabling processing comes last and lifts the one suspension the
    // container starts with.
    Rig()
    {
        EXPECT_TRUE(container.createEngine());
        core = std::make_unique<enginetest::Core>(container.getEngine());
        container.getEngine()->core = core.get();
        container.setProcessingEnabled(true);
    }
    // This body runs before the members are destroyed. The core, declared last, goes first while
    // the container and its engine are still alive, so the engine's pointer to it is cleared here.
    ~Rig()
    {
        if (container.getEngine())
            container.getEngine()->core = nullptr;
    }

    // Declared before the container, which takes its address, and therefore destroyed after it;
    // the container still changes the binding's suspend count on its way out.
    Binding binding;
    ReadingContainer container{&binding};
    std::unique_ptr<enginetest::Core> core;
};

constexpr int B = KolmProductImpl::engineBlock;

} // namespace

TEST(KolmProductImpl, StartsSuspendedAndConfiguresTheInterface)
{
    Binding binding;
    {
        // The inner scope ends the container's life while the binding can still be inspected.
        KolmProductImpl container(&binding);
        EXPECT_EQ(binding.getImp(), &container);
        EXPECT_EQ(container.getInterface(), &binding);
        EXPECT_EQ(binding.getSuspendCount(), 1);
        EXPECT_FALSE(binding.isProcessing());
        EXPECT_TRUE(binding.isRateConversionEnabled());
        EXPECT_TRUE(binding.isClippingOutputs());
        EXPECT_EQ(container.getEngine(), nullptr);
        EXPECT_FLOAT_EQ(container.currentSampleRate(), 44100.0f);
        // The answer is the argument that undoes the call. The count goes from 1 to 2 here, back
        // to 1 with the next line, and to 0 with the later enabling call, when processing starts.
        EXPECT_TRUE(container.setProcessingEnabled(false));
        EXPECT_FALSE(container.setProcessingEnabled(true));
        EXPECT_EQ(binding.getSuspendCount(), 1);
        container.setProcessingEnabled(true);
        EXPECT_TRUE(binding.isProcessing());
    }
    // The container leaves the interface suspended for good.
    EXPECT_EQ(binding.getSuspendCount(), 1);
}

// Starting from 0, the two suspensions raise the count to 2, and passing their answers back lowers
// it to 1 and then 0. The surplus enabling call must leave it at 0: if it went to -1, the
// suspension after it would only reach 0 and processing would go on.
TEST(KolmProductImpl, SuspensionsAreCountedAndUndoneByTheAnswer)
{
    Rig rig;
    EXPECT_TRUE(rig.binding.isProcessing());
    const bool first = rig.container.setProcessingEnabled(false);
    const bool second = rig.container.setProcessingEnabled(false);
    EXPECT_FALSE(rig.binding.isProcessing());
    rig.container.setProcessingEnabled(second);
    EXPECT_FALSE(rig.binding.isProcessing()) << "one suspension is still held";
    rig.container.setProcessingEnabled(first);
    EXPECT_TRUE(rig.binding.isProcessing());
    // Ending a suspension that nobody holds does not pile up credit.
    rig.container.setProcessingEnabled(true);
    rig.container.setProcessingEnabled(false);
    EXPECT_FALSE(rig.binding.isProcessing());
}

TEST(KolmProductImpl, AcceptsExactlyTheTwelveEngineRates)
{
    Binding binding;
    KolmProductImpl container(&binding);
    // Pairs of 44100 and 48000 multiplied by 1, 3/4, 2/3, 1/2, 1/3 and 1/4; for example 44100 *
    // 3/4 = 33075 and 48000 / 3 = 16000.
    const float accepted[] = {44100, 48000, 33075, 36000, 29400, 32000, 22050, 24000, 14700, 16000, 11025, 12000};
    for (float r : accepted)
        EXPECT_TRUE(container.acceptsSampleRate(r)) << r;
    // The near misses 44100.5 and 11024 show that a rate has to match exactly, with no rounding to
    // a neighbour.
    const float refused[] = {96000, 88200, 8000, 44100.5f, 0, -44100, 192000, 11024};
    for (float r : refused)
        EXPECT_FALSE(container.acceptsSampleRate(r)) << r;
}

TEST(KolmProductImpl, PinNamesAndCounts)
{
    Binding binding;
    KolmProductImpl container(&binding);
    struct Case
    {
        bool output;
        int32_t index;
        const char* expected;
    } cases[] = {{false, 0, "Input A"}, {false, 1, "Input B"}, {false, 2, "keep"}, {false, -1, "keep"},
                 {true, 0, "Out L"},    {true, 1, "Out R"},    {true, 2, "keep"},  {true, 15, "keep"}};
    for (const Case& c : cases) {
        // A marker that has to survive when the index is out of range, since the name is then left
        // unwritten.
        std::string name = "keep";
        if (c.output)
            container.getOutputPinName(c.index, &name);
        else
            container.getInputPinName(c.index, &name);
        EXPECT_EQ(name, c.expected) << c.output << " " << c.index;
    }
    EXPECT_EQ(container.getInputPinCount(), 2);
    EXPECT_EQ(container.getOutputPinCount(), 2);
}

TEST(KolmProductImpl, CreateEngineConfiguresItAndReplacesTheOldOne)
{
    Binding binding;
    KolmProductImpl container(&binding);
    // Set before there is an engine, this rate reaches the container but not the engine made next,
    // which starts at 44100 regardless.
    container.setSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(container.currentSampleRate(), 48000.0f);
    ASSERT_TRUE(container.createEngine());
    KolmApp* engine = container.getEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getOwner(), &container);
    EXPECT_FLOAT_EQ(engine->getSampleRate(), 44100.0f);
    EXPECT_EQ(engine->getBlockSize(), 128);
    EXPECT_EQ(engine->getFftChoiceIndex(), 1);
    EXPECT_FALSE(engine->isPowerOfTwoFft());
    // The engine's re-configurations hand back every suspension they took.
    EXPECT_EQ(binding.getSuspendCount(), 1);

    container.setSampleRate(22050.0f);
    EXPECT_FLOAT_EQ(engine->getSampleRate(), 22050.0f);
    // A second creation discards the 22050 set on the first engine. The engine is fetched again
    // below because the earlier pointer belongs to the replaced one.
    ASSERT_TRUE(container.createEngine());
    EXPECT_FLOAT_EQ(container.getEngine()->getSampleRate(), 44100.0f);
}

TEST(KolmProductImpl, NotificationsReachTheRootAndTheCore)
{
    Rig rig;
    RecordingRoot root;
    rig.container.setRoot(&root);
    KolmApp* engine = rig.container.getEngine();

    engine->setSampleRate(48000.0f);
    ASSERT_FALSE(root.rates.empty());
    EXPECT_FLOAT_EQ(root.rates.back(), 48000.0f);

    // Kept so that the test can prove choice 0 really changes the size; otherwise the notification
    // check would show nothing.
    const int32_t before = engine->getFftSize();
    engine->selectFftChoice(0, false);
    ASSERT_NE(engine->getFftSize(), before);
    ASSERT_FALSE(root.fftSizes.empty());
    EXPECT_EQ(root.fftSizes.back(), engine->getFftSize());

    engine->setOverlap(4);
    ASSERT_FALSE(root.overlaps.empty());
    EXPECT_EQ(root.overlaps.back(), 4);
    EXPECT_EQ(rig.core->getOverlap(), 4);

    // Without a root the notifications are dropped quietly.
    rig.container.setRoot(nullptr);
    rig.container.sampleRateChanged(44100.0f);
    rig.container.fftSizeChanged(512);
    rig.container.overlapChanged(2);
    // The one entry is the change to 4. The overlap of 2 was sent after the root was removed, so
    // it must not appear.
    EXPECT_EQ(root.overlaps.size(), 1u);
}

TEST(KolmProductImpl, MissingPinsAreReplacedSoTheEngineStillRuns)
{
    // The pin counts alone describe what is missing; the arrays below always hold two valid
    // pointers.
    struct Case
    {
        int32_t inputs, outputs;
    } cases[] = {{0, 2}, {1, 2}, {2, 0}, {2, 1}, {0, 0}};
    for (const Case& c : cases) {
        Rig rig;
        enginetest::Unit generator("gen");
        generator.renders = true;
        generator.value = 0.25f;
        generator.outputIndex = 1;
        enginetest::Unit mixer("mix");
        mixer.recordsInputs = true;
        rig.container.getEngine()->addGenerator(&generator);
        rig.container.getEngine()->addMixer(&mixer);

        std::vector<float> hostIn(2 * B, 0.5f);
        // 7.0 marks samples nobody has written, so finding it later in a connected output means
        // the container left a gap.
        std::vector<float> hostOut(2 * B, 7.0f);
        float* in[2] = {hostIn.data(), hostIn.data() + B};
        float* out[2] = {hostOut.data(), hostOut.data() + B};
        // Calling the container directly, with exactly one engine block each time, bypasses the
        // binding's buffering, so four calls give exactly four engine blocks.
        for (int k = 0; k < 4; ++k)
            rig.container.process(in, out, c.inputs, c.outputs, B);

        EXPECT_EQ(mixer.blocks, 4) << c.inputs << "/" << c.outputs;
        EXPECT_EQ(generator.blocks, 4);
        // Input A is the host's first buffer, or silence when it is missing.
        EXPECT_FLOAT_EQ(mixer.seenA, c.inputs >= 1 ? 0.5f : 0.0f) << c.inputs;
        // The generator overwrites input B before the mixer looks at it, so 0.25 is seen whether
        // the host supplied that pin or not.
        EXPECT_FLOAT_EQ(mixer.seenB, 0.25f);
        for (int32_t o = 0; o < c.outputs; ++o)
            for (int k = 0; k < B; ++k)
                ASSERT_TRUE(std::isfinite(out[o][k]) && out[o][k] != 7.0f) << o << " " << k;
        rig.container.getEngine()->core = nullptr;
    }
}

TEST(KolmProductImpl, WithoutHostInputsTheOutputsStillCarryTheSynthesizer)
{
    Rig rig;
    enginetest::Unit generator("gen");
    generator.renders = true;
    generator.value = 0.5f;
    generator.outputIndex = 0;
    rig.container.getEngine()->addGenerator(&generator);

    std::vector<float> left(B), right(B);
    float* out[2] = {left.data(), right.data()};
    // Summed over both channels, so the check doesn't depend on how the signal is spread between
    // them.
    double energy = 0.0;
    for (int k = 0; k < 40; ++k) {
        rig.binding.block(nullptr, 0, out, 2, B);
        for (int i = 0; i < B; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]));
            energy += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
    }
    // Leaves room below the 40 host blocks for buffering at the start.
    EXPECT_GT(generator.blocks, 30);
    // A loose bound: one channel at 0.5 for 128 frames already adds 0.25 * 128 = 32, so this asks
    // for real signal and not for a certain level.
    EXPECT_GT(energy, 1.0);
}

TEST(KolmProductImpl, EventsArriveAtTheirFramesThroughTheDriver)
{
    Rig rig;
    std::vector<float> inL(B, 0.0f), inR(B, 0.0f), outL(B), outR(B);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};

    // Fill the fixed-block ring's latency with empty blocks, then read.
    for (int k = 0; k < 2; ++k)
        rig.binding.block(in, 2, out, 2, B);
    rig.container.reads.clear();
    // Two events share frame 17 to check that both are delivered there and in queue order.
    rig.binding.block(in, 2, out, 2, B,
                      {{0, 0x90, 60, 100}, {17, 0x83, 61, 0}, {17, 0xB5, 7, 0xFF}, {127, 0xE1, 0x00, 0x40}});
    // Empty blocks push the events through the buffering until the engine block that holds them
    // has run.
    for (int k = 0; k < 2; ++k)
        rig.binding.block(in, 2, out, 2, B);

    struct Expected
    {
        // Type is the upper half of the status byte without its top bit, and channel is the lower
        // half: 0xB5 gives 3 and 5, 0xE1 gives 6 and 1. Data bytes come out signed, so 0xFF reads
        // as -1 while 0x40 stays 64.
        int type, channel, data1, data2;
    } expected[] = {{1, 0, 60, 100}, {0, 3, 61, 0}, {3, 5, 7, -1}, {6, 1, 0, 64}};
    ASSERT_EQ(rig.container.reads.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.container.reads[i].type, expected[i].type) << i;
        EXPECT_EQ(rig.container.reads[i].channel, expected[i].channel) << i;
        EXPECT_EQ(rig.container.reads[i].data1, expected[i].data1) << i;
        EXPECT_EQ(rig.container.reads[i].data2, expected[i].data2) << i;
    }
    // All four were in one engine block; their frames keep their spacing.
    const int base = rig.container.reads[0].frame;
    EXPECT_EQ(rig.container.reads[1].frame - base, 17);
    EXPECT_EQ(rig.container.reads[2].frame - base, 17);
    EXPECT_EQ(rig.container.reads[3].frame - base, 127);
    // The engine rewound the same queue and handed the events to the core.
    ASSERT_EQ(rig.core->midi.size(), 4u);
    EXPECT_EQ(rig.core->midi[2], (enginetest::Core::Midi{3, 5, 7, -1}));
    EXPECT_TRUE(rig.container.wasMidiReceived());
}

TEST(KolmProductImpl, SuspendedDriverKeepsTheEngineOut)
{
    Rig rig;
    // The outputs start at 3.0 so that the zeros expected below must have been written during the
    // suspended blocks.
    std::vector<float> inL(B, 0.5f), inR(B, 0.5f), outL(B, 3.0f), outR(B, 3.0f);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    const bool undo = rig.container.setProcessingEnabled(false);
    for (int k = 0; k < 3; ++k)
        rig.binding.block(in, 2, out, 2, B);
    EXPECT_EQ(rig.container.blocks, 0);
    for (float v : outL)
        ASSERT_EQ(v, 0.0f);
    rig.container.setProcessingEnabled(undo);
    for (int k = 0; k < 3; ++k)
        rig.binding.block(in, 2, out, 2, B);
    // Three blocks are enough to get past the buffering, but the exact number of engine blocks is
    // left open.
    EXPECT_GT(rig.container.blocks, 0);
}

TEST(KolmProductImpl, FftMenuListsTheBandCounts)
{
    Rig rig;
    PopupMenu_KGL menu;
    // Has to be gone after filling; the row count and the first row's text would both betray it.
    menu.addItem("stale", nullptr, 9);
    KolmProductImpl::fillFftChoiceMenu(&menu, rig.container.getEngine());
    KolmApp* engine = rig.container.getEngine();
    int expectedRows = 0;
    // Equivalent to a choice value below 64 / 79, about 0.81. A value of 0.0625 gives 64 / 0.0625
    // = 1024 and is listed, while 1.0 gives 64 and is left out.
    for (int32_t i = 0; i < engine->getFftChoiceCount(); ++i)
        if (128.0 / engine->getFftChoice(i) * 0.5 > 79.0)
            ++expectedRows;
    ASSERT_EQ(menu.getItemCount(), expectedRows);
    // Shorter numbers are padded with a leading space to four characters.
    const char* texts[] = {"1024", " 512", " 256", " 128"};
    // Stops the test before the loop could ask for rows that don't exist.
    ASSERT_GE(menu.getItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(menu.getItem(i)->text, texts[i]) << i;
        EXPECT_EQ(menu.getItem(i)->altText, texts[i]);
        EXPECT_EQ(menu.getItem(i)->id, 0);
    }
    // Row number and choice index have to agree, so a choice may only be left out behind the
    // selected one.
    EXPECT_EQ(menu.getSelectedIndex(), engine->getFftChoiceIndex());

    // Without an engine the menu is left as it was.
    PopupMenu_KGL untouched;
    untouched.addItem("keep", nullptr, 1);
    KolmProductImpl::fillFftChoiceMenu(&untouched, nullptr);
    ASSERT_EQ(untouched.getItemCount(), 1);
    EXPECT_EQ(untouched.getItem(0)->text, "keep");
}
