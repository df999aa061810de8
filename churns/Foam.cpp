/*
 * Turns the whole spectrum down and up again with a repeating wave. The wave is held as a table of
 * 256 steps, and each call of process moves a phase through it, reads one entry and makes one gain
 * that all bins of all channels share. The table is taken at construction and filled again when
 * the function parameter selects another shape. The displays use the same speed and shape helpers
 * as the processing, but read the plain parameters instead of the effective ones.
 */
#include "churns/Foam.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

namespace {

const char* const parameterNames[] = {"depth", "speed", "function"};
constexpr uint16_t namedParameters = 3;

// Table steps per hop for a speed value.
float incrementFor(float speed)
{
    // Squaring spreads the slow speeds over more of the range: 1.0 gives 50 steps per hop, 0.1
    // only half a step, so one entry is then held for two hops.
    return speed * speed * 50.0f;
}

} // namespace

Foam::Foam(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
           double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    poolReset();
    table_ = static_cast<float*>(poolAlloc(tableSize * sizeof(float)));
    // Without memory for the table the constructor ends before setReady(true), so the churn is not
    // declared ready.
    if (!table_)
        return;
    buildTable(sawdown);
    setReady(true);
}

Foam::~Foam()
{
    setReady(false);
}

int32_t Foam::getType() const
{
    return foamType;
}

void Foam::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(foamType));
}

Foam::Shape Foam::shapeFor(float value)
{
    // The thresholds are doubles compared with the single-precision value.
    const double v = value;
    // In single precision 0.2, 0.4, 0.6 and 0.8 lie slightly above the double constants, so a
    // value set exactly to a threshold selects the next shape. Not a number fails every test and
    // ends at sine.
    if (v < 0.2)
        return sawdown;
    if (v < 0.4)
        return sawup;
    if (v < 0.6)
        return square;
    if (v < 0.8)
        return triangle;
    return sine;
}

const char* Foam::shapeName(Shape shape)
{
    switch (shape) {
    case sawdown:
        return "Sawdown";
    case sawup:
        return "Sawup";
    case square:
        return "Square";
    case triangle:
        return "Triangle";
    case sine:
        return "Sine";
    }
    return "Sawdown";
}

float Foam::getTableValue(int i) const
{
    return table_ && i >= 0 && i < tableSize ? table_[i] : 0.0f;
}

void Foam::buildTable(Shape shape)
{
    // Stored because process compares it with the wanted shape and rebuilds only on a change. The
    // phase is left alone, so a new wave carries on at the old position.
    shape_ = shape;
    if (!table_)
        return;
    const float step = 1.0f / 255.0f;
    const float doubleStep = 2.0f / 255.0f;
    for (int i = 0; i < tableSize; ++i) {
        float v = 0.0f;
        switch (shape) {
        // The table holds attenuation, not level: it rises from 0 to 1 here, so the level falls,
        // as the shape's name says.
        case sawdown:
            v = float(i) * step;
            break;
        case sawup:
            v = 1.0f - float(i) * step;
            break;
        case square:
            v = i < tableSize / 2 ? 1.0f : 0.0f;
            break;
        case triangle:
            // The falling half is a little steeper (2/255 a step against 1/128
            // rising), so that it reaches 0 exactly at the last entry.
            v = i < tableSize / 2 ? float(i * 0.0078125) : float(2.0 - double(float(i) * doubleStep));
            break;
        // Starts at 0.5, peaks at entry 64 and reaches its minimum of 0 at entry 192.
        case sine:
            v = float((std::sin(i * 0.00390625 * 2.0 * 3.141592654) + 1.0) * 0.5);
            break;
        }
        table_[i] = v;
    }
}

void Foam::getParameterName(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    writeText(out, "%s", index < namedParameters ? parameterNames[index] : "none");
}

void Foam::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    const float p = getPlainParameter(index);
    switch (index) {
    case 0:
        writeText(out, " %d %%", truncToInt32_GP(100.0f * p));
        break;
    case 1: {
        // One LFO cycle is 256 / increment hops; a speed of 0 never moves.
        const float increment = incrementFor(p);
        // The zero test comes first because 256 / increment would divide by zero.
        const double hz = increment == 0.0f ? 0.0 : 1.0 / ((256.0f / increment) * hopMs() * 0.001);
        writeText(out, "%1.2f Hz", hz);
        break;
    }
    case 2:
        writeText(out, "%s", shapeName(shapeFor(p)));
        break;
    default:
        writeText(out, "none");
        break;
    }
}

void Foam::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    depth_ = getEffectiveParameter(0);
    increment_ = incrementFor(getEffectiveParameter(1));
    const Shape shape = shapeFor(getEffectiveParameter(2));
    if (shape != shape_)
        buildTable(shape);

    // The phase starts again at 0 (not at the remainder) once it passes the
    // end of the table; a value that is not a number does the same.
    float v = phase_ + increment_;
    // At 50 steps per hop, a phase of 250 would go to 300 and restarts at 0.
    if (!(v < float(tableSize))) {
        v = 0.0f;
        phase_ = 0.0f;
    } else {
        phase_ = v;
    }
    int32_t index = truncToInt32_GP(v);
    if (index < 0)
        index = 0;
    // Depth 0 gives a gain of 1 whatever the wave; depth 1 silences the spectrum where the wave is
    // 1.
    const float gain = 1.0f - table_[index] * depth_;

    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        // Bin k has its two values at k and n - k. Bin 0 has only one, and x[n] would lie past the
        // n values.
        for (int32_t k = 0; k < h; ++k) {
            x[k] *= gain;
            if (k > 0)
                x[n - k] *= gain;
        }
    }
}
