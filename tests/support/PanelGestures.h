#pragma once

// What a person does to the controls of an editor's panel, told to the
// panel the way the controls tell it (100001 with the control's record),
// without a window.

#include <gtest/gtest.h>

#include <cstdint>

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

// A knob turned to value: its value and the panel's notification.
inline void turnKnob(SibrantForm& form, std::uint32_t id, float value)
{
    auto* knob = dynamic_cast<SelectorControl_KGL*>(form.getControl(id));
    ASSERT_NE(knob, nullptr) << id;
    knob->setValue(value);
    SelectorNotification n;
    n.source = EventNumber_UIA::mouseMove;
    n.stepIndex = knob->getStepIndex();
    n.value = knob->getValue();
    form.onControlEvent(id, ControlMessage_KGL::changed, &n);
}

// A switch pressed with the left button into that state.
inline void flipSwitch(SibrantForm& form, std::uint32_t id, std::uint32_t state)
{
    auto* control = dynamic_cast<SwitchControl_KGL*>(form.getControl(id));
    ASSERT_NE(control, nullptr) << id;
    control->setState(state);
    MouseEvent press{};
    press.button = 1;
    press.action = 1;
    SwitchNotification n{EventNumber_UIA::mouseButton, &press, state};
    form.onControlEvent(id, ControlMessage_KGL::changed, &n);
}

// A menu button's item chosen.
inline void chooseItem(SibrantForm& form, std::uint32_t id, std::uint32_t item)
{
    auto* menu = dynamic_cast<ButtonMenu_KGL*>(form.getControl(id));
    ASSERT_NE(menu, nullptr) << id;
    menu->setValue(static_cast<std::int32_t>(item));
    SwitchNotification n{0, nullptr, item};
    form.onControlEvent(id, ControlMessage_KGL::changed, &n);
}

} // namespace testsupport
