// MIDI learn through a host: a parameter of the real ostrune.so armed for
// learning, a controller from the host learns it and then moves it, and the
// learnt controller goes with the host's project into a new instance and
// through the command-line host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AudioEffect.h"
#include "Lumivant APP/SibrantApp.h"
#include "PluginTestSupport.h"
#include "TestSupport.h"
#include "vst/SibrantVSTPlug.h"

using namespace e2e;

namespace {

VstHost::MidiEvent controller(int64_t frame, int number, int value)
{
    return note(frame, 0xB0, number, value);
}

struct Learnt
{
    const char* what;
    int receiver;   // the learn menu's receiver id
    int parameter;  // the receiver's own parameter index
    int automation; // the same parameter as the host sees it
    int number;     // the controller learnt
};

const Learnt learnt[] = {
    {"the mixer's master volume", 0, 20, 0, 7},
    {"LFO 1's rate", 11, 2, 105, 21},
};

} // namespace

TEST(PluginMidiLearn, AControllerLearntFromTheHostMovesItsParameterAndStaysWithTheProject)
{
    for (const Learnt& l : learnt) {
        SCOPED_TRACE(l.what);
        auto host = loadPlugin();
        ASSERT_TRUE(host);
        render(*host, 512, 128);
        const float before = host->getParameter(l.automation);

        rootOf(*host).startMidiLearn(l.parameter, l.receiver);
        // The first controller completes the learn and sets nothing.
        render(*host, 256, 128, {controller(10, l.number, 99)});
        EXPECT_EQ(host->getParameter(l.automation), before);
        // From then on it drives the parameter, at the event's block.
        render(*host, 256, 128, {controller(200, l.number, 64)});
        EXPECT_FLOAT_EQ(host->getParameter(l.automation), 64.0f / 127.0f);
        render(*host, 128, 128, {controller(0, l.number + 1, 5)});
        EXPECT_FLOAT_EQ(host->getParameter(l.automation), 64.0f / 127.0f) << "another controller";

        // The project saved and opened in a new instance: the controller
        // still drives the parameter there.
        const Bytes project = host->getChunk(false);
        host.reset();
        auto reopened = loadPlugin();
        ASSERT_TRUE(reopened);
        ASSERT_EQ(reopened->setChunk(project, false), static_cast<VstIntPtr>(project.size()));
        EXPECT_FLOAT_EQ(reopened->getParameter(l.automation), 64.0f / 127.0f);
        render(*reopened, 256, 128, {controller(0, l.number, 127)});
        EXPECT_FLOAT_EQ(reopened->getParameter(l.automation), 1.0f);
        EXPECT_EQ(reopened->getChunk(false).size(), project.size());

        // The same through the command-line host: the project and a MIDI
        // file in, the project after the run out.
        testsupport::TempDir temporary;
        const std::string& dir = temporary.path();
        const std::string in = dir + "/in.chunk";
        const std::string out = dir + "/out.chunk";
        const std::string midi = dir + "/events.txt";
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(project.data()), static_cast<std::streamsize>(project.size()));
        std::ofstream(midi) << "# frame status data1 data2\n100 0xB0 " << l.number << " 30\n";
        const std::string command = std::string("'") + VSTHOST_EXECUTABLE + "' --load-chunk '" + in + "' --midi '" +
                                    midi + "' --length 2048 --out '" + dir + "/out.wav' --save-chunk '" +
                                    out + "' '" + pluginPath() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream saved(out, std::ios::binary);
        const Bytes after((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        auto third = loadPlugin();
        ASSERT_TRUE(third);
        ASSERT_NE(third->setChunk(after, false), 0);
        EXPECT_FLOAT_EQ(third->getParameter(l.automation), 30.0f / 127.0f);
    }
}
