#pragma once

#include "Kolm/KolmProduct.h"
#include "VstTimeInfo.h"

// The smallest container an engine can run in: no MIDI, a transport that
// stands still at a fixed tempo, processing always allowed. It lets the demo
// render files through the engine and the vocoder core without a plug-in host.
class OfflineHost : public KolmProduct
{
public:
    explicit OfflineHost(double sampleRate, double tempo);

    void setEngine(KolmApp* engine) { engine_ = engine; }

    void rewindEvents() override {}
    bool getNextMidiEvent(int frame, int* type, int* channel, int* data1, int* data2,
                          int* nextFrame) override;
    bool setProcessingEnabled(bool enabled) override;
    void getTimeInfo(VstTimeInfo* info) override;
    KolmApp* getEngine() override { return engine_; }
    bool isHostSynced() override { return false; }
    int currentBeat() override { return 0; }
    int samplesToNextBeat() override { return -1; }
    void sampleRateChanged(float) override {}
    void fftSizeChanged(int) override {}
    void overlapChanged(int) override {}

private:
    KolmApp* engine_ = nullptr;
    VstTimeInfo timeInfo_{};
    bool processing_ = true;
};
