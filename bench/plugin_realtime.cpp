// The whole instrument as a musician runs it: seconds of audio per second of
// processor time, through the command-line host's library and the real
// ostrune.so, at 48 kHz in host blocks of 256 frames. The host calls itself
// Logic, the host in which the instrument has its two audio inputs; the
// instrument is set up by a bank chunk that an instance made in this process
// gives, as a host recalls it from its project.
//
//   BM_Plugin/musician       speech on input A, the synthesizer on input B
//                            playing four-note chords (A minor, F, C, G, two
//                            seconds each), B x A (vocoder mode 2)
//   BM_Plugin/heaviest       frames of 2048, mode 3 with group vocoding,
//                            both effect slots busy (Metalizer and Lime
//                            Twist, on), the synthesizer on B with all its
//                            eight voices sounding (the keys struck anew
//                            every two seconds), speech on A
//   BM_Plugin/carrier_file   the vocoder path alone: speech on A, a carrier
//                            file (a sawtooth A minor chord) on live input B,
//                            B x A
//   BM_Plugin/idle           a fresh instance (its defaults), no notes,
//                            silence on both inputs
//
// The speech is made at build time by espeak-ng and sox (bench/CMakeLists)
// and looped; the carrier file is written by this program with libsndfile
// next to it. Both are inputs only, so the same files serve any build of the
// plug-in: OSTRUNE_BENCH_PLUGIN=/path/to/ostrune.so measures another one
// (its chunk reader must take today's chunk).
//
// The sounding settings first render eight seconds (one turn of the chord
// changes) and report an error instead of a figure when that output is
// silent or not finite; the same check runs on two seconds after the
// measured run. One iteration is 188 blocks (about one second); every
// repetition renders 60 seconds (the idle instance 600).
//
// The counter audio_per_cpu is seconds of audio per second of process CPU
// time (1 is real time on one core; 100 means 1 % of a core).

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AEffect.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/PlugInFactoryModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "OutputLevel.h"
#include "Synth/Synthesizer.h"
#include "VstHost.h"
#include "vst/SibrantVSTPlug.h"

namespace {

constexpr int sampleRate = 48000;
constexpr int block = 256;
constexpr int secondBlocks = 188;       // one iteration: 48128 frames
constexpr int64_t chordFrames = 96000;  // two seconds per chord
constexpr int64_t releaseLead = 200;    // keys go up this long before the next chord
constexpr int checkBlocks = 1500;       // eight seconds: one turn of four chords
constexpr int afterBlocks = 375;        // two seconds
static_assert(chordFrames % block == 0, "a chord change never falls across a block's end");

using Chords = std::vector<std::vector<int>>;

std::string pluginPath()
{
    const char* path = std::getenv("OSTRUNE_BENCH_PLUGIN");
    return path && *path ? path : OSTRUNE_PLUGIN;
}

std::string dataPath(const char* name)
{
    return std::string(OSTRUNE_BENCH_DATA) + "/" + name;
}

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterOpcode::version)
        return kVstVersion;
    if (opcode == audioMasterOpcode::getCurrentProcessLevel)
        return vstProcessLevel::offline;
    return 0;
}

// ---- the settings, made on an instance of this process ----

// As the demo plays: the synthesizer on B, B x A, the master volume a little
// below 0 dB.
void makeMusician(SibrantApp& app)
{
    app.setInputBSynth(true);
    app.setVocoderMode(2);
    app.setParameterByIndex(0, 0.7f);
}

void makeCarrierFile(SibrantApp& app)
{
    app.setVocoderMode(2);
    app.setParameterByIndex(0, 0.7f);
}

void makeHeaviest(SibrantApp& app)
{
    app.getEngine()->selectFftChoice(0, false);
    app.setInputBSynth(true);
    app.setVocoderMode(3);
    app.setGroupVocodingMode(true, false);
    app.setParameterByIndex(29, 14.5f / 15.0f); // Metalizer in slot A
    app.setParameterByIndex(30, 1.0f);
    app.setParameterByIndex(44, 7.5f / 15.0f);  // Lime Twist in slot B
    app.setParameterByIndex(45, 1.0f);
}

// The bank chunk of a fresh instance set up by `prepare`.
std::vector<unsigned char> chunkOf(const std::function<void(SibrantApp&)>& prepare)
{
    Synthesizer::initPitchTable();
    SibrantVSTPlug* plugIn = PlugInFactoryModule::createInstance(&quietHost, nullptr);
    if (!plugIn)
        return {};
    prepare(*plugIn->getApp());
    void* data = nullptr;
    AEffect* e = plugIn->getAeffect();
    const VstIntPtr size = e->dispatcher(e, effOpcode::getChunk, 0, 0, &data, 0.0f);
    std::vector<unsigned char> bytes;
    if (size > 0 && data)
        bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    e->dispatcher(e, effOpcode::close, 0, 0, nullptr, 0.0f);
    return bytes;
}

// ---- the input files ----

struct SndfileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

// Channel 0 of a file at the benchmarks' rate.
bool readSignal(const std::string& path, std::vector<float>& signal, std::string& error)
{
    SF_INFO info{};
    Sndfile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.samplerate != sampleRate || info.channels < 1 || info.frames <= 0) {
        error = path + " is not a non-empty file at 48 kHz";
        return false;
    }
    const auto channels = static_cast<size_t>(info.channels);
    std::vector<float> frames(static_cast<size_t>(info.frames) * channels);
    const sf_count_t got = sf_readf_float(file.get(), frames.data(), info.frames);
    signal.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = frames[i * channels];
    if (signal.empty()) {
        error = "cannot read the audio of " + path;
        return false;
    }
    return true;
}

bool readSpeech(std::vector<float>& signal, std::string& error)
{
#ifdef OSTRUNE_BENCH_NO_SPEECH
    (void)signal;
    error = "no speech for input A: " OSTRUNE_BENCH_NO_SPEECH " (scripts/install-deps --demo installs them)";
    return false;
#else
    return readSignal(dataPath("speech-48k.wav"), signal, error);
#endif
}

double keyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// The carrier file: eight seconds of the first chord of the musician's
// setting as four sawtooth waves, 6 dB below full scale in sum.
bool makeCarrier(const std::vector<int>& keys, std::vector<float>& signal, std::string& error)
{
    const std::string path = dataPath("carrier-48k.wav");
    std::vector<float> saw(static_cast<size_t>(8 * sampleRate));
    std::vector<double> phase(keys.size(), 0.0);
    const double gain = 0.5 / double(keys.size());
    for (float& x : saw) {
        double sum = 0.0;
        for (size_t k = 0; k < keys.size(); ++k) {
            sum += 2.0 * phase[k] - 1.0;
            phase[k] += keyFrequency(keys[k]) / sampleRate;
            phase[k] -= std::floor(phase[k]);
        }
        x = static_cast<float>(gain * sum);
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    {
        Sndfile file(sf_open(path.c_str(), SFM_WRITE, &info));
        if (!file || sf_writef_float(file.get(), saw.data(), sf_count_t(saw.size())) != sf_count_t(saw.size())) {
            error = "cannot write " + path + ": " + sf_strerror(file.get());
            return false;
        }
    }
    return readSignal(path, signal, error);
}

// ---- the performance: what the host feeds in, block by block ----

// Loops the input signals (an empty one is silence) and plays the chords in
// turn, chordFrames each, every key let go releaseLead frames before the
// next chord.
class Performance
{
public:
    Performance(std::vector<float> a, std::vector<float> b, const Chords& chords)
        : inputs{std::move(a), std::move(b)}, turnFrames(chordFrames * int64_t(chords.size()))
    {
        for (size_t c = 0; c < chords.size(); ++c) {
            const int64_t on = int64_t(c) * chordFrames;
            for (int key : chords[c])
                turn.push_back({on, {0x90, static_cast<unsigned char>(key), 100}});
            for (int key : chords[c])
                turn.push_back({on + chordFrames - releaseLead, {0x80, static_cast<unsigned char>(key), 0}});
        }
    }

    // The input blocks and the events of the block at the host's position.
    void next(int64_t position, std::vector<std::vector<float>>& in, std::vector<VstHost::MidiEvent>& events) const
    {
        for (size_t i = 0; i < in.size(); ++i)
            copyLooped(i < 2 ? &inputs[i] : nullptr, position, in[i]);
        events.clear();
        if (turn.empty())
            return;
        const int64_t start = position % turnFrames;
        for (const VstHost::MidiEvent& e : turn)
            if (e.frame >= start && e.frame < start + block) {
                events.push_back(e);
                events.back().frame = position + (e.frame - start);
            }
    }

private:
    static void copyLooped(const std::vector<float>* signal, int64_t position, std::vector<float>& out)
    {
        if (!signal || signal->empty()) {
            std::fill(out.begin(), out.end(), 0.0f);
            return;
        }
        const std::vector<float>& s = *signal;
        auto at = static_cast<size_t>(position % int64_t(s.size()));
        for (float& x : out) {
            x = s[at];
            at = at + 1 == s.size() ? 0 : at + 1;
        }
    }

    std::vector<float> inputs[2];
    std::vector<VstHost::MidiEvent> turn;
    int64_t turnFrames;
};

// ---- the benchmark ----

struct Setting
{
    const char* name;
    std::function<void(SibrantApp&)> prepare; // empty: the defaults, no chunk
    bool speechOnA = false;
    bool carrierOnB = false;
    Chords chords;
    bool mustSound = true;
};

const Chords musicianChords = {{45, 57, 60, 64}, {41, 53, 57, 60}, {48, 55, 60, 64}, {43, 55, 59, 62}};

void BM_Plugin(benchmark::State& state, const Setting& setting)
{
    std::string error;
    std::vector<float> a, b;
    if ((setting.speechOnA && !readSpeech(a, error)) ||
        (setting.carrierOnB && !makeCarrier(musicianChords[0], b, error))) {
        state.SkipWithError(error.c_str());
        return;
    }

    VstHost::Options options;
    options.sampleRate = sampleRate;
    options.blockSize = block;
    options.productString = "Logic";
    VstHost host(options);
    if (!host.load(pluginPath(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (setting.prepare && host.setChunk(chunkOf(setting.prepare), false) == 0) {
        state.SkipWithError("the plug-in refused the setting's chunk");
        return;
    }
    AEffect* e = host.effect();
    if ((!a.empty() || !b.empty()) && e->numInputs < 2) {
        error = "the plug-in offers " + std::to_string(e->numInputs) + " audio inputs; the setting feeds two";
        state.SkipWithError(error.c_str());
        return;
    }

    std::vector<std::vector<float>> in(static_cast<size_t>(std::max(e->numInputs, 0)), std::vector<float>(block));
    std::vector<std::vector<float>> out(static_cast<size_t>(std::max(e->numOutputs, 0)), std::vector<float>(block));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& v : in)
        inPtrs.push_back(v.data());
    for (auto& v : out)
        outPtrs.push_back(v.data());
    std::vector<VstHost::MidiEvent> events;
    events.reserve(64);
    const Performance performance(std::move(a), std::move(b), setting.chords);
    auto render = [&](int blocks, OutputLevel* level) {
        for (int k = 0; k < blocks; ++k) {
            performance.next(host.samplePosition(), in, events);
            host.processBlock(inPtrs.empty() ? nullptr : inPtrs.data(), outPtrs.data(), block, events);
            if (level)
                for (const auto& v : out)
                    level->add(v.data(), block);
        }
        benchmark::DoNotOptimize(outPtrs.data());
    };

    host.resume();
    if (setting.mustSound) {
        OutputLevel level;
        render(checkBlocks, &level);
        error = level.fault(setting.name);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state)
        render(secondBlocks, nullptr);
    if (setting.mustSound) {
        OutputLevel level;
        render(afterBlocks, &level);
        error = level.fault(setting.name);
        if (!error.empty()) {
            error += " after the measured run";
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["audio_per_cpu"] = benchmark::Counter(double(secondBlocks * block) / sampleRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
}

const Setting musician{"musician", makeMusician, true, false, musicianChords};
const Setting heaviest{"heaviest", makeHeaviest, true, false, {{48, 55, 60, 64, 67, 71, 74, 79}}};
const Setting carrierFile{"carrier file", makeCarrierFile, true, true, {}};
const Setting idle{"idle", {}, false, false, {}, false};

} // namespace

BENCHMARK_CAPTURE(BM_Plugin, musician, musician)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plugin, heaviest, heaviest)->MeasureProcessCPUTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plugin, carrier_file, carrierFile)
    ->MeasureProcessCPUTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plugin, idle, idle)->MeasureProcessCPUTime()->Iterations(600)->Unit(benchmark::kMillisecond);
