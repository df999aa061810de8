/*
 * Carries values between a synthesizer unit's parameters and the knobs and curve scopes of a
 * panel, which a Description tells apart. A build lets go of the old controls, swaps the scope
 * placeholders for live displays, then makes and binds the knobs. A user's turn goes through
 * onControlEvent to the parameter or to a modulation amount, while changes from elsewhere arrive
 * as marks that rereadOnTick works off. Both ways meet in the knobs array, indexed by local
 * parameter. The unit is handed over separately and may be null, so the event, refresh and curve
 * paths test it first.
 */
#include "forms/Sibrant/SynthEditorForm.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Controls/ScopeControl_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantSynthesizer.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDScope.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"

// The description is copied, but its spans still point at the panel's own tables, which must
// therefore outlive the form.
SynthEditorForm::SynthEditorForm(const Description& d) : description(d) {}

// Deletes no knob, display or unit: the class holds them all as plain pointers.
SynthEditorForm::~SynthEditorForm() = default;

QDDepthKnob* SynthEditorForm::getKnob(std::int32_t localIndex) const
{
    // The range test lets callers pass an unchecked index: -1 and 57 both give null, as does a
    // slot whose knob was not made.
    return localIndex >= 0 && localIndex < parameterCount ? knobs[static_cast<std::size_t>(localIndex)] : nullptr;
}

QDScope* SynthEditorForm::getCurveDisplay(Curve curve) const
{
    for (const Display& d : displays)
        if (d.curve == curve)
            return d.scope;
    return nullptr;
}

const SynthEditorForm::Knob* SynthEditorForm::knobOfId(std::uint32_t id) const
{
    for (const Knob& k : description.knobs)
        if (k.id == id)
            return &k;
    return nullptr;
}

bool SynthEditorForm::isSemitoneParameter(std::int32_t localIndex) const
{
    const auto& s = description.semitoneLocals;
    return std::find(s.begin(), s.end(), localIndex) != s.end();
}

// ---- building ----

void SynthEditorForm::forgetControls()
{
    // The notifications may come while the form is made again: they find
    // no knob until the new ones are bound.
    for (std::int32_t i = 0; i < parameterCount; ++i)
        parameterMarks.bind(i, 0, nullptr);
    // Just the pointers are dropped here. makeCurveDisplays appends to the list, so an entry left
    // over would keep pointing at a scope of the former form.
    knobs.fill(nullptr);
    displays.clear();
}

void SynthEditorForm::makeCurveDisplays()
{
    for (const CurveDisplay& c : description.curveDisplays) {
        auto* placeholder = dynamic_cast<ScopeControl_KGL*>(getControl(c.id));
        // An id that is missing or is not a scope is passed over, so that curve simply has no
        // display.
        if (!placeholder)
            continue;
        auto scope = std::make_unique<QDScope>();
        scope->setId(c.id);
        scope->setTraceColour(placeholder->getTraceColour());
        scope->setBackgroundPicture(placeholder->getBackground().getPictureId());
        scope->setTransparent(placeholder->isTransparent());
        scope->setLayer(placeholder->getLayer());
        // A copy of the rectangle, not a reference, because it is still needed for the width after
        // the placeholder has been deleted.
        const Rect rect = placeholder->getRect();
        scope->setRect(rect);
        scope->setFilled(c.filled);
        // The placeholder's colour, picture, layer and place must all be read before this; the
        // pointer is dead afterwards. Deleting first also keeps two controls from sharing the id.
        deleteControl(c.id);
        QDScope* display = scope.release();
        addControl(display);
        const auto width = static_cast<std::size_t>(std::max(0, rect.right - rect.left));
        // One point per pixel column: a scope from left 10 to right 110 gets 100 zeroed points.
        // updateCurve skips a display whose width no longer matches this size.
        displays.push_back(Display{display, c.curve, std::vector<std::int32_t>(width, 0)});
    }
}

void SynthEditorForm::makeKnobs()
{
    // Two passes: the knobs are made in the panel's creation order, then given their indices and
    // bound in parameter order. An id without a table row makes no knob.
    for (std::uint32_t id : description.creationOrder) {
        const Knob* row = knobOfId(id);
        QDDepthKnob* knob = row ? QDDepthKnob::create(this, id) : nullptr;
        if (!knob)
            continue;
        // The row's local index is used unchecked here, so a knob table must keep to 0..56.
        knobs[static_cast<std::size_t>(row->local)] = knob;
        knob->setBarOnLeft(row->bar == DepthBar::left);
        knob->setBarOnTop(row->bar == DepthBar::top);
    }
    for (std::int32_t i = 0; i < parameterCount; ++i) {
        QDDepthKnob* knob = knobs[static_cast<std::size_t>(i)];
        if (!knob)
            continue;
        knob->setLocalIndex(i);
        knob->setAutomationIndex(SibrantApp::automationIndexOfSynthParameter(i));
        parameterMarks.bind(i, 0, knob);
    }
    // The reset values are taken once, after every knob is bound: an
    // Alt-click returns to the sound the editor was built with.
    takeDefaultValues();
}

void SynthEditorForm::takeDefaultValues()
{
    if (!unit)
        return;
    for (std::int32_t i = 0; i < parameterCount; ++i)
        if (QDDepthKnob* knob = knobs[static_cast<std::size_t>(i)])
            knob->setDefaultValue(ModulatedKnob::shownValue(unit->getParameter(i)));
}

// ---- the control path ----

bool SynthEditorForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    // The order matters: the base may claim the event first, then the panel's own switches and
    // buttons, and what remains is taken as a knob.
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed || !unit)
        return false;
    if (onOwnControl(controlId, data))
        return true;
    return isAssignMode() ? assignKnob(controlId) : knobChanged(controlId);
}

bool SynthEditorForm::onOwnControl(std::uint32_t, void*)
{
    return false;
}

bool SynthEditorForm::knobChanged(std::uint32_t controlId)
{
    // A hand edit of the sound leaves the morph's key points behind.
    if (model)
        model->setKeyPointsLocked(true);
    // The key points are locked before this lookup, so an id without a row locks them too.
    const Knob* row = knobOfId(controlId);
    QDDepthKnob* knob = row ? getKnob(row->local) : nullptr;
    if (!knob)
        return description.unboundIdHandled;
    float value = knob->getValue();
    if (isSemitoneParameter(row->local))
        SibrantSynthesizer::quantizeToSemitone(value);
    // The value is snapped before it is written, so the unit, the text, the knob and the host all
    // get the same semitone. The text is read after the write because the unit words its current
    // value.
    unit->setParameter(row->local, value);
    char text[64] = {};
    unit->getParameterDisplay(row->local, text);
    knob->showValueText(text);
    // The knob moves to the value written (a tuning to its semitone).
    knob->setCentre(value);
    knob->automate(value);
    updateCurve(row->curve);
    return true;
}

bool SynthEditorForm::assignKnob(std::uint32_t controlId)
{
    ControlRateModule* source = getAssignSource();
    const Knob* row = knobOfId(controlId);
    QDDepthKnob* knob = row ? getKnob(row->local) : nullptr;
    // False leaves the event unhandled, with nothing written. The source is asked for at each
    // turn, since none may be selected while assigning.
    if (!source || !knob)
        return false;
    ModulatedKnob::assign(*knob, *unit, row->local, *source);
    return true;
}

void SynthEditorForm::onAssignModeChanged()
{
    // Every knob's meaning changes with the mode, from parameter value to modulation amount or
    // back, so marked knobs alone would not do.
    refreshAll();
}

// ---- knobs and curves on the tick ----

void SynthEditorForm::showKnob(std::int32_t localIndex)
{
    QDDepthKnob* knob = getKnob(localIndex);
    if (!knob || !unit)
        return;
    ModulatedKnob::show(*knob, *unit, localIndex, unit->getParameter(localIndex),
                        isAssignMode() ? getAssignSource() : nullptr);
}

void SynthEditorForm::updateDirtyKnobs()
{
    if (!isAttached() || !unit)
        return;
    // Marks no knob shows are taken too, and change nothing.
    rereadMarkedControls();
}

void SynthEditorForm::refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl*)
{
    // The unit has one instance; its knobs are bound at instance 0.
    if (subIndex == 0)
        showKnob(index);
}

bool SynthEditorForm::rereadOnTick()
{
    // A whole re-read has to wait for start-up; until then a pending request falls through to the
    // marked knobs.
    const bool whole = parameterMarks.isRefreshPending() && isStartedUp();
    if (whole)
        refreshAll();
    else if (parameterMarks.takePanelDirty())
        updateDirtyKnobs();
    // Taken after the test above, which needs the request still pending.
    parameterMarks.takeRefresh();
    return whole;
}

void SynthEditorForm::showAllKnobs()
{
    if (!isAttached() || !unit)
        return;
    for (std::int32_t i = 0; i < parameterCount; ++i)
        showKnob(i);
}

void SynthEditorForm::computeCurve(Curve curve, std::int32_t* points, std::int32_t width, std::int32_t height) const
{
    // Writes through points without checks: the caller must have a unit and room for width values.
    // updateCurve sees to both.
    switch (curve) {
    case Curve::oscillator1:
        unit->getOscillator1Shape(points, width, height);
        break;
    case Curve::oscillator2:
        unit->getOscillator2Shape(points, width, height);
        break;
    case Curve::filter:
        unit->getFilterCurve(points, width, height);
        break;
    case Curve::envelope:
        unit->getEnvelopeCurve(points, width, height);
        break;
    case Curve::none:
        break;
    }
}

void SynthEditorForm::updateCurve(Curve curve)
{
    if (!unit || curve == Curve::none)
        return;
    for (Display& d : displays) {
        if (d.curve != curve)
            continue;
        const Rect& r = d.scope->getRect();
        const std::int32_t width = r.right - r.left;
        const std::int32_t height = r.bottom - r.top;
        // The buffer was sized when the display was made, so a width that differs from it would
        // let computeCurve write past the end or leave columns stale.
        if (width <= 0 || height <= 0 || d.points.size() != static_cast<std::size_t>(width))
            continue;
        computeCurve(curve, d.points.data(), width, height);
        std::int32_t* shown = d.scope->getColumns();
        if (!shown || d.scope->getColumnCount() < width)
            continue;
        const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(std::int32_t);
        // The curve is computed into the display's own buffer and compared with the columns on
        // show. For 100 columns that is 400 bytes; if they are equal, nothing is repainted, which
        // keeps a call on every tick cheap.
        if (std::memcmp(shown, d.points.data(), bytes) == 0)
            continue;
        std::memcpy(shown, d.points.data(), bytes);
        d.scope->invalidate(0);
    }
}

void SynthEditorForm::setBottomEdgeVisible(bool visible)
{
    setControlVisible(description.lowerCapId, visible);
}

// ---- the hooks the bound controls call ----

void SynthEditorForm::getModulationAmounts(std::int32_t localIndex, float* amounts)
{
    PanelHooks::getModulationAmounts(unit, localIndex, amounts);
}

void SynthEditorForm::clearModulation(std::int32_t localIndex)
{
    PanelHooks::clearModulation(unit, localIndex);
}

void SynthEditorForm::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    // Learning is armed on the instrument, which needs the receiver id to tell the synthesizer
    // from its other receivers; the remaining hooks ask the unit directly.
    PanelHooks::startMidiLearn(model, localIndex, synthReceiverId, control);
}

void SynthEditorForm::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    PanelHooks::clearMidiAssignment(unit, localIndex, control);
}

std::int32_t SynthEditorForm::findMidiAssignment(std::int32_t localIndex, Control_KGL*)
{
    return PanelHooks::findMidiAssignment(unit, localIndex);
}

std::int32_t SynthEditorForm::getMidiReceiverState()
{
    return PanelHooks::getMidiReceiverState(unit);
}
