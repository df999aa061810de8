// ostrune.so as a host finds it: its exports, its effect record, its texts
// within their bounds, its canDo answers and its 139 parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AutomationTexts.h"
#include "PluginTestSupport.h"

using namespace e2e;

// Checks the built plug-in from outside, as a host meets it. Two tests run a shell command on the
// library file, nm or the command-line host, and read its output through a pipe. The others load
// instances with loadPlugin and compare the effect record or the answers to dispatched opcodes
// with fixed expectations. No fixture is shared, so a test that moves parameters leaves nothing
// behind for the next. Within the parameter test the order matters, because installing an effect
// renames rows.
TEST(PluginLibrary, ExportsExactlyItsThreeEntries)
{
    const std::string command = std::string("nm -D --defined-only '") + pluginPath() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    // A symbol line of nm reads address, kind, name. A line with fewer words leaves the name empty
    // and is skipped.
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream words(line);
        std::string address, kind, name;
        words >> address >> kind >> name;
        if (!name.empty())
            names.insert(name);
    }
    EXPECT_EQ(pclose(pipe), 0);
    // Compared as whole sets, so an additional exported symbol fails the test just as a missing
    // one does.
    EXPECT_EQ(names, (std::set<std::string>{"BWUIAEntry", "VSTPluginMain", "main"}));
}

TEST(PluginLibrary, TheEffectRecordIsTheInstruments)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    AEffect* e = host->effect();
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->uniqueID, ('B' << 24) | ('w' << 16) | ('O' << 8) | 's');
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 139);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    // Editor, replacing, programs are chunks, synth; nothing else.
    EXPECT_EQ(e->flags, 1 | 16 | 32 | 256);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(host->dispatch(effOpcode::getPlugCategory), 2);
    EXPECT_EQ(host->dispatch(effOpcode::getVendorVersion), 1);
    EXPECT_EQ(host->dispatch(effOpcode::getProgram), 1);
    EXPECT_EQ(host->dispatch(effOpcode::getVstVersion), 2400);
}

TEST(PluginLibrary, InputsOnlyForLogic)
{
    // The product name is compared exactly: lower-case "logic" and an empty name get no inputs. It
    // goes in with the load options, so each row needs an instance of its own.
    const std::pair<const char*, int> hosts[] = {{"Logic", 2}, {"Cubase VST", 0}, {"logic", 0}, {"", 0}};
    for (const auto& [product, inputs] : hosts) {
        auto host = loadPlugin(options(44100.0, 128, product));
        ASSERT_TRUE(host);
        EXPECT_EQ(host->effect()->numInputs, inputs) << product;
        EXPECT_EQ(host->effect()->numOutputs, 2) << product;
    }
}

TEST(PluginLibrary, TextsStayWithinTheirBounds)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    // Each text into a buffer of its bound, a canary after it.
    auto text = [&](VstInt32 opcode, size_t bound, VstInt32 index) {
        // For a bound of 24 the buffer has 56 bytes, and bytes 24 to 55 must keep the filler. As
        // the filler is not zero, a terminator found later was written by the plug-in.
        std::vector<char> buffer(bound + 32, '\x5A');
        host->dispatch(opcode, index, 0, buffer.data());
        for (size_t i = bound; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '\x5A') << "opcode " << opcode << " index " << index << " wrote byte " << i;
        // The search stops at the bound, so the terminator has to fit inside it: a bound of 32
        // leaves room for 31 characters.
        const void* end = std::memchr(buffer.data(), 0, bound);
        EXPECT_NE(end, nullptr) << "opcode " << opcode << " index " << index << " is not terminated";
        return std::string(buffer.data(), end ? static_cast<const char*>(end) - buffer.data() : bound);
    };
    EXPECT_EQ(text(effOpcode::getEffectName, 32, 0), "Ostrune v0.98 beta");
    EXPECT_EQ(text(effOpcode::getVendorString, 64, 0), "Brimwell");
    EXPECT_EQ(text(effOpcode::getProductString, 64, 0), "Ostrune v0.98");
    EXPECT_EQ(text(effOpcode::getProgramName, 24, 0), "");
    // Valid rows mixed with -1, 139 and 1000, which lie outside 0 to 138. Names and displays are
    // dropped here; the checks inside the lambda are what counts.
    for (VstInt32 i : {-1, 0, 29, 31, 52, 100, 138, 139, 1000}) {
        text(effOpcode::getParamName, 32, i);
        text(effOpcode::getParamDisplay, 32, i);
        EXPECT_EQ(text(effOpcode::getParamLabel, 32, i), "");
    }
    for (VstInt32 i = 0; i < 139; ++i)
        for (float v : {0.0f, 0.37f, 1.0f}) {
            host->setParameter(i, v);
            text(effOpcode::getParamDisplay, 32, i);
        }
}

TEST(PluginLibrary, CanDoAnswers)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    // In VST, 1 means yes, -1 no and 0 don't know. The entries with a trailing space or a capital
    // R show that a near match counts as unknown.
    const std::pair<const char*, int> table[] = {
        {"sendVstEvents", 1},       {"sendVstMidiEvent", 1},    {"sendVstTimeInfo", 1},
        {"receiveVstEvents", 1},    {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},
        {"offline", 0},             {"plugAsChannelInsert", 1}, {"plugAsSend", 1},
        {"noRealTime", -1},         {"midiProgramNames", 1},    {"conformsToWindowRules", 1},
        {"receiveVstEvents ", 0},   {"ReceiveVstEvents", 0},    {"bypass", 0},
        {"", 0},                    {"sizeWindow", 0},
    };
    for (const auto& [text, answer] : table) {
        std::string copy = text;
        EXPECT_EQ(host->dispatch(effOpcode::canDo, 0, 0, copy.data()), answer) << text;
    }
    EXPECT_EQ(host->dispatch(effOpcode::canDo, 0, 0, nullptr), 0);
}

TEST(PluginLibrary, MidiProgramQueriesAnswerAnEmptyEntry)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    MidiProgramName entry;
    // Filled with a pattern so that a 0 or -1 read below must have been written by the plug-in. A
    // zeroed entry would hide a field it forgot.
    std::memset(&entry, 0x33, sizeof entry);
    EXPECT_EQ(host->dispatch(effOpcode::getMidiProgramName, 0, 0, &entry), 0);
    EXPECT_EQ(entry.name[0], 0);
    EXPECT_EQ(entry.midiProgram, -1);
    EXPECT_EQ(entry.midiBankMsb, -1);
    EXPECT_EQ(entry.midiBankLsb, -1);
    EXPECT_EQ(entry.reserved, 0);
    EXPECT_EQ(entry.parentCategoryIndex, -1);
    EXPECT_EQ(entry.flags, 0);
    EXPECT_EQ(host->dispatch(effOpcode::getCurrentMidiProgram, 0, 0, &entry), -1);
    EXPECT_EQ(host->dispatch(effOpcode::hasMidiProgramsChanged), 0);
    VstPinProperties pin{};
    EXPECT_EQ(host->dispatch(effOpcode::getInputProperties, 0, 0, &pin), 0);
    EXPECT_EQ(host->dispatch(effOpcode::getOutputProperties, 0, 0, &pin), 0);
}

TEST(PluginLibrary, EveryParameterByNameValueAndText)
{
    auto host = loadPlugin();
    ASSERT_TRUE(host);
    auto other = loadPlugin();
    ASSERT_TRUE(other);
    const Bytes fresh = host->getChunk(false);
    auto name = [&](VstInt32 i) { return host->getEffectString(effOpcode::getParamName, 32, i); };
    auto shown = [&](VstInt32 i) { return host->getEffectString(effOpcode::getParamDisplay, 32, i); };
    // Must run before any value is set: the table holds the names of a fresh instance, and the
    // effect rows change theirs once an effect is installed.
    for (VstInt32 i = 0; i < 139; ++i)
        EXPECT_EQ(name(i), testsupport::expectedAutomationTexts[i].shortName) << i;
    for (VstInt32 i = 0; i < 139; ++i) {
        if (i == 52)
            continue;
        const bool effectType = i == 29 || i == 44;
        const bool effectSwitch = i == 30 || i == 45;
        const float before = host->getParameter(i);
        // The new value lies in the other half of the range, so it differs from the old one and
        // flips a switch: 0.3 becomes 0.81, 0.5 becomes 0.19. The effect type gets a value between
        // steps 6 and 7.
        const float v = effectType ? 6.5f / 15.0f : (before < 0.5f ? 0.81f : 0.19f);
        host->setParameter(i, v);
        const float after = host->getParameter(i);
        // Stepped rows read back the step, not the value sent: the effect type gives step 6, about
        // 0.4. For semitones 0.81 * 48 = 38.88 rounds to 39, so 0.8125 comes back, and 0.19 gives
        // 9 / 48 = 0.1875. Other rows must return the value exactly.
        if (effectType)
            EXPECT_EQ(after, 6.0f * 0.06666667f) << i;
        else if (effectSwitch)
            EXPECT_EQ(after, v > 0.5f ? 1.0f : 0.0f) << i;
        else if (i == 62 || i == 68 || i == 99) // the oscillators' and the sample's semitone steps
            EXPECT_FLOAT_EQ(after, std::round(v * 48.0f) / 48.0f) << "row " << i;
        else
            EXPECT_EQ(after, v) << "row " << i;
        // The second instance is never written to. As the old value was read after the earlier
        // rows had moved, this also shows that setting one row does not shift a later one.
        EXPECT_EQ(other->getParameter(i), before) << "an instance of its own: " << i;
    }
    // The effect rows name the parameters of the effect now installed.
    EXPECT_NE(name(31), "none");
    EXPECT_EQ(shown(30), "on");
    // Exactly one half counts as off; the switch needs more than 0.5.
    host->setParameter(30, 0.5f);
    EXPECT_EQ(shown(30), "off");
    EXPECT_NE(host->getChunk(false), fresh) << "the units' parameters really changed";
    // Row 52 lies inside the range but behaves like an index outside it: a value sent to it is
    // dropped and it reads 0.
    for (VstInt32 i : {-1, 52, 139, 1000}) {
        EXPECT_EQ(name(i), "invalid") << i;
        EXPECT_EQ(shown(i), "--") << i;
        host->setParameter(i, 0.5f);
        EXPECT_EQ(host->getParameter(i), 0.0f) << i;
    }
}

TEST(PluginLibrary, TheHostCanRunTheCommandLineHostOnIt)
{
    const std::string command =
        std::string("'") + VSTHOST_EXECUTABLE + "' --info --host-product Logic '" + pluginPath() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        out += line;
    // The pipe is read to its end first, so the child can't stall on a full pipe. Its error output
    // is merged in and shown if it fails.
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_NE(out.find("name: Ostrune v0.98 beta"), std::string::npos) << out;
    EXPECT_NE(out.find("inputs: 2"), std::string::npos);
    EXPECT_NE(out.find("parameters: 139"), std::string::npos);
    // Rows count from zero, so 138 is the last of the 139 and the listing got to its end.
    EXPECT_NE(out.find("param 138: V/U B Sns"), std::string::npos);
}
