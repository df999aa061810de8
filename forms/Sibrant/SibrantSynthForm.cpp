#include "forms/Sibrant/SibrantSynthForm.h"

#include "Events/Events_UIA.h"

namespace {

using DepthBar = SynthEditorForm::DepthBar;
using Curve = SynthEditorForm::Curve;

// The knobs are made in this order of their ids.
constexpr std::uint32_t creationOrder[] = {6,  7,   106, 27,  37, 2,  25, 8,   9,   38, 20, 26,  4,  10,
                                           11, 28,  13,  149, 148, 12, 3,  118, 5,   121, 18, 87,  125, 115,
                                           88, 89,  97,  94,  99, 104, 21, 129, 46,  45,  55, 19};

// The two oscillator tunings move in semitones.
constexpr std::int32_t semitoneLocals[] = {13, 19};

// The curves in the order the tick recomputes them.
constexpr Curve tickCurves[] = {Curve::oscillator1, Curve::oscillator2, Curve::filter, Curve::envelope};

} // namespace

// Local index, control id, depth bar, the curve a change redraws. The
// automation index is the instrument's map of the local index.
const SynthEditorForm::Knob SibrantSynthForm::knobTable[40] = {
    {2, 27, DepthBar::standard, Curve::none},         // velocity sensitivity of the envelope
    {10, 106, DepthBar::standard, Curve::none},       // synth output volume
    {11, 37, DepthBar::top, Curve::oscillator1},      // oscillator 1 waveform
    {12, 2, DepthBar::standard, Curve::oscillator1},  // oscillator 1 symmetry
    {13, 25, DepthBar::standard, Curve::none},        // oscillator 1 tuning
    {14, 8, DepthBar::standard, Curve::none},         // oscillator 1 detune
    {15, 9, DepthBar::standard, Curve::none},         // oscillator 1 level
    {16, 6, DepthBar::left, Curve::oscillator1},      // oscillator 1 harmonics
    {17, 38, DepthBar::top, Curve::oscillator2},      // oscillator 2 waveform
    {18, 20, DepthBar::standard, Curve::oscillator2}, // oscillator 2 symmetry
    {19, 26, DepthBar::standard, Curve::none},        // oscillator 2 tuning
    {20, 7, DepthBar::left, Curve::oscillator2},      // oscillator 2 harmonics
    {21, 4, DepthBar::standard, Curve::none},         // oscillator 2 frequency modulation
    {22, 10, DepthBar::standard, Curve::none},        // oscillator 2 level
    {23, 11, DepthBar::standard, Curve::none},        // ring modulation level
    {24, 28, DepthBar::standard, Curve::none},        // amplitude envelope: gate or envelope
    {25, 13, DepthBar::standard, Curve::envelope},    // envelope attack
    {26, 149, DepthBar::standard, Curve::envelope},   // envelope decay
    {27, 148, DepthBar::left, Curve::envelope},       // envelope sustain
    {28, 12, DepthBar::top, Curve::envelope},         // envelope release
    {29, 3, DepthBar::top, Curve::filter},            // filter type
    {30, 118, DepthBar::standard, Curve::filter},     // filter steepness (poles)
    {31, 5, DepthBar::standard, Curve::filter},       // filter cutoff
    {32, 121, DepthBar::left, Curve::filter},         // filter resonance
    {33, 18, DepthBar::standard, Curve::none},        // envelope to cutoff
    {34, 87, DepthBar::standard, Curve::none},        // LFO rate
    {35, 125, DepthBar::standard, Curve::none},       // LFO waveform
    {36, 115, DepthBar::standard, Curve::none},       // LFO decay
    {37, 88, DepthBar::standard, Curve::none},        // LFO pitch depth, oscillator 1
    {38, 89, DepthBar::standard, Curve::none},        // LFO symmetry depth, oscillator 1
    {39, 97, DepthBar::standard, Curve::none},        // LFO pitch depth, oscillator 2
    {40, 94, DepthBar::standard, Curve::none},        // LFO symmetry depth, oscillator 2
    {41, 99, DepthBar::standard, Curve::none},        // LFO host sync
    {42, 104, DepthBar::standard, Curve::none},       // LFO frequency-modulation depth
    {43, 21, DepthBar::standard, Curve::none},        // wave shaper
    {44, 129, DepthBar::standard, Curve::none},       // chorus mix
    {45, 46, DepthBar::standard, Curve::none},        // chorus delay
    {46, 45, DepthBar::standard, Curve::none},        // chorus rate
    {47, 55, DepthBar::standard, Curve::none},        // chorus feedback
    {48, 19, DepthBar::standard, Curve::none},        // chorus depth
};

// The scope placeholders in the order they are replaced: the waveforms of
// the two oscillators as traces, the filter and the envelope filled.
const SynthEditorForm::CurveDisplay SibrantSynthForm::curveTable[4] = {
    {1, Curve::oscillator1, false},
    {23, Curve::oscillator2, false},
    {16, Curve::filter, true},
    {17, Curve::envelope, true},
};

SibrantSynthForm::SibrantSynthForm()
    : SynthEditorForm(Description{formId, lowerCapId, knobTable, creationOrder, curveTable, semitoneLocals, false})
{
}

SibrantSynthForm::~SibrantSynthForm() = default;

bool SibrantSynthForm::create(std::int32_t)
{
    forgetControls();
    if (!build(formId))
        return false;
    makeCurveDisplays();
    makeKnobs();
    return true;
}

bool SibrantSynthForm::handleMessage(std::uint32_t message, void* data)
{
    // A whole re-read has recomputed the curves already.
    if (message == EventNumber_UIA::timer && !rereadOnTick())
        for (Curve curve : tickCurves)
            updateCurve(curve);
    return Form_KGL::handleMessage(message, data);
}

void SibrantSynthForm::refreshAll()
{
    if (!isAttached() || !unit)
        return;
    for (Curve curve : tickCurves)
        updateCurve(curve);
    showAllKnobs();
}
