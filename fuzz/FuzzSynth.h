#pragma once

// The synthesizer unit as its three chunk targets read it: with a root that
// "loads" every stored sample without touching the file system (so that a
// stored sample name comes back in the program chunk) and the ten rows.

#include "Files/FileName_GP.h"
#include "FuzzReader.h"
#include "FuzzUnits.h"
#include "Synth/SibrantSynthesizer.h"

namespace fuzz {

class SynthRoot : public SibrantSynthesizer::Root
{
public:
    bool keyPointsLocked() const override { return locked; }
    void setKeyPointsLocked(bool on) override { locked = on; }
    void setLegacyData() override {}
    void refreshSynthesizerPanel() override {}
    FileName_GP getSamplesFolder() const override { return FileName_GP(); }
    int loadSampleFile(const FileName_GP&) override { return 0; }
    bool findSample(const FileName_GP&, FileName_GP&) override { return false; }
    bool isReadingPreset() const override { return false; }

    bool locked = false;
};

template <int chunkType>
struct SynthChunk
{
    struct Object
    {
        Object()
        {
            unit.root = &root;
            unit.setup(512, 44100.0f, 8);
            rows.addTo(unit);
        }
        // One block, so that queued chord operations are applied.
        void runBlock()
        {
            float silence[512] = {};
            float* buffers[2] = {silence, silence};
            unit.process(buffers, buffers, 512);
        }
        SourceRows rows;
        SynthRoot root;
        SibrantSynthesizer unit;
    };
    // Parameters are clamped to 0..1 and the semitone parameters rounded,
    // non-finite amounts become 0, and older versions of each chunk are
    // written in the current one. A snapshot carries every parameter but a
    // read leaves the held ones (sample switches, keyboard settings) alone.
    static constexpr RoundTrip roundTrip =
        chunkType == Synthesizer::snapshotChunk ? RoundTrip::partial : RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return variants<Object>(3, [](Object& o, int v) {
            if (v == 0)
                return;
            for (int k = 0; k < SibrantSynthesizer::keyProgramCount; ++k) {
                for (int i = SibrantSynthesizer::firstOwnParameter; i < SibrantSynthesizer::parameterCount; ++i)
                    o.unit.setParameterNotify(i, spread(v * 41 + k * 5 + i), false);
                o.unit.storeProgram(SibrantSynthesizer::keyProgram(k));
            }
            o.rows.vary(o.unit, v);
            o.unit.setMorphName(v == 1 ? "evening pads" : "");
            o.unit.setWaveSynth(v == 2);
            o.unit.loadSample(FileName_GP(v == 1 ? "/samples/choir.aif" : "/samples/pad.wav"));
            o.root.locked = v == 1;
            o.unit.modWheel(v * 40);
            // Two chord memories.
            for (int chord = 0; chord < 2; ++chord) {
                o.unit.selectChord(chord);
                for (int key = 48 + chord; key < 60; key += 4)
                    o.unit.setChordKey(key, 64 + key);
            }
            o.runBlock();
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.unit.setChunk(s, chunkType) != 0; }
    static void write(Object& o, Stream_GP& s) { o.unit.getChunk(s, chunkType); }
};

} // namespace fuzz
