// ostrune-preset: writes a host chunk of the instrument in a chosen state.
//
// The instance is made by the same factory, root and units that ostrune.so
// is made of; its state is set through the root's own modes and the host
// parameters, then its host chunk is written to a file.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AEffect.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/PlugInFactoryModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/Synthesizer.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTPlug.h"

namespace {

void usage()
{
    std::fputs(
        "usage: ostrune-preset [options] --out FILE\n"
        "  --input-b synth|live   what feeds input B (default live)\n"
        "  --input-a tape|live    what feeds input A (default live)\n"
        "  --mode N               vocoder mode: 0 synth only, 1 A x B, 2 B x A, 3 mix\n"
        "  --groups on|off        group vocoding\n"
        "  --bands N              band groups: 4, 8, 16, 20, 24 or 32\n"
        "  --tempo BPM            internal tempo\n"
        "  --param INDEX=VALUE    a host parameter, 0..138 (repeatable)\n"
        "  --name TEXT            the preset name\n"
        "  --views all|default    the editor's views: every panel, or the header\n"
        "                         and the notes (default)\n",
        stderr);
}

// The whole text must be a number: strtod leaves end at the first character it did not use, so
// "120" passes, "12x" stops at the x, and an empty text leaves end at the start. out is written
// even when the result is false.
bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == 0;
}

// The callback the instrument is given as its host: the version query gets kVstVersion, and every
// other opcode gets 0.
VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterOpcode::version ? kVstVersion : 0;
}

// Every view switch of the header on, the notes off: the editor shows all
// its panels (those of the synthesizer while it feeds input B, the file
// player while it feeds input A).
void showEveryPanel(SibrantEditor& editor)
{
    editor.setCollapsed(false);
    editor.setInfoPanelVisible(false);
    editor.setOutputVisible(true);
    editor.setGroupPatchbayVisible(true);
    editor.setMixPanelVisible(true);
    editor.setInputAVisible(true);
    editor.setEffectsPanelVisible(0, true);
    editor.setFileplayerVisible(true);
    editor.setInputBVisible(true);
    editor.setEffectsPanelVisible(1, true);
    editor.setSynthPanelsVisible(true);
    editor.setMorphPanelVisible(true);
    editor.setSynthEditorVisible(true);
    editor.setKeyboardPanelVisible(true);
    editor.setLfoPanelVisible(true);
    editor.setAnalogFxPanelVisible(true);
    editor.setSequencerPanelVisible(true);
}

} // namespace

// The command line is read in full before the instrument is made, so a bad argument ends the run
// with no instance and no file touched. The settings are then applied in the fixed order below,
// whatever their order in argv. Returns 2 for a bad command line, 1 when the instrument or the
// file fails, 0 once the chunk is written.
int main(int argc, char** argv)
{
    std::string out, name, inputB = "live", inputA = "live", views = "default";
    // These starting values mean "not given" and leave the instance's own setting alone. mode and
    // groups need -1 because 0 is a real choice for both.
    int mode = -1, bands = 0, groups = -1;
    double tempo = 0.0;
    std::vector<std::pair<int, float>> params;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes one value, so an argument with nothing after it is refused before the
        // next one is read.
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const char* value = argv[++i];
        double number = 0.0;
        if (arg == "--out") {
            out = value;
        } else if (arg == "--input-b" && (std::strcmp(value, "synth") == 0 || std::strcmp(value, "live") == 0)) {
            inputB = value;
        } else if (arg == "--input-a" && (std::strcmp(value, "tape") == 0 || std::strcmp(value, "live") == 0)) {
            inputA = value;
        } else if (arg == "--mode" && parseNumber(value, number) && number >= 0 && number <= 3) {
            // The cast drops a fraction: 2.7 selects mode 2.
            mode = static_cast<int>(number);
        } else if (arg == "--groups" && (std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0)) {
            groups = std::strcmp(value, "on") == 0 ? 1 : 0;
        } else if (arg == "--bands" && parseNumber(value, number) && number >= 4 && number <= 32) {
            bands = static_cast<int>(number);
        } else if (arg == "--tempo" && parseNumber(value, number) && number > 0) {
            tempo = number;
        } else if (arg == "--views" && (std::strcmp(value, "all") == 0 || std::strcmp(value, "default") == 0)) {
            views = value;
        } else if (arg == "--name") {
            name = value;
        } else if (arg == "--param") {
            // For "12=0.5", eq is 2: the text before it gives index 12 and the text from position
            // 3 gives 0.5. The npos test comes first, so neither half is cut from a text without
            // "=".
            const std::string spec = value;
            const auto eq = spec.find('=');
            double index = 0, v = 0;
            if (eq == std::string::npos || !parseNumber(spec.substr(0, eq).c_str(), index) ||
                !parseNumber(spec.c_str() + eq + 1, v) || index < 0 || index > 138) {
                std::fprintf(stderr, "ostrune-preset: bad --param %s\n", value);
                return 2;
            }
            params.emplace_back(static_cast<int>(index), static_cast<float>(v));
        } else {
            // An unknown option lands here, and so does a known one whose value fails the test in
            // its condition, such as "--mode 7".
            std::fprintf(stderr, "ostrune-preset: bad argument %s %s\n", arg.c_str(), value);
            usage();
            return 2;
        }
    }
    if (out.empty()) {
        usage();
        return 2;
    }

    Synthesizer::initPitchTable();
    SibrantVSTPlug* plugIn = PlugInFactoryModule::createInstance(&host, nullptr);
    if (!plugIn) {
        std::fputs("ostrune-preset: the instrument could not be made\n", stderr);
        return 1;
    }
    SibrantApp& app = *plugIn->getApp();
    app.setInputBSynth(inputB == "synth");
    app.setInputATape(inputA == "tape");
    if (mode >= 0)
        app.setVocoderMode(mode);
    if (groups >= 0)
        app.setGroupVocodingMode(groups == 1, false);
    if (bands > 0)
        app.setBandCount(bands);
    if (tempo > 0.0)
        app.getEngine()->setTempo(tempo);
    if (!name.empty())
        app.setPresetName(name.c_str());
    // Pairs are applied in command line order after the modes, so for a repeated index the last
    // value is set last.
    for (const auto& [index, v] : params)
        app.setParameterByIndex(index, v);
    if (views == "all" && app.editor)
        showEveryPanel(*app.editor);

    void* data = nullptr;
    AEffect* effect = plugIn->getAeffect();
    // The call returns the size in bytes and points data at the chunk. By VST 2 convention that
    // memory stays the plug-in's, so it is not freed here and must be written out before the close
    // below.
    const VstIntPtr size = effect->dispatcher(effect, effOpcode::getChunk, 0, 0, &data, 0.0f);
    int status = 0;
    if (size <= 0 || !data) {
        std::fputs("ostrune-preset: the instrument gave no chunk\n", stderr);
        status = 1;
    } else {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Closing flushes the buffer, so the one test after it catches a failed open, write or
        // flush.
        file.close();
        if (!file) {
            std::fprintf(stderr, "ostrune-preset: cannot write %s\n", out.c_str());
            status = 1;
        }
    }
    // Reached on failure too. In VST 2 this opcode ends the instance, so effect, plugIn and app
    // must not be used after it.
    effect->dispatcher(effect, effOpcode::close, 0, 0, nullptr, 0.0f);
    return status;
}
