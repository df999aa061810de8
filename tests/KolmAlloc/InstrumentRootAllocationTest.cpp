// The whole instrument as the factory builds it, played by a real-time
// host: once running, neither its blocks nor the host's parameter changes
// from the audio thread allocate, effect changes included (a worker of the
// instrument installs those).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "TestInstance.h"
#include "churns/LumivantVocoder.h"

long threadAllocationCount();

using testsupport::TestInstance;

TEST(InstrumentRootAllocation, BlocksAndParameterChangesOnTheAudioThreadAllocateNothing)
{
    TestInstance::Host host;
    host.realtime = true;
    TestInstance instance(host);
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setInputBSynth(true);
    app.setVocoderMode(3);
    app.setGroupVocodingMode(true, false);
    instance.start(44100.0f, 128);
    std::vector<float> l, r;
    l.reserve(1 << 16);
    r.reserve(1 << 16);
    const std::vector<TestInstance::Midi> midi = {{0, {0x90, 60, 100}}, {40, {0xB0, 1, 64}}, {100, {0x80, 60, 0}}};
    // Warm up: the first blocks serve what the set-up asked for.
    for (int i = 0; i < 8; ++i)
        instance.render(128, 128, l, r, midi);
    ASSERT_TRUE(app.container->isOnAudioThread());

    // One block as a host runs it, from buffers made beforehand.
    std::vector<float> a(128), b(128), outL(128), outR(128);
    float* ins[2] = {a.data(), b.data()};
    float* outs[2] = {outL.data(), outR.data()};
    VstMidiEvent events[3] = {};
    const unsigned char bytes[3][3] = {{0x90, 60, 100}, {0xB0, 1, 64}, {0x80, 60, 0}};
    for (int i = 0; i < 3; ++i) {
        events[i].type = kVstMidiType;
        events[i].byteSize = sizeof(VstMidiEvent);
        events[i].deltaFrames = i * 50;
        for (int k = 0; k < 3; ++k)
            events[i].midiData[k] = static_cast<char>(bytes[i][k]);
    }
    std::vector<VstIntPtr> listStorage(8, 0);
    auto* list = reinterpret_cast<VstEvents*>(listStorage.data());
    list->numEvents = 3;
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<VstEvent**>(listStorage.data() + 2)[i] = reinterpret_cast<VstEvent*>(&events[i]);
    AEffect* effect = instance.effect();

    const long before = threadAllocationCount();
    for (int block = 0; block < 60; ++block) {
        // Hosts send their automation between blocks on this thread: every
        // row, the effect types changing every few blocks.
        for (int row = 0; row < 139; ++row) {
            float v = 0.25f + 0.5f * float((row + block) % 7) / 7.0f;
            if (row == 29 || row == 44)
                v = (float((block / 10 + row) % 16) + 0.5f) / 15.0f;
            effect->setParameter(effect, row, v);
            (void)effect->getParameter(effect, row);
        }
        effect->dispatcher(effect, effOpcode::processEvents, 0, 0, list, 0.0f);
        effect->processReplacing(effect, ins, outs, 128);
    }
    EXPECT_EQ(threadAllocationCount() - before, 0);

    // And the effects did change: the worker installed them.
    for (int i = 0; i < 2000 && app.vocoder->getFxType(0) != ((59 / 10 + 29) % 16); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(app.vocoder->getFxType(0), (59 / 10 + 29) % 16);
}
