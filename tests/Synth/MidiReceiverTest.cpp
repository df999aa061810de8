/*
 * Checks how a MIDI receiver turns messages into handler calls, learns which controller drives
 * which parameter, and saves that map as a byte chunk. RecordingReceiver overrides the handlers
 * and notes each call as text, so a test sends messages through receive() and compares strings.
 * Learning takes two steps: setLearn() leaves a target pending, and the next ordinary controller
 * on the receiver's channel completes it. The chunk tests write with writeChunk or build bytes by
 * hand with chunkBytes, load them with readChunk, and use MessageCapture to see what a refused
 * load reports.
 */
#include "Synth/MidiReceiver.h"

#include "Streams/MemoryStream_GP.h"
#include "System/Message_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every handler call as text, and applies learnt controllers the way
// the units and sources do (learn step first, then the mapped parameter).
class RecordingReceiver : public MidiReceiver
{
public:
    explicit RecordingReceiver(int parameters = 10) : parameters_(parameters) {}

    // Sets which parameter numbers count as valid: with 10, a chunk entry of 9 is kept and 10
    // becomes -1, and a learn target at or above the count leaves the map alone.
    int numParameters() const override { return parameters_; }

    bool controller(int number, int value) override
    {
        // The base class takes the message if a learn is pending. Returning here keeps the message
        // that teaches a controller from also moving a parameter.
        if (MidiReceiver::controller(number, value))
        {
            calls.push_back("learn " + std::to_string(number));
            return true;
        }
        // -1 when the controller is not mapped, and also for numbers outside the map.
        const int p = getParameterForController(number);
        if (p >= 0)
        {
            lastValue = value * controllerScale;
            calls.push_back("set " + std::to_string(p));
        }
        else
            calls.push_back("controller " + std::to_string(number) + " " + std::to_string(value));
        return false;
    }
    void pitchBend(int lsb, int msb) override { record("bend", lsb, msb); }
    void noteOn(int key, int velocity) override { record("on", key, velocity); }
    void noteOff(int key, int release) override { record("off", key, release); }
    void sustainOff() override { calls.push_back("sustainOff"); }
    void sostenutoOff() override { calls.push_back("sostenutoOff"); }
    void sustainOn() override { calls.push_back("sustainOn"); }
    void sostenutoOn() override { calls.push_back("sostenutoOn"); }

    // Any count other than one gives a text that matches no expected call, so a single comparison
    // checks both the number of calls and the content.
    std::string only() const { return calls.size() == 1 ? calls[0] : "<" + std::to_string(calls.size()) + " calls>"; }

    // Grows until a test clears it, which is why tests that reuse a receiver clear it before each
    // message they check.
    std::vector<std::string> calls;
    float lastValue = -1.0f;

private:
    void record(const char* what, int a, int b)
    {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    int parameters_;
};

std::vector<int32_t> mapOf(const MidiReceiver& r)
{
    // A copy of all 127 entries (controllers 0 to 126, -1 for none), so a map can be compared
    // before and after a step.
    std::vector<int32_t> map;
    for (int c = 0; c < MidiReceiver::controllerCount; ++c)
        map.push_back(r.getControllerMapEntry(c));
    return map;
}

// Captures message boxes for the life of the object.
struct MessageCapture
{
    // Declared before the handler on purpose: members are destroyed in reverse order, so the
    // handler goes before the vector it writes to.
    std::vector<Message_GP::Box> boxes;
    Message_GP::ScopedHandler scope{[this](const Message_GP::Box& box) {
        boxes.push_back(box);
        return box.defaultAnswer();
    }};
};

std::vector<uint8_t> writeChunk(MidiReceiver& r, uint32_t order = Stream_GP::kLittleEndian, int* result = nullptr)
{
    MemoryStream_GP stream;
    EXPECT_TRUE(stream.create(3, 64, 64));
    // Has to come before the write, because it decides the byte order of the count and the
    // entries.
    stream.setByteOrder(order);
    const int answer = r.getMidiChunk(stream);
    if (result)
        *result = answer;
    const auto* bytes = stream.getMemoryStorage().getBuffer();
    // The stream position after writing is the chunk's true length; the value getMidiChunk answers
    // is larger.
    return std::vector<uint8_t>(bytes, bytes + stream.getStorage()->tell());
}

// Reads the bytes into the receiver; answers setMidiChunk's result and how
// many bytes it consumed.
int readChunk(MidiReceiver& r, const std::vector<uint8_t>& bytes,
              uint32_t order = Stream_GP::kLittleEndian, int* consumed = nullptr)
{
    MemoryStream_GP stream;
    stream.open(1, bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.setByteOrder(order);
    const int answer = r.setMidiChunk(stream);
    // Lets a test check that reading stops exactly at the end of the chunk.
    if (consumed)
        *consumed = stream.getStorage()->tell();
    return answer;
}

// Appends the low byte first, in two's complement for negative values: 127 becomes 7F 00, -1
// becomes FF FF and -5 becomes FB FF.
void putI16(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Builds a chunk as length byte, header text, count and entries. The count is written as given and
// need not match the number of entries, so tests can make the two disagree.
std::vector<uint8_t> chunkBytes(const char* header, int count, const std::vector<int>& entries)
{
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(std::strlen(header)));
    out.insert(out.end(), header, header + std::strlen(header));
    putI16(out, count);
    for (int e : entries)
        putI16(out, e);
    return out;
}

// ---------------------------------------------------------------- dispatch

struct DispatchCase
{
    const char* what;
    // In the table below type 0 is note off, 1 note on, 2 polyphonic pressure, 3 controller, 4
    // program change, 5 channel pressure, 6 pitch bend and 7 system.
    int type, channel, data1, data2;
    const char* expected; // "" = no handler called
};

const DispatchCase dispatchCases[] = {
    {"note on", 1, 0, 60, 100, "on 60 100"},
    {"note on with velocity 0 is a note off", 1, 0, 60, 0, "off 60 0"},
    {"note off passes the release value negated", 0, 0, 60, 64, "off 60 -64"},
    {"note off with release 0", 0, 0, 61, 0, "off 61 0"},
    {"key above 127 becomes 127", 1, 0, 200, 90, "on 127 90"},
    {"negative key becomes 127", 0, 0, -3, 10, "off 127 -10"},
    {"pitch bend passes the raw halves", 6, 0, 5, 64, "bend 5 64"},
    {"pitch bend unclamped", 6, 0, 300, -2, "bend 300 -2"},
    {"sustain 64 is down", 3, 0, 64, 64, "sustainOn"},
    {"sustain 63 is up", 3, 0, 64, 63, "sustainOff"},
    {"sostenuto 127 is down", 3, 0, 66, 127, "sostenutoOn"},
    {"sostenuto 0 is up", 3, 0, 66, 0, "sostenutoOff"},
    {"all sound off is ignored", 3, 0, 120, 0, ""},
    {"all notes off is ignored", 3, 0, 123, 0, ""},
    {"other controllers go to controller", 3, 0, 7, 100, "controller 7 100"},
    {"controller 65 is no pedal", 3, 0, 65, 127, "controller 65 127"},
    {"polyphonic pressure ignored", 2, 0, 60, 50, ""},
    {"program change ignored", 4, 0, 5, 0, ""},
    {"channel pressure ignored", 5, 0, 40, 0, ""},
    {"system ignored", 7, 0, 1, 2, ""},
};

TEST(MidiReceiverDispatch, CallsTheHandlerOfEachMessage)
{
    for (const auto& c : dispatchCases)
    {
        // A fresh receiver per case, so the recorded calls belong to this message alone.
        RecordingReceiver r;
        r.receive(c.type, c.channel, c.data1, c.data2);
        if (*c.expected)
            EXPECT_EQ(r.only(), c.expected) << c.what;
        else
            EXPECT_TRUE(r.calls.empty()) << c.what << ": " << r.only();
    }
}

TEST(MidiReceiverDispatch, FiltersByChannel)
{
    struct Case
    {
        // An own channel of 16 accepts channels 0, 9 and 15 alike, while 0 to 15 accept just their
        // own.
        int own, type, channel;
        bool taken;
    };
    const Case cases[] = {
        {3, 1, 3, true},   {3, 1, 4, false}, {3, 3, 2, false}, {0, 6, 0, true},
        {15, 0, 15, true}, {15, 0, 14, false},
        {16, 1, 0, true},  {16, 1, 9, true}, {16, 3, 15, true},
        {16, 7, 0, false}, // system messages never, before the channel test
        {3, 7, 3, false},
    };
    for (const auto& c : cases)
    {
        RecordingReceiver r;
        r.setChannel(c.own);
        // Data byte 10 is neither a pedal nor an ignored controller, so a controller message
        // without a call can only have been stopped by the channel test.
        r.receive(c.type, c.channel, 10, 20);
        EXPECT_EQ(!r.calls.empty(), c.taken) << "own " << c.own << " type " << c.type << " channel " << c.channel;
    }
}

TEST(MidiReceiverDispatch, StartsOmniWithAnEmptyMap)
{
    RecordingReceiver r;
    EXPECT_EQ(r.getChannel(), MidiReceiver::omniChannel);
    EXPECT_EQ(r.getLearnTarget(), -1);
    EXPECT_FALSE(r.isLearnArmed());
    EXPECT_EQ(mapOf(r), std::vector<int32_t>(127, -1));
}

// ---------------------------------------------------------------- learn

// Arms every receiver with the same target, only `armed` learning; this is
// what the instrument does when the user picks "MIDI Learn" on a control.
void arm(std::vector<RecordingReceiver*> all, RecordingReceiver* armed, int target)
{
    // Receivers that are not armed get the target too, with false. For them the next controller
    // ends the wait and removes their own mapping of it, so that it drives only the armed one.
    for (auto* r : all)
        r->setLearn(target, r == armed);
}

TEST(MidiReceiverLearn, LearnsOnTheArmedReceiverAndClearsTheOthers)
{
    RecordingReceiver a(10), b(10), c(3); // c has fewer parameters than the target
    // Both receivers start out with controller 7 mapped, so that the learn on `a` has something to
    // take away or to leave.
    b.setLearn(2, true);
    b.receive(3, 0, 7, 0); // b had learnt controller 7 for parameter 2
    c.setLearn(1, true);
    c.receive(3, 0, 7, 0); // c had controller 7 for parameter 1
    ASSERT_EQ(b.getControllerMapEntry(7), 2);
    ASSERT_EQ(c.getControllerMapEntry(7), 1);

    arm({&a, &b, &c}, &a, 5);
    // All three report the learn, even c, whose map does not change: the pending target ends on
    // every receiver the controller reaches.
    for (auto* r : {&a, &b, &c})
    {
        r->calls.clear();
        r->receive(3, 0, 7, 99);
        EXPECT_EQ(r->only(), "learn 7"); // the learning message sets no parameter
        EXPECT_EQ(r->getLearnTarget(), -1);
        EXPECT_FALSE(r->isLearnArmed());
    }
    EXPECT_EQ(a.getControllerMapEntry(7), 5);
    EXPECT_EQ(b.getControllerMapEntry(7), -1); // given up: one controller, one parameter
    EXPECT_EQ(c.getControllerMapEntry(7), 1);  // target 5 is not one of c's parameters

    // From now on controller 7 drives parameter 5 of a, and 127 gives exactly 1.
    a.calls.clear();
    a.receive(3, 0, 7, 127);
    EXPECT_EQ(a.only(), "set 5");
    EXPECT_EQ(a.lastValue, 1.0f);
    a.calls.clear();
    a.receive(3, 0, 7, 0);
    EXPECT_EQ(a.lastValue, 0.0f);
    b.calls.clear();
    b.receive(3, 0, 7, 127);
    // With its entry gone, b treats controller 7 as an unmapped one again.
    EXPECT_EQ(b.only(), "controller 7 127");
}

TEST(MidiReceiverLearn, OnlyAnOrdinaryControllerOnTheOwnChannelEndsAPendingLearn)
{
    RecordingReceiver a, other;
    other.setChannel(4);
    arm({&a, &other}, &a, 3);

    // Notes, pedals, bends and controllers 120 and 123 leave the learn pending.
    const int keep[][4] = {{1, 0, 60, 100}, {0, 0, 60, 0}, {3, 0, 64, 127}, {3, 0, 66, 0},
                           {3, 0, 120, 0},  {3, 0, 123, 0}, {6, 0, 0, 64},  {4, 0, 2, 0}};
    // Eight messages that must neither use up the pending target nor be learnt; the pedals and
    // controllers 120 and 123 are sorted out before the learn step.
    for (const auto& m : keep)
        a.receive(m[0], m[1], m[2], m[3]);
    EXPECT_EQ(a.getLearnTarget(), 3);
    EXPECT_TRUE(a.isLearnArmed());

    // A controller on channel 0 completes it on a; `other` listens to
    // channel 4 and keeps its pending target until a controller arrives there.
    a.receive(3, 0, 11, 1);
    other.receive(3, 0, 11, 1);
    EXPECT_EQ(a.getControllerMapEntry(11), 3);
    EXPECT_EQ(a.getLearnTarget(), -1);
    EXPECT_EQ(other.getLearnTarget(), 3);
    // `other` was given the target unarmed, so a controller on its own channel ends the wait but
    // stores nothing.
    other.receive(3, 4, 12, 1);
    EXPECT_EQ(other.getLearnTarget(), -1);
    EXPECT_EQ(other.getControllerMapEntry(12), -1);
}

TEST(MidiReceiverLearn, ControllersWithoutAnEntryEndTheLearnAndStoreNothing)
{
    // 127 has no entry; the others are malformed bytes a broken event can carry.
    for (int number : {127, 128, 200, 255, 1000, -1})
    {
        RecordingReceiver r;
        r.setChannel(2);
        r.setLearn(4, true);
        // Entries run from 0 to 126. A number outside that range still ends the learn, so a single
        // bad message does not leave it pending.
        r.receive(3, 2, number, 64);
        EXPECT_EQ(r.getLearnTarget(), -1) << number;
        EXPECT_FALSE(r.isLearnArmed()) << number;
        EXPECT_EQ(mapOf(r), std::vector<int32_t>(127, -1)) << number;
        EXPECT_EQ(r.getChannel(), 2) << number; // nothing past the map was written

        r.calls.clear();
        r.receive(3, 2, number, 64); // and afterwards it drives no parameter
        EXPECT_EQ(r.only(), "controller " + std::to_string(number) + " 64") << number;
        EXPECT_EQ(r.getParameterForController(number), -1);
    }
}

TEST(MidiReceiverLearn, WithoutAPendingLearnTheStepReportsNothing)
{
    RecordingReceiver r;
    // Calls the base version directly, past the recording override, to see the answer of the learn
    // step itself.
    EXPECT_FALSE(r.MidiReceiver::controller(7, 1));
    r.setLearn(-1, true); // a negative target never learns
    EXPECT_FALSE(r.MidiReceiver::controller(7, 1));
    EXPECT_EQ(r.getControllerMapEntry(7), -1);
}

TEST(MidiReceiverLearn, MapQueries)
{
    RecordingReceiver r;
    // Learnt out of numerical order, so the query below tells the lowest controller from the one
    // learnt first or last. Several controllers may drive one parameter.
    for (int cc : {40, 9, 77})
    {
        r.setLearn(6, true);
        r.receive(3, 0, cc, 0);
    }
    r.setLearn(2, true);
    r.receive(3, 0, 5, 0);

    EXPECT_EQ(r.getControllerForParameter(6), 9); // the lowest of 9, 40 and 77
    EXPECT_EQ(r.getControllerForParameter(2), 5);
    EXPECT_EQ(r.getControllerForParameter(3), -1);
    EXPECT_EQ(r.getControllerForParameter(-1), -1); // not "the first unmapped one"

    // Frees all the controllers of parameter 6 at once and leaves the entry of parameter 2 alone.
    r.clearParameterControllers(6);
    EXPECT_EQ(r.getControllerForParameter(6), -1);
    EXPECT_EQ(r.getControllerMapEntry(40), -1);
    EXPECT_EQ(r.getControllerMapEntry(5), 2);

    EXPECT_EQ(r.clearControllerMap(), -1);
    EXPECT_EQ(mapOf(r), std::vector<int32_t>(127, -1));
}

TEST(MidiReceiverLearn, ArmingWhileTheAudioThreadReceives)
{
    RecordingReceiver armed(10), other(10);
    std::atomic<bool> stop{false};
    // Plays the editor's part and calls nothing but setLearn(), while the test's own thread
    // receives messages as the audio thread would.
    std::thread gui([&] {
        for (int n = 0; n < 20000; ++n)
        {
            armed.setLearn(n % 10, true);
            other.setLearn(n % 10, false);
        }
        stop.store(true);
    });
    int n = 0;
    // Runs at least 1000 rounds even if the other thread finishes first, so that every controller
    // number comes up several times.
    while (!stop.load() || n < 1000)
    {
        // 0 to 129 also covers 127 to 129, which have no entry in the map.
        armed.receive(3, 0, n % 130, 1);
        other.receive(3, 0, n % 130, 1);
        ++n;
        // The lists are touched by this thread alone, so clearing them needs no lock; it keeps
        // them from growing for the whole run.
        armed.calls.clear();
        other.calls.clear();
    }
    // The maps are read only after the other thread has ended.
    gui.join();
    // Whatever the interleaving, the armed receiver learnt only its own
    // parameters, and the one never armed learnt nothing.
    for (int c = 0; c < MidiReceiver::controllerCount; ++c)
    {
        const int entry = armed.getControllerMapEntry(c);
        EXPECT_TRUE(entry >= -1 && entry < 10) << c;
        EXPECT_EQ(other.getControllerMapEntry(c), -1) << c;
    }
}

// ---------------------------------------------------------------- chunk

class MidiChunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Covers the first and the last entry of the map as well as the lowest and the highest
        // parameter of a ten-parameter receiver.
        learn(source, 0, 3);
        learn(source, 7, 9);
        learn(source, 126, 0);
    }
    // Maps a controller through the normal learn path. It sends on channel 0, so the receiver has
    // to listen to that channel or to all of them.
    static void learn(RecordingReceiver& r, int cc, int parameter)
    {
        r.setLearn(parameter, true);
        r.receive(3, 0, cc, 0);
    }

    RecordingReceiver source{10};
    // Present in every chunk test, so an unexpected message shows up as an entry in boxes.
    MessageCapture messages;
};

TEST_F(MidiChunk, WritesTheExactBytesAndAnswersTheLargerSize)
{
    int result = 0;
    const auto bytes = writeChunk(source, Stream_GP::kLittleEndian, &result);
    EXPECT_EQ(source.getMidiChunkSize(), 524);
    // The size written is 1 + 12 + 2 + 127 * 2 = 269: length byte, header, count and two bytes per
    // entry.
    EXPECT_EQ(result, 524); // a bound above the 269 bytes written, on purpose
    ASSERT_EQ(bytes.size(), 269u);

    std::vector<int> entries(127, -1);
    entries[0] = 3;
    entries[7] = 9;
    entries[126] = 0;
    EXPECT_EQ(bytes, chunkBytes("QD MIDI v1.0", 127, entries));
    EXPECT_EQ(bytes[0], 12);
    // The count 127 follows the 13 header bytes with its low byte first.
    EXPECT_EQ(bytes[13], 0x7F);
    EXPECT_EQ(bytes[14], 0x00);
}

TEST_F(MidiChunk, RoundTripsInBothByteOrders)
{
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian})
    {
        const auto bytes = writeChunk(source, order);
        if (order == Stream_GP::kBigEndian)
        {
            // In big-endian order the same count has its high byte first; the header consists of
            // single bytes and stays the same.
            EXPECT_EQ(bytes[13], 0x00);
            EXPECT_EQ(bytes[14], 0x7F);
        }
        RecordingReceiver target;
        int consumed = 0;
        EXPECT_EQ(readChunk(target, bytes, order, &consumed), 524);
        EXPECT_EQ(consumed, 269);
        EXPECT_EQ(mapOf(target), mapOf(source));
    }
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(MidiChunk, CountDecidesWhatIsReadAndStored)
{
    // Values 0 to 9 are all valid for the ten-parameter target, so none of them is turned into -1
    // and only the count decides what is stored.
    std::vector<int> entries;
    for (int i = 0; i < 130; ++i)
        entries.push_back(i % 10);

    struct Case
    {
        int count;
        int supplied; // entries present in the data
        int stored;   // entries taken over
    };
    // With a count of 130 all the entries are read, but the last three have no place in the map
    // and are dropped. A count of 0 or below loads successfully and changes nothing, even with
    // entries present.
    const Case cases[] = {{130, 130, 127}, {127, 127, 127}, {10, 10, 10}, {1, 1, 1}, {0, 3, 0}, {-5, 3, 0}};
    for (const auto& c : cases)
    {
        RecordingReceiver target;
        // Entry 100 lies beyond the short counts and must survive them; entry 5 is replaced from a
        // count of 10 upwards and kept at a count of 1.
        learn(target, 100, 8);
        learn(target, 5, 8);
        const auto before = mapOf(target);
        auto bytes = chunkBytes("QD MIDI v1.0", c.count,
                                std::vector<int>(entries.begin(), entries.begin() + c.supplied));
        bytes.push_back(0xAB); // the byte after the chunk must stay unread

        int consumed = 0;
        EXPECT_EQ(readChunk(target, bytes, Stream_GP::kLittleEndian, &consumed), 524) << c.count;
        // 15 bytes for length, header and count, then two per entry: 275 for a count of 130, and
        // 15 for -5.
        const int expectedRead = 15 + 2 * (c.count > 0 ? c.count : 0);
        EXPECT_EQ(consumed, expectedRead) << c.count;
        const auto after = mapOf(target);
        // With a count of 10, entry 5 becomes 5, while entry 100 keeps the 8 it had before.
        for (int i = 0; i < 127; ++i)
            EXPECT_EQ(after[i], i < c.stored ? i % 10 : before[i]) << "count " << c.count << " entry " << i;
    }
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(MidiChunk, EntriesThatAreNoParameterBecomeNone)
{
    // The target has parameters 0 to 9, and the values below probe both edges of that range and
    // both ends of a 16-bit number. Such entries are replaced one by one; the chunk as a whole is
    // still accepted.
    std::vector<int> entries(127, -1);
    entries[0] = 9;      // the last parameter: kept
    entries[1] = 10;     // one past it
    entries[2] = 32767;
    entries[3] = -2;
    entries[4] = -32768;
    entries[5] = 0;      // kept
    entries[6] = -1;
    RecordingReceiver target(10);
    learn(target, 1, 4); // overwritten by the chunk's (invalid) entry
    EXPECT_EQ(readChunk(target, chunkBytes("QD MIDI v1.0", 127, entries)), 524);
    const std::vector<int32_t> expected = {9, -1, -1, -1, -1, 0, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(target.getControllerMapEntry(i), expected[i]) << i;

    // None of them can reach a parameter outside the receiver.
    for (int cc = 0; cc < 7; ++cc)
    {
        // Sends each controller after the load: a kept entry sets its parameter, a replaced one
        // arrives as an unmapped controller.
        target.calls.clear();
        target.receive(3, 0, cc, 127);
        EXPECT_EQ(target.only(), expected[cc] >= 0 ? "set " + std::to_string(expected[cc])
                                                    : "controller " + std::to_string(cc) + " 127");
    }
}

TEST_F(MidiChunk, BadInputKeepsTheMapAndReports)
{
    const auto good = writeChunk(source);
    auto withHeader = [&](const char* header) {
        auto bytes = good;
        // Removes the length byte and the 12 header characters; the count and the entries stay
        // valid, so the header is the only reason for a refusal.
        bytes.erase(bytes.begin(), bytes.begin() + 13);
        std::vector<uint8_t> head{static_cast<uint8_t>(std::strlen(header))};
        head.insert(head.end(), header, header + std::strlen(header));
        head.insert(head.end(), bytes.begin(), bytes.end());
        return head;
    };
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto bigCount = [&] {
        auto bytes = good;
        // 0x7530 is 30000, stored low byte first.
        bytes[13] = 0x30; // count 30000, far past the 254 bytes that follow
        bytes[14] = 0x75;
        return bytes;
    };

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t order;
        // The header as far as it could be read: six bytes hold the length and five characters, so
        // the message shows "QD MI".
        const char* headerShown;
    };
    // Order 1 is the one the data was written in. In the last case the header still reads
    // correctly, but the count 127 (0x007F) turns into 0x7F00, or 32512, far more entries than the
    // data holds.
    const Case cases[] = {
        {"empty", {}, 1, ""},
        {"header cut", cut(6), 1, "QD MI"},
        {"no count", cut(13), 1, "QD MIDI v1.0"},
        {"count cut", cut(14), 1, "QD MIDI v1.0"},
        {"entries cut", cut(100), 1, "QD MIDI v1.0"},
        {"last byte missing", cut(268), 1, "QD MIDI v1.0"},
        {"other version", withHeader("QD MIDI v1.1"), 1, "QD MIDI v1.1"},
        {"letter case", withHeader("qd midi v1.0"), 1, "qd midi v1.0"},
        {"other chunk", withHeader("LFO v03"), 1, "LFO v03"},
        {"length byte past the end", {200, 'Q', 'D'}, 1, "QD"},
        {"count past the end", bigCount(), 1, "QD MIDI v1.0"},
        {"read in the swapped order", good, 2, "QD MIDI v1.0"},
    };
    for (const auto& c : cases)
    {
        RecordingReceiver target;
        // Two mappings that source does not have, so a partly applied chunk would show as a
        // difference from `before`.
        learn(target, 20, 1);
        learn(target, 3, 7);
        const auto before = mapOf(target);
        // The capture lives as long as the test, so each case starts with an empty list.
        messages.boxes.clear();
        EXPECT_EQ(readChunk(target, c.bytes, c.order), 0) << c.what;
        EXPECT_EQ(mapOf(target), before) << c.what;
        // Stops the test if there is no box, since the lines below read the first one.
        ASSERT_EQ(messages.boxes.size(), 1u) << c.what;
        EXPECT_EQ(messages.boxes[0].text,
                  std::string("Failure: MidiReceiver::setMidiChunk\nHeader = ") + c.headerShown)
            << c.what;
        EXPECT_EQ(messages.boxes[0].buttons, Message_GP::buttonsOk) << c.what;
    }
}

} // namespace
