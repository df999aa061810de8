#pragma once

#include "Control Rate Modules/ControlRateModule.h"

// Voiced/unvoiced detector modulation source (module type 5, output 0..1).
// It compares the decaying peak of a one-pole low-passed copy of the input
// with the decaying peak of the input itself: when most of the signal lies
// below the cutoff (voiced sounds) the peaks match and the output is near 0;
// when little does (sibilants, noise) the output is near 1.
// The root object makes one per input and sets `inputIndex` and
// `processPhase` as for the envelope followers.
//
// Parameters (raw values 0..1):
//   0 on      "on" / "off"
//   1 cutoff  note number 0.1..120, shown as "%2.1f Hz" of the note number
//   2 decay   per-sample peak decay 1 - v x 25 / rate, shown as "%1.2f" of 5..25
//
// The settings chunk (kind 4) is "VoxDetectorV01" and the three parameters.
class VoxDetectorModule : public ControlRateModule
{
public:
    static constexpr int parameterCount = 3;
    static constexpr int moduleType = 5;
    static constexpr int textCapacity = 32; // bytes a caller's text buffer holds at least
    static constexpr const char* chunkHeader = "VoxDetectorV01";

    VoxDetectorModule();

    int numParameters() const override;
    // Filter and peaks back to 0, sample counter to 0, coefficient from the cutoff.
    void restart() override;
    void process(float** signals, int frames) override;
    void tempoChanged() override;
    int getModuleType() const override;
    void transport(bool playing) override;
    // Out-of-range indices are ignored; values are clamped to 0..1.
    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    void getParameterText(int index, char* text) override;
    int setChunk(Stream_GP& stream, int kind) override;
    int getChunk(Stream_GP& stream, int kind) override;
    int getChunkSize(int kind) const override;
    bool isBipolar() const override;

protected:
    // The samples of one run of the block walk, while the source is on.
    void processRun(float** signals, int begin, int end) override;
    // Low-pass coefficient of a note number: its frequency x 2 pi / rate,
    // at most 1.
    float coefficientFor(float note) const;

    float params[parameterCount];
    float lowpass = 0.0f;
    float peakFull = 0.0f; // decaying peak of the signal
    float peakLow = 0.0f;  // decaying peak of the low-passed signal
    float decay = 0.5f;    // per-sample peak decay factor
    float coef = 0.0f;     // set by restart() and parameter 1
    float cutoffNote = 0.1f;
    int counter = 0;       // 0..63, runs on across blocks
};
