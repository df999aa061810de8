/*
 * Drives an instrument through its setters with fixed values, so the outcome depends on no clock
 * or random source. The modes and tempo come first, then the parameters, modulation amounts and
 * learnt controllers, and finally the editor. The engine, modules, sources and editor are used
 * without a check, so the app must be fully made before the call.
 */
#include "InstrumentState.h"

#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace testsupport {

namespace {

// A learnt controller: arm the receiver and send it the controller.
void learn(MidiReceiver& r, int parameter, int controllerNumber)
{
    // The parameter has to be armed before the controller message arrives, or there is nothing for
    // the message to be bound to.
    r.setLearn(parameter, true);
    r.controller(controllerNumber, 64);
}

} // namespace

void setNonDefaultState(SibrantApp& app)
{
    app.setPresetName("Round Trip Pad");
    app.setInputBSynth(true);
    app.setInputATape(false);
    app.setVocoderMode(2);
    app.setGroupVocodingMode(true, false);
    app.setBandCount(16);
    // A tempo with a fraction reveals a store that keeps whole numbers only: 97.5 would come back
    // as 97 or 98.
    app.getEngine()->setHostSync(false);
    app.getEngine()->setTempo(97.5);

    // Through the host's parameters: master volume, compressor, mixer,
    // channels A and B with their effect slots, file player, synthesizer and
    // the sources.
    const std::vector<std::pair<int, float>> values = {
        {0, 0.6f},   {1, 0.3f},   {4, 0.25f},  {8, 0.35f},  {11, 0.7f},  {16, 0.2f},  {19, 0.8f},
        {24, 1.0f},  {26, 0.4f},  {29, 3.5f / 15.0f}, {30, 1.0f}, {31, 0.65f}, {34, 0.55f},
        {39, 1.0f},  {44, 14.5f / 15.0f}, {45, 1.0f}, {46, 0.3f}, {49, 0.0f},  {53, 0.52f},
        {54, 1.0f},  {58, 0.9f},  {60, 0.3f},  {74, 0.2f},  {80, 0.7f},  {93, 0.6f},  {103, 1.0f},
        {105, 0.3f}, {109, 0.8f}, {113, 0.1f}, {118, 0.4f}, {119, 1.0f}, {122, 0.5f}, {126, 0.25f},
        {127, 1.0f}, {129, 0.6f}, {131, 0.3f}, {133, 1.0f}, {135, 0.7f}, {138, 0.2f}};
    // Each index occurs once in the table, in rising order, and the values stay within 0 to 1.
    for (const auto& [index, value] : values)
        app.setParameterByIndex(index, value);
    // The two sequencers are set directly on their modules, not through the parameter index.
    app.velocitySequencer->setParameter(7, 0.25f);
    app.chordSequencer->setParameter(4, 0.5f);

    // Modulation amounts in several destinations.
    app.mixer->setModulationAmount(20, 0.9f, app.sources[0]);
    // Sources 0, 1, 6 and 4 are used here, so app.sources needs at least seven entries.
    app.synth->setModulationAmount(31, 0.2f, app.sources[1]);
    app.liveInputA->setModulationAmount(10, 0.7f, app.sources[6]);
    app.vocoder->setModulationAmount(0, 0.8f, app.sources[4]);

    // A learnt controller in every MIDI map.
    int cc = 20;
    // The numbers run on from 20, so these six receivers get 20 to 25 and no two maps share a
    // controller.
    for (MidiReceiver* r : std::vector<MidiReceiver*>{app.liveInputA, app.liveInputB, app.mixer, app.synth,
                                                      app.tape, app.vocoder})
        learn(*r, 1, cc++);
    // The sources continue at 26, with parameter 2 where the units above learnt parameter 1.
    for (ControlRateModule* s : app.sources)
        learn(*s, 2, cc++);
    app.startMidiLearn(-1, 0); // nothing armed any more

    // The editor: flags, curves, notes.
    SibrantEditor& editor = *app.editor;
    editor.setCollapsed(false);
    editor.setLfoPanelVisible(true);
    editor.setKeyboardPanelVisible(true);
    editor.setInputBVisible(false);
    BreakPointCurves& curves = editor.getBreakPointCurves();
    // The count is set first so that curves 0 and 1 exist when filled. They get three and two
    // points, so swapped curves would show.
    curves.setCurveCount(2);
    curves.setCurve(0, {{0.0f, 0.9f, 0.5f, true}, {0.4f, 0.2f, 0.3f, false}, {0.6f, 0.8f, 0.7f, true}});
    curves.setCurve(1, {{0.0f, 0.5f, 0.5f, false}, {1.0f, 0.5f, 0.5f, false}});
    editor.getInfoPanel().setNotes("Bass under the vocal, slow LFO on the master.");
}

} // namespace testsupport
