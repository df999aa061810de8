#pragma once

#include <vector>

#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "Kolm/KolmAppImpl.h"
#include "KolmAppTestDoubles.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantTape.h"
#include "churns/LumivantVocoder.h"

namespace enginetest {

// The real units, modulation sources and vocoder core inside the engine,
// wired as the instrument wires them: the file player, live inputs A and B,
// the mixer, an LFO, a step sequencer, an envelope follower on A and a
// voiced/unvoiced detector on B, every source registered with every
// destination. `ready` is false when a unit could not be set up.
struct InstrumentRig
{
    InstrumentRig()
    {
        container.engine = &engine;
        inputB.outputIndex = 1;
        follower.inputIndex = 0;
        detector.inputIndex = 1;
        for (Synthesizer* u : units())
            u->container = &container;
        for (ControlRateModule* s : sources())
            s->container = &container;
        for (Synthesizer* u : units())
            ready = u->setup(128, 44100.0f, 1) && ready;
        engine.addGenerator(&tape);
        engine.addInput(&inputA);
        engine.addInput(&inputB);
        engine.addMixer(&mixer);
        setUpAsContainer(engine);
        vocoder = std::make_unique<LumivantVocoder>(&engine, nullptr, engine.getFftSize(), engine.getOverlap(),
                                                    engine.getSampleRate(), 2);
        engine.core = vocoder.get();
        mixer.vocoder = vocoder.get();
        for (ControlRateModule* s : sources())
            engine.addModulationSource(s);
    }
    ~InstrumentRig() { engine.core = nullptr; }

    std::vector<Synthesizer*> units() { return {&tape, &inputA, &inputB, &mixer}; }
    std::vector<ControlRateModule*> sources() { return {&lfo, &sequencer, &follower, &detector}; }

    Container container;
    KolmAppImpl engine{&container};
    SibrantTape tape;
    SibrantLiveInput inputA, inputB;
    SibrantMixer mixer;
    LFOModule lfo;
    StepSequencerModule sequencer;
    EnvelopeFollowerModule follower;
    VoxDetectorModule detector;
    std::unique_ptr<LumivantVocoder> vocoder;
    bool ready = true;
};

} // namespace enginetest
