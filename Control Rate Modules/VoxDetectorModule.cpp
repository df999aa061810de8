#include "Control Rate Modules/VoxDetectorModule.h"

#include <cmath>
#include <cstdio>

#include "Synth/Synthesizer.h"

namespace {

// Clamps to 0..1; NaN (a damaged chunk, a careless host) becomes 0 so that it
// can never reach the detector's state.
float unitRange(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// The float nearest 1e-12 (9.9999999600e-13), added at every update so the
// decaying state never turns denormal.
constexpr float antiDenormal = 1e-12f;

} // namespace

VoxDetectorModule::VoxDetectorModule()
{
    Synthesizer::initPitchTable();
    // Stored but not applied: off, cutoff note 0.1, decay 0.5.
    for (float& p : params)
        p = 0.5f;
    restart();
}

int VoxDetectorModule::numParameters() const
{
    return parameterCount;
}

float VoxDetectorModule::coefficientFor(float note) const
{
    const float c = Synthesizer::pitchLookup(note * 5.0f + Synthesizer::noteIndexOffset) * omega;
    // At the lower engine rates the top cutoffs lie above the Nyquist
    // frequency and the plain formula passes 2, where the one-pole diverges
    // and its state ends as inf/NaN for good. At 1 the filter passes the
    // signal unchanged, which is what a cutoff above the band means.
    return c < 1.0f ? c : 1.0f;
}

void VoxDetectorModule::restart()
{
    counter = 0;
    coef = coefficientFor(cutoffNote);
    lowpass = 0.0f;
    peakFull = 0.0f;
    peakLow = 0.0f;
}

void VoxDetectorModule::process(float** signals, int frames)
{
    walkInputBlock(signals, frames);
}

void VoxDetectorModule::processRun(float** signals, int begin, int end)
{
    // Runs end where MIDI is due, so a learnt controller that switches the
    // detector on or off acts at its sample.
    if (!enabled.load(std::memory_order_relaxed))
        return;
    const float* x = signals[inputIndex];
    float full = peakFull;
    float low = peakLow;
    float lp = lowpass;
    int c = counter;
    int k = valuesWritten;
    for (int i = begin; i < end; ++i) {
        full *= decay;
        low *= decay;
        lp = antiDenormal + lp + (x[i] - lp) * coef;
        low = std::fmax(low, std::fabs(lp));
        full = std::fmax(full, std::fabs(x[i]));
        if (c == 0 && k < valueCount) {
            // Silence leaves the full peak at 0 while the low-pass holds its
            // tiny constant: r is infinite and the output 0. Only 0/0 gives 1.
            const float r = low / full;
            float v;
            if (r > 1.0f)
                v = 0.0f;
            else if (r >= 0.0f)
                v = 1.0f - r;
            else
                v = 1.0f;
            values[k++] = v;
        }
        c = (c + 1) % samplesPerValue;
    }
    peakFull = full;
    peakLow = low;
    lowpass = lp;
    counter = c;
    valuesWritten = k;
}

void VoxDetectorModule::tempoChanged()
{
}

int VoxDetectorModule::getModuleType() const
{
    return moduleType;
}

void VoxDetectorModule::transport(bool /*playing*/)
{
}

void VoxDetectorModule::setParameter(int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    const float v = unitRange(value);
    params[index] = v;
    switch (index) {
    case 0:
        enabled.store(v > 0.5f, std::memory_order_relaxed);
        break;
    case 1:
        cutoffNote = v * 119.9f + 0.1f;
        coef = coefficientFor(cutoffNote);
        break;
    case 2: {
        const float d = v * 25.0f * invSampleRate;
        decay = d <= 1.0f ? 1.0f - d : 0.0f;
        break;
    }
    }
}

float VoxDetectorModule::getParameter(int index) const
{
    return index >= 0 && index < parameterCount ? params[index] : 0.0f;
}

void VoxDetectorModule::getParameterText(int index, char* text)
{
    if (!text)
        return;
    switch (index) {
    case 0:
        std::snprintf(text, textCapacity, "%s", isEnabled() ? "on" : "off");
        break;
    case 1:
        // The cutoff is shown as its note number, with the unit the panel expects.
        std::snprintf(text, textCapacity, "%2.1f Hz", static_cast<double>(cutoffNote));
        break;
    case 2:
        // Reads 5..25 while the decay per second runs 0..25; the panel has always read so.
        std::snprintf(text, textCapacity, "%1.2f", static_cast<double>(params[2] * 20.0f + 5.0f));
        break;
    default:
        text[0] = '\0';
        break;
    }
}

int VoxDetectorModule::setChunk(Stream_GP& stream, int kind)
{
    if (kind != chunkKind)
        return 0;
    return readParameterChunk(stream, chunkHeader, "VoxDetectorModule");
}

int VoxDetectorModule::getChunk(Stream_GP& stream, int kind)
{
    if (kind != chunkKind)
        return 0;
    return writeParameterChunk(stream, chunkHeader);
}

int VoxDetectorModule::getChunkSize(int kind) const
{
    return kind == chunkKind ? getParameterChunkSize(chunkHeader) : 0;
}

bool VoxDetectorModule::isBipolar() const
{
    return false;
}
