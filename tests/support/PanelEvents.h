#pragma once

// What the user does to a panel's controls, as the controls tell the panel:
// the control takes the new value, then the panel gets the control's change
// notification (100001) with the record that control sends. Each answers
// the panel's answer; a control the panel does not hold is a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Controls/ButtonMenu_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "forms/Sibrant/SibrantForm.h"

namespace testsupport {

// One timer tick of the panel.
inline void tickPanel(SibrantForm& form)
{
    TimerEvent event{};
    form.handleMessage(EventNumber_UIA::timer, &event);
}

// A knob dragged to value.
inline bool turnKnob(SibrantForm& form, std::uint32_t id, float value)
{
    auto* knob = dynamic_cast<SelectorControl_KGL*>(form.getControl(id));
    if (!knob) {
        ADD_FAILURE() << "no knob " << id;
        return false;
    }
    knob->setValue(value);
    SelectorNotification n;
    n.source = EventNumber_UIA::mouseMove;
    n.stepIndex = knob->getStepIndex();
    n.value = knob->getValue();
    return form.onControlEvent(id, ControlMessage_KGL::changed, &n);
}

// A switch pressed into state, with the press's modifier keys.
inline bool clickSwitch(SibrantForm& form, std::uint32_t id, std::uint32_t state, std::uint32_t modifiers = 0)
{
    auto* control = dynamic_cast<SwitchControl_KGL*>(form.getControl(id));
    if (!control) {
        ADD_FAILURE() << "no switch " << id;
        return false;
    }
    control->setState(state);
    MouseEvent press;
    press.button = MouseButton_UIA::left;
    press.action = MouseAction_UIA::press;
    press.modifiers = modifiers;
    SwitchNotification n;
    n.source = EventNumber_UIA::mouseButton;
    n.event = &press;
    n.value = state;
    return form.onControlEvent(id, ControlMessage_KGL::changed, &n);
}

// An item chosen from a menu button's menu.
inline bool chooseItem(SibrantForm& form, std::uint32_t id, std::uint32_t item)
{
    auto* menu = dynamic_cast<ButtonMenu_KGL*>(form.getControl(id));
    if (!menu) {
        ADD_FAILURE() << "no menu " << id;
        return false;
    }
    menu->setValue(static_cast<std::int32_t>(item));
    SwitchNotification n;
    n.value = item;
    return form.onControlEvent(id, ControlMessage_KGL::changed, &n);
}

// Another thread sends the engine's notifications, round n by notify(n), as
// the audio thread does, while this one (the GUI's) builds the panels again
// six times, re-reads and ticks them. The other thread is joined before a
// panel that could not be built fails the test.
template <class Notify>
void rebuildPanelsWhileNotified(const std::vector<SibrantForm*>& forms, Notify notify)
{
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int n = 0; !done.load(); ++n)
            notify(n);
    });
    const SibrantForm* unbuilt = nullptr;
    for (int round = 0; round < 6 && !unbuilt; ++round) {
        for (SibrantForm* form : forms) {
            if (!form->create(0)) {
                unbuilt = form;
                break;
            }
            form->refreshAll();
        }
        if (!unbuilt)
            for (SibrantForm* form : forms)
                tickPanel(*form);
    }
    done.store(true);
    audio.join();
    ASSERT_EQ(unbuilt, nullptr) << "form " << unbuilt->getFormId() << " was not built";
}

} // namespace testsupport
