// The instrument's editor window through a host and the real ostrune.so,
// under the X server: sized before it opens, opened inside the host's
// window, showing the editor's off-screen picture, repainted on the ticks
// that the host's idle calls drive, and surviving what hosts do (opening
// twice, destroying their window first, several instances, audio on another
// thread, no display at all).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AudioEffect.h"
#include "EditorHost.h"
#include "Editor_VST.h"
#include "Events/EventTimerSubscription_UIA.h"
#include "GDI/Picture_UIA.h"
#include "Lumivant APP/SibrantApp.h"
#include "PictureManager_KGL.h"
#include "../PluginTestSupport.h"
#include "PngFile.h"
#include "ResourceManager_KGL.h"
#include "ScopedEnv.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "controls/QDSelectorKnob.h"
#include "Synth/SibrantMixer.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 729;
// The default view: the header, the info panel 180 high, the closing strip.
constexpr int kHeaderHeight = 146;
constexpr int kDefaultHeight = 333;
// The full view of a new instance: the header, the info panel, the output,
// input A and input B groups with the spacers between them, the strip.
constexpr int kFullViewHeight = 462;
constexpr int kSpacerHeight = 7;
// The header's background and the tile under the info panel.
constexpr std::uint32_t kHeaderPicture = 150;
constexpr std::uint32_t kTilePicture = 109;
// Idle calls a test waits at most for one tick of the editor (40 ms apart;
// the host idles every 20 ms).
constexpr int kIdleLimit = 250;

SibrantEditor& editorOf(VstHost& host)
{
    return *rootOf(host).editor;
}

Editor_VST& glueOf(VstHost& host)
{
    return *static_cast<Editor_VST*>(static_cast<AudioEffect*>(host.effect()->object)->getEditor());
}

ERect sizeOf(VstHost& host)
{
    ERect* rect = nullptr;
    EXPECT_EQ(host.dispatch(effOpcode::editGetRect, 0, 0, &rect), 1);
    return rect ? *rect : ERect{};
}

// The editor's off-screen picture as the screen shows it (0xRRGGBB).
std::vector<std::uint32_t> pictureOf(VstHost& host, int* width, int* height)
{
    const Picture_UIA& p = *editorOf(host).getOffscreen();
    *width = static_cast<int>(p.getWidth());
    *height = static_cast<int>(p.getHeight());
    std::vector<std::uint32_t> out(p.getPixels(), p.getPixels() + p.getWidth() * p.getHeight());
    for (std::uint32_t& v : out)
        v &= 0xFFFFFFu;
    return out;
}

// The default view's picture shows the library's artwork where no control
// lies: the header's own background down its left edge, the tile under the
// info panel in its right margin. And it is no blank: many colours.
::testing::AssertionResult showsTheHeaderAndTheInfoPanel(const std::vector<std::uint32_t>& pixels, int width,
                                                          int height)
{
    if (width != kWidth || height != kDefaultHeight)
        return ::testing::AssertionFailure() << "picture " << width << " x " << height;
    ResourceManager_KGL artwork;
    if (!artwork.open(1, 1))
        return ::testing::AssertionFailure() << "no artwork";
    const Picture_UIA* header = artwork.getPictureManager()->get(kHeaderPicture);
    const Picture_UIA* tile = artwork.getPictureManager()->get(kTilePicture);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (!header || !tile)
        result = ::testing::AssertionFailure() << "the header's or the panels' background is missing";
    for (int y = 0; result && y < 120; ++y)
        for (int x = 0; x < 8; ++x)
            if (pixels[static_cast<size_t>(y * width + x)] != (header->getPixels()[y * kWidth + x] & 0xFFFFFFu))
                result = ::testing::AssertionFailure() << "header pixel " << x << "," << y;
    for (int y = kHeaderHeight; result && y < kHeaderHeight + 150; ++y)
        for (int x = 720; x < kWidth; ++x) {
            const std::uint32_t want = tile->getPixels()[((y - kHeaderHeight) % 64) * 64 + x % 64] & 0xFFFFFFu;
            if (pixels[static_cast<size_t>(y * width + x)] != want)
                result = ::testing::AssertionFailure() << "info panel pixel " << x << "," << y;
        }
    std::vector<std::uint32_t> colours(pixels);
    std::sort(colours.begin(), colours.end());
    const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
    if (result && distinct < 500)
        result = ::testing::AssertionFailure() << "only " << distinct << " colours";
    artwork.getPictureManager()->release(kHeaderPicture);
    artwork.getPictureManager()->release(kTilePicture);
    artwork.close();
    return result;
}

// The host's window shows the editor's picture in its top left corner.
::testing::AssertionResult showsThePicture(EditorHost& editor, VstHost& host)
{
    int pw = 0, ph = 0;
    const std::vector<std::uint32_t> picture = pictureOf(host, &pw, &ph);
    if (pw == 0 || ph == 0)
        return ::testing::AssertionFailure() << "the picture is empty";
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    if (!editor.capture(shown, w, h))
        return ::testing::AssertionFailure() << "cannot read the host's window";
    if (w < pw || h < ph)
        return ::testing::AssertionFailure() << "window " << w << " x " << h << ", picture " << pw << " x " << ph;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            if (shown[static_cast<size_t>(y * w + x)] != picture[static_cast<size_t>(y * pw + x)])
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " shows " << std::hex
                                                     << shown[static_cast<size_t>(y * w + x)] << ", picture "
                                                     << picture[static_cast<size_t>(y * pw + x)];
    return ::testing::AssertionSuccess();
}

// Opens the editor in the host's window and, after one idle, the window
// shows the editor's picture.
::testing::AssertionResult opensShowingThePicture(EditorHost& editor, VstHost& host)
{
    std::string error;
    if (!editor.open(error))
        return ::testing::AssertionFailure() << error;
    editor.idle();
    return showsThePicture(editor, host);
}

// The library's windows inside the host's window.
std::vector<Window> childrenOf(EditorHost& editor)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    XSync(editor.getDisplay(), False);
    if (XQueryTree(editor.getDisplay(), editor.getWindow(), &root, &parent, &children, &count) && children) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

Size sizeOfWindow(Display* display, Window window)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a))
        return Size{-1, -1};
    return Size{a.width, a.height};
}

// Paints over the editor's window from the host's side, marks the header
// invalid, and idles until the window shows the editor's picture again:
// only the editor's tick redraws an invalid form and asks for the paint.
::testing::AssertionResult repaintsOnTheNextTicks(EditorHost& editor, VstHost& host)
{
    const std::vector<Window> ours = childrenOf(editor);
    if (ours.size() != 1)
        return ::testing::AssertionFailure() << ours.size() << " windows in the host's window";
    Display* d = editor.getDisplay();
    GC gc = XCreateGC(d, ours[0], 0, nullptr);
    XSetForeground(d, gc, 0xFF00FF);
    XFillRectangle(d, ours[0], gc, 0, 0, kWidth, kSpacerHeight);
    XFreeGC(d, gc);
    XSync(d, False);
    if (showsThePicture(editor, host))
        return ::testing::AssertionFailure() << "the paint over the window did not show";
    editorOf(host).getHeader().invalidateAll();
    for (int i = 0; i < kIdleLimit; ++i) {
        editor.run(0);
        if (showsThePicture(editor, host))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no tick redrew the invalid form: " << showsThePicture(editor, host).message();
}


// The real X events a user makes, sent to the library's window inside the
// host's, and the idles until the editor has taken them.
class UserEvents
{
public:
    explicit UserEvents(EditorHost& host) : editor(host) {}

    // Where a control of the header is in the window (the header is on top).
    static Point centreOf(const Form_KGL& form, std::uint32_t id)
    {
        const Control_KGL* c = form.getControl(id);
        EXPECT_NE(c, nullptr) << "no control " << id;
        if (!c)
            return Point{0, 0};
        const Rect r = c->getRect();
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    void click(Point at)
    {
        send(button(ButtonPress, at));
        send(button(ButtonRelease, at));
        settle();
    }

    // Press at from, move there in steps, release at to.
    void drag(Point from, Point to, int steps = 6)
    {
        send(button(ButtonPress, from));
        settle();
        for (int i = 1; i <= steps; ++i) {
            XEvent e{};
            e.xmotion.type = MotionNotify;
            e.xmotion.x = from.x + (to.x - from.x) * i / steps;
            e.xmotion.y = from.y + (to.y - from.y) * i / steps;
            e.xmotion.time = nextTime();
            e.xmotion.state = Button1Mask;
            e.xmotion.same_screen = True;
            send(e);
            settle();
        }
        send(button(ButtonRelease, to));
        settle();
    }

    // Lower-case letters, digits and spaces, as key presses.
    void type(const std::string& text)
    {
        Display* d = editor.getDisplay();
        for (char c : text) {
            const char name[2] = {c, 0};
            const KeySym sym = c == ' ' ? XK_space : XStringToKeysym(name);
            XEvent e{};
            e.xkey.keycode = XKeysymToKeycode(d, sym);
            e.xkey.same_screen = True;
            for (int type : {KeyPress, KeyRelease}) {
                e.xkey.type = type;
                e.xkey.time = nextTime();
                send(e);
            }
        }
        settle();
    }

    // Idles until done answers true, at most kIdleLimit times.
    template <class Done>
    bool idleUntil(Done done)
    {
        for (int i = 0; i < kIdleLimit; ++i) {
            if (done())
                return true;
            editor.run(0);
        }
        return done();
    }

private:
    XEvent button(int type, Point at)
    {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.button = Button1;
        e.xbutton.x = at.x;
        e.xbutton.y = at.y;
        e.xbutton.time = nextTime();
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        return e;
    }

    void send(XEvent e)
    {
        Display* d = editor.getDisplay();
        const std::vector<Window> ours = childrenOf(editor);
        ASSERT_EQ(ours.size(), 1u);
        e.xany.window = ours[0];
        e.xany.display = d;
        if (e.type == ButtonPress || e.type == ButtonRelease || e.type == KeyPress || e.type == KeyRelease)
            e.xbutton.root = DefaultRootWindow(d);
        XSendEvent(d, ours[0], False, 0, &e);
        XSync(d, False);
    }

    // Two idles: the events are taken, the tick that follows redraws.
    void settle()
    {
        editor.idle();
        editor.idle();
    }

    // Far apart, so that no two clicks make a double click.
    Time nextTime() { return time += 1000; }

    EditorHost& editor;
    Time time = 100000;
};

Size shownSize(EditorHost& editor)
{
    const std::vector<Window> ours = childrenOf(editor);
    return ours.size() == 1 ? sizeOfWindow(editor.getDisplay(), ours[0]) : Size{-1, -1};
}

class PluginEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        // The server resets when its last client leaves: keep one.
        static Display* keepAlive = XOpenDisplay(nullptr);
        ASSERT_NE(keepAlive, nullptr);
        host = loadPlugin();
        ASSERT_TRUE(host);
    }

    std::unique_ptr<VstHost> host;
};

} // namespace

TEST_F(PluginEditor, OpensInsideTheHostsWindowAndShowsTheEditorsPicture)
{
    Editor_VST& glue = glueOf(*host);
    EXPECT_TRUE(host->effect()->flags & effFlags::hasEditor);
    EXPECT_FALSE(glue.isLaidOut());
    // Hosts size their window before they open the editor.
    const ERect before = sizeOf(*host);
    EXPECT_TRUE(glue.isLaidOut());
    EXPECT_EQ(before.right - before.left, kWidth);
    EXPECT_EQ(before.bottom - before.top, kDefaultHeight);

    EditorHost editor(*host);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    EXPECT_TRUE(rootOf(*host).editorOpen.load());
    const std::vector<Window> ours = childrenOf(editor);
    ASSERT_EQ(ours.size(), 1u);
    const Size size = sizeOfWindow(editor.getDisplay(), ours[0]);
    EXPECT_EQ(size.width, kWidth);
    EXPECT_EQ(size.height, kDefaultHeight);
    ASSERT_NE(glue.getTimerSubscription(), nullptr);
    EXPECT_EQ(glue.getTimerSubscription()->getPeriodMs(), 40u);
    EXPECT_EQ(glue.getTimerSubscription()->getPriority(), -10);

    editor.idle();
    EXPECT_TRUE(showsThePicture(editor, *host));
    // What the default view shows is the header and the info panel.
    int pw = 0, ph = 0;
    const std::vector<std::uint32_t> picture = pictureOf(*host, &pw, &ph);
    EXPECT_TRUE(showsTheHeaderAndTheInfoPanel(picture, pw, ph));

    // Keys the host reports reach the editor's forms; none of these takes one.
    EXPECT_EQ(host->dispatch(effOpcode::editKeyDown, 'a', 0, nullptr, 0.0f), 0);
    EXPECT_EQ(host->dispatch(effOpcode::editKeyUp, 'a', 0, nullptr, 0.0f), 0);

    editor.close();
    EXPECT_FALSE(rootOf(*host).editorOpen.load());
    EXPECT_EQ(glue.getTimerSubscription(), nullptr);
    EXPECT_FALSE(glue.isOpen());
}

TEST_F(PluginEditor, TheHostsIdleCallsDriveTheTicksThatRepaint)
{
    EditorHost editor(*host);
    ASSERT_TRUE(opensShowingThePicture(editor, *host));
    EXPECT_TRUE(repaintsOnTheNextTicks(editor, *host));
}

TEST_F(PluginEditor, TheLayoutRunsOnceAcrossCloseAndOpen)
{
    // A project whose editor shows its edit panels.
    const Bytes project = chunkWithFullEditorView();
    ASSERT_GT(host->setChunk(project, false), 0);
    ERect r = sizeOf(*host);
    EXPECT_EQ(r.bottom, kFullViewHeight);
    SibrantEditor& forms = editorOf(*host);
    {
        EditorHost editor(*host);
        std::string error;
        ASSERT_TRUE(editor.open(error)) << error;
        editor.idle();
        EXPECT_TRUE(showsThePicture(editor, *host));
        // The panels keep what happened to them while the window was open:
        // here a form hidden without a new layout.
        forms.setFormActive(&forms.getSpacer(0), false);
        editor.idle();
        const std::vector<Window> ours = childrenOf(editor);
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_EQ(sizeOfWindow(editor.getDisplay(), ours[0]).height, kFullViewHeight - kSpacerHeight)
            << "the window follows its forms";
        EXPECT_TRUE(showsThePicture(editor, *host));
        editor.close();
        EXPECT_FALSE(rootOf(*host).editorOpen.load());
    }
    // Opened again, the views are not laid out again: the spacer stays hidden.
    r = sizeOf(*host);
    EXPECT_EQ(r.bottom, kFullViewHeight - kSpacerHeight);
    EditorHost again(*host);
    std::string error;
    ASSERT_TRUE(again.open(error)) << error;
    EXPECT_TRUE(rootOf(*host).editorOpen.load());
    EXPECT_FALSE(forms.getSpacer(0).isActive());
    const std::vector<Window> ours = childrenOf(again);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(sizeOfWindow(again.getDisplay(), ours[0]).height, kFullViewHeight - kSpacerHeight);
    again.idle();
    EXPECT_TRUE(showsThePicture(again, *host));
    again.close();
    EXPECT_FALSE(rootOf(*host).editorOpen.load());
}

TEST_F(PluginEditor, AHostOpeningTwiceOrDestroyingItsWindowFirstIsSurvived)
{
    EditorHost editor(*host);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    // Open again into the same window, no close between: one window of ours.
    ASSERT_EQ(host->dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(editor.getWindow())), 1);
    EXPECT_EQ(childrenOf(editor).size(), 1u);
    editor.idle();
    EXPECT_TRUE(showsThePicture(editor, *host));
    EXPECT_TRUE(rootOf(*host).editorOpen.load());

    // The host destroys its window while the editor is open, idles, closes.
    editor.destroyWindow();
    editor.idle();
    host->dispatch(effOpcode::editIdle);
    EXPECT_EQ(glueOf(*host).getTimerSubscription(), nullptr) << "the window's end cancels the tick";
    editor.close();
    EXPECT_FALSE(rootOf(*host).editorOpen.load());

    // And opens it again in a new window.
    EditorHost again(*host);
    ASSERT_TRUE(opensShowingThePicture(again, *host));
    EXPECT_TRUE(repaintsOnTheNextTicks(again, *host));

    // An open into a window that does not exist closes the one that was
    // open and leaves none.
    EXPECT_EQ(host->dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t(0x7FFFFFF0))), 0);
    EXPECT_FALSE(rootOf(*host).editorOpen.load());
    EXPECT_TRUE(childrenOf(again).empty());
    again.idle();
}

TEST_F(PluginEditor, OpenAndCloseTwentyTimes)
{
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EditorHost editor(*host);
        ASSERT_TRUE(opensShowingThePicture(editor, *host));
        ASSERT_TRUE(rootOf(*host).editorOpen.load());
        editor.close();
        ASSERT_FALSE(rootOf(*host).editorOpen.load());
        ASSERT_EQ(glueOf(*host).getTimerSubscription(), nullptr);
    }
}

TEST_F(PluginEditor, TwoInstancesShowTheirEditorsAtOnce)
{
    auto second = loadPlugin();
    ASSERT_TRUE(second);
    auto first = std::make_unique<EditorHost>(*host);
    EditorHost other(*second);
    std::string error;
    ASSERT_TRUE(first->open(error)) << error;
    ASSERT_TRUE(other.open(error)) << error;
    EXPECT_TRUE(rootOf(*host).editorOpen.load());
    EXPECT_TRUE(rootOf(*second).editorOpen.load());
    first->idle();
    other.idle();
    EXPECT_TRUE(showsThePicture(*first, *host));
    EXPECT_TRUE(showsThePicture(other, *second));
    EXPECT_TRUE(repaintsOnTheNextTicks(*first, *host));
    EXPECT_TRUE(repaintsOnTheNextTicks(other, *second));

    // One closed, the other goes on.
    first.reset();
    EXPECT_FALSE(rootOf(*host).editorOpen.load());
    EXPECT_TRUE(rootOf(*second).editorOpen.load());
    EXPECT_TRUE(repaintsOnTheNextTicks(other, *second));
}

TEST_F(PluginEditor, AnInstanceClosedWithItsEditorOpenLeavesNothingBehind)
{
    // The host deletes an instance whose editor it never closed; the
    // library stays loaded for another instance, whose editor then ticks.
    auto other = loadPlugin();
    ASSERT_TRUE(other);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, kWidth, kDefaultHeight, 0, 0, 0);
    XSync(d, False);
    ASSERT_EQ(host->dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    host->dispatch(effOpcode::editIdle);
    host.reset();
    XDestroyWindow(d, parent);
    XCloseDisplay(d);

    EditorHost editor(*other);
    ASSERT_TRUE(opensShowingThePicture(editor, *other));
    EXPECT_TRUE(repaintsOnTheNextTicks(editor, *other));
}

TEST_F(PluginEditor, TheEditorComesAndGoesWhileAnotherThreadPlays)
{
    ASSERT_GT(host->setChunk(chunkWithSynthOnB(0), false), 0);
    host->resume();
    std::atomic<bool> playing{true};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        // The host's audio thread: blocks with notes and a controller, whose
        // changes reach the editor's notification entry.
        std::vector<float> left(128), right(128);
        float* outs[2] = {left.data(), right.data()};
        int64_t frame = 0;
        int n = 0;
        while (playing.load() || n < 8) {
            std::vector<VstHost::MidiEvent> midi;
            if (n % 8 == 0)
                midi.push_back(note(frame, 0x90, 60 + n % 12, 100));
            if (n % 8 == 4) {
                midi.push_back(note(frame, 0x80, 60 + (n - 4) % 12, 0));
                midi.push_back(note(frame, 0xB0, 7, n % 128));
            }
            host->processBlock(nullptr, outs, 128, midi);
            if (!allFinite(left) || !allFinite(right))
                finite.store(false);
            frame += 128;
            ++n;
            blocks.store(n);
        }
    });
    for (int round = 0; round < 20; ++round) {
        EditorHost editor(*host);
        std::string error;
        ASSERT_TRUE(editor.open(error)) << error;
        EXPECT_TRUE(rootOf(*host).editorOpen.load());
        for (int i = 0; i < 3; ++i)
            editor.run(0);
        EXPECT_TRUE(showsThePicture(editor, *host));
        editor.close();
    }
    playing.store(false);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GE(blocks.load(), 8);
}

TEST(PluginEditorWithoutDisplay, TheEditorDoesNotOpenAndTheHostLives)
{
    ScopedEnv noDisplay("DISPLAY", nullptr);
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    const ERect r = sizeOf(*host);
    EXPECT_EQ(r.right, kWidth) << "the size is known without a display";
    EXPECT_EQ(host->dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t(0x7FFFFFF0))), 0);
    EXPECT_FALSE(rootOf(*host).editorOpen.load());
    host->dispatch(effOpcode::editIdle);
    host->dispatch(effOpcode::editClose);
    EXPECT_FALSE(rootOf(*host).editorOpen.load());
    // The instance still plays.
    const Stereo out = render(*host, 4096, 128, {note(0, 0x90, 60, 100)});
    EXPECT_TRUE(allFinite(out.left));
}

TEST(PluginEditorCommand, TheCommandLineHostShowsTheEditorAndSavesWhatItShows)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const char* tmp = std::getenv("OSTRUNE_TEST_TMP");
    const fs::path dir = fs::path(tmp ? tmp : "/tmp") / "plugin-editor-command";
    fs::create_directories(dir);
    const std::string png = (dir / "editor.png").string();
    fs::remove(png);
    const std::string command =
        std::string(VSTHOST_EXECUTABLE) + " --editor 0.3 --screenshot " + png + " " + pluginPath();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(PngFile::read(png, width, height, pixels, error)) << error;
    EXPECT_TRUE(showsTheHeaderAndTheInfoPanel(pixels, width, height));
    fs::remove_all(dir);
}

// ---- the header in a real host window, driven by real X events ----

TEST_F(PluginEditor, TheEditPanelsSwitchAsksTheHostForTheNewHeightAndTheWindowFollows)
{
    EditorHost editor(*host);
    ASSERT_TRUE(opensShowingThePicture(editor, *host));
    UserEvents user(editor);
    HeaderForm& header = editorOf(*host).getHeader();
    const int asked = host->hostCallCount(audioMasterOpcode::sizeWindow);
    const int told = host->hostCallCount(audioMasterOpcode::vendorSpecific);

    user.click(UserEvents::centreOf(header, HeaderForm::editPanelsSwitch));
    ASSERT_TRUE(user.idleUntil([&] { return shownSize(editor).height == kFullViewHeight; }))
        << "the window is " << shownSize(editor).height << " high";
    EXPECT_FALSE(editorOf(*host).isCollapsed());
    // The host was asked for 729 x the new height, resized its window, and
    // heard the notice before and after.
    EXPECT_EQ(host->hostCallCount(audioMasterOpcode::sizeWindow), asked + 1);
    EXPECT_EQ(host->hostCallCount(audioMasterOpcode::vendorSpecific), told + 2);
    EXPECT_EQ(editor.getWidth(), kWidth);
    EXPECT_EQ(editor.getHeight(), kFullViewHeight);
    EXPECT_EQ(shownSize(editor).width, kWidth);
    const ERect r = sizeOf(*host);
    EXPECT_EQ(r.bottom - r.top, kFullViewHeight) << "effEditGetRect answers the new size";
    EXPECT_EQ(dynamic_cast<SwitchControl_KGL*>(header.getControl(HeaderForm::editPanelsSwitch))->getValue(), 1u);
    EXPECT_TRUE(user.idleUntil([&] { return static_cast<bool>(showsThePicture(editor, *host)); }));

    // And back.
    user.click(UserEvents::centreOf(header, HeaderForm::editPanelsSwitch));
    EXPECT_TRUE(user.idleUntil([&] { return shownSize(editor).height == kDefaultHeight; }));
    EXPECT_EQ(editor.getHeight(), kDefaultHeight);
    EXPECT_TRUE(editorOf(*host).isCollapsed());
}

TEST_F(PluginEditor, ADragOfTheMasterVolumeSetsTheMixerAndTellsTheHostNothing)
{
    EditorHost editor(*host);
    ASSERT_TRUE(opensShowingThePicture(editor, *host));
    UserEvents user(editor);
    HeaderForm& header = editorOf(*host).getHeader();
    host->setParameter(0, 0.3f);
    user.click(UserEvents::centreOf(header, HeaderForm::infoViewSwitch)); // the header re-reads
    auto* knob = dynamic_cast<QDSelectorKnob*>(header.getControl(HeaderForm::masterVolumeKnob));
    ASSERT_NE(knob, nullptr);
    EXPECT_NEAR(knob->getValue(), 0.3f, 1e-6f);
    const int automated = host->hostCallCount(audioMasterOpcode::automate);

    // Up by 40 pixels: a quarter of the range per knob height.
    const Point centre = UserEvents::centreOf(header, HeaderForm::masterVolumeKnob);
    user.drag(centre, Point{centre.x, centre.y - 40});
    const float volume = rootOf(*host).mixer->getParameter(SibrantMixer::masterParameter);
    EXPECT_GT(volume, 0.45f);
    EXPECT_NEAR(volume, knob->getValue(), 1e-6f);
    EXPECT_NEAR(host->getParameter(0), volume, 1e-6f) << "the host reads the new volume back";
    EXPECT_EQ(host->hostCallCount(audioMasterOpcode::automate), automated)
        << "the master volume has no automation index of the editor's";
    // The help line shows the mixer's text of the value.
    const auto* value = dynamic_cast<LabelControl_KGL*>(header.getControl(HeaderForm::valueTextLabel));
    ASSERT_NE(value, nullptr);
    char text[64] = {};
    rootOf(*host).mixer->getParameterDisplay(SibrantMixer::masterParameter, text);
    EXPECT_EQ(value->getText(), text);
}

TEST_F(PluginEditor, AHostParameterShowsOnTheKnobOnceTheHeaderReadsAgain)
{
    EditorHost editor(*host);
    ASSERT_TRUE(opensShowingThePicture(editor, *host));
    UserEvents user(editor);
    HeaderForm& header = editorOf(*host).getHeader();
    auto* knob = dynamic_cast<QDSelectorKnob*>(header.getControl(HeaderForm::masterVolumeKnob));
    ASSERT_NE(knob, nullptr);
    host->setParameter(0, 0.2f);
    // Switching the info panel off and on re-lays the views, and the header
    // re-reads its controls each time.
    user.click(UserEvents::centreOf(header, HeaderForm::infoViewSwitch));
    user.click(UserEvents::centreOf(header, HeaderForm::infoViewSwitch));
    EXPECT_NEAR(knob->getValue(), 0.2f, 1e-6f);
    EXPECT_EQ(knob->frameToShow(), static_cast<std::uint32_t>(127 * 0.2f));
    EXPECT_TRUE(user.idleUntil([&] { return static_cast<bool>(showsThePicture(editor, *host)); }));
    EXPECT_EQ(shownSize(editor).height, kDefaultHeight);
}

TEST_F(PluginEditor, TheViewsSurviveTheProjectAndReopenAtTheSameHeight)
{
    Bytes project;
    {
        EditorHost editor(*host);
        ASSERT_TRUE(opensShowingThePicture(editor, *host));
        UserEvents user(editor);
        HeaderForm& header = editorOf(*host).getHeader();
        user.click(UserEvents::centreOf(header, HeaderForm::editPanelsSwitch));
        user.click(UserEvents::centreOf(header, HeaderForm::lfoViewSwitch));
        ASSERT_TRUE(user.idleUntil([&] { return shownSize(editor).height == kFullViewHeight + 7 + 64; }));
        editor.close();
        project = host->getChunk(false);
    }
    auto restored = loadPlugin();
    ASSERT_TRUE(restored);
    ASSERT_GT(restored->setChunk(project, false), 0);
    EXPECT_EQ(sizeOf(*restored).bottom, kFullViewHeight + 7 + 64);
    EditorHost again(*restored);
    ASSERT_TRUE(opensShowingThePicture(again, *restored));
    EXPECT_EQ(shownSize(again).height, kFullViewHeight + 7 + 64);
    HeaderForm& header = editorOf(*restored).getHeader();
    EXPECT_EQ(dynamic_cast<SwitchControl_KGL*>(header.getControl(HeaderForm::editPanelsSwitch))->getValue(), 1u);
    EXPECT_EQ(dynamic_cast<SwitchControl_KGL*>(header.getControl(HeaderForm::lfoViewSwitch))->getValue(), 1u);
}

TEST_F(PluginEditor, AProjectLoadedOnTheHostsOwnThreadReachesTheWindowOnTheNextTick)
{
    const Bytes fullView = chunkWithFullEditorView();
    EditorHost editor(*host);
    ASSERT_TRUE(opensShowingThePicture(editor, *host));
    std::thread loader([&] { EXPECT_GT(host->setChunk(fullView, false), 0); });
    loader.join();
    EXPECT_EQ(shownSize(editor).height, kDefaultHeight) << "nothing of the window changed off its thread";
    UserEvents user(editor);
    EXPECT_TRUE(user.idleUntil([&] { return shownSize(editor).height == kFullViewHeight; }));
    EXPECT_EQ(editor.getHeight(), kFullViewHeight);
    EXPECT_TRUE(user.idleUntil([&] { return static_cast<bool>(showsThePicture(editor, *host)); }));
}

TEST(PluginEditorPresets, ANameTypedAndSaveClickedWriteThePresetIntoThePresetsFolder)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    static Display* keepAlive = XOpenDisplay(nullptr);
    ASSERT_NE(keepAlive, nullptr);
    // The presets folder the instrument reads from its preferences.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const fs::path root = fs::path(config).parent_path() / "content-root";
    fs::create_directories(root / "presets");
    const fs::path preferences = fs::path(config) / "Brimwell" / "Ostrune.conf";
    fs::create_directories(preferences.parent_path());
    {
        std::ofstream out(preferences, std::ios::trunc);
        out << "# Software\\Brimwell\\Ostrune\npresets dir=sz:" << (root.string() + "/") << "\n";
    }
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    {
        EditorHost editor(*host);
        ASSERT_TRUE(opensShowingThePicture(editor, *host));
        UserEvents user(editor);
        HeaderForm& header = editorOf(*host).getHeader();
        user.click(UserEvents::centreOf(header, HeaderForm::presetNameEdit));
        user.type("night choir");
        user.click(UserEvents::centreOf(header, HeaderForm::savePresetSwitch));
        const fs::path saved = root / "presets" / "night choir.kra";
        EXPECT_TRUE(user.idleUntil([&] { return fs::exists(saved); })) << saved;
        if (fs::exists(saved)) {
            EXPECT_GT(fs::file_size(saved), 100u);
        }
        editor.close();
    }
    host.reset();
    fs::remove(preferences);
    fs::remove_all(root);
}
