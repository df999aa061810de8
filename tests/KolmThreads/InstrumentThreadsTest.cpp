// The real units, sources, effects and the vocoder core inside the engine,
// rendering on an audio thread while a GUI thread does what the editor and
// the host's parameter calls do meanwhile: every parameter of every unit and
// source, modulation amounts and their active lists, effect types, MIDI learn,
// and reading the meters, texts and display snapshots. Under ThreadSanitizer
// any access that the two threads make to the same memory without a hand-over
// fails the test; in the other builds it checks that the output stays finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "../Kolm/InstrumentRig.h"
#include "Kolm/DisplaySpectrum.h"

using namespace enginetest;

TEST(InstrumentThreads, GuiAndHostChangesWhileTheAudioThreadRenders)
{
    InstrumentRig rig;
    ASSERT_TRUE(rig.ready);
    KolmAppImpl& engine = rig.engine;
    Container& container = rig.container;
    LumivantVocoder& vocoder = *rig.vocoder;
    SibrantMixer& mixer = rig.mixer;
    const std::vector<ControlRateModule*> sources = rig.sources();
    const std::vector<Synthesizer*> units = rig.units();
    vocoder.setMode(3);
    for (ControlRateModule* s : sources)
        s->setParameter(0, 1.0f);
    vocoder.setFxType(3, 0);
    vocoder.setFxType(7, 1);
    vocoder.setFxEnabled(0, true);
    vocoder.setFxEnabled(1, true);

    const int32_t B = engine.getBlockSize();
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> a(B), b(B), l(B), r(B);
        float* in[2] = {a.data(), b.data()};
        float* out[2] = {l.data(), r.data()};
        for (int block = 0; block < 400 && !stop.load(std::memory_order_relaxed); ++block) {
            for (int i = 0; i < B; ++i) {
                a[i] = 0.5f * std::sin(0.03f * float(block * B + i));
                b[i] = float((block * B + i) % 29) / 29.0f - 0.5f;
            }
            container.clearMidi();
            container.addMidi(0, 0x90, 60, 100);
            container.addMidi(B / 2, 0xB0, 20, 64);
            container.addMidi(B - 1, 0x80, 60, 0);
            engine.process(in, out, B);
            for (int i = 0; i < B; ++i)
                if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
                    finite.store(false, std::memory_order_relaxed);
        }
    });

    // The GUI thread: a bounded number of rounds, each changing everything
    // once and reading everything the editor shows.
    char text[256];
    double shown = 0.0;
    std::vector<float> spectrum(VocoderBase::displayCapacity);
    for (int round = 0; round < 30; ++round) {
        const float v = float(round % 10) / 9.0f;
        for (Synthesizer* u : units) {
            for (int i = 0; i < u->numParameters(); ++i) {
                // Keep the units on (parameter 0) so that they keep rendering.
                u->setParameter(i, i == 0 ? 1.0f : v);
                shown += u->getParameter(i);
                u->getParameterDisplay(i, text);
            }
            shown += u->getOutputLevel();
        }
        for (ControlRateModule* s : sources) {
            for (int i = 1; i < s->numParameters(); ++i) {
                s->setParameter(i, v);
                s->getParameterText(i, text);
            }
            shown += s->getLastValue();
            for (ControlRateMatrix* m : std::vector<ControlRateMatrix*>{&mixer, &rig.inputA, &rig.tape, &vocoder})
                m->setModulationAmount(round % m->numTargets(), v, s);
        }
        for (ControlRateMatrix* m : std::vector<ControlRateMatrix*>{&mixer, &rig.inputA, &rig.inputB, &rig.tape, &vocoder})
            m->rebuildActiveLists(nullptr, false);
        vocoder.setGroupOffset(round % 2, v);
        vocoder.setGroupBandwidth(round % 2, 1.0f - v);
        vocoder.setGroupVocoding(round % 3 == 0);
        if (round % 5 == 0)
            vocoder.setFxType(1 + round % 15, round % 2);
        mixer.setLearn(round % SibrantMixer::parameterCount, round % 4 == 0);
        for (const DisplaySpectrum* const* pair : {vocoder.getInputDisplaySpectra(), vocoder.getOutputDisplaySpectra()})
            for (int c = 0; c < 2; ++c)
                if (pair[c])
                    shown += pair[c]->copyTo(spectrum.data(), int32_t(spectrum.size()));
        for (int c = 0; c < 2; ++c) {
            shown += vocoder.getGroupEdge(c, round % 4);
            shown += vocoder.getGroupLevel(c, round % 4);
        }
        std::this_thread::yield();
    }
    stop.store(true, std::memory_order_relaxed);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_TRUE(std::isfinite(shown));
}
