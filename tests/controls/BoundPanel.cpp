/*
 * Makes the resources of a test panel in memory, builds the panel from them and drives it with
 * mouse events. strips() describes the knob pictures, PanelResources draws them and stores them
 * with the font, the maps and the form written by panelForm(), and TestPanel::create() then binds
 * a control object to the placeholders by id. TestPanel overrides the panel's callbacks to keep a
 * log in calls and heard, which tests read after sending events. Control types must be registered
 * before the form is made, and the fixture sets model and resources before it creates the panel.
 */
#include "BoundPanel.h"

#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <functional>

namespace boundtest {

namespace {

using resdoubles::Props;

// The width and height are those of one frame. The frames are stacked downwards in the picture, so
// it is h times frames pixels high.
struct Strip
{
    std::uint32_t id;
    int w, h;
    std::uint32_t frames;
    bool alpha;
    // The colour of pixel (x, y) of frame f.
    std::function<std::uint32_t(std::uint32_t f, int x, int y)> colour;
};

// One colour over the whole frame, so a single pixel taken anywhere on the knob tells which frame
// was drawn.
std::uint32_t fullFrame(std::uint32_t f, int, int)
{
    return frameColour(f);
}

// The low strip covers the top half of the knob, the high strip its lower
// left quarter; the rest of each frame is transparent.
std::uint32_t lowHalf(std::uint32_t f, int, int y, int h)
{
    return y < h / 2 ? lowColour(f) : 0u;
}
std::uint32_t highQuarter(std::uint32_t f, int x, int y, int w, int h)
{
    // At size 40 this covers columns 0 to 19 of rows 20 to 39, while the low strip has rows 0 to
    // 19. The two never overlap, so a pixel from each area shows the frame of its own strip, and
    // the lower right quarter shows what lies beneath.
    return y >= h / 2 && x < w / 2 ? highColour(f) : 0u;
}

std::vector<Strip> strips()
{
    std::vector<Strip> out = {
        {largeKnobStrip, 40, 40, rangeFrames, false, fullFrame},
        {smallKnobStrip, 28, 28, rangeFrames, false, fullFrame},
        {knob35Strip, 35, 35, 1, false, fullFrame},
        {knob36Strip, 36, 36, 1, false, fullFrame},
        {logoStrip, 40, 40, 32, false, fullFrame},
    };
    // Each row holds the picture ids of the low and the high strip and their common frame size.
    // The lambdas are kept in the result and run after this loop, so they hold size by value.
    for (const auto& [low, high, size] : {std::array<int, 3>{155, 1, 40}, std::array<int, 3>{153, 3, 28}}) {
        out.push_back({static_cast<std::uint32_t>(low), size, size, rangeFrames, true,
                       [size](std::uint32_t f, int x, int y) { return lowHalf(f, x, y, size); }});
        out.push_back({static_cast<std::uint32_t>(high), size, size, rangeFrames, true,
                       [size](std::uint32_t f, int x, int y) { return highQuarter(f, x, y, size, size); }});
    }
    return out;
}

// Creates the control by its registered type name, so registerToolkitTypes() must have run. The
// name and C have to belong to the same class, or the cast yields null. The control is returned
// for settings that only its own type has.
template <class C>
C* placeholder(Form_KGL& form, const char* type, std::uint32_t id, const Rect& r)
{
    auto* control = dynamic_cast<C*>(ControlRegistry::createControl(type));
    EXPECT_NE(control, nullptr) << type;
    control->setId(id);
    control->setRect(r);
    form.addControl(control);
    return control;
}

// Knobs and sliders are both made from the "Selector" type. Frame mode and a strip make it a knob
// here; a slider gets a direction and no picture instead.
SelectorControl_KGL* knobPlaceholder(Form_KGL& form, std::uint32_t id, const Rect& r, std::uint32_t strip,
                                     std::uint32_t steps)
{
    auto* k = placeholder<SelectorControl_KGL>(form, "Selector", id, r);
    k->setFrameMode(true);
    k->setPicture(strip);
    k->setSteps(steps);
    return k;
}

SelectorControl_KGL* sliderPlaceholder(Form_KGL& form, std::uint32_t id, const Rect& r, bool vertical)
{
    auto* s = placeholder<SelectorControl_KGL>(form, "Selector", id, r);
    s->setVertical(vertical);
    s->setSteps(100);
    s->setBackgroundMode(PanelItem_KGL::modeNone);
    return s;
}

// The panel's form resource, as the artwork tool writes forms.
resdoubles::Bytes panelForm()
{
    Form_KGL form;
    form.setBackgroundMode(PanelItem_KGL::modeColour);
    form.setBackgroundColour(ctltest::formColour);
    form.setSize({formWidth, formHeight});
    // All four labels start with the same marker text, so a test can tell a label that was never
    // written from one that was set or emptied.
    const std::pair<std::uint32_t, Rect> helpLine[] = {
        {nameLabelId, {0, 0, 100, 8}}, {valueLabelId, {100, 0, 160, 8}},
        {helpLabelId, {0, 8, 200, 16}}, {midiLabelId, {200, 0, 320, 8}}};
    for (const auto& [id, r] : helpLine) {
        auto* l = placeholder<LabelControl_KGL>(form, "Label", id, r);
        l->setFontId(ctltest::fontId);
        l->setText(untouched);
    }
    auto* on = placeholder<SwitchControl_KGL>(form, "Switch", switchId, {10, 20, 50, 36});
    on->setText("On");
    placeholder<SwitchControl_KGL>(form, "Switch", bareSwitchId, {60, 20, 100, 36});
    placeholder<ButtonMenu_KGL>(form, "ButtonMenu", menuId, {110, 20, 190, 36})->setItems("4,8,16");
    placeholder<LabelControl_KGL>(form, "Label", labelId, {200, 20, 240, 30})->setText("12%");
    placeholder<TextEditControl_KGL>(form, "TextEdit", textId, {250, 20, 310, 36})->setText("Init");
    placeholder<ValueEditControl_KGL>(form, "ValueEdit", valueId, {10, 40, 60, 56});
    knobPlaceholder(form, knobId, knobRect, largeKnobStrip, 128);
    knobPlaceholder(form, depthId, depthRect, largeKnobStrip, 128);
    knobPlaceholder(form, smallDepthId, smallDepthRect, smallKnobStrip, 128);
    knobPlaceholder(form, logoId, logoRect, logoStrip, 31);
    knobPlaceholder(form, fadeId, fadeRect, largeKnobStrip, 1);
    knobPlaceholder(form, fixedKnobId, fixedKnobRect, largeKnobStrip, 128);
    sliderPlaceholder(form, hSliderId, hSliderRect, false);
    sliderPlaceholder(form, vSliderId, vSliderRect, true);
    // create() binds no control object to this label, so it stays a plain toolkit control on the
    // panel.
    placeholder<LabelControl_KGL>(form, "Label", plainLabelId, {250, 110, 310, 120});

    MemoryStream_GP s;
    s.create(Storage_GP::kModeReadWrite, 4096, 4096);
    EXPECT_TRUE(form.write(s));
    // After the write the position is the length of the form. The buffer was created with 4096
    // bytes and may be longer than that, so only the first n bytes are returned, copied because
    // the stream ends with this function.
    const std::int32_t n = s.getMemoryStorage().tell();
    const std::uint8_t* b = s.getMemoryStorage().getBuffer();
    return {b, b + n};
}

} // namespace

void registerToolkitTypes()
{
    // A function-local static is initialised once, so the types are registered a single time
    // however many PanelResources are made.
    static const bool registered = [] {
        SibrantApp::registerControlTypes();
        return true;
    }();
    (void)registered;
}

PanelResources::PanelResources()
{
    // panelForm() further down creates its controls by type name and needs the registration.
    registerToolkitTypes();
    std::vector<std::pair<std::uint32_t, Props>> entries;
    for (const Strip& s : strips()) {
        Props props;
        props.frames = s.frames;
        props.alpha = s.alpha;
        // Each picture needs its entry in the map as well, so both are made from the same Strip
        // and the ids and frame counts cannot drift apart.
        entries.push_back({s.id, props});
        const int frameHeight = s.h;
        res.put("PICTURE", s.id,
                ctltest::tgaFrom(s.w, s.h * static_cast<int>(s.frames), [&](int x, int y) {
                    // Splits a row of the whole picture into the frame and the row within it: with
                    // frames 40 high, y = 85 is row 5 of frame 2.
                    return s.colour(static_cast<std::uint32_t>(y / frameHeight), x, y % frameHeight);
                }));
    }
    entries.push_back({ctltest::glyphPictureId, {}});
    entries.push_back({ctltest::altGlyphPictureId, {}});
    // The 256 glyphs lie side by side, one per character code, and x divided by the glyph width
    // gives the code that selects the colour. The second font picture has the same layout with its
    // own colours.
    res.put("PICTURE", ctltest::glyphPictureId,
            ctltest::tgaFrom(256 * ctltest::glyphWidth, ctltest::glyphHeight,
                             [](int x, int) { return ctltest::glyphColour(static_cast<std::uint32_t>(x / ctltest::glyphWidth)); }));
    res.put("PICTURE", ctltest::altGlyphPictureId,
            ctltest::tgaFrom(256 * ctltest::glyphWidth, ctltest::glyphHeight, [](int x, int) {
                return ctltest::altGlyphColour(static_cast<std::uint32_t>(x / ctltest::glyphWidth));
            }));
    res.put("PM", 1, resdoubles::pictureMap(entries));
    res.put("FM", 1, resdoubles::fontMap({ctltest::fontId}));
    res.put("FNT", ctltest::fontId,
            resdoubles::fontRecord(0, ctltest::glyphPictureId, ctltest::altGlyphPictureId, 0));
    res.put("FRM", panelFormId, panelForm());
    // Opened last, when the pictures, both maps, the font and the form are all in place.
    set.open(1, 1);
}

// --- the panel ---

bool TestPanel::create(std::int32_t formId)
{
    // The labels and the controls bound below are looked up by id, so the form has to be built
    // first.
    if (!build(formId))
        return false;
    const auto line = [this](std::uint32_t id) { return dynamic_cast<LabelControl_KGL*>(getControl(id)); };
    setHelpLine(line(nameLabelId), line(valueLabelId), line(helpLabelId), line(midiLabelId));

    namedSwitch = QDSwitch::create(this, switchId, "Low Latency Mode", "Lo Latency needs More CPU ");
    bareSwitch = QDSwitch::create(this, bareSwitchId, nullptr, nullptr);
    menu = QDButtonMenu::create(this, menuId, "Choose NumGroups", "Select number of Groups");
    label = QDLabel::create(this, labelId, "CPU load", "estimated CPU usage");
    text = QDTextEdit::create(this, textId, "preset name", "edit preset name");
    value = QDValueEdit::create(this, valueId, "tempo", "tempo display");
    knob = QDSelectorKnob::create(this, knobId);
    fixedKnob = QDSelectorKnob::create(this, fixedKnobId);
    depth = QDDepthKnob::create(this, depthId);
    smallDepth = QDDepthKnob::create(this, smallDepthId);
    hSlider = QDDepthKnob::create(this, hSliderId);
    vSlider = QDDepthKnob::create(this, vSliderId);
    logo = QDSpinningControl::create(this, logoId);
    fade = QDFadeButton::create(this, fadeId, "Key Point 1", "right click = load snapshot");
    // One control that could not be bound makes the whole creation fail, so the fixture stops in
    // SetUp. The settings below use the pointers and must stay after this check.
    if (!namedSwitch || !bareSwitch || !menu || !label || !text || !value || !knob || !fixedKnob || !depth ||
        !smallDepth || !hSlider || !vSlider || !logo || !fade)
        return false;
    knob->setLocalIndex(knobLocal);
    depth->setLocalIndex(depthLocal);
    // Gives tests a knob that refuses MIDI learn next to one that takes it.
    fixedKnob->setLearnable(false);
    return true;
}

// Logs the call and also passes it on to the model, unlike clearMidiAssignment(), which only logs.
// Both then refresh the info of the control; a null pointer or a control of another kind fails the
// cast and is skipped.
void TestPanel::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    calls.push_back("learn " + std::to_string(localIndex));
    getModel()->startMidiLearn(localIndex, 0);
    if (auto* bound = dynamic_cast<QDSibrantControl*>(control))
        bound->showInfo(nullptr);
}

void TestPanel::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    calls.push_back("clear midi " + std::to_string(localIndex));
    if (auto* bound = dynamic_cast<QDSibrantControl*>(control))
        bound->showInfo(nullptr);
}

// Gives the value the test has put into assignment, whichever index or control is asked for.
std::int32_t TestPanel::findMidiAssignment(std::int32_t, Control_KGL*)
{
    return assignment;
}

std::int32_t TestPanel::getMidiReceiverState()
{
    return receiverState;
}

// Copies the whole of amounts, so out must have room for that many floats.
void TestPanel::getModulationAmounts(std::int32_t localIndex, float* out)
{
    calls.push_back("amounts " + std::to_string(localIndex));
    std::copy(amounts.begin(), amounts.end(), out);
}

// Only logs. The amounts stay as the test set them, and a later getModulationAmounts() still
// returns them.
void TestPanel::clearModulation(std::int32_t localIndex)
{
    calls.push_back("clear modulation " + std::to_string(localIndex));
}

bool TestPanel::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    // The data is read as a SelectorNotification below, so the message, the sender's type and a
    // non-null pointer are checked first. The two popup menus are left out by their ids.
    if (message == ControlMessage_KGL::changed && controlId != contextMenuId && controlId != midiMenuId &&
        dynamic_cast<SelectorControl_KGL*>(getControl(controlId)) && data) {
        Heard h;
        h.id = controlId;
        h.record = *static_cast<const SelectorNotification*>(data);
        // The event belongs to the sender and may be gone once the call returns; mouse() keeps its
        // own on the stack. Tests should therefore read the copy in h.event and not follow the
        // pointer inside h.record.
        if (h.record.event)
            h.event = *static_cast<const MouseEvent*>(h.record.event);
        heard.push_back(h);
    }
    // Passed on whether or not it was recorded, so recording does not change how the panel reacts.
    // The entry is made first and holds the notification as it arrived.
    return SibrantForm::onControlEvent(controlId, message, data);
}

void TestPanel::loadKeyPointSnapshot(std::int32_t x, std::int32_t y, std::uint32_t controlId)
{
    calls.push_back("snapshot " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(controlId));
}

// --- the fixture ---

void BoundPanelTest::SetUp()
{
    // A failed assertion leaves SetUp at once and gtest then skips the test body. The form is
    // added to the manager only after create() has succeeded, and the first paint gives pixel()
    // something to read.
    ASSERT_TRUE(instance.ok());
    panel.setModel(&instance.app());
    link.setResources(&resources.set);
    panel.setResourceManager(&resources.set);
    ASSERT_TRUE(panel.create(panelFormId));
    manager().addForm(&panel, {0, 0, formWidth, formHeight}, true);
    paintAll();
}

void BoundPanelTest::TearDown()
{
    // The manager was given the address of panel, a member of the fixture, so the form has to be
    // taken out before the fixture is destroyed. An open overlay is hidden while the form is still
    // there.
    manager().hideOverlay();
    manager().removeForm(&panel);
}

bool BoundPanelTest::mouse(std::uint32_t message, std::int32_t x, std::int32_t y, std::uint32_t button,
                           std::uint32_t action, std::uint32_t modifiers)
{
    MouseEvent e = kgltest::mouseEvent(x, y, button, action, modifiers);
    return send(message, &e);
}

bool BoundPanelTest::press(std::int32_t x, std::int32_t y, std::uint32_t button, std::uint32_t modifiers)
{
    return mouse(EventNumber_UIA::mouseButton, x, y, button, MouseAction_UIA::press, modifiers);
}

bool BoundPanelTest::release(std::int32_t x, std::int32_t y, std::uint32_t button, std::uint32_t modifiers)
{
    return mouse(EventNumber_UIA::mouseButton, x, y, button, MouseAction_UIA::release, modifiers);
}

// Sends the double-click event alone. A test that needs the presses and releases around it has to
// send them itself.
bool BoundPanelTest::doubleClick(std::int32_t x, std::int32_t y, std::uint32_t modifiers)
{
    return mouse(EventNumber_UIA::mouseButton, x, y, MouseButton_UIA::left, MouseAction_UIA::doubleClick, modifiers);
}

bool BoundPanelTest::move(std::int32_t x, std::int32_t y)
{
    return mouse(EventNumber_UIA::mouseMove, x, y, 0, 0);
}

// One string per item in menu order, with separators as "-", so a position in the result is also
// the index for getItem().
std::vector<std::string> BoundPanelTest::rows(const PopupMenu_KGL& menu)
{
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < menu.getItemCount(); ++i) {
        const PopupMenuItem* item = menu.getItem(i);
        out.push_back(item->isSeparator ? "-" : item->text);
    }
    return out;
}

// Clicks the middle of a row: with rows 12 high, row 2 is hit 30 pixels below the top of the item
// area. This counts separators as rows and relies on each having the full row height. Both
// coordinates are worked out before the press, so the release lands on the same point even if the
// press changes the menu.
void BoundPanelTest::choose(const PopupMenu_KGL& menu, std::int32_t row)
{
    ASSERT_TRUE(menu.isOpen());
    const Rect& area = menu.getItemArea();
    const std::int32_t x = area.left + 2;
    const std::int32_t y = area.top + row * menu.getRowHeight() + menu.getRowHeight() / 2;
    press(x, y);
    release(x, y);
}

std::string BoundPanelTest::labelText(std::uint32_t id) const
{
    const auto* l = dynamic_cast<const LabelControl_KGL*>(panel.getControl(id));
    // An id that is missing or not a label gives a text naming it, so a comparison fails with a
    // readable message.
    return l ? l->getText() : "<no label " + std::to_string(id) + ">";
}

std::uint32_t BoundPanelTest::pixel(std::int32_t x, std::int32_t y)
{
    // Reads what was painted last, so a change must be painted before it can be seen here. The
    // coordinates are not checked and have to lie inside the picture, which is stored row by row.
    const Picture_UIA& p = *manager().getOffscreen();
    return rgb(p.getPixels()[static_cast<std::size_t>(y) * p.getWidth() + static_cast<std::size_t>(x)]);
}

} // namespace boundtest
