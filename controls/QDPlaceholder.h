#pragma once

#include <cstdint>
#include <memory>

#include "forms/Sibrant/SibrantForm.h"

class Control_KGL;
class Form_KGL;

// How a panel's placeholder becomes a bound control. The panels' form
// resources hold plain toolkit controls that carry the artwork and the
// layout; each bound control class has a static factory
//
//     QDSwitch::create(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
//     QDSelectorKnob::create(SibrantForm* form, std::uint32_t id)   (knobs and the logo)
//
// that replaces the placeholder with that id by a new bound control and
// answers it (the form owns it), or answers null and changes nothing when
// the form holds no placeholder of the class's toolkit type with that id.
// All of them run `replace` below.
namespace QDPlaceholder {

// Everything the placeholder stores in a form resource goes over into the
// bound control: it is written with the toolkit's own writer and read back
// by the bound control's reader, so every property (texts and item lists
// too, and the layer as the form holds it) is copied whole, and a property a
// toolkit class gains later cannot be forgotten here. The type name and the
// alias go along, so that the panel's form writes records the toolkit can
// read again. False when the data does not read back.
bool copyProperties(Control_KGL& placeholder, Control_KGL& bound);

// The replacement of one placeholder:
//  1. the placeholder (of the toolkit class Placeholder) is looked up and its
//     properties copied into a new Bound control;
//  2. the placeholder is deleted from the form;
//  3. with bindToPanel the mixin's owner is the form (the key-point button
//     has none); the id, the enabled and visible flags are applied;
//  4. the control is added to the form and the form listens to it;
//  5. the form's four help-line labels are copied into the mixin.
// The texts of the help line are the caller's business (see the classes).
template <class Bound, class Placeholder>
Bound* replace(SibrantForm* form, std::uint32_t id, bool bindToPanel)
{
    if (!form)
        return nullptr;
    auto* placeholder = dynamic_cast<Placeholder*>(form->getControl(id));
    if (!placeholder)
        return nullptr;
    auto bound = std::make_unique<Bound>();
    if (!copyProperties(*placeholder, *bound))
        return nullptr;
    const bool enabled = placeholder->isEnabled();
    const bool visible = placeholder->isVisible();
    form->deleteControl(id);

    if (bindToPanel)
        bound->setOwner(form);
    bound->setId(id);
    bound->setEnabled(enabled);
    bound->setVisible(visible);
    Bound* control = bound.release();
    form->addControl(control);
    // The form enables and shows whatever it is given; a placeholder the
    // panel had hidden or disabled keeps that state in its bound control.
    control->setEnabled(enabled);
    control->setVisible(visible);
    control->addListener(form);
    control->setHelpLineLabels(form->getNameLabel(), form->getValueLabel(), form->getMidiLabel(),
                               form->getHelpLabel());
    return control;
}

// A display that is not made from its placeholder (the step editors and the
// keyboards) takes its place: the control gets the placeholder's rectangle
// and id, the placeholder is deleted and the control added to the form (the
// form owns it). False, and the control untouched and still the caller's,
// when the form holds no control with that id.
bool takePlace(Form_KGL& form, std::uint32_t id, Control_KGL* control);

// The replacement of the switches, menu buttons, labels and edits, which
// are given their name and help text (QDSibrantControl::setTexts).
template <class Bound, class Placeholder>
Bound* replaceNamed(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
{
    Bound* control = replace<Bound, Placeholder>(form, id, true);
    if (control)
        control->setTexts(name, help);
    return control;
}

} // namespace QDPlaceholder
