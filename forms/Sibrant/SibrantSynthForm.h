#pragma once

#include <cstdint>

#include "forms/Sibrant/SynthEditorForm.h"

// The editor panel of the synthesizer while it runs as the oscillator synth:
// two oscillators (waveform, symmetry, harmonics, tuning, detune or
// frequency modulation), their mix with the ring modulator, the filter and
// the amplitude envelope, the LFO, the wave shaper, the chorus and the
// volume: 40 knobs on the unit's local parameters, and four curve displays
// (the two oscillators' waveforms, the filter's response, the envelope).
class SibrantSynthForm : public SynthEditorForm
{
public:
    static constexpr std::int32_t formId = 15;
    static constexpr std::uint32_t lowerCapId = 69;

    static const Knob knobTable[40];
    static const CurveDisplay curveTable[4];

    SibrantSynthForm();
    ~SibrantSynthForm() override;

    // Loads FRM 15 (whatever id is given), then the curve displays and the
    // knobs replace their placeholders.
    bool create(std::int32_t formId) override;
    // The timer tick: a whole re-read when one is due and the instrument is
    // set up; otherwise the marked knobs and the four curves. Every message
    // then goes to the form.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The four curves, then every knob.
    void refreshAll() override;
};
