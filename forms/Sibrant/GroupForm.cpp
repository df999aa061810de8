/*
 * Links the vocoder core's group patching, band count and two group values to a patch bay,
 * buttons, a menu and two knobs. create builds the controls and binds the knobs to their parameter
 * marks; onControlEvent carries the user's changes to the core or, for the band count, to the
 * model. refreshAll and the tick's refreshParameter bring knob values back through refreshKnob.
 * The core is set from outside with setVocoder and may be null, so the handlers test it before
 * they use it.
 */
#include "forms/Sibrant/GroupForm.h"

#include <atomic>
#include <cstdio>
#include <iterator>
#include <memory>

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "churns/LumivantVocoder.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDPlaceholder.h"
#include "controls/QDSwitch.h"
#include "controls/SibrantMatrixControl.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

GroupForm::GroupForm() = default;

GroupForm::~GroupForm() = default;

// An id that belongs to no knob gives no valid slot; onControlEvent relies on getKnob to turn that
// into null before it reads knobs[slot].
int GroupForm::slotOfId(std::uint32_t id)
{
    return PanelTables::rowOf(knobs, &Knob::id, id);
}

int GroupForm::slotOfLocal(std::int32_t local)
{
    return PanelTables::rowOf(knobs, &Knob::local, local);
}

// A count of 20 gives item 3, while 12 is not in the table and gives item 2.
int GroupForm::itemOfCount(std::int32_t count)
{
    for (int i = 0; i < static_cast<int>(std::size(groupCounts)); ++i)
        if (groupCounts[i] == count)
            return i;
    return unlistedCountItem;
}

QDDepthKnob* GroupForm::getKnob(int slot) const
{
    return PanelTables::at(knobControls, slot);
}

bool GroupForm::create(std::int32_t)
{
    for (const Knob& k : knobs)
        parameterMarks.bind(k.local, 0, nullptr);
    patchBay = nullptr;
    knobControls.fill(nullptr);
    groupCountMenu = nullptr;
    resetSwitch = shiftRightSwitch = shiftLeftSwitch = nullptr;
    if (!build(formId))
        return false;

    // The bay stays in the unique_ptr until takePlace has accepted it. If it is refused, it is
    // deleted at the end of create and patchBay stays null.
    auto bay = std::make_unique<SibrantMatrixControl>();
    bay->setVocoder(model ? model->vocoder : nullptr);
    bay->setHelpLineLabels(getNameLabel(), getValueLabel(), nullptr, getHelpLabel());
    if (QDPlaceholder::takePlace(*this, patchBayId, bay.get()))
        patchBay = bay.release();
    resetSwitch = QDSwitch::create(this, resetId, "Reset Group Patch", "set group patching 1:1");
    shiftRightSwitch = QDSwitch::create(this, shiftRightId, "Shift Groups Right", "shift group patching ->");
    shiftLeftSwitch = QDSwitch::create(this, shiftLeftId, "Shift Groups Left", "shift group patching <-");
    for (int k = 0; k < knobCount; ++k) {
        // A knob the form does not provide leaves its slot null and its mark unbound.
        QDDepthKnob* knob = QDDepthKnob::create(this, knobs[k].id);
        if (!knob)
            continue;
        knob->setAutomationIndex(knobs[k].automation);
        knob->setLocalIndex(knobs[k].local);
        knobControls[k] = knob;
        parameterMarks.bind(knobs[k].local, 0, knob);
    }
    groupCountMenu = QDButtonMenu::create(this, groupCountMenuId, "Choose NumGroups", "Select number of Groups");
    if (groupCountMenu) {
        PopupMenu_KGL& menu = groupCountMenu->getMenu();
        // The items are added in the order of groupCounts, so an item's index is also its place in
        // that table. itemOfCount and the menu's event both depend on this.
        menu.removeAllItems();
        for (std::int32_t count : groupCounts) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", count);
            menu.addItem(text, nullptr, 0);
        }
    }
    return true;
}

// With n = 4 and step 1 the map {0, 1, 2, 3} becomes {1, 2, 3, 0}; step -1 gives {3, 0, 1, 2}. The
// wrap jumps to the opposite end instead of taking a remainder, so the step must be 1 or -1: a
// step of 2 would send both 2 and 3 to 0. A null map or an n of 0 or less changes nothing.
void GroupForm::rotateTargets(std::int32_t* targets, std::int32_t n, std::int32_t step)
{
    if (!targets || n <= 0)
        return;
    // The engine reads the map once per hop: each entry is written whole.
    for (std::int32_t i = 0; i < n && i < LumivantVocoder::maxGroups; ++i) {
        // Relaxed order keeps a single entry whole but sets no order between entries.
        std::atomic_ref<std::int32_t> entry(targets[i]);
        std::int32_t t = entry.load(std::memory_order_relaxed) + step;
        if (t >= n)
            t = 0;
        else if (t < 0)
            t = n - 1;
        entry.store(t, std::memory_order_relaxed);
    }
}

// Step 0 means reset, other steps rotate. The core is used unchecked, so callers must have tested
// it.
void GroupForm::repatch(QDSwitch* button, std::int32_t step)
{
    if (step == 0)
        vocoder->resetZuordnung();
    else
        rotateTargets(vocoder->getPatchTargets(), vocoder->getBandCount(), step);
    // The map was changed in the core, not through the bay, so the bay has to be told to redraw.
    if (patchBay)
        patchBay->invalidate(0);
    if (button)
        button->setState(0);
}

bool GroupForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed)
        return false;
    switch (controlId) {
    case groupCountMenuId: {
        const auto* choice = static_cast<const SwitchNotification*>(data);
        // Without a notification the item becomes 6, one past the table, and so takes the same
        // path as an unknown item: 16 groups. Item 4 gives 24.
        const std::uint32_t item = choice ? choice->value : std::size(groupCounts);
        if (model)
            model->setBandCount(item < std::size(groupCounts) ? groupCounts[item] : groupCounts[unlistedCountItem]);
        return false;
    }
    case resetId:
        if (vocoder)
            repatch(resetSwitch, 0);
        return false;
    case shiftRightId:
        if (vocoder)
            repatch(shiftRightSwitch, 1);
        return false;
    case shiftLeftId:
        if (vocoder)
            repatch(shiftLeftSwitch, -1);
        return false;
    default:
        break;
    }

    const int slot = slotOfId(controlId);
    QDDepthKnob* knob = getKnob(slot);
    if (!knob)
        return false;
    if (!vocoder)
        return true;
    const std::int32_t local = knobs[slot].local;
    // In assign mode a turn goes to ModulatedKnob::assign with the chosen source, and the group
    // value is not written. Without a source nothing is assigned, but the event still counts as
    // handled.
    if (isAssignMode()) {
        if (ControlRateModule* source = getAssignSource())
            ModulatedKnob::assign(*knob, *vocoder, local, *source);
        return true;
    }
    const float v = knob->getValue();
    vocoder->setGroupValue(local, v);
    char text[64];
    std::snprintf(text, sizeof text, "%1.2f", static_cast<double>(v));
    knob->showValueText(text);
    // The centre follows the value the user has just set.
    knob->setCentre(v);
    knob->automate(v);
    return true;
}

void GroupForm::refreshKnob(int slot)
{
    QDDepthKnob* knob = getKnob(slot);
    if (!knob || !vocoder)
        return;
    const std::int32_t local = knobs[slot].local;
    // The source is passed only in assign mode; otherwise null is passed.
    ModulatedKnob::show(*knob, *vocoder, local, vocoder->getParameter(local),
                        isAssignMode() ? getAssignSource() : nullptr);
}

void GroupForm::refreshAll()
{
    if (!isActive())
        return;
    for (int k = 0; k < knobCount; ++k)
        refreshKnob(k);
    if (groupCountMenu && vocoder)
        groupCountMenu->setValue(itemOfCount(vocoder->getBandCount()));
}

// refreshKnob passes a different source once the mode changes, so the knobs must be shown anew.
void GroupForm::onAssignModeChanged()
{
    refreshAll();
}

void GroupForm::setGroupCount(std::int32_t count)
{
    // The test for a positive count comes before the cast, which would turn -1 into a huge
    // unsigned number.
    if (patchBay && count > 0)
        patchBay->setGroupCount(static_cast<std::uint32_t>(count));
}

void GroupForm::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

void GroupForm::refreshParameter(std::int32_t index, std::int32_t, QDSibrantControl* control)
{
    // A change no knob shows (a switch's parameter, the mute) re-reads
    // nothing; a hidden panel re-reads everything when it is shown.
    if (control && isActive())
        refreshKnob(slotOfLocal(index));
}

bool GroupForm::handleMessage(std::uint32_t message, void* data)
{
    // Until start-up is done, ticks bypass SibrantForm and so re-read no marked knobs.
    if (message == EventNumber_UIA::timer && !isStartedUp())
        return Form_KGL::handleMessage(message, data);
    return SibrantForm::handleMessage(message, data);
}

void GroupForm::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    // Both knobs belong to one receiver, so localIndex alone tells them apart.
    PanelHooks::startMidiLearn(model, localIndex, midiReceiverId, control);
}

void GroupForm::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    PanelHooks::clearMidiAssignment(vocoder, localIndex, control);
}

std::int32_t GroupForm::findMidiAssignment(std::int32_t localIndex, Control_KGL*)
{
    return PanelHooks::findMidiAssignment(vocoder, localIndex);
}

std::int32_t GroupForm::getMidiReceiverState()
{
    return PanelHooks::getMidiReceiverState(vocoder);
}

void GroupForm::getModulationAmounts(std::int32_t localIndex, float* amounts)
{
    PanelHooks::getModulationAmounts(vocoder, localIndex, amounts);
}

void GroupForm::clearModulation(std::int32_t localIndex)
{
    PanelHooks::clearModulation(vocoder, localIndex);
}
