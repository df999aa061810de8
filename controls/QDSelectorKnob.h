#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Controls/SelectorControl_KGL.h"
#include "controls/QDPlaceholder.h"
#include "controls/QDSibrantControl.h"

class LabelControl_KGL;
struct MouseEvent;

// A knob (or slider) of a panel bound to a parameter: the toolkit selector
// of its placeholder, with the help line, the MIDI-assignment line, the
// MIDI context menu and the Alt-click that restores the default value.
//
// Mouse: entering fills the help line (the knob answers it), a move or a
// press brings the MIDI line up to date before the selector drags, leaving
// empties the help line. On a learnable knob the release of the right
// button opens the panel's MIDI menu. A press or double click with Alt sets
// defaultValue and tells the listeners as a drag would.
//
// The panel's tick re-reads a knob whose dirty mark is set; the mark may be
// set from the audio thread (a parameter changed by MIDI or modulation).
class QDSelectorKnob : public SelectorControl_KGL, public QDSibrantControl
{
public:
    // Replaces the "Selector" placeholder with that id (see
    // QDPlaceholder.h). Name and help are the panel's to set afterwards
    // (setName and setHelp, or setAutomationIndex); the value display is the
    // panel's value label.
    static QDSelectorKnob* create(SibrantForm* form, std::uint32_t id);

    QDSelectorKnob();
    ~QDSelectorKnob() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // The selector's attachment; a knob never jumps between its two ends.
    void attachOwner(ControlOwner_KGL* form) override;

    // The MIDI line: "NO MIDI ASSIGNED " or "MIDI CC = %d  CHAN = %s  " with
    // the panel's learnt controller and its receiver's channel ("OMNI",
    // "OFF" or 1..16); a knob that is not learnable always names controller 1.
    void showMidiAssignment(LabelControl_KGL* label) override;

    // Writes a value text into the value display, only when it differs from
    // the text written last (compared whole).
    void showValueText(const char* text);

    void markDirty() { dirty.store(true, std::memory_order_relaxed); }
    bool takeDirty() { return dirty.exchange(false, std::memory_order_relaxed); }
    bool isDirty() const { return dirty.load(std::memory_order_relaxed); }

    void setLearnable(bool on) { learnable = on; }
    bool isLearnable() const { return learnable; }
    void setValueDisplay(LabelControl_KGL* label) { valueDisplay = label; }
    LabelControl_KGL* getValueDisplay() const { return valueDisplay; }
    void setDefaultValue(float value) { defaultValue = value; }
    float getDefaultValue() const { return defaultValue; }
    const std::string& getLastValueText() const { return lastValueText; }

protected:
    // The knob factory for this class and the ones built on it.
    template <class Knob>
    static Knob* createKnob(SibrantForm* form, std::uint32_t id);

    // The Alt-click: the knob takes value and tells its listeners
    // {1000, event, step index, value}, as a drag would.
    bool resetTo(float value, const MouseEvent* event);

private:
    std::atomic<bool> dirty{false};
    bool learnable = true;
    LabelControl_KGL* valueDisplay = nullptr;
    float defaultValue = 0.5f;
    // Kept whole, so that a long text repeated is not written again.
    std::string lastValueText;
};

template <class Knob>
Knob* QDSelectorKnob::createKnob(SibrantForm* form, std::uint32_t id)
{
    Knob* knob = QDPlaceholder::replace<Knob, SelectorControl_KGL>(form, id, true);
    if (knob)
        knob->setValueDisplay(form->getValueLabel());
    return knob;
}
