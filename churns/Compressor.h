#pragma once

#include <atomic>
#include <cstdint>

#include "churns/ModulationChurn.h"

// The output compressor and limiter of the vocoder core: six bands with upper
// edges 500, 1000, 2000, 4000, 8000 Hz and half the sample rate, a gain per
// band from the band's level against the threshold, a geometric release back
// to unity, and a crossfade of the band gains across the spectrum with a
// spectral tilt ("shape").
//
// Made by the vocoder core with two channels (never by the factory); its four
// parameters are set for both channels by the editor and the automation.
// Ratio 1.0 exactly selects the limit mode: peak detection, and a band above
// the threshold is brought down to the threshold.
//
// Threads: process on the audio thread. setParameter stores the raw value and
// the channel's derived values as relaxed atomics, so a hop may see a new
// threshold with an old ratio. The release state belongs to the audio thread
// (and to setFftSize, which runs while processing is suspended).
class Compressor : public virtual ModulationChurn
{
public:
    static constexpr int32_t compressorType = 999;
    static constexpr int bandCount = 6;
    static constexpr int maxChannels = 2;

    enum Parameter
    {
        thresholdParameter = 0, // -100 x v dB
        ratioParameter = 1,     // 1 + 99 x v^7; v == 1.0 selects the limit mode
        outGainParameter = 2,   // 20 x v dB of make-up gain
        shapeParameter = 3      // tilt of the band gains; 0.5 is flat
    };

    Compressor(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
               double sampleRate, int16_t channels);
    ~Compressor() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // Clears the release state, makes every band gain 1.0 and takes the band
    // edges from the current sample rate (they follow a rate change only here).
    void setFftSize(int32_t n) override;
    // Forgets the release state of every band (counters 0, band and attack
    // gains 1.0), as after set-up. Audio thread: the output stage calls it
    // when a hop left something that is not a finite number.
    void resetState();

    int32_t getType() const override { return compressorType; }
    void getName(char* out) const override;

    // Stores the raw value (shared by both channels: the last call wins) and
    // sets the derived value of that channel only.
    void setParameter(uint16_t channel, uint16_t index, float value) override;
    // The raw value (the channel is not looked at); 0.0 outside 0..3.
    float getParameter(uint16_t channel, uint16_t index) const override;
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;
    void getValueDisplay(uint16_t channel, uint16_t index, float value, char* out) const override;

    // The derived values and the per-band state, for displays and checks;
    // channels and bands out of range answer 0.
    float getThresholdDb(int channel) const;
    float getRatio(int channel) const;
    float getOutputGain(int channel) const;
    bool isLimitMode(int channel) const;
    float getShapeFactor(int channel, int band) const;
    float getBandEdge(int channel, int band) const;
    float getBandGain(int channel, int band) const;
    float getAttackGain(int channel, int band) const;
    uint16_t getReleaseCounter(int channel, int band) const;

private:
    struct Channel
    {
        std::atomic<float> thresholdDb{1.0f};
        std::atomic<float> ratio{1.0f};
        std::atomic<float> outputGain{0.0f};
        std::atomic<float> shapeValue{0.5f};
        uint16_t releaseCounters[bandCount] = {};
        float bandGains[bandCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        float attackGains[bandCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        std::atomic<float> shapeFactors[bandCount];
        float bandEdges[bandCount] = {};
        std::atomic<bool> limitMode{false};
        // Audio thread only: the linear threshold of the last hop and the
        // dB value it was worked out from.
        float thresholdDbOfLinear = 0.0f;
        double thresholdLinear = 1.0;
        // The band edges as bins, limited to N / 2, and the FFT size and
        // sample rate they were worked out for (a size of 0: not yet, or the
        // edges changed). Worked out again only when one of them changes.
        int32_t edgeBins[bandCount] = {};
        int32_t edgeBinsFftSize = 0;
        double edgeBinsRate = 0.0;
    };

    bool hasChannel(int channel) const;
    void compressChannel(Channel& ch, float* x);
    // The band gain of a band below the threshold whose release is running.
    void releaseBand(Channel& ch, int band, float outputGain);

    std::atomic<float> rawParameters_[parameterCount];
    Channel channels_[maxChannels];
};
