#pragma once

#include <cstdint>
#include <vector>

#include "Kolm/KolmProduct.h"

namespace testsupport {

// A container double: it holds one engine block's queued MIDI events and
// answers getNextMidiEvent the way the host interface's event queue does
// (one event per call, only when due at the asked frame, the frame of the
// next pending event in nextFrame). It records what its readers asked, so
// tests can check when and how often a unit or a source polls the queue.
class RecordingKolmProduct : public KolmProduct
{
public:
    struct Event
    {
        int frame;
        std::uint8_t status;
        std::uint8_t data1;
        std::uint8_t data2;
    };

    // Appends an event; events must be added in frame order.
    void addMidi(int frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        events.push_back({frame, status, data1, data2});
    }

    void rewindEvents() override
    {
        readIndex = 0;
        ++rewinds;
    }

    bool getNextMidiEvent(int frame, int* type, int* channel, int* data1, int* data2,
                          int* nextFrame) override
    {
        askedFrames.push_back(frame);
        *nextFrame = -1;
        if (readIndex >= events.size())
            return false;
        const Event& e = events[readIndex];
        *nextFrame = e.frame;
        if (e.frame != frame)
            return false;
        *type = (e.status & 0x70) >> 4;
        *channel = e.status & 0x0F;
        *data1 = static_cast<std::int8_t>(e.data1);
        *data2 = static_cast<std::int8_t>(e.data2);
        ++readIndex;
        return true;
    }

    bool setProcessingEnabled(bool enabled) override
    {
        if (enabled) {
            if (suspensions > 0)
                --suspensions;
        } else {
            ++suspensions;
        }
        return !enabled;
    }

    void getTimeInfo(VstTimeInfo* /*info*/) override { ++timeInfoCalls; }
    KolmApp* getEngine() override { return engine; }
    bool isHostSynced() override { return hostSynced; }
    int currentBeat() override { return beat; }
    int samplesToNextBeat() override { return toNextBeat; }
    void sampleRateChanged(float rate) override { lastSampleRate = rate; }
    void fftSizeChanged(int size) override { lastFftSize = size; }
    void overlapChanged(int overlap) override { lastOverlap = overlap; }

    std::vector<Event> events;
    std::size_t readIndex = 0;
    int rewinds = 0;
    std::vector<int> askedFrames;
    int suspensions = 0;
    int timeInfoCalls = 0;
    KolmApp* engine = nullptr;
    bool hostSynced = false;
    int beat = 0;
    int toNextBeat = 0;
    float lastSampleRate = 0.0f;
    int lastFftSize = 0;
    int lastOverlap = 0;
};

} // namespace testsupport
