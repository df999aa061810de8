/*
 * Runs popup menus on a real X11 display and checks the command that comes back, the messages the
 * target gets and the pixels on the screen. The track call blocks until the menu has closed, so a
 * test queues its steps on a ModalDriver first and the steps then run inside track. A step that
 * needs the menu returns false while there is no active tracker, and later steps look at the menu
 * or send it the next input. The tracker is gone once track returns, so whatever a test wants to
 * check afterwards has to be copied out by a step.
 */
#include <gtest/gtest.h>

#include "../support/ModalDriver.h"
#include "../support/UiaTestDoubles.h"
#include "../support/X11TestHost.h"

#include "Events/Keys_UIA.h"
#include "Menus/HPopupMenu_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowImpl_UIA.h"
#include "X11/Menus/MenuLevel_UIA_X11.h"
#include "X11/Menus/MenuTracker_UIA_X11.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using uiatest::ModalDriver;
using uiatest::RecordingWindow;

// Records what a menu sends it; consumes what it is told to.
class MenuTarget : public EventTarget_UIA
{
public:
    struct Seen
    {
        std::uint32_t message;
        std::uint32_t command; // 1200, 1201
        HMENU menu;            // 1201, 1202
    };

    // The message number alone decides what data is cast to, so each cast must stay behind its own
    // check. The return value tells the sender whether the message was consumed.
    bool handleMessage(std::uint32_t message, void* data) override
    {
        Seen seen{message, 0, 0};
        if (message == EventNumber_UIA::command)
            seen.command = static_cast<CommandEvent*>(data)->commandId;
        if (message == EventNumber_UIA::updateMenuItem)
        {
            seen.command = static_cast<MenuItemEvent*>(data)->commandId;
            seen.menu = static_cast<MenuItemEvent*>(data)->menu->getHandle();
        }
        if (message == EventNumber_UIA::menuOpening)
        {
            // Every opening event has to carry -1 here, whichever test is running.
            EXPECT_EQ(static_cast<MenuOpenEvent*>(data)->marker, -1);
            seen.menu = static_cast<MenuOpenEvent*>(data)->menu->getHandle();
        }
        // Other messages are dropped, so the tests can compare whole lists without noise from the
        // rest of the library.
        if (message == EventNumber_UIA::command || message == EventNumber_UIA::updateMenuItem
            || message == EventNumber_UIA::menuOpening)
            seen_.push_back(seen);
        // The opening was recorded above before it is consumed, so a consumed menu still shows up
        // with one 1202.
        if (message == EventNumber_UIA::menuOpening && consumeOpeningOf == seen.menu)
            return true;
        return message == EventNumber_UIA::command && consumeCommands;
    }

    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> out;
        for (const Seen& s : seen_)
            out.push_back(s.message);
        return out;
    }
    const std::vector<Seen>& seen() const { return seen_; }

    // All bits set stands for no menu. A test puts a menu's handle here to have that menu's
    // opening consumed.
    HMENU consumeOpeningOf = ~HMENU(0);
    bool consumeCommands = true;

private:
    std::vector<Seen> seen_;
};

class PopupMenuX11 : public uiatest::ModalX11TestHost
{
protected:
    // The menu being tracked; null until it shows.
    static MenuTracker_UIA_X11* tracker() { return MenuTracker_UIA_X11::getActive(); }
    // Needs a tracker, so call it only from a step that has seen the menu. The tests send all menu
    // input to this window of level 0, even when it is meant for an open sub-menu.
    static Window first() { return tracker()->getLevelWindow(0); }

    // A step that waits for the menu and then sends keys to it.
    void keysOnceShown(ModalDriver& driver, std::vector<KeySym> keys)
    {
        // The keys are captured by value because the step runs later, inside track, when the
        // argument of this method no longer exists.
        driver.until([this, keys] {
            if (!tracker())
                return false;
            for (KeySym k : keys)
                sender.key(first(), k);
            return true;
        });
    }

    // The middle of a row of a level on the screen.
    static Point rowCentre(std::size_t level, std::int32_t row)
    {
        // Gives screen coordinates. A level from 100 to 220 across gives x = 160, and a row whose
        // top is at 130 with height 20 gives y = 140.
        const MenuLevel_UIA_X11& l = tracker()->getLevel(level);
        const Rect& r = l.getScreenRect();
        return Point{(r.left + r.right) / 2, l.getRowScreenTop(row) + l.getRows()[row].height / 2};
    }

    // The level's window on screen against the picture it was drawn from.
    void expectShownAsDrawn(std::size_t level)
    {
        const Picture_UIA& picture = tracker()->getLevelPicture(level);
        const int w = static_cast<int>(picture.getWidth());
        const int h = static_cast<int>(picture.getHeight());
        const std::vector<std::uint32_t> shown = readPixels(tracker()->getLevelWindow(level), w, h);
        // The loop below indexes shown by the picture's size, so a short read has to stop here.
        // The assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(w * h));
        // Counting first gives one failure for a bad picture instead of one for each pixel.
        int wrong = 0;
        // The top byte of a picture pixel is masked off before the comparison: 0xFF102030 in the
        // picture matches 0x102030 on the screen.
        for (int i = 0; i < w * h; ++i)
            if (shown[static_cast<std::size_t>(i)] != (picture.getPixels()[i] & 0xFFFFFF))
                ++wrong;
        EXPECT_EQ(wrong, 0);
    }

    // Ids rise by one from firstId while the labels start at 1. With the default, three items are
    // "Item 1" to "Item 3" with ids 101 to 103; with firstId 1 the id is the row plus one.
    static void fill(HPopupMenu_UIA& menu, std::uint32_t count, std::uint32_t firstId = 101)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            menu.insertItem(-1, ("Item " + std::to_string(i + 1)).c_str(), firstId + i, 0, 0);
    }
};

TEST_F(PopupMenuX11, DownDownReturnChoosesTheSecondCommandAndTheTargetHearsIt)
{
    HPopupMenu_UIA menu;
    menu.create();
    fill(menu, 3);
    MenuTarget target;
    ModalDriver driver(*app.application);
    std::int32_t countWhileShown = -1;
    // The count has to be taken while track is running, since it is back at 0 afterwards. This
    // step is queued before the keys because Return closes the menu.
    driver.until([&] {
        if (!tracker())
            return false;
        countWhileShown = HPopupMenu_UIA::getTrackingCount();
        return true;
    });
    // The first Down highlights row 0 and the second row 1, so Return chooses id 102.
    keysOnceShown(driver, {XK_Down, XK_Down, XK_Return});
    const Point at{200, 150};
    EXPECT_EQ(menu.track(&target, nullptr, true, &at), 102u);
    EXPECT_EQ(countWhileShown, 1);
    EXPECT_EQ(HPopupMenu_UIA::getTrackingCount(), 0);
    // One opening, one update for each of the three items, and the command last. Index 2 is
    // therefore the update of item 102 and index 4 the command itself.
    EXPECT_EQ(target.messages(), (std::vector<std::uint32_t>{1202, 1201, 1201, 1201, 1200}));
    EXPECT_EQ(target.seen()[0].menu, menu.getHandle());
    EXPECT_EQ(target.seen()[2].command, 102u);
    EXPECT_EQ(target.seen()[4].command, 102u);
    EXPECT_EQ(tracker(), nullptr);
}

TEST_F(PopupMenuX11, EscapeAndAClickOutsideChooseNothingAndSendNoCommand)
{
    struct Case
    {
        const char* what;
        // Calls first(), so it may run only from a step that has found the tracker.
        std::function<void(uiatest::EventSender&)> dismiss;
    };
    const Case cases[] = {
        {"Escape", [](uiatest::EventSender& s) { s.key(first(), XK_Escape); }},
        {"a click outside", [](uiatest::EventSender& s) {
             const Rect& r = tracker()->getLevel(0).getScreenRect();
             // 20 pixels past both the right and the bottom edge, so the point is outside the menu
             // though the event goes to the menu's window.
             s.click(first(), r.right + 20, r.bottom + 20);
         }},
        {"Down then Escape", [](uiatest::EventSender& s) {
             // A row is highlighted when Escape arrives, which must still not count as a choice.
             s.key(first(), XK_Down);
             s.key(first(), XK_Escape);
         }},
    };
    for (const Case& c : cases)
    {
        // Menu, target and driver are new for each case, so no message or step is carried over
        // from the one before.
        HPopupMenu_UIA menu;
        menu.create();
        fill(menu, 3);
        MenuTarget target;
        ModalDriver driver(*app.application);
        driver.until([&] {
            if (!tracker())
                return false;
            c.dismiss(sender);
            return true;
        });
        const Point at{100, 100};
        EXPECT_EQ(menu.track(&target, nullptr, true, &at), HPopupMenu_UIA::noCommand) << c.what;
        for (const MenuTarget::Seen& s : target.seen())
            EXPECT_NE(s.message, EventNumber_UIA::command) << c.what;
        // A menu that never opened would also return noCommand. This shows that the step found the
        // menu and dismissed it.
        EXPECT_TRUE(driver.done()) << c.what;
    }
}

TEST_F(PopupMenuX11, AMenuThatCannotGrabClosesAtOnce)
{
    struct Case
    {
        const char* what;
        bool pointer;
        bool keyboard;
    };
    const Case cases[] = {{"the pointer is held", true, false}, {"the keyboard is held", false, true}};
    for (const Case& c : cases)
    {
        if (c.pointer)
        {
            // The grab is held by the host's own connection. X lets only one client hold a grab,
            // so the menu's attempt from the library's connection is refused.
            ASSERT_EQ(XGrabPointer(host, parent, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                                   CurrentTime),
                      GrabSuccess);
        }
        if (c.keyboard)
        {
            ASSERT_EQ(XGrabKeyboard(host, parent, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
        }
        XSync(host, False);
        HPopupMenu_UIA menu;
        menu.create();
        fill(menu, 3);
        MenuTarget target;
        const Point at{100, 100};
        // No driver step is there to close the menu, so track has to come back by itself.
        EXPECT_EQ(menu.track(&target, nullptr, true, &at), HPopupMenu_UIA::noCommand) << c.what;
        EXPECT_EQ(tracker(), nullptr) << c.what;
        ASSERT_NE(Display_UIA_X11::get(), nullptr) << "the host's attached window holds the connection";
        // The one window left is the host's attached one; a higher count would mean that a menu
        // window outlived the failed opening.
        EXPECT_EQ(Display_UIA_X11::get()->getWindowCount(), 1u) << c.what << ": every window of the menu is gone";
        // Both grabs are released whichever one was taken, as releasing a grab that is not held
        // does nothing. The next case then starts with neither.
        XUngrabPointer(host, CurrentTime);
        XUngrabKeyboard(host, CurrentTime);
        // The release requests have no reply. Without the sync they could reach the server after
        // the next menu has tried to grab.
        XSync(host, False);
    }
}

TEST_F(PopupMenuX11, PreparationOffersEveryLevelUnlessItsOpeningIsConsumed)
{
    HPopupMenu_UIA menu;
    menu.create();
    HPopupMenu_UIA sub;
    sub.create();
    sub.insertItem(-1, "inner", 21, 0, 0);
    HPopupMenu_UIA quiet;
    quiet.create();
    quiet.insertItem(-1, "never offered", 31, 0, 0);
    menu.insertItem(-1, "one", 11, 0, 0);
    menu.insertSubMenu(-1, "sub", sub);
    menu.insertSeparator(-1);
    menu.insertSubMenu(-1, "quiet", quiet);
    menu.insertItem(-1, "two", 12, 0, 0);

    MenuTarget target;
    // Only the opening of this one sub-menu is consumed, so its item 31 must never be offered
    // while the items around it are.
    target.consumeOpeningOf = quiet.getHandle();
    ModalDriver driver(*app.application);
    // Escape is the only key, so neither sub-menu is opened on the screen. Their messages come
    // from the preparation alone.
    keysOnceShown(driver, {XK_Escape});
    const Point at{100, 100};
    EXPECT_EQ(menu.track(&target, nullptr, false, &at), HPopupMenu_UIA::noCommand);

    struct Want
    {
        std::uint32_t message;
        std::uint32_t command;
        HMENU menu;
    };
    // The order goes depth first: a sub-menu is offered completely at its own row, before the next
    // row of its parent. The separator sends nothing, and the quiet menu sends its opening but no
    // update.
    const Want wants[] = {
        {1202, 0, menu.getHandle()}, {1201, 11, menu.getHandle()}, {1202, 0, sub.getHandle()},
        {1201, 21, sub.getHandle()}, {1202, 0, quiet.getHandle()}, {1201, 12, menu.getHandle()},
    };
    // The loop reads seen by the indexes of wants, so the lengths must match first.
    ASSERT_EQ(target.seen().size(), std::size(wants));
    for (std::size_t i = 0; i < std::size(wants); ++i)
    {
        EXPECT_EQ(target.seen()[i].message, wants[i].message) << i;
        EXPECT_EQ(target.seen()[i].command, wants[i].command) << i;
        EXPECT_EQ(target.seen()[i].menu, wants[i].menu) << i;
    }

    // Consumed for the whole menu: nothing else is offered.
    MenuTarget silent;
    silent.consumeOpeningOf = menu.getHandle();
    ModalDriver again(*app.application);
    keysOnceShown(again, {XK_Escape});
    menu.track(&silent, nullptr, false, &at);
    EXPECT_EQ(silent.messages(), (std::vector<std::uint32_t>{1202}));
}

TEST_F(PopupMenuX11, SubMenusOpenBesideTheirRowByKeysAndByPointer)
{
    HPopupMenu_UIA menu;
    menu.create();
    HPopupMenu_UIA file;
    file.create();
    file.insertItem(-1, "New", 201, 0, 0);
    file.insertItem(-1, "Open", 202, 0, 'O' | Modifier_UIA::ctrl);
    menu.insertSubMenu(-1, "File", file);
    menu.insertItem(-1, "Edit", 301, 0, 0);

    {
        ModalDriver driver(*app.application);
        // Down highlights "File" and Right opens its sub-menu with the first row highlighted.
        keysOnceShown(driver, {XK_Down, XK_Right});
        driver.then([&] {
            ASSERT_EQ(tracker()->getLevelCount(), 2u);
            const Rect& parentRect = tracker()->getLevel(0).getScreenRect();
            const Rect& subRect = tracker()->getLevel(1).getScreenRect();
            // The sub-menu may overlap its parent by up to 3 pixels. With the parent's right edge
            // at 180, a left edge of 177 passes and 176 fails.
            EXPECT_GE(subRect.left, parentRect.right - 3);
            EXPECT_EQ(tracker()->getLevel(1).getHighlighted(), 0);
            // Left closes the sub-menu again, Right reopens it.
            sender.key(first(), XK_Left);
        });
        driver.then([&] {
            EXPECT_EQ(tracker()->getLevelCount(), 1u);
            EXPECT_EQ(tracker()->getLevel(0).getHighlighted(), 0);
            // Right opens the sub-menu on row 0 again, Down moves to row 1 and Return chooses
            // "Open", id 202.
            sender.key(first(), XK_Right);
            sender.key(first(), XK_Down);
            sender.key(first(), XK_Return);
        });
        const Point at{100, 100};
        EXPECT_EQ(menu.track(nullptr, nullptr, false, &at), 202u);
    }
    {
        ModalDriver driver(*app.application);
        driver.until([&] {
            if (!tracker())
                return false;
            // Motion alone opens the sub-menu, with no button pressed.
            const Point p = rowCentre(0, 0);
            sender.pointer(first(), MotionNotify, p.x, p.y);
            return true;
        });
        driver.then([&] {
            ASSERT_EQ(tracker()->getLevelCount(), 2u) << "hovering a sub-menu row opens it";
            // Row 1 of level 1 is "Open". The point lies in the sub-menu while the event still
            // goes to the first window, so the menu has to find the level from the screen
            // position.
            const Point p = rowCentre(1, 1);
            sender.pointer(first(), MotionNotify, p.x, p.y);
            // No press comes first: moving onto the row and letting go is enough to choose it.
            sender.pointer(first(), ButtonRelease, p.x, p.y, Button1);
        });
        const Point at{100, 100};
        EXPECT_EQ(menu.track(nullptr, nullptr, false, &at), 202u);
    }
}

TEST_F(PopupMenuX11, TheReleaseOfTheOpeningClickChoosesNothing)
{
    HPopupMenu_UIA menu;
    menu.create();
    fill(menu, 3);
    ModalDriver driver(*app.application);
    driver.until([&] {
        if (!tracker())
            return false;
        // A release with no press or motion before it, as left over from the click that opened the
        // menu. It lies on row 1, so 102 would come back if it counted.
        const Point p = rowCentre(0, 1);
        sender.pointer(first(), ButtonRelease, p.x, p.y, Button3);
        return true;
    });
    driver.then([&] {
        EXPECT_NE(tracker(), nullptr) << "still open";
        // A full click on another row, so the result 103 proves that this event chose and not the
        // stray release.
        const Point p = rowCentre(0, 2);
        sender.click(first(), p.x, p.y, Button3); // the right button chooses too
    });
    const Point at{100, 100};
    EXPECT_EQ(menu.track(nullptr, nullptr, false, &at), 103u);
}

TEST_F(PopupMenuX11, DisabledItemsShowButCannotBeChosenAndTheScreenShowsThePicture)
{
    HPopupMenu_UIA menu;
    menu.create();
    menu.insertItem(-1, "Checked and disabled", 1, HMenu_UIA::disabledFlag | HMenu_UIA::checkedFlag, 0);
    menu.insertSeparator(-1);
    menu.insertItem(-1, "Save", 2, HMenu_UIA::checkedFlag, 'S' | Modifier_UIA::ctrl);
    ModalDriver driver(*app.application);
    // Down lands on the disabled row 0, as disabled rows can be highlighted, and Return there must
    // not end track.
    keysOnceShown(driver, {XK_Down, XK_Return});
    driver.then([] {}); // the highlight is painted
    driver.then([&] {
        const MenuLevel_UIA_X11& level = tracker()->getLevel(0);
        EXPECT_EQ(level.getHighlighted(), 0) << "Return on a disabled item leaves the menu open";
        const Picture_UIA& picture = tracker()->getLevelPicture(0);
        // Pixels are stored row by row from the top, so a point is found at y times the width plus
        // x.
        const auto at = [&](int x, int y) { return picture.getPixels()[y * static_cast<int>(picture.getWidth()) + x]; };
        // Turns a screen position into one in the picture. With the level's top at 300, the row's
        // top at 303 and a height of 20, the result is 13.
        const int rowMiddle = level.getRowScreenTop(0) - level.getScreenRect().top + level.getRows()[0].height / 2;
        // Four pixels from the right edge, where this row has no shortcut text and only the
        // highlight shows.
        EXPECT_EQ(at(level.getWidth() - 4, rowMiddle), MenuLevel_UIA_X11::disabledHighlightColour);
        // The check mark is drawn in the check column of both checked rows.
        for (std::int32_t row : {0, 2})
        {
            const int top = level.getRowScreenTop(row) - level.getScreenRect().top;
            int ink = 0;
            for (int y = top; y < top + level.getRows()[row].height; ++y)
                for (int x = 2; x < MenuLevel_UIA_X11::checkColumn; ++x)
                    if (at(x, y) != MenuLevel_UIA_X11::backgroundColour
                        && at(x, y) != MenuLevel_UIA_X11::disabledHighlightColour)
                        ++ink;
            EXPECT_GT(ink, 10) << row;
        }
        EXPECT_EQ(level.getRows()[2].shortcut, "Ctrl+S");
        expectShownAsDrawn(0);
        // Down skips the separator.
        sender.key(first(), XK_Down);
    });
    driver.then([&] {
        // Row 1 is the separator, so one Down goes from row 0 to row 2.
        EXPECT_EQ(tracker()->getLevel(0).getHighlighted(), 2);
        sender.key(first(), XK_Return);
    });
    const Point at{300, 300};
    EXPECT_EQ(menu.track(nullptr, nullptr, false, &at), 2u);
}

TEST_F(PopupMenuX11, TenThousandItemsStayOnTheScreenAndScroll)
{
    HPopupMenu_UIA menu;
    menu.create();
    fill(menu, 10000, 1);
    Rect work;
    getWorkArea(&work);
    ModalDriver driver(*app.application);
    // Both values live outside the steps because the level they are read from is gone when they
    // are compared.
    std::int32_t scrollAfterWheel = 0;
    std::int32_t rowHeight = 0;
    driver.until([&] {
        if (!tracker())
            return false;
        const MenuLevel_UIA_X11& level = tracker()->getLevel(0);
        rowHeight = level.getRowHeight();
        EXPECT_TRUE(level.isScrolling());
        const Rect& r = level.getScreenRect();
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.bottom, work.bottom);
        const Point p = rowCentre(0, 0);
        // X reports a turn of the wheel downwards as a press of button 5. The scroll is read in
        // the next step, once the menu has handled it.
        sender.pointer(first(), ButtonPress, p.x, p.y, Button5);
        return true;
    });
    driver.then([&] {
        scrollAfterWheel = tracker()->getLevel(0).getScroll();
        sender.key(first(), XK_End);
    });
    // Leaves a round for the repaint, so that the pixels are compared after the scrolled rows are
    // on the screen.
    driver.then([] {});
    driver.then([&] {
        const MenuLevel_UIA_X11& level = tracker()->getLevel(0);
        EXPECT_EQ(level.getHighlighted(), 9999);
        // With the last row highlighted the list must stand at its lowest position.
        EXPECT_EQ(level.getScroll(), level.getMaxScroll());
        expectShownAsDrawn(0);
        sender.key(first(), XK_Page_Up);
    });
    driver.then([&] {
        const MenuLevel_UIA_X11& level = tracker()->getLevel(0);
        // How far Page Up goes depends on the height of the screen, so a range is checked rather
        // than an exact row.
        EXPECT_LT(level.getHighlighted(), 9999);
        EXPECT_GT(level.getHighlighted(), 9900);
        sender.key(first(), XK_Return);
    });
    const Point at{50, 50};
    const std::uint32_t chosen = menu.track(nullptr, nullptr, false, &at);
    EXPECT_EQ(scrollAfterWheel, 3 * rowHeight) << "a notch of the wheel scrolls three rows";
    // The id is the row plus one. Rows 9901 to 9998 pass the step above, which gives ids 9902 to
    // 9999, all inside these bounds.
    EXPECT_GT(chosen, 9900u);
    EXPECT_LT(chosen, 10000u);
}

TEST_F(PopupMenuX11, AMenuOpenedInTheCornerFlipsToStayOnTheScreen)
{
    Rect work;
    getWorkArea(&work);
    HPopupMenu_UIA menu;
    menu.create();
    fill(menu, 5);
    // A label far wider than a menu may be, to reach the width limit as well as the screen edge.
    menu.insertItem(-1, std::string(999, 'W').c_str(), 1, 0, 0);
    ModalDriver driver(*app.application);
    driver.until([&] {
        if (!tracker())
            return false;
        const Rect& r = tracker()->getLevel(0).getScreenRect();
        // The point is 5 pixels inside the corner. With a work area ending at 1024 it is at 1019,
        // and the whole menu has to lie to the left of that.
        EXPECT_LE(r.right, work.right - 5) << "flipped to the left of the point";
        EXPECT_LE(r.bottom, work.bottom - 5) << "flipped above it";
        EXPECT_GE(r.left, work.left);
        EXPECT_LE(r.right - r.left, MenuLevel_UIA_X11::maximumWidth) << "a long label is cut, not the menu widened";
        // A failed check above does not end the step, so Escape is sent either way and track can
        // return.
        sender.key(first(), XK_Escape);
        return true;
    });
    const Point at{work.right - 5, work.bottom - 5};
    menu.track(nullptr, nullptr, false, &at);
}

TEST_F(PopupMenuX11, WithoutAPointItOpensAtThePointer)
{
    XWarpPointer(host, None, DefaultRootWindow(host), 0, 0, 0, 0, 321, 234);
    // The warp goes through the host's connection and has to reach the server before the menu asks
    // for the pointer.
    XSync(host, False);
    HPopupMenu_UIA menu;
    menu.create();
    HPopupMenu_UIA sub;
    sub.create();
    fill(sub, 2, 51);
    menu.insertSubMenu(-1, "first", sub);
    // The tracked menu has a single row and its sub-menu two, so the row count below tells which
    // of them is shown.
    menu.setTrackFirstSubMenu(true);
    ModalDriver driver(*app.application);
    driver.until([&] {
        if (!tracker())
            return false;
        const MenuLevel_UIA_X11& level = tracker()->getLevel(0);
        EXPECT_EQ(level.getScreenRect().left, 321);
        EXPECT_EQ(level.getScreenRect().top, 234);
        EXPECT_EQ(level.getRowCount(), 2) << "the first sub-menu is what shows";
        sender.key(first(), XK_Down);
        sender.key(first(), XK_Return);
        return true;
    });
    // A null point makes the menu use the pointer's position. Down and Return take the sub-menu's
    // first item, whose id is 51.
    EXPECT_EQ(menu.track(nullptr, nullptr, false, nullptr), 51u);
}

TEST_F(PopupMenuX11, OtherWindowsArePaintedButGetNoInputWhileTheMenuShows)
{
    RecordingWindow window(100, 80);
    ASSERT_TRUE(createChild(window, 100, 80));
    pump();
    // Drops what creating the window caused, so that the checks at the end see only what came
    // during the menu.
    window.events.clear();
    window.paints.clear();
    HPopupMenu_UIA menu;
    menu.create();
    fill(menu, 2);
    ModalDriver driver(*app.application);
    driver.until([&] {
        if (!tracker())
            return false;
        send(window.getHWND(), button(ButtonPress, Button1, 10, 10, 100));
        send(window.getHWND(), key(KeyPress, XKeysymToKeycode(host, XK_a), 0, 101));
        // Input is held back but painting must go on, or the window would show holes while the
        // menu is open.
        XEvent expose{};
        expose.xexpose.type = Expose;
        expose.xexpose.width = 10;
        expose.xexpose.height = 10;
        send(window.getHWND(), expose);
        XSync(host, False);
        return true;
    });
    // An extra round for the loop to take in the three events before Escape ends the menu.
    driver.then([] {});
    driver.then([&] { sender.key(first(), XK_Escape); });
    const Point at{300, 300};
    // The window is passed to track itself, so even the menu's own owner gets no input.
    menu.track(nullptr, &window, false, &at);
    EXPECT_TRUE(window.of(EventNumber_UIA::mouseButton).empty());
    EXPECT_TRUE(window.of(EventNumber_UIA::keyDown).empty());
    EXPECT_FALSE(window.paints.empty());
}

TEST_F(PopupMenuX11, TheOwnerWindowGoingClosesTheMenu)
{
    RecordingWindow window(100, 80);
    ASSERT_TRUE(createChild(window, 100, 80));
    pump();
    HPopupMenu_UIA menu;
    menu.create();
    fill(menu, 2);
    ModalDriver driver(*app.application);
    // A menu that failed to close would block track for good; Escape ends it so that the test can
    // fail instead.
    driver.onRunaway = [&] { sender.key(first(), XK_Escape); };
    driver.until([&] {
        if (!tracker())
            return false;
        // The host destroys its window, and ours inside it with it.
        XDestroyWindow(host, parent);
        // The id is dead from here on, so the fixture must not keep it.
        parent = None;
        XSync(host, False);
        return true;
    });
    const Point at{300, 300};
    EXPECT_EQ(menu.track(nullptr, &window, true, &at), HPopupMenu_UIA::noCommand);
    // The runaway Escape would give noCommand too. The low tick count shows that the menu closed
    // early.
    EXPECT_LT(driver.ticks, 100u);
}

} // namespace
