// Preset, snapshot and morph files read from disk by the instrument root's
// loaders (SibrantApp::loadPresetFile, loadSnapshotFile, loadMorphFile) into
// a whole instrument: the byte-order tag, then the whole-instrument preset
// or the synthesizer's snapshot or program chunk.
//
// Input: byte 0 picks the loader (preset, snapshot, morph), the rest is the
// file, written to a scratch file of that type. Seeds: the files the root's
// savers write for a fresh instance and for one with every part changed
// (and a wave-synth morph). Checks: the loader answers what it is asked
// (a preset file that opens is taken; a snapshot or morph it refuses
// changes nothing of the instrument's chunk), and then, as after a host
// chunk, the instance is left running, renders finite audio and accepts
// its own chunk again (FuzzInstrument.h).
#include <string>

#include "Files/FileName_GP.h"
#include "FuzzInstrument.h"
#include "InstrumentState.h"
#include "Synth/SibrantSynthesizer.h"

namespace {

using fuzz::Bytes;

enum Kind : std::uint8_t { preset, snapshot, morph, kindCount };

struct Loader
{
    const char* extension;
    bool (SibrantApp::*save)(FileName_GP*);
    bool (SibrantApp::*load)(FileName_GP*);
};

const Loader loaders[kindCount] = {
    {".kra", &SibrantApp::savePresetFile, &SibrantApp::loadPresetFile},
    {".krs", &SibrantApp::saveSnapshotFile, &SibrantApp::loadSnapshotFile},
    {".krm", &SibrantApp::saveMorphFile, &SibrantApp::loadMorphFile},
};

fuzz::Instrument& instrument()
{
    static fuzz::Instrument one;
    return one;
}

const std::string& scratchPath(Kind kind)
{
    static const std::string paths[kindCount] = {
        fuzz::scratchFile("content") + loaders[preset].extension,
        fuzz::scratchFile("content") + loaders[snapshot].extension,
        fuzz::scratchFile("content") + loaders[morph].extension,
    };
    return paths[kind];
}

// What the root's saver of that kind writes in the instance's state, with
// the kind byte ahead.
Bytes savedFile(fuzz::Instrument& plug, Kind kind)
{
    FileName_GP file(scratchPath(kind));
    fuzz::expect((plug.app().*loaders[kind].save)(&file), "the root's saver wrote no file");
    Bytes seed{kind};
    const Bytes content = fuzz::readScratchFile(file.getFullPath());
    seed.insert(seed.end(), content.begin(), content.end());
    return seed;
}

struct ContentFile
{
    static void seeds(std::vector<Bytes>& out)
    {
        fuzz::Instrument& plug = instrument();
        plug.reset();
        for (std::uint8_t k = 0; k < kindCount; ++k)
            out.push_back(savedFile(plug, Kind(k)));
        testsupport::setNonDefaultState(plug.app());
        for (std::uint8_t k = 0; k < kindCount; ++k)
            out.push_back(savedFile(plug, Kind(k)));
        plug.app().synth->setWaveSynth(true);
        out.push_back(savedFile(plug, morph));
    }

    static void test(const std::uint8_t* data, std::size_t size)
    {
        if (size == 0)
            return;
        const auto kind = static_cast<Kind>(data[0] % kindCount);
        fuzz::Instrument& plug = instrument();
        plug.reset();
        const Bytes before = plug.chunk();
        fuzz::writeScratchFile(scratchPath(kind), data + 1, size - 1);
        FileName_GP file(scratchPath(kind));
        const bool taken = (plug.app().*loaders[kind].load)(&file);
        if (kind == preset)
            fuzz::expect(taken, "a preset file that opens is not taken");
        else if (!taken)
            fuzz::expectSame(before, plug.chunk(), "a refused snapshot or morph changed the instrument");
        plug.expectSound();
    }
};

} // namespace

OSTRUNE_FUZZ_TARGET(ContentFile)
