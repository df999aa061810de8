#pragma once

#include <cstdint>
#include <vector>

#include "Control_KGL.h"
#include "Framework/ControlListener.h"
#include "controls/QDSibrantControl.h"

class PopupMenu_KGL;
class SibrantForm;
class StepSequencerModule;

// The step editor: the step values of a step sequencer as a row of bars, one
// per active step, a marker on the step the module plays, and the values
// drawn with the mouse. Three display modes:
//
//     0 bipolar  modulation values, 0.5 = zero, up or down from a centre line;
//                the marker follows the modulation step (white)
//     1 level    velocities from the bottom (0..127); the velocity step (red)
//     2 chord    one of 12 chord memories as a block at one of 12 heights;
//                the chord step (red)
//
// In modes 1 and 2 a right press opens a menu that sets the number of steps
// (2..32). Hovering shows the step under the pointer in the help line.
//
// Step i is the module's parameter 5 + i; the control writes it with the
// module's raw setter. The panel compares the drawn steps with the module's
// positions on every tick and invalidates the control when they differ.
//
// GUI thread only; each step value is one 32-bit store the audio thread
// reads.
class QDSequencer : public Control_KGL, public ControlListener, public QDSibrantControl
{
public:
    static constexpr std::uint32_t stepMenuId = 3574;
    static constexpr std::uint32_t maxSteps = 32;
    static constexpr std::int32_t firstStepParameter = 5;
    static constexpr std::int32_t stepCountParameter = 4;
    static constexpr std::uint32_t chordLevels = 12;
    static constexpr std::uint32_t backgroundColour = 0xFF000000u;
    static constexpr std::uint32_t frameColour = 0x55999999u;
    static constexpr std::uint32_t valueColour = 0xFF85E1E1u;
    static constexpr std::uint32_t barColour = 0x775B9E9Bu;
    static constexpr std::uint32_t playMarkerColour = 0xFFFFFFFFu;
    static constexpr std::uint32_t stepMarkerColour = 0xFFFF0000u;

    enum DisplayMode : std::uint32_t
    {
        bipolarMode = 0,
        levelMode = 1,
        chordMode = 2
    };

    // A step editor in the place of the form's placeholder id: it shows
    // module (its step count too), the form listens to it and its help line
    // is the form's. Null, and nothing made, when the form has no such
    // placeholder; the form owns the editor.
    static QDSequencer* create(SibrantForm* form, std::uint32_t id, StepSequencerModule* module, const char* name,
                               const char* help);

    QDSequencer();
    ~QDSequencer() override;

    // Only while visible: presses draw values (a right press opens the
    // step-count menu in modes 1 and 2), moves draw while held and show the
    // step's text otherwise, enter and leave fill and empty the help line.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The base's, then the bars laid out across the width (they tile it; a
    // bar may be one pixel wider than its neighbour).
    void setRect(const Rect& r) override;
    void draw(Picture_UIA* picture) override;

    // The step-count menu's choice.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    // The sequencer shown and edited; not owned. Nothing is drawn without it.
    void setModule(StepSequencerModule* module) { module_ = module; }
    StepSequencerModule* getModule() const { return module_; }
    // The number of bars, at most 32; lays them out again.
    void setStepCount(std::uint32_t count);
    std::uint32_t getStepCount() const { return stepCount_; }
    // A non-zero mode also enables the step-count menu (for good).
    void setDisplayMode(std::uint32_t mode);
    std::uint32_t getDisplayMode() const { return displayMode_; }
    bool isStepMenuEnabled() const { return stepMenuEnabled_; }
    PopupMenu_KGL* getStepMenu() const { return stepMenu_; }

    // The module's raw setter of step's value, then the step's text.
    void setStepValue(std::int32_t step, float value);
    // The step's value as the mode shows it, into the help line.
    void showStepText(std::int32_t step);
    // The mouse rule for a form point.
    void setStepFromPoint(std::int32_t x, std::int32_t y);

    const std::vector<Rect>& getBars() const { return bars_; }
    bool isDragging() const { return dragging_; }
    // The module positions at the last drawing (-1 before the first).
    std::int32_t getDrawnStep() const { return drawnStep_; }
    std::int32_t getDrawnVelocityStep() const { return drawnVelocityStep_; }
    std::int32_t getDrawnChordStep() const { return drawnChordStep_; }

private:
    // The step value as read from the module, held into 0..1.
    float stepValue(std::int32_t step) const;
    void drawBar(Picture_UIA& target, const Rect& bar, float v) const;
    void drawMarker(Picture_UIA& target);

    bool dragging_ = false;
    bool stepMenuEnabled_ = false;
    std::vector<Rect> bars_;
    std::uint32_t stepCount_ = 16;
    std::uint32_t width_ = 128;
    std::uint32_t height_ = 64;
    std::uint32_t zeroY_ = 32;
    std::uint32_t cellHeight_ = 4;
    std::uint32_t displayMode_ = bipolarMode;
    Rect inner_;
    std::int32_t drawnStep_ = -1;
    std::int32_t drawnChordStep_ = -1;
    std::int32_t drawnVelocityStep_ = -1;
    StepSequencerModule* module_ = nullptr;
    PopupMenu_KGL* stepMenu_ = nullptr;
};
