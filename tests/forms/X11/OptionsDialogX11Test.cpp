// The options dialog under the X server, driven with real clicks and keys:
// the channel menus show and store channels as the musician reads them
// ("OMNI" for all, "1" to "16"), the folder rows go through the folder
// dialog, and only OK answers 1.

#include "DialogTestHost.h"
#include "ScriptedFileDialog.h"

#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Dialogs/FileDialogBackend_UIA.h"
#include "Files/FileName_GP.h"
#include "forms/Sibrant/OptionsDialog.h"

#include <X11/keysym.h>

#include <functional>
#include <string>

namespace {

using uiatest::ModalDriver;

// Tests queue steps on a ModalDriver first and then call run(), which works through them while the
// dialog is open. The helpers here turn a control id or a menu row into a point of the view and
// send X events there. Results are checked after run() returns, because the dialog object and its
// form outlive their window. Values that a later step overwrites are copied into locals, or
// checked, in a step of their own.
class OptionsDialogX11 : public testsupport::DialogTestHost
{
protected:
    // A click of the main button at a point of the dialog's view.
    void click(OptionsDialog& dialog, const Point& at, int count = 1)
    {
        // The events go to the view and not to the dialog's outer window, so the points must be in
        // the view's coordinates.
        const Window view = dialog.getView().getHWND();
        for (int i = 0; i < count; ++i) {
            // Press and release take successive times, so a count of 2 starting at 1000 sends 1000
            // to 1003, close enough together to read as a double click.
            send(view, button(ButtonPress, Button1, at.x, at.y, time++));
            send(view, button(ButtonRelease, Button1, at.x, at.y, time++));
        }
        time += 1000; // the next click is no double click
        XSync(host, False);
    }

    void wheelDown(OptionsDialog& dialog, const Point& at, int notches)
    {
        const Window view = dialog.getView().getHWND();
        for (int i = 0; i < notches; ++i) {
            // X reports a wheel notch downwards as a press and release of button 5.
            send(view, button(ButtonPress, Button5, at.x, at.y, time++));
            send(view, button(ButtonRelease, Button5, at.x, at.y, time++));
        }
        XSync(host, False);
    }

    static Point centre(const Control_KGL* c)
    {
        // The control is dereferenced unchecked, so the id it was looked up by must exist in the
        // form.
        const Rect& r = c->getRect();
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    static ButtonMenu_KGL* menu(OptionsDialog& dialog, std::uint32_t id)
    {
        // Gives null when the id is unknown or names another kind of control. The callers use the
        // result at once, so they must pass the id of a button menu.
        return dynamic_cast<ButtonMenu_KGL*>(dialog.getForm().getControl(id));
    }

    static std::string text(OptionsDialog& dialog, std::uint32_t id)
    {
        auto* c = dynamic_cast<TextPanelControl_KGL*>(dialog.getForm().getControl(id));
        // "(none)" keeps a missing or wrongly typed control apart from one whose text is empty,
        // which the folder test expects in one case.
        return c ? c->getText() : "(none)";
    }

    // Where a row of an open menu is, its list scrolled as it is.
    static Point rowCentre(const PopupMenu_KGL& m, int row)
    {
        const Rect& area = m.getItemArea();
        // The scroll offset is added, so it is negative once the list has moved up. With a top of
        // 10, rows 20 high and an offset of -20, row 2 has its centre at 10 - 20 + 40 + 10 = 40.
        return Point{(area.left + area.right) / 2,
                     area.top + m.getScrollY() + row * m.getRowHeight() + m.getRowHeight() / 2};
    }

    // Opens the menu of the channel button and chooses the row: scrolls the
    // list until the row shows, then clicks it.
    void chooseRow(ModalDriver& driver, OptionsDialog& dialog, std::uint32_t menuId, int row)
    {
        // The step runs long after chooseRow has returned, so the id is captured by value. The
        // dialog is captured by reference and must outlive the run.
        driver.then([&dialog, menuId, this] { click(dialog, centre(menu(dialog, menuId))); });
        driver.until([&dialog, menuId, row, this] {
            PopupMenu_KGL& m = menu(dialog, menuId)->getMenu();
            // The click has only been sent so far; answering false has this step tried again until
            // the menu is open.
            if (!m.isOpen())
                return false;
            const Point at = rowCentre(m, row);
            // Taking off the same halved height that rowCentre added gives the exact row top, also
            // for odd heights: with 15, the centre is top + 7, and 7 - 7 + 15 puts the lower edge
            // at top + 15. A row that is partly cut off still counts as not showing.
            if (at.y - m.getRowHeight() / 2 + m.getRowHeight() > m.getItemArea().bottom) {
                const Rect& area = m.getItemArea();
                // One notch per attempt, so the row's place is measured anew after the list has
                // scrolled and the click can't use an outdated offset.
                wheelDown(dialog, Point{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, 1);
                return false;
            }
            click(dialog, at);
            return true;
        });
        // The next queued step must not start while the menu is open, or its click could land in
        // the menu instead of on the dialog.
        driver.until([&dialog, menuId] { return !menu(dialog, menuId)->getMenu().isOpen(); });
    }

    void press(OptionsDialog& dialog, std::uint32_t id) { click(dialog, centre(dialog.getForm().getControl(id))); }

    // A driver whose runaway ends the dialog: a step that never comes true
    // fails the test instead of hanging it.
    static void endOnRunaway(ModalDriver& driver, OptionsDialog& dialog)
    {
        driver.tickLimit = 2000;
        driver.onRunaway = [&dialog] {
            // ADD_FAILURE records the failure without leaving the function, so the close below
            // still runs and lets run() return.
            ADD_FAILURE() << "the dialog did not get where the test drove it";
            dialog.close();
        };
    }

    // Shared by the clicks and wheel turns of one test, so event times keep rising from one helper
    // call to the next.
    Time time = 1000;
};

TEST_F(OptionsDialogX11, ChannelMenusShowAndStoreTheChannelsAsTheyRead)
{
    OptionsDialog dialog(&attached, &resources);
    // Vocoder, tape deck, synth, control modules.
    dialog.midiChannels = {16, 0, 15, 3};
    ModalDriver driver(*app.application);
    endOnRunaway(driver, dialog);
    std::string captions[4];
    std::string items;
    driver.then([&] {
        // Read in the first step, before a menu choice can change the captions.
        for (std::size_t i = 0; i < 4; ++i)
            captions[i] = text(dialog, OptionsDialog::channelMenuIds[i]);
        items = menu(dialog, 21)->getItems();
    });
    // "OMNI" on the tape deck (was 1), "16" on the synth (was 16 already:
    // first "OMNI", then "16"), "1" on the control modules.
    chooseRow(driver, dialog, 23, 0);
    chooseRow(driver, dialog, 25, 0);
    // Has to sit between the two choices: the second one overwrites this field with 15.
    driver.then([&] { EXPECT_EQ(dialog.midiChannels[2], 16) << "OMNI stores all channels"; });
    // The separator takes row 1, so channel n is on row n + 1: row 17 is "16" and row 2 below is
    // "1".
    chooseRow(driver, dialog, 25, 17);
    chooseRow(driver, dialog, 18, 2);
    // Taken before OK is pressed, while the view still has a window.
    driver.then([&] { shoot("options-dialog", dialog.getView().getHWND()); });
    driver.then([&] { press(dialog, OptionsDialog::okId); });
    dialog.run();

    EXPECT_EQ(captions[0], "OMNI");
    EXPECT_EQ(captions[1], "1");
    EXPECT_EQ(captions[2], "16");
    EXPECT_EQ(captions[3], "4");
    EXPECT_EQ(items, "OMNI,-,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    EXPECT_EQ(dialog.getResult(), 1);
    EXPECT_EQ(dialog.midiChannels[0], 16) << "untouched";
    EXPECT_EQ(dialog.midiChannels[1], 16) << "OMNI";
    EXPECT_EQ(dialog.midiChannels[2], 15) << "\"16\" stores 15";
    EXPECT_EQ(dialog.midiChannels[3], 0) << "\"1\" stores 0";
    EXPECT_EQ(text(dialog, 25), "16");
}

// OK answers 1, Cancel 0; the close box and Escape end the dialog without
// either (-1). The edits stay in the dialog whichever way it ends.
TEST_F(OptionsDialogX11, OnlyOkAnswersOne)
{
    struct Ending
    {
        const char* what;
        std::function<void(OptionsDialog&)> end;
        std::int32_t result;
    };
    const Ending endings[] = {
        {"OK", [this](OptionsDialog& d) { press(d, OptionsDialog::okId); }, 1},
        {"Cancel", [this](OptionsDialog& d) { press(d, OptionsDialog::cancelId); }, 0},
        {"close box", [this](OptionsDialog& d) { sender.closeBox(d.getHWND()); }, -1},
        {"Escape", [this](OptionsDialog& d) { sender.key(d.getView().getHWND(), XK_Escape); }, -1},
    };
    for (const Ending& e : endings) {
        // A new dialog and driver for each ending, so neither a result nor an edit carries over
        // from the one before.
        OptionsDialog dialog(&attached, &resources);
        dialog.midiChannels = {3, 3, 3, 3};
        ModalDriver driver(*app.application);
    endOnRunaway(driver, dialog);
        // An edit from 3 to 16 before the ending shows whether that ending would undo it.
        chooseRow(driver, dialog, 25, 0);
        driver.then([&] { e.end(dialog); });
        dialog.run();
        EXPECT_EQ(dialog.getResult(), e.result) << e.what;
        EXPECT_EQ(dialog.midiChannels[2], 16) << e.what << ": the edit stays in the dialog";
        EXPECT_EQ(dialog.getHWND(), 0u) << e.what;
    }
}

TEST_F(OptionsDialogX11, FolderRowsChooseThroughTheFolderDialog)
{
    testsupport::ScriptedFileDialog folders;
    OptionsDialog dialog(&attached, &resources);
    dialog.setSampleFolder(FileName_GP("/content/samples/"));
    ModalDriver driver(*app.application);
    endOnRunaway(driver, dialog);
    std::string before[5];
    std::string afterCancel, afterChoice, samplesAfterCancel;
    driver.then([&] {
        for (std::size_t i = 0; i < 5; ++i)
            before[i] = text(dialog, OptionsDialog::folderLabelIds[i]);
        // The presets row, empty: the choice is cancelled.
        folders.confirm = false;
        // The scripted answer is set before the press, since the folder dialog opens while the
        // dialog handles that click.
        press(dialog, OptionsDialog::folderButtonIds[OptionsDialog::presetFolder]);
    });
    // The press only sends events. The growing count of requests shows that the folder dialog was
    // really asked, so the label read next is the one after the cancel.
    driver.until([&] { return folders.requests.size() == 1; });
    driver.then([&] {
        afterCancel = text(dialog, OptionsDialog::folderLabelIds[OptionsDialog::presetFolder]);
        // The samples row: cancelled, it keeps its folder.
        press(dialog, OptionsDialog::folderButtonIds[OptionsDialog::sampleFolder]);
    });
    driver.until([&] { return folders.requests.size() == 2; });
    driver.then([&] {
        samplesAfterCancel = text(dialog, OptionsDialog::folderLabelIds[OptionsDialog::sampleFolder]);
        folders.confirm = true;
        // Given without a closing slash; the label and the stored folder are expected to have one.
        folders.path = "/content/presets";
        press(dialog, OptionsDialog::folderButtonIds[OptionsDialog::presetFolder]);
    });
    driver.until([&] { return folders.requests.size() == 3; });
    driver.then([&] {
        afterChoice = text(dialog, OptionsDialog::folderLabelIds[OptionsDialog::presetFolder]);
        press(dialog, OptionsDialog::okId);
    });
    dialog.run();

    // Row 3 is left out because the sample folder was set beforehand; the other rows start with
    // the prompt.
    for (int row : {0, 1, 2, 4})
        EXPECT_EQ(before[row], "<--- click to to select a path") << row;
    EXPECT_EQ(before[OptionsDialog::sampleFolder], "/content/samples/");
    EXPECT_EQ(afterCancel, "") << "a cancelled choice on an empty row leaves it empty";
    EXPECT_EQ(samplesAfterCancel, "/content/samples/");
    EXPECT_EQ(afterChoice, "/content/presets/");
    EXPECT_EQ(dialog.getFolder(OptionsDialog::presetFolder).getFullPath(), "/content/presets/");
    EXPECT_EQ(dialog.getFolder(OptionsDialog::sampleFolder).getFullPath(), "/content/samples/");
    // Fatal, because the checks below index into the requests.
    ASSERT_EQ(folders.requests.size(), 3u);
    EXPECT_EQ(folders.requests[0].mode, FileDialogRequest_UIA::chooseFolder);
    EXPECT_EQ(folders.requests[0].owner, static_cast<WindowBase_UIA*>(&attached));
    EXPECT_EQ(folders.requests[1].initialFolder, "/content/samples") << "starts at the row's folder";
    EXPECT_EQ(dialog.getResult(), 1);
}

TEST_F(OptionsDialogX11, SwitchesAndThePitchBendRangeEditTheirFields)
{
    OptionsDialog dialog(&attached, &resources);
    // Mixed starting values, so that the two presses turn one switch off and another on, while the
    // third stays as it is and shows that its neighbours don't affect it.
    dialog.isolateMasterVolume = true;
    dialog.isolateAnalysisBands = false;
    dialog.isolateSamplingRate = true;
    dialog.pitchbendRange = 3.0f;
    ModalDriver driver(*app.application);
    endOnRunaway(driver, dialog);
    std::uint32_t states[3] = {};
    std::string shownRange;
    driver.then([&] {
        for (std::size_t i = 0; i < 3; ++i)
            states[i] = dynamic_cast<SwitchControl_KGL*>(dialog.getForm().getControl(OptionsDialog::isolateSwitchIds[i]))
                            ->getValue();
        shownRange = text(dialog, OptionsDialog::pitchbendId);
        press(dialog, 44);
        press(dialog, 48);
        // A double click starts typing into the range; Enter commits.
        click(dialog, centre(dialog.getForm().getControl(OptionsDialog::pitchbendId)), 2);
    });
    // A step of its own, so the double click can open the field before the keys arrive.
    driver.then([&] {
        const Window view = dialog.getView().getHWND();
        // Three backspaces for the three characters of "3.0"; "12" is then typed into an empty
        // field and Enter makes it 12.0.
        sender.key(view, XK_BackSpace);
        sender.key(view, XK_BackSpace);
        sender.key(view, XK_BackSpace);
        sender.key(view, XK_1);
        sender.key(view, XK_2);
        sender.key(view, XK_Return);
    });
    driver.then([&] { press(dialog, OptionsDialog::okId); });
    dialog.run();

    EXPECT_EQ(states[0], 1u);
    EXPECT_EQ(states[1], 0u);
    EXPECT_EQ(states[2], 1u);
    EXPECT_EQ(shownRange, "3.0");
    EXPECT_FALSE(dialog.isolateMasterVolume);
    EXPECT_TRUE(dialog.isolateAnalysisBands);
    EXPECT_TRUE(dialog.isolateSamplingRate);
    EXPECT_FLOAT_EQ(dialog.pitchbendRange, 12.0f);
    EXPECT_EQ(dialog.getResult(), 1);
}

} // namespace
