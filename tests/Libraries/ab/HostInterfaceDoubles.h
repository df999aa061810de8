#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ImpBase_AB.h"
#include "InterfaceBase_AB.h"

namespace abtest {

// The twelve engine rates of the instrument's container.
inline bool isEngineRate(float rate)
{
    static const float rates[] = {44100, 48000, 33075, 36000, 29400, 32000,
                                  22050, 24000, 14700, 16000, 11025, 12000};
    return std::find(std::begin(rates), std::end(rates), rate) != std::end(rates);
}

// An engine side that copies input to output (or writes a constant), and
// records every block: its length, its inputs, the MIDI events it read at
// each frame and the transport it saw.
class RecordingEngine : public ImpBase_AB
{
public:
    struct SeenEvent
    {
        int block;
        int frame;
        EngineEvent_AB event;
        float inputAtFrame;
    };

    void process(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount, int32_t frames) override
    {
        blockFrames.push_back(frames);
        const int block = static_cast<int>(blockFrames.size()) - 1;
        for (int32_t k = 0; k < frames; ++k) {
            const float in = inputCount > 0 && inputs[0] ? inputs[0][k] : 0.0f;
            input.push_back(in);
            for (int32_t o = 0; o < outputCount; ++o) {
                if (!outputs[o])
                    continue;
                float v = constantOutput ? *constantOutput : (o < inputCount && inputs[o] ? inputs[o][k] : 0.0f);
                if (delayFrames > 0) {
                    // A delay line of delayFrames per pin.
                    auto& line = delayLines[static_cast<std::size_t>(o)];
                    line.resize(static_cast<std::size_t>(delayFrames), 0.0f);
                    std::swap(line[delayCursor[static_cast<std::size_t>(o)]], v);
                    delayCursor[static_cast<std::size_t>(o)] = (delayCursor[static_cast<std::size_t>(o)] + 1) % line.size();
                }
                outputs[o][k] = block == nanBlock ? std::nanf("") : v;
            }
        }
        if (readEvents && interface_) {
            rewindEvents();
            for (int32_t k = 0; k < frames; ++k) {
                EngineEvent_AB e;
                int32_t next = -1;
                while (getNextEvent(k, &e, &next)) {
                    const float in = inputCount > 0 && inputs[0] ? inputs[0][k] : 0.0f;
                    events.push_back({block, k, e, in});
                }
            }
        }
        if (readTime && interface_) {
            VstTimeInfo t{};
            getTimeInfo(&t);
            times.push_back(t);
        }
    }
    bool acceptsSampleRate(float rate) override { return accepted ? accepted(rate) : isEngineRate(rate); }
    void getInputPinName(int32_t, std::string*) override {}
    void getOutputPinName(int32_t, std::string*) override {}
    int32_t getInputPinCount() override { return 2; }
    int32_t getOutputPinCount() override { return 2; }
    void setSampleRate(float rate) override { sampleRates.push_back(rate); }
    void setBlockSize(int32_t size) override { blockSizes.push_back(size); }
    int32_t getLatency() override { return delayFrames; }
    void resetSignalState() override { ++resets; }

    bool (*accepted)(float) = nullptr;
    const float* constantOutput = nullptr;
    bool readEvents = false;
    bool readTime = false;
    std::vector<int32_t> blockFrames;
    std::vector<float> input;
    std::vector<SeenEvent> events;
    std::vector<VstTimeInfo> times;
    std::vector<float> sampleRates;
    std::vector<int32_t> blockSizes;
    // Every output sample of this engine block (counted from 0) is no number.
    int nanBlock = -1;
    // The output is the input this many frames late (its latency).
    int32_t delayFrames = 0;
    std::vector<float> delayLines[16];
    std::size_t delayCursor[16] = {};
    int resets = 0;
};

// A binding with a list of host MIDI events per host block, a settable
// transport record and an offline switch.
class FakeBinding : public InterfaceBase_AB
{
public:
    struct HostEvent
    {
        int32_t frame; // host frame within the block
        uint8_t status, data1, data2;
    };

    explicit FakeBinding(ImpBase_AB* imp) : InterfaceBase_AB(imp) { imp->setInterface(this); }

    bool isPinDisabled(bool, int32_t) override { return false; }
    bool getEventAt(int32_t frame, EngineEvent_AB* event, int32_t, int32_t* nextFrame) override
    {
        *nextFrame = -1;
        if (readIndex >= blockEvents.size())
            return false;
        const HostEvent& h = blockEvents[readIndex];
        *nextFrame = hostFrameToInternal(h.frame);
        if (*nextFrame != frame)
            return false;
        *event = EngineEvent_AB::midi(h.status, h.data1, h.data2);
        ++readIndex;
        return true;
    }
    void rewindHostEvents() override { readIndex = 0; }
    void getTimeInfo(VstTimeInfo* info) override { *info = time; }
    void releaseClient() override {}
    void setPinDisabled(bool, int32_t, bool) override {}
    bool isOfflineProcessing() override { return offline; }

    // Runs one host block with these events.
    void block(float** in, float** out, int32_t channels, int32_t frames, std::vector<HostEvent> events = {})
    {
        blockEvents = std::move(events);
        readIndex = 0;
        processBlock(in, out, channels, channels, frames);
    }

    void holdLock() { lockConfiguration(); }
    void releaseLock() { unlockConfiguration(); }

    std::vector<HostEvent> blockEvents;
    std::size_t readIndex = 0;
    VstTimeInfo time{};
    bool offline = false;
};

// Streams a signal through a binding in host blocks of a given size (or a
// list of sizes, repeated), two channels, and collects channel 0's output.
inline std::vector<float> stream(FakeBinding& binding, const std::vector<float>& signal,
                                 const std::vector<int32_t>& sizes)
{
    std::vector<float> output(signal.size(), 0.0f);
    std::vector<float> right(signal.size(), 0.0f);
    std::size_t pos = 0;
    std::size_t which = 0;
    while (pos < signal.size()) {
        const int32_t frames =
            static_cast<int32_t>(std::min<std::size_t>(sizes[which++ % sizes.size()], signal.size() - pos));
        std::vector<float> inL(signal.begin() + static_cast<long>(pos), signal.begin() + static_cast<long>(pos + frames));
        std::vector<float> inR = inL;
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {output.data() + pos, right.data() + pos};
        binding.block(in, out, 2, frames);
        pos += static_cast<std::size_t>(frames);
    }
    return output;
}

} // namespace abtest
