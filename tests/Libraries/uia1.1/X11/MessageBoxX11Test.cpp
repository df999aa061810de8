/*
 * Runs message boxes on an X display and checks their text, look, keyboard and mouse answers and
 * owner window, and the cases in which no box may appear. A test queues steps on a ModalDriver and
 * then calls Message_GP::show, which returns only once a step has answered the box. Where no box
 * can be shown, show has to return the default answer and write title and text to standard error.
 * The fixture starts the library for each test, since that installs the handler that turns
 * messages into boxes. Painted text is compared by its ink, cut free of its position.
 */
#include <gtest/gtest.h>

#include "../support/ModalDriver.h"
#include "../support/UiaTestDoubles.h"
#include "../support/X11TestHost.h"

#include "AEffGUIEditor.h"
#include "Dialogs/FileDialog_UIA.h"
#include "Dialogs/MessageBoxHandler_UIA.h"
#include "Dialogs/MessageBox_UIA.h"
#include "Files/FileTypeManager_GP.h"
#include "GDI/GlyphSet_UIA.h"
#include "Init_UIA.h"
#include "Menus/HPopupMenu_UIA.h"
#include "ScopedEnv.h"
#include "Streams/SafeFileStorage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"
#include "TestSupport.h"
#include "Windows/VSTWindow_UIA.h"
#include "X11/Dialogs/FileChooser_UIA_X11.h"
#include "X11/GDI/SystemFont_UIA_X11.h"
#include "X11/Menus/MenuTracker_UIA_X11.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using uiatest::ModalDriver;

// The ink of a text (dark pixels), cut to its bounding box: one string per
// row, '#' for ink.
using Ink = std::vector<std::string>;

// All three channels have to be below 0x60, so pale smoothed edges do not count, and neither does
// the focus frame's 0x3465A4, whose green is 0x65.
bool isInk(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
}

// The ink inside r of a picture `width` pixels wide, and where its box lies.
Ink inkIn(const std::vector<std::uint32_t>& pixels, std::int32_t width, const Rect& r, Rect* box = nullptr)
{
    // Starts inside out, with left at r.right, so the first ink pixel sets all four sides. Right
    // and bottom are exclusive: ink in columns 12 to 14 gives left 12 and right 15. Without ink
    // the box stays inside out, the loops below do not run and the result is empty.
    Rect found{r.right, r.bottom, r.left, r.top};
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x)
            if (isInk(pixels[static_cast<std::size_t>(y * width + x)]))
                found = Rect{std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                             std::max(found.bottom, y + 1)};
    Ink out;
    // Copies only the found box, so the same text gives equal results wherever it was painted.
    for (std::int32_t y = found.top; y < found.bottom; ++y)
    {
        std::string row;
        for (std::int32_t x = found.left; x < found.right; ++x)
            row.push_back(isInk(pixels[static_cast<std::size_t>(y * width + x)]) ? '#' : '.');
        out.push_back(row);
    }
    if (box)
        *box = found;
    return out;
}

// How the font writes a text, in the same form.
Ink inkOf(const GlyphSet_UIA& glyphs, const std::string& text)
{
    // Leaves 2 pixels free on each side, so strokes reaching a little beyond the measured cell are
    // not cut off.
    const std::int32_t width = glyphs.measure(text) + 4;
    const std::int32_t height = glyphs.getHeight() + 4;
    Picture_UIA picture;
    picture.allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), true);
    // Black on opaque white gives isInk a clear contrast, whatever colours the box itself uses.
    picture.fillRect(0, 0, width, height, 0xFFFFFFFF);
    glyphs.draw(picture, 2, 2, text, 0xFF000000);
    // Works on a copy without the top byte, the same form in which pixels come back from the
    // screen.
    std::vector<std::uint32_t> pixels(picture.getPixels(), picture.getPixels() + width * height);
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return inkIn(pixels, width, Rect{0, 0, width, height});
}

// Starts and stops the library around each test and offers the scripts access to the box on the
// screen.
class MessageBoxX11 : public uiatest::ModalX11TestHost
{
protected:
    void SetUp() override
    {
        ModalX11TestHost::SetUp();
        // A skip or fatal failure in the base only leaves the base's SetUp, so it has to be asked
        // for here before the library is started without a display.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The library as the plug-in starts it: the message box handler
        // comes with it.
        ASSERT_TRUE(Init_UIA());
        // The title outlives a single test, so it is kept and put back in TearDown. The tests need
        // a known one for the caption and for the lines on standard error.
        savedTitle = Message_GP::getTitle();
        Message_GP::setTitle("Ostrune");
    }

    void TearDown() override
    {
        // A skipped test did not get as far as Init_UIA, so there is nothing to stop. Otherwise
        // the library stops before the base takes down the X side, in the reverse order of SetUp.
        if (!IsSkipped())
        {
            Message_GP::setTitle(savedTitle.c_str());
            Exit_UIA();
        }
        ModalX11TestHost::TearDown();
    }

    // Null while no box is shown. window(), screen() and clickButton() go through it unchecked and
    // belong in steps where a box is up.
    static MessageBox_UIA* box() { return MessageBox_UIA::getShown(); }
    static Window window() { return box()->getHWND(); }

    // The first step of a script: the box is on the screen.
    void whenShown(ModalDriver& driver, std::function<void()> step)
    {
        // Waiting for the first paint as well matters, because a box can exist before there is
        // anything on the screen to read.
        driver.until([step] {
            if (!box() || box()->getPaintCount() == 0)
                return false;
            step();
            return true;
        });
    }

    std::vector<std::uint32_t> screen()
    {
        return readPixels(window(), box()->getSize().width, box()->getSize().height);
    }

    void clickAt(Window w, std::int32_t x, std::int32_t y)
    {
        send(w, button(ButtonPress, Button1, x, y, clickTime));
        send(w, button(ButtonRelease, Button1, x, y, clickTime + 10));
        // Keeps separate clicks 2 seconds apart, too far for a double click.
        clickTime += 2000;
        XSync(host, False);
    }
    void clickButton(int index)
    {
        // Buttons count from 0 at the left, so on a Yes/No box 0 is Yes and 1 is No.
        const Rect r = box()->getButtonRect(index);
        clickAt(window(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    Window transientFor(Window w)
    {
        // Stays None when the window has no such hint, which lets a test tell a missing owner from
        // a wrong one.
        Window owner = None;
        return XGetTransientForHint(host, w, &owner) ? owner : None;
    }

    std::string savedTitle;
    Time clickTime = 1000;
};

TEST_F(MessageBoxX11, ABoxShowsItsTitleTextAndButtonsOnTheScreen)
{
    const std::string wrapped =
        "The preset was saved by a newer version of Ostrune and cannot be read completely; parts of the sound "
        "may differ from what was stored.";
    // The message has an empty line in the middle, which must be kept, and a line break at the
    // end, which must not add a line.
    const std::string text = "Failure: SibrantMixer::setChunk()\nHeader = BWKRmixV9.9\n\n" + wrapped + "\n";
    ModalDriver driver(*app.application);
    whenShown(driver, [&] {
        const GlyphSet_UIA& glyphs = SystemFont_UIA_X11::get(ours());
        ASSERT_FALSE(glyphs.isEmpty());
        // A dialog window of its own, captioned with the title.
        char* name = nullptr;
        // Xlib allocates the name and the property data below, and both have to be released with
        // XFree.
        ASSERT_TRUE(XFetchName(host, window(), &name));
        EXPECT_STREQ(name, "Ostrune");
        XFree(name);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(host, window(), XInternAtom(host, "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                                     XA_ATOM, &type, &format, &count, &after, &data),
                  Success);
        ASSERT_EQ(count, 1u);
        // Xlib delivers 32-bit properties as an array of longs, the size of an Atom, so the data
        // is read through an Atom pointer and not as four bytes.
        EXPECT_EQ(reinterpret_cast<Atom*>(data)[0], XInternAtom(host, "_NET_WM_WINDOW_TYPE_DIALOG", False));
        XFree(data);

        // The lines: the message's own, the long one wrapped at spaces, no
        // empty line at the end.
        const std::vector<std::string>& lines = box()->getLines();
        // Two lines, the empty one and at least two from the wrapped sentence. A smaller count
        // would make the indexes below invalid, hence ASSERT.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], "Failure: SibrantMixer::setChunk()");
        EXPECT_EQ(lines[1], "Header = BWKRmixV9.9");
        EXPECT_EQ(lines[2], "");
        std::string joined;
        // The wrapped part starts at index 3. Joined again with single spaces it must equal the
        // original sentence, which shows that no word was lost, doubled or split.
        for (std::size_t i = 3; i < lines.size(); ++i)
        {
            EXPECT_LE(glyphs.measure(lines[i]), 440) << lines[i];
            EXPECT_FALSE(lines[i].empty());
            joined += (i > 3 ? " " : "") + lines[i];
        }
        EXPECT_EQ(joined, wrapped);

        // What is on the screen is the box's picture, and in it every line
        // reads as the font writes it, where the box put it.
        const std::vector<std::uint32_t> shown = screen();
        const Picture_UIA& picture = box()->getPicture();
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(picture.getWidth() * picture.getHeight()));
        // Compares screen and picture pixel by pixel without the top byte. The ink checks that
        // follow then speak for both.
        int wrong = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            wrong += shown[i] != (picture.getPixels()[i] & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
        const std::int32_t width = box()->getSize().width;
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            if (lines[i].empty())
                continue;
            Rect r = box()->getLineRect(i);
            r.bottom += 2; // room for the strokes below the line's cell
            EXPECT_EQ(inkIn(shown, width, r), inkOf(glyphs, lines[i])) << lines[i];
        }

        // Yes, No, Cancel from left to right, each labelled and centred in
        // its button; Cancel, the default, has the focus frame.
        ASSERT_EQ(box()->getButtonCount(), 3);
        const char* labels[] = {"Yes", "No", "Cancel"};
        for (int i = 0; i < 3; ++i)
        {
            const Rect r = box()->getButtonRect(i);
            if (i > 0)
            {
                EXPECT_GE(r.left, box()->getButtonRect(i - 1).right);
            }
            EXPECT_LE(r.bottom, box()->getSize().height);
            // Cuts 2 pixels from each side to keep the button's edge out of the label's ink.
            Rect inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            Rect ink;
            EXPECT_EQ(inkIn(shown, width, inside, &ink), inkOf(glyphs, labels[i])) << labels[i];
            // Compares the sums of the edges, which are twice the centres, to avoid halves. A
            // difference of 3 means the label may be 1.5 pixels off centre.
            EXPECT_LE(std::abs((ink.left + ink.right) - (r.left + r.right)), 3) << labels[i];
            // One pixel in the middle of the button's top edge is enough to see the frame colour.
            const std::uint32_t edge = shown[static_cast<std::size_t>(r.top * width + (r.left + r.right) / 2)];
            // Checks both ways: Cancel must have the focus colour, and Yes and No must not.
            EXPECT_EQ(edge == 0x3465A4, i == 2) << labels[i];
        }
        EXPECT_EQ(box()->getFocused(), 2);
        // Ends the box. Without an answer from the script, show would not return.
        sender.key(window(), XK_Escape);
    });
    EXPECT_EQ(Message_GP::show(text.c_str(), Message_GP::buttonsYesNoCancel, Message_GP::answerCancel),
              Message_GP::answerCancel);
    // Proves that the whole script ran; otherwise the checks inside the step could have been left
    // out unnoticed.
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(box(), nullptr);
}

TEST_F(MessageBoxX11, KeysAnswerTheFocusedButtonAndEscapeTheCancellingOne)
{
    struct Key
    {
        KeySym sym;
        // Modifier mask sent along with the key, such as ShiftMask for Shift+Tab.
        unsigned int state;
    };
    struct Case
    {
        const char* what;
        int buttons;
        int defaultAnswer;
        std::vector<Key> keys;
        int expected;
    };
    // With answerNone as the default the first button has the focus. Moving the focus wraps at
    // both ends: Shift+Tab from Yes (0) lands on Cancel (2), and two Rights from Retry (1) go to
    // Ignore (2) and then Abort (0). Where possible the expected answer differs from the default,
    // so a key that does nothing would show.
    const Case cases[] = {
        {"Enter answers the default", Message_GP::buttonsYesNo, Message_GP::answerNo, {{XK_Return, 0}},
         Message_GP::answerNo},
        {"keypad Enter too", Message_GP::buttonsYesNoCancel, Message_GP::answerCancel, {{XK_KP_Enter, 0}},
         Message_GP::answerCancel},
        {"Space too", Message_GP::buttonsOkCancel, Message_GP::answerNone, {{XK_space, 0}}, Message_GP::answerOk},
        {"Escape on Yes/No answers No", Message_GP::buttonsYesNo, Message_GP::answerNo, {{XK_Escape, 0}},
         Message_GP::answerNo},
        {"even when Yes is the default", Message_GP::buttonsYesNo, Message_GP::answerNone, {{XK_Escape, 0}},
         Message_GP::answerNo},
        {"Escape answers Cancel", Message_GP::buttonsYesNoCancel, Message_GP::answerNone, {{XK_Escape, 0}},
         Message_GP::answerCancel},
        {"Escape on Retry/Cancel", Message_GP::buttonsRetryCancel, Message_GP::answerRetry, {{XK_Escape, 0}},
         Message_GP::answerCancel},
        {"Escape without a cancelling button: the default", Message_GP::buttonsAbortRetryIgnore,
         Message_GP::answerIgnore, {{XK_Escape, 0}}, Message_GP::answerIgnore},
        {"Escape on OK", Message_GP::buttonsOk, Message_GP::answerNone, {{XK_Escape, 0}}, Message_GP::answerOk},
        {"Left moves the focus", Message_GP::buttonsYesNo, Message_GP::answerNo, {{XK_Left, 0}, {XK_Return, 0}},
         Message_GP::answerYes},
        {"Tab moves it on", Message_GP::buttonsYesNoCancel, Message_GP::answerNone,
         {{XK_Tab, 0}, {XK_Tab, 0}, {XK_Return, 0}}, Message_GP::answerCancel},
        {"Shift+Tab goes back round", Message_GP::buttonsYesNoCancel, Message_GP::answerNone,
         {{XK_Tab, ShiftMask}, {XK_Return, 0}}, Message_GP::answerCancel},
        {"Right goes round", Message_GP::buttonsAbortRetryIgnore, Message_GP::answerRetry,
         {{XK_Right, 0}, {XK_Right, 0}, {XK_Return, 0}}, Message_GP::answerAbort},
    };
    for (const Case& c : cases)
    {
        ModalDriver driver(*app.application);
        int focusedFirst = -1;
        whenShown(driver, [&] {
            // Read before any key is sent, as Tab and the arrows move the focus. It stays -1 if
            // the script never runs.
            focusedFirst = box()->getFocused();
            for (const Key& k : c.keys)
                sender.key(window(), k.sym, k.state);
        });
        // Works out the default button from the same arguments without showing anything, to
        // compare with the focus the box really had.
        const Message_GP::Box expectedBox = Message_GP::makeBox("Question?", c.buttons, c.defaultAnswer);
        EXPECT_EQ(Message_GP::show("Question?", c.buttons, c.defaultAnswer), c.expected) << c.what;
        EXPECT_EQ(focusedFirst, expectedBox.defaultButton) << c.what << ": the default has the focus";
        EXPECT_TRUE(driver.done()) << c.what;
        EXPECT_EQ(box(), nullptr) << c.what;
    }
}

// The default is No in the first box while the script clicks Yes, so the answer can only come from
// the click.
TEST_F(MessageBoxX11, AClickAnswersTheButtonItWasPressedAndReleasedOnAndTheCloseBoxCancels)
{
    ModalDriver driver(*app.application);
    bool stillShown = false;
    whenShown(driver, [&] {
        // Pressed on Yes, released on No: nothing is answered.
        const Rect yes = box()->getButtonRect(0);
        const Rect no = box()->getButtonRect(1);
        // A button answers only if press and release both fall on it. Here each half falls on a
        // different button.
        send(window(), button(ButtonPress, Button1, (yes.left + yes.right) / 2, yes.top + 4, clickTime));
        send(window(), button(ButtonRelease, Button1, (no.left + no.right) / 2, no.top + 4, clickTime + 10));
        clickTime += 2000;
        XSync(host, False);
    });
    driver.then([&] {
        // Looked at one step later, when the box has had its turn to handle the stray click. A
        // real click on Yes then ends it.
        stillShown = box() != nullptr;
        clickButton(0);
    });
    EXPECT_EQ(Message_GP::show("Replace it?", Message_GP::buttonsYesNo, Message_GP::answerNo),
              Message_GP::answerYes);
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(driver.done());

    ModalDriver closing(*app.application);
    // Asking the window to close counts as the cancelling answer, here No, although Yes is the
    // default when none is named.
    whenShown(closing, [&] { sender.closeBox(window()); });
    EXPECT_EQ(Message_GP::show("Replace it?", Message_GP::buttonsYesNo, Message_GP::answerNone),
              Message_GP::answerNo);
    EXPECT_TRUE(closing.done());
}

TEST_F(MessageBoxX11, ABoxOfTheEditorIsTransientForTheHostsWindow)
{
    // An editor with nothing of its own, just enough to give the window one.
    class TestEditor : public AEffGUIEditor
    {
    public:
        TestEditor()
            : AEffGUIEditor(nullptr)
        {
        }
    } editor;
    // This variable hides the fixture's window(), which is why the steps below write
    // this->window() for the box.
    VSTWindow_UIA window;
    VSTWindowParams p;
    // parentGiven goes with hostWindow, which puts the editor's window inside the host's window.
    p.flags = WindowParams::sizeGiven | WindowParams::clientSize | WindowParams::parentGiven;
    p.right = 120;
    p.bottom = 90;
    p.hostWindow = parent;
    p.editor = &editor;
    ASSERT_TRUE(window.create(p));
    ModalDriver driver(*app.application);
    Window owner = None;
    whenShown(driver, [&] {
        // The hint has to be read while the box exists; the Return afterwards closes it.
        owner = transientFor(this->window());
        sender.key(this->window(), XK_Return);
    });
    EXPECT_EQ(Message_GP::show("Cannot open the file.", Message_GP::buttonsOk, Message_GP::answerNone),
              Message_GP::answerOk);
    EXPECT_EQ(owner, parent) << "the host's top-level window, never the editor window inside it";
    window.destroy();
}

// Goes the whole way of a save over an existing file: chooser, question, No, question again, Yes,
// and then writing through the storage. Unlike in the chooser's own tests, no handler stands in,
// so the question is a real box.
TEST_F(MessageBoxX11, AnOverwriteQuestionOfTheChooserShowsAndAYesSavesOverTheFile)
{
    FileTypeManager_GP::init();
    testsupport::TempDir dir;
    const std::string target = dir.file("take.wav");
    std::ofstream(target) << "old take";
    FileTypeHandle_GP wav;
    FileTypeManager_GP::getBuiltInType(&wav, FileTypeManager_GP::kWav);
    FileDialog_UIA dialog;
    dialog.addFileType(FileTypeGroupHandle_GP(wav));
    dialog.setInitialPath(FileName_GP(dir.file("")));

    const auto chooser = [] { return FileChooser_UIA_X11::getRunning(); };
    ModalDriver driver(*app.application);
    driver.until([&] {
        if (!chooser())
            return false;
        // Small letters only, so each character can be sent as its own key symbol without Shift.
        for (char c : std::string("take"))
            sender.key(chooser()->getHWND(), static_cast<KeySym>(c));
        sender.key(chooser()->getHWND(), XK_Return);
        return true;
    });
    // The question, over the chooser, with No the default: No keeps the
    // file and the chooser open.
    std::vector<std::string> lines;
    Window owner = None;
    int focused = -1;
    whenShown(driver, [&] {
        // Copied out of the box, because it is gone by the time the checks after run look at them.
        lines = box()->getLines();
        owner = transientFor(window());
        focused = box()->getFocused();
        clickButton(1);
    });
    std::string status;
    driver.until([&] {
        // The box has to be gone and the chooser still there before the status is read. The name
        // is still in the field, so another Return asks the same question again.
        if (box() || !chooser())
            return false;
        status = chooser()->getStatus();
        sender.key(chooser()->getHWND(), XK_Return);
        return true;
    });
    // Asked again, Yes.
    whenShown(driver, [&] { clickButton(0); });
    ASSERT_TRUE(dialog.run(1, nullptr));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(lines, (std::vector<std::string>{"take.wav already exists.", "Do you want to replace it?"}));
    EXPECT_NE(owner, None);
    // Index 1 is the second button from the left.
    EXPECT_EQ(focused, 1) << "No";
    EXPECT_NE(status.find("kept"), std::string::npos) << status;
    ASSERT_EQ(dialog.getFileName().getFullPath(), target);

    // Writes to the name the dialog gave back. After the commit the file must hold the new text
    // and nothing of the old.
    SafeFileStorage_GP storage;
    ASSERT_TRUE(storage.open(dialog.getFileName()));
    Stream_GP stream(&storage);
    stream.writeString("new take");
    ASSERT_TRUE(storage.commit());
    std::ifstream in(target, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searches for the words instead of comparing the whole file, so anything writeString adds
    // around the characters does not matter.
    EXPECT_EQ(saved.find("old take"), std::string::npos);
    EXPECT_NE(saved.find("new take"), std::string::npos);
}

TEST_F(MessageBoxX11, ATestsHandlerWinsAndAfterTheLibraryStopsBoxesGoToStandardError)
{
    {
        // Starts as true, so it can only end up false if the handler ran and saw no box.
        bool boxShown = true;
        Message_GP::ScopedHandler mine([&](const Message_GP::Box&) {
            boxShown = box() != nullptr;
            return static_cast<int>(Message_GP::answerRetry);
        });
        // The handler says Retry while the default is Cancel, so the result shows which of the two
        // answered.
        EXPECT_EQ(Message_GP::show("Try again?", Message_GP::buttonsRetryCancel, Message_GP::answerCancel),
                  Message_GP::answerRetry);
        EXPECT_FALSE(boxShown);
    }
    // The test's handler gone, the library's dialog is back.
    ModalDriver driver(*app.application);
    whenShown(driver, [&] { sender.key(window(), XK_Return); });
    EXPECT_EQ(Message_GP::show("Try again?", Message_GP::buttonsRetryCancel, Message_GP::answerCancel),
              Message_GP::answerCancel);
    EXPECT_TRUE(driver.done());

    // Stopping the library takes its handler away. The same question then only prints "title:
    // text" and returns its default.
    Exit_UIA();
    const std::size_t windows = Display_UIA_X11::get()->getWindowCount();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Message_GP::show("Try again?", Message_GP::buttonsRetryCancel, Message_GP::answerCancel),
              Message_GP::answerCancel);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ostrune: Try again?\n");
    // An equal window count before and after shows that no box was created on the connection,
    // which is still open.
    EXPECT_EQ(Display_UIA_X11::get()->getWindowCount(), windows);
    // TearDown calls Exit_UIA once more, so the library has to be running again by then.
    ASSERT_TRUE(Init_UIA());
}

// Counts the requests our connection sends from threads other than the
// test's.
std::atomic<int> foreignRequests{0};
// Set before the hook is installed and before a worker starts, so the hook only ever reads a
// settled value.
std::thread::id testThread;

// Xlib calls this after its functions on the display it was set for, on whichever thread made the
// call. That is why the counter is atomic.
int countForeign(Display*)
{
    if (std::this_thread::get_id() != testThread)
        foreignRequests.fetch_add(1);
    return 0;
}

TEST_F(MessageBoxX11, ABoxFromAnotherThreadAnswersItsDefaultWithoutTouchingTheDisplay)
{
    Display* d = ours();
    ASSERT_NE(d, nullptr);
    // The counter is cleared here too, as it is shared by the whole process and not part of the
    // fixture.
    testThread = std::this_thread::get_id();
    foreignRequests = 0;
    const std::size_t windows = Display_UIA_X11::get()->getWindowCount();
    XSetAfterFunction(d, &countForeign);
    int answer = -1;
    testing::internal::CaptureStderr();
    std::thread worker([&] {
        answer = Message_GP::show("Failure: SibrantTape::setChunk()", Message_GP::buttonsYesNo, Message_GP::answerNo);
    });
    // The test's thread waits here and handles no events, so a box that needed it would never be
    // answered. Joining first also makes answer readable without a lock.
    worker.join();
    const std::string err = testing::internal::GetCapturedStderr();
    // Removes the hook before the connection is closed further down.
    XSetAfterFunction(d, nullptr);
    EXPECT_EQ(answer, Message_GP::answerNo);
    EXPECT_EQ(err, "Ostrune: Failure: SibrantTape::setChunk()\n");
    EXPECT_EQ(foreignRequests.load(), 0);
    EXPECT_EQ(Display_UIA_X11::get()->getWindowCount(), windows);

    // Without any window of ours the thread opens no connection either.
    attached.detach();
    // With the last window of ours detached the connection is closed, and the message from the
    // second thread must not open a new one.
    ASSERT_EQ(Display_UIA_X11::get(), nullptr);
    testing::internal::CaptureStderr();
    std::thread late([&] {
        answer = Message_GP::show("Out of memory", Message_GP::buttonsOk, Message_GP::answerNone);
    });
    late.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ostrune: Out of memory\n");
    EXPECT_EQ(answer, Message_GP::answerOk);
    EXPECT_EQ(Display_UIA_X11::get(), nullptr);
}

TEST_F(MessageBoxX11, TheGuiThreadOpensTheDisplayForABoxAndWithoutOneGetsTheDefault)
{
    // No window of ours left: the box opens the connection for itself and
    // closes it afterwards.
    attached.detach();
    ASSERT_EQ(Display_UIA_X11::get(), nullptr);
    ModalDriver driver(*app.application);
    whenShown(driver, [&] { sender.key(window(), XK_Escape); });
    // The default is Yes and Escape gives Cancel, so the answer proves that a box was really
    // shown.
    EXPECT_EQ(Message_GP::show("Save changes?", Message_GP::buttonsYesNoCancel, Message_GP::answerYes),
              Message_GP::answerCancel);
    EXPECT_TRUE(driver.done());
    // The box was the only reason for the connection, so it has to be closed again with it.
    EXPECT_EQ(Display_UIA_X11::get(), nullptr);

    // No display at all: standard error and the default.
    {
        // Takes DISPLAY out of the environment until the end of this block, so no connection can
        // be opened.
        ScopedEnv noDisplay("DISPLAY", nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Message_GP::show("Save changes?", Message_GP::buttonsYesNoCancel, Message_GP::answerNo),
                  Message_GP::answerNo);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ostrune: Save changes?\n");
        EXPECT_EQ(Display_UIA_X11::get(), nullptr);
    }
}

TEST_F(MessageBoxX11, WhileAPopupMenuHoldsTheInputABoxGetsTheDefault)
{
    // Nobody could answer a box while the menu's grabs hold the pointer and
    // the keyboard: it answers at once.
    HPopupMenu_UIA menu;
    menu.create();
    menu.insertItem(-1, "Load", 1, 0, 0);
    ModalDriver driver(*app.application);
    // A box shown all the same is closed in the end, not left hanging.
    driver.tickLimit = 100;
    // If a box did open, show would wait inside the step below and the menu with it. Closing the
    // box lets the test fail instead of hanging.
    driver.onRunaway = [] {
        if (box())
            box()->close();
    };
    int answer = -1;
    std::string err;
    driver.until([&] {
        MenuTracker_UIA_X11* tracker = MenuTracker_UIA_X11::getActive();
        // The menu's window may come later than the tracker itself, and the Escape below needs it.
        if (!tracker || tracker->getLevelWindow(0) == None)
            return false;
        // Captures only around the call, so output from the menu does not get into the comparison.
        testing::internal::CaptureStderr();
        // Called from within the menu's own loop, while its grabs are in force. It has to return
        // without waiting for an event.
        answer = Message_GP::show("Cannot load.", Message_GP::buttonsOkCancel, Message_GP::answerCancel);
        err = testing::internal::GetCapturedStderr();
        // Closes the menu, which makes track below return with noCommand.
        sender.key(tracker->getLevelWindow(0), XK_Escape);
        return true;
    });
    Point at{10, 10};
    // Holds the test until the menu closes; the step above runs during this call.
    EXPECT_EQ(menu.track(nullptr, &attached, false, &at), HPopupMenu_UIA::noCommand);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(answer, Message_GP::answerCancel);
    EXPECT_EQ(err, "Ostrune: Cannot load.\n");
}

} // namespace
