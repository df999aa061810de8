#pragma once

// What the unit, source and core chunk targets share: modulation sources to
// fill every row of a destination (so that no amount read is dropped for
// want of a row), and distinct settings for the seed objects.

#include <cmath>
#include <memory>
#include <vector>

#include "Control Rate Modules/ControlRateMatrix.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "FuzzReader.h"

namespace fuzz {

// A value in 0..1 that differs for neighbouring k.
inline float spread(int k)
{
    return static_cast<float>(std::fmod(0.137 * k + 0.05, 1.0));
}

// A modulation source that only holds its row.
class SilentSource : public ControlRateModule
{
public:
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
};

// The ten sources of the instrument, one per modulation row.
struct SourceRows
{
    SourceRows()
    {
        for (int r = 0; r < ControlRateMatrix::maxRows; ++r)
            sources[r].rowIndex = r;
    }
    void addTo(ControlRateMatrix& destination)
    {
        for (SilentSource& s : sources)
            destination.addSourceRow(&s);
    }
    // Amounts that differ by row and target; `variant` moves them all.
    void vary(ControlRateMatrix& destination, int variant)
    {
        for (int r = 0; r < ControlRateMatrix::maxRows; ++r)
            for (int t = 0; t < destination.numTargets(); ++t)
                destination.setModulationAmount(t, spread(variant * 7 + r * 3 + t), &sources[r]);
    }

    SilentSource sources[ControlRateMatrix::maxRows];
};

} // namespace fuzz

namespace fuzz {

// The settings chunk (kind 4) of a modulation source, with the source set up
// as the instrument sets it up.
template <class Module>
struct SourceChunk
{
    struct Object
    {
        Object()
        {
            module.setSampleRate(44100.0f);
            module.setBlockSize(512);
        }
        Module module;
    };
    // Parameters are clamped to 0..1 as they are set.
    static constexpr RoundTrip roundTrip = RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return variants<Object>(4, [](Object& o, int v) {
            for (int i = 0; i < o.module.numParameters() && v > 0; ++i)
                o.module.setParameter(i, v == 3 ? float(i % 2) : spread(v * 17 + i));
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.module.setChunk(s, ControlRateModule::chunkKind) != 0; }
    static void write(Object& o, Stream_GP& s) { o.module.getChunk(s, ControlRateModule::chunkKind); }
};

} // namespace fuzz

namespace fuzz {

// The chunk of a sound unit (the Synthesizer family) with its modulation
// amounts, the unit set up as the instrument sets it up with a row for every
// source.
template <class Unit, int chunkType>
struct UnitChunk
{
    struct Object
    {
        Object()
        {
            unit.setup(512, 44100.0f, 1);
            rows.addTo(unit);
        }
        SourceRows rows;
        Unit unit;
    };
    // Parameters are clamped to 0..1, non-finite amounts become 0, and an
    // earlier modulation format is written in the current one.
    static constexpr RoundTrip roundTrip = RoundTrip::normalised;

    // Distinct parameters and amounts for variant v > 0.
    static void vary(Object& o, int v)
    {
        if (v == 0)
            return;
        for (int i = 0; i < o.unit.numParameters(); ++i)
            o.unit.setParameter(i, spread(v * 31 + i));
        o.rows.vary(o.unit, v);
    }
    static std::vector<std::unique_ptr<Object>> seedObjects() { return variants<Object>(3, vary); }
    static bool read(Object& o, Stream_GP& s) { return o.unit.setChunk(s, chunkType) != 0; }
    static void write(Object& o, Stream_GP& s) { o.unit.getChunk(s, chunkType); }
};

} // namespace fuzz
