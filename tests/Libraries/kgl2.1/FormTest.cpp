/*
 * Checks a form by itself: the order of its controls, message routing, timers, repainting, reading
 * and writing its stream, resizing and loading through a resource manager. Controls are kept
 * sorted by layer, and that order decides which one is asked first, which is drawn last and how
 * they are written. Probe controls note what they hear and how often they are drawn. Controls get
 * their owner once the form is attached, so tests in which a control calls back into its form
 * attach first. A damaged header leaves the form as it was, while a damaged record keeps the
 * controls read before it.
 */
#include "Form_KGL.h"

#include "Control_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/TextPanelItem_KGL.h"
#include "Windows/DragDropManager_UIA.h"
#include "support/ControlTestDoubles.h"
#include "support/FormTestDoubles.h"
#include "support/ResourceDoubles.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using formtest::Builder;
using formtest::Bytes;
using formtest::Probe;

class FormTest : public ::testing::Test
{
protected:
    kgltest::RegionPoolScope pool;
    formtest::ProbeTypes types;

    // Adds a probe and answers it (the form owns it).
    static Probe* add(Form_KGL& f, std::uint32_t id, std::uint32_t layer, const Rect& r = {0, 0, 10, 10})
    {
        // The type name is needed when the form is written, and the layer must be set before
        // addControl, which chooses the place in the list by it.
        auto* p = new Probe;
        p->setTypeName(Probe::typeName);
        p->setId(id);
        p->setLayer(layer);
        p->setRect(r);
        f.addControl(p);
        return p;
    }

    static std::vector<std::uint32_t> ids(const Form_KGL& f)
    {
        // The list runs from the lowest layer to the highest, so the last id belongs to the
        // topmost control.
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < f.getControlCount(); ++i)
            out.push_back(f.getControlAt(i)->getId());
        return out;
    }

    static Builder form(std::int32_t count, std::int32_t w = 120, std::int32_t h = 40)
    {
        Builder b;
        // The header is the version, the background's mode, colour and picture id, then width,
        // height and record count. The count is merely what the header claims; some tests append
        // fewer records on purpose.
        b.u32(4).panel(1, 0xFF204060u, 0).i32(w).i32(h).i32(count);
        return b;
    }
};

TEST_F(FormTest, NewFormIsAGreyThreeHundredByTwoHundredPanel)
{
    Form_KGL f;
    Point size;
    f.getSize(size);
    EXPECT_EQ(size.x, 300);
    EXPECT_EQ(size.y, 200);
    EXPECT_EQ(f.getBackground().getMode(), PanelItem_KGL::modeColour);
    EXPECT_EQ(f.getBackground().getColour(), 0xFFB0B0B0u);
    EXPECT_EQ(f.getFormId(), -1);
    EXPECT_FALSE(f.isActive());
    EXPECT_FALSE(f.isAttached());
}

TEST_F(FormTest, ControlsAreKeptInLayerOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> added; // id, layer
        std::vector<std::uint32_t> order;
    };
    // In the third case the list is 1, 5 after two controls. Controls 2 and 3 on layer 3 go before
    // 5, one after the other, and 6 on layer 5 goes behind its equal, which gives 1, 2, 3, 5, 6.
    const Case cases[] = {
        {"same layer keeps the order of adding", {{1, 3}, {2, 3}, {3, 3}}, {1, 2, 3}},
        {"a higher layer first still ends after a lower one", {{7, 7}, {0, 0}}, {0, 7}},
        {"inserted before the first higher layer", {{1, 1}, {5, 5}, {2, 3}, {3, 3}, {6, 5}}, {1, 2, 3, 5, 6}},
        {"equal to the last is appended", {{1, 2}, {2, 4}, {3, 4}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form_KGL f;
        for (const auto& [id, layer] : c.added)
            add(f, id, layer);
        EXPECT_EQ(ids(f), c.order);
    }
}

TEST_F(FormTest, LayerNineFromAStreamSortsAboveSeven)
{
    Form_KGL f;
    // The records come in the order 9, 7, 0 and end up reversed. Layer 9 is neither refused nor
    // reduced.
    const Bytes data = form(3).record(1, "Probe", {0, 0, 5, 5}, 9).record(2, "Probe", {0, 0, 5, 5}, 7)
                           .record(3, "Probe", {0, 0, 5, 5}, 0).b;
    ASSERT_TRUE(formtest::readForm(f, data));
    EXPECT_EQ(ids(f), (std::vector<std::uint32_t>{3, 2, 1}));
    EXPECT_EQ(f.getControl(1)->getLayer(), 9u);
}

TEST_F(FormTest, BringToFrontSwapsWithTheLastOfItsLayerAndLayerChangesMove)
{
    Form_KGL f;
    Probe* a = add(f, 1, 3);
    add(f, 2, 3);
    add(f, 3, 3);
    add(f, 4, 5);
    // Both calls below start at the control and reach the list through its owner, so the form must
    // be attached.
    f.attachResources();
    // Clears the marks left by adding, so that a mark found later was made by bringToFront.
    a->takeInvalidParts();
    a->bringToFront();
    // A and the last control of layer 3 change places; the one between stays.
    EXPECT_EQ(ids(f), (std::vector<std::uint32_t>{3, 2, 1, 4}));
    EXPECT_NE(a->getInvalidParts(), 0u);
    a->setLayer(6);
    // From layer 3 to 6 the control moves behind the one on layer 5; layer 0 then puts it at the
    // very front of the list.
    EXPECT_EQ(ids(f), (std::vector<std::uint32_t>{3, 2, 4, 1}));
    a->setLayer(0);
    EXPECT_EQ(ids(f), (std::vector<std::uint32_t>{1, 3, 2, 4}));
}

TEST_F(FormTest, DuplicateIdsFindTheHighestAndDeleteTheLowest)
{
    struct Case
    {
        const char* what;
        std::uint32_t firstLayer, secondLayer;
    };
    for (const Case& c : {Case{"same layer", 3, 3}, Case{"second higher", 1, 4}}) {
        SCOPED_TRACE(c.what);
        Form_KGL f;
        Probe* first = add(f, 5, c.firstLayer);
        Probe* second = add(f, 5, c.secondLayer);
        bool firstGone = false;
        first->destroyed = &firstGone;
        // The two searches run in opposite directions: getControl finds the upper one of two equal
        // ids and deleteControl takes the lower one. In a shared layer the control added first is
        // the lower.
        EXPECT_EQ(f.getControl(5), second);
        f.deleteControl(5);
        EXPECT_TRUE(firstGone);
        EXPECT_EQ(f.getControlCount(), 1u);
        EXPECT_EQ(f.getControl(5), second);
    }
    Form_KGL f;
    // This one is on layer 6 and therefore above the control added after it.
    Probe* lower = add(f, 5, 6);
    add(f, 5, 2);
    EXPECT_EQ(f.getControl(5), lower) << "the one higher in the list wins, whatever the order of adding";
}

TEST_F(FormTest, AddControlEnablesShowsAndInvalidatesIt)
{
    Form_KGL f;
    auto* p = new Probe;
    EXPECT_FALSE(p->isEnabled());
    EXPECT_FALSE(p->isVisible());
    f.addControl(p);
    // A null control is ignored, which is why the count below is 1.
    f.addControl(nullptr);
    EXPECT_TRUE(p->isEnabled());
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->getInvalidParts(), Control_KGL::allParts);
    EXPECT_EQ(p->getOwner(), nullptr) << "owned only once the form is attached";
    // Attaching the form gives the controls it already holds their owner. A control added to an
    // attached form gets it at once.
    f.attachResources();
    EXPECT_EQ(p->getOwner(), &f);
    EXPECT_EQ(f.getControlCount(), 1u);
}

// Which controls hear a message, by their state.
TEST_F(FormTest, MessagesReachControlsByTheirState)
{
    struct State
    {
        bool visible, enabled;
    };
    const State states[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    struct Case
    {
        std::uint32_t message;
        bool reaches[4]; // in the order of states
    };
    // Keys and characters need a control that is both visible and enabled. Commands, menu
    // openings, message 500 and dragBeforeDrop need it to be visible, and dragDrop reaches no
    // control at all.
    const Case cases[] = {
        {EventNumber_UIA::keyDown, {true, false, false, false}},
        {EventNumber_UIA::character, {true, false, false, false}},
        {EventNumber_UIA::command, {true, true, false, false}},
        {EventNumber_UIA::menuOpening, {true, true, false, false}},
        {500, {true, true, false, false}},
        {EventNumber_UIA::dragDrop, {false, false, false, false}},
        {EventNumber_UIA::dragBeforeDrop, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Form_KGL f;
        std::vector<Probe*> probes;
        for (std::uint32_t i = 0; i < 4; ++i) {
            // The states are set after adding, because addControl makes a control visible and
            // enabled.
            probes.push_back(add(f, i + 1, 3));
            probes.back()->setVisible(states[i].visible);
            probes.back()->setEnabled(states[i].enabled);
        }
        std::uint8_t record[32] = {};
        f.send(c.message, record);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(probes[i]->count(c.message), c.reaches[i] ? 1 : 0) << "state " << i;
    }
}

TEST_F(FormTest, ADropQueryGoesToTheHighestEnabledControlUnderThePoint)
{
    Form_KGL f;
    Probe* low = add(f, 1, 1, {0, 0, 50, 50});
    Probe* high = add(f, 2, 5, {20, 20, 40, 40});
    // It has the highest layer and covers the point, so a search that ignored the enabled state
    // would stop here.
    Probe* disabled = add(f, 3, 7, {0, 0, 50, 50});
    disabled->setEnabled(false);
    high->answer = true;
    DragEvent drag;
    drag.x = 25;
    drag.y = 25;
    EXPECT_TRUE(f.send(EventNumber_UIA::dragOver, &drag));
    EXPECT_EQ(high->count(EventNumber_UIA::dragOver), 1);
    EXPECT_EQ(low->count(EventNumber_UIA::dragOver), 0) << "only the highest one is asked";
    EXPECT_EQ(disabled->count(EventNumber_UIA::dragOver), 0);
    // (5, 25) is left of the upper control, so the lower one is asked. It does not accept, and the
    // result is false.
    drag.x = 5;
    EXPECT_FALSE(f.send(EventNumber_UIA::dragOver, &drag));
    EXPECT_EQ(low->count(EventNumber_UIA::dragOver), 1);
    drag.x = 500;
    EXPECT_FALSE(f.send(EventNumber_UIA::dragOver, &drag)) << "no control there";
}

TEST_F(FormTest, KeysStopAtTheFirstTakerFromTheTopCommandsReachAll)
{
    Form_KGL f;
    Probe* low = add(f, 1, 1);
    Probe* high = add(f, 2, 5);
    high->answer = true;
    KeyEvent key;
    EXPECT_TRUE(f.send(EventNumber_UIA::keyDown, &key));
    EXPECT_EQ(high->count(EventNumber_UIA::keyDown), 1);
    EXPECT_EQ(low->count(EventNumber_UIA::keyDown), 0);
    // A command is not used up by the first control that takes it. The result is true when one of
    // them took it, so it turns false once the upper probe stops answering.
    CommandEvent command;
    EXPECT_TRUE(f.send(EventNumber_UIA::command, &command));
    EXPECT_EQ(low->count(EventNumber_UIA::command), 1);
    high->answer = false;
    EXPECT_FALSE(f.send(EventNumber_UIA::command, &command));
}

TEST_F(FormTest, MouseGoesToTheHighestHitControlAndTracksTheHover)
{
    Form_KGL f;
    Probe* low = add(f, 1, 1, {0, 0, 50, 50});
    Probe* high = add(f, 2, 5, {20, 20, 40, 40});
    Probe* hidden = add(f, 3, 7, {0, 0, 100, 100});
    hidden->setVisible(false);

    MouseEvent move{25, 25, 0, 0, 0, 0};
    EXPECT_FALSE(f.send(EventNumber_UIA::mouseMove, &move));
    // Neither takes it: both hear it, the highest hit becomes the hover.
    EXPECT_EQ(high->messages(), (std::vector<std::uint32_t>{1001, 1003}));
    EXPECT_EQ(low->messages(), (std::vector<std::uint32_t>{1001}));
    EXPECT_EQ(f.getHoverControl(), high);
    EXPECT_TRUE(hidden->heard.empty());

    high->answer = true;
    // (30, 30) is inside both visible controls. The upper one now takes the press, which keeps it
    // from the lower one.
    MouseEvent press{30, 30, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    EXPECT_TRUE(f.send(EventNumber_UIA::mouseButton, &press));
    EXPECT_EQ(low->count(EventNumber_UIA::mouseButton), 0);

    // (5, 5) is left of and above the upper control, so the hover passes to the lower one: the old
    // control hears the leave and the new one the entry.
    MouseEvent out{5, 5, 0, 0, 0, 0};
    f.send(EventNumber_UIA::mouseMove, &out);
    EXPECT_EQ(high->heard.back().message, ControlMessage_KGL::pointerLeave);
    EXPECT_EQ(low->heard.back().message, ControlMessage_KGL::pointerEnter);
    EXPECT_EQ(f.getHoverControl(), low);

    // When the pointer leaves the whole form, the form passes the message to its hover control and
    // forgets it.
    f.send(ControlMessage_KGL::pointerLeave, &out);
    EXPECT_EQ(low->heard.back().message, ControlMessage_KGL::pointerLeave);
    EXPECT_EQ(f.getHoverControl(), nullptr);
}

TEST_F(FormTest, TheCaptureControlAloneGetsTheMouseUntilTheCaptureEnds)
{
    // Declared before the form, so the host is still there while the form is being destroyed.
    formtest::RecordingContainer host;
    Form_KGL f;
    f.setHost(&host);
    Probe* left = add(f, 1, 3, {0, 0, 10, 10});
    Probe* right = add(f, 2, 3, {50, 0, 60, 10});
    f.attachResources();
    left->setCapture();
    EXPECT_TRUE(left->hasCapture());
    EXPECT_EQ(host.getCaptureForm(), &f);

    // The point is over the right control, yet the left one hears the move and the press. It gets
    // no entry message, since its list holds just those two.
    MouseEvent far{55, 5, 0, 0, 0, 0};
    f.send(EventNumber_UIA::mouseMove, &far);
    MouseEvent press{55, 5, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    f.send(EventNumber_UIA::mouseButton, &press);
    EXPECT_EQ(left->messages(), (std::vector<std::uint32_t>{1001, 1000}));
    EXPECT_TRUE(right->heard.empty());

    // The message ends the capture in the form and in its host. The same press then finds the
    // control under the point again.
    EXPECT_TRUE(f.send(ControlMessage_KGL::changed, nullptr));
    EXPECT_EQ(left->heard.back().message, ControlMessage_KGL::changed);
    EXPECT_EQ(f.getCaptureControl(), nullptr);
    EXPECT_EQ(host.getCaptureForm(), nullptr);
    f.send(EventNumber_UIA::mouseButton, &press);
    EXPECT_EQ(right->count(EventNumber_UIA::mouseButton), 1);
}

TEST_F(FormTest, HiddenOrDisabledCaptureControlLosesTheCapture)
{
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        formtest::RecordingContainer host;
        Form_KGL f;
        f.setHost(&host);
        Probe* p = add(f, 1, 3);
        f.attachResources();
        p->setCapture();
        if (hide)
            p->setVisible(false);
        else
            p->setEnabled(false);
        EXPECT_EQ(f.getCaptureControl(), nullptr);
        EXPECT_EQ(host.getCaptureForm(), nullptr);
        // The host's last recorded call is the change of state, so the form also reports that to
        // it.
        EXPECT_EQ(host.calls.back(), hide ? "visible" : "enabled");
    }
}

// Ticks on which an entry of each period fires, over 25 ticks.
TEST_F(FormTest, TimersFireEveryPeriodPlusOneTicks)
{
    struct Case
    {
        std::uint32_t period;
        std::vector<int> ticks;
    };
    // An entry with period p fires on every (p + 1)th tick. Period 2 gives 3, 6, 9 up to 24, and
    // period 10 gives 11 and 22, as 33 is past the 25 ticks.
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {1, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
        {2, {3, 6, 9, 12, 15, 18, 21, 24}},
        {10, {11, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        Form_KGL f;
        Probe* p = add(f, 1, 3);
        f.attachResources();
        std::vector<int> fired;
        // The action reads this variable by reference, so the loop below must count in it and not
        // in a variable of its own.
        int tick = 0;
        p->action = [&](std::uint32_t m, void*) {
            if (m == EventNumber_UIA::timer)
                fired.push_back(tick);
        };
        p->startTimer(7, c.period);
        TimerEvent record;
        for (tick = 1; tick <= 25; ++tick)
            EXPECT_TRUE(f.send(EventNumber_UIA::timer, &record));
        EXPECT_EQ(fired, c.ticks);
    }
}

TEST_F(FormTest, TimersCanBeRemovedWhileTheyAreServed)
{
    Form_KGL f;
    Probe* a = add(f, 1, 3);
    Probe* b = add(f, 2, 3);
    Probe* c = add(f, 3, 3);
    f.attachResources();
    // Period 0 fires on each tick, so all three timers are due in the same pass and the list
    // shrinks while it is being walked.
    a->startTimer(1, 0);
    b->startTimer(1, 0);
    c->startTimer(1, 0);
    // a stops b's timer and its own; c then deletes b altogether.
    a->action = [&](std::uint32_t m, void*) {
        if (m == EventNumber_UIA::timer) {
            b->stopTimer(1);
            // Stopping its own timer also keeps this action from running on the second tick, when
            // b has been deleted and the pointer must not be used.
            a->stopTimer(1);
        }
    };
    c->action = [&](std::uint32_t m, void*) {
        if (m == EventNumber_UIA::timer)
            f.deleteControl(2);
    };
    TimerEvent record;
    f.send(EventNumber_UIA::timer, &record);
    f.send(EventNumber_UIA::timer, &record);
    EXPECT_EQ(a->count(EventNumber_UIA::timer), 1);
    // On the second tick c is served again and asks for the deletion of an id that is gone, which
    // does nothing. Its timer is the one entry left.
    EXPECT_EQ(c->count(EventNumber_UIA::timer), 2);
    EXPECT_EQ(f.getTimers().size(), 1u);
    EXPECT_EQ(f.getControl(2), nullptr);
}

// Taking a control out of the form clears every entry that names it.
TEST_F(FormTest, RemovedControlLeavesNoCaptureHoverCursorOrTimerBehind)
{
    for (bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "removeControl" : "deleteControl");
        formtest::RecordingContainer host;
        Form_KGL f;
        f.setHost(&host);
        Probe* p = add(f, 4, 3, {0, 0, 20, 20});
        f.attachResources();
        // Gives the form a hover control. Together with the capture, the cursor and the timer,
        // every kind of entry now names this control.
        MouseEvent move{5, 5, 0, 0, 0, 0};
        f.send(EventNumber_UIA::mouseMove, &move);
        p->setCapture();
        p->setCursor(3);
        p->startTimer(1, 0);
        ASSERT_EQ(f.getHoverControl(), p);
        std::unique_ptr<Control_KGL> kept;
        if (remove)
            kept.reset(f.removeControl(4));
        else
            f.deleteControl(4);
        EXPECT_EQ(f.getCaptureControl(), nullptr);
        EXPECT_EQ(host.getCaptureForm(), nullptr);
        EXPECT_EQ(f.getHoverControl(), nullptr);
        EXPECT_EQ(f.getCursorControl(), nullptr);
        EXPECT_TRUE(f.getTimers().empty());
        ASSERT_EQ(host.left.size(), 1u);
        if (remove) {
            EXPECT_EQ(kept.get(), p);
            EXPECT_EQ(p->getOwner(), nullptr);
        }
        // With the entries cleared, a tick and a move must pass without touching the control that
        // has left.
        TimerEvent record;
        f.send(EventNumber_UIA::timer, &record);
        f.send(EventNumber_UIA::mouseMove, &move);
    }
}

TEST_F(FormTest, UpdateRegionIsWhatWasInvalidatedHiddenControlsIncluded)
{
    Form_KGL f;
    Probe* a = add(f, 1, 3, {0, 0, 10, 10});
    Probe* b = add(f, 2, 3, {20, 0, 30, 10});
    Region_GP out;
    // Fetching the region also consumes it: the controls' invalid parts are emptied and the next
    // call finds nothing to draw.
    EXPECT_TRUE(f.getUpdateRegion(out)) << "a new form is drawn whole";
    EXPECT_EQ(out.bounds.right, 300);
    EXPECT_EQ(a->getInvalidParts(), 0u);
    EXPECT_FALSE(f.getUpdateRegion(out));

    a->invalidate(0);
    // A control that has just been hidden still counts, because the ground it covered has to be
    // painted again.
    f.setControlVisible(2, false);
    f.invalidateRect({100, 100, 101, 101});
    // This rectangle has no width and adds no area.
    f.invalidateRect({5, 5, 5, 50});
    ASSERT_TRUE(f.getUpdateRegion(out));
    EXPECT_EQ(out.testRect(RegionRect_GP{0, 0, 10, 10}), Region_GP::kInside);
    EXPECT_EQ(out.testRect(RegionRect_GP{20, 0, 30, 10}), Region_GP::kInside);
    EXPECT_EQ(out.testRect(RegionRect_GP{100, 100, 101, 101}), Region_GP::kInside);
    // The gap between the two controls stays outside, so the result is a true region and not just
    // its bounding box.
    EXPECT_EQ(out.testRect(RegionRect_GP{10, 0, 20, 10}), Region_GP::kOutside);
    EXPECT_EQ(out.bounds.bottom, 101);
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(f.getUpdateRegion(out));
}

TEST_F(FormTest, PaintDrawsBackgroundThenVisibleControlsInsideTheRegion)
{
    Form_KGL f;
    f.setSize({40, 20});
    add(f, 1, 3, {0, 0, 10, 10})->colour = 0xFF0000FFu;
    add(f, 2, 5, {5, 5, 15, 15})->colour = 0xFF00FF00u;
    Probe* hidden = add(f, 3, 7, {0, 0, 40, 20});
    hidden->setVisible(false);
    Probe* outside = add(f, 4, 3, {30, 0, 40, 10});
    Picture_UIA pic;
    ASSERT_TRUE(pic.allocate(40, 20, true));
    // Zero occurs in none of the colours drawn here, so a pixel that is still 0 was not touched.
    std::fill(pic.getPixels(), pic.getPixels() + 40 * 20, 0u);
    // The region ends at x = 20. The last control starts at 30 and must not be asked to draw at
    // all, while (18, 18) lies in no visible control and shows the background.
    const Region_GP region(RegionRect_GP{0, 0, 20, 20});
    EXPECT_TRUE(f.paint(&pic, region));
    const auto at = [&](int x, int y) { return pic.getPixels()[y * 40 + x]; };
    EXPECT_EQ(at(1, 1), 0xFF0000FFu);
    EXPECT_EQ(at(7, 7), 0xFF00FF00u) << "the higher layer is drawn last";
    EXPECT_EQ(at(18, 18), 0xFFB0B0B0u);
    EXPECT_EQ(at(35, 5), 0u) << "outside the region nothing is drawn";
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(outside->draws, 0);
}

TEST_F(FormTest, ReadWriteRoundTripIsByteForByte)
{
    // The records are on layers 3, 0 and 9, so they are not in list order. The first write sorts
    // them and cannot match this input; reading and writing the sorted bytes once more must give
    // them back unchanged.
    const Bytes data = form(3, 729, 96)
                           .record(12, "Probe", {1, 2, 30, 40}, 3, 0xFF010203u)
                           .record(4, "Probe", {5, 6, 7, 8}, 0, 0xFF040506u)
                           .record(0x7FFFFFFF, "Probe", {9, 9, 19, 19}, 9)
                           .b;
    Form_KGL f;
    ASSERT_TRUE(formtest::readForm(f, data));
    ASSERT_EQ(ids(f), (std::vector<std::uint32_t>{4, 12, 0x7FFFFFFFu}));
    Point size;
    f.getSize(size);
    EXPECT_EQ(size.x, 729);
    EXPECT_EQ(size.y, 96);
    EXPECT_EQ(f.getBackground().getColour(), 0xFF204060u);
    bool ok = false;
    const Bytes again = formtest::writeForm(f, &ok);
    EXPECT_TRUE(ok);
    // Written in list order, which is the layer order.
    const Bytes sorted = form(3, 729, 96)
                             .record(4, "Probe", {5, 6, 7, 8}, 0, 0xFF040506u)
                             .record(12, "Probe", {1, 2, 30, 40}, 3, 0xFF010203u)
                             .record(0x7FFFFFFF, "Probe", {9, 9, 19, 19}, 9)
                             .b;
    EXPECT_EQ(again, sorted);
    Form_KGL g;
    ASSERT_TRUE(formtest::readForm(g, sorted));
    EXPECT_EQ(formtest::writeForm(g), sorted);
}

TEST_F(FormTest, AnAliasIsTriedFirstAndWrittenBack)
{
    // Both records name the type Probe. The first has a known alias, which takes precedence and
    // replaces the type name. The second alias is unknown, so the type is used and the alias is
    // merely kept.
    const Bytes data = form(2)
                           .record(4, "Probe", {5, 6, 7, 8}, 3, 1, "probe.dll")
                           .record(5, "Probe", {5, 6, 7, 8}, 3, 1, "NoSuchAlias")
                           .b;
    Form_KGL f;
    ASSERT_TRUE(formtest::readForm(f, data));
    const Control_KGL* aliased = f.getControl(4);
    ASSERT_NE(aliased, nullptr);
    EXPECT_EQ(aliased->getAlias(), "probe.dll");
    EXPECT_EQ(aliased->getTypeName(), "probe.dll") << "made by the alias entry, it carries that name";
    const Control_KGL* fallback = f.getControl(5);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->getTypeName(), "Probe");
    EXPECT_EQ(fallback->getAlias(), "NoSuchAlias");
    const Bytes again = formtest::writeForm(f);
    // The first record differs from the input, since its type name is now the alias that made the
    // control. The second is written as it was read.
    EXPECT_EQ(again, form(2)
                         .record(4, "probe.dll", {5, 6, 7, 8}, 3, 1, "probe.dll")
                         .record(5, "Probe", {5, 6, 7, 8}, 3, 1, "NoSuchAlias")
                         .b);
}

TEST_F(FormTest, RunTimeControlsAreNotWritten)
{
    Form_KGL f;
    add(f, 1, 3);
    // An id just above firstRuntimeId marks a control that is left out when writing. The id
    // 0x7FFFFFFF is written in spite of its size.
    add(f, Control_KGL::firstRuntimeId + 1, 3);
    add(f, 0x7FFFFFFFu, 3);
    Form_KGL g;
    ASSERT_TRUE(formtest::readForm(g, formtest::writeForm(f)));
    EXPECT_EQ(ids(g), (std::vector<std::uint32_t>{1, 0x7FFFFFFFu}));
}

TEST_F(FormTest, ReadsTheOldLayouts)
{
    // Version 1: a picture id and old records; the record's rect is applied.
    Builder v1;
    // The header is version, background picture id and count, with no form size. The control's id
    // and rectangle come before its own data.
    v1.u32(1).u32(109).i32(1);
    v1.u32(8).i32(3).i32(4).i32(33).i32(24);
    // The type is stored as a full path and looked up by its file name alone.
    v1.u32(3).shortStr("C:\\plugins\\probe.dll").u32(0).u32(1).u32(0).u32(1).u32(0xFF0A0B0Cu);
    Form_KGL f;
    ASSERT_TRUE(formtest::readForm(f, v1.b));
    EXPECT_EQ(f.getBackground().getMode(), PanelItem_KGL::modePicture);
    EXPECT_EQ(f.getBackground().getPictureId(), 109u);
    const auto* p = static_cast<const Probe*>(f.getControl(8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getTypeName(), "probe.dll");
    EXPECT_EQ(p->getRect().left, 3);
    EXPECT_EQ(p->getRect().bottom, 24);
    EXPECT_EQ(p->colour, 0xFF0A0B0Cu);

    // Version 3 with a size and a base version 5 record that names the type
    // in full.
    Builder v3;
    v3.u32(3).panel(1, 0xFF102030u, 0).i32(200).i32(50).i32(1);
    v3.u32(9).i32(10).i32(10).i32(20).i32(20);
    // The base data starts with its own version, 5, which is independent of the form's version 3.
    // The word 0x11 further on is the sizing.
    v3.u32(5).shortStr("Probe").u32(0).u32(0).u32(0x11).u32(1).u32(0xFF445566u);
    Form_KGL g;
    ASSERT_TRUE(formtest::readForm(g, v3.b));
    Point size;
    g.getSize(size);
    EXPECT_EQ(size.x, 200);
    const Control_KGL* q = g.getControl(9);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getRect().right, 20);
    EXPECT_EQ(q->getSizing(), 0x11u);
    EXPECT_FALSE(q->isTransparent());
}

// A damaged form may carry any 32-bit rect, in the record of either layout:
// it is kept to the range that coordinates can be added in.
TEST_F(FormTest, ExtremeRectsOfBothLayoutsAreKeptToTheUsableRange)
{
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t limit = RectTools_KGL::coordinateLimit;
    struct Case
    {
        Rect stored, kept;
    };
    // Each edge is limited on its own. The second case has its right edge left of its left edge
    // and stays that way: the edges are neither swapped nor emptied.
    const Case cases[] = {
        {{lo, lo, hi, hi}, {-limit, -limit, limit, limit}},
        {{hi, hi - 1, lo + 1, lo}, {limit, limit, -limit, -limit}},
        {{-limit - 1, limit + 1, -limit, limit}, {-limit, limit, -limit, limit}},
        {{-5, 3, 700, 64}, {-5, 3, 700, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stored.left << " " << c.stored.top << " " << c.stored.right << " "
                                          << c.stored.bottom);
        Builder old;
        old.u32(1).u32(109).i32(1);
        old.u32(8).i32(c.stored.left).i32(c.stored.top).i32(c.stored.right).i32(c.stored.bottom);
        old.u32(3).shortStr("probe.dll").u32(0).u32(1).u32(0).u32(1).u32(0xFF0A0B0Cu);
        const Bytes current = form(1).record(8, "Probe", c.stored).b;
        const Bytes oldLayout = old.b;
        // The same rectangle goes through both layouts, because each of them stores it in a
        // different place in the record.
        for (const Bytes* data : {&oldLayout, &current}) {
            Form_KGL f;
            ASSERT_TRUE(formtest::readForm(f, *data));
            const Control_KGL* p = f.getControl(8);
            ASSERT_NE(p, nullptr);
            const Rect& r = p->getRect();
            EXPECT_EQ(r.left, c.kept.left);
            EXPECT_EQ(r.top, c.kept.top);
            EXPECT_EQ(r.right, c.kept.right);
            EXPECT_EQ(r.bottom, c.kept.bottom);
        }
    }
}

TEST_F(FormTest, BadHeadersAndCountsFailAndKeepTheForm)
{
    const Bytes good = form(2).record(1, "Probe", {0, 0, 5, 5}).record(2, "Probe", {5, 5, 9, 9}).b;
    struct Case
    {
        const char* what;
        Bytes data;
    };
    // In the other byte order the version 4 reads as 0x04000000, which is outside the known
    // versions.
    Builder swapped;
    swapped.bigEndian = true;
    swapped.u32(4).panel(1, 0xFF000000u, 0).i32(10).i32(10).i32(0);
    std::vector<Case> cases = {
        {"empty", {}},
        {"version 0", [] {
             Builder b;
             b.u32(0).panel(1, 0xFF000000u, 0).i32(10).i32(10).i32(0);
             return b.b;
         }()},
        {"version 99", [] {
             Builder b;
             b.u32(99).panel(1, 0xFF000000u, 0).i32(10).i32(10).i32(0);
             return b.b;
         }()},
        {"swapped byte order", swapped.b},
        {"count larger than the bytes left", form(1000).record(1, "Probe", {0, 0, 5, 5}).b},
        {"huge count", form(0x7FFFFFFF).b},
        {"header cut in the background", Bytes(good.begin(), good.begin() + 10)},
        {"header cut in the size", Bytes(good.begin(), good.begin() + 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form_KGL f;
        // The form is given a control, a size and its default background first, so a header that
        // was applied in part before the failure would show.
        add(f, 77, 3);
        f.setSize({50, 60});
        EXPECT_FALSE(formtest::readForm(f, c.data));
        ASSERT_EQ(ids(f), (std::vector<std::uint32_t>{77}));
        Point size;
        f.getSize(size);
        EXPECT_EQ(size.x, 50);
        EXPECT_EQ(size.y, 60);
        EXPECT_EQ(f.getBackground().getColour(), 0xFFB0B0B0u);
    }
}

TEST_F(FormTest, BadRecordsStopTheReadAndKeepWhatCameBefore)
{
    struct Case
    {
        const char* what;
        Bytes data;
        std::vector<std::uint32_t> kept;
    };
    const Rect r{0, 0, 5, 5};
    // Taking 3 bytes off the end cuts into the last word of the second record and leaves the first
    // one complete.
    const Bytes two = form(2).record(1, "Probe", r).record(2, "Probe", r).b;
    std::vector<Case> cases = {
        {"unknown type", form(2).record(1, "Probe", r).record(2, "NoSuchType", r).b, {1}},
        {"type known only as an alias of nothing", form(1).record(1, "Nope", r, 3, 1, "NorThis").b, {}},
        {"control data that fails", form(2).record(1, "Probe", r).record(2, "BrokenProbe", r).b, {1}},
        {"truncated control data", Bytes(two.begin(), two.end() - 3), {1}},
        {"type name longer than the data", [] {
             Builder b;
             // The name claims 0x7FFFFFF0 bytes and 24 follow. The length has to be checked
             // against what is left before it is used.
             b.u32(4).panel(1, 0xFF000000u, 0).i32(10).i32(10).i32(1).u32(1).i32(1).u32(0x7FFFFFF0u);
             b.b.resize(b.b.size() + 24, 0);
             return b.b;
         }(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form_KGL f;
        EXPECT_FALSE(formtest::readForm(f, c.data));
        // The read reports failure, yet the controls from complete records stay in the form. The
        // caller decides whether to use them.
        EXPECT_EQ(ids(f), c.kept);
    }
}

// Every cut of a valid form is survived: either the whole header is there
// and the records before the cut stay, or the form is left as it was.
TEST_F(FormTest, EveryTruncationIsSurvived)
{
    const Bytes good = form(3).record(1, "Probe", {0, 0, 5, 5}).record(2, "Probe", {5, 5, 9, 9})
                           .record(3, "Probe", {1, 1, 2, 2}).b;
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        Form_KGL f;
        // If the cut is in the header, this control is all that remains. After a complete header
        // it is replaced by the records that fit, which is why just an upper limit is checked.
        add(f, 77, 3);
        EXPECT_FALSE(formtest::readForm(f, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))));
        EXPECT_LE(f.getControlCount(), 3u);
    }
}

TEST_F(FormTest, SizesFromAResourceAreCapped)
{
    struct Case
    {
        std::int32_t w, h, expectedW, expectedH;
    };
    // Width and height are limited separately: negative values become 0 and large ones
    // maximumExtent, while ordinary sizes pass unchanged.
    for (const Case& c : {Case{-5, -1, 0, 0}, Case{0x7FFFFFFF, 100000, Form_KGL::maximumExtent, Form_KGL::maximumExtent},
                          Case{729, 96, 729, 96}}) {
        SCOPED_TRACE(c.w);
        Form_KGL f;
        ASSERT_TRUE(formtest::readForm(f, form(0, c.w, c.h).b));
        Point size;
        f.getSize(size);
        EXPECT_EQ(size.x, c.expectedW);
        EXPECT_EQ(size.y, c.expectedH);
    }
}

TEST_F(FormTest, ResizableFormsClampAndLayOutTheirControls)
{
    Form_KGL f;
    f.setSize({100, 50});
    Probe* grow = add(f, 1, 3, {10, 10, 90, 40});
    grow->setSizing(0x11); // right and bottom follow
    Probe* move = add(f, 2, 3, {80, 5, 95, 15});
    move->setSizing(0x02); // both horizontal edges follow
    // Makes the form resizable with 60 x 30 as its smallest size, so the request for 40 x 10 below
    // is raised to that.
    f.setMinimumSize(true, {60, 30});
    f.setSize({40, 10});
    Point size;
    f.getSize(size);
    EXPECT_EQ(size.x, 60);
    EXPECT_EQ(size.y, 30);
    // From 100 x 50 to 60 x 30 the form loses 40 and 20. The right edge goes from 90 to 50, the
    // bottom from 40 to 20, and the moving control's left edge from 80 to 40.
    EXPECT_EQ(grow->getRect().right, 50);
    EXPECT_EQ(grow->getRect().bottom, 20);
    EXPECT_EQ(move->getRect().left, 40);
    EXPECT_TRUE(f.needsFullRepaint());

    f.setMinimumSize(false, {0, 0});
    f.setSize({500, 500});
    f.getSize(size);
    EXPECT_EQ(size.x, 500) << "a fixed form stores the size as asked";
    EXPECT_EQ(grow->getRect().right, 50) << "and does not lay out its controls";
}

class FormResourceTest : public FormTest
{
protected:
    void SetUp() override
    {
        // Picture 109 is listed in the map and 120 is not; both can be loaded by their id.
        res.put("PM", 1, resdoubles::pictureMap({{109, {}}}));
        res.put("FM", 1, resdoubles::fontMap({}));
        res.put("PICTURE", 109, resdoubles::tga(729, 7, 24));
        res.put("PICTURE", 120, resdoubles::tga(40, 100, 32, 0x80));
        ASSERT_TRUE(set.open(1, 1));
    }
    void TearDown() override { set.close(); }

    // The manager is built on res, so res must be declared first and outlive it.
    resdoubles::ResourceSet res;
    resdoubles::TestResourceManager set{res};
};

TEST_F(FormResourceTest, PictureBackgroundGivesTheFormTheFrameSize)
{
    Builder b;
    // The stream asks for 300 x 300, but the attached picture is 729 x 7 and its size wins.
    b.u32(4).panel(2, 0, 109).i32(300).i32(300).i32(0);
    res.put("FRM", 5, b.b);
    formtest::RecordingContainer host;
    Form_KGL f;
    // The manager has to be set before create, which reads the form and loads its picture in one
    // call.
    f.setResourceManager(&set);
    f.setHost(&host);
    ASSERT_TRUE(f.create(5));
    EXPECT_EQ(f.getFormId(), 5);
    EXPECT_TRUE(f.isAttached());
    Point size;
    f.getSize(size);
    EXPECT_EQ(size.x, 729);
    EXPECT_EQ(size.y, 7);
    f.getDefaultSize(size);
    EXPECT_EQ(size.x, 729);
    f.getMinimumSize(size);
    EXPECT_EQ(size.y, 7);
    EXPECT_FALSE(f.isBackgroundTransparent());
    EXPECT_EQ(set.getPictureManager()->findHolder(109)->refCount, 1u);
    f.detachResources();
    // Detaching gives back the one reference that the background held; the count would stay at 1
    // otherwise.
    EXPECT_EQ(set.getPictureManager()->findHolder(109)->refCount, 0u);

    // A picture with alpha makes the background transparent; id 0 changes
    // nothing.
    Form_KGL g;
    g.setResourceManager(&set);
    // Mode and id are set before there is a picture. Attaching then loads it and takes over its 40
    // x 100 size.
    g.setBackgroundMode(PanelItem_KGL::modePicture);
    g.setBackgroundPicture(120);
    g.attachResources();
    EXPECT_TRUE(g.isBackgroundTransparent());
    g.getSize(size);
    EXPECT_EQ(size.x, 40);
    EXPECT_EQ(size.y, 100);
    g.setBackgroundPicture(0);
    g.getSize(size);
    EXPECT_EQ(size.y, 100);
    g.detachResources();
}

TEST_F(FormResourceTest, ControlsLoadTheirItemsThroughTheOwnerForm)
{
    Probe detached;
    TextPanelItem_KGL item;
    item.setMode(PanelItem_KGL::modePicture);
    EXPECT_FALSE(detached.attachTextPanelItem(item)) << "no owner, nothing to load from";
    PictureRef ref;
    // The call fails without an owner but still stores the id, so the later attachPictureRef knows
    // what to load.
    EXPECT_FALSE(detached.setPictureRefId(ref, 109));
    EXPECT_EQ(ref.getId(), 109u) << "the id is kept for the attachment";
    EXPECT_EQ(ref.get(), nullptr);

    Form_KGL f;
    f.setResourceManager(&set);
    // The form is attached before the control is added, so the control has its owner straight away
    // and can load through it.
    f.attachResources();
    auto* p = new Probe;
    f.addControl(p);
    ASSERT_EQ(p->getOwner(), &f);
    EXPECT_TRUE(p->attachPictureRef(ref));
    ASSERT_NE(ref.get(), nullptr);
    EXPECT_EQ(ref.get()->getWidth(), 729u);
    EXPECT_EQ(set.getPictureManager()->findHolder(109)->refCount, 1u);
    // Replacing the picture releases the old one as well, so the count of 109 drops to 0 without a
    // separate detach.
    EXPECT_TRUE(p->setPictureRefId(ref, 120)) << "replaced through the form's manager";
    EXPECT_EQ(set.getPictureManager()->findHolder(109)->refCount, 0u);
    p->detachPictureRef(ref);
    EXPECT_EQ(set.getPictureManager()->findHolder(120)->refCount, 0u);
    // No manager is passed, so this sets the id alone; the picture is loaded when the control
    // attaches the item.
    item.setPictureId(109, nullptr, false);
    EXPECT_TRUE(p->attachTextPanelItem(item));
    EXPECT_NE(item.getPicture(), nullptr);
    p->detachTextPanelItem(item);
    EXPECT_EQ(set.getPictureManager()->findHolder(109)->refCount, 0u);
    f.detachResources();
}

TEST_F(FormResourceTest, CreateKeepsTheControlsReadBeforeAFailure)
{
    // The third record has an unknown type. A plain read reports that as a failure, but create
    // returns true and attaches the two controls it got.
    res.put("FRM", 7, form(3).record(1, "Probe", {0, 0, 5, 5}).record(2, "Probe", {0, 0, 5, 5})
                          .record(3, "Missing", {0, 0, 5, 5}).b);
    Form_KGL f;
    f.setResourceManager(&set);
    EXPECT_TRUE(f.create(7));
    EXPECT_EQ(ids(f), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(f.getControl(1)->getOwner(), &f);

    // There is no form 8. Here create does not keep the old contents: the form ends up empty,
    // detached and without an id.
    EXPECT_FALSE(f.create(8));
    EXPECT_EQ(f.getControlCount(), 0u);
    EXPECT_FALSE(f.isAttached());
    EXPECT_EQ(f.getFormId(), -1);
}

} // namespace
