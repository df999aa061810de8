/*
 * Checks how a container places forms, passes events to them and forgets them again. Appended
 * forms are stacked downwards, and a mouse or drag point is moved into the coordinates of the form
 * that gets it and restored afterwards. ProbeForm therefore copies the point at the moment a
 * message arrives, and the tests compare those notes with the forms' places. Inactive forms take
 * no part in layout or events. A capture sends mouse events to one form wherever the point is,
 * until the capture ends or the form is removed.
 */
#include "FormContainer_KGL.h"

#include "Events/Events_UIA.h"
#include "Form_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Windows/DragDropManager_UIA.h"
#include "support/ControlTestDoubles.h"
#include "support/FormTestDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using formtest::Probe;

// A form that writes down the messages it gets, with the point of mouse
// records in its own coordinates.
class ProbeForm : public Form_KGL
{
public:
    explicit ProbeForm(std::int32_t w = 100, std::int32_t h = 50) { setSize({w, h}); }

    bool handleMessage(std::uint32_t message, void* data) override
    {
        // The point must be copied now, because the container changes the same record back once
        // the form has returned.
        Probe::Heard h;
        h.message = message;
        // Messages 1000 to 1099 are taken to carry a MouseEvent. The null test is needed since
        // some messages come without a record.
        if (message >= 1000 && message <= 1099 && data) {
            h.x = static_cast<MouseEvent*>(data)->x;
            h.y = static_cast<MouseEvent*>(data)->y;
        }
        heard.push_back(h);
        // The form's own handling runs in any case, so setting answer changes what is returned but
        // not what the form does.
        const bool handled = Form_KGL::handleMessage(message, data);
        return handled || answer;
    }
    int count(std::uint32_t message) const
    {
        int n = 0;
        for (const auto& h : heard)
            n += h.message == message ? 1 : 0;
        return n;
    }

    std::vector<Probe::Heard> heard;
    bool answer = false;
};

class FormContainerTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the pool outlives the container. Forms made in a
    // test body are locals and go before both.
    kgltest::RegionPoolScope pool;
    formtest::RecordingContainer container;
};

TEST_F(FormContainerTest, AppendedFormsStackBelowTheActiveOnes)
{
    ProbeForm a(729, 96), b(700, 211), hidden(800, 500), c(729, 64);
    container.appendForm(&a, true);
    container.appendForm(&b, true);
    container.appendForm(&hidden, false);
    container.appendForm(&c, true);
    // Each top is the sum of the active heights above it: 0, then 96, then 96 + 211 = 307. With 64
    // more the last form ends at 371, and the content is as wide as the widest active form.
    EXPECT_EQ(container.findEntry(&a)->rect.top, 0);
    EXPECT_EQ(container.findEntry(&b)->rect.top, 96);
    EXPECT_EQ(container.findEntry(&c)->rect.top, 307);
    EXPECT_EQ(container.findEntry(&c)->rect.bottom, 371);
    Point content;
    container.getContentSize(content);
    EXPECT_EQ(content.x, 729);
    EXPECT_EQ(content.y, 371) << "the inactive form counts for nothing";
    EXPECT_EQ(a.getHost(), &container);
    EXPECT_EQ(container.formAt({10, 400}), nullptr);
    EXPECT_EQ(container.formAt({10, 100}), &b);
}

TEST_F(FormContainerTest, MouseGoesToTheFirstFormHitInItsOwnCoordinates)
{
    ProbeForm first, second, inactive;
    container.addForm(&first, {0, 0, 100, 50}, true);
    container.addForm(&second, {50, 20, 150, 70}, true);
    container.addForm(&inactive, {0, 0, 200, 200}, false);
    // The point lies in both active forms. The one added first wins, unlike controls inside a
    // form, where the upper one is asked first.
    MouseEvent press{60, 30, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    container.handleEvent(EventNumber_UIA::mouseButton, &press);
    EXPECT_EQ(first.count(EventNumber_UIA::mouseButton), 1);
    EXPECT_EQ(second.count(EventNumber_UIA::mouseButton), 0);
    EXPECT_EQ(press.x, 60) << "the point is given back";

    // (120, 60) is outside the first form. Less the second form's corner (50, 20) it becomes (70,
    // 40), and the form is told of the pointer's entry before it gets the move itself.
    MouseEvent move{120, 60, 0, 0, 0, 0};
    container.handleEvent(EventNumber_UIA::mouseMove, &move);
    ASSERT_GE(second.heard.size(), 2u);
    EXPECT_EQ(second.heard[0].message, ControlMessage_KGL::pointerEnter);
    EXPECT_EQ(second.heard[1].message, EventNumber_UIA::mouseMove);
    EXPECT_EQ(second.heard[1].x, 70);
    EXPECT_EQ(second.heard[1].y, 40);
    EXPECT_EQ(container.getHoverForm(), &second);
    MouseEvent away{500, 500, 0, 0, 0, 0};
    EXPECT_FALSE(container.handleEvent(EventNumber_UIA::mouseMove, &away));
    EXPECT_EQ(second.heard.back().message, ControlMessage_KGL::pointerLeave);
    EXPECT_EQ(container.getHoverForm(), nullptr);
    EXPECT_TRUE(inactive.heard.empty());
}

TEST_F(FormContainerTest, ADropQueryGoesToTheFormUnderItsPointInFormCoordinates)
{
    ProbeForm first, second;
    container.appendForm(&first, true);
    container.appendForm(&second, true);
    auto* target = new Probe;
    target->setRect({10, 10, 20, 20});
    target->answer = true;
    second.addControl(target);
    DragEvent drag;
    drag.x = 15;
    // Both forms are 50 high, so the second starts at y = 50 and sees 65 as 15, inside the
    // control's rectangle of 10 to 20.
    drag.y = 50 + 15;
    EXPECT_TRUE(container.handleEvent(EventNumber_UIA::dragOver, &drag));
    EXPECT_EQ(target->count(EventNumber_UIA::dragOver), 1);
    EXPECT_EQ(drag.y, 65) << "the point is given back";
    EXPECT_EQ(first.count(EventNumber_UIA::dragOver), 0);
    drag.y = 500;
    EXPECT_FALSE(container.handleEvent(EventNumber_UIA::dragOver, &drag));
}

TEST_F(FormContainerTest, TheCaptureFormGetsEveryMouseEventAndSetsOnce)
{
    ProbeForm a, b;
    container.appendForm(&a, true);
    container.appendForm(&b, true);
    EXPECT_TRUE(container.setCaptureForm(&a));
    EXPECT_FALSE(container.setCaptureForm(&a)) << "a second capture by the same form";
    EXPECT_EQ(container.getCaptureForm(), &a);
    // y = 70 lies over b. The capturing form still gets the event, and since its corner is at (0,
    // 0) it sees 70, a value beyond its own height of 50.
    MouseEvent over{10, 70, 0, 0, 0, 0};
    container.handleEvent(EventNumber_UIA::mouseMove, &over);
    EXPECT_EQ(a.heard.back().y, 70);
    EXPECT_TRUE(b.heard.empty());
    // The window lost the mouse: every active form hears it, the capture ends.
    EXPECT_TRUE(container.handleEvent(ControlMessage_KGL::changed, nullptr));
    EXPECT_EQ(a.count(ControlMessage_KGL::changed), 1);
    EXPECT_EQ(b.count(ControlMessage_KGL::changed), 1);
    EXPECT_EQ(container.getCaptureForm(), nullptr);
    EXPECT_FALSE(container.releaseCaptureForm());
}

TEST_F(FormContainerTest, KeysTicksAndOtherEventsReachActiveForms)
{
    ProbeForm a, b, off;
    container.appendForm(&a, true);
    container.appendForm(&b, true);
    container.appendForm(&off, false);
    KeyEvent key;
    b.answer = true;
    // a does not take the key, so it goes on to b, whose answer becomes the result.
    EXPECT_TRUE(container.handleEvent(EventNumber_UIA::keyDown, &key));
    EXPECT_EQ(a.count(EventNumber_UIA::keyDown), 1);
    EXPECT_EQ(b.count(EventNumber_UIA::keyDown), 1);
    TimerEvent tick;
    EXPECT_TRUE(container.handleEvent(EventNumber_UIA::timer, &tick));
    EXPECT_EQ(a.count(EventNumber_UIA::timer), 1);
    CommandEvent command;
    EXPECT_TRUE(container.handleEvent(EventNumber_UIA::command, &command));
    // b would still answer true, so the false result shows that its answer does not decide this
    // event.
    EXPECT_FALSE(container.handleEvent(EventNumber_UIA::dragDrop, &command));
    EXPECT_TRUE(off.heard.empty());
}

TEST_F(FormContainerTest, ResizeAndActivationFollowTheForm)
{
    ProbeForm a(100, 50);
    container.appendForm(&a, true);
    container.resizeForm(&a, 120, 70);
    EXPECT_EQ(container.findEntry(&a)->rect.right, 120);
    EXPECT_EQ(container.findEntry(&a)->rect.bottom, 70);
    Point size;
    a.getSize(size);
    EXPECT_EQ(size.x, 120);
    // Moving keeps the size: 5 + 120 = 125. The form's own (0, 0) then maps to (5, 6) and back.
    container.setFormPosition(&a, {5, 6});
    EXPECT_EQ(container.findEntry(&a)->rect.right, 125);
    Point p{0, 0};
    container.formPointToContainer(&a, p);
    EXPECT_EQ(p.x, 5);
    container.containerPointToForm(&a, p);
    EXPECT_EQ(p.y, 0);
    ProbeForm other;
    // a is switched off although its successor has no place here. Later calls that name the
    // unknown form change nothing.
    container.switchForms(&a, &other); // other is not in the container
    EXPECT_FALSE(a.isActive());
    EXPECT_FALSE(other.isActive());
    container.setFormActive(&a, true);
    EXPECT_TRUE(a.isActive());
    container.removeForm(&other);
    container.resizeForm(&other, 1, 1);
    EXPECT_EQ(container.getFormCount(), 1u);
}

TEST_F(FormContainerTest, RemovedFormsAreForgottenAndOwnedOnesDeleted)
{
    ProbeForm kept;
    container.appendForm(&kept, true);
    container.setCaptureForm(&kept);
    MouseEvent move{5, 5, 0, 0, 0, 0};
    container.handleEvent(EventNumber_UIA::mouseMove, &move);
    container.removeForm(&kept);
    EXPECT_EQ(container.getFormCount(), 0u);
    EXPECT_EQ(container.getCaptureForm(), nullptr);
    EXPECT_EQ(container.getHoverForm(), nullptr);
    EXPECT_EQ(kept.getHost(), nullptr) << "a form that outlives its place must not call back";
    EXPECT_FALSE(kept.isActive());

    // The flag is declared outside the scope because the probe writes to it while the container is
    // being destroyed: the container deletes the form, and the form deletes the probe.
    bool gone = false;
    {
        formtest::RecordingContainer owning;
        owning.setOwnsForms(true);
        auto* f = new Form_KGL;
        auto* p = new Probe;
        p->destroyed = &gone;
        f->addControl(p);
        owning.appendForm(f, true);
    }
    EXPECT_TRUE(gone);
}

// The container's place for forms grows: far more than 64 forms fit.
TEST_F(FormContainerTest, HoldsAnyNumberOfForms)
{
    // Each form is allocated on its own, so the pointers held by the container stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<ProbeForm>> forms;
    for (int i = 0; i < 100; ++i) {
        forms.push_back(std::make_unique<ProbeForm>(10, 2));
        EXPECT_EQ(container.addForm(forms.back().get(), {0, 2 * i, 10, 2 * i + 2}, true),
                  static_cast<std::uint32_t>(i + 1));
    }
    EXPECT_EQ(container.addForm(forms[3].get(), {0, 0, 1, 1}, true), 100u) << "a form is placed once";
    // Form 99 covers y 198 to 199, so the hit shows that the last one placed can still be found.
    EXPECT_EQ(container.formAt({1, 199}), forms[99].get());
    container.removeAllForms();
    EXPECT_EQ(container.getFormCount(), 0u);
}

} // namespace
