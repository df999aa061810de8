#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class LFOWaveDisplay;
class QDDepthKnob;
class SibrantMixer;

// The mix panel: the four signals the mixer adds to the stereo output, from
// left to right dry input A, dry input B, the vocoded A x B and B x A, each
// with a level knob, a pan knob and a pair of level meters (left above,
// right below) that move on every tick. The knobs are modulation-depth
// knobs on the mixer's own modulation matrix; the mixer is the panel's MIDI
// receiver (id 0).
class SibrantStrip : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 19;
    static constexpr int knobCount = 8;
    static constexpr int meterCount = 8;
    static constexpr std::int32_t midiReceiverId = 0;

    // One knob: its control id, the mixer's parameter (local) and the host's
    // automation index. The mixer's locals are not in section order.
    struct Knob
    {
        std::uint32_t id;
        std::int32_t local;
        std::int32_t automation;
    };
    // In field order: the pans of A, B, A x B, B x A, then their levels.
    static constexpr Knob knobs[knobCount] = {
        {11, 16, 15}, {43, 17, 18}, {44, 14, 16}, {45, 15, 17},
        {6, 12, 11},  {21, 13, 14}, {23, 10, 12}, {28, 11, 13},
    };
    // A meter takes the rectangle of a label of the form (which stays) and an
    // id of its own; in the order A left, A right, B left, B right, A x B
    // left and right, B x A left and right.
    struct Meter
    {
        std::uint32_t placeholderId;
        std::uint32_t id;
    };
    static constexpr Meter meters[meterCount] = {
        {14, 9876}, {10, 9877}, {29, 9878}, {27, 9879}, {31, 9880}, {30, 9881}, {34, 9882}, {33, 9883},
    };

    SibrantStrip();
    ~SibrantStrip() override;

    // The timer tick moves the meters, then the base re-reads the marked
    // knobs.
    bool handleMessage(std::uint32_t message, void* data) override;
    bool create(std::int32_t formId) override;

    void onAssignModeChanged() override;
    void refreshAll() override;
    void getModulationAmounts(std::int32_t localIndex, float* amounts) override;
    void clearModulation(std::int32_t localIndex) override;
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;
    // The base marks every change (any thread); the tick re-reads the knob
    // bound to it, when there is one.
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    void setMixer(SibrantMixer* unit) { mixer = unit; }
    SibrantMixer* getMixer() const { return mixer; }
    QDDepthKnob* getKnob(int slot) const;
    LFOWaveDisplay* getMeter(int index) const;

private:
    void moveMeters();
    void refreshKnob(int slot);
    // The knob's place in the table, -1 for another id (or parameter).
    static int slotOfId(std::uint32_t id);
    static int slotOfLocal(std::int32_t local);

    SibrantMixer* mixer = nullptr;
    std::array<QDDepthKnob*, knobCount> knobControls{};
    std::array<LFOWaveDisplay*, meterCount> meterControls{};
};
