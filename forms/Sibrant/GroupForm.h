#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class LumivantVocoder;
class QDButtonMenu;
class QDDepthKnob;
class QDSwitch;
class SibrantMatrixControl;

// The panel of the vocoder core's group patching: the patch bay (which B
// group each A group takes its level from), buttons that reset the patching
// to one-to-one or rotate it by one group, the menu of the number of band
// groups, and two modulation-depth knobs for the core's group smoothing and
// group overlap (group values 0 and 1, also the core's modulation targets
// and MIDI parameters 0 and 1; the core is the panel's receiver, id 1).
class GroupForm : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 4;
    static constexpr int knobCount = 2;
    static constexpr std::uint32_t patchBayId = 3;
    static constexpr std::uint32_t groupCountMenuId = 1;
    static constexpr std::uint32_t resetId = 13;
    static constexpr std::uint32_t shiftRightId = 25;
    static constexpr std::uint32_t shiftLeftId = 24;
    static constexpr std::uint32_t lowerCapId = 5;
    static constexpr std::int32_t midiReceiverId = 1;

    struct Knob
    {
        std::uint32_t id;
        std::int32_t local; // the core's group value
        std::int32_t automation;
    };
    // In field order: smoothing, overlap.
    static constexpr Knob knobs[knobCount] = {{15, 0, 1}, {16, 1, 2}};
    // The menu's items, in order; a count the menu does not list shows
    // item 2 ("16").
    static constexpr std::int32_t groupCounts[6] = {4, 8, 16, 20, 24, 32};
    static constexpr int unlistedCountItem = 2;

    GroupForm();
    ~GroupForm() override;

    // The timer tick re-reads the marked knobs, once the instrument is set
    // up.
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

    void setVocoder(LumivantVocoder* core) { vocoder = core; }
    LumivantVocoder* getVocoder() const { return vocoder; }
    // The band count changed: the patch bay lays out the new map.
    void setGroupCount(std::int32_t count);
    void setBottomEdgeVisible(bool visible);

    // The menu item of a band count.
    static int itemOfCount(std::int32_t count);
    // Every target of the first n entries moves up (step 1) or down (-1) by
    // one group, wrapping within 0..n - 1; the patch flags stay.
    static void rotateTargets(std::int32_t* targets, std::int32_t n, std::int32_t step);

    SibrantMatrixControl* getPatchBay() const { return patchBay; }
    QDDepthKnob* getKnob(int slot) const;
    QDButtonMenu* getGroupCountMenu() const { return groupCountMenu; }

private:
    void refreshKnob(int slot);
    // Resets or rotates the patching, redraws the bay and lets the button
    // spring back.
    void repatch(QDSwitch* button, std::int32_t step);
    static int slotOfId(std::uint32_t id);
    static int slotOfLocal(std::int32_t local);

    LumivantVocoder* vocoder = nullptr;
    SibrantMatrixControl* patchBay = nullptr;
    std::array<QDDepthKnob*, knobCount> knobControls{};
    QDButtonMenu* groupCountMenu = nullptr;
    QDSwitch* resetSwitch = nullptr;
    QDSwitch* shiftRightSwitch = nullptr;
    QDSwitch* shiftLeftSwitch = nullptr;
};
