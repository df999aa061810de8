#pragma once

#include <cstdint>

#include "Kolm/KolmApp.h"

class KolmProduct;

// The concrete engine: the framing strategies that fit the block of B samples
// to the frame length F, and the hop loop that runs both channels' FFT frames
// and the spectral core once per hop.
//
// - F = B: every block is one frame.
// - F > B (the container's 128-sample block with the menu's frames of 256 to
//   2048): the input adapters collect F samples; in the block where they are
//   full, all the hops of that frame run at once (one block out of F / B
//   carries the whole spectral work), and every block hands B samples of the
//   last finished frame to the host.
// - F < B: every block is cut into B / F frames, each run through the hop loop.
//
// One call of the hop loop consumes the F samples just written into each
// frame's input ring: overlap hops, each analysing both channels, running the
// core with the hop index (0 for the first), and overlap-adding the inverse
// transforms into the output rings, which then hold F finished samples.
class KolmAppImpl : public KolmApp
{
public:
    explicit KolmAppImpl(KolmProduct* owner);
    ~KolmAppImpl() override;

    int32_t framingQuery() const override { return 0; }
    // As processEqual, but the finished samples are added to the outputs.
    void processAdding(float** inputs, float** outputs, int32_t frames) override;
    // Variants the engine's process never selects; they run as
    // processLongFrames and processShortFrames.
    void processLongFramesVariant(float** inputs, float** outputs, int32_t frames) override;
    void processShortFramesVariant(float** inputs, float** outputs, int32_t frames) override;
    void processEqual(float** inputs, float** outputs, int32_t frames) override;
    void processLongFrames(float** inputs, float** outputs, int32_t frames) override;
    void processShortFrames(float** inputs, float** outputs, int32_t frames) override;
    void framingHookA() override {}
    void framingHookB() override {}

    // Would select an oscillator-bank resynthesis path; never set.
    bool isOscillatorMode() const { return oscillatorMode_; }

private:
    void runHops();
    // Without a core no frame runs; a replacing variant then writes silence
    // rather than leave whatever the output buffers held.
    void silenceOutputs(float** outputs, int32_t frames) const;

    bool oscillatorMode_ = false;
};
