/*
 * Exercises how the base hands notes to voices: which voice starts, which is stolen, when the
 * pedals let go and how MIDI events reach the voices at their sample. The voices form one ring in
 * which the free ones, in release order, come before the sounding ones, in start order, and a new
 * note takes the head. Scripted scenarios and random traffic compare the TestUnit log with
 * expected texts, and expectRingIntact checks the links along the way. A free voice carries a key
 * of -300 or lower, which tells it from a sounding one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "Common/Random_GP.h"
#include "RecordingKolmProduct.h"
#include "SynthesizerTestUnit.h"

namespace {

// Joins the entries with single spaces so that a whole log compares with one string and a failure
// shows both sequences in full.
std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += ' ';
        out += item;
    }
    return out;
}

// The ring must stay one closed loop over the unit's voices, linked both
// ways, holding first the free voices (up to lastFreeVoice) and then the
// sounding ones.
void expectRingIntact(const TestUnit& unit, const std::string& where)
{
    const int n = unit.getVoiceCount();
    // Marks visited voices, so that a loop shorter than the voice count is caught as a repeated
    // voice.
    std::vector<bool> seen(Synthesizer::maxVoices, false);
    int v = unit.head();
    // With no free voice lastFree() is negative and the walk starts in the sounding part.
    bool inFreePart = unit.lastFree() >= 0;
    for (int i = 0; i < n; ++i) {
        // The range checks come before v is used as an index, so a broken link ends the walk and
        // does not read outside the arrays.
        ASSERT_GE(v, 0) << where;
        ASSERT_LT(v, n) << where;
        ASSERT_FALSE(seen[v]) << where << ": voice " << v << " twice";
        seen[v] = true;
        ASSERT_EQ(unit.prev(unit.next(v)), v) << where;
        if (inFreePart)
            EXPECT_LE(unit.key(v), -300) << where << ": sounding voice " << v << " in the free part";
        else
            EXPECT_GE(unit.key(v), 0) << where << ": free voice " << v << " in the sounding part";
        // Cleared after the key check, because the last free voice still belongs to the free part.
        if (v == unit.lastFree())
            inFreePart = false;
        v = unit.next(v);
    }
    // After n different voices the walk has to be back at the head; otherwise the last link leads
    // into the middle of the ring.
    EXPECT_EQ(v, unit.head()) << where << ": the ring does not close";
}

// Runs "+60" (note on, velocity 100), "-60" (note off), "S+"/"S-" (sustain),
// "T+"/"T-" (sostenuto) and "|" (a marker in the log).
void run(TestUnit& unit, const std::string& ops)
{
    std::istringstream in(ops);
    std::string op;
    while (in >> op) {
        // Whole words are matched first. What remains is told apart by its first character, where
        // anything but a plus is taken as a note off, so a mistyped word ends up in std::stoi.
        if (op == "|")
            unit.log.push_back("|");
        else if (op == "S+")
            unit.receive(3, 0, 64, 127);
        else if (op == "S-")
            unit.receive(3, 0, 64, 0);
        else if (op == "T+")
            unit.receive(3, 0, 66, 127);
        else if (op == "T-")
            unit.receive(3, 0, 66, 0);
        else if (op[0] == '+')
            unit.receive(1, 0, std::stoi(op.substr(1)), 100);
        else
            unit.receive(0, 0, std::stoi(op.substr(1)), 0);
        // Checked after each operation, so a failure names the step that broke the ring and not
        // just the scenario.
        expectRingIntact(unit, ops + " at " + op);
    }
}

struct Scenario
{
    const char* name;
    int voices;
    const char* ops;
    // The whole log after the operations, joined by spaces. Entries are on or off, the voice, a
    // colon and the key; off with key -1 is a release by a pedal.
    const char* expected;
};

// GoogleTest finds this overload by argument type and prints the name; without it the struct would
// appear as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

class VoiceScenario : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(VoiceScenario, VoicesStartAndEndAsExpected)
{
    Synthesizer::initPitchTable();
    const Scenario& s = GetParam();
    TestUnit unit;
    ASSERT_TRUE(unit.setup(128, 44100.0f, s.voices));
    // Drops the releases that setup logs, which the expected texts do not contain.
    unit.log.clear();
    run(unit, s.ops);
    EXPECT_EQ(joined(unit.log), s.expected) << s.ops;
}

// In StealsTheOldest, 60 and 62 fill both voices and 64 takes voice 0 without an off entry, so a
// stolen voice sees just a new start. In PedalReleasesInVoiceOrder the keys go up as 64, 60, 62,
// yet the pedal frees voices 0, 1, 2, so 65 lands on voice 0. With both pedals down, a voice ends
// when the second one is lifted.
const Scenario scenarios[] = {
    {"StealsTheOldest", 2, "+60 +62 +64", "on0:60 on1:62 on0:64"},
    {"StealsAgainInStartOrder", 2, "+60 +62 +64 +65", "on0:60 on1:62 on0:64 on1:65"},
    {"ReusesInReleaseOrder", 2, "+60 +62 -60 -62 +64", "on0:60 on1:62 off0:60 off1:62 on0:64"},
    {"ReusesInReleaseOrderReversed", 2, "+60 +62 -62 -60 +64", "on0:60 on1:62 off1:62 off0:60 on1:64"},
    {"NeverUsedVoicesComeFirst", 4, "+60 +62 +64 -60 -62 +65 +67 +69",
     "on0:60 on1:62 on2:64 off0:60 off1:62 on3:65 on0:67 on1:69"},
    {"StolenVoiceIsNotReleasedByTheOldKey", 1, "+60 +62 -60 -62", "on0:60 on0:62 off0:62"},
    {"UnknownKeyReleasesNothing", 2, "-60 +61 -60", "on0:61"},
    {"RestruckKeyReleasesBothVoices", 3, "+60 +60 -60", "on0:60 on1:60 off0:60 off1:60"},
    {"SustainHoldsUntilPedalUp", 2, "+60 S+ -60 +62 | S- +64", "on0:60 on1:62 | off0:-1 on0:64"},
    {"SustainKeepsKeysStillDown", 2, "+60 S+ -60 +60 S- | -60", "on0:60 on1:60 off0:-1 | off1:60"},
    {"SostenutoHoldsOnlyVoicesSoundingAtPedalDown", 3, "+60 T+ +62 -60 -62 | T-",
     "on0:60 on1:62 off1:62 | off0:-1"},
    {"BothPedalsSustainFirstUp", 2, "+60 S+ T+ -60 S- | T-", "on0:60 | off0:-1"},
    {"BothPedalsSostenutoFirstUp", 2, "+60 T+ S+ -60 T- | S-", "on0:60 | off0:-1"},
    {"PedalsWithNothingHeld", 2, "S+ S- T+ T- +60", "on0:60"},
    {"PedalReleasesInVoiceOrder", 3, "+60 +62 +64 S+ -64 -60 -62 S- +65 +67", 
     "on0:60 on1:62 on2:64 off0:-1 off1:-1 off2:-1 on0:65 on1:67"},
};

// The scenario name becomes part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Ring, VoiceScenario, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Random note traffic against a plain model of the allocator: a queue of
// free voices in release order and a queue of sounding voices in start order.
TEST(VoiceRing, MatchesTheQueueModelUnderRandomTraffic)
{
    Synthesizer::initPitchTable();
    // One voice makes every note after an unreleased one steal, while 32 voices exceed the 12 keys
    // in use and exercise the free part more.
    for (int voices : {1, 2, 5, 8, 32}) {
        TestUnit unit;
        ASSERT_TRUE(unit.setup(128, 44100.0f, voices));
        unit.log.clear();

        std::deque<int> freeVoices;
        std::deque<int> sounding;
        std::vector<int> keyOf(voices, -1);
        for (int v = 0; v < voices; ++v)
            freeVoices.push_back(v);
        std::vector<std::string> expected;

        Random_GP random;
        for (int step = 0; step < 2000; ++step) {
            // Twelve keys are few enough that notes are often struck again while sounding and that
            // releases often find a voice.
            const int key = 40 + random.next() % 12;
            char text[32];
            if (random.next() % 2 == 0) {
                int v;
                if (!freeVoices.empty()) {
                    v = freeVoices.front();
                    freeVoices.pop_front();
                } else {
                    // With no free voice the model takes the front of the sounding queue, the
                    // voice that started longest ago.
                    v = sounding.front();
                    sounding.pop_front();
                }
                sounding.push_back(v);
                // Overwriting the key makes a stolen voice forget its old note, so a later release
                // of that note must not end it.
                keyOf[v] = key;
                std::snprintf(text, sizeof text, "on%d:%d", v, key);
                expected.push_back(text);
                unit.noteOn(key, 90);
            } else {
                // Voices are visited by index, not by start time, because the base releases the
                // voices of one key in that order. All matches are released, since a key struck
                // twice holds two voices.
                for (int v = 0; v < voices; ++v) {
                    if (keyOf[v] != key)
                        continue;
                    sounding.erase(std::find(sounding.begin(), sounding.end(), v));
                    freeVoices.push_back(v);
                    keyOf[v] = -1;
                    std::snprintf(text, sizeof text, "off%d:%d", v, key);
                    expected.push_back(text);
                }
                unit.noteOff(key, 0);
            }
            // Compares everything logged so far, so the first difference stops the test at the
            // step that caused it.
            ASSERT_EQ(unit.log, expected) << voices << " voices, step " << step;

            std::vector<int> order;
            for (int v = unit.head(), i = 0; i < voices; ++i, v = unit.next(v))
                order.push_back(v);
            // Free voices followed by sounding ones is the order that the ring must show when read
            // from its head.
            std::vector<int> modelOrder(freeVoices.begin(), freeVoices.end());
            modelOrder.insert(modelOrder.end(), sounding.begin(), sounding.end());
            ASSERT_EQ(order, modelOrder) << voices << " voices, step " << step;
            expectRingIntact(unit, "random traffic");
        }
    }
}

TEST(VoiceRing, ResetLinksTheVoicesInIndexOrderAndSilencesThem)
{
    Synthesizer::initPitchTable();
    TestUnit unit;
    ASSERT_TRUE(unit.setup(128, 44100.0f, 3));
    unit.noteOn(60, 100);
    unit.noteOn(61, 100);
    // The pedal is pressed so that the test can see resetVoices lift it.
    unit.sustainOn();
    unit.log.clear();
    unit.resetVoices();
    // Voice 2 never started but is released as well: the reset does not look at which voices are
    // sounding.
    EXPECT_EQ(joined(unit.log), "off0:-1 off1:-1 off2:-1");
    EXPECT_EQ(unit.head(), 0);
    EXPECT_EQ(unit.lastFree(), 2);
    EXPECT_EQ(unit.last(), -1);
    EXPECT_FALSE(unit.sustainDownNow());
    EXPECT_EQ(unit.velocityOfKey(60), 0);
    for (int v = 0; v < 3; ++v) {
        // The links run 0, 1, 2 and back to 0, so the next note after a reset starts on voice 0.
        EXPECT_EQ(unit.next(v), (v + 1) % 3);
        EXPECT_EQ(unit.key(v), -300);
    }
}

TEST(VoiceRing, LastVoiceFollowsStartsAndReleases)
{
    Synthesizer::initPitchTable();
    TestUnit unit;
    ASSERT_TRUE(unit.setup(128, 44100.0f, 4));
    unit.noteOn(60, 100);
    unit.noteOn(62, 100);
    EXPECT_EQ(unit.last(), 1);
    unit.noteOff(60, 0);
    // Releasing voice 0 leaves the last voice alone, as voice 1 started later; releasing voice 1
    // itself sets it to -1.
    EXPECT_EQ(unit.last(), 1);
    unit.noteOff(62, 0);
    EXPECT_EQ(unit.last(), -1);
    // A released voice keeps its key in the marker: -300 - 62 = -362. This stays below the valid
    // keys, so a later note off cannot match it.
    EXPECT_EQ(unit.key(1), -362);
}

TEST(VoiceRing, OutOfRangeKeysAndZeroVelocityAreIgnored)
{
    Synthesizer::initPitchTable();
    TestUnit unit;
    ASSERT_TRUE(unit.setup(128, 44100.0f, 2));
    unit.log.clear();
    unit.startKey(-1, 100);
    unit.startKey(128, 100);
    unit.voiceNoteOn(60, 0);
    unit.voiceNoteOff(-300); // would match a free voice's marker
    unit.stopKey(200, 0);
    EXPECT_TRUE(unit.log.empty());
    EXPECT_EQ(unit.keysHeld(), 0);
    expectRingIntact(unit, "ignored keys");
}

TEST(VoiceRing, VelocitiesOutsideTheMidiRangeStartNoVoice)
{
    // The values lie on both sides of 1 to 127 and next to its upper end. A new unit per value
    // keeps one failure from affecting the next.
    Synthesizer::initPitchTable();
    for (int velocity : {-1, -56, -128, 128, 200, 100000}) {
        TestUnit unit;
        ASSERT_TRUE(unit.setup(128, 44100.0f, 2));
        unit.log.clear();
        unit.voiceNoteOn(60, velocity);
        EXPECT_TRUE(unit.log.empty()) << velocity;
        EXPECT_EQ(unit.last(), -1) << velocity;
        expectRingIntact(unit, "velocity " + std::to_string(velocity));
    }

    // A data byte above 127 arrives from the container sign-extended; the
    // note it belongs to sounds nowhere, the good ones around it still do.
    testsupport::RecordingKolmProduct container;
    TestUnit unit;
    unit.container = &container;
    ASSERT_TRUE(unit.setup(128, 44100.0f, 2));
    unit.log.clear();
    container.addMidi(0, 0x90, 60, 0xC8); // velocity byte 200 -> -56
    // 1 and 127 are the ends of the valid range. Note 62 gets voice 0, which shows that the
    // ignored note used up no voice.
    container.addMidi(1, 0x90, 62, 1);
    container.addMidi(2, 0x90, 64, 127);
    unit.process(nullptr, nullptr, 128);
    EXPECT_EQ(joined(unit.log), "on0:62 on1:64");
    EXPECT_EQ(unit.velocities, (std::vector<int>{1, 127}));
}

TEST(KeyLayer, KeysDownCountsStartsAndStopsButNotBelowZero)
{
    Synthesizer::initPitchTable();
    TestUnit unit;
    ASSERT_TRUE(unit.setup(128, 44100.0f, 8));
    unit.startKey(60, 70);
    unit.startKey(64, 80);
    EXPECT_EQ(unit.keysHeld(), 2);
    EXPECT_EQ(unit.velocityOfKey(64), 80);
    unit.stopKey(60, 0);
    // The second stop of key 60 makes three stops against two starts; the count must end at 0, not
    // at -1.
    unit.stopKey(60, 0);
    unit.stopKey(64, 0);
    EXPECT_EQ(unit.keysHeld(), 0);
    EXPECT_EQ(unit.velocityOfKey(64), 0);
}

struct VelocityCase
{
    float sensitivity;
    int velocity;
    int expected;
};

TEST(VoiceNoteOn, VelocitySensitivityScalesAroundOneHundredTwenty)
{
    Synthesizer::initPitchTable();
    // The result is 120 + trunc((velocity - 120) * sensitivity). At 0.5, velocity 40 gives 120 -
    // 40 = 80 and 127 gives 120 + trunc(3.5) = 123. At 0 the result is 120 whatever is played, and
    // at 1 the velocity passes unchanged.
    const VelocityCase cases[] = {
        {0.5f, 40, 80}, {0.5f, 127, 123}, {0.0f, 10, 120}, {0.0f, 127, 120}, {1.0f, 37, 37},
        {0.25f, 1, 91}, // 120 + trunc(-29.75)
        {0.75f, 121, 120}, // 120 + trunc(0.75)
    };
    for (const VelocityCase& c : cases) {
        TestUnit unit;
        ASSERT_TRUE(unit.setup(128, 44100.0f, 1));
        // Written straight into params, without setParameter, so the note has to read the
        // sensitivity from the unit when it starts.
        unit.params[2] = c.sensitivity;
        unit.voiceNoteOn(60, c.velocity);
        ASSERT_EQ(unit.velocities.size(), 1u);
        EXPECT_EQ(unit.velocities[0], c.expected) << c.sensitivity << " " << c.velocity;
    }
}

// ---- voice count ----

TEST(VoiceCount, ValuesAreMappedAndOnlyChangesReachTheUnit)
{
    struct Case
    {
        int requested;
        int count;
    };
    // 0 selects 5 voices, and requests above 32 are cut to 32.
    const Case cases[] = {{0, 5}, {40, 32}, {32, 32}, {1, 1}, {8, 8}};
    for (const Case& c : cases) {
        TestUnit unit;
        EXPECT_TRUE(unit.setVoiceCount(c.requested));
        EXPECT_EQ(unit.getVoiceCount(), c.count) << c.requested;
        EXPECT_EQ(std::count(unit.hooks.begin(), unit.hooks.end(), "voiceCountChanged"), 1);
        // Asks again for the mapped count, now in use: the call succeeds, but the hook count must
        // stay at 1.
        EXPECT_TRUE(unit.setVoiceCount(c.count));
        EXPECT_EQ(std::count(unit.hooks.begin(), unit.hooks.end(), "voiceCountChanged"), 1);
    }

    TestUnit unit;
    unit.setVoiceCount(8);
    // A negative count succeeds and changes nothing.
    EXPECT_TRUE(unit.setVoiceCount(-1));
    EXPECT_EQ(unit.getVoiceCount(), 8);

    unit.voiceCountResult = false;
    // The pedal flag shows that the voice state is reset even when the unit refuses the new count.
    unit.sustainOn();
    EXPECT_FALSE(unit.setVoiceCount(4));
    EXPECT_FALSE(unit.sustainDownNow());
}

// ---- MIDI at the event's sample ----

TEST(UnitMidi, EventsReachTheVoicesAtTheirSample)
{
    Synthesizer::initPitchTable();
    testsupport::RecordingKolmProduct container;
    TestUnit unit;
    unit.container = &container;
    ASSERT_TRUE(unit.setup(128, 44100.0f, 4));
    unit.log.clear();
    // The two events at sample 5 must keep their order: note 62 starts before 60 is released, so
    // it takes voice 1. The event at 70 is a note off for a key that is not sounding and leaves no
    // log entry.
    container.addMidi(0, 0x90, 60, 100);
    container.addMidi(5, 0x90, 62, 100);
    container.addMidi(5, 0x80, 60, 64);
    container.addMidi(70, 0x90, 64, 0); // velocity 0: a note off
    container.addMidi(127, 0x90, 67, 100);
    unit.process(nullptr, nullptr, 128);
    EXPECT_EQ(joined(unit.log), "on0:60 on1:62 off0:60 on2:67");
    EXPECT_EQ(unit.onPositions, (std::vector<int>{0, 5, 127}));
    EXPECT_EQ(container.rewinds, 1);
    // One request per event plus one that finds nothing more at that sample: 5 events at 4
    // different samples make 9 requests. The samples in between ask for nothing.
    EXPECT_EQ(container.askedFrames, (std::vector<int>{0, 0, 5, 5, 5, 70, 70, 127, 127}));
}

} // namespace
