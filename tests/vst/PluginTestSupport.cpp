/*
 * Builds the starting states of the tests as bytes and opens the way into the loaded plug-in. Each
 * builder makes a fresh instrument in the test process, sets it through its own methods and
 * returns its chunk, which a test gives to the loaded plug-in with setChunk before rendering or
 * opening the editor. The instance ends with the call, so no state passes from one chunk to the
 * next.
 */
#include "PluginTestSupport.h"

#include "InstrumentState.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantSynthesizer.h"
#include "TestInstance.h"
#include "AudioEffect.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTPlug.h"

namespace e2e {

Bytes chunkWithSynthOnB(int vocoderMode, bool hostSync)
{
    testsupport::TestInstance instance;
    EXPECT_TRUE(instance.ok());
    instance.app().setInputBSynth(true);
    instance.app().setVocoderMode(vocoderMode);
    instance.app().getEngine()->setHostSync(hostSync);
    return instance.getChunk();
}

Bytes nonDefaultChunk()
{
    testsupport::TestInstance instance;
    EXPECT_TRUE(instance.ok());
    testsupport::setNonDefaultState(instance.app());
    return instance.getChunk();
}

Bytes chunkWithLfoOnSynthVolume()
{
    testsupport::TestInstance instance;
    EXPECT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setInputBSynth(true);
    app.setVocoderMode(0);
    app.setParameterByIndex(103, 1.0f);
    // By the LFO's rate law this is 0.5^2 x 11.9 + 0.1 = 3.075; a free-running cycle then lasts 2
    // / 3.075 = 0.65 s, so the one second that the level test measures holds a full swing.
    app.setParameterByIndex(105, 0.5f);
    app.synth->setModulationAmount(10, 0.0f, app.sources[0]);
    return instance.getChunk();
}

Bytes chunkWithFullEditorView()
{
    testsupport::TestInstance instance;
    EXPECT_TRUE(instance.ok());
    instance.app().editor->setCollapsed(false);
    return instance.getChunk();
}

Bytes chunkWithEveryEditorView()
{
    testsupport::TestInstance instance;
    EXPECT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // The group knobs of the input panels show while group vocoding is on.
    app.setGroupVocodingMode(true, false);
    SibrantEditor& editor = *app.editor;
    editor.setCollapsed(false);
    editor.setGroupPatchbayVisible(true);
    editor.setMixPanelVisible(true);
    editor.setEffectsPanelVisible(0, true);
    editor.setEffectsPanelVisible(1, true);
    editor.setSynthEditorVisible(true);
    editor.setMorphPanelVisible(true);
    editor.setKeyboardPanelVisible(true);
    editor.setFileplayerVisible(true);
    editor.setLfoPanelVisible(true);
    editor.setAnalogFxPanelVisible(true);
    editor.setSequencerPanelVisible(true);
    return instance.getChunk();
}

Bytes chunkWithModulationViews()
{
    testsupport::TestInstance instance;
    EXPECT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setInputBSynth(true);
    app.setVocoderMode(3);
    SibrantEditor& editor = *app.editor;
    editor.setCollapsed(false);
    editor.setMixPanelVisible(true);
    editor.setKeyboardPanelVisible(true);
    editor.setLfoPanelVisible(true);
    editor.setSequencerPanelVisible(true);
    return instance.getChunk();
}

SibrantApp& rootOf(VstHost& host)
{
    // The object pointer is a void* to the AudioEffect base, so it has to go back through that
    // type before the downcast. Nothing checks the cast, and the reference lasts only as long as
    // the host keeps the plug-in loaded.
    auto* plugIn = static_cast<SibrantVSTPlug*>(static_cast<AudioEffect*>(host.effect()->object));
    return *plugIn->getApp();
}

} // namespace e2e
