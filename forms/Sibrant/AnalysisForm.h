#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class ControlRateModule;
class EnvelopeFollowerModule;
class LFOWaveDisplay;
class QDSelectorKnob;
class QDSwitch;
class VoxDetectorModule;

// The analog FX panel: the four analysis modulation sources of the
// instrument, the envelope followers of inputs A and B and the
// voiced/unvoiced detectors of A and B. Each section has an on switch, a
// switch that assigns modulation with its module as the source, two knobs
// and a bar of the module's current output. The modules are sources, not
// destinations, of modulation: the knobs are plain bound knobs.
//
// The four modules share their local indices (0 on, 1 rate or speed, 2
// sensitivity); notifications tell them apart by subIndex (0 envelope A,
// 1 envelope B, 2 detector A, 3 detector B), the MIDI hooks by the knob's
// automation index.
class AnalysisForm : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 23;
    static constexpr int sectionCount = 4;
    static constexpr int knobCount = 8;
    static constexpr std::uint32_t upperCapId = 36;
    static constexpr std::uint32_t lowerCapId = 37;

    enum Section
    {
        envelopeA = 0,
        envelopeB = 1,
        detectorA = 2,
        detectorB = 3
    };

    // One section: its module among the instrument's modulation sources
    // (6..9), its MIDI receiver id, the switches with their texts and the
    // output bar (from a label of the form that stays, with a new id).
    struct SectionControls
    {
        int sourceIndex;
        std::int32_t receiverId;
        std::uint32_t onSwitchId;
        const char* onName;
        std::uint32_t assignSwitchId;
        const char* assignName;
        std::uint32_t barPlaceholderId;
        std::uint32_t barId;
    };
    static constexpr SectionControls sections[sectionCount] = {
        {6, 15, 12, "Activate EnvFol A", 22, "Assign EnvFol A", 10, 9878},
        {7, 16, 14, "Activate EnvFol B", 23, "Assign EnvFol B", 27, 9877},
        {8, 17, 16, "Activate VU A", 24, "Assign VU A", 30, 9876},
        {9, 18, 18, "Activate VU B", 25, "Assign VU B", 33, 9879},
    };
    static constexpr const char* onHelp = "";
    static constexpr const char* assignHelp = "toggle assignment mode";

    struct Knob
    {
        std::uint32_t id;
        int section;
        std::int32_t local;
        std::int32_t automation;
    };
    // In field order: the sensitivities and rates of the envelopes, then
    // the speeds and sensitivities of the detectors. Within a section the
    // first of its knobs is the one a notification looks at first.
    static constexpr Knob knobs[knobCount] = {
        {2, envelopeA, 2, 129}, {4, envelopeB, 2, 132}, {3, envelopeA, 1, 128}, {5, envelopeB, 1, 131},
        {6, detectorA, 1, 134}, {9, detectorB, 1, 137}, {7, detectorA, 2, 135}, {8, detectorB, 2, 138},
    };

    AnalysisForm();
    ~AnalysisForm() override;

    // The timer tick, once the instrument is set up: the output bars, then
    // (the base) the marked knobs.
    bool handleMessage(std::uint32_t message, void* data) override;
    bool create(std::int32_t formId) override;
    void refreshAll() override;
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;
    // The base marks every change (any thread); the tick re-reads the knob
    // bound to it, when there is one.
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    void setModules(EnvelopeFollowerModule* followerA, EnvelopeFollowerModule* followerB,
                    VoxDetectorModule* detectorA, VoxDetectorModule* detectorB);
    // The section's module, null when not given.
    ControlRateModule* getModule(int section) const;
    void setTopEdgeVisible(bool visible);
    void setBottomEdgeVisible(bool visible);

    QDSelectorKnob* getKnob(int slot) const;
    QDSwitch* getOnSwitch(int section) const;
    QDSwitch* getAssignSwitch(int section) const;
    LFOWaveDisplay* getOutputBar(int section) const;

private:
    void refreshKnob(int slot);
    static int slotOfId(std::uint32_t id);
    static int slotOf(std::int32_t local, int section);
    // The section of a knob's automation index, -1 for another.
    static int sectionOfAutomation(std::int32_t automation);
    static int sectionOfControl(Control_KGL* control);

    VoxDetectorModule* voxA = nullptr;
    VoxDetectorModule* voxB = nullptr;
    EnvelopeFollowerModule* envA = nullptr;
    EnvelopeFollowerModule* envB = nullptr;
    std::array<LFOWaveDisplay*, sectionCount> outputBars{};
    std::array<QDSwitch*, sectionCount> onSwitches{};
    std::array<QDSwitch*, sectionCount> assignSwitches{};
    std::array<QDSelectorKnob*, knobCount> knobControls{};
};
