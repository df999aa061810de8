#include "Control Rate Modules/EnvelopeFollowerModule.h"

#include <cmath>
#include <cstdio>

#include "Synth/Synthesizer.h"

namespace {

// Clamps to 0..1; NaN (a damaged chunk, a careless host) becomes 0 so that it
// can never reach the follower's state.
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

EnvelopeFollowerModule::EnvelopeFollowerModule()
{
    Synthesizer::initPitchTable();
    // Stored but not applied: the follower starts off, at speedNote 30 and
    // gain 1, until the owner sets its parameters.
    for (float& p : params)
        p = 0.5f;
}

int EnvelopeFollowerModule::numParameters() const
{
    return parameterCount;
}

float EnvelopeFollowerModule::coefficientFor(float note) const
{
    return Synthesizer::pitchLookup(note * 5.0f + Synthesizer::noteIndexOffset) * slowOmega;
}

void EnvelopeFollowerModule::restart()
{
    counter = 0;
    coef = coefficientFor(speedNote);
    envelope = 0.0f;
}

void EnvelopeFollowerModule::process(float** signals, int frames)
{
    walkInputBlock(signals, frames);
}

void EnvelopeFollowerModule::processRun(float** signals, int begin, int end)
{
    // A learnt controller may switch the follower on or off; runs end where
    // MIDI is due, so the switch still acts at its sample.
    if (!enabled.load(std::memory_order_relaxed))
        return;
    const float* x = signals[inputIndex];
    float e = envelope;
    int c = counter;
    int k = valuesWritten;
    for (int i = begin; i < end; ++i) {
        e = antiDenormal + e + (std::fabs(x[i]) - e) * coef;
        if (c == 0 && k < valueCount) {
            const float v = e * gain;
            values[k++] = v < 1.0f ? v : 1.0f;
        }
        c = (c + 1) % samplesPerValue;
    }
    envelope = e;
    counter = c;
    valuesWritten = k;
}

void EnvelopeFollowerModule::tempoChanged()
{
}

int EnvelopeFollowerModule::getModuleType() const
{
    return moduleType;
}

void EnvelopeFollowerModule::transport(bool /*playing*/)
{
}

void EnvelopeFollowerModule::setParameter(int index, float value)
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
        speedNote = v * 79.9f + 0.1f;
        coef = coefficientFor(speedNote);
        break;
    case 2:
        gain = v * 9.0f + 1.0f;
        break;
    }
}

float EnvelopeFollowerModule::getParameter(int index) const
{
    return index >= 0 && index < parameterCount ? params[index] : 0.0f;
}

void EnvelopeFollowerModule::getParameterText(int index, char* text)
{
    if (!text)
        return;
    switch (index) {
    case 0:
        std::snprintf(text, textCapacity, "%s", isEnabled() ? "on" : "off");
        break;
    case 1:
        // The rate is shown as its note number, with the unit the panel expects.
        std::snprintf(text, textCapacity, "%2.1f Hz", static_cast<double>(speedNote));
        break;
    case 2:
        // Shows 1..9 while the gain runs 1..10; the panel has always read so.
        std::snprintf(text, textCapacity, "x %1.2f", static_cast<double>(params[2] * 8.0f + 1.0f));
        break;
    default:
        text[0] = '\0';
        break;
    }
}

int EnvelopeFollowerModule::setChunk(Stream_GP& stream, int kind)
{
    if (kind != chunkKind)
        return 0;
    return readParameterChunk(stream, chunkHeader, "EnvelopeFollowerModule");
}

int EnvelopeFollowerModule::getChunk(Stream_GP& stream, int kind)
{
    if (kind != chunkKind)
        return 0;
    return writeParameterChunk(stream, chunkHeader);
}

int EnvelopeFollowerModule::getChunkSize(int kind) const
{
    return kind == chunkKind ? getParameterChunkSize(chunkHeader) : 0;
}

bool EnvelopeFollowerModule::isBipolar() const
{
    return false;
}
