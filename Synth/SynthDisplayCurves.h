#pragma once

struct SynthVoiceSettings;

// The pictures of the synthesizer panels, computed from the unit's smoothed
// voice settings so that they follow what is heard. Every curve fills a
// caller-owned integer array in pixel units: 0 is the bottom edge of the
// drawing area, height - 1 the top. GUI thread only.
//
// The unit forwards its getSampleOverview / getOscillator1Shape /
// getOscillator2Shape / getFilterCurve / getEnvelopeCurve operations here,
// passing its smoothed settings and its rate, tuning and filter limit.
class SynthDisplayCurves
{
public:
    // What the curves need from the unit besides the settings.
    struct Context
    {
        float sampleRate = 0.0f;  // Hz
        float masterTune = 0.0f;  // semitones
        float filterLimit = 1.0f; // largest filter coefficient
    };

    // Peak display of one channel of `frames` samples. Column i covers the
    // frames i * (frames / columns) up to (i + 1) * (frames / columns); its
    // minimum and maximum (both starting at 0) are drawn around height / 2.
    // Without samples (null or no frames) every column is a flat line at
    // height / 2.
    static void sampleOverview(const float* samples, int frames, int* top, int* bottom, int columns, int height);

    // One curve of an oscillator's wave, `harmonic` cycles over `count`
    // points; weights and symmetry as in the voice.
    static void oscillatorShape(float harmonic, float symmetry, float pulse, float tri, float par, float noise,
                                int noiseBit, int* points, int count, int height);
    static void oscillator1Shape(const SynthVoiceSettings& s, int* points, int count, int height);
    static void oscillator2Shape(const SynthVoiceSettings& s, int* points, int count, int height);

    // Magnitude response of the voice filter with the cutoff at note 60,
    // from 20 Hz to 0.4 x the rate on a log axis; 0 dB in the middle, the
    // drawing spans -30..+30 dB. Without a rate the curve is all zeros.
    static void filterCurve(const SynthVoiceSettings& s, const Context& c, int* points, int width, int height);

    // The envelope on a log time axis (1 ms at 0, 10 s at half the width).
    static void envelopeCurve(const SynthVoiceSettings& s, const Context& c, int* points, int width, int height);

    // Horizontal position (fraction of the width) of a time in seconds.
    static float timePosition(float seconds);
};
