#pragma once

// Helpers of the end-to-end tests: the real ostrune.so loaded by the
// command-line host's library, as a host loads it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "SignalMeasures.h"
#include "VstHost.h"

class SibrantApp;

namespace e2e {

using Bytes = std::vector<unsigned char>;

inline const char* pluginPath()
{
    return OSTRUNE_PLUGIN;
}

inline std::unique_ptr<VstHost> loadPlugin(VstHost::Options options = {})
{
    auto host = std::make_unique<VstHost>(options);
    std::string error;
    if (!host->load(pluginPath(), error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return host;
}

inline VstHost::Options options(double rate = 44100.0, int32_t block = 128, const char* product = "vsthost")
{
    VstHost::Options o;
    o.sampleRate = rate;
    o.blockSize = block;
    o.productString = product;
    return o;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Renders frames in host blocks of `block` (at most the block size the
// host was loaded with); the inputs, when the effect has any, are silent
// unless given.
inline Stereo render(VstHost& host, int64_t frames, int32_t block,
                     const std::vector<VstHost::MidiEvent>& midi = {}, const std::vector<float>* inputA = nullptr)
{
    AEffect* e = host.effect();
    Stereo out;
    out.left.assign(static_cast<size_t>(frames), 0.0f);
    out.right.assign(static_cast<size_t>(frames), 0.0f);
    const int inputs = std::max(e->numInputs, 0);
    std::vector<std::vector<float>> in(static_cast<size_t>(inputs), std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> inPtrs;
    for (auto& v : in)
        inPtrs.push_back(v.data());
    host.resume();
    const int64_t start = host.samplePosition();
    for (int64_t done = 0; done < frames;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, frames - done));
        for (int c = 0; c < inputs; ++c)
            for (int32_t i = 0; i < n; ++i)
                in[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                    c == 0 && inputA && done + i < static_cast<int64_t>(inputA->size())
                        ? (*inputA)[static_cast<size_t>(done + i)]
                        : 0.0f;
        float* outs[2] = {out.left.data() + done, out.right.data() + done};
        std::vector<VstHost::MidiEvent> shifted = midi;
        for (auto& m : shifted)
            m.frame += start;
        host.processBlock(inPtrs.empty() ? nullptr : inPtrs.data(), outs, n, shifted);
        done += n;
    }
    return out;
}

inline VstHost::MidiEvent note(int64_t frame, int status, int key, int velocity)
{
    VstHost::MidiEvent m;
    m.frame = frame;
    m.bytes[0] = static_cast<unsigned char>(status);
    m.bytes[1] = static_cast<unsigned char>(key);
    m.bytes[2] = static_cast<unsigned char>(velocity);
    return m;
}

using testsupport::rms;

inline bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The fundamental of a periodic signal from its autocorrelation, in Hz.
inline double pitchOf(const std::vector<float>& x, size_t from, size_t length, double rate)
{
    const size_t minLag = static_cast<size_t>(rate / 2000.0);
    const size_t maxLag = static_cast<size_t>(rate / 50.0);
    double best = -1e300;
    size_t bestLag = minLag;
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (size_t i = from; i < from + length; ++i)
            sum += double(x[i]) * x[i + lag];
        r[lag] = sum;
    }
    // The first peak that reaches most of the largest one is the period.
    for (size_t lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, r[lag]);
    for (size_t lag = minLag + 1; lag <= maxLag; ++lag)
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            bestLag = lag;
            break;
        }
    // Parabolic refinement around the peak.
    const double a = r[bestLag - 1], b = r[bestLag], c = r[bestLag + 1];
    const double denom = a - 2 * b + c;
    const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return rate / (double(bestLag) + shift);
}

// What a call wrote to the standard error stream (where the plug-in's
// message boxes go without a display).
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    ~StderrCapture() { stop(); }
    std::string stop()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
            std::rewind(file_);
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
                text_.append(buffer, n);
            std::fclose(file_);
        }
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

// Host chunks made by this process's own copy of the instrument (the same
// code the library is made of), for states the host's parameters cannot
// reach: the modes, MIDI maps, the tempo, the editor.
Bytes chunkWithSynthOnB(int vocoderMode, bool hostSync = false);
Bytes nonDefaultChunk();
Bytes chunkWithLfoOnSynthVolume();
// The editor in its full view (the edit panels shown), the rest default.
Bytes chunkWithFullEditorView();
// Every view of the editor on (group vocoding too, so that every control of
// the input panels shows).
Bytes chunkWithEveryEditorView();
// The synthesizer on input B in the mix mode, the editor showing the mix,
// keyboard, LFO and sequencer panels.
Bytes chunkWithModulationViews();

// The instrument root inside the loaded library. The library and the tests
// are built from the same code, so a test can read the root's state and call
// what the editor's controls call. Everything else goes through the host's
// calls.
SibrantApp& rootOf(VstHost& host);

} // namespace e2e
