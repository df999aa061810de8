/*
 * Turns smoothed voice settings and sample data into pixel curves, working each one out anew with
 * no curve state kept between calls. The two oscillator entries feed their own weights to one
 * shared wave routine, which starts its noise from the voice's seed. The filter curve evaluates
 * the stage equations at points evenly spaced in log frequency, while the envelope curve joins
 * attack, decay and release on the log time axis of timePosition. Those two read Synthesizer's
 * pitch table, so they call its initialisation before the first lookup.
 */
#include "Synth/SynthDisplayCurves.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>

#include "Synth/SynthVoice.h"
#include "Synth/SynthVoiceSettings.h"
#include "Synth/Synthesizer.h"

namespace {

constexpr double twoPi = 6.283185307179586;
// Floor for the envelope's widths, which are used as divisors: a time of 1 ms or less would map to
// 0 or below.
constexpr float minimumScale = 0.00001f;
// Stands for a stage that does not end: the drawing is 1 wide, so dividing by 10000 leaves the
// curve practically flat.
constexpr float offTheDrawing = 10000.0f;

// e^x through the pitch table, as the voice reads its exponentials
// (86.5617 = 60 log2 e); far below the table it reads 0.
float tableExp(float x)
{
    // Sixty table steps double the value, so x = -0.6931 moves 60 steps down from index 1200 and
    // reads 0.5.
    return Synthesizer::pitchLookup(1200.0f + 86.5617f * x);
}

// Linear response of one filter stage (the voice's stage without its soft
// limiting). With w = 1/z: high = x - q w band - w low, band = k high / (1 - w),
// low = k band / (1 - w).
std::complex<double> stageResponse(std::complex<double> w, double k, double q, const SynthVoiceSettings& s)
{
    const std::complex<double> oneMinus = 1.0 - w;
    // Putting band and low into the equation for high and multiplying by (1 - w) squared gives
    // this denominator. The divisions by 1 - w below need a frequency above 0 Hz; filterCurve
    // starts at 20 Hz.
    const std::complex<double> denominator = oneMinus * oneMinus + q * k * w * oneMinus + k * k * w;
    const std::complex<double> high = oneMinus * oneMinus / denominator;
    const std::complex<double> band = k * high / oneMinus;
    const std::complex<double> low = k * band / oneMinus;
    return static_cast<double>(s.filterLow) * low + static_cast<double>(s.filterBand) * band +
           static_cast<double>(s.filterHigh) * high;
}

// Scale of a one-pole decay factor per sample, as a fraction of the width.
float decayScale(float factor, float rate)
{
    // At 0.9 the level falls to 1/e in about 9.5 samples. The early return also keeps zero and
    // negative factors away from the logarithm.
    if (factor <= 0.9f)
        return minimumScale;
    const float minusLog = -std::log(factor);
    // A factor of 1 or more does not decay, so it has no positive time constant.
    if (!(minusLog > 0.0f))
        return offTheDrawing;
    return std::max(SynthDisplayCurves::timePosition((1.0f / rate) / minusLog), minimumScale);
}

} // namespace

float SynthDisplayCurves::timePosition(float seconds)
{
    // 6.9078 is ln 1000 and 0.05429 is 0.5 / ln 10000, so each factor of ten in time takes 0.125
    // of the width: 0.1 s lands at 0.25, 1 s at 0.375.
    return (std::log(seconds) + 6.9078f) * 0.05429f;
}

void SynthDisplayCurves::sampleOverview(const float* samples, int frames, int* top, int* bottom, int columns,
                                        int height)
{
    if (columns <= 0)
        return;
    if (samples == nullptr || frames <= 0) {
        std::fill(top, top + columns, height / 2);
        std::fill(bottom, bottom + columns, height / 2);
        return;
    }
    const float h = static_cast<float>(height / 2);
    const int span = frames / columns;
    for (int i = 0; i < columns; ++i) {
        float lo = 0.0f;
        float hi = 0.0f;
        const int end = (i + 1) * span;
        for (int f = i * span; f < end; ++f) {
            lo = std::min(lo, samples[f]);
            hi = std::max(hi, samples[f]);
        }
        bottom[i] = static_cast<int>(std::lround(lo * h + h));
        top[i] = static_cast<int>(std::lround(hi * h + h));
    }
}

void SynthDisplayCurves::oscillatorShape(float harmonic, float symmetry, float pulse, float tri, float par,
                                         float noise, int noiseBit, int* points, int count, int height)
{
    if (count <= 0)
        return;
    // A single point has no step to spread the cycles over.
    const float step = count > 1 ? 2.0f * harmonic / static_cast<float>(count - 1) : 0.0f;
    // Leaves the rising part at least one step wide, which also keeps its divisor 1 - sym above 0.
    const float sym = std::min(symmetry, 1.0f - step);
    const float scale = static_cast<float>(height - 1) * 0.5f;
    // Restarting from the seed gives the same noise picture at every redraw.
    std::uint32_t reg = SynthVoice::noiseSeed;
    float phase = -1.0f;
    for (int i = 0; i < count; ++i) {
        float ramp;
        float level;
        // The ramp falls from 1 at phase -1 to -1 at sym, then climbs back to 1 at phase 1. The
        // two pulse levels cancel over a cycle: with sym 0.5 the level is -0.5 for three quarters
        // and 1.5 for one quarter.
        if (phase < sym) {
            ramp = 1.0f - (1.0f + phase) * 2.0f / (1.0f + sym);
            level = sym - 1.0f;
        } else {
            ramp = (phase - sym) * 2.0f / (1.0f - sym) - 1.0f;
            level = sym + 1.0f;
        }
        // Shift register whose new top bit is the parity of bits 0, 5 and 13.
        reg = (reg >> 1) | (((reg ^ (reg >> 5) ^ (reg >> 13)) & 1u) << 31);
        const float bit = static_cast<float>((reg >> noiseBit) & 1u) - 0.5f;
        // The par term bends the ramp into arcs that still end at -1 and 1: 0.5 becomes 0.75.
        const float blend = pulse * level + tri * ramp + par * (2.0f - std::fabs(ramp)) * ramp + noise * bit;
        points[i] = static_cast<int>(std::lround((blend + 1.0f) * scale));
        phase += step;
        if (phase > 1.0f)
            phase -= 2.0f;
    }
}

void SynthDisplayCurves::oscillator1Shape(const SynthVoiceSettings& s, int* points, int count, int height)
{
    oscillatorShape(s.osc1Harm, s.osc1Sym, s.osc1Pulse, s.osc1Tri, s.osc1Par, s.osc1Noise, 0, points, count, height);
}

void SynthDisplayCurves::oscillator2Shape(const SynthVoiceSettings& s, int* points, int count, int height)
{
    // Bit 1 reaches bit 0 one shift later, so this noise runs one point ahead of oscillator 1's.
    oscillatorShape(s.osc2Harm, s.osc2Sym, s.osc2Pulse, s.osc2Tri, s.osc2Par, s.osc2Noise, 1, points, count, height);
}

void SynthDisplayCurves::filterCurve(const SynthVoiceSettings& s, const Context& c, int* points, int width,
                                     int height)
{
    if (width <= 0)
        return;
    if (!(c.sampleRate > 0.0f)) {
        std::fill(points, points + width, 0);
        return;
    }
    Synthesizer::initPitchTable();
    const double rate = c.sampleRate;
    // The clamp and the coefficient limit below mirror SynthVoice::setFilter, with 60 in place of
    // the note; change both together.
    const float pitch = std::clamp(s.filterCutoff + 60.0f, 1.0f, 126.0f);
    const float f = Synthesizer::pitchLookup((pitch + c.masterTune) * 5.0f + Synthesizer::noteIndexOffset);
    const double k = std::min(static_cast<double>(f) * twoPi / rate, static_cast<double>(c.filterLimit));
    const double q = s.filterDamping;
    // At 44100 Hz the axis runs from 20 to 17640 Hz, a factor of 882 spread over width - 1 equal
    // ratios.
    const double ratio = width > 1 ? std::pow(0.4 * rate / 20.0, 1.0 / (width - 1)) : 1.0;
    double frequency = 20.0;
    for (int i = 0; i < width; ++i) {
        const std::complex<double> w = std::polar(1.0, -twoPi * frequency / rate);
        const std::complex<double> s1 = stageResponse(w, k, q, s);
        // The second stage runs at 0.9 of the first one's coefficient; the 4-pole path multiplies
        // the responses because the stages are in series.
        const std::complex<double> s2 = stageResponse(w, 0.9 * k, q, s);
        const std::complex<double> response = static_cast<double>(s.filter4Pole) * s1 * s2 +
                                               static_cast<double>(s.filterBypass) +
                                               static_cast<double>(s.filter2Pole) * s1;
        double y = 20.0 * std::log10(std::abs(response)) / 60.0 + 0.5;
        y = std::isnan(y) ? 0.0 : std::clamp(y, 0.0, 1.0); // silence reads as -inf dB: the bottom
        points[i] = static_cast<int>(y * (height - 1));
        frequency *= ratio;
    }
}

void SynthDisplayCurves::envelopeCurve(const SynthVoiceSettings& s, const Context& c, int* points, int width,
                                       int height)
{
    if (width <= 0)
        return;
    Synthesizer::initPitchTable();
    const float rate = c.sampleRate;
    // The attack is a per-sample increment, so reaching 1 takes 1 / envAttack samples: 0.0001 at
    // 44100 Hz is 0.227 s, about 0.29 of the width.
    const float a = s.envAttack > 0.0f ? std::max(timePosition((1.0f / rate) / s.envAttack), minimumScale)
                                       : offTheDrawing;
    const float d = decayScale(s.envDecay, rate);
    const float r = decayScale(s.envRelease, rate);
    // Leaves two release widths for the fall, but starts it neither in the left half nor before
    // the attack has peaked: r = 0.1 gives 0.8, r = 0.375 gives 0.5.
    const float releaseStart = std::max({1.0f - 2.0f * r, 0.5f, a});
    const float sustain = s.envSustain;
    // Equals 1 at x = a, where the attack ends, so the two pieces join without a jump; the release
    // likewise starts from this curve's level at releaseStart.
    auto held = [&](float x) { return sustain + (1.0f - sustain) * tableExp((a - x) / d); };
    const float releaseLevel = held(releaseStart);
    const float scale = static_cast<float>(height - 1);
    for (int i = 0; i < width; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(width);
        float y;
        if (x < a)
            y = x / a;
        else if (x < releaseStart)
            y = held(x);
        else
            y = releaseLevel * tableExp((releaseStart - x) / r);
        points[i] = static_cast<int>(std::lround(y * scale));
    }
}
