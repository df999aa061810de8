// The whole instrument as a host runs it: seconds of audio per second of
// processor time, through the command-line host's library and the real
// ostrune.so, at 44100 Hz in host blocks of 128 frames, playing a chord
// from MIDI:
//
//   BM_Plugin/default    a fresh instance (its default preset), a four-note
//                        chord held
//   BM_Plugin/heaviest   the largest FFT (frames of 2048), vocoder mode 3
//                        with group vocoding, both effect slots busy
//                        (Metalizer and Lime Twist, on), the synthesizer on
//                        input B with all its 8 voices sounding, live input
//                        A carrying a signal
//
// The overlap is not part of the host's state (no parameter, not in the
// chunk), so the library runs at overlap 2. The same instrument made in this
// process from the same code measures overlap 4 as well:
//
//   BM_InProcess/heaviest/2 and /4
//
// The counter audio_per_cpu is seconds of audio per second of process CPU
// time (1 is real time on one core; 100 means 1 % of a core).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AEffect.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/PlugInFactoryModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/Synthesizer.h"
#include "VstHost.h"
#include "vst/SibrantVSTPlug.h"

namespace {

constexpr double rate = 44100.0;
constexpr int block = 128;
constexpr int secondBlocks = 44100 / block; // one iteration: about one second

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterOpcode::version)
        return kVstVersion;
    if (opcode == audioMasterOpcode::getCurrentProcessLevel)
        return vstProcessLevel::offline;
    return 0;
}

// The heaviest settings on an instance made in this process.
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

std::vector<unsigned char> heaviestChunk()
{
    Synthesizer::initPitchTable();
    SibrantVSTPlug* plugIn = PlugInFactoryModule::createInstance(&quietHost, nullptr);
    makeHeaviest(*plugIn->getApp());
    void* data = nullptr;
    AEffect* e = plugIn->getAeffect();
    const VstIntPtr size = e->dispatcher(e, effOpcode::getChunk, 0, 0, &data, 0.0f);
    std::vector<unsigned char> bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    e->dispatcher(e, effOpcode::close, 0, 0, nullptr, 0.0f);
    return bytes;
}

// Eight keys: all of the synthesizer's voices.
std::vector<VstHost::MidiEvent> chord(bool allVoices)
{
    std::vector<VstHost::MidiEvent> events;
    const int keys[] = {48, 55, 60, 64, 67, 71, 74, 79};
    for (int i = 0; i < (allVoices ? 8 : 4); ++i) {
        VstHost::MidiEvent e;
        e.frame = 0;
        e.bytes[0] = 0x90;
        e.bytes[1] = static_cast<unsigned char>(keys[i]);
        e.bytes[2] = 100;
        events.push_back(e);
    }
    return events;
}

void reportRate(benchmark::State& state)
{
    state.counters["audio_per_cpu"] =
        benchmark::Counter(double(secondBlocks * block) / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void runPlugin(benchmark::State& state, bool heaviest)
{
    VstHost::Options options;
    options.sampleRate = rate;
    options.blockSize = block;
    options.productString = heaviest ? "Logic" : "vsthost"; // two inputs for the live signal
    VstHost host(options);
    std::string error;
    if (!host.load(OSTRUNE_PLUGIN, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (heaviest && host.setChunk(heaviestChunk(), false) == 0) {
        state.SkipWithError("the chunk was refused");
        return;
    }
    AEffect* e = host.effect();
    const int inputs = std::max(e->numInputs, 0);
    std::vector<std::vector<float>> in(static_cast<size_t>(inputs), std::vector<float>(block));
    std::vector<float> l(block), r(block);
    std::vector<float*> inPtrs;
    for (auto& v : in)
        inPtrs.push_back(v.data());
    float* outs[2] = {l.data(), r.data()};
    host.resume();
    const std::vector<VstHost::MidiEvent> notes = chord(heaviest);
    host.processBlock(inPtrs.empty() ? nullptr : inPtrs.data(), outs, block, notes);
    const std::vector<VstHost::MidiEvent> none;
    int64_t n = 0;
    for (auto _ : state) {
        for (int b = 0; b < secondBlocks; ++b) {
            for (auto& v : in)
                for (int i = 0; i < block; ++i, ++n)
                    v[static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(0.0313 * double(n)));
            host.processBlock(inPtrs.empty() ? nullptr : inPtrs.data(), outs, block, none);
        }
        benchmark::DoNotOptimize(l.data());
    }
    reportRate(state);
}

void BM_Plugin_default(benchmark::State& state)
{
    runPlugin(state, false);
}

void BM_Plugin_heaviest(benchmark::State& state)
{
    runPlugin(state, true);
}

void BM_InProcess_heaviest(benchmark::State& state)
{
    Synthesizer::initPitchTable();
    SibrantVSTPlug* plugIn = PlugInFactoryModule::createInstance(&quietHost, nullptr);
    SibrantApp& app = *plugIn->getApp();
    makeHeaviest(app);
    app.getEngine()->setOverlap(static_cast<int32_t>(state.range(0)));
    AEffect* e = plugIn->getAeffect();
    e->dispatcher(e, effOpcode::setSampleRate, 0, 0, nullptr, float(rate));
    e->dispatcher(e, effOpcode::setBlockSize, 0, block, nullptr, 0.0f);
    e->dispatcher(e, effOpcode::mainsChanged, 0, 1, nullptr, 0.0f);
    VstMidiEvent keys[8] = {};
    std::vector<VstIntPtr> list(12, 0);
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = 8;
    const int notes[] = {48, 55, 60, 64, 67, 71, 74, 79};
    for (int i = 0; i < 8; ++i) {
        keys[i].type = kVstMidiType;
        keys[i].byteSize = sizeof(VstMidiEvent);
        keys[i].midiData[0] = char(0x90);
        keys[i].midiData[1] = char(notes[i]);
        keys[i].midiData[2] = 100;
        reinterpret_cast<VstEvent**>(list.data() + 2)[i] = reinterpret_cast<VstEvent*>(&keys[i]);
    }
    std::vector<float> a(block), b(block), l(block), r(block);
    float* ins[2] = {a.data(), b.data()};
    float* outs[2] = {l.data(), r.data()};
    e->dispatcher(e, effOpcode::processEvents, 0, 0, events, 0.0f);
    e->processReplacing(e, ins, outs, block);
    int64_t n = 0;
    for (auto _ : state) {
        for (int blockIndex = 0; blockIndex < secondBlocks; ++blockIndex) {
            for (int i = 0; i < block; ++i, ++n)
                a[static_cast<size_t>(i)] = static_cast<float>(0.3 * std::sin(0.0313 * double(n)));
            e->processReplacing(e, ins, outs, block);
        }
        benchmark::DoNotOptimize(l.data());
    }
    reportRate(state);
    e->dispatcher(e, effOpcode::close, 0, 0, nullptr, 0.0f);
}

} // namespace

BENCHMARK(BM_Plugin_default)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plugin_heaviest)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InProcess_heaviest)->Arg(2)->Arg(4)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
