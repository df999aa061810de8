// The host's event list (processEvents, then the engine's event reads in
// processReplacing) as InterfaceVST_AB reads it: MIDI and other events, null
// entries, any frame offset, any host rate and block size.
//
// Input: byte 0 picks the host rate and whether blocks are fixed, bytes 1-2
// the block size, then 12 bytes per event (kind, frame offset, flags, three
// MIDI bytes, note length, detune, note-off velocity). Hosts write these
// records, not our objects, so the seeds are lists laid out here. Checks: the
// engine gets each event inside the block it processes, in the order of the
// list and at most once, also over the blocks that follow without a list.
#include <algorithm>
#include <vector>

#include "FuzzReader.h"
#include "ImpBase_AB.h"
#include "InterfaceVST_AB.h"

namespace {

using fuzz::Bytes;

VstIntPtr host(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

struct Seen
{
    int block;
    int frame;
    int blockFrames;
    std::uint8_t data[3];
};

// Reads every event at every frame of every block it processes.
class ReadingEngine : public ImpBase_AB
{
public:
    void process(float**, float** outputs, int32_t, int32_t outputCount, int32_t frames) override
    {
        ++blocks;
        for (int32_t o = 0; o < outputCount; ++o)
            if (outputs[o])
                std::fill(outputs[o], outputs[o] + frames, 0.0f);
        rewindEvents();
        for (int32_t k = 0; k < frames; ++k) {
            EngineEvent_AB e;
            int32_t next = -1;
            while (getNextEvent(k, &e, &next))
                if (e.kind == EngineEvent_AB::kindMidi)
                    seen.push_back({blocks, k, frames, {e.data[0], e.data[1], e.data[2]}});
        }
    }
    bool acceptsSampleRate(float) override { return true; }
    void getInputPinName(int32_t, std::string*) override {}
    void getOutputPinName(int32_t, std::string*) override {}
    int32_t getInputPinCount() override { return 2; }
    int32_t getOutputPinCount() override { return 2; }
    void setSampleRate(float) override {}
    void setBlockSize(int32_t) override {}

    int blocks = 0;
    std::vector<Seen> seen;
};

struct Plug : InterfaceVST_AB
{
    Plug() : InterfaceVST_AB(&host, 1, 4)
    {
        setNumInputs(2);
        setNumOutputs(2);
    }
};

constexpr std::size_t eventBytes = 12;
const std::int32_t hostRates[] = {44100, 48000, 88200, 96000, 176400, 192000, 22050, 32000};

Bytes list(std::uint8_t setup, std::uint16_t frames, const std::vector<std::vector<std::uint8_t>>& events)
{
    Bytes b{setup, static_cast<std::uint8_t>(frames), static_cast<std::uint8_t>(frames >> 8)};
    for (const auto& e : events) {
        Bytes record(eventBytes, 0);
        std::copy(e.begin(), e.end(), record.begin());
        b.insert(b.end(), record.begin(), record.end());
    }
    return b;
}

struct HostEvents
{
    static void seeds(std::vector<Bytes>& out)
    {
        // kind 0 MIDI; frame (16 bits); flags; status, data 1, data 2; ...
        out.push_back(list(0, 128, {{0, 0, 0, 0, 0x90, 60, 100}, {0, 40, 0, 0, 0x80, 60, 0}}));
        std::vector<std::vector<std::uint8_t>> many;
        for (std::uint8_t i = 0; i < 40; ++i)
            many.push_back({static_cast<std::uint8_t>(i % 7 == 3 ? 1 : 0), static_cast<std::uint8_t>(i * 6), 0, 0,
                            static_cast<std::uint8_t>(0x90 + i % 2), static_cast<std::uint8_t>(36 + i), 64});
        out.push_back(list(3, 256, many));
        out.push_back(list(0x81, 64, {{2}, {0, 63, 0, 0, 0xB0, 1, 127}, {0, 0xFF, 0xFF, 0, 0xE0, 0, 64}}));
        out.push_back(list(5, 1, {{0, 0, 0, 0, 0x90, 1, 1}, {0, 0, 0, 0, 0x80, 1, 1}}));
    }

    static void test(const std::uint8_t* data, std::size_t size)
    {
        if (size < 3)
            return;
        const std::int32_t rate = hostRates[data[0] % std::size(hostRates)];
        const bool fixed = (data[0] & 0x80) != 0;
        const std::int32_t frames = 1 + (data[1] | data[2] << 8) % 1024;
        data += 3;
        size -= 3;

        // The records the host allocates, and its list of pointers to them
        // (numEvents entries, longer than the declared two).
        const std::size_t count = std::min<std::size_t>(size / eventBytes, 512);
        std::vector<VstMidiEvent> records(count);
        std::vector<unsigned char> storage(sizeof(VstEvents) + count * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = static_cast<VstInt32>(count);
        VstEvent** entries = events->events;
        std::vector<int> midiOrder; // index of each MIDI record in the list
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* r = data + i * eventBytes;
            VstMidiEvent& e = records[i];
            e.type = r[0] % 3 == 1 ? kVstSysExType : kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            e.deltaFrames = static_cast<std::int16_t>(r[1] | r[2] << 8);
            e.flags = r[3];
            e.midiData[0] = static_cast<char>(r[4]);
            e.midiData[1] = static_cast<char>(r[5]);
            e.midiData[2] = static_cast<char>(r[6]);
            e.noteLength = r[7];
            e.noteOffset = r[8];
            e.detune = static_cast<char>(r[9]);
            e.noteOffVelocity = static_cast<char>(r[10]);
            const bool null = r[0] % 3 == 2;
            entries[i] = null ? nullptr : reinterpret_cast<VstEvent*>(&e);
            if (!null && e.type == kVstMidiType)
                midiOrder.push_back(static_cast<int>(i));
        }

        ReadingEngine engine;
        Plug plug;
        plug.setImp(&engine);
        engine.setInterface(&plug);
        plug.setRateConversionEnabled(true);
        plug.setHostSampleRate(rate);
        plug.setFixedBlocks(fixed, 128, false);
        plug.setBlockSize(frames);
        plug.resume();

        std::vector<float> inL(std::size_t(frames), 0.0f), inR = inL, outL = inL, outR = inL;
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        // The list with one host block, then blocks without one: an engine
        // that runs at another rate may hand events of a short host block on
        // with its next block, but never one twice.
        plug.processEvents(events);
        for (int block = 0; block < 4; ++block)
            plug.processReplacing(in, out, frames);

        // Each event seen lies inside its block and is the next MIDI record
        // of the list (an event the engine cannot place is skipped, never
        // moved before another or delivered again).
        std::size_t next = 0;
        for (const Seen& s : engine.seen) {
            fuzz::expect(s.frame >= 0 && s.frame < s.blockFrames, "an event outside its block");
            while (next < midiOrder.size() &&
                   std::memcmp(records[std::size_t(midiOrder[next])].midiData, s.data, 3) != 0)
                ++next;
            fuzz::expect(next < midiOrder.size(), "an event the host did not send, out of order or twice");
            ++next;
        }
    }
};

} // namespace

OSTRUNE_FUZZ_TARGET(HostEvents)
