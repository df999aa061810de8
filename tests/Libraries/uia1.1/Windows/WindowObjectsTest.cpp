/*
 * These tests cover window objects, their parameters, painting areas and drag and drop without
 * needing a real system window. A fake implementation attaches itself to a window and notes the
 * calls that reach it, while a recording window notes the events it is handed. Events enter
 * through the implementation's dispatchEvent, where a running drag may take them before the window
 * does, and unconsumed keys go on to the application. The drag manager is a single shared object,
 * so its tests clean up after themselves.
 */
#include "../support/UiaTestDoubles.h"

#include "Common/Region_GP.h"
#include "Events/Events_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/Picture_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/DragDropManager_UIA.h"
#include "Windows/WindowBase_UIA.h"
#include "Windows/WindowImpl_UIA.h"
#include "Windows/WindowParams.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

// A system window that only records what is asked of it.
class FakeImpl : public WindowImpl_UIA
{
public:
    explicit FakeImpl(WindowBase_UIA* owner)
        : WindowImpl_UIA(owner)
    {
    }
    // Only the link to the window is cut here; the object itself stays alive. That is why the
    // tests call destroy on the window first and then delete the fake themselves, and can still
    // read its records in between.
    void destroy() override { releaseOwner(); }
    void invalidateRect(const Rect& r) override { invalidated.push_back(r); }
    // The flag is ignored, so both kinds of rectangle a caller can ask for are the same here.
    void getRect(Rect* out, bool) const override { *out = rect; }
    void setRect(const Rect& r, bool) override { rect = r; }
    void setCursor(HCURSOR c) override { cursors.push_back(c); }
    void resetCursor() override { ++resets; }
    void setCapture() override { ++captures; }
    bool releaseCapture() override
    {
        ++releases;
        return true;
    }

    std::vector<Rect> invalidated;
    Rect rect{5, 6, 25, 46};
    std::vector<HCURSOR> cursors;
    int resets = 0, captures = 0, releases = 0;
};

// Records its events; answers as told.
class Recorder : public WindowBase_UIA
{
public:
    // The event is recorded before anything else, so even a call that throws leaves its trace. For
    // dragOver with accept set, the window enters itself as acceptor in the event data, which is
    // how the drag manager learns who would take the drop.
    bool handleMessage(std::uint32_t message, void* data) override
    {
        messages.push_back(message);
        if (message == EventNumber_UIA::dragOver && accept)
        {
            auto* drag = static_cast<DragEvent*>(data);
            drag->acceptor = this;
        }
        if (throwOn == message)
            throw std::bad_alloc();
        return consume;
    }
    std::vector<std::uint32_t> messages;
    bool consume = false;
    bool accept = false;
    std::uint32_t throwOn = 0;
};

class RecordingApplication : public uiatest::ProbeApplication
{
public:
    bool handleMessage(std::uint32_t message, void* data) override
    {
        // Recorded before the base handles it, so the list shows what arrived, whatever the base
        // answers.
        seen.push_back(message);
        return uiatest::ProbeApplication::handleMessage(message, data);
    }
    std::vector<std::uint32_t> seen;
};

TEST(WindowObjects, WithoutASystemWindowEveryOperationAnswersItsDefault)
{
    WindowBase_UIA window;
    // The output values start out non-zero, so the checks prove that the getters really write
    // their defaults: zeros for rectangles and sizes, -1 for both coordinates of a position. A
    // point to be converted is left as it was.
    Rect r{1, 2, 3, 4};
    EXPECT_FALSE(window.getUpdateRect(&r));
    EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
    r = Rect{1, 2, 3, 4};
    window.getRect(&r, true);
    EXPECT_TRUE(r.left == 0 && r.right == 0);
    Point p{7, 8};
    window.getPosition(&p, false);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -1);
    Size s{7, 8};
    window.getSize(&s, true);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    Point q{3, 4};
    window.clientToScreen(q);
    EXPECT_EQ(q.x, 3);
    EXPECT_FALSE(window.releaseCapture());
    EXPECT_FALSE(window.releaseFocus());
    EXPECT_EQ(window.getHWND(), 0u);
    // These calls have no result to check; the test is that they return when no system window is
    // attached.
    window.invalidateAll();
    window.setCapture();
    window.setFocus();
    window.setSize(Size{10, 10}, true);
    window.destroy();
}

TEST(WindowObjects, TheBaseGeometryIsBuiltOnGetRectAndSetRect)
{
    WindowBase_UIA window;
    // Constructing the fake with the window as owner is enough to attach it: the window's calls
    // reach the fake from here on.
    auto* impl = new FakeImpl(&window);
    Point p;
    window.getPosition(&p, true);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    Size s;
    window.getSize(&s, true);
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 40);
    // The size changes while the top left corner stays: 5 + 100 gives right 105, and 6 + 50 gives
    // bottom 56.
    window.setSize(Size{100, 50}, true);
    EXPECT_EQ(impl->rect.left, 5);
    EXPECT_EQ(impl->rect.right, 105);
    EXPECT_EQ(impl->rect.bottom, 56);
    // Moving keeps the size: the width of 100 puts the right edge at -3 + 100 = 97.
    impl->setPosition(Point{-3, 9}, true);
    EXPECT_EQ(impl->rect.left, -3);
    EXPECT_EQ(impl->rect.right, 97);
    EXPECT_EQ(impl->rect.top, 9);
    EXPECT_TRUE(impl->isNormal());
    window.destroy();
    delete impl;
}

TEST(WindowObjects, ARegionIsInvalidatedRectangleByRectangle)
{
    // The pool must exist before the first region is made. The inner block makes sure that the
    // regions are gone again before exitPool.
    ASSERT_TRUE(Region_GP::initPool());
    {
        WindowBase_UIA window;
        auto* impl = new FakeImpl(&window);
        // The gap between x = 10 and x = 20 keeps the union from becoming one rectangle, so two
        // calls are expected.
        Region_GP two(RegionRect_GP{0, 0, 10, 10});
        Region_GP other(RegionRect_GP{20, 0, 30, 10});
        Region_GP::unite(two, two, other);
        impl->invalidateRegion(two);
        ASSERT_EQ(impl->invalidated.size(), 2u);
        EXPECT_EQ(impl->invalidated[1].left, 20);
        impl->invalidated.clear();
        Region_GP one(RegionRect_GP{1, 2, 3, 4});
        impl->invalidateRegion(one);
        ASSERT_EQ(impl->invalidated.size(), 1u);
        EXPECT_EQ(impl->invalidated[0].bottom, 4);
        impl->invalidated.clear();
        // An empty region must cause no call at all, not one with an empty rectangle.
        impl->invalidateRegion(Region_GP());
        EXPECT_TRUE(impl->invalidated.empty());
        window.destroy();
        delete impl;
    }
    Region_GP::exitPool();
}

TEST(WindowObjects, KeysCharactersAndCommandsBubbleToTheApplicationMouseEventsDoNot)
{
    uiatest::TestModule module;
    auto* application = new RecordingApplication;
    // Set before start, because the start-up callback is what attaches the application that
    // unconsumed keys go on to.
    module.onStartUp = [&] { return module.attachMainObject(application); };
    ASSERT_TRUE(module.start());
    Recorder window;
    auto* impl = new FakeImpl(&window);
    KeyEvent key{65, 65, 1};
    MouseEvent mouse;
    EXPECT_FALSE(impl->dispatchEvent(EventNumber_UIA::keyDown, &key, true));
    EXPECT_FALSE(impl->dispatchEvent(EventNumber_UIA::mouseButton, &mouse, false));
    // Both events reach the window, but only the key, 1100, goes on to the application. The
    // literal numbers also pin the values of keyDown and mouseButton.
    EXPECT_EQ(window.messages, (std::vector<std::uint32_t>{1100, 1000}));
    EXPECT_EQ(application->seen, (std::vector<std::uint32_t>{1100}));
    window.consume = true;
    EXPECT_TRUE(impl->dispatchEvent(EventNumber_UIA::keyDown, &key, true));
    EXPECT_EQ(application->seen.size(), 1u) << "a consumed key stops at the window";
    window.destroy();
    delete impl;
    module.stop();
}

TEST(WindowObjects, AnAllocationFailureInAHandlerIsReportedOnce)
{
    uiatest::CapturedMessages messages;
    Recorder window;
    auto* impl = new FakeImpl(&window);
    window.throwOn = EventNumber_UIA::paint;
    // The exception must not leave dispatchEvent: it becomes the answer false and a single
    // message.
    EXPECT_FALSE(impl->dispatchEvent(EventNumber_UIA::paint, nullptr, false));
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Out of memory:\nCannot process GUI event!\n"}));
    // With the throw switched off the same window works again, and dispatchEvent passes on the
    // handler's own answer.
    window.throwOn = 0;
    window.consume = true;
    EXPECT_TRUE(impl->dispatchEvent(EventNumber_UIA::paint, nullptr, false));
    window.destroy();
    delete impl;
}

TEST(WindowObjects, TheTitleIsAnOwnedCopyThatGrows)
{
    WindowParams p;
    EXPECT_STREQ(p.getTitle(), "");
    p.setTitle("ab");
    // The raw pointer is kept to tell a reused buffer from a new one; comparing the texts could
    // not show that.
    const char* first = p.title;
    p.setTitle("x");
    EXPECT_EQ(p.title, first) << "a shorter title reuses the buffer";
    p.setTitle("a much longer title");
    EXPECT_STREQ(p.getTitle(), "a much longer title");
    // The title has 19 characters, so with the terminating zero the buffer needs at least 20.
    EXPECT_GE(p.titleCapacity, 20u);
    EXPECT_TRUE(p.flags & WindowParams::titleGiven);
    WindowParams copy(p);
    EXPECT_NE(copy.title, p.title);
    EXPECT_STREQ(copy.getTitle(), "a much longer title");
    WindowParams none;
    // Assigning parameters without a title must clear both the text and the flag, not leave the
    // old title behind.
    copy = none;
    EXPECT_FALSE(copy.flags & WindowParams::titleGiven);
    EXPECT_STREQ(copy.getTitle(), "");
}

TEST(DeviceContext, ThePaintAreaIsThePaintRectangleCutToThePicture)
{
    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(300, 200, true));
    struct Case
    {
        Rect paint;
        Rect want;
        bool any;
    };
    // A zero right or bottom replaces both edges with the picture's. In the third case the bottom
    // of 90 therefore becomes 200, although only the right edge was 0; left and top are kept. In
    // the last case the area starts at x = 300, the picture's width, so it is cut to zero width
    // and the answer is false.
    const Case cases[] = {
        {{10, 20, 110, 70}, {10, 20, 110, 70}, true},
        {{0, 0, 0, 0}, {0, 0, 300, 200}, true},     // right or bottom 0: the whole picture
        {{50, 60, 0, 90}, {50, 60, 300, 200}, true},
        {{-5, -5, 400, 250}, {0, 0, 300, 200}, true}, // a window larger than the picture
        {{300, 0, 310, 10}, {300, 0, 300, 10}, false},
    };
    for (const Case& c : cases)
    {
        Rect area;
        EXPECT_EQ(DeviceContext_UIA::paintArea(picture, c.paint, &area), c.any);
        EXPECT_EQ(area.left, c.want.left);
        EXPECT_EQ(area.top, c.want.top);
        EXPECT_EQ(area.right, c.want.right);
        EXPECT_EQ(area.bottom, c.want.bottom);
    }
    // Without a paint in progress nothing is drawn (and nothing is touched).
    DeviceContext_UIA dc;
    dc.drawPicture(picture);
}

class DragDrop : public ::testing::Test
{
protected:
    void SetUp() override { CursorManager_UIA::load(); }
    // Ends a drag that a failed test may have left running, so that it cannot leak into the next
    // test through the shared manager. This happens before the cursors are unloaded.
    void TearDown() override
    {
        DragDropManager_UIA::getInstance().endDrag();
        CursorManager_UIA::unload();
    }
    DragDropManager_UIA& drag = DragDropManager_UIA::getInstance();
};

TEST_F(DragDrop, EscapeCancelsTheDragBeforeTheWindowSeesIt)
{
    Recorder window;
    auto* impl = new FakeImpl(&window);
    DragDescription_UIA d;
    d.kind = DragDescription_UIA::captured;
    d.source = &window;
    // A captured drag takes the mouse through its source window at once and shows the hand before
    // the first move.
    drag.startDrag(d);
    EXPECT_EQ(impl->captures, 1);
    ASSERT_EQ(impl->cursors.size(), 1u);
    EXPECT_EQ(impl->cursors[0], CursorManager_UIA::getHand());
    KeyEvent escape{1, 1, 1};
    // The drag consumes the key: dispatchEvent answers true, the capture is released, and the
    // window's own list stays empty.
    EXPECT_TRUE(impl->dispatchEvent(EventNumber_UIA::keyDown, &escape, true));
    EXPECT_FALSE(drag.isActive());
    EXPECT_EQ(impl->releases, 1);
    EXPECT_TRUE(window.messages.empty());
    window.destroy();
    delete impl;
}

TEST_F(DragDrop, AWindowThatNeverAcceptsShowsNoDropAndStillGetsTheEnd)
{
    Recorder source, other;
    auto* impl = new FakeImpl(&source);
    auto* otherImpl = new FakeImpl(&other);
    DragDescription_UIA d;
    d.kind = DragDescription_UIA::captured;
    d.source = &source;
    drag.startDrag(d);
    MouseEvent move;
    move.x = 4;
    // With the mouse captured, only the source's events belong to the drag.
    EXPECT_FALSE(otherImpl->dispatchEvent(EventNumber_UIA::mouseMove, &move, false));
    EXPECT_EQ(other.messages, (std::vector<std::uint32_t>{EventNumber_UIA::mouseMove}));
    // A move the window does not answer in 1300 goes on to the window itself.
    impl->dispatchEvent(EventNumber_UIA::mouseMove, &move, false);
    EXPECT_EQ(source.messages, (std::vector<std::uint32_t>{EventNumber_UIA::dragOver, EventNumber_UIA::mouseMove}));
    ASSERT_FALSE(impl->cursors.empty());
    EXPECT_EQ(impl->cursors.back(), CursorManager_UIA::getNo());
    MouseEvent release;
    release.action = MouseAction_UIA::release;
    // Nobody accepted, so the release sends the source a dragEnd and no dragDrop. The button event
    // itself is consumed and does not reach the window.
    EXPECT_TRUE(impl->dispatchEvent(EventNumber_UIA::mouseButton, &release, false));
    EXPECT_EQ(source.messages, (std::vector<std::uint32_t>{EventNumber_UIA::dragOver, EventNumber_UIA::mouseMove,
                                                           EventNumber_UIA::dragEnd}));
    EXPECT_FALSE(drag.isActive());
    EXPECT_EQ(impl->releases, 1);
    source.destroy();
    other.destroy();
    delete impl;
    delete otherImpl;
}

TEST_F(DragDrop, LeavingAnAcceptorTellsItAndADropReachesTheAcceptor)
{
    Recorder source, accepting, refusing;
    accepting.accept = true;
    auto* a = new FakeImpl(&accepting);
    auto* r = new FakeImpl(&refusing);
    DragDescription_UIA d;
    d.kind = DragDescription_UIA::captured;
    // This source has no system window, so the capture request does nothing. The test calls the
    // manager directly instead of dispatching events.
    d.source = &source;
    drag.startDrag(d);
    MouseEvent move;
    drag.dragOver(&accepting, &move);
    EXPECT_EQ(a->cursors.back(), CursorManager_UIA::getHand());
    // Moving on to another window first sends dragLeave to the earlier acceptor and gives it back
    // its cursor.
    drag.dragOver(&refusing, &move);
    EXPECT_EQ(accepting.messages, (std::vector<std::uint32_t>{EventNumber_UIA::dragOver, EventNumber_UIA::dragLeave}));
    EXPECT_EQ(a->resets, 1) << "the window left gets its own cursor back";
    // The drop goes to the current acceptor, so the pointer has to come back over the accepting
    // window first. During the drop that window shows the wait cursor.
    drag.dragOver(&accepting, &move);
    EXPECT_TRUE(drag.drop(&accepting));
    EXPECT_EQ(accepting.messages.back(), EventNumber_UIA::dragDrop);
    EXPECT_EQ(a->cursors.back(), CursorManager_UIA::getWait());
    // The windows are locals and die before TearDown runs, so the drag is ended here while they
    // still exist.
    drag.endDrag();
    accepting.destroy();
    refusing.destroy();
    delete a;
    delete r;
}

TEST_F(DragDrop, AButtonDragEndsOnTheFirstMoveAfterTheButtonWentUp)
{
    Recorder source, target;
    auto* t = new FakeImpl(&target);
    DragDescription_UIA d;
    d.kind = DragDescription_UIA::buttonHeld;
    d.source = &source;
    drag.startDrag(d);
    EXPECT_TRUE(drag.isButtonDrag());
    // No button is held on the test display (nor without one).
    MouseEvent move;
    // The move is the moment at which the manager notices that the button is up. It ends the drag
    // and consumes the event, so the target sees neither a dragOver nor the move.
    EXPECT_TRUE(t->dispatchEvent(EventNumber_UIA::mouseMove, &move, false));
    EXPECT_FALSE(drag.isActive());
    EXPECT_TRUE(target.messages.empty());
    target.destroy();
    delete t;
}

} // namespace
