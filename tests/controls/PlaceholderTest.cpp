// The factories: a placeholder with every property of its class set away
// from the default is replaced by a bound control that has them all, texts
// and item lists too, and takes its place in the form.
#include "BoundPanel.h"

#include <map>
#include <sstream>

using namespace boundtest;

namespace {

using Props = std::map<std::string, std::string>;

// Turns any streamable value into text so that properties of different types fit one string map. A
// bool becomes "1" or "0" and a float of 0 becomes "0", which is the form the expected values of
// the depth knob are written in.
template <class T>
std::string str(const T& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// The control base's part the factories copy.
void baseProps(const Control_KGL& c, Props& p)
{
    // The rectangle and the id are recorded too, so the comparison after the swap covers them,
    // although defaults() leaves both out.
    const Rect& r = c.getRect();
    p["rect"] = str(r.left) + "," + str(r.top) + "," + str(r.right) + "," + str(r.bottom);
    p["id"] = str(c.getId());
    p["layer"] = str(c.getLayer());
    p["enabled"] = str(c.isEnabled());
    p["visible"] = str(c.isVisible());
}

// With withText false the "text" key is missing from the map altogether, so the caption takes no
// part in a comparison. Both maps being compared must therefore be built with the same flag.
void textPanelProps(const TextPanelControl_KGL& c, Props& p, bool withText = true)
{
    p["background mode"] = str(c.getBackgroundMode());
    p["background picture"] = str(c.getBackgroundPicture());
    p["font"] = str(c.getFontId());
    p["align h"] = str(c.getTextAlignH());
    p["align v"] = str(c.getTextAlignV());
    if (withText)
        p["text"] = c.getText();
    p["margins"] = str(c.getTextMarginTop()) + "," + str(c.getTextMarginBottom()) + "," +
                   str(c.getTextMarginLeft()) + "," + str(c.getTextMarginRight());
}

// Takes the base class, so one function reads the placeholder, its bound replacement and a menu
// button. Any difference between two maps is then a difference in values, not in how they were
// read.
Props switchProps(const SwitchControl_KGL& c, bool withText = true)
{
    Props p;
    baseProps(c, p);
    textPanelProps(c, p, withText);
    p["hover frames"] = str(c.getHoverFrames());
    p["pressed frames"] = str(c.getPressedFrames());
    p["disabled frame"] = str(c.getDisabledFrame());
    p["toggle"] = str(c.getToggle());
    p["main button only"] = str(c.getMainButtonOnly());
    p["double click as press"] = str(c.getDoubleClickAsPress());
    p["mode"] = str(c.getMode());
    p["repeat delay"] = str(c.getRepeatDelay());
    p["repeat interval"] = str(c.getRepeatInterval());
    return p;
}

// Extends the switch map, leaving the caption out and recording the item list as the single string
// getItems() gives back.
Props menuProps(const ButtonMenu_KGL& c)
{
    Props p = switchProps(c, false);
    p["show selection"] = str(c.getShowSelection());
    p["items"] = c.getItems();
    return p;
}

Props labelProps(const LabelControl_KGL& c)
{
    Props p;
    baseProps(c, p);
    textPanelProps(c, p);
    return p;
}

// Uses this class's own getters for alignment and margins but keeps the key names and the margin
// order (top, bottom, left, right) of textPanelProps.
Props textEditProps(const TextEditControl_KGL& c)
{
    Props p;
    baseProps(c, p);
    p["background mode"] = str(c.getBackgroundMode());
    p["background picture"] = str(c.getBackgroundPicture());
    p["font"] = str(c.getFontId());
    p["align h"] = str(c.getHorizontalAlignment());
    p["align v"] = str(c.getVerticalAlignment());
    p["text"] = c.getText();
    p["margins"] = str(c.getTopMargin()) + "," + str(c.getBottomMargin()) + "," + str(c.getLeftMargin()) + "," +
                   str(c.getRightMargin());
    // The mode named in the text edit test is read back through the scroll bar flag.
    p["multi-line"] = str(c.getScrollBarsEnabled());
    return p;
}

Props valueEditProps(const ValueEditControl_KGL& c)
{
    Props p;
    baseProps(c, p);
    textPanelProps(c, p);
    p["minimum"] = str(c.getMinimum());
    p["maximum"] = str(c.getMaximum());
    p["format"] = c.getFormat();
    p["hide zero"] = str(c.getHideZero());
    return p;
}

// The background is read through the selector's background object, while the other values come
// from the selector itself.
Props selectorProps(const SelectorControl_KGL& c)
{
    Props p;
    baseProps(c, p);
    p["background mode"] = str(c.getBackground().getMode());
    p["background picture"] = str(c.getBackground().getPictureId());
    p["frame mode"] = str(c.getFrameMode());
    p["vertical"] = str(c.getVertical());
    p["drag sensitivity"] = str(c.getDragSensitivity());
    p["steps"] = str(c.getSteps());
    p["picture"] = str(c.getPictureId());
    p["disabled frame"] = str(c.getDisabledFrame());
    p["minimum"] = str(c.getMinimum());
    p["maximum"] = str(c.getMaximum());
    return p;
}

// The properties that still have the class's default (the placeholders
// below must have none, or the test would not see them copied).
Props defaults(const Props& set, const Props& fresh)
{
    // Id and rectangle are skipped because placeholder() sets them for every test. What remains
    // equal is returned by name, so a failing comparison with an empty map prints the property at
    // fault. fresh.at() throws on a missing key, so both maps must come from the same function.
    Props same;
    for (const auto& [name, value] : set)
        if (name != "id" && name != "rect" && fresh.at(name) == value)
            same[name] = value;
    return same;
}

// Each test follows one order: placeholder() adds the control and notes the count, the test
// changes properties and takes a snapshot, create() swaps the control, and expectInPlace() checks
// the swap against that count.
class Factory : public BoundPanelTest
{
protected:
    // No other control of the panel may have this id, since expectInPlace() demands exactly one
    // match.
    static constexpr std::uint32_t id = 60;

    // The registry builds the control from its type name, and the cast fails unless that name
    // yields a C. The returned pointer is for setting properties before the factory runs; the
    // tests do not use it afterwards.
    template <class C>
    C* placeholder(const char* type)
    {
        auto* c = dynamic_cast<C*>(ControlRegistry::createControl(type));
        EXPECT_NE(c, nullptr);
        c->setId(id);
        c->setRect({150, 160, 190, 180});
        c->setLayer(5);
        panel.addControl(c);
        // Counted after adding, so a factory that exchanges one control for another must leave the
        // number as it is.
        count = panel.getControlCount();
        return c;
    }

    // The four margins all differ, so a factory that mixed up two of them would be caught.
    static void textPanel(TextPanelControl_KGL& c)
    {
        c.setBackgroundMode(PanelItem_KGL::modePicture);
        c.setBackgroundPicture(knob35Strip);
        c.setFontId(ctltest::fontId);
        c.setTextAlignH(2);
        c.setTextAlignV(2);
        c.setTextMarginTop(3);
        c.setTextMarginBottom(4);
        c.setTextMarginLeft(5);
        c.setTextMarginRight(6);
    }

    // Delay and interval differ for the same reason as the margins. Toggle is switched off here
    // because off is not the default of a plain switch; a menu button has to turn it on again.
    static void switchLook(SwitchControl_KGL& c)
    {
        textPanel(c);
        c.setHoverFrames(true);
        c.setPressedFrames(true);
        c.setDisabledFrame(true);
        c.setToggle(false);
        c.setMainButtonOnly(true);
        c.setDoubleClickAsPress(true);
        c.setMode(2);
        c.setRepeatDelay(5);
        c.setRepeatInterval(7);
    }

    // The bound control stands where the placeholder stood, alone with its
    // id, reports to the panel and writes into its help line.
    void expectInPlace(Control_KGL* bound, QDSibrantControl* binding, bool owned = true)
    {
        // Callers pass the same object twice, once seen as a control and once as a binding. A null
        // control ends this helper before anything is read from it.
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(panel.getControl(id), bound);
        EXPECT_EQ(panel.getControlCount(), count);
        // Looking up the id gives just one control, so a placeholder left behind under the same id
        // would go unnoticed there. Walking the whole panel finds it.
        std::size_t withId = 0;
        for (std::size_t i = 0; i < panel.getControlCount(); ++i)
            withId += panel.getControlAt(i)->getId() == id ? 1 : 0;
        EXPECT_EQ(withId, 1u);
        EXPECT_EQ(bound->getOwner(), static_cast<ControlOwner_KGL*>(&panel));
        EXPECT_EQ(bound->getListenerCount(), 1u);
        // The binding's owner form is separate from the control's owner checked above: with owned
        // false it must be null, while the control still belongs to the panel.
        EXPECT_EQ(binding->getOwnerForm(), owned ? &panel : nullptr);
        EXPECT_EQ(binding->getNameLabel(), panel.getNameLabel());
        EXPECT_EQ(binding->getValueLabel(), panel.getValueLabel());
        EXPECT_EQ(binding->getHelpLabel(), panel.getHelpLabel());
        EXPECT_EQ(binding->getMidiLabel(), panel.getMidiLabel());
    }

    std::size_t count = 0;
};

TEST_F(Factory, ASwitchKeepsEveryPropertyOfItsPlaceholder)
{
    auto* p = placeholder<SwitchControl_KGL>("Switch");
    switchLook(*p);
    p->setText("Caption");
    // The snapshot must be taken before create(), which puts another control in the placeholder's
    // position.
    const Props before = switchProps(*p);
    EXPECT_EQ(defaults(before, switchProps(SwitchControl_KGL())), Props{});

    QDSwitch* bound = QDSwitch::create(&panel, id, "Name", "Help");
    expectInPlace(bound, bound);
    EXPECT_EQ(switchProps(*bound), before);
    // The bound control still reports the type name of its placeholder, not one of its own.
    EXPECT_EQ(bound->getTypeName(), "Switch");
    EXPECT_STREQ(bound->getName(), "Name");
    EXPECT_STREQ(bound->getHelp(), "Help");
}

TEST_F(Factory, AMenuButtonKeepsEveryPropertyAndItsItems)
{
    auto* p = placeholder<ButtonMenu_KGL>("ButtonMenu");
    switchLook(*p);
    p->setToggle(true); // a menu button's own default is off
    p->setShowSelection(false);
    // The list holds a "-" and an empty entry between the commas. Both count as items, which gives
    // the five expected from the menu below.
    p->setItems("Sine,-,Square,,Saw");
    const Props before = menuProps(*p);
    EXPECT_EQ(defaults(before, menuProps(ButtonMenu_KGL())), Props{});

    QDButtonMenu* bound = QDButtonMenu::create(&panel, id, "Waveform LFO1", "Select Item by Clicking");
    expectInPlace(bound, bound);
    EXPECT_EQ(menuProps(*bound), before);
    EXPECT_EQ(bound->getMenu().getItemCount(), 5);
    EXPECT_TRUE(bound->isListening()) << "the menu reports to its button";
}

TEST_F(Factory, ALabelKeepsEveryProperty)
{
    auto* p = placeholder<LabelControl_KGL>("Label");
    textPanel(*p);
    p->setText("48 ms");
    const Props before = labelProps(*p);
    EXPECT_EQ(defaults(before, labelProps(LabelControl_KGL())), Props{});

    // Null texts are accepted and replaced by the fallback name and help checked below.
    QDLabel* bound = QDLabel::create(&panel, id, nullptr, nullptr);
    expectInPlace(bound, bound);
    EXPECT_EQ(labelProps(*bound), before);
    EXPECT_STREQ(bound->getName(), "????");
    EXPECT_STREQ(bound->getHelp(), "no help available");
}

TEST_F(Factory, ATextEditKeepsEveryPropertyAndItsMode)
{
    auto* p = placeholder<TextEditControl_KGL>("TextEdit");
    p->setBackgroundMode(PanelItem_KGL::modePicture);
    p->setBackgroundPicture(knob35Strip);
    p->setFontId(ctltest::fontId);
    p->setHorizontalAlignment(2);
    p->setVerticalAlignment(2);
    p->setTopMargin(3);
    p->setBottomMargin(4);
    p->setLeftMargin(5);
    p->setRightMargin(6);
    p->setText("My Preset");
    p->setScrollBarsEnabled(true);
    const Props before = textEditProps(*p);
    EXPECT_EQ(defaults(before, textEditProps(TextEditControl_KGL())), Props{});

    QDTextEdit* bound = QDTextEdit::create(&panel, id, "preset name", "edit preset name");
    expectInPlace(bound, bound);
    EXPECT_EQ(textEditProps(*bound), before);
}

TEST_F(Factory, AValueEditKeepsEveryPropertyAndItsFormat)
{
    auto* p = placeholder<ValueEditControl_KGL>("ValueEdit");
    textPanel(*p);
    p->setMinimum(-5.0f);
    p->setMaximum(50.0f);
    p->setFormat("%5.2f");
    p->setHideZero(true);
    // The text agrees with the other settings: 12.5 lies between -5 and 50, and "%5.2f" prints it
    // as "12.50".
    p->setText("12.50");
    const Props before = valueEditProps(*p);
    EXPECT_EQ(defaults(before, valueEditProps(ValueEditControl_KGL())), Props{});

    QDValueEdit* bound = QDValueEdit::create(&panel, id, "tempo", "tempo display");
    expectInPlace(bound, bound);
    EXPECT_EQ(valueEditProps(*bound), before);
}

TEST_F(Factory, KnobsAndTheLogoKeepEveryPropertyOfTheirSelector)
{
    // A lambda rather than a single object, because each factory uses up its placeholder and every
    // round of check needs a new one.
    const auto makeSelector = [&] {
        auto* p = placeholder<SelectorControl_KGL>("selector.dll");
        p->setBackgroundMode(PanelItem_KGL::modePicture);
        p->setBackgroundPicture(knob36Strip);
        p->setFrameMode(true);
        p->setVertical(false);
        p->setDragSensitivity(0.25f);
        p->setSteps(64);
        p->setPicture(largeKnobStrip);
        p->setDisabledFrame(true);
        p->setMinimum(-1.0f);
        p->setMaximum(2.0f);
        return p;
    };
    // The placeholder is made and recorded first, and only then does the passed lambda run its
    // factory. The flags name the two permitted differences: no owner form, and a range forced to
    // 0..1.
    const auto check = [&](auto create, bool owned, bool unitRange, const char* name) {
        const Props before = selectorProps(*makeSelector());
        EXPECT_EQ(defaults(before, selectorProps(SelectorControl_KGL())), Props{});
        auto* bound = create();
        expectInPlace(bound, bound, owned);
        // Starting from the full snapshot keeps the other properties under test even when the
        // range is replaced; the placeholder's -1..2 makes that replacement visible.
        Props expected = before;
        if (unitRange) {
            // A depth knob always spans 0..1.
            expected["minimum"] = "0";
            expected["maximum"] = "1";
        }
        EXPECT_EQ(selectorProps(*bound), expected);
        EXPECT_EQ(bound->getTypeName(), "selector.dll");
        EXPECT_FALSE(bound->getRotaryWrap());
        EXPECT_STREQ(bound->getName(), name);
        // Frees the id for the next round. Otherwise two controls would share it and the
        // single-match check would fail.
        panel.deleteControl(id);
    };
    // The knob factories leave the texts to the panel.
    check([&] { return QDSelectorKnob::create(&panel, id); }, true, false, "Kolm");
    // The one call with unitRange set, so its minimum and maximum must not follow the placeholder.
    check([&] { return QDDepthKnob::create(&panel, id); }, true, true, "Kolm");
    check([&] { return QDSpinningControl::create(&panel, id); }, true, false, "Kolm");
    // The one factory here that is given its own texts, and the one whose binding has no owner
    // form.
    check([&] { return QDFadeButton::create(&panel, id, "Key Point 2", "right click = load snapshot"); }, false, false,
          "Key Point 2");
}

TEST_F(Factory, AKnobWritesItsValueTextIntoThePanelsValueLabel)
{
    // The registry also yields a selector for this name, besides the "selector.dll" used above.
    placeholder<SelectorControl_KGL>("Selector");
    QDSelectorKnob* knob = QDSelectorKnob::create(&panel, id);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getValueDisplay(), panel.getValueLabel());
    EXPECT_TRUE(knob->isLearnable());
    EXPECT_EQ(knob->getDefaultValue(), 0.5f);
    EXPECT_FALSE(knob->isDirty());
    // Creating the knob records no value text yet.
    EXPECT_TRUE(knob->getLastValueText().empty());
}

TEST_F(Factory, AHiddenOrDisabledPlaceholderStaysSo)
{
    auto* p = placeholder<SwitchControl_KGL>("Switch");
    p->setEnabled(false);
    p->setVisible(false);
    QDSwitch* bound = QDSwitch::create(&panel, id, "Name", "Help");
    ASSERT_NE(bound, nullptr);
    EXPECT_FALSE(bound->isEnabled());
    EXPECT_FALSE(bound->isVisible());
    // The second half reuses the id, so the first bound control has to go.
    panel.deleteControl(id);

    // Only the enabled state is changed this time, so the visible check below shows that the two
    // flags are carried over separately.
    placeholder<SelectorControl_KGL>("Selector")->setEnabled(false);
    QDDepthKnob* knob = QDDepthKnob::create(&panel, id);
    ASSERT_NE(knob, nullptr);
    EXPECT_FALSE(knob->isEnabled());
    EXPECT_TRUE(knob->isVisible());
}

TEST_F(Factory, WithoutAPlaceholderOfItsTypeAFactoryChangesNothing)
{
    // Counted locally because this test never calls placeholder(), which leaves the fixture's
    // count at 0.
    const std::size_t before = panel.getControlCount();
    EXPECT_EQ(QDSwitch::create(&panel, 99, "Name", "Help"), nullptr);
    // Here a control with the id does exist, but it is a label, so the type decides and not the id
    // alone.
    EXPECT_EQ(QDSwitch::create(&panel, plainLabelId, "Name", "Help"), nullptr);
    EXPECT_EQ(QDSelectorKnob::create(&panel, plainLabelId), nullptr);
    // The id and type would fit this factory; the null panel alone makes it return null.
    EXPECT_EQ(QDLabel::create(nullptr, plainLabelId, "Name", "Help"), nullptr);
    EXPECT_EQ(panel.getControlCount(), before);
    // The two casts together show that the plain label is still there and was not exchanged for a
    // bound one.
    EXPECT_NE(dynamic_cast<LabelControl_KGL*>(panel.getControl(plainLabelId)), nullptr);
    EXPECT_EQ(dynamic_cast<QDLabel*>(panel.getControl(plainLabelId)), nullptr);
}

} // namespace
