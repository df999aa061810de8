/*
 * Checks how a ControlRateMatrix stores modulation amounts, adds them to plain values, saves and
 * restores them as a chunk, and reports modulation ranges. Fake sources supply block values set by
 * hand; fake destinations supply plain values and expose the accumulator row as the result. The
 * applying tests register sources, set amounts, rebuild the active lists, apply at a position and
 * read the outputs. That order matters, because in normal mode a new amount has no effect before a
 * rebuild. The chunk tests compare written bytes with hand-made ones and check what a read
 * consumes, stores and leaves alone.
 */
#include "Control Rate Modules/ControlRateMatrix.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A source whose block values the test sets directly.
class FakeSource : public ControlRateModule
{
public:
    explicit FakeSource(bool bipolar = true, int frames = 128) : bipolar_(bipolar)
    {
        // Has to run before any value is set, since it provides the buffer that setValue and
        // setSegment write to. 128 frames give two 64-sample segments and one extra value at the
        // end.
        setBlockSize(frames); // 3 values for 128 frames
        setOn(true);
    }
    void setOn(bool on) { enabled.store(on); }
    // The same value in every 64-sample segment.
    void setValue(float v)
    {
        for (int k = 0; k < valueCount; ++k)
            values[k] = v;
    }
    // There is no range check: k must be below valueCount, so 0 to 2 for the default block size.
    void setSegment(int k, float v) { values[k] = v; }

    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
    // Decides how the range queries read an amount: a bipolar source moves a target both ways, a
    // unipolar one only towards the amount's sign.
    bool isBipolar() const override { return bipolar_; }

private:
    bool bipolar_;
};

// A destination with `n` plain values.
class FakeDestination : public ControlRateMatrix
{
public:
    explicit FakeDestination(int n, int first = 0) : plain(n, 0.0f), first_(first)
    {
        // Runs after plain has its size, so numTargets already gives the final count when the row
        // is made. Without this row applyModulation does nothing and out has nothing to read.
        EXPECT_TRUE(createAccumulatorRow());
    }
    int numTargets() const override { return static_cast<int>(plain.size()); }
    void copyPlainParameters(ModulationRow* acc) override
    {
        // Puts the unmodulated values into the accumulator as the starting point of each
        // application. They go in unclamped, so a plain value of 1.5 depends on the matrix to
        // bring it down to 1.
        for (std::size_t t = 0; t < plain.size(); ++t)
            acc->setAmount(static_cast<uint32_t>(t), plain[t]);
    }
    // The target where the sweep of assignment mode begins. Targets before it get nothing from the
    // source being assigned.
    int firstTarget() const override { return first_; }

    // Holds the result of the latest applyModulation. It needs the accumulator row made by the
    // constructor.
    float out(int t) const { return getAccumulator()->getAmount(static_cast<uint32_t>(t)); }
    std::vector<float> outs() const
    {
        std::vector<float> v;
        for (std::size_t t = 0; t < plain.size(); ++t)
            v.push_back(out(static_cast<int>(t)));
        return v;
    }
    // The amount stored for a bipolar value a.
    void setBipolar(int t, float a, ControlRateModule* s) { setModulationAmount(t, a * 0.5f + 0.5f, s); }

    // Its length is the target count, so a test that assigns it keeps the length given to the
    // constructor, for which the rows were made.
    std::vector<float> plain;

private:
    int first_;
};

// Registers the sources in order, as the engine does for every destination.
void registerSources(std::vector<FakeSource*> sources, std::vector<ControlRateMatrix*> destinations)
{
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        // The index must be set before the row is added and must match the order of adding,
        // because the matrix finds a source's row by it. One source has the same index in every
        // destination.
        sources[i]->rowIndex = static_cast<int>(i);
        for (auto* d : destinations)
            d->addSourceRow(sources[i]);
    }
}

// ---------------------------------------------------------------- amounts

TEST(ModulationAmounts, GuiScaleIsStoredBipolar)
{
    // The stored amount is 2 * gui - 1, held to -1..1: 0.75 gives 0.5, while 1.2 would give 1.4
    // and is stored as 1.
    const struct
    {
        float gui, stored;
    } cases[] = {{0.75f, 0.5f}, {0.5f, 0.0f}, {1.2f, 1.0f}, {1.0f, 1.0f}, {0.0f, -1.0f},
                 {-0.3f, -1.0f}, {0.25f, -0.5f}, {0.6f, 0.2f}};
    FakeSource s;
    FakeDestination d(3);
    registerSources({&s}, {&d});
    for (const auto& c : cases)
    {
        d.setModulationAmount(1, c.gui, &s);
        EXPECT_NEAR(d.getModulationAmount(1, &s), c.stored, 1e-6f) << c.gui;
    }
    // A valid amount goes in first, so that ignoring the NaN (0.5 stays) can be told from storing
    // it as zero.
    d.setModulationAmount(1, 0.75f, &s);
    d.setModulationAmount(1, std::numeric_limits<float>::quiet_NaN(), &s); // ignored
    EXPECT_EQ(d.getModulationAmount(1, &s), 0.5f);
}

// An index alone must not give access to a row. arpSequencer carries index 0, which is a's row, so
// the matrix has to compare the row's source as well.
TEST(ModulationAmounts, BadTargetsAndForeignSourcesAreIgnored)
{
    FakeSource a, b, stranger, arpSequencer;
    FakeDestination d(4);
    registerSources({&a, &b}, {&d});
    stranger.rowIndex = -1;    // never registered
    arpSequencer.rowIndex = 0; // never registered, but with a valid-looking index
    d.setBipolar(2, 0.4f, &a);

    for (ControlRateModule* s : {static_cast<ControlRateModule*>(&stranger), static_cast<ControlRateModule*>(&arpSequencer),
                                 static_cast<ControlRateModule*>(nullptr)})
    {
        d.setModulationAmount(2, 1.0f, s);
        // a's row holds 0.4 for this target, so a lookup by index alone would return that for
        // arpSequencer instead of 0.
        EXPECT_EQ(d.getModulationAmount(2, s), 0.0f);
        float lo = 7.0f, hi = 7.0f;
        EXPECT_EQ(d.getSourceModulationRange(2, &lo, &hi, s, -1), -1);
        EXPECT_EQ(lo, 7.0f); // untouched
        EXPECT_EQ(hi, 7.0f);
        d.rebuildActiveLists(s, true); // must not put a's row into assignment mode
    }
    EXPECT_NEAR(d.getModulationAmount(2, &a), 0.4f, 1e-6f); // the first LFO's row is intact
    EXPECT_EQ(d.getModulationAmount(2, &b), 0.0f);

    for (int t : {-1, 4, 100})
    {
        d.setModulationAmount(t, 1.0f, &a);
        EXPECT_EQ(d.getModulationAmount(t, &a), 0.0f) << t;
    }

    // a's row still acts in normal mode only on target 2.
    d.plain = {0.5f, 0.5f, 0.5f, 0.5f};
    // Target 2 becomes 0.5 + 0.4 * 1 = 0.9. Comparing all four outputs also catches a rejected
    // write that landed on another target.
    a.setValue(1.0f);
    d.rebuildActiveLists(nullptr, false);
    d.applyModulation(0);
    EXPECT_EQ(d.outs(), (std::vector<float>{0.5f, 0.5f, 0.9f, 0.5f}));
}

TEST(ModulationAmounts, AmountsOfEveryRowAndColumnClearing)
{
    FakeSource s[3];
    FakeDestination d(2);
    registerSources({&s[0], &s[1], &s[2]}, {&d});
    d.setBipolar(1, 0.1f, &s[0]);
    d.setBipolar(1, -0.2f, &s[2]);
    d.setBipolar(0, 0.3f, &s[1]);

    float out[10];
    // The filler 9 shows that all ten slots are written, including those of the seven rows that do
    // not exist.
    std::fill(std::begin(out), std::end(out), 9.0f);
    d.getModulationAmounts(1, out);
    const float expected[10] = {0.1f, 0.0f, -0.2f, 0, 0, 0, 0, 0, 0, 0};
    for (int r = 0; r < 10; ++r)
        EXPECT_NEAR(out[r], expected[r], 1e-6f) << r;
    d.getModulationAmounts(5, out); // a bad target reads as no modulation
    for (float v : out)
        EXPECT_EQ(v, 0.0f);

    // Clears target 1 in every row. The amount of s[1] on target 0 must survive this and both
    // out-of-range calls.
    d.clearTargetColumn(1);
    for (auto& src : s)
        EXPECT_EQ(d.getModulationAmount(1, &src), 0.0f);
    EXPECT_NEAR(d.getModulationAmount(0, &s[1]), 0.3f, 1e-6f);
    d.clearTargetColumn(2); // out of range: nothing
    d.clearTargetColumn(-1);
    EXPECT_NEAR(d.getModulationAmount(0, &s[1]), 0.3f, 1e-6f);
}

// A matrix holds at most ten rows: the eleventh and twelfth source are turned away without
// disturbing the first ten, and a null source adds no row.
TEST(ModulationAmounts, RowsAreAddedForAtMostTenSources)
{
    std::vector<FakeSource> sources(12);
    FakeDestination d(1);
    d.addSourceRow(nullptr);
    EXPECT_EQ(d.getRowCount(), 0);
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        sources[i].rowIndex = static_cast<int>(i);
        d.addSourceRow(&sources[i]);
    }
    EXPECT_EQ(d.getRowCount(), 10);
    EXPECT_EQ(d.getRow(9)->getSource(), &sources[9]);
    EXPECT_EQ(d.getRow(10), nullptr);
    d.setModulationAmount(0, 1.0f, &sources[10]); // has no row: ignored
    EXPECT_EQ(d.getModulationAmount(0, &sources[10]), 0.0f);
}

// ---------------------------------------------------------------- applying

struct ApplyCase
{
    const char* what;
    float plain;
    // Amounts are on the bipolar scale -1..1 and go in through setBipolar. Source b has no switch
    // here and stays on.
    float amountA, valueA;
    bool onA;
    float amountB, valueB;
    // The plain value plus amount times value of each enabled source, clamped to 0..1 once at the
    // end.
    float expected;
};

// "sum clamped after both" fixes the order: 0.5 + 0.8 - 0.6 gives 0.7, whereas clamping after the
// first source would give 1.0 - 0.6 = 0.4.
const ApplyCase applyCases[] = {
    {"plain only", 0.3f, 0.0f, 0.7f, true, 0.0f, 0.0f, 0.3f},
    {"one source", 0.5f, 0.3f, 0.5f, true, 0.0f, 0.0f, 0.65f},
    {"clamped above", 0.9f, 0.5f, 0.4f, true, 0.0f, 0.0f, 1.0f},
    {"clamped below", 0.2f, -0.5f, 0.8f, true, 0.0f, 0.0f, 0.0f},
    {"negative source value", 0.5f, 0.25f, -1.0f, true, 0.0f, 0.0f, 0.25f},
    {"source value 0 adds nothing", 0.4f, 1.0f, 0.0f, true, 0.0f, 0.0f, 0.4f},
    {"disabled source adds nothing", 0.4f, 1.0f, 1.0f, false, 0.0f, 0.0f, 0.4f},
    {"two sources add up", 0.5f, 0.2f, 1.0f, true, -0.1f, 0.5f, 0.65f},
    {"sum clamped after both", 0.5f, 0.8f, 1.0f, true, -0.6f, 1.0f, 0.7f},
    {"plain above 1 is clamped too", 1.5f, 0.0f, 0.0f, true, 0.0f, 0.0f, 1.0f},
};

TEST(ApplyModulation, AddsAmountTimesValueAndClamps)
{
    for (const auto& c : applyCases)
    {
        // New sources and a new destination for each case, so no amount or active list carries
        // over.
        FakeSource a, b;
        FakeDestination d(3);
        registerSources({&a, &b}, {&d});
        d.plain = {c.plain, 0.25f, 0.75f};
        d.setBipolar(0, c.amountA, &a);
        d.setBipolar(0, c.amountB, &b);
        a.setValue(c.valueA);
        a.setOn(c.onA);
        b.setValue(c.valueB);
        d.rebuildActiveLists(nullptr, false);
        d.applyModulation(0);
        EXPECT_NEAR(d.out(0), c.expected, 1e-6f) << c.what;
        EXPECT_EQ(d.out(1), 0.25f) << c.what; // untouched targets keep their plain values
        EXPECT_EQ(d.out(2), 0.75f) << c.what;
    }
}

TEST(ApplyModulation, ReadsTheSegmentOfThePosition)
{
    FakeSource s(true, 128); // segments 0..63, 64..127 and the extra last one
    FakeDestination d(1);
    registerSources({&s}, {&d});
    d.plain = {0.5f};
    d.setBipolar(0, 0.5f, &s);
    s.setSegment(0, 0.2f);
    s.setSegment(1, -0.4f);
    s.setSegment(2, 0.6f);
    // One rebuild serves every position below. Each application starts again from the plain
    // values, so results do not pile up from one position to the next.
    d.rebuildActiveLists(nullptr, false);
    // The segment is position / 64, held to the first and last: position 64 reads -0.4 and gives
    // 0.5 - 0.5 * 0.4 = 0.3. Position -5 uses segment 0 and 10000 the extra one.
    const struct
    {
        int position;
        float expected;
    } cases[] = {{0, 0.6f}, {63, 0.6f}, {64, 0.3f}, {127, 0.3f}, {128, 0.8f}, {10000, 0.8f}, {-5, 0.6f}};
    for (const auto& c : cases)
    {
        d.applyModulation(c.position);
        EXPECT_NEAR(d.out(0), c.expected, 1e-6f) << c.position;
    }
}

TEST(ApplyModulation, SourceWithoutValuesAddsNothing)
{
    FakeSource s(true, 64);
    FakeDestination d(1);
    registerSources({&s}, {&d});
    // Done after registering, so the row and its amount remain while the source, still on, has
    // nothing to read.
    s.setBlockSize(-1); // no value buffer
    d.plain = {0.5f};
    d.setBipolar(0, 1.0f, &s);
    d.rebuildActiveLists(nullptr, false);
    d.applyModulation(0);
    EXPECT_EQ(d.out(0), 0.5f);
}

// A source that is on but never got a value buffer (its block size was never
// set, or the buffer could not be allocated).
class UnbufferedSource : public ControlRateModule
{
public:
    // Enabled without any call to setBlockSize, so only the missing buffer can keep this source
    // from acting.
    UnbufferedSource() { enabled.store(true); }
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
};

TEST(ApplyModulation, EnabledSourceWithoutABufferAddsNothing)
{
    UnbufferedSource bare;
    FakeSource live;
    FakeDestination d(2);
    // The indices are set by hand because registerSources takes FakeSource pointers only.
    bare.rowIndex = 0;
    live.rowIndex = 1;
    d.addSourceRow(&bare);
    d.addSourceRow(&live);
    d.plain = {0.5f, 0.5f};
    d.setBipolar(0, 1.0f, &bare);
    d.setBipolar(1, 0.25f, &live);
    live.setValue(1.0f);
    d.rebuildActiveLists(nullptr, false);
    for (int position : {0, 63, 64, 1000, -1})
    {
        EXPECT_EQ(bare.valueAt(position), 0.0f) << position;
        d.applyModulation(position);
        EXPECT_EQ(d.out(0), 0.5f) << position;
        // The live source stands in the row after the bare one, so 0.5 + 0.25 shows that a row
        // without a buffer is skipped and does not end the pass.
        EXPECT_NEAR(d.out(1), 0.75f, 1e-6f) << position;
    }
}

TEST(ApplyModulation, NewAmountsActOnlyAfterARebuild)
{
    FakeSource s;
    FakeDestination d(2);
    registerSources({&s}, {&d});
    d.plain = {0.5f, 0.5f};
    s.setValue(1.0f);

    d.setBipolar(0, 0.2f, &s);
    // The amount is stored by now, but the active list still dates from before it, so both outputs
    // keep their plain values.
    d.applyModulation(0);
    EXPECT_EQ(d.outs(), (std::vector<float>{0.5f, 0.5f})); // not yet in the active list
    d.rebuildActiveLists(nullptr, false);
    d.applyModulation(0);
    EXPECT_NEAR(d.out(0), 0.7f, 1e-6f);

    // Changing an active amount acts at once; a new target waits for a rebuild.
    d.setBipolar(0, 0.4f, &s);
    d.setBipolar(1, 0.3f, &s);
    d.applyModulation(0);
    // Target 0 was already listed, so the new amount is read directly: 0.5 + 0.4. Target 1 has its
    // 0.3 stored but is not in the list yet.
    EXPECT_NEAR(d.out(0), 0.9f, 1e-6f);
    EXPECT_EQ(d.out(1), 0.5f);
    d.rebuildActiveLists(nullptr, false);
    d.applyModulation(0);
    EXPECT_NEAR(d.out(1), 0.8f, 1e-6f);
}

TEST(ApplyModulation, AssignmentModeSweepsFromTheFirstTarget)
{
    // 7 targets (not a multiple of the sweep's four), sweep from target 2.
    FakeSource a, b;
    FakeDestination d(7, 2);
    registerSources({&a, &b}, {&d});
    d.plain = std::vector<float>(7, 0.5f);
    a.setValue(1.0f);
    b.setValue(1.0f);
    // b's amount is put into its sparse list before the mode is switched on, to show that b goes
    // on acting while a is being assigned.
    d.setBipolar(0, 0.1f, &b);
    d.rebuildActiveLists(nullptr, false);

    d.rebuildActiveLists(&a, true); // assignment mode for a
    for (int t = 0; t < 7; ++t)
        d.setBipolar(t, 0.01f * (t + 1), &a); // edited while the mode is on: at once
    d.applyModulation(0);
    // Targets 0 and 1 lie before the sweep, so a's 0.01 and 0.02 are left out: target 0 has only
    // b's 0.1 and target 1 its plain value. From target 2 on a adds 0.03 to 0.07.
    std::vector<float> expected = {0.6f, 0.5f};
    for (int t = 2; t < 7; ++t)
        expected.push_back(0.5f + 0.01f * (t + 1));
    for (int t = 0; t < 7; ++t)
        EXPECT_NEAR(d.out(t), expected[t], 1e-6f) << t;

    // Off again: back to the sparse lists, now holding every non-zero amount.
    d.rebuildActiveLists(nullptr, true);
    d.applyModulation(0);
    // a's amounts on the first two targets count now: 0.5 + 0.1 + 0.01 = 0.61 and 0.5 + 0.02 =
    // 0.52.
    EXPECT_NEAR(d.out(0), 0.61f, 1e-6f);
    EXPECT_NEAR(d.out(1), 0.52f, 1e-6f);
    for (int t = 2; t < 7; ++t)
        EXPECT_NEAR(d.out(t), expected[t], 1e-6f) << t;

    // A source given without the mode rebuilds only its own sparse list.
    d.setBipolar(1, 0.0f, &a);
    // Target 1 loses a's amount and gains b's. With only a's list rebuilt the result is 0.5;
    // rebuilding b's as well would give 0.7.
    d.setBipolar(1, 0.2f, &b);
    d.rebuildActiveLists(&a, false);
    d.applyModulation(0);
    EXPECT_NEAR(d.out(1), 0.5f, 1e-6f); // b's new amount waits for its own rebuild
}

TEST(ApplyModulation, WithoutAnAccumulatorNothingHappens)
{
    // Never creates an accumulator row. The counter shows that applyModulation returns before it
    // even asks for the plain values.
    struct Bare : ControlRateMatrix
    {
        int numTargets() const override { return 2; }
        void copyPlainParameters(ModulationRow*) override { ++copies; }
        int copies = 0;
    } bare;
    FakeSource s;
    bare.addSourceRow(&s);
    bare.applyModulation(0);
    EXPECT_EQ(bare.copies, 0);
    EXPECT_EQ(bare.getAccumulator(), nullptr);
}

// The editor switches assignment mode and edits amounts on its thread while
// the audio thread applies modulation; every result must be one of the two
// the lists allow, and nothing may be torn or overrun.
TEST(ApplyModulation, RebuildsWhileTheAudioThreadApplies)
{
    FakeSource s;
    FakeDestination d(9);
    registerSources({&s}, {&d});
    d.plain = std::vector<float>(9, 0.5f);
    s.setValue(1.0f);
    d.setBipolar(4, 0.4f, &s);
    d.rebuildActiveLists(nullptr, false);

    std::atomic<bool> stop{false};
    std::thread gui([&] {
        // Four rounds cover each pairing of assignment mode on or off with target 7 at 0 or 0.4.
        // Target 4 keeps its 0.4 throughout.
        for (int n = 0; n < 20000; ++n)
        {
            d.rebuildActiveLists(&s, (n & 1) != 0);
            d.setBipolar(7, (n & 2) ? 0.4f : 0.0f, &s);
            d.rebuildActiveLists(nullptr, false);
        }
        stop.store(true);
    });
    long bad = 0;
    long steps = 0;
    // Goes on for at least 1000 steps even if the other thread has finished before this loop gets
    // going.
    while (!stop.load() || steps < 1000)
    {
        d.applyModulation(0);
        for (int t = 0; t < 9; ++t)
        {
            const float v = d.out(t);
            // Targets 4 and 7 may show the plain 0.5 or the modulated 0.9, as a list may be caught
            // before or after a change. An amount added twice would reach 1.3, be clamped to 1.0
            // and count as bad. The other targets have no amount and must stay at 0.5.
            const bool ok = (t == 4 || t == 7) ? (v == 0.5f || std::fabs(v - 0.9f) < 1e-6f) : v == 0.5f;
            bad += !ok;
        }
        ++steps;
    }
    // Joined before the matrix and the source go out of scope, since the thread uses both by
    // reference.
    gui.join();
    EXPECT_EQ(bad, 0);
}

// ---------------------------------------------------------------- chunk

std::vector<uint8_t> bytesOf(MemoryStream_GP& stream)
{
    const auto* b = stream.getMemoryStorage().getBuffer();
    // Only the bytes up to the write position belong to the chunk; the buffer itself may be
    // larger. Call this before anything moves that position.
    return std::vector<uint8_t>(b, b + stream.getStorage()->tell());
}

std::vector<uint8_t> writeMods(const ControlRateMatrix& m, uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP stream;
    EXPECT_TRUE(stream.create(3, 64, 64));
    // The byte order must be set before writing, as it governs the count and all amounts.
    stream.setByteOrder(order);
    m.getModsChunk(stream);
    return bytesOf(stream);
}

struct ReadResult
{
    // The answer of setModsChunk: true only for the v1.0 form. A failed read gives false as well,
    // so false does not mean success.
    bool earlier;
    // The storage position after the read, which tells where an enclosing reader would continue.
    int consumed;
};

ReadResult readMods(ControlRateMatrix& m, const std::vector<uint8_t>& bytes, uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP stream;
    stream.open(1, bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.setByteOrder(order);
    const bool earlier = m.setModsChunk(stream);
    return {earlier, stream.getStorage()->tell()};
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first whatever the machine's own order, to match the writer's default: 4 becomes
    // 04 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}

std::vector<uint8_t> header(const char* text)
{
    // One length byte and the text without its terminating zero: "SynthModsChunkv1.1" has 18
    // characters and takes 19 bytes. The text must be shorter than 256 characters.
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(std::strlen(text)));
    for (const char* c = text; *c; ++c)
        out.push_back(static_cast<uint8_t>(*c));
    return out;
}

class ModsChunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both matrices share the same sources and row order, so amounts read into target can be
        // compared directly with those of source.
        registerSources({&s[0], &s[1], &s[2]}, {&source, &target});
        source.setBipolar(0, 0.5f, &s[0]);
        source.setBipolar(3, -0.25f, &s[0]);
        source.setBipolar(1, 1.0f, &s[2]);
        source.setBipolar(2, -1.0f, &s[1]);
        // source has no amount in this place, so after a good read it must be gone and after a bad
        // one still there.
        target.setBipolar(2, 0.75f, &s[2]); // the state bad input must keep
    }
    std::vector<float> amountsOf(const ControlRateMatrix& m)
    {
        // Twelve values, one source after another with its four targets, so two matrices can be
        // compared in one step.
        std::vector<float> v;
        for (auto& src : s)
            for (int t = 0; t < 4; ++t)
                v.push_back(m.getModulationAmount(t, &src));
        return v;
    }

    // Declared before the destinations and so destroyed after them, which keeps the sources alive
    // as long as the rows that point to them.
    FakeSource s[3];
    FakeDestination source{4};
    FakeDestination target{4};
};

TEST_F(ModsChunk, SizeIsOneByteLessThanWritten)
{
    EXPECT_EQ(source.getModsChunkSize(), 22 + 40 * 4);
    const auto bytes = writeMods(source);
    // 19 header bytes, 4 for the target count and ten rows of four floats: 183 in all.
    ASSERT_EQ(bytes.size(), 23u + 40u * 4u);
    for (int n : {1, 6, 57})
    {
        FakeDestination d(n);
        EXPECT_EQ(d.getModsChunkSize(), 22 + 40 * n) << n;
        EXPECT_EQ(writeMods(d).size(), 23u + 40u * n) << n;
    }
}

TEST_F(ModsChunk, WritesHeaderCountAndTenRows)
{
    const auto bytes = writeMods(source);
    std::vector<uint8_t> expected = header("SynthModsChunkv1.1");
    putU32(expected, 4);
    // One line per source in row order, each with its four targets, as SetUp assigned them.
    const float rows[3][4] = {{0.5f, 0, 0, -0.25f}, {0, 0, -1.0f, 0}, {0, 1.0f, 0, 0}};
    for (int r = 0; r < 10; ++r)
        for (int t = 0; t < 4; ++t)
            putFloat(expected, r < 3 ? rows[r][t] : 0.0f); // missing rows as zeros
    EXPECT_EQ(bytes, expected);
}

TEST_F(ModsChunk, RoundTripsInBothByteOrders)
{
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian})
    {
        // Starts without any amount, so everything that matches afterwards came out of the chunk.
        FakeDestination copy(4);
        registerSources({&s[0], &s[1], &s[2]}, {&copy});
        const auto bytes = writeMods(source, order);
        const ReadResult r = readMods(copy, bytes, order);
        EXPECT_FALSE(r.earlier);
        EXPECT_EQ(r.consumed, static_cast<int>(bytes.size()));
        EXPECT_EQ(amountsOf(copy), amountsOf(source));
    }
}

TEST_F(ModsChunk, ReadsTheEarlierFormWithoutACount)
{
    std::vector<uint8_t> bytes = header("SynthModsChunkv1.0");
    // Without a count the amounts start right after the header. The reader has to consume ten rows
    // even though three sources are registered, and the 0.9 of the other seven must not turn up
    // anywhere.
    for (int r = 0; r < 10; ++r)
        for (int t = 0; t < 4; ++t)
            putFloat(bytes, r < 3 ? 0.1f * (r + 1) + 0.01f * t : 0.9f); // rows 3..9 exist only in the data
    bytes.push_back(0xEE); // not part of the chunk
    const ReadResult r = readMods(target, bytes);
    EXPECT_TRUE(r.earlier);
    // 19 header bytes and 40 floats. The trailing 0xEE stays unread for whatever follows the
    // chunk.
    EXPECT_EQ(r.consumed, 19 + 160);
    for (int row = 0; row < 3; ++row)
        for (int t = 0; t < 4; ++t)
            EXPECT_FLOAT_EQ(target.getModulationAmount(t, &s[row]), 0.1f * (row + 1) + 0.01f * t);
}

TEST_F(ModsChunk, StoredCountIsIgnored)
{
    auto bytes = writeMods(source);
    // Byte 19 is the low byte of the little-endian count, right behind the header. A reader that
    // trusted it would look for 360 bytes of amounts where 160 follow.
    bytes[19] = 9; // claims 9 targets; the destination's own 4 rule
    const ReadResult r = readMods(target, bytes);
    EXPECT_FALSE(r.earlier);
    EXPECT_EQ(r.consumed, static_cast<int>(bytes.size()));
    EXPECT_EQ(amountsOf(target), amountsOf(source));
}

TEST_F(ModsChunk, AmountsActOnceTheActiveListsAreRebuilt)
{
    target.plain = {0.5f, 0.5f, 0.5f, 0.5f};
    s[0].setValue(0.5f);
    readMods(target, writeMods(source));
    target.applyModulation(0);
    EXPECT_EQ(target.out(0), 0.5f); // the reader rebuilt nothing
    target.rebuildActiveLists(nullptr, false);
    target.applyModulation(0);
    // Source 0 has the value 0.5, so its amounts count by half: 0.5 + 0.5 * 0.5 = 0.75 on target 0
    // and 0.5 - 0.25 * 0.5 = 0.375 on target 3.
    EXPECT_NEAR(target.out(0), 0.75f, 1e-6f);
    EXPECT_NEAR(target.out(3), 0.375f, 1e-6f);
}

TEST_F(ModsChunk, DamagedAmountsBecomeNoModulation)
{
    std::vector<uint8_t> bytes = header("SynthModsChunkv1.1");
    putU32(bytes, 4);
    // Infinities must become 0 like the NaN and not be clamped to 1 or -1. The 0.5 beside them
    // shows that one damaged amount does not cost the others.
    const float odd[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 0.5f};
    for (int r = 0; r < 10; ++r)
        for (int t = 0; t < 4; ++t)
            putFloat(bytes, odd[t]);
    readMods(target, bytes);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(target.getModulationAmount(t, &s[0]), 0.0f) << t;
    EXPECT_EQ(target.getModulationAmount(3, &s[0]), 0.5f);
}

TEST_F(ModsChunk, BadInputKeepsEveryAmount)
{
    const auto good = writeMods(source);
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto withHeader = [&](const char* text) {
        auto bytes = header(text);
        // Leaves out the 19 header bytes of the good chunk but keeps its count and amounts, so the
        // header text alone decides the result.
        bytes.insert(bytes.end(), good.begin() + 19, good.end());
        return bytes;
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // An upper limit, not an exact position, since a reader may give up early. With a foreign
        // header it must not go past that header: 13 bytes for "QD MIDI v1.0".
        int consumedAtMost;
    } cases[] = {
        {"empty", {}, 0},
        {"header cut", cut(10), 10},
        {"count missing", cut(19), 19},
        {"count cut", cut(21), 21},
        {"amounts cut", cut(100), 100},
        {"last byte missing", cut(good.size() - 1), static_cast<int>(good.size())},
        {"other version", withHeader("SynthModsChunkv1.2"), 19},
        {"letter case", withHeader("synthmodschunkv1.1"), 19},
        {"another chunk", withHeader("QD MIDI v1.0"), 13},
        {"length byte past the end", {60, 'S', 'y'}, 3},
    };
    // Taken once, as the same target goes through all cases and none may change it.
    const auto before = amountsOf(target);
    for (const auto& c : cases)
    {
        const ReadResult r = readMods(target, c.bytes);
        EXPECT_FALSE(r.earlier) << c.what;
        EXPECT_LE(r.consumed, c.consumedAtMost) << c.what;
        // The chunk cut at 100 bytes still holds the first four rows complete, so the reader must
        // not store any amount before it has all of them.
        EXPECT_EQ(amountsOf(target), before) << c.what;
    }
}

// The answer only tells the two formats apart, so a chunk cut off must show
// in the storage for the enclosing reader to report it.
TEST_F(ModsChunk, DataEndingEarlyLeavesTheStorageInError)
{
    const auto good = writeMods(source);
    std::vector<uint8_t> earlier = header("SynthModsChunkv1.0");
    // All 40 amounts are 0.125, which differs from the 0.75 set below, so a partly stored chunk
    // would show.
    for (int i = 0; i < 40; ++i)
        putFloat(earlier, 0.125f);
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool failed;
    } cases[] = {
        {"whole chunk", good, false},
        {"whole earlier chunk", earlier, false},
        {"amounts cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), true},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
        {"earlier chunk cut", std::vector<uint8_t>(earlier.begin(), earlier.end() - 4), true},
    };
    for (const auto& c : cases)
    {
        FakeDestination d(4);
        registerSources({&s[0], &s[1], &s[2]}, {&d});
        d.setBipolar(2, 0.75f, &s[2]);
        const auto before = amountsOf(d);
        MemoryStream_GP stream;
        // Opened here and not through readMods, because the storage state has to be looked at
        // after the read.
        stream.open(1, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        d.setModsChunk(stream);
        EXPECT_EQ(stream.getStorage()->getState() == Storage_GP::kStateError, c.failed) << c.what;
        if (c.failed)
        {
            EXPECT_EQ(amountsOf(d), before) << c.what;
        }
    }
}

TEST_F(ModsChunk, ReadInTheSwappedOrderStaysInRange)
{
    // Data written little-endian but read as big-endian cannot be told from
    // good data by its shape; it must still never push a value out of 0..1.
    readMods(target, writeMods(source), Stream_GP::kBigEndian);
    target.plain = {0.5f, 0.5f, 0.5f, 0.5f};
    // With every source at 1 the amounts act in full, which is the hardest case for the clamp.
    for (auto& src : s)
        src.setValue(1.0f);
    target.rebuildActiveLists(nullptr, false);
    target.applyModulation(0);
    for (float v : target.outs())
    {
        // Both comparisons are false for a NaN, so they also fail if one gets through to the
        // output.
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

// ---------------------------------------------------------------- ranges

TEST(ModulationRange, SumsEveryRowByPolarity)
{
    FakeSource bi(true), uni(false), bi2(true);
    FakeDestination d(2);
    registerSources({&bi, &uni, &bi2}, {&d});

    d.setBipolar(0, 0.3f, &bi);
    d.setBipolar(0, -0.2f, &uni);
    float lo = -9, hi = -9;
    d.getModulationRange(0, &lo, &hi);
    // lo and hi are distances, not positions. The bipolar 0.3 counts on both sides and the
    // unipolar -0.2 only below: 0.3 + 0.2 = 0.5 down and 0.3 up.
    EXPECT_NEAR(lo, 0.5f, 1e-6f);
    EXPECT_NEAR(hi, 0.3f, 1e-6f);

    // Upper is capped at 1, lower is not capped above.
    d.setBipolar(1, 0.8f, &bi);
    d.setBipolar(1, 0.7f, &bi2);
    d.getModulationRange(1, &lo, &hi);
    // Both sources are bipolar, so 0.8 + 0.7 = 1.5 applies to each side, but only the upper one is
    // cut to 1.
    EXPECT_NEAR(lo, 1.5f, 1e-6f);
    EXPECT_EQ(hi, 1.0f);

    // A bad target sets both results to zero, whereas getSourceModulationRange leaves them
    // untouched for a source it does not know.
    d.getModulationRange(2, &lo, &hi); // bad target
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
}

TEST(ModulationRange, OneSource)
{
    FakeSource bi(true), uni(false);
    FakeDestination d(1);
    registerSources({&bi, &uni}, {&d});
    const struct
    {
        FakeSource* s;
        float amount, lower, upper;
    } cases[] = {
        {&bi, -0.4f, 0.4f, 0.4f}, {&bi, 0.6f, 0.6f, 0.6f},
        {&uni, -0.4f, 0.4f, 0.0f}, {&uni, 0.6f, 0.0f, 0.6f},
    };
    // Each case overwrites its source's amount on the one target. The other source's amount may
    // stay, since only the row asked for counts.
    for (const auto& c : cases)
    {
        d.setBipolar(0, c.amount, c.s);
        float lo = -9, hi = -9;
        // A known source is answered with its row: 0 for bi and 1 for uni.
        EXPECT_EQ(d.getSourceModulationRange(0, &lo, &hi, c.s, -1), c.s->rowIndex);
        EXPECT_NEAR(lo, c.lower, 1e-6f);
        EXPECT_NEAR(hi, c.upper, 1e-6f);
    }
}

} // namespace
