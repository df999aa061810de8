// The editor path end to end: the host's window, effEditOpen with its id,
// effEditIdle, keys through the editor calls, the host destroying its
// window first, and vsthost --editor with a screenshot.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorHost.h"
#include "PngFile.h"
#include "VstHost.h"

namespace fs = std::filesystem;

namespace {

// These two values must stay equal to kWidth and kHeight in EditorTestPlugin.cpp: the tests
// compare a captured window's size with them and walk exactly this area when they check the
// pattern.
constexpr int kEditorWidth = 240;
constexpr int kEditorHeight = 160;

// What the test plug-in's editor shows (its own formula, seed 0 until the
// first click).
uint32_t editorPixel(int x, int y, uint32_t seed)
{
    // Each channel wraps at 256 through its mask, so x = 100 with seed 0 gives red 300 & 0xFF =
    // 44. The point (10, 20) with seed 1 gives red 31, green 101 and blue 37, thus 0x1F6525. The
    // top byte stays 0, while the plug-in paints with 0xFF there, so captured pixels must arrive
    // without alpha to compare equal.
    return ((static_cast<uint32_t>(x) * 3u + seed) & 0xFFu) << 16 | ((static_cast<uint32_t>(y) * 5u + seed) & 0xFFu) << 8 |
           ((static_cast<uint32_t>(x + y) + 7u * seed) & 0xFFu);
}

::testing::AssertionResult showsPattern(const std::vector<uint32_t>& pixels, int width, int height, uint32_t seed)
{
    // The size is checked first because the loops index with the captured width as the row stride;
    // a smaller window would send them past the end of pixels. A larger window passes, and only
    // its top left 240 x 160 area is compared.
    if (width < kEditorWidth || height < kEditorHeight)
        return ::testing::AssertionFailure() << "window " << width << " x " << height;
    for (int y = 0; y < kEditorHeight; ++y)
        for (int x = 0; x < kEditorWidth; ++x)
            if (pixels[static_cast<size_t>(y * width + x)] != editorPixel(x, y, seed))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << pixels[static_cast<size_t>(y * width + x)];
    return ::testing::AssertionSuccess();
}

// Each test gets its own host with the plug-in freshly loaded, so log, counters and seed start
// anew. The host is a fixture member and therefore outlives every EditorHost that a test body
// creates on it.
class EditorHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping or a failed assertion in SetUp keeps the test body from running, so the bodies
        // can rely on a display and a loaded plug-in.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        // The server resets when its last client leaves: keep one.
        static Display* keepAlive = XOpenDisplay(nullptr);
        ASSERT_NE(keepAlive, nullptr);
        std::string error;
        ASSERT_TRUE(host.load(VSTHOST_EDITOR_PLUGIN, error)) << error;
    }

    // Returns all that the plug-in logged since it was loaded, as it does not empty its log
    // between windows. The buffer takes at most 4095 characters and the terminator; a longer log
    // loses its end.
    std::string log()
    {
        char text[4096] = {};
        host.dispatch(effOpcode::vendorSpecific, 10, sizeof text, text);
        return text;
    }
    VstIntPtr ask(VstInt32 what) { return host.dispatch(effOpcode::vendorSpecific, what, 0, nullptr); }

    VstHost host{VstHost::Options{}};
};

TEST_F(EditorHostTest, TheEditorOpensInTheHostsWindowPaintsAndCloses)
{
    EditorHost editor(host);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    // The plug-in starts with -1 here and stores 0 for a refusal, so 1 proves both that it asked
    // during the open and that the host agreed.
    EXPECT_EQ(ask(14), 1) << "the host answered the size request";
    EXPECT_EQ(host.hostCallCount(audioMasterOpcode::sizeWindow), 1);
    editor.idle();
    // A lower bound, since the number of paints depends on how many exposures the server reports.
    EXPECT_GE(ask(11), 1) << "painted in the first idle after the window was shown";
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(editor.capture(pixels, width, height));
    EXPECT_EQ(width, kEditorWidth);
    EXPECT_TRUE(showsPattern(pixels, width, height, 0));

    // Our window is the host window's only child.
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(editor.getDisplay(), editor.getWindow(), &root, &parent, &children, &count);
    // This has to be fatal: with no child there is no array, and the next line reads its first
    // element.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(children[0], static_cast<Window>(ask(12)));
    XFree(children);

    // A click through the server repaints with the next pattern.
    XEvent e{};
    // Only the fields the click needs are set. With an event mask of 0 the server sends the event
    // to the client that created the window, whatever input that client selected.
    e.xbutton.type = ButtonPress;
    e.xbutton.window = static_cast<Window>(ask(12));
    e.xbutton.button = Button1;
    e.xbutton.x = 10;
    e.xbutton.y = 20;
    e.xbutton.time = 1000;
    XSendEvent(editor.getDisplay(), e.xbutton.window, False, 0, &e);
    editor.idle();
    // The leading 1000 is the plug-in's prefix for mouse button lines, not the event time set
    // above; after it come x, y, button and action.
    EXPECT_NE(log().find("1000 10 20 1 1\n"), std::string::npos) << log();
    ASSERT_TRUE(editor.capture(pixels, width, height));
    // The press raised the seed from 0 to 1 before the repaint, so every channel has moved since
    // the first capture.
    EXPECT_TRUE(showsPattern(pixels, width, height, 1));
    editor.close();
    // A window's creation and destruction are logged as bare message numbers, 1000000 and 1000001.
    EXPECT_NE(log().find("1000001\n"), std::string::npos);
    EXPECT_EQ(ask(12), 0) << "the window is gone";
}

TEST_F(EditorHostTest, KeysThroughTheEditorCallsGiveKeyDownThenCharacter)
{
    EditorHost editor(host);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    editor.idle();
    // The character a, no virtual key; then Return (virtual key 4).
    EXPECT_EQ(host.dispatch(effOpcode::editKeyDown, 'a', 0, nullptr, 0.0f), 1);
    // The key down above counts as used because the window accepts the character that follows it.
    // A key up brings no character, and the window answers false to the key itself, hence 0.
    EXPECT_EQ(host.dispatch(effOpcode::editKeyUp, 'a', 0, nullptr, 0.0f), 0);
    EXPECT_EQ(host.dispatch(effOpcode::editKeyDown, 0, 4, nullptr, 1.0f), 1); // with Shift
    const std::string text = log();
    // The character a (97) arrives as key 65, then as character 97, and its release as key 65
    // again. Return becomes key 13 with the Shift bit 0x10000000 added, logged as 268435469, while
    // its character stays a plain 13.
    const std::string want = "1100 65\n1102 97\n1101 65\n1100 " + std::to_string(13u | 0x10000000u) + "\n1102 13\n";
    EXPECT_NE(text.find(want), std::string::npos) << text;
    // Shift alone has no key and no character.
    EXPECT_EQ(host.dispatch(effOpcode::editKeyDown, 0, 54, nullptr, 0.0f), 0);
    // An unchanged log shows that no message at all reached the window, not even a key without a
    // character.
    EXPECT_EQ(log(), text);
}

TEST_F(EditorHostTest, TheHostDestroyingItsWindowBeforeTheCloseIsSurvived)
{
    // The two rounds differ in whether the host handles its events between losing the window and
    // the plug-in's next call. Without that idle, the plug-in's own idle comes directly after the
    // loss.
    for (bool idleBetween : {true, false})
    {
        EditorHost editor(host);
        std::string error;
        ASSERT_TRUE(editor.open(error)) << error;
        editor.idle();
        // X destroys child windows together with their parent, so the plug-in's window disappears
        // without the plug-in having closed it.
        editor.destroyWindow();
        if (idleBetween)
            editor.idle();
        host.dispatch(effOpcode::editIdle);
        editor.close();
        EXPECT_EQ(ask(12), 0);
        EXPECT_NE(log().find("1000001\n"), std::string::npos);
        // The host goes on; a new window opens the editor again.
        EditorHost again(host);
        // The same plug-in instance is used again, so this fails if the lost window left stale
        // state behind.
        ASSERT_TRUE(again.open(error)) << error;
        again.idle();
        EXPECT_NE(ask(12), 0);
        again.close();
    }
}

TEST_F(EditorHostTest, OpeningTwiceWithoutACloseKeepsOneWindow)
{
    EditorHost editor(host);
    std::string error;
    ASSERT_TRUE(editor.open(error)) << error;
    // The second open goes straight to the plug-in with the same parent and no effEditClose before
    // it, which EditorHost would not show by itself.
    ASSERT_EQ(host.dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(editor.getWindow())), 1);
    editor.idle();
    // The first window was closed (destroyed) before the second was made.
    const std::string text = log();
    // The three numbers must follow each other directly: created, destroyed, created. Two windows
    // alive at once would give 1000000 twice in a row.
    EXPECT_NE(text.find("1000000\n1000001\n1000000\n"), std::string::npos) << text;
    EXPECT_NE(ask(12), 0);
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(editor.getDisplay(), editor.getWindow(), &root, &parent, &children, &count);
    EXPECT_EQ(count, 1u);
    // The count check above is not fatal, so this point is also reached with no children and a
    // null list.
    if (children)
        XFree(children);
}

TEST_F(EditorHostTest, OpenAndCloseTwentyTimes)
{
    // One plug-in instance serves all rounds with a new host window each time. No round clicks, so
    // the seed stays 0 and the same picture is expected throughout.
    for (int i = 0; i < 20; ++i)
    {
        EditorHost editor(host);
        std::string error;
        ASSERT_TRUE(editor.open(error)) << error << " in round " << i;
        editor.idle();
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(editor.capture(pixels, width, height));
        ASSERT_TRUE(showsPattern(pixels, width, height, 0)) << "round " << i;
        editor.close();
        ASSERT_EQ(ask(12), 0);
    }
}

TEST_F(EditorHostTest, ABadWindowIdIsRefusedAndTheHostLives)
{
    // No window has this id, so using it as a parent brings an X protocol error. Xlib's default
    // handler ends the process on such an error, which would take the test program with it.
    EXPECT_EQ(host.dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(0x7FFFFFF0)), 0);
    EXPECT_EQ(host.dispatch(effOpcode::editOpen, 0, 0, nullptr), 0);
    // Hosts may still send idle and close after a refused open; both must cope with there being no
    // window.
    host.dispatch(effOpcode::editIdle);
    host.dispatch(effOpcode::editClose);
    EXPECT_EQ(ask(12), 0);
}

// Stands outside the fixture because DISPLAY has to be gone before the library is loaded: the
// plug-in's module starts during the load.
TEST(EditorHostWithoutDisplay, TheEditorDoesNotOpenAndTheHostLives)
{
    const char* display = std::getenv("DISPLAY");
    // The value is copied because the pointer from getenv need not stay valid once the variable is
    // removed.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    {
        // The inner scope unloads the plug-in before DISPLAY is put back for the tests that
        // follow.
        VstHost host{VstHost::Options{}};
        std::string error;
        ASSERT_TRUE(host.load(VSTHOST_EDITOR_PLUGIN, error)) << error;
        EXPECT_EQ(host.dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(0x400001)), 0);
        host.dispatch(effOpcode::editIdle);
        host.dispatch(effOpcode::editClose);
        EditorHost editor(host);
        EXPECT_FALSE(editor.open(error));
        EXPECT_NE(error.find("DISPLAY"), std::string::npos);
    }
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST(VsthostEditor, TheCommandShowsTheEditorAndSavesWhatItShows)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const fs::path dir = fs::path(VSTHOST_TEST_TMP) / "vsthost-editor";
    fs::create_directories(dir);
    const std::string png = (dir / "shot.png").string();
    // A picture left from an earlier run must not pass for the one the command is about to write.
    fs::remove(png);
    const std::string command = std::string(VSTHOST_EXECUTABLE) + " --editor 0.2 --screenshot " + png + " " +
                                VSTHOST_EDITOR_PLUGIN;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; WIFEXITED tells a normal exit from
    // death by a signal.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(PngFile::read(png, width, height, pixels, error)) << error;
    EXPECT_EQ(width, kEditorWidth);
    EXPECT_EQ(height, kEditorHeight);
    EXPECT_TRUE(showsPattern(pixels, width, height, 0));

    // A plug-in without an editor: a clear failure.
    const std::string without = std::string(VSTHOST_EXECUTABLE) + " --editor 0 " + VSTHOST_TEST_PLUGIN + " 2>/dev/null";
    // The expected error message is discarded; only the exit code 1 counts, which also tells a
    // refusal from a crash.
    const int refused = std::system(without.c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 1);
    fs::remove_all(dir);
}

TEST(PngFileTest, WhatIsWrittenReadsBackAndDamageIsRefused)
{
    const fs::path dir = fs::path(VSTHOST_TEST_TMP) / "vsthost-png";
    fs::create_directories(dir);
    const std::string path = (dir / "p.png").string();
    // Unequal sides reveal swapped dimensions. The factor gives each channel its own step, so
    // swapped channels show too: the last pixel, i = 20, is 0x14283C, and no channel carries into
    // the next.
    std::vector<uint32_t> pixels(7 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 0x010203u);
    std::string error;
    ASSERT_TRUE(PngFile::write(path, 7, 3, pixels, error)) << error;
    int width = 0, height = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(PngFile::read(path, width, height, back, error)) << error;
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(back, pixels);
    // 7 x 4 needs 28 pixels and the vector holds 21.
    EXPECT_FALSE(PngFile::write(path, 7, 4, pixels, error)) << "the pixel count must match";
    // Cut files and a wrong signature.
    const auto size = fs::file_size(path);
    // The cuts leave an empty file, the 8 byte signature alone, a header chunk broken off inside
    // its data, and a file without its 12 byte end chunk and the last checksum byte of the chunk
    // before it.
    for (auto keep : {std::uintmax_t{0}, std::uintmax_t{8}, std::uintmax_t{20}, size - 13})
    {
        fs::copy_file(path, dir / "cut.png", fs::copy_options::overwrite_existing);
        fs::resize_file(dir / "cut.png", keep);
        EXPECT_FALSE(PngFile::read((dir / "cut.png").string(), width, height, back, error)) << keep;
    }
    fs::remove_all(dir);
}

} // namespace
