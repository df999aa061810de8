#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "forms/Sibrant/SibrantForm.h"

class QDDepthKnob;
class QDScope;
class SibrantSynthesizer;

// What the two editor panels of the synthesizer share: the oscillator synth
// panel and the wave synth panel edit the same unit, get the same change
// notifications and answer the same hooks; the editor shows one of them at a
// time. Each panel describes itself (its form, its knob table, its curve
// displays) and builds from that; this base holds the knobs by the unit's
// local parameter index and does what the two do alike:
//
//  - the knob path: a turned knob writes the unit's parameter (the tunings
//    snapped to semitones first), shows the unit's text of the value, tells
//    the host and redraws the curve the parameter shapes; any hand edit
//    locks the morph's key points;
//  - the assignment path: while the instrument assigns modulation a turned
//    knob sets the selected source's amount of the parameter instead (0.5 is
//    no modulation) and touches neither the parameter nor the host; without
//    a selected source the knob changes nothing;
//  - engine-side changes only mark the parameter in the panel's table (any
//    thread, the panel base's onParameterChanged); the tick re-reads the
//    marked knobs, and a mark no knob shows changes nothing;
//  - the curve displays are recomputed on every tick and redrawn only when
//    their points change.
//
// GUI thread, except onParameterChanged.
class SynthEditorForm : public SibrantForm
{
public:
    // The unit's local parameters 0..56.
    static constexpr std::int32_t parameterCount = 57;
    // The synthesizer's MIDI receiver (and notification source): the same
    // for every knob of its panels.
    static constexpr std::int32_t synthReceiverId = 9;

    // The edge along which a slider's modulation-depth bar runs.
    enum class DepthBar : std::uint8_t
    {
        standard,
        left, // vertical slider
        top   // horizontal slider
    };
    // The curve display a change of the parameter redraws.
    enum class Curve : std::uint8_t
    {
        none,
        oscillator1,
        oscillator2,
        filter,
        envelope
    };

    // One row of a panel's knob table.
    struct Knob
    {
        std::int32_t local;
        std::uint32_t id;
        DepthBar bar;
        Curve curve;
    };
    // One curve display: the scope placeholder it replaces.
    struct CurveDisplay
    {
        std::uint32_t id;
        Curve curve;
        bool filled;
    };
    // What tells a panel apart.
    struct Description
    {
        std::int32_t formId;
        std::uint32_t lowerCapId;
        std::span<const Knob> knobs;
        // The knobs' ids in the order they are made.
        std::span<const std::uint32_t> creationOrder;
        std::span<const CurveDisplay> curveDisplays;
        // The pitch parameters that move in semitones.
        std::span<const std::int32_t> semitoneLocals;
        // What an id without a local index answers in the knob path.
        bool unboundIdHandled;
    };

    explicit SynthEditorForm(const Description& description);
    ~SynthEditorForm() override;

    // The unit, handed over by the editor when it opens (not owned).
    void setUnit(SibrantSynthesizer* synth) { unit = synth; }
    SibrantSynthesizer* getUnit() const { return unit; }

    // The panel base's listener first (the context menus), then for a value
    // change with a unit: the panel's own controls, else the knob path.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;
    void onAssignModeChanged() override;
    // The tick's re-read of a marked knob (showKnob); other marks change
    // nothing.
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;

    void getModulationAmounts(std::int32_t localIndex, float* amounts) override;
    void clearModulation(std::int32_t localIndex) override;
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;

    // The small cap at the panel's lower left, shown on the last panel of
    // the group.
    void setBottomEdgeVisible(bool visible);

    // The knob of a local index, null where the panel has none.
    QDDepthKnob* getKnob(std::int32_t localIndex) const;
    // The curve display of a curve, null when the panel has none.
    QDScope* getCurveDisplay(Curve curve) const;
    // The row of the table for a control id, null for none.
    const Knob* knobOfId(std::uint32_t id) const;
    bool isRefreshPending() const { return parameterMarks.isRefreshPending(); }
    // Every knob's reset value (what an Alt-click returns it to) becomes the
    // unit's current value.
    void takeDefaultValues();

protected:
    // The panel's own controls before the knob path (switches and buttons);
    // true when the id is one of them.
    virtual bool onOwnControl(std::uint32_t controlId, void* data);

    // The steps of create: before the form is loaded again every knob and
    // display is let go; the curve displays replace their placeholders; the
    // knobs replace theirs, get their bars, indices, reset values (the unit's
    // values now, which an Alt-click returns to) and automation bindings.
    void forgetControls();
    void makeCurveDisplays();
    void makeKnobs();

    // Recomputes one curve and redraws its display only when it changed.
    void updateCurve(Curve curve);
    // The marked knobs re-read from the unit (while the form is attached).
    void updateDirtyKnobs();
    // Every knob re-read, marked or not (while the form is attached).
    void showAllKnobs();
    // One knob: the parameter with the range every source gives it, or,
    // while assigning, the selected source's amount and range.
    void showKnob(std::int32_t localIndex);
    // The tick's share of the knob path: a whole re-read (refreshAll) when
    // one was asked for and the instrument has started up, else the marked
    // knobs; the request is taken either way. True for the whole re-read.
    bool rereadOnTick();

    SibrantSynthesizer* unit = nullptr;

private:
    struct Display
    {
        QDScope* scope;
        Curve curve;
        std::vector<std::int32_t> points; // one per pixel column
    };

    bool knobChanged(std::uint32_t controlId);
    bool assignKnob(std::uint32_t controlId);
    bool isSemitoneParameter(std::int32_t localIndex) const;
    void computeCurve(Curve curve, std::int32_t* points, std::int32_t width, std::int32_t height) const;

    Description description;
    std::array<QDDepthKnob*, parameterCount> knobs{};
    std::vector<Display> displays;
};
