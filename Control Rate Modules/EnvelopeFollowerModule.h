#pragma once

#include "Control Rate Modules/ControlRateModule.h"

// Envelope follower modulation source (module type 4, output 0..1): a
// one-pole follower of the rectified input signal, scaled by a sensitivity.
// The root object makes one per input (A and B) and sets `inputIndex`
// (which of the block's signals it reads) and `processPhase` (before or after
// the sound units, according to where that signal is complete).
//
// Parameters (raw values 0..1):
//   0 on           "on" / "off"
//   1 rate         note number 0.1..80, shown as "%2.1f Hz" of the note number;
//                  the follower's corner is that note's frequency / 64
//   2 sensitivity  gain 1..10, shown as "x %1.2f" of 1..9
//
// The settings chunk (kind 4) is "EnvFollowV01" and the three parameters.
class EnvelopeFollowerModule : public ControlRateModule
{
public:
    static constexpr int parameterCount = 3;
    static constexpr int moduleType = 4;
    static constexpr int textCapacity = 32; // bytes a caller's text buffer holds at least
    static constexpr const char* chunkHeader = "EnvFollowV01";

    EnvelopeFollowerModule();

    int numParameters() const override;
    // Envelope and sample counter back to 0, coefficient from the rate.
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
    // Smoothing coefficient of a note number: its frequency x 2 pi / rate / 64.
    float coefficientFor(float note) const;

    float params[parameterCount];
    float speedNote = 30.0f; // rate as a note number 0.1..80
    float gain = 1.0f;       // sensitivity as a factor 1..10
    float envelope = 0.0f;
    float coef = 0.0f;       // set by restart() and parameter 1
    int counter = 0;         // 0..63, runs on across blocks
};
