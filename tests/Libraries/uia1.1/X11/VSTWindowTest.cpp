/*
 * Checks an editor window that lives inside a plug-in host's X11 window. The host reaches it by
 * two ways: direct calls with its own key codes, and X events that are taken in when the host
 * calls the editor's idle. The first test covers the pure key conversion; the fixture tests open a
 * window in the host's parent window and follow size, keys and focus through both ways. The host
 * and the library use separate connections, so one side has to sync before the other can see what
 * it did.
 */
#include <gtest/gtest.h>

#include "../support/X11TestHost.h"

#include "AEffGUIEditor.h"
#include "AEffect.h"
#include "CFrame.h"
#include "Events/Keys_UIA.h"
#include "Windows/VSTWindow_UIA.h"
#include "X11/Windows/VSTKeyCatcherHack_UIA.h"
#include "X11/Windows/VSTWindowImpl_UIA.h"

#include <X11/keysym.h>

namespace {

using uiatest::SeenEvent;

constexpr std::uint32_t kShift = Modifier_UIA::shift;
constexpr std::uint32_t kCtrl = Modifier_UIA::ctrl;
constexpr std::uint32_t kAlt = Modifier_UIA::alt;

// Starts from a zeroed code. Character keys pass a character and virt 0, other keys pass character
// 0 and a virt number. In the cases below modifier 1 adds Shift, 2 Alt and 8 Ctrl, while 4 changes
// nothing.
VstKeyCode hostKey(int character, unsigned char virt, unsigned char modifier = 0)
{
    VstKeyCode k{};
    k.character = character;
    k.virt = virt;
    k.modifier = modifier;
    return k;
}

TEST(VSTWindowKeys, TheHostsKeyCodesBecomeLibraryKeys)
{
    struct Case
    {
        const char* what;
        VstKeyCode key;
        bool has;
        std::uint32_t want;
        std::uint8_t character;
    };
    // Two runs are checked by their ends: virt 24 to 33 gives 144 to 153, and 40 to 51 gives 161
    // to 172. The numpad operators between them follow no such step, so each has its own case.
    // Return and Enter share key 13, but only Return has a character.
    const Case cases[] = {
        {"a", hostKey('a', 0), true, 65, 'a'},
        {"a with Shift", hostKey('a', 0, 1), true, 65 | kShift, 'A'},
        {"7", hostKey('7', 0), true, 55, '7'},
        {"Return", hostKey(0, 4), true, 13, 13},
        {"Enter", hostKey(0, 19), true, 13, 0},
        {"Back", hostKey(0, 1), true, 5, 0},
        {"Tab with Ctrl", hostKey(0, 2, 8), true, 6 | kCtrl, 0},
        {"Escape with Alt", hostKey(0, 6, 2), true, 1 | kAlt, 0},
        {"Space", hostKey(0, 7), true, 19, 32},
        {"Next", hostKey(0, 8), true, 25, 0},
        {"Page Down", hostKey(0, 16), true, 25, 0},
        {"Page Up", hostKey(0, 15), true, 24, 0},
        {"End, Home", hostKey(0, 9), true, 23, 0},
        {"Left", hostKey(0, 11), true, 131, 0},
        {"Up", hostKey(0, 12), true, 129, 0},
        {"Right", hostKey(0, 13), true, 132, 0},
        {"Down", hostKey(0, 14), true, 130, 0},
        {"Insert", hostKey(0, 21), true, 20, 0},
        {"Delete", hostKey(0, 22), true, 21, 0},
        {"numpad 0", hostKey(0, 24), true, 144, 0},
        {"numpad 9", hostKey(0, 33), true, 153, 0},
        {"multiply", hostKey(0, 34), true, 155, 0},
        {"add", hostKey(0, 35), true, 157, 0},
        {"separator", hostKey(0, 36), true, 159, 0},
        {"subtract", hostKey(0, 37), true, 156, 0},
        {"decimal", hostKey(0, 38), true, 158, 0},
        {"divide", hostKey(0, 39), true, 154, 0},
        {"F1", hostKey(0, 40), true, 161, 0},
        {"F12", hostKey(0, 51), true, 172, 0},
        {"command is ignored", hostKey(0, 40, 4), true, 161, 0},
        {"Shift alone", hostKey(0, 54), false, 0, 0},
        {"Num Lock", hostKey(0, 52), false, 0, 0},
        {"beyond the table", hostKey(0, 58), false, 0, 0},
        {"no key at all", hostKey(0, 0), false, 0, 0},
        {"a character beyond a byte", hostKey(0x20AC, 0), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::uint32_t key = 0;
        EXPECT_EQ(VSTWindow_UIA::convertHostKey(c.key, &key), c.has) << c.what;
        // The key is compared only when the conversion succeeds.
        if (c.has)
        {
            EXPECT_EQ(key, c.want) << c.what;
        }
        // Checked for the failing cases too, where it has to be 0. For 0x20AC this means that the
        // code is not simply cut to its low byte, 0xAC.
        EXPECT_EQ(VSTWindow_UIA::hostKeyCharacter(c.key), c.character) << c.what;
    }
    // A window that was never created answers -1, unlike an open one, which answers 0 or 1 in the
    // tests below.
    VSTWindow_UIA none;
    VstKeyCode k = hostKey('a', 0);
    EXPECT_EQ(none.onHostKeyDown(k), -1);
    EXPECT_EQ(none.onHostKeyUp(k), -1);
    EXPECT_FALSE(none.onHostWheel(1.0f));
}

// The editor window with the test's recording owner.
class RecordingVSTWindow : public VSTWindow_UIA
{
public:
    // Destroying here, while this class is still whole, lets the last messages reach the override
    // below. In the base destructor they could no longer do so.
    ~RecordingVSTWindow() override { destroy(); }
    bool handleMessage(std::uint32_t message, void* data) override
    {
        SeenEvent seen;
        seen.message = message;
        if ((message == EventNumber_UIA::keyDown || message == EventNumber_UIA::keyUp) && data)
            seen.key = *static_cast<KeyEvent*>(data);
        if (message == EventNumber_UIA::character && data)
            seen.character = static_cast<CharacterEvent*>(data)->character;
        // Recorded before the decision to consume, so a consumed key down is in the list as well.
        events.push_back(seen);
        if (message == EventNumber_UIA::keyDown && data)
            return (static_cast<KeyEvent*>(data)->key & 0xFFFF) == consumeKey;
        return false;
    }
    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> out;
        for (const SeenEvent& e : events)
            out.push_back(e.message);
        return out;
    }
    std::vector<SeenEvent> events;
    // 0 matches none of the keys sent here, so nothing is consumed until a test sets it.
    std::uint32_t consumeKey = 0;
};

class TestEditor : public AEffGUIEditor
{
public:
    TestEditor()
        : AEffGUIEditor(nullptr)
    {
    }
};

class VSTWindowX11 : public uiatest::X11TestHost
{
protected:
    bool open(RecordingVSTWindow& window, int width = 120, int height = 90)
    {
        VSTWindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::clientSize | WindowParams::parentGiven;
        // The edges serve as the client size: the defaults give a window of 120 by 90.
        p.right = width;
        p.bottom = height;
        p.hostWindow = parent;
        p.editor = &editor;
        return window.create(p);
    }
    // What the host sent reaches the server, then the host's idle call.
    void idle()
    {
        // The sync has to come first. Events still on their way from the host's connection would
        // be missed by this idle call.
        XSync(host, False);
        editor.idle();
    }
    VSTWindowImpl_UIA* impl(RecordingVSTWindow& window)
    {
        // Null before the window is created and after a failed creation, so use it only once open
        // has succeeded.
        return dynamic_cast<VSTWindowImpl_UIA*>(window.getImplementation());
    }
    // Belongs to the fixture, so it outlives the windows that the tests make as locals and that
    // take their frame out of it when destroyed.
    TestEditor editor;
};

TEST_F(VSTWindowX11, TheFrameHoldsTheWindowInTheHostsWindowAndTheEditorsIdlePumps)
{
    RecordingVSTWindow window;
    ASSERT_TRUE(open(window));
    ASSERT_NE(editor.getFrame(), nullptr) << "the window's frame is the editor's";
    EXPECT_TRUE(impl(window)->isVisible());
    EXPECT_EQ(window.getParent(), &impl(window)->getFrameWindow());
    Size size;
    window.getSize(&size, true);
    EXPECT_EQ(size.width, 120);
    EXPECT_EQ(size.height, 90);
    // The host resizes our window: the frame follows.
    XResizeWindow(host, window.getHWND(), 200, 150);
    XSync(host, False);
    idle(); // the frame's idle is one round of our connection
    EXPECT_NE(std::find(window.messages().begin(), window.messages().end(), EventNumber_UIA::sizeChanged),
              window.messages().end());
    window.getSize(&size, true);
    EXPECT_EQ(size.width, 200);
    window.setSize(Size{150, 100}, true);
    // The other direction: our own request has to reach the server before the host's connection
    // asks for the size.
    XSync(ours(), False);
    XWindowAttributes attributes;
    XGetWindowAttributes(host, window.getHWND(), &attributes);
    EXPECT_EQ(attributes.width, 150);
    // Destroyed by hand while the editor is still there, to see that both sides let go of each
    // other.
    window.destroy();
    EXPECT_EQ(editor.getFrame(), nullptr) << "the frame left the editor with the window";
    EXPECT_EQ(window.getParent(), nullptr);
}

TEST_F(VSTWindowX11, HostKeysGiveKeyDownThenCharacterWhenNotConsumed)
{
    RecordingVSTWindow window;
    ASSERT_TRUE(open(window));
    window.events.clear();
    VstKeyCode enter = hostKey(0, 4);
    // 0 means not consumed, and only then does the character follow the key down.
    EXPECT_EQ(window.onHostKeyDown(enter), 0);
    ASSERT_EQ(window.messages(), (std::vector<std::uint32_t>{1100, 1102}));
    EXPECT_EQ(window.events[0].key.key, 13u);
    // A key from a host call has no scan code, unlike one that comes as an X event.
    EXPECT_EQ(window.events[0].key.scanKey, 0u);
    EXPECT_EQ(window.events[0].key.firstPress, 1);
    EXPECT_EQ(window.events[1].character, 13);
    window.events.clear();
    window.consumeKey = 13;
    // Consumed, so the host gets 1 and no character is sent.
    EXPECT_EQ(window.onHostKeyDown(enter), 1);
    EXPECT_EQ(window.messages(), (std::vector<std::uint32_t>{1100}));
    window.events.clear();
    // Shift alone has no library key. The open window answers 0 and sends nothing.
    VstKeyCode shift = hostKey(0, 54);
    EXPECT_EQ(window.onHostKeyDown(shift), 0);
    EXPECT_EQ(window.onHostKeyUp(shift), 0);
    EXPECT_TRUE(window.events.empty());
    // The host gives a lower-case character and the Shift modifier; the window makes 'A' of them.
    // The release adds one 1101 and no character.
    VstKeyCode a = hostKey('a', 0, 1);
    window.onHostKeyDown(a);
    EXPECT_EQ(window.onHostKeyUp(a), 0);
    ASSERT_EQ(window.messages(), (std::vector<std::uint32_t>{1100, 1102, 1101}));
    EXPECT_EQ(window.events[0].key.key, 65u | kShift);
    EXPECT_EQ(window.events[1].character, 'A');
}

TEST_F(VSTWindowX11, AKeyTheHostReportsAndAlsoForwardsCountsOnce)
{
    // The forwarded keys are real X key codes and need these tables to be translated.
    Keys_UIA::buildTables();
    RecordingVSTWindow window;
    ASSERT_TRUE(open(window));
    idle();
    window.events.clear();
    VstKeyCode a = hostKey('a', 0);
    // The same press comes twice before the next idle, first as a call and then as an event, and
    // only one pair of messages may result.
    window.onHostKeyDown(a);
    XEvent e = key(KeyPress, XKeysymToKeycode(host, XK_a), 0, 500);
    send(window.getHWND(), e); // forwarded by the host as well
    idle();
    EXPECT_EQ(window.messages(), (std::vector<std::uint32_t>{1100, 1102}));
    // In a later round a forwarded key is a key of its own.
    send(window.getHWND(), key(KeyPress, XKeysymToKeycode(host, XK_b), 0, 600));
    idle();
    EXPECT_EQ(window.messages(), (std::vector<std::uint32_t>{1100, 1102, 1100, 1102}));
}

TEST_F(VSTWindowX11, TheKeyCatcherTakesTheFocusAndGivesItBackWhenLost)
{
    Keys_UIA::buildTables();
    RecordingVSTWindow window;
    ASSERT_TRUE(open(window));
    idle();
    // Puts the focus in a known place, so that the end of the test can tell where it was given
    // back to.
    XSetInputFocus(host, parent, RevertToParent, CurrentTime);
    XSync(host, False);
    window.setFocus();
    VSTWindowImpl_UIA* vst = impl(window);
    ASSERT_NE(vst->getKeyCatcher(), nullptr);
    // The catcher stands in the frame as both edit view and modal view for as long as the window
    // has the focus.
    EXPECT_EQ(editor.getFrame()->getEditView(), vst->getKeyCatcher());
    EXPECT_EQ(editor.getFrame()->getModalView(), vst->getKeyCatcher());
    EXPECT_EQ(vst->getKeyCatcher()->getTag(), 4711);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(host, &focus, &revert);
    EXPECT_EQ(focus, window.getHWND());
    window.setFocus(); // again: the same catcher
    EXPECT_NE(vst->getKeyCatcher(), nullptr);

    // A key typed now reaches the window with its real key and scan code;
    // the host's own calls for it are only answered.
    window.events.clear();
    XKeyEvent typed = key(KeyPress, XKeysymToKeycode(host, XK_Home), 0, 700).xkey;
    send(window.getHWND(), XEvent{.xkey = typed});
    idle();
    ASSERT_EQ(window.messages(), (std::vector<std::uint32_t>{1100}));
    EXPECT_EQ(window.events[0].key.key, 22u);
    EXPECT_EQ(window.events[0].key.scanKey, 22u);
    VstKeyCode home = hostKey(0, 10);
    // The event has already delivered Home, so the call is answered with 1 and adds no second key
    // down.
    EXPECT_EQ(window.onHostKeyDown(home), 1);
    EXPECT_EQ(window.events.size(), 1u);

    // The host takes the focus back: focus lost, the catcher goes.
    XSetInputFocus(host, parent, RevertToParent, CurrentTime);
    XSync(host, False);
    idle();
    EXPECT_NE(std::find(window.messages().begin(), window.messages().end(), EventNumber_UIA::focusLost),
              window.messages().end());
    EXPECT_EQ(vst->getKeyCatcher(), nullptr);
    EXPECT_EQ(editor.getFrame()->getEditView(), nullptr);

    // Released by the window itself: the focus goes back where it was.
    window.setFocus();
    // The parent had the focus before setFocus, so that is where it returns. No idle is needed
    // here, as the window does the release itself.
    EXPECT_TRUE(window.releaseFocus());
    EXPECT_EQ(vst->getKeyCatcher(), nullptr);
    XGetInputFocus(host, &focus, &revert);
    EXPECT_EQ(focus, parent);
}

TEST_F(VSTWindowX11, WithoutAHostWindowOrDisplayTheWindowIsNotMade)
{
    RecordingVSTWindow window;
    VSTWindowParams p;
    p.flags = WindowParams::sizeGiven;
    p.right = 10;
    p.bottom = 10;
    p.hostWindow = 0x7FFFFFF0; // no such window
    p.editor = &editor;
    EXPECT_FALSE(window.create(p));
    // A failed creation must leave nothing behind, neither an implementation in the window nor a
    // frame in the editor.
    EXPECT_EQ(window.getImplementation(), nullptr);
    EXPECT_EQ(editor.getFrame(), nullptr);
}

} // namespace
