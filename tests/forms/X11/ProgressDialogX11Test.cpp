// The threaded progress dialog under the X server: it shows as a dialog
// transient for the host's window while its job runs on a worker, closes at
// the first of its 1000 ms ticks after the job has ended, shows the texts
// the worker hands over on the GUI thread, and never returns before its job
// has ended, also when the window it belongs to goes first.
//
// The application's clock advances one tick per reading (ModalDriver), so a
// 1000 ms tick falls due every 25 rounds of the loop: nothing here waits for
// real seconds.

#include "DialogTestHost.h"

#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Threading/Thread_GP.h"
#include "Windows/WindowParams.h"
#include "forms/Generic/ProgressDialog.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

using uiatest::ModalDriver;

// A progress dialog whose job the test supplies; it notes, at each of its
// 1000 ms ticks, whether the job had ended by then.
class JobDialog : public ProgressDialog
{
public:
    JobDialog(WindowBase_UIA* parent, ResourceManager_KGL* resources)
        : ProgressDialog(parent, resources, nullptr, true)
    {
    }

    bool handleMessage(std::uint32_t message, void* data) override
    {
        if (isProgressTick(message, data))
            doneAtTicks.push_back(isDone());
        return ProgressDialog::handleMessage(message, data);
    }

    std::string labelText(std::uint32_t id)
    {
        auto* label = dynamic_cast<LabelControl_KGL*>(getForm().getControl(id));
        return label ? label->getText() : "(none)";
    }

    std::function<void(JobDialog&)> job;
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::thread::id jobThread;
    std::vector<bool> doneAtTicks;
    bool noThread = false;

    // The job waits until the test lets it go.
    void waitForRelease()
    {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

protected:
    void run() override
    {
        jobThread = std::this_thread::get_id();
        if (job)
            job(*this);
        finished.store(true);
    }
    bool startWorker(Thread_GP& worker) override { return !noThread && ProgressDialog::startWorker(worker); }
};

class ProgressDialogX11 : public testsupport::DialogTestHost
{
protected:
    WindowParams titled(const char* title)
    {
        WindowParams p;
        p.setTitle(title);
        return p;
    }
};

TEST_F(ProgressDialogX11, AQuickJobLeavesTheDialogUpUntilItsFirstTick)
{
    JobDialog dialog(&attached, &resources);
    ModalDriver driver(*app.application);
    Window shown = None;
    Window owner = None;
    bool dialogType = false;
    std::string title;
    Size size;
    driver.until([&] { return dialog.finished.load() && dialog.getHWND() != 0; });
    driver.then([&] {
        shown = dialog.getHWND();
        owner = transientFor(shown);
        dialogType = hasAtom(shown, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
        title = titleOf(shown);
        size = sizeOf(shown);
    });
    EXPECT_EQ(dialog.runModal(titled("Searching for Presets"), &attached), 1);
    EXPECT_NE(shown, None) << "the dialog showed although the job was over at once";
    EXPECT_EQ(owner, parent) << "transient for the host's window";
    EXPECT_TRUE(dialogType);
    EXPECT_EQ(title, "Searching for Presets");
    EXPECT_EQ(size.width, 264);
    EXPECT_EQ(size.height, 51);
    EXPECT_EQ(dialog.doneAtTicks, std::vector<bool>{true}) << "closed at the first tick";
    EXPECT_NE(dialog.jobThread, std::this_thread::get_id()) << "the job ran on the worker";
    EXPECT_EQ(dialog.getHWND(), 0u);
}

TEST_F(ProgressDialogX11, ALongJobClosesTheDialogAtTheFirstTickAfterItEnds)
{
    JobDialog dialog(&attached, &resources);
    dialog.job = [](JobDialog& d) { d.waitForRelease(); };
    ModalDriver driver(*app.application);
    bool openWhileRunning = false;
    driver.until([&] { return dialog.doneAtTicks.size() >= 2; });
    driver.then([&] {
        openWhileRunning = dialog.getHWND() != 0;
        dialog.release.store(true);
    });
    driver.until([&] { return dialog.finished.load(); });
    EXPECT_EQ(dialog.runModal(titled("Load Sample"), &attached), 1);
    EXPECT_TRUE(openWhileRunning);
    ASSERT_GE(dialog.doneAtTicks.size(), 3u);
    EXPECT_TRUE(dialog.doneAtTicks.back()) << "the last tick found the job over";
    EXPECT_EQ(std::count(dialog.doneAtTicks.begin(), dialog.doneAtTicks.end(), true), 1)
        << "and closed the dialog at once";
}

TEST_F(ProgressDialogX11, TheWorkersTextsAreShownOnTheGuiThread)
{
    JobDialog dialog(&attached, &resources);
    dialog.job = [](JobDialog& d) {
        d.setStatusText("/content/presets/");
        d.setInfoText("Warm Pad");
        d.waitForRelease();
    };
    ModalDriver driver(*app.application);
    std::string status, info;
    driver.until([&] { return dialog.labelText(ProgressDialog::infoId) == "Warm Pad"; });
    driver.then([&] {
        status = dialog.labelText(ProgressDialog::statusId);
        info = dialog.labelText(ProgressDialog::infoId);
        dialog.setProgressRange(1000);
        dialog.setProgress(0.4f);
        for (int i = 0; i < 5; ++i)
            dialog.advanceSpinner();
    });
    driver.then([] {});
    driver.then([&] {
        shoot("progress-dialog", dialog.getView().getHWND());
        // A path wider than the line keeps its end.
        dialog.setStatusText("/a/very/long/path/that/goes/on/and/on/and/does/not/fit/the/line/Bass Sounds/");
    });
    std::string cut;
    driver.until([&] { return dialog.labelText(ProgressDialog::statusId) != status; });
    driver.then([&] {
        cut = dialog.labelText(ProgressDialog::statusId);
        dialog.release.store(true);
    });
    EXPECT_EQ(dialog.runModal(titled("Searching for Presets"), &attached), 1);
    EXPECT_EQ(status, "/content/presets/");
    EXPECT_EQ(info, "Warm Pad");
    EXPECT_EQ(cut.rfind("...", 0), 0u) << cut;
    EXPECT_NE(cut.find("Bass Sounds/"), std::string::npos) << cut;
}

TEST_F(ProgressDialogX11, BarAndSpinnerFollowTheirSetters)
{
    JobDialog dialog(&attached, &resources);
    auto* bar = dynamic_cast<LevelMonitorControl_KGL*>(dialog.getForm().getControl(ProgressDialog::barId));
    auto* spinner = dynamic_cast<SelectorControl_KGL*>(dialog.getForm().getControl(ProgressDialog::spinnerId));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "hidden until a range is set";
    EXPECT_EQ(dialog.labelText(ProgressDialog::infoId), "");

    dialog.setProgressRange(1000);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->getRange(), 1000u);
    const struct
    {
        float fraction;
        std::int32_t level;
    } levels[] = {{0.5f, 500}, {0.2999f, 299}, {1.0f, 1000}, {0.0f, 0},
                  {2.0f, 1000}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& l : levels) {
        dialog.setProgress(l.fraction);
        EXPECT_EQ(dialog.getLevel(), l.level) << l.fraction;
        EXPECT_EQ(bar->getLevel(), static_cast<std::uint32_t>(l.level)) << l.fraction;
    }

    for (int i = 1; i <= 33; ++i) {
        dialog.advanceSpinner();
        EXPECT_EQ(dialog.getSpinnerFrame(), i % 33);
        EXPECT_EQ(spinner->getStepIndex(), i % 33);
    }
}

// The host closes the editor (the dialog's window goes with its parent)
// while the job still runs: the loop ends, but runModal waits for the job.
TEST_F(ProgressDialogX11, WhenItsWindowGoesFirstTheDialogStillWaitsForTheJob)
{
    uiatest::RecordingWindow editor(200, 100);
    ASSERT_TRUE(createChild(editor, 200, 100));
    JobDialog dialog(&editor, &resources);
    dialog.job = [](JobDialog& d) { d.waitForRelease(); };
    std::thread releaser;
    ModalDriver driver(*app.application);
    driver.until([&] { return dialog.doneAtTicks.size() >= 1; });
    driver.then([&] {
        editor.destroy();
        // The job ends only after the loop has ended; runModal must wait.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            dialog.release.store(true);
        });
    });
    const std::int32_t result = dialog.runModal(titled("Load Sample"), &editor);
    EXPECT_TRUE(dialog.finished.load()) << "returned before the job had ended";
    EXPECT_EQ(result, -1) << "the dialog did not close itself";
    if (releaser.joinable())
        releaser.join();
}

TEST_F(ProgressDialogX11, WithoutAThreadTheJobRunsOnTheCallingThread)
{
    JobDialog dialog(&attached, &resources);
    dialog.noThread = true;
    EXPECT_EQ(dialog.runModal(titled("Load Sample"), &attached), 1);
    EXPECT_TRUE(dialog.finished.load());
    EXPECT_EQ(dialog.jobThread, std::this_thread::get_id());
    EXPECT_TRUE(dialog.doneAtTicks.empty()) << "no dialog was shown";
    EXPECT_FALSE(dialog.isDone());
}

// Neither Escape nor the close box ends the dialog while its job runs.
TEST_F(ProgressDialogX11, OnlyTheEndOfTheJobClosesTheDialog)
{
    JobDialog dialog(&attached, &resources);
    dialog.job = [](JobDialog& d) { d.waitForRelease(); };
    ModalDriver driver(*app.application);
    bool stillOpen = false;
    driver.until([&] { return dialog.getHWND() != 0; });
    driver.then([&] {
        sender.key(dialog.getView().getHWND(), XK_Escape);
        sender.closeBox(dialog.getHWND());
    });
    driver.until([&] { return dialog.doneAtTicks.size() >= 2; });
    driver.then([&] {
        stillOpen = dialog.getHWND() != 0;
        dialog.release.store(true);
    });
    EXPECT_EQ(dialog.runModal(titled("Load Sample"), &attached), 1);
    EXPECT_TRUE(stillOpen);
}

} // namespace
