/*
 * Drives the file chooser through key and button events and checks its listing, status line and
 * painted picture, and the path the dialog hands back. Each test fills a temporary folder, sets up
 * a dialog, queues steps on a ModalDriver and then calls run, which holds the test until the
 * chooser closes. The steps therefore have to be queued before run, and the script has to end with
 * something that closes the chooser, such as Return on a usable name or Escape. The tests pass 0
 * to run to open a file, 1 to save one and 2 to choose a folder.
 */
#include <gtest/gtest.h>

#include "../support/ModalDriver.h"
#include "../support/UiaTestDoubles.h"
#include "../support/X11TestHost.h"

#include "Dialogs/FileDialog_UIA.h"
#include "Events/Keys_UIA.h"
#include "Files/FileTypeManager_GP.h"
#include "System/Message_GP.h"
#include "TestSupport.h"
#include "Windows/CursorManager_UIA.h"
#include "X11/Dialogs/FileChooser_UIA_X11.h"
#include "X11/Menus/MenuLevel_UIA_X11.h"
#include "X11/Menus/MenuTracker_UIA_X11.h"

#include <X11/keysym.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using uiatest::ModalDriver;

// Holds what the scripts share: access to the running chooser, typed text, clicks with their own
// clock, and the temporary folder the files go into.
class FileChooserX11 : public uiatest::ModalX11TestHost
{
protected:
    void SetUp() override
    {
        // The base goes first because it prepares the X side. The file types are set up before any
        // test body, since audio() and wavOnly() look up built-in types by number.
        ModalX11TestHost::SetUp();
        FileTypeManager_GP::init();
    }

    // Null while no chooser runs, so a step that may come after closing has to test it first.
    static FileChooser_UIA_X11* chooser() { return FileChooser_UIA_X11::getRunning(); }
    // Needs a running chooser, because it goes through the pointer without a check.
    static Window window() { return chooser()->getHWND(); }

    // Types printable ASCII into the chooser.
    void type(const std::string& text)
    {
        for (char c : text)
        {
            // Latin-1 key symbols have the same numbers as ASCII, so a character can be sent as
            // its own symbol. Capitals go out as the small letter with Shift: 'T' is 84, 84 - 65 +
            // 97 = 116, which is 't'. Other characters are sent without Shift.
            const bool upper = c >= 'A' && c <= 'Z';
            sender.key(window(), static_cast<KeySym>(upper ? c - 'A' + 'a' : c), upper ? ShiftMask : 0);
        }
    }

    // A click in the chooser at a point of its window (twice quickly: a
    // double click).
    void clickAt(std::int32_t x, std::int32_t y, bool twice = false)
    {
        // The event times make the difference between click and double click. A double click
        // starting at 1000 presses at 1000 and 1050, while single clicks lie 2000 apart, so that
        // two of them in a row are not taken for a pair.
        for (int i = 0; i < (twice ? 2 : 1); ++i)
        {
            send(window(), button(ButtonPress, Button1, x, y, clickTime));
            send(window(), button(ButtonRelease, Button1, x, y, clickTime + 10));
            clickTime += twice ? 50 : 2000;
        }
        // Waits until the server has processed the events sent on the host's connection; False
        // keeps events already queued there.
        XSync(host, False);
    }
    void clickCentre(const Rect& r, bool twice = false) { clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, twice); }

    // The first step of every script: the chooser shows.
    void whenShown(ModalDriver& driver, std::function<void()> step)
    {
        // Returning false has the step tried again later. The step is captured by value because
        // the driver calls it after whenShown has returned; the locals it refers to live on in the
        // test body until run is over.
        driver.until([step] {
            if (!chooser())
                return false;
            step();
            return true;
        });
    }

    // Gives the entries in the chooser's own order, with a slash after folders, so one comparison
    // checks order, filtering and kind together.
    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const FolderListing_UIA::Entry& e : chooser()->getEntries())
            out.push_back(e.folder ? e.name + "/" : e.name);
        return out;
    }

    FileTypeGroupHandle_GP audio()
    {
        FileTypeGroupHandle_GP group;
        FileTypeManager_GP::getBuiltInGroup(&group, FileTypeManager_GP::kAudioGroup);
        return group;
    }
    // Wraps the single type in a group, which leaves the filter with WAV alone and makes .wav the
    // extension added to a bare name.
    FileTypeGroupHandle_GP wavOnly()
    {
        FileTypeHandle_GP wav;
        FileTypeManager_GP::getBuiltInType(&wav, FileTypeManager_GP::kWav);
        return FileTypeGroupHandle_GP(wav);
    }

    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before a chooser can list the folder.
    void saveFile(const std::string& path) { std::ofstream(path) << "data"; }

    testsupport::TempDir dir;
    // Time stamp for the next click in milliseconds. It only moves forward, and does so
    // independently of how fast the test runs.
    Time clickTime = 1000;
};

// The typed name has a capital, a space and no extension, and has to come back as "Take one.wav"
// together with the WAV type.
TEST_F(FileChooserX11, TypingANameAndReturnSavesWithTheDefaultExtension)
{
    FileDialog_UIA dialog;
    dialog.addFileType(wavOnly());
    FileName_GP start;
    start.setFolder(dir.path());
    dialog.setInitialPath(start);
    ModalDriver driver(*app.application);
    whenShown(driver, [&] {
        EXPECT_EQ(chooser()->getFolder(), dir.path() + "/");
        type("Take one");
        sender.key(window(), XK_Return);
    });
    ASSERT_TRUE(dialog.run(1, &attached));
    EXPECT_EQ(dialog.getFileName().getFullPath(), dir.file("Take one.wav"));
    FileTypeHandle_GP wav;
    FileTypeManager_GP::getBuiltInType(&wav, FileTypeManager_GP::kWav);
    EXPECT_EQ(dialog.getFileName().getFileType(), wav);
}

TEST_F(FileChooserX11, AnExistingNameAsksAndANoKeepsTheFile)
{
    saveFile(dir.file("take.wav"));
    // Each answer gets its own dialog, handler and driver, so nothing from the No round reaches
    // the Yes round. The file exists in both.
    for (int answer : {Message_GP::answerNo, Message_GP::answerYes})
    {
        std::vector<std::string> questions;
        // The handler answers in place of a message box, so no second window takes part and the
        // question can be recorded. It is in force until the end of the loop body.
        Message_GP::ScopedHandler handler([&](const Message_GP::Box& box) {
            questions.push_back(box.text);
            EXPECT_EQ(box.defaultAnswer(), Message_GP::answerNo);
            return answer;
        });
        FileDialog_UIA dialog;
        dialog.addFileType(wavOnly());
        dialog.setInitialPath(FileName_GP(dir.file("")));
        ModalDriver driver(*app.application);
        std::string status;
        whenShown(driver, [&] {
            type("take");
            sender.key(window(), XK_Return);
        });
        driver.then([&] {
            // After a No the chooser is still open and needs the Escape, or run would not return.
            // After a Yes it may already be gone, hence both checks for null.
            status = chooser() ? chooser()->getStatus() : "closed";
            if (chooser())
                sender.key(window(), XK_Escape);
        });
        const bool saved = dialog.run(1, nullptr);
        ASSERT_EQ(questions.size(), 1u) << "asked once, by the chooser";
        EXPECT_NE(questions[0].find("take.wav already exists"), std::string::npos);
        if (answer == Message_GP::answerNo)
        {
            EXPECT_FALSE(saved);
            // A cancelled dialog must not leave the refused name behind as its result.
            EXPECT_TRUE(dialog.getFileName().getFullPath().empty());
            EXPECT_NE(status.find("kept"), std::string::npos) << status;
        }
        else
        {
            EXPECT_TRUE(saved);
            EXPECT_EQ(dialog.getFileName().getFullPath(), dir.file("take.wav"));
        }
    }
}

// Covers what the listing leaves out, how it sorts, and that a name which is not valid UTF-8
// survives from the folder to the result byte for byte.
TEST_F(FileChooserX11, TheListingFollowsNoFolderLinksAndKeepsOddNames)
{
    std::filesystem::create_directories(dir.file("Pads"));
    std::filesystem::create_directories(dir.file("basses"));
    saveFile(dir.file("b.wav"));
    saveFile(dir.file("A.WAV"));
    saveFile(dir.file("c.aif"));
    saveFile(dir.file("notes.txt"));
    saveFile(dir.file(".hidden.wav"));
    const std::string odd = "caf\xe9\xff.wav"; // not UTF-8
    saveFile(dir.file(odd));
    std::filesystem::create_directory_symlink(dir.path(), dir.file("loop"));     // a link to a folder
    // Neither of these two links ever reaches a file, so both have to be missing from the listing,
    // and looking them up must not go on forever.
    std::filesystem::create_symlink(dir.file("self1"), dir.file("self2"));        // links in a circle
    std::filesystem::create_symlink(dir.file("self2"), dir.file("self1"));
    std::filesystem::create_symlink(dir.file("b.wav"), dir.file("linked.wav"));  // a link to a file

    FileDialog_UIA dialog;
    dialog.addFileType(audio());
    dialog.setInitialPath(FileName_GP(dir.file("")));
    ModalDriver driver(*app.application);
    whenShown(driver, [&] {
        // Folders come first and case is ignored: basses stands before Pads although 'P' (80) is
        // less than 'b' (98). The odd name follows c.aif because '.' (46) is less than 'a' (97).
        // Left out are notes.txt, the hidden file, the folder link and the two circular links.
        EXPECT_EQ(names(), (std::vector<std::string>{"basses/", "Pads/", "A.WAV", "b.wav", "c.aif", odd, "linked.wav"}));
        // Into a folder with the keys and back up with Backspace.
        sender.key(window(), XK_Down);
        // Down selects the first row, basses, and Return enters it. With the name field empty
        // there, Backspace goes up a folder instead of deleting a character.
        sender.key(window(), XK_Return);
    });
    driver.then([&] {
        EXPECT_EQ(chooser()->getFolder(), dir.file("basses/"));
        EXPECT_TRUE(chooser()->getEntries().empty());
        sender.key(window(), XK_BackSpace);
    });
    driver.then([&] {
        EXPECT_EQ(chooser()->getFolder(), dir.path() + "/");
        // Typing the link's name does not enter it.
        type("loop");
        sender.key(window(), XK_Return);
    });
    driver.then([&] {
        EXPECT_EQ(chooser()->getFolder(), dir.path() + "/");
        // Rows count from 0 with the folders included: basses 0, Pads 1, A.WAV 2, b.wav 3, c.aif
        // 4, so the odd name is row 5.
        EXPECT_NE(chooser()->getStatus().find("not followed"), std::string::npos);
        // The odd name, chosen with a double click.
        clickCentre(chooser()->getRowRect(5), true);
    });
    ASSERT_TRUE(dialog.run(0, nullptr));
    EXPECT_EQ(dialog.getFileName().getFullPath(), dir.file(odd)) << "the bytes as they are";
}

TEST_F(FileChooserX11, TheFilterListIsAMenuAndFiltersIgnoreCase)
{
    saveFile(dir.file("one.WAV"));
    saveFile(dir.file("two.Aiff"));
    saveFile(dir.file("three.aif"));
    FileDialog_UIA dialog;
    dialog.addFileType(audio());
    dialog.setInitialPath(FileName_GP(dir.file("")));
    ModalDriver driver(*app.application);
    whenShown(driver, [&] {
        EXPECT_EQ(chooser()->getFilterLine(), 0u);
        EXPECT_EQ(names(), (std::vector<std::string>{"one.WAV", "three.aif", "two.Aiff"}));
        clickCentre(chooser()->getTypeRect());
    });
    // The menu runs inside the chooser's loop: the AIFF line, third.
    driver.until([&] {
        // Null until the menu has opened, so the step repeats. The keys then go to the menu's
        // window, not to the chooser's.
        MenuTracker_UIA_X11* menu = MenuTracker_UIA_X11::getActive();
        if (!menu)
            return false;
        EXPECT_EQ(menu->getLevel(0).getRowCount(), 3);
        EXPECT_EQ(menu->getLevel(0).getRows()[0].item.state & MenuItem_UIA::checked, MenuItem_UIA::checked);
        // The first Down only reaches row 0, so it takes three to arrive at row 2.
        for (KeySym k : {XK_Down, XK_Down, XK_Down, XK_Return})
            sender.key(menu->getLevelWindow(0), k);
        return true;
    });
    driver.until([&] {
        // Waits for the menu to be gone before it reads the filter. one.WAV has then left the
        // list, and two.Aiff stays in spite of its capital.
        if (MenuTracker_UIA_X11::getActive())
            return false;
        EXPECT_EQ(chooser()->getFilterLine(), 2u);
        EXPECT_EQ(names(), (std::vector<std::string>{"three.aif", "two.Aiff"}));
        sender.key(window(), XK_Escape);
        return true;
    });
    EXPECT_FALSE(dialog.run(0, nullptr));
}

TEST_F(FileChooserX11, OpenNeedsAnExistingFileAndTriesTheDefaultExtension)
{
    saveFile(dir.file("kick.wav"));
    FileDialog_UIA dialog;
    dialog.addFileType(audio());
    dialog.setInitialPath(FileName_GP(dir.file("")));
    ModalDriver driver(*app.application);
    whenShown(driver, [&] {
        type("snare");
        sender.key(window(), XK_Return);
    });
    driver.then([&] {
        ASSERT_NE(chooser(), nullptr) << "still open";
        EXPECT_NE(chooser()->getStatus().find("snare was not found"), std::string::npos);
        // Exactly five, one for each letter of "snare". A sixth would find the name empty and move
        // up to the parent folder.
        for (int i = 0; i < 5; ++i)
            sender.key(window(), XK_BackSpace);
        type("kick");
        sender.key(window(), XK_Return);
    });
    ASSERT_TRUE(dialog.run(0, nullptr));
    // There is no file called plain "kick"; the default extension has to be tried to find this
    // one.
    EXPECT_EQ(dialog.getFileName().getFullPath(), dir.file("kick.wav"));
}

TEST_F(FileChooserX11, AFolderThatCannotBeReadIsReportedAndLeftWhereItWas)
{
    std::filesystem::create_directories(dir.file("gone"));
    std::filesystem::create_directories(dir.file("locked"));
    chmod(dir.file("locked").c_str(), 0);
    // Permission bits do not stop the superuser, so the steps for the locked folder are left out
    // when the test runs as root.
    const bool asRoot = geteuid() == 0; // the superuser reads every folder
    FileDialog_UIA dialog;
    dialog.setInitialPath(FileName_GP(dir.file("")));
    ModalDriver driver(*app.application);
    whenShown(driver, [&] {
        // Removed while the chooser shows it.
        std::filesystem::remove(dir.file("gone"));
        // The chooser still shows the listing read before the removal, where row 0 is gone and row
        // 1 is locked.
        clickCentre(chooser()->getRowRect(0), true);
    });
    driver.then([&] {
        EXPECT_EQ(chooser()->getFolder(), dir.path() + "/");
        EXPECT_NE(chooser()->getStatus().find("Cannot open gone"), std::string::npos) << chooser()->getStatus();
        if (!asRoot)
        {
            type("locked");
            sender.key(window(), XK_Return);
        }
    });
    driver.then([&] {
        if (!asRoot)
        {
            EXPECT_EQ(chooser()->getFolder(), dir.path() + "/");
            EXPECT_NE(chooser()->getStatus().find("Cannot open locked"), std::string::npos);
        }
        sender.key(window(), XK_Escape);
    });
    EXPECT_FALSE(dialog.run(0, nullptr));
    // Gives the folder its permissions back so that it can be read and cleaned up. The checks
    // above are EXPECTs, so a failure there still gets here.
    chmod(dir.file("locked").c_str(), 0755);
}

TEST_F(FileChooserX11, FolderModeChoosesTheSelectedFolderOrTheOneShown)
{
    std::filesystem::create_directories(dir.file("Loops/Drums"));
    saveFile(dir.file("Loops/file.wav"));
    for (bool selectOne : {true, false})
    {
        FileDialog_UIA dialog;
        FileName_GP start;
        start.setFolder(dir.file("Loops"));
        dialog.setInitialPath(start);
        ModalDriver driver(*app.application);
        whenShown(driver, [&] {
            EXPECT_EQ(names(), (std::vector<std::string>{"Drums/"})) << "folders only";
            if (selectOne)
                sender.key(window(), XK_Down);
            // OK takes the selected folder if there is one, here Loops/Drums, and otherwise the
            // folder being shown. Both results end in a slash.
            clickCentre(chooser()->getOkRect());
        });
        ASSERT_TRUE(dialog.run(2, nullptr)) << selectOne;
        EXPECT_EQ(dialog.getFileName().getFolder(), selectOne ? dir.file("Loops/Drums/") : dir.file("Loops/"));
    }
}

TEST_F(FileChooserX11, ALongPathIsSavedWholeAndTheScreenShowsThePicture)
{
    // Two folder names of 120 and a file name of 100 plus ".wav" make 120 + 1 + 120 + 1 + 104 =
    // 346 characters before the temporary folder's own path, while each single name stays below
    // the usual limit of 255.
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    std::filesystem::create_directories(dir.file(deep));
    FileDialog_UIA dialog;
    dialog.addFileType(wavOnly());
    dialog.setInitialPath(FileName_GP(dir.file("")));
    // Starting at 1000 keeps every number at four digits, so each name, such as file1000.wav, has
    // 12 characters. The Backspace count further down relies on that.
    for (int i = 0; i < 300; ++i)
        saveFile(dir.file("file" + std::to_string(1000 + i) + ".wav"));
    ModalDriver driver(*app.application);
    whenShown(driver, [&] {
        // Many files: the list scrolls to the selection.
        sender.key(window(), XK_Page_Down);
        sender.key(window(), XK_Page_Down);
    });
    // An empty step gives the chooser one more turn to handle the keys and paint before its pixels
    // are read.
    driver.then([] {});
    driver.then([&] {
        EXPECT_GT(chooser()->getFirstRow(), 0);
        EXPECT_GE(chooser()->getSelected(), chooser()->getFirstRow());
        EXPECT_LT(chooser()->getSelected(), chooser()->getFirstRow() + chooser()->getVisibleRows());
        const Picture_UIA& picture = chooser()->getPicture();
        const std::vector<std::uint32_t> shown = readPixels(window(), FileChooser_UIA_X11::width,
                                                            FileChooser_UIA_X11::height);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(picture.getWidth() * picture.getHeight()));
        int wrong = 0;
        // Only the 24 colour bits are compared, as the picture keeps something in the top byte.
        // Counting the differences gives one failure instead of one for each pixel.
        for (std::size_t i = 0; i < shown.size(); ++i)
            wrong += shown[i] != (picture.getPixels()[i] & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
        // Selecting a file puts its name into the field, so it has to be deleted before the long
        // path is typed.
        ASSERT_EQ(chooser()->getName().size(), 12u) << "the selected file's name";
        for (int i = 0; i < 12; ++i)
            sender.key(window(), XK_BackSpace);
        type(deep + "/" + std::string(100, 'f'));
        sender.key(window(), XK_Return);
    });
    ASSERT_TRUE(dialog.run(1, nullptr));
    EXPECT_EQ(dialog.getFileName().getFullPath(), dir.file(deep + "/" + std::string(100, 'f') + ".wav"));
    EXPECT_GT(dialog.getFileName().getFullPath().size(), 340u);
}

} // namespace
