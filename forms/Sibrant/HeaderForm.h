#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "forms/Sibrant/SibrantForm.h"

class LabelControl_KGL;
class LevelMonitorControl_KGL;
class QDButtonMenu;
class QDLabel;
class QDSelectorKnob;
class QDSpinningControl;
class QDSwitch;
class QDTextEdit;
class QDValueEdit;
class SibrantEditor;
class SibrantMixer;

// The panel at the top of the editor, always shown: the preset name, list
// and file commands, the vocoder mode, the inputs with their mute and solo,
// the FFT resolution, the internal sample rate, low latency, tempo and host
// sync, group vocoding, the master volume with the output meters, the CPU
// and latency read-outs, the MIDI activity dot, the switches that choose
// the panels the editor shows, the options and about commands, and the four
// labels of the help line that every bound control of the editor writes
// into. Built from FRM 11 (729 x 146).
//
// GUI thread only, but for triggerMidiIndicator (any thread).
class HeaderForm : public SibrantForm
{
public:
    static constexpr std::int32_t formResource = 11;

    // The controls the panel names (the form's ids).
    enum ControlId : std::uint32_t
    {
        bypassSwitch = 3,
        sampleRateMenu = 4,
        cpuLabel = 5,
        fftMenu = 6,
        connectorLabel = 7,
        importSwitch = 8,
        axbSwitch = 9,
        tempoEdit = 10,
        exportSwitch = 11,
        infoViewSwitch = 12,
        lowLatencySwitch = 13,
        groupVocodingSwitch = 14,
        muteASwitch = 15,
        mixModeSwitch = 16,
        latencyLabel = 17,
        masterVolumeKnob = 18,
        presetsDirectorySwitch = 19,
        externalSyncSwitch = 20,
        soloASwitch = 21,
        bxaSwitch = 22,
        muteBSwitch = 23,
        soloBSwitch = 24,
        editPanelsSwitch = 25,
        savePresetSwitch = 26,
        helpTextLabel = 29,
        midiTextLabel = 30,
        outputViewSwitch = 31,
        mixViewSwitch = 32,
        patchbayViewSwitch = 33,
        nameTextLabel = 34,
        inputAViewSwitch = 35,
        effectsAViewSwitch = 36,
        fileplayerViewSwitch = 37,
        inputBViewSwitch = 39,
        effectsBViewSwitch = 40,
        synthViewSwitch = 42,
        synthEditorViewSwitch = 43,
        keyboardViewSwitch = 44,
        synthDecorationLabel = 45,
        morphViewSwitch = 46,
        valueTextLabel = 47,
        analogFxViewSwitch = 48,
        lfoViewSwitch = 49,
        sequencerViewSwitch = 50,
        leftMeter = 51,
        rightMeter = 52,
        aboutSwitch = 53,
        optionsSwitch = 54,
        midiDotLabel = 55,
        logo = 56,
        presetNameEdit = 57,
        presetsSwitch = 59,
        inputAMenu = 109,
        inputBMenu = 110,
    };

    // The ticks between two CPU read-outs (their mean is shown).
    static constexpr std::int32_t cpuSamples = 32;
    // The ticks the MIDI dot stays lit after an event.
    static constexpr std::int32_t midiDotTicks = 3;

    HeaderForm();
    ~HeaderForm() override;

    // Builds from FRM 11 whatever id is passed: the help line, then every
    // bound control. False when the form cannot be made.
    bool create(std::int32_t formId) override;
    // The timer tick (logo, CPU, latency, tempo, MIDI dot, meters) once the
    // instrument has set up its content folders; then the panel's handling.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The sample-rate menu follows the host's rate.
    void setSampleRate(float rate) override;
    void refreshAll() override;
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    void setMixer(SibrantMixer* unit) { mixer = unit; }
    SibrantMixer* getMixer() const { return mixer; }
    // The editor whose views the switches choose (the form's container).
    SibrantEditor* getEditor() const;

    // Any thread (the instrument calls it for every MIDI event): the dot
    // lights for the next ticks.
    void triggerMidiIndicator() { midiCountdown.store(midiDotTicks, std::memory_order_relaxed); }
    std::int32_t getMidiCountdown() const { return midiCountdown.load(std::memory_order_relaxed); }

private:
    void buildControls();
    void rebuildSampleRateMenu();
    void refreshViewSwitches();
    void setVocoderModeSwitches(std::int32_t mode);
    void storePreset();
    void popUpPresets();
    void showTempo();
    void showPresetName();
    void tick();
    // The view switches' editor setters.
    void applyViewSwitch(std::uint32_t id, bool on);

    SibrantMixer* mixer = nullptr;
    float meterLeft = 0.0f;
    float meterRight = 0.0f;
    std::atomic<std::int32_t> midiCountdown{1};
    std::int32_t cpuCount = 0;
    std::int32_t cpuSum = 0;
    std::string lastLatencyText;

    QDTextEdit* presetName = nullptr;
    QDLabel* latency = nullptr;
    QDLabel* cpu = nullptr;
    QDValueEdit* tempo = nullptr;
    QDSelectorKnob* masterVolume = nullptr;
    QDSpinningControl* spinningLogo = nullptr;
    QDSwitch* lowLatency = nullptr;
    QDSwitch* externalSync = nullptr;
    QDSwitch* groupVocoding = nullptr;
    QDSwitch* muteA = nullptr;
    QDSwitch* soloA = nullptr;
    QDSwitch* muteB = nullptr;
    QDSwitch* soloB = nullptr;
    QDSwitch* modeSwitches[4] = {}; // by vocoder mode: bypass, A x B, B x A, mix
    QDButtonMenu* fftBands = nullptr;
    QDButtonMenu* sampleRate = nullptr;
    QDButtonMenu* inputA = nullptr;
    QDButtonMenu* inputB = nullptr;
    LevelMonitorControl_KGL* meters[2] = {};
};
