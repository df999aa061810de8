// The real units, sources and effects inside the engine, under the same
// counting operator new as the engine's own allocation test (defined in
// EngineAllocationTest.cpp of this binary): once set up, no block allocates.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../Kolm/InstrumentRig.h"

long allocationCount();

using namespace enginetest;

TEST(InstrumentAllocationTest, UnitsSourcesAndEffectsAllocateNothingPerBlock)
{
    // Slot A and B effect types per run: every effect is in a slot once.
    const int pairs[][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 0}};
    for (const auto& pair : pairs) {
        InstrumentRig rig;
        ASSERT_TRUE(rig.ready);
        KolmAppImpl& engine = rig.engine;
        Container& container = rig.container;
        LumivantVocoder& vocoder = *rig.vocoder;
        SibrantMixer& mixer = rig.mixer;
        vocoder.setMode(3);
        vocoder.setGroupVocoding(true);
        vocoder.setFxType(pair[0], 0);
        vocoder.setFxType(pair[1], 1);
        vocoder.setFxEnabled(0, true);
        vocoder.setFxEnabled(1, true);
        // Every source switched on and modulating something everywhere.
        for (ControlRateModule* s : rig.sources()) {
            s->setParameter(0, 1.0f);
            mixer.setModulationAmount(10, 0.9f, s);
            rig.inputA.setModulationAmount(10, 0.9f, s);
            vocoder.setModulationAmount(0, 0.9f, s);
        }
        for (ControlRateMatrix* m : std::vector<ControlRateMatrix*>{&mixer, &rig.inputA, &rig.inputB, &vocoder})
            m->rebuildActiveLists(nullptr, false);

        const int32_t B = engine.getBlockSize();
        std::vector<float> a(B), b(B), l(B), r(B);
        float* in[2] = {a.data(), b.data()};
        float* out[2] = {l.data(), r.data()};
        auto run = [&](int blocks) {
            for (int blockIndex = 0; blockIndex < blocks; ++blockIndex) {
                for (int i = 0; i < B; ++i) {
                    a[i] = float((blockIndex * B + i) % 17) / 17.0f - 0.5f;
                    b[i] = float((blockIndex * B + i) % 29) / 29.0f - 0.5f;
                }
                container.clearMidi();
                container.addMidi(0, 0x90, 60, 100);
                container.addMidi(B / 2, 0xB0, 1, 64);
                container.addMidi(B - 1, 0x80, 60, 0);
                engine.process(in, out, B);
            }
        };
        run(4); // requests made during set-up are served by the first blocks
        const long before = allocationCount();
        run(40);
        EXPECT_EQ(allocationCount() - before, 0) << "effects " << pair[0] << " and " << pair[1];
    }
}
