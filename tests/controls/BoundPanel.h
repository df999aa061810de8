#pragma once

// A panel of the editor as the bound controls' tests need it: a SibrantForm
// built from its own form resource (plain toolkit placeholders, made by the
// control registry and written with the toolkit's form writer), whose
// create replaces the placeholders by bound controls the way every panel
// does, inside a real form manager without a window. The instrument is a
// real one, made as the plug-in factory makes it, and the panel's MIDI and
// modulation operations follow the panels' pattern with the mixer as the
// object it edits (receiver 0); what they were asked is written down.
//
// Pictures: knob strips whose frame i is filled with frameColour(i); range
// strips of the depth knobs whose frame i fills only part of the frame
// (lowColour(i) the top half of the low strip, highColour(i) the lower left
// quarter of the high strip), the rest transparent, so that one pixel tells
// which frame of which strip lies there; font 1 of the toolkit's tests.

#include "../Libraries/kgl2.1/support/ControlHarness.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlRegistry.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "Synth/SibrantMixer.h"
#include "TestInstance.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDFadeButton.h"
#include "controls/QDLabel.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSpinningControl.h"
#include "controls/QDSwitch.h"
#include "controls/QDTextEdit.h"
#include "controls/QDValueEdit.h"
#include "forms/Sibrant/SibrantForm.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace boundtest {

using ctltest::frameColour;
using ctltest::rgb;

constexpr std::int32_t formWidth = 320;
constexpr std::int32_t formHeight = 240;
constexpr std::int32_t panelFormId = 700;

// Pictures.
constexpr std::uint32_t largeKnobStrip = 112; // 40 x 40, 128 frames
constexpr std::uint32_t smallKnobStrip = 113; // 28 x 28, 128 frames
constexpr std::uint32_t knob35Strip = 116;    // 35 x 35, 1 frame
constexpr std::uint32_t knob36Strip = 117;    // 36 x 36, 1 frame
constexpr std::uint32_t logoStrip = 180;      // 40 x 40, 32 frames
constexpr std::uint32_t rangeFrames = 128;

constexpr std::uint32_t lowColour(std::uint32_t frame)
{
    return 0xFF500000u + frame;
}
constexpr std::uint32_t highColour(std::uint32_t frame)
{
    return 0xFF005000u + frame;
}

// The ids of the test form; the four help-line labels have the header's ids.
enum : std::uint32_t {
    nameLabelId = 34,
    valueLabelId = 47,
    helpLabelId = 29,
    midiLabelId = 30,
    switchId = 1,
    bareSwitchId = 2,
    menuId = 3,
    labelId = 4,
    textId = 5,
    valueId = 6,
    knobId = 7,
    depthId = 8,
    smallDepthId = 9,
    logoId = 10,
    fadeId = 11,
    fixedKnobId = 12,
    hSliderId = 13,
    vSliderId = 14,
    plainLabelId = 15, // stays a plain label
};

// Where the controls lie (form pixels).
constexpr Rect knobRect{10, 60, 50, 100};
constexpr Rect depthRect{60, 60, 100, 100};
constexpr Rect smallDepthRect{110, 60, 138, 88};
constexpr Rect logoRect{150, 60, 190, 100};
constexpr Rect fadeRect{200, 60, 240, 100};
constexpr Rect fixedKnobRect{250, 60, 290, 100};
constexpr Rect hSliderRect{20, 150, 120, 170};
constexpr Rect vSliderRect{200, 110, 220, 210};

// The text the help-line labels show before any control wrote them.
inline const char* const untouched = "-";

// The mixer's local index the depth knob and the knob are bound to.
constexpr std::int32_t knobLocal = 17;
constexpr std::int32_t depthLocal = 5;

// The test pictures and font in a resource set, and the panel's form.
class PanelResources
{
public:
    PanelResources();
    ~PanelResources() { set.close(); }
    PanelResources(const PanelResources&) = delete;
    PanelResources& operator=(const PanelResources&) = delete;

    resdoubles::ResourceSet res;
    resdoubles::TestResourceManager set{res};
};

// The panel under test.
class TestPanel : public SibrantForm, public QDFadeButton::Panel
{
public:
    // The panels' create: the form, the help line, then the bound controls.
    bool create(std::int32_t formId) override;

    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;
    void getModulationAmounts(std::int32_t localIndex, float* amounts) override;
    void clearModulation(std::int32_t localIndex) override;
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;
    void loadKeyPointSnapshot(std::int32_t x, std::int32_t y, std::uint32_t controlId) override;

    // What the bound controls and the menus asked of the panel.
    std::vector<std::string> calls;
    // The controls' 100001 records: selectors with a copy of their event.
    struct Heard
    {
        std::uint32_t id = 0;
        SelectorNotification record;
        MouseEvent event;
    };
    std::vector<Heard> heard;

    // What the scripted operations answer.
    std::int32_t receiverState = -1;
    std::int32_t assignment = -1;
    std::array<float, 10> amounts{};

    QDSwitch* namedSwitch = nullptr;
    QDSwitch* bareSwitch = nullptr;
    QDButtonMenu* menu = nullptr;
    QDLabel* label = nullptr;
    QDTextEdit* text = nullptr;
    QDValueEdit* value = nullptr;
    QDSelectorKnob* knob = nullptr;
    QDSelectorKnob* fixedKnob = nullptr;
    QDDepthKnob* depth = nullptr;
    QDDepthKnob* smallDepth = nullptr;
    QDDepthKnob* hSlider = nullptr;
    QDDepthKnob* vSlider = nullptr;
    QDSpinningControl* logo = nullptr;
    QDFadeButton* fade = nullptr;
};

// The registry holds the toolkit's types (once per test program).
void registerToolkitTypes();

// A real instrument, a real form manager without a window and the panel in
// it at (0, 0), built from its resource.
class BoundPanelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    FormManager_KGL& manager() { return *link.getFormManager(); }
    SibrantApp& app() { return instance.app(); }

    // Events through the manager, in form (= window) coordinates.
    bool send(std::uint32_t message, void* data) { return manager().handleEvent(message, data); }
    bool mouse(std::uint32_t message, std::int32_t x, std::int32_t y, std::uint32_t button, std::uint32_t action,
               std::uint32_t modifiers = 0);
    bool press(std::int32_t x, std::int32_t y, std::uint32_t button = MouseButton_UIA::left,
               std::uint32_t modifiers = 0);
    bool release(std::int32_t x, std::int32_t y, std::uint32_t button = MouseButton_UIA::left,
                 std::uint32_t modifiers = 0);
    bool doubleClick(std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0);
    bool move(std::int32_t x, std::int32_t y);
    // Leaves every control: the pointer goes to an empty corner of the form.
    void moveAway() { move(formWidth - 2, formHeight - 2); }

    // The open menu's row texts ("" for a separator, "-" marking one).
    static std::vector<std::string> rows(const PopupMenu_KGL& menu);
    // Chooses a row of the open menu by a click on it, as the user does.
    void choose(const PopupMenu_KGL& menu, std::int32_t row);

    std::string labelText(std::uint32_t id) const;
    std::uint32_t pixel(std::int32_t x, std::int32_t y);
    void paintAll() { manager().redraw(manager().getOffscreen(), false); }

    kgltest::RegionPoolScope pool;
    testsupport::TestInstance instance;
    PanelResources resources;
    ctltest::TestLink link;
    TestPanel panel;
};

} // namespace boundtest
