// The marks a parameter change leaves on a bound knob may come from the
// audio thread (MIDI, modulation) while the GUI thread reads them on its
// tick: the dirty mark and the learn flag are single atomic bytes.
#include "controls/QDSelectorKnob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(BoundControlThreads, TheAudioThreadMarksWhatTheGuiTickTakes)
{
    QDSelectorKnob knob;
    knob.setLearning(true);
    constexpr int marks = 20000;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < marks; ++i) {
            knob.markDirty();
            // A learnt controller's change ends the learn.
            knob.setLearning(false);
        }
        done.store(true);
    });
    int taken = 0;
    while (!done.load()) {
        taken += knob.takeDirty() ? 1 : 0;
        (void)knob.isLearning();
    }
    audio.join();
    taken += knob.takeDirty() ? 1 : 0;
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, marks);
    EXPECT_FALSE(knob.isDirty());
    EXPECT_FALSE(knob.isLearning());
}
