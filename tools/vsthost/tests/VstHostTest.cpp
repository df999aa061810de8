/*
 * Drives the VstHost class with small test plug-ins, then runs the command-line program as a child
 * process. The usual path is load, a parameter or chunk, processFile, then a sample-by-sample
 * comparison of the written file with a computed result. The fixture gives each test an empty
 * folder and helpers for interleaved float audio. The gain plug-in reports what it saw of the
 * host, such as process level and transport position, through vendorSpecific dispatches. Paths to
 * the plug-ins, the program and the temporary folder come in as macros.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VstHost.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

class VstHostTest : public ::testing::Test
{
protected:
    // The folder is named suite.test, for example VstHostTest.RejectsBadEventLines, so tests
    // running side by side in separate processes do not share files.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(VSTHOST_TEST_TMP) / "vsthost" /
              (std::string(info->test_suite_name()) + "." + info->name());
        // Clears what a run that died before TearDown left behind; a stale out.wav could otherwise
        // pass for fresh output.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& leaf) const { return (dir / leaf).string(); }

    // A stereo file: a sine on the left, a slower one at half level on the right.
    void writeStereoSine(const std::string& path, int frames, int rate = 48000)
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        // Samples are interleaved: frame i has its left sample at 2*i and its right one at 2*i+1,
        // so 5000 frames take 10000 floats. The two sides differ so that swapped channels would
        // show.
        std::vector<float> data(static_cast<size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            data[2 * i] = static_cast<float>(std::sin(2 * kPi * 440.0 * i / rate));
            data[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * kPi * 100.0 * i / rate));
        }
        // This call counts frames, not samples; the vector's size here would make it read past the
        // end.
        sf_writef_float(f, data.data(), frames);
        sf_close(f);
    }

    // Returns interleaved samples and fills info. A file that cannot be opened gives an empty
    // vector, so the tests assert the output's info.frames before they index its samples.
    std::vector<float> readFile(const std::string& path, SF_INFO& info)
    {
        // libsndfile wants the format field zero before it opens a file for reading, and the
        // callers pass an uninitialised SF_INFO.
        info = SF_INFO{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f)
            return {};
        std::vector<float> data(static_cast<size_t>(info.frames * info.channels));
        sf_readf_float(f, data.data(), info.frames);
        sf_close(f);
        return data;
    }

    fs::path dir;
};

TEST_F(VstHostTest, LoadsThePluginAndAnswersItsQuestions)
{
    VstHost::Options options;
    options.productString = "Logic";
    VstHost host(options);
    std::string error;
    // A fatal assertion, because the lines below dereference the effect, which is null after a
    // failed load.
    ASSERT_TRUE(host.load(VSTHOST_TEST_PLUGIN, error)) << error;
    AEffect* e = host.effect();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, fourCharCode('G', 'T', 's', 't'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 1);
    EXPECT_TRUE(e->flags & effFlags::canReplacing);
    EXPECT_TRUE(e->flags & effFlags::programChunks);
    EXPECT_EQ(host.getEffectString(effOpcode::getEffectName, 32), "Gain Test");
    EXPECT_EQ(host.getEffectString(effOpcode::getParamName, 8, 0), "Gain");
    // Nothing has set the parameter yet: the test plug-in starts at half gain, and the chunk test
    // below counts on that too.
    EXPECT_EQ(host.getEffectString(effOpcode::getParamDisplay, 8, 0), "0.500");
    EXPECT_EQ(host.dispatch(effOpcode::getVstVersion), kVstVersion);

    // The constructor's question reached the host before the record was known.
    char product[64] = {};
    // Index 2 has the plug-in hand back the product string it got from the host. The buffer is
    // zeroed, so a missing answer compares as an empty string.
    host.dispatch(effOpcode::vendorSpecific, 2, 0, product);
    EXPECT_STREQ(product, "Logic");
    EXPECT_GE(host.hostCallCount(audioMasterOpcode::getProductString), 1);
}

TEST_F(VstHostTest, RefusesLibrariesWithoutAnEffect)
{
    struct Case
    {
        const char* what;
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {"entry answers null", VSTHOST_NULL_PLUGIN, "no effect"},
        {"missing file", file("missing.so"), "cannot load"},
        {"not a library", file("text.so"), "cannot load"},
    };
    // The table holds only paths, so the file may be written after it. It must exist before the
    // loop, or this case would merely repeat the missing-file one.
    std::ofstream(file("text.so")) << "not a shared object\n";
    for (const Case& c : cases) {
        // A new host for each case keeps the outcome of one refusal from affecting the next.
        VstHost host(VstHost::Options{});
        std::string error;
        EXPECT_FALSE(host.load(c.path, error)) << c.what;
        EXPECT_EQ(host.effect(), nullptr) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Nothing held: processing and chunks fail cleanly.
        EXPECT_FALSE(host.processFile("", file("out.wav"), {}, 100, 0, error)) << c.what;
        EXPECT_FALSE(host.saveChunk(file("c.bin"), false, error)) << c.what;
    }
}

TEST_F(VstHostTest, ProcessesAFileWithTheParameterGain)
{
    const int frames = 5000;  // not a whole number of blocks
    writeStereoSine(file("in.wav"), frames);
    // Zero proves that the output is not just a copy of the input, and one that the samples pass
    // through unchanged.
    const float gains[] = {0.0f, 0.25f, 1.0f};
    for (float gain : gains) {
        VstHost::Options options;
        options.sampleRate = 48000;
        options.blockSize = 512;
        VstHost host(options);
        std::string error;
        ASSERT_TRUE(host.load(VSTHOST_TEST_PLUGIN, error)) << error;
        host.setParameter(0, gain);
        // The length argument is 0 because the input sets the length; 100 tail frames follow it.
        // The 5100 frames make nine full blocks of 512 and a last one of 492.
        ASSERT_TRUE(host.processFile(file("in.wav"), file("out.wav"), {}, 0, 100, error))
            << error;
        // Offline unless asked; the transport stood at the last block's start.
        EXPECT_EQ(host.dispatch(effOpcode::vendorSpecific, 1), vstProcessLevel::offline);
        // 5100 % 512 is 492, so the last block starts at frame 4608. A position moved on before
        // that block was processed would read differently.
        EXPECT_EQ(host.dispatch(effOpcode::vendorSpecific, 3), 5100 - 5100 % 512);
        EXPECT_EQ(host.dispatch(effOpcode::vendorSpecific, 4), 1);

        SF_INFO inInfo, outInfo;
        const auto in = readFile(file("in.wav"), inInfo);
        const auto out = readFile(file("out.wav"), outInfo);
        ASSERT_EQ(outInfo.frames, frames + 100);
        ASSERT_EQ(outInfo.channels, 2);
        EXPECT_EQ(outInfo.samplerate, 48000);
        for (int i = 0; i < frames * 2; ++i)
            ASSERT_NEAR(out[i], in[i] * gain, 1e-6) << "gain " << gain << " sample " << i;
        for (int i = frames * 2; i < (frames + 100) * 2; ++i)
            ASSERT_EQ(out[i], 0.0f) << "tail sample " << i;
    }
}

TEST_F(VstHostTest, DeliversMidiEventsAtTheirFramesAcrossBlocks)
{
    // Mixes the accepted forms: hex and decimal (144 is 0x90, 0x40 is 64), a comment line, a
    // trailing comment and frames out of order.
    std::ofstream(file("events.txt")) << "# frame status data1 data2\n"
                                         "0 0x90 60 127\n"
                                         "700 0x90 62 0x40  # second block\n"
                                         "511 144 64 127\n"
                                         "512 0x80 64 0\n";
    std::vector<VstHost::MidiEvent> events;
    std::string error;
    ASSERT_TRUE(VstHost::readMidiEventFile(file("events.txt"), events, error)) << error;
    ASSERT_EQ(events.size(), 4u);
    // Frame 511 is third among the events in the file but second here, since the reader sorts by
    // frame.
    EXPECT_EQ(events[1].frame, 511);

    VstHost::Options options;
    options.realtime = true;
    VstHost host(options);
    ASSERT_TRUE(host.load(VSTHOST_TEST_PLUGIN, error)) << error;
    // With no input path, the length argument alone decides how much is rendered.
    ASSERT_TRUE(host.processFile("", file("out.wav"), events, 1024, 0, error)) << error;
    EXPECT_EQ(host.dispatch(effOpcode::vendorSpecific, 1), vstProcessLevel::realtime);

    SF_INFO info;
    const auto out = readFile(file("out.wav"), info);
    ASSERT_EQ(info.frames, 1024);
    // A note-on gives a single-frame pulse of velocity / 127 on the left: 1.0 at frames 0 and 511,
    // about 0.504 at 700. The note-off at 512 adds nothing. Frames 511 and 512 lie on either side
    // of a block border, where a wrong offset within the block would show.
    for (int i = 0; i < 1024; ++i) {
        float expected = 0.0f;
        if (i == 0 || i == 511)
            expected = 1.0f;
        if (i == 700)
            expected = 64.0f / 127.0f;
        ASSERT_NEAR(out[2 * i], expected, 1e-6) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], 0.0f) << "frame " << i;
    }
}

TEST_F(VstHostTest, RejectsBadEventLines)
{
    // In turn: a frame that is not a number, a negative frame, a status below 0x80, a data byte
    // above 127, missing fields, one field too many, and hex with stray letters.
    const char* lines[] = {"x 0x90 60 100", "-1 0x90 60 100", "0 0x30 60 100",
                           "0 0x90 200 100", "0", "0 0x90 60 100 7", "0 0x90 0x1zz 1"};
    for (const char* line : lines) {
        std::ofstream(file("bad.txt")) << "0 0x90 60 100\n" << line << "\n";
        // Three placeholder events make a change visible: neither clearing the vector nor adding
        // the valid first line may happen when the second line fails.
        std::vector<VstHost::MidiEvent> events(3);
        std::string error;
        EXPECT_FALSE(VstHost::readMidiEventFile(file("bad.txt"), events, error)) << line;
        EXPECT_NE(error.find(":2:"), std::string::npos) << error;
        EXPECT_EQ(events.size(), 3u) << "kept on failure: " << line;
    }
}

TEST_F(VstHostTest, ChunkRoundTripThroughFiles)
{
    std::string error;
    {
        VstHost host(VstHost::Options{});
        ASSERT_TRUE(host.load(VSTHOST_TEST_PLUGIN, error)) << error;
        // 0.125 and 0.5 are exact in binary, so the comparisons below can demand equality.
        host.setParameter(0, 0.125f);
        ASSERT_TRUE(host.saveChunk(file("bank.bin"), false, error)) << error;
        ASSERT_TRUE(host.saveChunk(file("program.bin"), true, error)) << error;
    }
    EXPECT_EQ(fs::file_size(file("bank.bin")), 12u);

    // Each pass starts a new host at the default 0.5, so 0.125 can only have come from the file.
    for (bool preset : {false, true}) {
        VstHost host(VstHost::Options{});
        ASSERT_TRUE(host.load(VSTHOST_TEST_PLUGIN, error)) << error;
        EXPECT_EQ(host.getParameter(0), 0.5f);
        ASSERT_TRUE(host.loadChunk(file(preset ? "program.bin" : "bank.bin"), preset, error))
            << error;
        EXPECT_EQ(host.getParameter(0), 0.125f);
    }

    // What the plug-in refuses is reported and changes nothing.
    std::vector<unsigned char> good;
    {
        std::ifstream in(file("bank.bin"), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Bad
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // The order matters: the last two entries start as copies of the good chunk and are spoiled by
    // index below.
    std::vector<Bad> bad = {{"empty", {}},
                            {"truncated", {good.begin(), good.begin() + 8}},
                            {"wrong tag", good},
                            {"too long", good}};
    bad[2].bytes[0] ^= 0xFF;
    bad[3].bytes.push_back(0);
    VstHost host(VstHost::Options{});
    ASSERT_TRUE(host.load(VSTHOST_TEST_PLUGIN, error)) << error;
    for (const Bad& b : bad) {
        {
            // The inner scope closes the stream, so the bytes are on file before loadChunk reads
            // them.
            std::ofstream out(file("bad.bin"), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(b.bytes.data()),
                      static_cast<std::streamsize>(b.bytes.size()));
        }
        EXPECT_FALSE(host.loadChunk(file("bad.bin"), false, error)) << b.what;
        EXPECT_NE(error.find("refused"), std::string::npos) << b.what << ": " << error;
        EXPECT_EQ(host.getParameter(0), 0.5f) << b.what;
    }
    EXPECT_FALSE(host.loadChunk(file("missing.bin"), false, error));
}

// Returns the exit code, or -1 when the command was ended by a signal, so a crash never matches an
// expected 0, 1 or 2.
int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(VstHostTest, CommandLineSavesAndRestoresChunksAroundAFile)
{
    writeStereoSine(file("in.wav"), 3000, 44100);
    const std::string host = VSTHOST_EXECUTABLE;
    const std::string plugin = VSTHOST_TEST_PLUGIN;
    // No audio here: the parameter is set, the chunk saved and the process ends. The gain in the
    // next run can come only from that file.
    ASSERT_EQ(run(host + " --param 0=0.75 --save-chunk " + file("c.bin") + " " + plugin), 0);
    ASSERT_EQ(run(host + " --in " + file("in.wav") + " --out " + file("out.wav") +
                  " --load-chunk " + file("c.bin") + " --block 300 " + plugin),
              0);
    SF_INFO inInfo, outInfo;
    const auto in = readFile(file("in.wav"), inInfo);
    const auto out = readFile(file("out.wav"), outInfo);
    ASSERT_EQ(outInfo.frames, 3000);
    EXPECT_EQ(outInfo.samplerate, 44100);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i] * 0.75f, 1e-6) << i;

    struct Failing
    {
        const char* what;
        std::string args;
        int code;
    };
    // Code 2 marks a command line rejected before the plug-in is loaded, code 1 a failure later
    // on. Index 5 gives 1 because the parameter count is known only after loading.
    const Failing failing[] = {
        {"null entry", VSTHOST_NULL_PLUGIN, 1},
        {"no plug-in", "", 2},
        {"bad parameter spec", "--param x " + plugin, 2},
        {"parameter out of range", "--param 5=1 " + plugin, 1},
        {"refused chunk", "--load-chunk " + file("in.wav") + " " + plugin, 1},
        {"out without length", "--out " + file("o.wav") + " " + plugin, 1},
    };
    for (const Failing& f : failing)
        EXPECT_EQ(run(host + " " + f.args + " 2>/dev/null"), f.code) << f.what;
}

} // namespace
