/*
 * Sets three fields and a differing chorus depth, then checks that copySharedFrom takes the former
 * and keeps the latter.
 */
#include "Synth/SynthVoiceSettings.h"

#include <gtest/gtest.h>

TEST(SynthVoiceSettings, CopyTakesEveryFieldButTheChorusDepth)
{
    SynthVoiceSettings a;
    a.osc1Pulse = 1.0f;
    a.volume = 2.0f;
    a.loopLength = 3.0f;
    a.chorusDepth = 0.5f;
    SynthVoiceSettings b;
    b.chorusDepth = 0.25f;
    b.copySharedFrom(a);
    EXPECT_EQ(b.osc1Pulse, 1.0f);
    EXPECT_EQ(b.volume, 2.0f);
    EXPECT_EQ(b.loopLength, 3.0f);
    EXPECT_EQ(b.chorusDepth, 0.25f);
    // Copying from itself must leave the values intact.
    b.copySharedFrom(b);
    EXPECT_EQ(b.loopLength, 3.0f);
}
