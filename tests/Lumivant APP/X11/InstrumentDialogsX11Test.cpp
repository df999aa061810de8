// The instrument's dialogs and popup lists through the shell, with the
// editor open in a host window under the X server: scans and sample loads
// run behind the progress dialog, the lists pop up and are chosen from with
// the keyboard, the options and about dialogs are driven with clicks, the
// choosers answer what the user chose, and the host's calls that reach the
// instrument while a dialog is modal do no harm.

#include "DialogTestHost.h"
#include "OpenerOnPath.h"
#include "ScriptedFileDialog.h"
#include "TemporaryHome.h"
#include "TestInstance.h"
#include "WavFile.h"

#include "Controls/ButtonMenu_KGL.h"
#include "Form_KGL.h"
#include "InterfaceBase_AB.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "Menus/PopupMenu_KGL.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SibrantSynthesizer.h"
#include "System/Registry_GP.h"
#include "X11/Menus/MenuLevel_UIA_X11.h"
#include "X11/Menus/MenuTracker_UIA_X11.h"
#include "forms/Sibrant/AboutDialog.h"
#include "forms/Sibrant/OptionsDialog.h"
#include "framework/FilePopupSelector.h"

#include <X11/keysym.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using uiatest::ModalDriver;

void touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "not a preset";
}

std::string numbered(const char* prefix, int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.kra", prefix, n);
    return name;
}

// 500 presets over three levels below the root: 20 in the root; in each of
// the folders A to D 30, and in each of their folders x and y 20, and in
// the folder z below each of those 25.
void makePresetTree(const std::string& root)
{
    for (int i = 0; i < 20; ++i)
        touch(root + numbered("p", i));
    for (const char* a : {"A", "B", "C", "D"}) {
        for (int i = 0; i < 30; ++i)
            touch(root + a + "/" + numbered("p", i));
        for (const char* b : {"x", "y"}) {
            for (int i = 0; i < 20; ++i)
                touch(root + a + "/" + b + "/" + numbered("p", i));
            for (int i = 0; i < 25; ++i)
                touch(root + a + "/" + b + "/z/" + numbered("p", i));
        }
    }
}

// The command ids of a menu model, depth first, in menu order.
void collectIds(const std::vector<FilePopupSelector::MenuItem>& items, std::vector<std::uint32_t>& out)
{
    for (const FilePopupSelector::MenuItem& item : items) {
        if (item.isSubMenu)
            collectIds(item.items, out);
        else
            out.push_back(item.commandId);
    }
}

FileName_GP folderName(const std::string& path)
{
    FileName_GP f;
    f.setFolder(path);
    return f;
}

class InstrumentDialogsX11 : public testsupport::DialogTestHost
{
protected:
    void SetUp() override
    {
        DialogTestHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        home = std::make_unique<testsupport::TemporaryHome>();
        testsupport::TestInstance::Host h;
        h.resources = &resources;
        instance = std::make_unique<testsupport::TestInstance>(h);
        ASSERT_TRUE(instance->ok());
        instance->dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(parent));
        ASSERT_TRUE(instrument().editorOpen.load());
        ASSERT_NE(instrument().getDialogWindow(), nullptr);
    }

    void TearDown() override
    {
        if (instance)
            instance->dispatch(effOpcode::editClose);
        instance.reset();
        home.reset();
        DialogTestHost::TearDown();
    }

    SibrantApp& instrument() { return instance->app(); }
    Registry_GP& store() { return *Registry_GP::instance; }

    // A top-level window of ours with that title, None when there is none.
    Window topLevel(const std::string& title)
    {
        XSync(host, False);
        Window root = None, parentOfRoot = None;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = None;
        if (XQueryTree(host, DefaultRootWindow(host), &root, &parentOfRoot, &children, &count)) {
            for (unsigned int i = 0; i < count && found == None; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(host, children[i], &a) && a.map_state == IsViewable &&
                    titleOf(children[i]) == title)
                    found = children[i];
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // The view inside a dialog window (its only child).
    Window viewOf(Window dialog)
    {
        Window root = None, up = None;
        Window* children = nullptr;
        unsigned int count = 0;
        Window view = None;
        if (XQueryTree(host, dialog, &root, &up, &children, &count) && count > 0)
            view = children[0];
        if (children)
            XFree(children);
        return view;
    }

    void clickAt(Window view, const Point& at)
    {
        send(view, button(ButtonPress, Button1, at.x, at.y, time++));
        send(view, button(ButtonRelease, Button1, at.x, at.y, time++));
        time += 1000;
        XSync(host, False);
    }

    // The layout of a dialog's form, read from the same artwork.
    std::unique_ptr<Form_KGL> layoutOf(std::int32_t formId)
    {
        auto form = std::make_unique<Form_KGL>();
        form->setResourceManager(&resources);
        EXPECT_TRUE(form->create(formId));
        return form;
    }

    static Point centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Where a row of a channel menu opened over the options form lies: a menu
    // with the dialog's rows, laid out by the toolkit on a form of the same
    // size, at the button's corner.
    Point channelRow(Form_KGL& layout, std::uint32_t menuId, int row)
    {
        auto* menu = new PopupMenu_KGL;
        menu->setId(0x80000001u);
        layout.addControl(menu);
        menu->addItem("OMNI", nullptr, 0);
        menu->addSeparator();
        for (int c = 1; c <= 16; ++c)
            menu->addItem(std::to_string(c).c_str(), nullptr, c);
        const Rect& button = layout.getControl(menuId)->getRect();
        menu->open(button.left, button.top, &layout, false, false);
        const Rect& area = menu->getItemArea();
        const Point at{(area.left + area.right) / 2,
                       area.top + menu->getScrollY() + row * menu->getRowHeight() + menu->getRowHeight() / 2};
        menu->close();
        layout.deleteControl(0x80000001u);
        return at;
    }

    // Keys for the popup menu being tracked (to its first level, which holds
    // the grab).
    void menuKeys(const std::vector<std::pair<KeySym, int>>& keys)
    {
        const Window first = MenuTracker_UIA_X11::getActive()->getLevelWindow(0);
        for (const auto& [sym, times] : keys)
            for (int i = 0; i < times; ++i)
                sender.key(first, sym);
    }

    static bool menuShown() { return MenuTracker_UIA_X11::getActive() != nullptr; }

    // A driver whose runaway ends the loop it runs in (Escape to a menu, the
    // close box to a dialog): a step that never comes true fails the test.
    void guard(ModalDriver& driver)
    {
        driver.tickLimit = 3000;
        driver.onRunaway = [this, &driver] {
            if (driver.ticks > driver.tickLimit + 1)
                return;
            ADD_FAILURE() << "the loop did not get where the test drove it";
            if (menuShown())
                sender.key(MenuTracker_UIA_X11::getActive()->getLevelWindow(0), XK_Escape);
            for (const char* title : {"Ostrune Options", "About Ostrune"})
                if (Window w = topLevel(title))
                    sender.closeBox(w);
        };
    }

    std::unique_ptr<testsupport::TemporaryHome> home;
    std::unique_ptr<testsupport::TestInstance> instance;
    Time time = 1000;
};

TEST_F(InstrumentDialogsX11, ScanOfFiveHundredPresetsShowsItsDialogAndTheListIsPickedWithKeys)
{
    const std::string root = home->folder("Presets");
    makePresetTree(root);
    instrument().presetFolder = folderName(root);

    ModalDriver driver(*app.application);
    guard(driver);
    Window dialog = None, owner = None;
    bool dialogType = false;
    driver.until([&] { return (dialog = topLevel("Searching for Presets")) != None; });
    driver.then([&] {
        owner = transientFor(dialog);
        dialogType = hasAtom(dialog, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    });
    instrument().scanPresetFiles();
    EXPECT_NE(dialog, None) << "the scan ran behind its progress dialog";
    EXPECT_EQ(owner, parent) << "transient for the host's window";
    EXPECT_TRUE(dialogType);
    EXPECT_EQ(topLevel("Searching for Presets"), None) << "closed once the scan was done";

    const FilePopupSelector& list = *instrument().presetList;
    ASSERT_EQ(list.getEntries().size(), 500u);
    EXPECT_EQ(list.getLastId(), 500);
    std::vector<std::uint32_t> ids;
    collectIds(list.getMenu(), ids);
    std::vector<std::uint32_t> expected(500);
    for (std::uint32_t i = 0; i < 500; ++i)
        expected[i] = i + 1;
    EXPECT_EQ(ids, expected) << "the ids follow the menu's order of discovery";
    for (std::size_t i = 0; i < list.getEntries().size(); ++i)
        ASSERT_EQ(list.getEntries()[i].id, i + 1);

    // The top level holds the root's 20 files, then the folders A to D; in
    // B, its 30 files, then x and y; x lists its own 20 files, then those of
    // z, flat. Down from the first row to B, in, down to x, in, down to the
    // third file of z.
    ASSERT_EQ(list.getMenu().size(), 24u);
    const FilePopupSelector::MenuItem& b = list.getMenu()[21];
    ASSERT_TRUE(b.isSubMenu);
    EXPECT_EQ(b.label, "B");
    ASSERT_EQ(b.items.size(), 32u);
    const FilePopupSelector::MenuItem& x = b.items[30];
    ASSERT_TRUE(x.isSubMenu);
    EXPECT_EQ(x.label, "x");
    ASSERT_EQ(x.items.size(), 45u) << "z's files are listed flat in x";
    const std::uint32_t wanted = x.items[22].commandId;
    EXPECT_EQ(list.getEntries()[wanted - 1].file.getFullPath(), root + "B/x/z/p002.kra");

    uiatest::CapturedMessages messages; // the stand-in preset is refused
    ModalDriver picker(*app.application);
    guard(picker);
    picker.until([] { return menuShown(); });
    picker.then([&] {
        menuKeys({{XK_Home, 1}, {XK_Down, 21}, {XK_Right, 1}, {XK_Down, 30}, {XK_Right, 1}, {XK_Down, 22},
                  {XK_Return, 1}});
    });
    FileName_GP chosen;
    const Point at{40, 40};
    EXPECT_TRUE(instrument().popupPresetList(&chosen, &at));
    EXPECT_EQ(chosen.getFullPath(), root + "B/x/z/p002.kra");
    EXPECT_EQ(instrument().presetList->getCurrentId(), static_cast<std::int32_t>(wanted));
    EXPECT_EQ(instrument().currentPresetFile.getFullPath(), root + "B/x/z/p002.kra");
}

// The host calls the instrument while a progress dialog is modal: its idle
// calls do nothing harmful, and when it closes the editor the dialog ends
// with its window but the scan still finishes before the call returns. The
// audio goes on all the while.
TEST_F(InstrumentDialogsX11, HostCallsWhileAProgressDialogRunsDoNoHarm)
{
    const std::string root = home->folder("Presets");
    makePresetTree(root);
    instrument().presetFolder = folderName(root);
    instance->start(44100.0f, 256);

    std::atomic<bool> playing{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> left, right;
        while (playing.load()) {
            instance->render(256, 256, left, right);
            ++blocks;
        }
    });

    ModalDriver driver(*app.application);
    guard(driver);
    int blocksAtStart = 0;
    bool stillShownAfterIdle = false;
    driver.until([&] { return topLevel("Searching for Presets") != None; });
    driver.then([&] {
        blocksAtStart = blocks.load();
        for (int i = 0; i < 5; ++i)
            instance->dispatch(effOpcode::editIdle);
    });
    driver.then([&] { stillShownAfterIdle = topLevel("Searching for Presets") != None; });
    driver.until([&] { return blocks.load() > blocksAtStart + 2; });
    driver.then([&] { instance->dispatch(effOpcode::editClose); });
    instrument().scanPresetFiles();
    playing.store(false);
    audio.join();

    EXPECT_TRUE(stillShownAfterIdle);
    EXPECT_FALSE(instrument().editorOpen.load());
    EXPECT_EQ(topLevel("Searching for Presets"), None);
    ASSERT_NE(instrument().presetList, nullptr);
    EXPECT_EQ(instrument().presetList->getEntries().size(), 500u) << "the scan had finished when the call returned";
    EXPECT_GT(blocks.load(), blocksAtStart + 2) << "the audio went on";

    // A scan asked for on another thread (a host that restores a project on
    // a thread of its own) runs there, with no dialog.
    instance->dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(parent));
    ASSERT_TRUE(instrument().editorOpen.load());
    std::thread other([&] { instrument().scanPresetFiles(); });
    other.join();
    EXPECT_EQ(instrument().presetList->getEntries().size(), 500u);
    instance->dispatch(effOpcode::editClose);

    // Without the editor window the next scan runs here, with no dialog.
    ModalDriver none(*app.application);
    bool shown = false;
    none.then([&] { shown = topLevel("Searching for Presets") != None; });
    instrument().scanPresetFiles();
    EXPECT_FALSE(shown);
    EXPECT_EQ(instrument().presetList->getEntries().size(), 500u);
}

TEST_F(InstrumentDialogsX11, SamplesLoadBehindTheLoadSampleDialog)
{
    const std::string folder = home->folder("Samples");
    testsupport::writeTestWav(folder + "Voice.wav");
    std::ofstream(folder + "Noise.wav") << "RIFF but nothing else";
    const struct
    {
        const char* file;
        std::int32_t result;
    } loads[] = {
        {"Voice.wav", AudioBuffer::loadOk},
        {"Missing.wav", AudioBuffer::loadCannotOpen},
        {"Noise.wav", AudioBuffer::loadBadFormat},
    };
    for (const auto& l : loads) {
        AudioBuffer sample;
        const FileName_GP file(folder + l.file);
        ModalDriver driver(*app.application);
        guard(driver);
        bool shown = false;
        driver.until([&] { return (shown = topLevel("Load Sample") != None); });
        EXPECT_EQ(instrument().loadSample(&file, &sample), l.result) << l.file;
        EXPECT_TRUE(shown) << l.file;
        EXPECT_EQ(sample.isLoaded(), l.result == AudioBuffer::loadOk) << l.file;
        EXPECT_EQ(instrument().container->getInterface()->getSuspendCount(), 0) << l.file;
        EXPECT_EQ(topLevel("Load Sample"), None) << l.file;
    }
}

// The options dialog through the shell: "OMNI" and OK stores all channels
// (16); Cancel and Escape store nothing.
TEST_F(InstrumentDialogsX11, OptionsApplyOnlyWhatOkConfirms)
{
    std::unique_ptr<Form_KGL> layout = layoutOf(OptionsDialog::formId);
    const Point omni = channelRow(*layout, 25, 0);
    const Point five = channelRow(*layout, 25, 6);
    const Point synthMenu = centre(layout->getControl(25)->getRect());
    const Point ok = centre(layout->getControl(OptionsDialog::okId)->getRect());
    const Point cancel = centre(layout->getControl(OptionsDialog::cancelId)->getRect());
    instrument().setSynthGroupChannel(3);

    const struct
    {
        const char* what;
        Point row;
        Point end; // {-1, -1}: Escape
        bool stored;
        std::int32_t channel;
    } cases[] = {
        {"OMNI, Cancel", omni, cancel, false, 3},
        {"5, Escape", five, Point{-1, -1}, false, 3},
        {"OMNI, OK", omni, ok, true, 16},
    };
    for (const auto& c : cases) {
        ModalDriver driver(*app.application);
        guard(driver);
        Window dialog = None;
        driver.until([&] { return (dialog = topLevel("Ostrune Options")) != None; });
        driver.then([&] { clickAt(viewOf(dialog), synthMenu); });
        driver.then([&] { clickAt(viewOf(dialog), c.row); });
        driver.then([&] {
            if (c.end.x < 0)
                sender.key(viewOf(dialog), XK_Escape);
            else
                clickAt(viewOf(dialog), c.end);
        });
        instrument().runOptionsDialog();
        std::int32_t stored = -1;
        EXPECT_EQ(store().getInt("synth midi chan", -1, &stored), c.stored) << c.what;
        if (c.stored) {
            EXPECT_EQ(stored, c.channel) << c.what;
        }
        EXPECT_EQ(instrument().synth->getChannel(), c.channel) << c.what;
        EXPECT_EQ(topLevel("Ostrune Options"), None) << c.what;
    }
}

TEST_F(InstrumentDialogsX11, AnAboutLinkStartsTheBrowserWithItsAddress)
{
    uiatest::CapturedMessages messages;
    testsupport::OpenerOnPath opener(true);
    std::unique_ptr<Form_KGL> first = layoutOf(AboutDialog::pageFormIds[0]);
    std::unique_ptr<Form_KGL> help = layoutOf(AboutDialog::pageFormIds[2]);
    const Point helpTab = centre(first->getControl(6)->getRect());
    const Point support = centre(help->getControl(22)->getRect());
    const Point close = centre(help->getControl(AboutDialog::closeId)->getRect());

    ModalDriver driver(*app.application);
    guard(driver);
    Window dialog = None;
    std::string run;
    driver.until([&] { return (dialog = topLevel("About Ostrune")) != None; });
    driver.then([&] { clickAt(viewOf(dialog), helpTab); });
    driver.then([&] { clickAt(viewOf(dialog), support); });
    driver.then([&] { run = opener.waitForRun(0); });
    driver.then([&] { clickAt(viewOf(dialog), close); });
    instrument().runAboutDialog();
    EXPECT_EQ(run.substr(0, run.rfind('\n', run.size() - 2) + 1),
              "1\nhttps://brimwell.example.com/ostrune/support\n");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(topLevel("About Ostrune"), None);
}

// The choosers answer what the user chose in the file dialogs over the
// editor's window, and nothing when the user cancels.
TEST_F(InstrumentDialogsX11, ChoosersAnswerTheUsersChoice)
{
    testsupport::ScriptedFileDialog dialogs;
    const std::string tapes = home->folder("Tapes");
    instrument().tapedeckFolder = folderName(tapes);
    testsupport::writeTestWav(tapes + "Drums.wav");

    FileName_GP file;
    dialogs.path = tapes + "Drums.wav";
    ASSERT_TRUE(instrument().chooseAudioFile(&file, true));
    EXPECT_EQ(file.getFullPath(), tapes + "Drums.wav");
    EXPECT_EQ(instrument().lastAudioFile.getFullPath(), tapes + "Drums.wav");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].mode, FileDialogRequest_UIA::open);
    EXPECT_EQ(dialogs.requests[0].owner, instrument().getDialogWindow());
    EXPECT_EQ(fs::path(dialogs.requests[0].initialFolder + "/").lexically_normal(), fs::path(tapes).lexically_normal())
        << "the file player's folder first";
    bool offersWav = false;
    for (const FileDialogRequest_UIA::Filter& f : dialogs.requests[0].filters)
        offersWav = offersWav || f.pattern.find("*.wav") != std::string::npos;
    EXPECT_TRUE(offersWav);

    dialogs.confirm = false;
    FileName_GP kept(tapes + "kept.wav");
    EXPECT_FALSE(instrument().chooseAudioFile(&kept, false));
    EXPECT_EQ(kept.getFullPath(), tapes + "kept.wav");
    EXPECT_EQ(dialogs.requests.back().initialFile, tapes + "Drums.wav") << "starts at the last file chosen";

    // The content root: every folder below it, stored, the lists scanned
    // (behind their progress dialogs, which close by themselves).
    const std::string content = home->folder("Content");
    touch(content + "presets/Pad.kra");
    dialogs.confirm = true;
    dialogs.path = content;
    ModalDriver driver(*app.application);
    instrument().choosePresetsDirectory();
    EXPECT_EQ(instrument().presetsRootFolder.getFullPath(), content);
    EXPECT_EQ(instrument().presetFolder.getFullPath(), content + "presets/");
    std::string stored;
    EXPECT_TRUE(store().getString("presets dir", "", &stored));
    EXPECT_EQ(stored, content);
    ASSERT_NE(instrument().presetList, nullptr);
    ASSERT_EQ(instrument().presetList->getEntries().size(), 1u);
    EXPECT_EQ(instrument().presetList->getEntries()[0].file.getName(), "Pad");
    EXPECT_EQ(dialogs.requests.back().mode, FileDialogRequest_UIA::chooseFolder);
}

// The lists the file player, the wave synth and the morph panel pop up:
// Escape chooses nothing; a morph chosen with the keys is loaded.
TEST_F(InstrumentDialogsX11, TheOtherListsPopUpAndAnswerTheChoice)
{
    const std::string samples = home->folder("Samples");
    testsupport::writeTestWav(samples + "Voice.wav");
    // Any byte but '/' may stand in a file name: a tab or a line break would
    // break the menu's row, so they show as '?'.
    testsupport::writeTestWav(samples + "line\nbreak.wav");
    testsupport::writeTestWav(samples + "tab\tstop.wav");
    instrument().sampleFolder = folderName(samples);
    const std::string morphs = home->folder("Morphs");
    instrument().morphFolder = folderName(morphs);
    {
        ModalDriver closer(*app.application);
        instrument().scanSampleFiles();
        ASSERT_EQ(instrument().storeMorphByName("Bright", false), SibrantApp::storeSaved);
        ASSERT_EQ(instrument().storeMorphByName("Dark", false), SibrantApp::storeSaved);
    }

    ModalDriver driver(*app.application);
    guard(driver);
    std::vector<std::string> rows;
    driver.until([] { return menuShown(); });
    const FilePopupSelector* shownList = instrument().sampleList.get();
    driver.then([&] {
        for (const auto& row : MenuTracker_UIA_X11::getActive()->getLevel(0).getRows())
            rows.push_back(row.label);
        // A rescan that reaches the instrument while its menu shows (a host
        // call through the menu's loop) leaves the list shown alone.
        instrument().scanSampleFiles();
        menuKeys({{XK_Escape, 1}});
    });
    FileName_GP file;
    EXPECT_FALSE(instrument().popupSampleList(&file, nullptr));
    EXPECT_EQ(instrument().sampleList.get(), shownList);
    EXPECT_EQ(rows, (std::vector<std::string>{"line?break", "tab?stop", "Voice"}));

    ModalDriver picker(*app.application);
    guard(picker);
    picker.until([] { return menuShown(); });
    picker.then([&] { menuKeys({{XK_Down, 2}, {XK_Return, 1}}); });
    EXPECT_TRUE(instrument().popupMorphList(&file, nullptr));
    EXPECT_EQ(file.getName(), "Dark");
    char morphName[256] = {};
    instrument().synth->getMorphName(morphName);
    EXPECT_STREQ(morphName, "Dark");

    // The file player's list is empty: its menu holds the four texts that
    // say so, and choosing one chooses no file.
    ModalDriver empty(*app.application);
    guard(empty);
    std::vector<std::string> texts;
    empty.until([] { return menuShown(); });
    empty.then([&] {
        for (const auto& row : MenuTracker_UIA_X11::getActive()->getLevel(0).getRows())
            texts.push_back(row.label);
        menuKeys({{XK_Down, 1}, {XK_Return, 1}});
    });
    EXPECT_FALSE(instrument().popupTapeFileList(&file, nullptr));
    EXPECT_EQ(texts, (std::vector<std::string>{"no files found", "either press the 'dir' button",
                                               "or the 'options' button", "to set up your Ostrune paths"}));
    EXPECT_EQ(file.getName(), "Dark") << "nothing chosen";

    // Without the editor window nothing pops up.
    instance->dispatch(effOpcode::editClose);
    EXPECT_FALSE(instrument().popupMorphList(&file, nullptr));
}

} // namespace
