/*
 * Runs the instrument's global controls: presets, tempo, latency and CPU display, inputs, vocoder
 * mode, master volume and the switches that show or hide the editor's panels. Constant tables
 * describe most of the switches and menus; buildControls makes controls from them, and
 * onControlEvent and refreshViewSwitches look them up again by id. User changes go to the model,
 * engine, mixer or editor, and refreshAll reads the state back from there. The timer tick handles
 * what moves by itself, such as the meters and the MIDI light. Control pointers can be null and
 * are tested before use.
 */
#include "forms/Sibrant/HeaderForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Files/FileName_GP.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "System/Message_GP.h"
#include "churns/LumivantVocoder.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDLabel.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSpinningControl.h"
#include "controls/QDSwitch.h"
#include "controls/QDTextEdit.h"
#include "controls/QDValueEdit.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

using E = SibrantEditor;

// One control to be made, with its id in the form and the two texts for the help line.
struct NamedControl
{
    std::uint32_t id;
    const char* name;
    const char* help;
};

// The switches of the header but the view switches, in the order they are
// made.
constexpr NamedControl commandSwitches[] = {
    {HeaderForm::lowLatencySwitch, "Low Latency Mode", "Lo Latency needs More CPU "},
    {HeaderForm::externalSyncSwitch, "External Sync", "Get Tempo from Ext Host"},
    {HeaderForm::groupVocodingSwitch, "Group Vocoding Mode", "Group Analysis Bands"},
    {HeaderForm::muteASwitch, "Mute Input A", "Mute Input A"},
    {HeaderForm::soloASwitch, "Solo Input A", "Solo A and Mute others    "},
    {HeaderForm::muteBSwitch, "Mute Input B", "Mute Input B"},
    {HeaderForm::soloBSwitch, "Solo Input B", "Solo B and Mute others "},
    {HeaderForm::importSwitch, "Import Preset", "Load from Non-Default Dir "},
    {HeaderForm::exportSwitch, "Export Preset", "Save in Non-Default Dir   "},
    {HeaderForm::savePresetSwitch, "Save Preset", "Save in Default Directory "},
    {HeaderForm::presetsDirectorySwitch, "Set Presets Directory", "Set Default Directory     "},
    {HeaderForm::axbSwitch, "A x B-Vocoder", "Use Phase(A) + SpekEnv(B)"},
    {HeaderForm::bxaSwitch, "B x A-Vocoder", "Use SpekEnv(A) + Phase(B)"},
    {HeaderForm::bypassSwitch, "Vocoder Bypass", "Use only synth "},
    {HeaderForm::mixModeSwitch, "Mix Mode", "Use only synth "},
    {HeaderForm::optionsSwitch, "Options Dialog", "Click to Open System Prefs"},
    {HeaderForm::aboutSwitch, "About Ostrune", "opens the about window"},
    {HeaderForm::presetsSwitch, "Presets Selector", "Popup Menu for Presets"},
};

// The order of rows is free, because buildControls stores the menus by id.
constexpr NamedControl menus[] = {
    {HeaderForm::fftMenu, "FFT Analysis Bands", "Sets Frequency Resolution"},
    {HeaderForm::sampleRateMenu, "Internal Sampling Rate", "can differ from external SR"},
    {HeaderForm::inputAMenu, "Select Input A", "Live-In or Fileplayer  "},
    {HeaderForm::inputBMenu, "Select Input B", "Live-In or Synth or Sampler"},
};

// A view switch: what it shows of the editor and the editor setter it
// drives.
struct ViewSwitch
{
    std::uint32_t id;
    const char* name;
    const char* help;
    // Reads the editor's state for display; refreshViewSwitches calls it only for a switch that is
    // enabled.
    bool (*shows)(const E&);
    void (*apply)(E&, bool);
};

// The lambdas capture nothing, which is what lets them convert to plain function pointers. The
// edit panels row is inverted on both sides: the switch is on when the editor is not collapsed,
// and turning it on calls setCollapsed(false).
constexpr ViewSwitch viewSwitches[] = {
    {HeaderForm::infoViewSwitch, "View Info Panel", "...type in your notes...",
     [](const E& e) { return e.getViewFlag(E::infoPanelView); }, [](E& e, bool on) { e.setInfoPanelVisible(on); }},
    {HeaderForm::editPanelsSwitch, "View Edit Panels", "show/hide all Editors",
     [](const E& e) { return !e.isCollapsed(); }, [](E& e, bool on) { e.setCollapsed(!on); }},
    {HeaderForm::outputViewSwitch, "View Output", "spectral analysis output",
     [](const E& e) { return e.getGroupFlag(E::outputGroup); }, [](E& e, bool on) { e.setOutputVisible(on); }},
    {HeaderForm::patchbayViewSwitch, "View Group Patchbay", "change group patching",
     [](const E& e) { return e.getViewFlag(E::groupPatchbayView); },
     [](E& e, bool on) { e.setGroupPatchbayVisible(on); }},
    {HeaderForm::mixViewSwitch, "View Mix Panel", "for mixing and panning",
     [](const E& e) { return e.getViewFlag(E::mixPanelView); }, [](E& e, bool on) { e.setMixPanelVisible(on); }},
    {HeaderForm::inputAViewSwitch, "View Input A", "spectral analysis input A",
     [](const E& e) { return e.getGroupFlag(E::inputAGroup); }, [](E& e, bool on) { e.setInputAVisible(on); }},
    {HeaderForm::effectsAViewSwitch, "View Effects A", "dynamics+delay+lumivantFX",
     [](const E& e) { return e.getViewFlag(E::effectsAView); },
     [](E& e, bool on) { e.setEffectsPanelVisible(0, on); }},
    {HeaderForm::fileplayerViewSwitch, "View Fileplayer", "(ctrl)-click to adjust ",
     [](const E& e) { return e.getViewFlag(E::filePlayerView); }, [](E& e, bool on) { e.setFileplayerVisible(on); }},
    {HeaderForm::inputBViewSwitch, "View Input B", "spectral analysis input B",
     [](const E& e) { return e.getGroupFlag(E::inputBGroup); }, [](E& e, bool on) { e.setInputBVisible(on); }},
    {HeaderForm::effectsBViewSwitch, "View Effects B", "dynamics+delay+lumivantFX",
     [](const E& e) { return e.getViewFlag(E::effectsBView); },
     [](E& e, bool on) { e.setEffectsPanelVisible(1, on); }},
    {HeaderForm::synthViewSwitch, "View Synth Panel", "show/hide all SynthPanels",
     [](const E& e) { return e.getGroupFlag(E::synthGroup); }, [](E& e, bool on) { e.setSynthPanelsVisible(on); }},
    {HeaderForm::morphViewSwitch, "View Morph Panel", "SynthPresets+arpeggiator",
     [](const E& e) { return e.getViewFlag(E::morphPanelView); }, [](E& e, bool on) { e.setMorphPanelVisible(on); }},
    {HeaderForm::synthEditorViewSwitch, "View Synth Editor", "edit all synth params",
     [](const E& e) { return e.getViewFlag(E::synthEditorView); },
     [](E& e, bool on) { e.setSynthEditorVisible(on); }},
    {HeaderForm::keyboardViewSwitch, "View Keyboard Panel", "MiniKeyboard+chord memory",
     [](const E& e) { return e.getViewFlag(E::keyboardPanelView); },
     [](E& e, bool on) { e.setKeyboardPanelVisible(on); }},
    {HeaderForm::lfoViewSwitch, "View LFO Panel", "4 * Low Frequency Osc",
     [](const E& e) { return e.getViewFlag(E::lfoPanelView); }, [](E& e, bool on) { e.setLfoPanelVisible(on); }},
    {HeaderForm::analogFxViewSwitch, "View Analog FX Panel", "Env-Fol+Voiced-Unvoiced ",
     [](const E& e) { return e.getViewFlag(E::analogFxPanelView); },
     [](E& e, bool on) { e.setAnalogFxPanelVisible(on); }},
    {HeaderForm::sequencerViewSwitch, "View Seqeuencer Panel", "2 * Step Sequencer",
     [](const E& e) { return e.getViewFlag(E::sequencerPanelView); },
     [](E& e, bool on) { e.setSequencerPanelVisible(on); }},
};

// When a view switch is offered: the instrument's mode that shows it (a
// switch outside its mode is hidden), and the stacked groups that must be
// shown for it to be enabled (a switch disabled this way shows off).
enum Mode
{
    // The enumerators index the modes array in refreshViewSwitches, so a new mode needs an entry
    // at the same place there.
    anyMode,
    groupVocodingMode,
    mixMode,
    tapeOnA,
    synthOnB
};

// Both groups must be shown for the switch to be enabled, and -1 asks for none. A view switch
// without a rule stays visible and enabled.
struct ViewRule
{
    std::uint32_t id;
    Mode mode;
    int group;       // E::GroupFlag, or -1
    int secondGroup; // E::GroupFlag, or -1
};

// Keep one rule per switch: refreshViewSwitches does not combine rules, so a later one for the
// same id would replace the earlier result. The morph switch, for instance, needs the synth on
// input B and both the input B and the synth group shown.
constexpr ViewRule viewRules[] = {
    {HeaderForm::patchbayViewSwitch, groupVocodingMode, E::outputGroup, -1},
    {HeaderForm::mixViewSwitch, mixMode, -1, -1},
    {HeaderForm::effectsAViewSwitch, anyMode, E::inputAGroup, -1},
    {HeaderForm::fileplayerViewSwitch, tapeOnA, E::inputAGroup, -1},
    {HeaderForm::effectsBViewSwitch, anyMode, E::inputBGroup, -1},
    {HeaderForm::synthViewSwitch, synthOnB, E::inputBGroup, -1},
    {HeaderForm::morphViewSwitch, synthOnB, E::inputBGroup, E::synthGroup},
    {HeaderForm::synthEditorViewSwitch, synthOnB, E::inputBGroup, E::synthGroup},
    {HeaderForm::keyboardViewSwitch, synthOnB, E::inputBGroup, E::synthGroup},
};

// The internal sample rate's items: numerator / denominator of the host's
// rate.
struct RateRatio
{
    std::int32_t numerator;
    std::int32_t denominator;
};

// A row's place is its menu item, so item 1 at a host rate of 48000 means 36000. The number of
// rows must agree with the limit of 4 used in rebuildSampleRateMenu and in the menu's event.
constexpr RateRatio rateRatios[] = {{1, 1}, {3, 4}, {1, 2}, {1, 4}};

// The vocoder modes by the switch's place in modeSwitches.
constexpr std::uint32_t modeSwitchIds[4] = {HeaderForm::bypassSwitch, HeaderForm::axbSwitch, HeaderForm::bxaSwitch,
                                            HeaderForm::mixModeSwitch};

// An event without a notification counts as off.
bool isOn(const void* data)
{
    return data && static_cast<const SwitchNotification*>(data)->value > 0;
}

// An event without a notification counts as state 0, which for a menu is its first item.
std::uint32_t stateOf(const void* data)
{
    return data ? static_cast<const SwitchNotification*>(data)->value : 0;
}

} // namespace

HeaderForm::HeaderForm() = default;

HeaderForm::~HeaderForm() = default;

// Null without a model or while the model has no editor, so callers test the result.
SibrantEditor* HeaderForm::getEditor() const
{
    return model ? model->editor : nullptr;
}

// When the form cannot be built, the control pointers are left as they were and no help line is
// set.
bool HeaderForm::create(std::int32_t)
{
    if (!build(formResource))
        return false;
    // The help line is the header's own: its labels go into the panel's
    // fields before any bound control copies them.
    setHelpLine(dynamic_cast<LabelControl_KGL*>(getControl(nameTextLabel)),
                dynamic_cast<LabelControl_KGL*>(getControl(valueTextLabel)),
                dynamic_cast<LabelControl_KGL*>(getControl(helpTextLabel)),
                dynamic_cast<LabelControl_KGL*>(getControl(midiTextLabel)));
    buildControls();
    return true;
}

void HeaderForm::buildControls()
{
    presetName = QDTextEdit::create(this, presetNameEdit, "preset name", "edit preset name");
    latency = QDLabel::create(this, latencyLabel, "Latency of Ostrune", "doesn't include soundcard");
    cpu = QDLabel::create(this, cpuLabel, "CPU load", "estimated CPU usage");
    tempo = QDValueEdit::create(this, tempoEdit, "tempo", "tempo display");
    // A starting figure, shown until showTempo reads the engine's tempo.
    if (tempo)
        tempo->setValue(120.0f, false, 0, nullptr, true);
    masterVolume = QDSelectorKnob::create(this, masterVolumeKnob);
    if (masterVolume) {
        // Stored only: the help line shows them when the pointer comes.
        masterVolume->setTexts("Master Volume", "Stereo Output Level");
        // The master volume offers no MIDI menu and writes no MIDI line.
        masterVolume->setLearnable(false);
        masterVolume->setHelpLineLabels(getNameLabel(), getValueLabel(), nullptr, getHelpLabel());
    }
    spinningLogo = QDSpinningControl::create(this, logo);
    for (const NamedControl& c : commandSwitches) {
        QDSwitch* s = QDSwitch::create(this, c.id, c.name, c.help);
        // Only switches that refreshAll has to set are kept in fields. The others, such as import
        // or about, are reached by their id when an event comes.
        switch (c.id) {
        case lowLatencySwitch: lowLatency = s; break;
        case externalSyncSwitch: externalSync = s; break;
        case groupVocodingSwitch: groupVocoding = s; break;
        case muteASwitch: muteA = s; break;
        case soloASwitch: soloA = s; break;
        case muteBSwitch: muteB = s; break;
        case soloBSwitch: soloB = s; break;
        default: break;
        }
        // The position in modeSwitchIds is the vocoder mode itself: 0 bypass, 1 A x B, 2 B x A, 3
        // mix.
        for (int m = 0; m < 4; ++m)
            if (c.id == modeSwitchIds[m])
                modeSwitches[m] = s;
    }
    for (const NamedControl& c : menus) {
        QDButtonMenu* menu = QDButtonMenu::create(this, c.id, c.name, c.help);
        switch (c.id) {
        case fftMenu: fftBands = menu; break;
        case sampleRateMenu: sampleRate = menu; break;
        case inputAMenu: inputA = menu; break;
        case inputBMenu: inputB = menu; break;
        default: break;
        }
    }
    if (inputA) {
        // The order of the items is fixed by their use: the event handler takes item 1 as the file
        // player, and refreshAll sets the same number.
        inputA->setItems("Live,File Player");
        inputA->setValue(0);
    }
    if (inputB) {
        // Item 0 is live, 1 the oscillator synth and 2 the wave synth; the event handler and
        // refreshAll count them the same way.
        inputB->setItems("Live,Osc Synth,Wave Synth");
        inputB->setValue(0);
    }
    // The pointers are not kept, since refreshViewSwitches fetches these switches by id.
    for (const ViewSwitch& v : viewSwitches)
        QDSwitch::create(this, v.id, v.name, v.help);
    // A meter that is missing or of another type becomes null, and the tick leaves it out.
    meters[0] = dynamic_cast<LevelMonitorControl_KGL*>(getControl(leftMeter));
    meters[1] = dynamic_cast<LevelMonitorControl_KGL*>(getControl(rightMeter));
}

// ---- the tick ----

bool HeaderForm::handleMessage(std::uint32_t message, void* data)
{
    // This test guards tick, which uses model without checking it. The base gets the message in
    // either case.
    if (message == EventNumber_UIA::timer && model && model->foldersInitialised)
        tick();
    return SibrantForm::handleMessage(message, data);
}

// Runs on timer messages only and needs a model. The engine and the mixer may still be missing;
// their parts are then left out.
void HeaderForm::tick()
{
    if (spinningLogo)
        spinningLogo->step();

    // The load is summed over cpuSamples ticks and shown as their average with the fraction cut
    // off, so the figure changes once per round and not on each tick.
    cpuSum += model->getCpuLoad();
    if (++cpuCount >= cpuSamples) {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(cpuSum / cpuSamples));
        if (cpu)
            cpu->setText(text);
        cpuSum = 0;
        cpuCount = 0;
    }

    if (KolmApp* engine = getEngine()) {
        const float rate = engine->getSampleRate();
        // The rate is a divisor, so nothing is shown until it is above 0. A latency of 1024
        // samples at 44100 gives "23.2 ms".
        if (rate > 0.0f && latency) {
            char text[32];
            std::snprintf(text, sizeof text, "%2.1f ms",
                          static_cast<double>(engine->getLatency()) / static_cast<double>(rate) * 1000.0);
            // The label is written only when its text differs from the last one, which spares it a
            // new text on each tick.
            if (lastLatencyText != text) {
                lastLatencyText = text;
                latency->setText(text);
            }
        }
        // The engine's tempo changes are polled here, so the edit follows them at the next tick.
        if (engine->takeTempoChanged())
            showTempo();
    }

    // Lit while the countdown is above 0 after this tick's step.
    std::int32_t count = midiCountdown.load(std::memory_order_relaxed);
    // Another thread may change the countdown between the load and the step. The exchange then
    // fails, count is loaded anew and the step is tried again, so a restarted countdown is not
    // overwritten by an old value.
    while (count > 0 && !midiCountdown.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
    }
    // Here count is the value before the step: 3 leaves 2 and keeps the dot lit, 1 leaves 0 and
    // hides it. A countdown already at 0 does not touch the dot.
    if (count > 0)
        setControlVisible(midiDotLabel, count - 1 > 0);

    if (mixer) {
        mixer->getOutputMeters(&meterLeft, &meterRight);
        const float positions[2] = {meterLeft, meterRight};
        for (int i = 0; i < 2; ++i) {
            if (!meters[i])
                continue;
            // The position runs against the level: 0 lights the full range and 1 lights nothing.
            // With a range of 200, a position of 0.25 gives 150.
            const double lit = static_cast<double>(meters[i]->getRange()) * (1.0 - positions[i]);
            // A peak above full scale lights the whole meter; NaN none of it.
            const double level = std::isnan(lit) ? 0.0 : std::clamp(lit, 0.0, 4294967295.0);
            // The clamp and the NaN test must stay ahead of this cast, because converting a double
            // that does not fit the unsigned type is undefined in C++.
            meters[i]->setLevel(static_cast<std::uint32_t>(level));
        }
    }
}

// ---- reading the instrument ----

void HeaderForm::setSampleRate(float)
{
    // The rate passed in is not used; the menu asks the container for the host's rate itself.
    rebuildSampleRateMenu();
}

// Makes the items anew from the host rate, so 48000 gives 48k, 36k, 24k and 12k, and selects the
// one that matches the ratio in use. Without a container the rate counts as 0 and nothing is
// selected.
void HeaderForm::rebuildSampleRateMenu()
{
    if (!sampleRate)
        return;
    PopupMenu_KGL& menu = sampleRate->getMenu();
    menu.removeAllItems();
    KolmProductImpl* container = model ? model->container : nullptr;
    const double hostRate = container ? container->getHostSampleRate() : 0.0;
    std::int32_t denominator = 1;
    std::int32_t numerator = 1;
    if (container)
        container->getSampleRateRatio(&denominator, &numerator);
    std::int32_t selected = -1;
    for (std::int32_t i = 0; i < 4; ++i) {
        const RateRatio& r = rateRatios[i];
        char text[32];
        std::snprintf(text, sizeof text, "%2.0fk", hostRate * 0.001 * r.numerator / r.denominator);
        menu.addItem(text, nullptr, 0);
        // The fractions are compared by cross-multiplying, so an unreduced ratio still matches:
        // 6/8 finds 3/4 because 6 * 4 equals 8 * 3. The 64-bit products cannot overflow from
        // 32-bit factors, and the first match wins.
        if (selected < 0 && container &&
            static_cast<std::int64_t>(numerator) * r.denominator == static_cast<std::int64_t>(denominator) * r.numerator)
            selected = i;
    }
    // A ratio that is not in the table leaves -1, and the text is then blanked so that no item
    // seems chosen.
    sampleRate->setValue(selected);
    if (selected < 0)
        sampleRate->setText("");
}

void HeaderForm::showTempo()
{
    if (KolmApp* engine = getEngine(); engine && tempo)
        tempo->setValue(static_cast<float>(engine->getTempo()), false, 0, nullptr, true);
}

// Reads the name from the model, so text in the edit that the model did not take over is replaced.
void HeaderForm::showPresetName()
{
    if (!model || !presetName)
        return;
    char name[SibrantApp::presetNameCapacity] = {};
    model->getPresetName(name);
    presetName->setText(name);
}

// Makes the four switches act as a radio group: mode 2 lights B x A and puts out the other three.
void HeaderForm::setVocoderModeSwitches(std::int32_t mode)
{
    // Another mode changes none of them.
    if (mode < 0 || mode > 3)
        return;
    for (std::int32_t m = 0; m < 4; ++m)
        if (modeSwitches[m])
            modeSwitches[m]->setValue(m == mode ? 1u : 0u);
}

// Reads the header's controls back from the instrument. A part that is absent, be it engine, core,
// mixer or input, leaves its controls as they are.
void HeaderForm::refreshAll()
{
    if (!model)
        return;
    KolmApp* engine = getEngine();
    if (fftBands && engine) {
        // The menu is filled before the value is set, because the index refers to the items just
        // added.
        KolmProductImpl::fillFftChoiceMenu(&fftBands->getMenu(), engine);
        fftBands->setValue(engine->getFftChoiceIndex());
    }
    rebuildSampleRateMenu();

    showPresetName();
    if (engine) {
        if (lowLatency)
            lowLatency->setValue(engine->isPowerOfTwoFft() ? 1u : 0u);
        if (externalSync)
            externalSync->setValue(engine->isHostSynced() ? 1u : 0u);
        showTempo();
    }
    if (LumivantVocoder* core = model->vocoder) {
        setVocoderModeSwitches(core->getMode());
        if (groupVocoding)
            groupVocoding->setValue(core->isGroupVocoding() ? 1u : 0u);
    }
    if (mixer) {
        if (masterVolume)
            masterVolume->setValue(mixer->getParameter(SibrantMixer::masterParameter));
        if (soloA)
            soloA->setValue(mixer->isSolo(0) ? 1u : 0u);
        if (soloB)
            soloB->setValue(mixer->isSolo(1) ? 1u : 0u);
    }
    // Mute is a parameter of the live input, whereas solo above comes from the mixer. A value
    // above 0 shows as muted.
    if (muteA && model->liveInputA)
        muteA->setValue(model->liveInputA->getParameter(SibrantLiveInput::muteParameter) > 0.0f ? 1u : 0u);
    if (muteB && model->liveInputB)
        muteB->setValue(model->liveInputB->getParameter(SibrantLiveInput::muteParameter) > 0.0f ? 1u : 0u);
    if (inputA)
        inputA->setValue(model->inputAIsTape.load() ? 1 : 0);
    // The wave synth mode counts only while the synth feeds input B; on live input the item is 0
    // whatever that mode says.
    if (inputB)
        inputB->setValue(!model->inputBIsSynth.load() ? 0 : model->isWaveSynthMode() ? 2 : 1);
    refreshViewSwitches();
}

// Works out for each view switch whether it is visible, enabled and on, from the instrument's mode
// and the editor's groups. It only reads the editor, so a view that is hidden with its group keeps
// its own flag.
void HeaderForm::refreshViewSwitches()
{
    const SibrantEditor* editor = getEditor();
    if (!editor || !model)
        return;
    // The entries stand in the order of the Mode enumerators, and anyMode is the constant true.
    const bool modes[] = {true, model->isGroupVocodingMode(), model->isMixMode(), model->inputAIsTape.load(),
                          model->inputBIsSynth.load()};
    for (const ViewSwitch& v : viewSwitches) {
        auto* s = dynamic_cast<SwitchControl_KGL*>(getControl(v.id));
        if (!s)
            continue;
        bool visible = true;
        bool enabled = true;
        for (const ViewRule& r : viewRules) {
            if (r.id != v.id)
                continue;
            // With the synth on input B and that group shown but the synth group hidden, the morph
            // switch is visible, disabled and off. Outside its mode a switch is disabled as well
            // as hidden.
            visible = modes[r.mode];
            enabled = visible && (r.group < 0 || editor->getGroupFlag(r.group)) &&
                      (r.secondGroup < 0 || editor->getGroupFlag(r.secondGroup));
        }
        setControlVisible(v.id, visible);
        setControlEnabled(v.id, enabled);
        // Disabled by its group, a switch shows off; the editor's flag stays.
        s->setValue(enabled && v.shows(*editor) ? 1u : 0u);
    }
    // The label goes with the synth switches and follows the same mode.
    setControlVisible(synthDecorationLabel, modes[synthOnB]);
}

// ---- the user's changes ----

void HeaderForm::applyViewSwitch(std::uint32_t id, bool on)
{
    // Without an editor there is no view to change and the click has no effect.
    SibrantEditor* editor = getEditor();
    if (!editor)
        return;
    for (const ViewSwitch& v : viewSwitches)
        if (v.id == id)
            v.apply(*editor, on);
}

// Checks the name before anything is stored. An empty name or one that is no plain file name ends
// here with a message, and the text stays in the edit to be corrected.
void HeaderForm::storePreset()
{
    const std::string name = presetName ? presetName->getText() : std::string();
    if (name.empty()) {
        Message_GP::show("before storing you must give your preset a name.", Message_GP::buttonsOk,
                         Message_GP::answerNone);
        return;
    }
    // A name that is not a plain file name would leave the presets folder
    // or make a name the file system refuses.
    if (!SibrantApp::isPlainFileName(name.c_str())) {
        Message_GP::show(("the name " + name +
                          " cannot be a file name. please give your preset a name without / or \\ and other than . "
                          "or ..")
                             .c_str(),
                         Message_GP::buttonsOk, Message_GP::answerNone);
        return;
    }
    // The first attempt does not allow overwriting, so an existing file is reported instead of
    // replaced. Only a Yes to the question below leads to the second call, which does overwrite.
    const std::int32_t result = model->storePresetByName(name.c_str(), false);
    if (result == SibrantApp::storeNameExists) {
        const std::string question = "the file " + name +
                                     " was not saved because a file already exists with that name. would you like "
                                     "to overwrite it?";
        // No is the default: a stray Enter keeps the file that is there.
        if (Message_GP::show(question.c_str(), Message_GP::buttonsYesNo, Message_GP::answerNo) ==
            Message_GP::answerYes)
            model->storePresetByName(name.c_str(), true);
    } else if (result == SibrantApp::storeFailed) {
        Message_GP::show("please select a presets directory in the options dialog and press store again",
                         Message_GP::buttonsOk, Message_GP::answerNone);
    }
    // Reached after a declined overwrite or a failed store too, so the edit then shows the model's
    // preset name.
    refreshAll();
}

void HeaderForm::popUpPresets()
{
    Control_KGL* button = getControl(presetsSwitch);
    if (!button)
        return;
    // Below the button's bottom-right corner, in screen coordinates.
    Rect r = button->getRect();
    rectToScreen(r);
    const Point at{r.right, r.bottom};
    FileName_GP file;
    // The edit takes the chosen file's name only when the popup reports a choice; otherwise the
    // shown name stays.
    if (model->popupPresetList(&file, &at) && presetName)
        presetName->setTextString(file.getName());
}

// The base may claim an event first. What the header handles itself goes by id, to the view table
// first and then to the switch, and the result is false in both cases.
bool HeaderForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    // From here on the model is known to exist, which the cases below, storePreset and
    // popUpPresets depend on.
    if (message != 100001 || !model)
        return false;
    KolmApp* engine = getEngine();
    for (const ViewSwitch& v : viewSwitches)
        if (v.id == controlId) {
            applyViewSwitch(controlId, isOn(data));
            return false;
        }
    switch (controlId) {
    case inputBMenu:
        switch (stateOf(data)) {
        case 0:
            model->setInputBSynth(false);
            break;
        case 1:
            // The synth type is set before input B is turned to the synth, so the input never
            // changes over with the previous type still set. Item 0 leaves the type alone.
            model->setWaveSynthMode(false);
            model->setInputBSynth(true);
            break;
        case 2:
            model->setWaveSynthMode(true);
            model->setInputBSynth(true);
            break;
        default:
            break;
        }
        break;
    case inputAMenu:
        // Items above 1 are ignored rather than taken as live.
        if (stateOf(data) <= 1)
            model->setInputATape(stateOf(data) == 1);
        break;
    case presetsSwitch:
        popUpPresets();
        break;
    case presetNameEdit:
        // A missing notification or a null text leaves the preset name as it is.
        if (data)
            if (const char* text = static_cast<const TextEditNotification*>(data)->text)
                model->setPresetName(text);
        break;
    case optionsSwitch:
        model->runOptionsDialog();
        break;
    case aboutSwitch:
        model->runAboutDialog();
        break;
    case savePresetSwitch:
        storePreset();
        break;
    case soloBSwitch:
    case soloASwitch:
        // The mixer counts the inputs from 0, so A is 0 and B is 1.
        if (mixer)
            mixer->setSolo(controlId == soloBSwitch ? 1 : 0, isOn(data));
        break;
    case muteBSwitch:
    case muteASwitch:
        // The switch state is passed on as a number, 1 as 1.0, and refreshAll reads anything above
        // 0 as muted.
        if (SibrantLiveInput* input = controlId == muteBSwitch ? model->liveInputB : model->liveInputA)
            input->setParameter(SibrantLiveInput::muteParameter, static_cast<float>(stateOf(data)));
        break;
    case bxaSwitch:
    case axbSwitch:
    case bypassSwitch:
    case mixModeSwitch: {
        // The four case labels are the four ids in modeSwitchIds, so the loop finds a match and
        // the starting 0 is never a fallback. The B x A switch gives 2.
        std::int32_t mode = 0;
        for (std::int32_t m = 0; m < 4; ++m)
            if (modeSwitchIds[m] == controlId)
                mode = m;
        model->setVocoderMode(mode);
        // Sets the clicked switch as well, so a click on the lit one does not leave the group with
        // none lit.
        setVocoderModeSwitches(mode);
        // refreshAll also updates the view switches, and the mix view switch is offered only in
        // mix mode.
        refreshAll();
        break;
    }
    case externalSyncSwitch:
        if (engine) {
            engine->setHostSync(isOn(data));
            // The tempo in use may be another one once the sync has changed, so the edit is read
            // anew.
            showTempo();
        }
        break;
    case presetsDirectorySwitch:
        model->choosePresetsDirectory();
        // The switch works as a push button and is put back once the directory choice has
        // returned.
        if (auto* s = dynamic_cast<SwitchControl_KGL*>(getControl(presetsDirectorySwitch)))
            s->setValue(0u);
        refreshAll();
        break;
    case masterVolumeKnob:
        if (mixer && masterVolume) {
            mixer->setParameter(SibrantMixer::masterParameter, masterVolume->getValue());
            char text[Synthesizer::displayTextCapacity] = {};
            // Read after the parameter was set, so the help line shows the new volume in the
            // mixer's own wording.
            mixer->getParameterDisplay(SibrantMixer::masterParameter, text);
            masterVolume->showValueText(text);
        }
        break;
    case groupVocodingSwitch:
        model->setGroupVocodingMode(data && static_cast<const SwitchNotification*>(data)->value > 0.5, true);
        break;
    case lowLatencySwitch:
        // The band choice and the low latency setting go to the engine in one call. This case
        // passes the present band choice along unchanged, and fftMenu below does the same with the
        // latency setting.
        if (engine)
            engine->selectFftChoice(static_cast<std::uint16_t>(engine->getFftChoiceIndex()), isOn(data));
        break;
    case exportSwitch:
        // The name is read again only after a successful save.
        if (model->savePresetFile(nullptr))
            showPresetName();
        break;
    case tempoEdit:
        if (engine && data) {
            const float value = static_cast<const ValueEditNotification*>(data)->value;
            if (value > 0.0f)
                engine->setTempo(value);
            // The edit shows the tempo in use, also after a value it ignored.
            showTempo();
        }
        break;
    case importSwitch:
        if (model->loadPresetFile(nullptr))
            showPresetName();
        break;
    case fftMenu:
        if (engine)
            engine->selectFftChoice(static_cast<std::uint16_t>(stateOf(data)), engine->isPowerOfTwoFft());
        break;
    case sampleRateMenu:
        // The limit protects the table access. The denominator goes before the numerator, as in
        // getSampleRateRatio: item 1 passes 4, then 3.
        if (stateOf(data) < 4) {
            const RateRatio& r = rateRatios[stateOf(data)];
            model->setInternalSampleRateRatio(true, r.denominator, r.numerator);
        }
        break;
    default:
        break;
    }
    return false;
}
