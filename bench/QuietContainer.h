#pragma once

#include "Kolm/KolmProduct.h"
#include "VstTimeInfo.h"

// The engine's container as the benchmarks need it: no events, no
// transport, no host. Benchmarks that feed MIDI override the two queue calls.
class QuietContainer : public KolmProduct
{
public:
    void rewindEvents() override {}
    bool getNextMidiEvent(int, int*, int*, int*, int*, int* nextFrame) override
    {
        *nextFrame = -1;
        return false;
    }
    bool setProcessingEnabled(bool enabled) override { return !enabled; }
    void getTimeInfo(VstTimeInfo* info) override { *info = {}; }
    KolmApp* getEngine() override { return nullptr; }
    bool isHostSynced() override { return false; }
    int currentBeat() override { return 0; }
    int samplesToNextBeat() override { return -1; }
    void sampleRateChanged(float) override {}
    void fftSizeChanged(int) override {}
    void overlapChanged(int) override {}
};
