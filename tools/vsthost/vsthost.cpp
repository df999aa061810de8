// vsthost: runs a VST 2 plug-in over audio files from the command line.

#include <sndfile.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "EditorHost.h"
#include "VstHost.h"

namespace {

// Goes to stderr for --help as well, which leaves stdout to the --info listing.
void usage()
{
    std::fputs(
        "usage: vsthost [options] PLUGIN.so\n"
        "  --in FILE            audio input (its sample rate unless --rate)\n"
        "  --out FILE           audio output (.wav float, .aiff, .flac)\n"
        "  --length FRAMES      frames to render without --in\n"
        "  --tail FRAMES        extra frames after the input\n"
        "  --midi FILE          events, lines \"frame status data1 data2\"\n"
        "  --rate HZ            sample rate (default 44100)\n"
        "  --block FRAMES       block size (default 512)\n"
        "  --tempo BPM          transport tempo (default 120)\n"
        "  --realtime           report the real-time process level, not offline\n"
        "  --host-product TEXT  the host's product string\n"
        "  --time-null-every N  answer every N-th transport query with no record\n"
        "  --param INDEX=VALUE  set a parameter before processing (repeatable)\n"
        "  --load-chunk FILE    give the plug-in a chunk before processing\n"
        "  --save-chunk FILE    save the plug-in's chunk after processing\n"
        "  --program-chunk      use program chunks instead of bank chunks\n"
        "  --info               print the effect's properties\n"
        "  --editor SECONDS     open the plug-in's editor in a window for that long\n"
        "  --screenshot FILE    with --editor: save what the window shows (PNG)\n",
        stderr);
}

// The whole text must be a number: an empty string leaves end at text, and "0.5x" leaves end at
// the x, so both fail. out is overwritten even then, so callers must look at the result first.
bool parseNumber(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == 0;
}

// Base 10 only: "0x10" stops at the x and fails, while "010" is ten. A value too large for long
// long is clamped to its limit rather than refused, so range checks are left to the caller.
bool parseInteger(const char* text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && *end == 0;
}

// Returns the exit code so that main can report and leave in one statement. Errors in the command
// line itself return 2 instead.
int fail(const std::string& message)
{
    std::fprintf(stderr, "vsthost: %s\n", message.c_str());
    return 1;
}

} // namespace

// Arguments are read in full before any file is opened, so their order on the command line does
// not matter, except among repeated --param options. The work then runs in a fixed order: rate,
// events, load, info, chunk, parameters, audio, editor, save. The first step that fails ends the
// program.
int main(int argc, char** argv)
{
    VstHost::Options options;
    std::string plugin, inPath, outPath, midiPath, loadChunkPath, saveChunkPath;
    long long lengthFrames = 0, tailFrames = 0;
    bool rateGiven = false, programChunk = false, info = false;
    // Negative means no editor was asked for; 0 is a valid time, so it cannot serve as the mark.
    double editorSeconds = -1;
    std::string screenshotPath;
    std::vector<std::pair<int, float>> params;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so call it once per option. It exits with 2
        // when nothing follows.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vsthost: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // An option whose value fails its test does not match its branch and falls through to the
        // last else. For "--block 0" that prints "bad argument --block" and returns 2; arg is a
        // copy, so it still names the option although i has moved on.
        double number = 0;
        long long integer = 0;
        if (arg == "--in") {
            inPath = value();
        } else if (arg == "--out") {
            outPath = value();
        } else if (arg == "--midi") {
            midiPath = value();
        } else if (arg == "--length" && parseInteger(value(), integer) && integer >= 0) {
            lengthFrames = integer;
        } else if (arg == "--tail" && parseInteger(value(), integer) && integer >= 0) {
            tailFrames = integer;
        } else if (arg == "--rate" && parseNumber(value(), number) && number > 0) {
            options.sampleRate = number;
            rateGiven = true;
        } else if (arg == "--block" && parseInteger(value(), integer) && integer > 0 &&
                   integer <= 1 << 20) {
            // The limit of 1 << 20, or 1048576 frames, keeps this cast from losing anything.
            options.blockSize = static_cast<int32_t>(integer);
        } else if (arg == "--tempo" && parseNumber(value(), number) && number > 0) {
            options.tempo = number;
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--host-product") {
            options.productString = value();
        } else if (arg == "--time-null-every" && parseInteger(value(), integer) && integer >= 0 &&
                   integer <= INT32_MAX) {
            options.timeNullEvery = static_cast<int32_t>(integer);
        } else if (arg == "--param") {
            const std::string spec = value();
            // Splits at the first '=': "0=0.75" gives index 0 and value 0.75. The test for a
            // missing '=' has to come first, because the later ones use eq as a position. The
            // upper bound of the index waits until the plug-in is loaded.
            const auto eq = spec.find('=');
            double v = 0;
            if (eq == std::string::npos || !parseInteger(spec.substr(0, eq).c_str(), integer) ||
                !parseNumber(spec.c_str() + eq + 1, v) || integer < 0) {
                std::fprintf(stderr, "vsthost: bad --param %s\n", spec.c_str());
                return 2;
            }
            params.emplace_back(static_cast<int>(integer), static_cast<float>(v));
        } else if (arg == "--load-chunk") {
            loadChunkPath = value();
        } else if (arg == "--save-chunk") {
            saveChunkPath = value();
        } else if (arg == "--program-chunk") {
            programChunk = true;
        } else if (arg == "--editor" && parseNumber(value(), number) && number >= 0 && number <= 86400) {
            editorSeconds = number;
        } else if (arg == "--screenshot") {
            screenshotPath = value();
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && plugin.empty()) {
            // Only the first argument without a dash is the plug-in; a second one ends up as a bad
            // argument.
            plugin = arg;
        } else {
            std::fprintf(stderr, "vsthost: bad argument %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    if (plugin.empty()) {
        usage();
        return 2;
    }
    if (!screenshotPath.empty() && editorSeconds < 0) {
        std::fputs("vsthost: --screenshot needs --editor\n", stderr);
        return 2;
    }

    // The input's own rate applies unless --rate was given. This must happen before the host is
    // made, since it takes the options in its constructor.
    if (!inPath.empty() && !rateGiven) {
        SF_INFO sfInfo{};
        if (SNDFILE* f = sf_open(inPath.c_str(), SFM_READ, &sfInfo)) {
            options.sampleRate = sfInfo.samplerate;
            sf_close(f);
        } else {
            // A null handle asks libsndfile for the error of the failed open, which left no handle
            // to ask about.
            return fail("cannot read " + inPath + ": " + sf_strerror(nullptr));
        }
    }

    std::vector<VstHost::MidiEvent> events;
    std::string error;
    // Events are read before the plug-in is loaded, so a bad line ends the program without running
    // plug-in code.
    if (!midiPath.empty() && !VstHost::readMidiEventFile(midiPath, events, error))
        return fail(error);

    VstHost host(options);
    if (!host.load(plugin, error))
        return fail(error);
    AEffect* e = host.effect();

    // Printed before the chunk and the --param values are applied, so the listing shows the
    // parameters as the plug-in starts with them.
    if (info) {
        std::printf("name: %s\n", host.getEffectString(effOpcode::getEffectName, 64).c_str());
        std::printf("vendor: %s\n", host.getEffectString(effOpcode::getVendorString, 64).c_str());
        std::printf("product: %s\n",
                    host.getEffectString(effOpcode::getProductString, 64).c_str());
        std::printf("uniqueID: 0x%08x\nversion: %d\ninputs: %d\noutputs: %d\n",
                    static_cast<unsigned>(e->uniqueID), e->version, e->numInputs,
                    e->numOutputs);
        std::printf("programs: %d\nparameters: %d\nflags: 0x%x\ninitialDelay: %d\n",
                    e->numPrograms, e->numParams, static_cast<unsigned>(e->flags),
                    e->initialDelay);
        std::printf("category: %ld\n",
                    static_cast<long>(host.dispatch(effOpcode::getPlugCategory)));
        for (VstInt32 p = 0; p < e->numParams; ++p)
            std::printf("param %d: %s = %s %s (%g)\n", p,
                        host.getEffectString(effOpcode::getParamName, 64, p).c_str(),
                        host.getEffectString(effOpcode::getParamDisplay, 64, p).c_str(),
                        host.getEffectString(effOpcode::getParamLabel, 64, p).c_str(),
                        static_cast<double>(host.getParameter(p)));
    }

    // The chunk goes in before the single parameters, so that --param can override a value the
    // chunk restored.
    if (!loadChunkPath.empty() && !host.loadChunk(loadChunkPath, programChunk, error))
        return fail(error);
    for (const auto& [index, v] : params) {
        // A plug-in with one parameter accepts only index 0; negative indexes were turned away
        // during parsing.
        if (index >= e->numParams)
            return fail("no parameter " + std::to_string(index));
        host.setParameter(index, v);
    }
    // Without --out no audio is processed, and --in then only supplies the sample rate.
    if (!outPath.empty()) {
        // A tail alone is enough to render something; only when input, length and tail are all
        // absent is there nothing to write.
        if (inPath.empty() && lengthFrames == 0 && tailFrames == 0)
            return fail("--out needs --in or --length");
        if (!host.processFile(inPath, outPath, std::move(events), lengthFrames, tailFrames,
                              error))
            return fail(error);
    }
    if (editorSeconds >= 0) {
        EditorHost editor(host);
        if (!editor.open(error))
            return fail(error);
        editor.run(editorSeconds);
        // The picture is taken after the run time has passed but before close, while there is
        // still a window to save.
        if (!screenshotPath.empty() && !editor.saveScreenshot(screenshotPath, error))
            return fail(error);
        editor.close();
    }
    // Saving comes last, so the chunk holds the state after processing and after the editor has
    // run. It needs no --out.
    if (!saveChunkPath.empty() && !host.saveChunk(saveChunkPath, programChunk, error))
        return fail(error);
    return 0;
}
