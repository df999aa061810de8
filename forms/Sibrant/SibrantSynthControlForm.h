#pragma once

#include <array>
#include <cstdint>

#include "controls/QDFadeButton.h"
#include "forms/Sibrant/SibrantForm.h"

class QDButtonMenu;
class QDSelectorKnob;
class QDSequencer;
class QDSwitch;
class QDTextEdit;
class SibrantSynthesizer;
class SynthEditorForm;

// The morph and arpeggiator panel of the synthesizer. The morph slider moves
// the synthesizer through its 128 morph steps; the five key points sit at
// steps 0, 32, 64, 96 and 127, and their buttons light by how near the morph
// is (the two it lies between cross-fade in 16 levels). A key-point button
// jumps to its key point, or, with "Store Key Point" armed, makes the
// current sound that key point and interpolates the steps on both sides; a
// right press loads a snapshot into it. The lock freezes the slider (any
// hand edit of the sound locks it, every key-point press frees it). Then
// the morph file's name with store, previous, next and list, the master
// tune, and the arpeggiator (on, speed, direction, style) whose three menus
// give their place to the velocity step editor while it is shown.
//
// GUI thread, except onParameterChanged.
class SibrantSynthControlForm : public SibrantForm, public QDFadeButton::Panel
{
public:
    static constexpr std::int32_t formId = 9;
    static constexpr std::uint32_t lowerCapId = 3;
    static constexpr int keyPointCount = 5;
    // A key-point button fully lit.
    static constexpr std::uint32_t litStep = 16;
    // The morph steps 0..127.
    static constexpr std::int32_t lastMorphPosition = 127;
    static constexpr std::int32_t morphNameCapacity = 128;

    // The controls, by the ids the form gives them.
    enum ControlId : std::uint32_t
    {
        morphNameId = 1,
        morphListId = 2,
        lockId = 7,
        morphSliderId = 8,
        storeKeyPointId = 9,
        storeMorphId = 11,
        velocityEditorId = 12,
        arpeggiatorId = 27,
        velocitySwitchId = 29,
        previousMorphId = 34,
        nextMorphId = 35,
        styleMenuId = 110,
        directionMenuId = 111,
        speedMenuId = 112,
        tuneId = 129
    };
    // Key points 1..5.
    static constexpr std::uint32_t keyPointIds[keyPointCount] = {25, 30, 31, 32, 33};
    // The menus' captions, which go with the menus.
    static constexpr std::uint32_t menuCaptionIds[3] = {40, 41, 42};

    // The synthesizer's parameters the panel writes (values 0..1).
    enum Local : std::int32_t
    {
        tuneLocal = 1,
        arpeggiatorLocal = 3,
        speedLocal = 4,     // index x 0.1, 11 rates
        directionLocal = 5, // index x 0.25, 5 directions
        styleLocal = 6      // index x 0.2, 6 styles
    };
    // The automation indices of the slider (the automation's placeholder,
    // which the instrument ignores) and of the tune knob.
    static constexpr std::int32_t morphAutomationIndex = 52;
    static constexpr std::int32_t tuneAutomationIndex = 53;

    // The morph position of key point n (1..5).
    static constexpr std::int32_t keyPointPosition(int n)
    {
        return 32 * (n - 1) < lastMorphPosition ? 32 * (n - 1) : lastMorphPosition;
    }

    SibrantSynthControlForm();
    ~SibrantSynthControlForm() override;

    // Loads FRM 9 (whatever id is given) and replaces its placeholders.
    bool create(std::int32_t formId) override;
    // The timer tick (with a synthesizer, once the instrument is set up):
    // the morph position onto the slider and the key points (not while the
    // slider is being dragged), a marked tune knob, a whole re-read when one
    // is due, the velocity editor's marker. Every message then goes to the
    // form.
    bool handleMessage(std::uint32_t message, void* data) override;
    void onAssignModeChanged() override;
    // Everything from the synthesizer: the morph's name, the tune, the
    // arpeggiator, the velocity editor, the lock. Nothing before the form is
    // built.
    void refreshAll() override;
    // Any thread: the tune (local 1) marks its knob; any other change of
    // the synthesizer's parameters here makes the next tick re-read all.
    void onParameterChanged(std::int32_t index, std::int32_t subIndex, bool flag) override;
    // The tick's re-read of the marked tune knob.
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;
    // The synthesizer's MIDI learn (receiver 9), for every index but 0 (the
    // morph slider, which cannot learn).
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    // Handed over by the editor when it opens (not owned): the synthesizer,
    // and the oscillator synth panel, which takes the sound of a key point
    // as its knobs' reset values.
    void setSynth(SibrantSynthesizer* unit) { synth = unit; }
    SibrantSynthesizer* getSynth() const { return synth; }
    void setSynthEditor(SynthEditorForm* panel) { synthEditor = panel; }

    // The slider moves only while the key points are not locked; the lock
    // switch shows the lock.
    void showKeyPointsLocked(bool locked);
    // A right press on a key-point button: a snapshot from the snapshot list
    // becomes that key point (stored, then jumped to).
    void loadKeyPointSnapshot(std::int32_t x, std::int32_t y, std::uint32_t controlId) override;
    // Key point n (1..5): jump there, or with storing armed store it.
    void keyPointPressed(int n);
    // The key-point buttons for a morph position 0..127.
    void showMorphPosition(std::int32_t position);
    // Key point n fully lit, the others dark (none for n outside 1..5).
    void selectKeyPoint(int n);
    // The velocity editor in the place of the arpeggiator's menus.
    void showVelocityEditor(bool shown);

    bool isStoreArmed() const { return storeArmed; }
    bool isVelocityEditorShown() const { return velocityEditorShown; }
    std::int32_t getShownMorphPosition() const { return shownMorphPosition; }
    QDSelectorKnob* getMorphSlider() const { return morphSlider; }
    QDSelectorKnob* getTuneKnob() const { return tuneKnob; }
    QDFadeButton* getKeyPointButton(int n) const;
    QDSequencer* getVelocityEditor() const { return velocityEditor; }
    QDTextEdit* getMorphNameEdit() const { return morphNameEdit; }
    bool isRefreshPending() const { return parameterMarks.isRefreshPending(); }

private:
    void makeVelocityEditor();
    // The steps of the control table.
    void morphSliderMoved();
    void storeKeyPointPressed(const void* notification);
    void storeMorph();
    void popUpMorphs();
    void tuneMoved();
    void menuChosen(std::uint32_t controlId);
    // The key point of a key-point button id (1..5), 0 for another id.
    static int keyPointOf(std::uint32_t controlId);
    // Key-point button index 0..4 shows step 0..16 (and keeps it, so that
    // the button can be given its light back).
    void lightKeyPoint(int index, std::uint32_t step);

    bool storeArmed = false;
    bool velocityEditorShown = false;
    bool built = false;
    SibrantSynthesizer* synth = nullptr;
    SynthEditorForm* synthEditor = nullptr;
    QDSequencer* velocityEditor = nullptr;
    QDSelectorKnob* tuneKnob = nullptr;
    QDSelectorKnob* morphSlider = nullptr;
    std::array<QDFadeButton*, keyPointCount> keyPointButtons{};
    std::array<std::uint32_t, keyPointCount> keyPointSteps{};
    QDSwitch* arpSwitch = nullptr;
    QDSwitch* lockSwitch = nullptr;
    QDSwitch* storeKeyPointSwitch = nullptr;
    QDSwitch* velocitySwitch = nullptr;
    QDSwitch* nextMorphButton = nullptr;
    QDSwitch* previousMorphButton = nullptr;
    QDButtonMenu* speedMenu = nullptr;
    QDButtonMenu* directionMenu = nullptr;
    QDButtonMenu* styleMenu = nullptr;
    QDTextEdit* morphNameEdit = nullptr;
    std::int32_t shownMorphPosition = -1;
};
