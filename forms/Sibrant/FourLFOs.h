#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class LFOModule;
class LFOWaveDisplay;
class QDButtonMenu;
class QDSelectorKnob;
class QDSwitch;

// The LFO panel: the instrument's four LFOs (modulation sources 0 to 3).
// Each has an on switch, a tempo-sync switch, a rate knob, a waveform menu,
// a MIDI retrigger switch, a switch that starts the modulation assignment
// with this LFO as the source, and a bar of its current output that moves
// on every tick. The panel writes the modules directly.
//
// Only the rate knobs are bound to host automation (105, 109, 113, 117) and
// only they follow engine-side changes on the tick: whatever parameter of an
// LFO a notification names, it marks that LFO's rate knob. The switches and
// menus follow the engine through refreshAll, which the editor runs when it
// shows the panel and when the assignment source changes.
class FourLFOs : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 12;
    static constexpr int lfoCount = 4;
    static constexpr std::uint32_t upperCapId = 39;
    static constexpr std::uint32_t lowerCapId = 24;
    // The LFOs' parameters.
    static constexpr std::int32_t onParameter = 0;
    static constexpr std::int32_t syncParameter = 1;
    static constexpr std::int32_t rateParameter = 2;
    static constexpr std::int32_t waveformParameter = 3;
    static constexpr std::int32_t retriggerParameter = 4;
    // A waveform menu item's parameter value is its index times this.
    static constexpr float waveformStep = 0.2f;

    // The controls of one LFO, with the MIDI receiver of its learn and the
    // output bar (made in the place of a label of the form, which stays,
    // with a new id).
    struct LfoControls
    {
        std::uint32_t onId;
        std::uint32_t syncId;
        std::uint32_t rateId;
        std::uint32_t waveformId;
        std::uint32_t retriggerId;
        std::uint32_t assignId;
        std::uint32_t barPlaceholderId;
        std::uint32_t barId;
        std::int32_t rateAutomation;
        std::int32_t receiverId;
    };
    static constexpr LfoControls lfos[lfoCount] = {
        {14, 18, 17, 23, 16, 15, 13, 9875, 105, 11},
        {30, 37, 35, 34, 33, 32, 41, 9878, 109, 12},
        {43, 50, 48, 47, 46, 45, 58, 9877, 113, 13},
        {12, 5, 6, 22, 8, 9, 59, 9876, 117, 14},
    };
    // The help-line names carry the LFO's number 1..4.
    static constexpr const char* onName = "Activate LFO%d";
    static constexpr const char* syncName = "Ext Sync LFO%d";
    static constexpr const char* waveformName = "Waveform LFO%d";
    static constexpr const char* retriggerName = "MIDI Retrigger LFO%d";
    static constexpr const char* assignName = "Assign LFO%d";
    static constexpr const char* onHelp = nullptr;
    static constexpr const char* syncHelp = "sync lfo to ext tempo";
    static constexpr const char* waveformHelp = "Select Item by Clicking";
    static constexpr const char* retriggerHelp = "set Channel in options";
    static constexpr const char* assignHelp = "toggle assignment mode";

    FourLFOs();
    ~FourLFOs() override;

    // The timer tick, once the instrument is set up: the output bars, then
    // (the base) the marked rate knobs.
    bool handleMessage(std::uint32_t message, void* data) override;
    // Builds from form 12 whatever id is given.
    bool create(std::int32_t formId) override;
    void refreshAll() override;
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;
    // Any thread: a change of any parameter of LFO subIndex (0..3) marks
    // that LFO's rate knob; other LFO numbers and indices do nothing.
    void onParameterChanged(std::int32_t index, std::int32_t subIndex, bool flag) override;
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    // The four modules, LFO 1 to 4; not owned.
    void setModules(const std::array<LFOModule*, lfoCount>& modules) { modules_ = modules; }
    LFOModule* getModule(int lfo) const;
    void setTopEdgeVisible(bool visible);
    void setBottomEdgeVisible(bool visible);

    LFOWaveDisplay* getOutputBar(int lfo) const;
    QDButtonMenu* getWaveformMenu(int lfo) const;
    QDSwitch* getOnSwitch(int lfo) const;
    QDSwitch* getSyncSwitch(int lfo) const;
    QDSwitch* getAssignSwitch(int lfo) const;
    QDSwitch* getRetriggerSwitch(int lfo) const;
    QDSelectorKnob* getRateKnob(int lfo) const;

private:
    // The LFO whose rate knob carries that automation index, -1 for none.
    static int lfoOfAutomation(std::int32_t automation);
    static int lfoOfControl(Control_KGL* control);
    // Applies a click on one of the LFOs' switches; false for another id.
    bool handleSwitch(std::uint32_t controlId);
    void refreshRateKnob(int lfo);

    std::array<LFOWaveDisplay*, lfoCount> waveDisplays{};
    std::array<LFOModule*, lfoCount> modules_{};
    std::array<QDButtonMenu*, lfoCount> waveMenus{};
    std::array<QDSwitch*, lfoCount> onSwitches{};
    std::array<QDSwitch*, lfoCount> syncSwitches{};
    std::array<QDSwitch*, lfoCount> assignSwitches{};
    std::array<QDSwitch*, lfoCount> retriggerSwitches{};
    std::array<QDSelectorKnob*, lfoCount> rateKnobs{};
};
