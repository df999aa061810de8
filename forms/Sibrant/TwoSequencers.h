#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class QDSelectorKnob;
class QDSequencer;
class QDSwitch;
class StepSequencerModule;

// The step sequencer panel: the instrument's two step sequencers
// (modulation sources 4 and 5). Each has a bipolar step editor on which the
// 32 step values are drawn, a rate knob, a steps knob and four switches (on,
// tempo sync, MIDI retrigger, modulation assignment with this sequencer as
// the source). The panel writes the modules directly.
//
// The knobs are bound to host automation (121 and 122, 125 and 126) and
// follow engine-side changes on the tick. A notification may come from the
// audio thread (a learnt controller, the host's automation there), so it
// only marks: a change of the number of steps reaches the step editor's
// bars on the next tick too, with the knob. The switches follow the engine
// through refreshAll.
class TwoSequencers : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 21;
    static constexpr int sequencerCount = 2;
    static constexpr std::uint32_t upperCapId = 37;
    static constexpr std::uint32_t lowerCapId = 4;
    // The sequencers' parameters.
    static constexpr std::int32_t onParameter = 0;
    static constexpr std::int32_t syncParameter = 1;
    static constexpr std::int32_t rateParameter = 2;
    static constexpr std::int32_t retriggerParameter = 3;
    static constexpr std::int32_t stepsParameter = 4;

    // A switch of a sequencer: what it sets, with its help-line texts.
    enum SwitchRole
    {
        onRole,
        syncRole,
        retriggerRole,
        assignRole,
        switchRoleCount
    };
    struct SwitchControls
    {
        std::uint32_t id;
        int sequencer;
        SwitchRole role;
        const char* name;
        const char* help;
    };
    // In the order the panel makes them.
    static constexpr SwitchControls switches[sequencerCount * switchRoleCount] = {
        {15, 0, assignRole, "Assign Seq1", "toggle assignment mode"},
        {16, 0, retriggerRole, "MIDI Retrigger Seq1", "set Channel in options"},
        {18, 0, syncRole, "Ext Sync Seq1", "sync seq to ext tempo"},
        {14, 0, onRole, "Activate Seq1", nullptr},
        {47, 1, onRole, "Activate Seq2", nullptr},
        {46, 1, assignRole, "Assign Seq2", "toggle assignment mode"},
        {48, 1, retriggerRole, "MIDI Retrigger Seq2", "set Channel in options"},
        {50, 1, syncRole, "Ext Sync Seq2", "sync seq to ext tempo"},
    };

    // A knob, in the order the panel makes them.
    struct KnobControls
    {
        std::uint32_t id;
        int sequencer;
        std::int32_t local;
        std::int32_t automation;
    };
    static constexpr int knobCount = 4;
    static constexpr KnobControls knobs[knobCount] = {
        {20, 0, rateParameter, 121},
        {32, 1, rateParameter, 125},
        {35, 0, stepsParameter, 122},
        {38, 1, stepsParameter, 126},
    };

    // The step editors (in the place of the labels with these ids) and the
    // MIDI receivers of the two sequencers.
    struct SequencerControls
    {
        std::uint32_t editorId;
        const char* editorName;
        std::int32_t receiverId;
    };
    static constexpr SequencerControls sequencers[sequencerCount] = {
        {1, "Step Sequencer 1", 19},
        {3, "Step Sequencer 2", 20},
    };
    static constexpr const char* editorHelp = "Bi-Polar 32 step sequencer";

    TwoSequencers();
    ~TwoSequencers() override;

    // The timer tick, once the instrument is set up: the marked knobs (and
    // with the steps knob its editor's bars), then a step editor whose play
    // marker has moved is redrawn.
    bool handleMessage(std::uint32_t message, void* data) override;
    // Builds from form 21 whatever id is given; the modules must be set.
    bool create(std::int32_t formId) override;
    void refreshAll() override;
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;
    // The tick's re-read of a change the base marked: the rate knob (index
    // 2) or the steps knob (index 4) of sequencer subIndex, with the step
    // editor's bars for the steps; other indices do nothing.
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    // The two modules, sequencer 1 and 2; not owned.
    void setModules(StepSequencerModule* first, StepSequencerModule* second);
    StepSequencerModule* getModule(int sequencer) const;
    void setTopEdgeVisible(bool visible);
    void setBottomEdgeVisible(bool visible);

    QDSequencer* getStepEditor(int sequencer) const;
    QDSelectorKnob* getRateKnob(int sequencer) const;
    QDSelectorKnob* getStepsKnob(int sequencer) const;
    QDSwitch* getSwitch(int sequencer, SwitchRole role) const;

private:
    static int knobSlotOfId(std::uint32_t id);
    static int knobSlotOf(std::int32_t local, int sequencer);
    // The sequencer of a knob's automation index, -1 for another.
    static int sequencerOfControl(Control_KGL* control);
    void refreshKnob(int slot);
    // The step editor's bars follow the module's step count.
    void showStepCount(int sequencer);
    void applySwitch(const SwitchControls& s);

    std::array<QDSequencer*, sequencerCount> stepEditors{};
    std::array<StepSequencerModule*, sequencerCount> modules_{};
    // By the knob table's order.
    std::array<QDSelectorKnob*, knobCount> knobControls{};
    // By the switch table's order.
    std::array<QDSwitch*, sequencerCount * switchRoleCount> switchControls{};
};
