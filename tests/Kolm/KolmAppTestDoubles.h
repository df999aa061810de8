#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProduct.h"
#include "Kolm/SpectrumBuffer.h"
#include "Synth/Synthesizer.h"
#include "VstTimeInfo.h"
#include "churns/VocoderBase.h"

// Doubles for the engine's tests: a container with a transport record and no
// allocation on its audio path, units, sources, a core and a root that log
// what the engine asks of them. A null log records nothing (so a double can
// run under the allocation counter).
namespace enginetest {

using Log = std::vector<std::string>;

inline void note(Log* log, const std::string& what)
{
    if (log)
        log->push_back(what);
}

// The container as the engine sees it. Events are queued per block with
// addMidi (in frame order) and answered one per call when due, as the host
// interface's queue does. Nothing on the audio path allocates unless a log
// is given.
class Container : public KolmProduct
{
public:
    struct Event
    {
        int frame;
        uint8_t status;
        uint8_t data1;
        uint8_t data2;
    };
    static constexpr int maxEvents = 64;

    void addMidi(int frame, uint8_t status, uint8_t data1, uint8_t data2)
    {
        if (eventCount < maxEvents)
            events[eventCount++] = {frame, status, data1, data2};
    }
    void clearMidi() { eventCount = 0; readIndex = 0; }

    void rewindEvents() override
    {
        readIndex = 0;
        ++rewinds;
        note(log, "rewind");
    }

    bool getNextMidiEvent(int frame, int* type, int* channel, int* data1, int* data2,
                          int* nextFrame) override
    {
        ++eventQueries;
        if (askedFrames)
            askedFrames->push_back(frame);
        *nextFrame = -1;
        if (readIndex >= eventCount)
            return false;
        const Event& e = events[readIndex];
        *nextFrame = e.frame;
        if (e.frame != frame)
            return false;
        *type = (e.status & 0x70) >> 4;
        *channel = e.status & 0x0F;
        *data1 = static_cast<int8_t>(e.data1);
        *data2 = static_cast<int8_t>(e.data2);
        ++readIndex;
        return true;
    }

    bool setProcessingEnabled(bool enabled) override
    {
        ++suspensionCalls;
        if (enabled) {
            if (suspensions > 0)
                --suspensions;
        } else {
            ++suspensions;
        }
        return !enabled;
    }

    void getTimeInfo(VstTimeInfo* info) override
    {
        ++timeInfoCalls;
        note(log, "time");
        *info = timeInfo;
    }

    KolmApp* getEngine() override { return engine; }
    bool isHostSynced() override { return engine && engine->isHostSynced(); }
    int currentBeat() override { return engine ? engine->currentBeat() : 0; }
    int samplesToNextBeat() override { return engine ? engine->samplesToNextBeat() : 0; }
    void sampleRateChanged(float rate) override
    {
        lastSampleRate = rate;
        ++sampleRateNotes;
    }
    void fftSizeChanged(int size) override
    {
        lastFftSize = size;
        ++fftSizeNotes;
    }
    void overlapChanged(int overlap) override
    {
        lastOverlap = overlap;
        ++overlapNotes;
    }

    Log* log = nullptr;
    std::vector<int>* askedFrames = nullptr;
    Event events[maxEvents] = {};
    int eventCount = 0;
    int readIndex = 0;
    int rewinds = 0;
    int eventQueries = 0;
    int suspensions = 0;
    int suspensionCalls = 0;
    int timeInfoCalls = 0;
    VstTimeInfo timeInfo = {};
    KolmApp* engine = nullptr;
    float lastSampleRate = 0.0f;
    int sampleRateNotes = 0;
    int lastFftSize = 0;
    int fftSizeNotes = 0;
    int lastOverlap = 0;
    int overlapNotes = 0;
};

// A sound unit. process logs its name and, when `value` is set, writes it
// into every sample of the input it renders (outputIndex); a unit made as a
// mixer records the dry inputs it sees (first sample of each).
class Unit : public Synthesizer
{
public:
    explicit Unit(std::string name, Log* log = nullptr) : name_(std::move(name)), log_(log) {}

    bool init() override { return true; }
    void process(float** inputs, float** outputs, int frames) override
    {
        ++blocks;
        note(log_, name_);
        lastFrames = frames;
        if (renders)
            std::fill_n(inputs[outputIndex], frames, value);
        if (recordsInputs) {
            seenA = inputs[0][0];
            seenB = inputs[1][0];
            seenOutL = outputs[0][0];
        }
    }
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void setParameterNotify(int, float, bool) override {}
    int numParameters() const override { return 1; }
    int numTargets() const override { return 1; }
    void copyPlainParameters(ModulationRow*) override {}
    void transport(int running) override
    {
        transports.push_back(running);
        Synthesizer::transport(running);
    }
    void tempoChanged() override { tempos.push_back(getTempo()); }
    void blockSizeChanged() override { blockSizes.push_back(getBlockSize()); }
    void sampleRateChanged() override { sampleRates.push_back(getSampleRate()); }

    bool renders = false;
    float value = 0.0f;
    bool recordsInputs = false;
    float seenA = -1.0f, seenB = -1.0f, seenOutL = -1.0f;
    int blocks = 0;
    int lastFrames = 0;
    std::vector<int> transports;
    std::vector<double> tempos;
    std::vector<int> blockSizes;
    std::vector<float> sampleRates;

private:
    std::string name_;
    Log* log_;
};

// A modulation source that logs its processing.
class Source : public ControlRateModule
{
public:
    Source(std::string name, uint8_t phase, Log* log = nullptr) : name_(std::move(name)), log_(log)
    {
        processPhase.store(phase);
    }

    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int frames) override
    {
        ++blocks;
        lastFrames = frames;
        note(log_, name_);
    }
    void tempoChanged() override { tempos.push_back(getTempo()); }
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = '\0'; }
    void transport(bool playing) override { transports.push_back(playing); }

    int blocks = 0;
    int lastFrames = 0;
    std::vector<double> tempos;
    std::vector<bool> transports;

private:
    std::string name_;
    Log* log_;
};

// A spectral core that passes the spectra through (optionally scaled) and
// records its calls: hop indices, MIDI, tempo, FFT size and sample rate.
class Core : public VocoderBase
{
public:
    struct Midi
    {
        int type, channel, data1, data2;
        bool operator==(const Midi&) const = default;
    };

    Core(KolmApp* engine, Log* log = nullptr)
        : VocoderBase(engine, nullptr, engine->getFftSize(), engine->getOverlap(),
                      engine->getSampleRate(), 2),
          log_(log)
    {
        createAccumulatorRow();
    }

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override
    {
        ++calls;
        lastCount = count;
        if (hops)
            hops->push_back(hop);
        note(log_, "core");
        if (gain != 1.0f) {
            for (int32_t ch = 0; ch < count; ++ch) {
                float* x = spectra[ch]->floats();
                for (int32_t i = 0; i < spectra[ch]->size(); ++i)
                    x[i] *= gain;
            }
        }
    }
    void receive(int type, int channel, int data1, int data2) override
    {
        note(log_, "midi");
        midi.push_back({type, channel, data1, data2});
    }
    void setTempo(float bpm) override { tempos.push_back(bpm); }
    void setFftSize(int32_t n) override
    {
        VocoderBase::setFftSize(n);
        fftSizes.push_back(n);
    }
    void setSampleRate(double rate) override
    {
        VocoderBase::setSampleRate(rate);
        sampleRates.push_back(rate);
    }
    int numTargets() const override { return 1; }
    void copyPlainParameters(ModulationRow*) override {}
    int numParameters() const override { return 1; }

    float gain = 1.0f;
    int calls = 0;
    int lastCount = 0;
    std::vector<int>* hops = nullptr;
    std::vector<Midi> midi;
    std::vector<float> tempos;
    std::vector<int32_t> fftSizes;
    std::vector<double> sampleRates;

private:
    Log* log_;
};

// The instrument root's part of a block.
class Root : public KolmApp::RootLink
{
public:
    explicit Root(Log* log = nullptr) : log_(log) {}

    void flashMidiIndicator() override
    {
        ++flashes;
        note(log_, "flash");
    }
    bool feedsInputAFromFilePlayer() const override
    {
        note(log_, "root");
        return feedsFromFilePlayer;
    }
    bool filePlayerHoldsNote() const override { return holdsNote; }

    bool feedsFromFilePlayer = false;
    bool holdsNote = false;
    int flashes = 0;

private:
    Log* log_;
};

// The container's set-up of a new engine: 44100 Hz, blocks of 128, FFT
// choice 1 without the power-of-two mode.
inline void setUpAsContainer(KolmApp& engine)
{
    engine.setSampleRate(44100.0f);
    engine.setBlockSize(128);
    engine.selectFftChoice(1, false);
}

} // namespace enginetest
