// What real hosts do with the library: ask the editor's size before they
// open it, open it with and without a display, idle it, create and delete
// instances on one thread while another plays.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"

using namespace e2e;

TEST(PluginHost, EditorSizeBeforeOpeningAndAnOpenThatAnswersNothing)
{
    for (bool display : {true, false}) {
        const char* was = std::getenv("DISPLAY");
        const std::string saved = was ? was : "";
        if (!display)
            unsetenv("DISPLAY");
        auto host = loadPlugin();
        ASSERT_TRUE(host);
        ERect* rect = nullptr;
        EXPECT_EQ(host->dispatch(effOpcode::editGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        // The default view: the header, the info panel, the closing strip.
        EXPECT_EQ(rect->right, 729);
        EXPECT_EQ(rect->bottom, 333);
        EXPECT_EQ(host->dispatch(effOpcode::editGetRect, 0, 0, nullptr), 0);
        // No such window (or no display): the host is told so and nothing
        // breaks. The id lies beyond every client's range of the server, so
        // no window of a test beside this one can have it.
        EXPECT_EQ(host->dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7FFFFFF0))), 0);
        for (int i = 0; i < 5; ++i)
            host->dispatch(effOpcode::editIdle);
        EXPECT_EQ(host->dispatch(effOpcode::editKeyDown, 'a', 0, nullptr, 0.0f), 0);
        EXPECT_EQ(host->dispatch(effOpcode::editKeyUp, 'a', 0, nullptr, 0.0f), 0);
        host->dispatch(effOpcode::editClose);
        host->dispatch(effOpcode::editClose);
        EXPECT_EQ(host->dispatch(effOpcode::editOpen, 0, 0, nullptr), 0);
        EXPECT_GT(rms(render(*host, 4096, 128, {}).right), -1.0);
        if (!display && !saved.empty())
            setenv("DISPLAY", saved.c_str(), 1);
    }
}

TEST(PluginHost, RateAndBlockSizeChangesBetweenMains)
{
    auto host = loadPlugin(options(44100.0, 512));
    ASSERT_TRUE(host);
    ASSERT_NE(host->setChunk(chunkWithSynthOnB(0), false), 0);
    for (float rate : {48000.0f, 96000.0f, 22050.0f, 44100.0f}) {
        host->suspend();
        host->dispatch(effOpcode::setSampleRate, 0, 0, nullptr, rate);
        host->dispatch(effOpcode::setBlockSize, 0, 256);
        const Stereo out = render(*host, 20000, 256, {note(0, 0x90, 60, 100)});
        EXPECT_TRUE(allFinite(out.right)) << rate;
        EXPECT_GT(rms(out.right, 4000), 1e-3) << rate;
        render(*host, 256, 256, {note(0, 0x80, 60, 0)});
    }
    // An unusable rate gives silence, not a crash; a usable one sound again.
    host->suspend();
    host->dispatch(effOpcode::setSampleRate, 0, 0, nullptr, 50000.0f);
    EXPECT_EQ(rms(render(*host, 4096, 256, {note(0, 0x90, 60, 100)}).right), 0.0);
}

TEST(PluginHost, InstancesComeAndGoWhileAnotherPlays)
{
    auto player = loadPlugin();
    ASSERT_TRUE(player);
    ASSERT_NE(player->setChunk(chunkWithSynthOnB(0), false), 0);
    auto reference = loadPlugin();
    ASSERT_TRUE(reference);
    ASSERT_NE(reference->setChunk(chunkWithSynthOnB(0), false), 0);
    const Stereo expected = render(*reference, 128 * 400, 128, {note(0, 0x90, 62, 100)});

    std::atomic<bool> playing{true};
    std::thread maker([&] {
        // A host's user-interface thread: whole instances made, used, deleted.
        while (playing.load()) {
            auto instance = loadPlugin();
            if (!instance)
                break;
            instance->setParameter(0, 0.3f);
            instance->getChunk(false);
        }
    });
    const Stereo played = render(*player, 128 * 400, 128, {note(0, 0x90, 62, 100)});
    playing.store(false);
    maker.join();
    EXPECT_EQ(played.right, expected.right);
}
