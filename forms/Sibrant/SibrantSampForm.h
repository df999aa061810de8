#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SynthEditorForm.h"

class FileName_GP;
class LabelControl_KGL;
class QDSwitch;
class QDWave;

// The editor panel of the synthesizer while it runs as the wave synth: the
// sample (its overview with the play region, its name, the samples list and
// a file dialog), its start, transposition and speed, the loop (four modes,
// loop in release, start in the loop, start and length), then the filter,
// the amplitude envelope, the LFO, the wave shaper, the chorus and the
// volume as in the oscillator synth panel: 30 knobs, seven switches and two
// curve displays.
class SibrantSampForm : public SynthEditorForm
{
public:
    static constexpr std::int32_t formId = 3;
    static constexpr std::uint32_t lowerCapId = 6;
    static constexpr std::uint32_t waveDisplayId = 1;
    static constexpr std::uint32_t sampleListId = 2;
    static constexpr std::uint32_t sampleNameId = 142;

    // The unit's parameters of the switches (no knob, no automation).
    static constexpr std::int32_t loopInReleaseLocal = 50;
    static constexpr std::int32_t loopModeLocal = 53;
    static constexpr std::int32_t startInLoopLocal = 56;

    enum SwitchSlot
    {
        loopOffSwitch,
        loopForwardsSwitch,
        loopBackwardsSwitch,
        loopAlternatingSwitch,
        loopInReleaseSwitch,
        startInLoopSwitch,
        loadSampleSwitch,
        switchCount
    };
    struct Switch
    {
        std::uint32_t id;
        const char* name;
        const char* help;
    };
    static constexpr Switch switches[switchCount] = {
        {30, "Loop Sample", "click to turn loop off"},
        {26, "Play Forwards", "click to loop forwards"},
        {25, "Play Backwards", "click to loop backwards"},
        {29, "Play Alternating", "click to loop alternating"},
        {40, "Loop In Release", "loop continues in release"},
        {41, "Loop Start is Start", "deactivate sample start"},
        {32, "Load Sample", "Load from non-default Dir"},
    };

    static const Knob knobTable[30];
    static const CurveDisplay curveTable[2];

    SibrantSampForm();
    ~SibrantSampForm() override;

    // Loads FRM 3 (whatever id is given): the switches, the two curve
    // displays, the sample overview in the place of scope 1, the knobs; the
    // panel listens to the sample name button.
    bool create(std::int32_t formId) override;
    // The timer tick: a whole re-read when one is due and the instrument is
    // set up, otherwise the marked knobs; on every tick the overview's play
    // region and position and the two curves. Every message then goes to
    // the form.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The load error, the sample's name, the loop switches, the overview,
    // the curves and every knob.
    void refreshAll() override;

    QDWave* getWaveDisplay() const { return waveDisplay; }
    QDSwitch* getSwitch(int slot) const;
    // The loop-mode switch parameter 53 shows: below 1/3 off, below 2/3
    // forwards, below 1 backwards, 1 alternating (thirds taken in double
    // precision, so that the float nearest 1/3 reads as forwards).
    static std::uint32_t loopModeSwitchOf(float loopMode);

protected:
    bool onOwnControl(std::uint32_t controlId, void* data) override;

private:
    // The four loop-mode switches act as one: only the given one is on.
    void showLoopMode(std::uint32_t id);
    // The overview's columns from the unit's sample.
    void rereadSampleView();
    void setSampleName(const char* text);
    void popUpSamples();
    // The file dialog for a sample from any folder; a failed load shows
    // the loader's error and keeps the name as the missing file.
    void chooseSample();

    std::array<QDSwitch*, switchCount> switchControls{};
    QDWave* waveDisplay = nullptr;
    LabelControl_KGL* sampleName = nullptr;
};
