// The options an instance takes from the preferences when it is set up,
// the content folders, and the file-error texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Files/FileName_GP.h"
#include "Lumivant APP/SibrantApp.h"
#include "MessageCapture.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "System/Registry_GP.h"
#include "TestInstance.h"
#include "TestSupport.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "vst/SibrantVSTPlug.h"

using testsupport::TestInstance;

namespace {

// A preferences store of its own for one test.
class Preferences
{
public:
    // The folder variable is redirected before the registry starts, so the store opens under an
    // empty temporary folder and not under the user's own settings.
    Preferences()
    {
        const char* was = std::getenv("XDG_CONFIG_HOME");
        // Copied to a string, because the setenv below may invalidate the pointer getenv returned.
        saved_ = was ? was : "";
        // Tells an unset variable from an empty one; the destructor has to restore the two
        // differently.
        had_ = was != nullptr;
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        Registry_GP::init("Ostrune", "BwOs");
    }
    // The registry closes while the temporary folder still exists: members, dir_ among them, are
    // destroyed after this body. Only then does the variable get its former value back, or is
    // removed if there was none.
    ~Preferences()
    {
        Registry_GP::exit();
        if (had_)
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Valid as long as this object lives, since the destructor ends the registry.
    Registry_GP& store() { return *Registry_GP::instance; }

private:
    testsupport::TempDir dir_;
    std::string saved_;
    bool had_ = false;
};

} // namespace

TEST(SibrantAppOptions, AFreshStoreLeavesEveryReceiverOnAllChannels)
{
    // Declared ahead of the instance, so the store is in place when the set-up reads it and is
    // destroyed after the instance.
    Preferences preferences;
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    EXPECT_EQ(app.vocoder->getChannel(), 16);
    EXPECT_EQ(app.synth->getChannel(), 16);
    EXPECT_EQ(app.tape->getChannel(), 16);
    for (ControlRateModule* s : app.sources)
        EXPECT_EQ(s->getChannel(), 16);
    EXPECT_EQ(app.synth->getPitchBendRange(), 3.0f);
    EXPECT_TRUE(app.isolateVolume);
    EXPECT_TRUE(app.isolateBands);
    EXPECT_TRUE(app.isolateSampleRate);
    // With no root stored there is nothing to derive a folder from, so it stays without a kind.
    EXPECT_EQ(app.presetFolder.getKind(), FileName_GP::kKindNone);
}

TEST(SibrantAppOptions, StoredOptionsReachTheirReceivers)
{
    Preferences preferences;
    Registry_GP& store = preferences.store();
    // Written before the instance is built, because the set-up reads them. The four channels
    // differ, so a value sent to the wrong receiver shows up. "isolate bands" is left out on
    // purpose of comparison and must keep its default of true.
    store.setInt("vocoder midi chan", 4);
    store.setInt("tape midi chan", 1);
    store.setInt("synth midi chan", 2);
    store.setInt("control midi chan", 5);
    store.setFloat("pitchbend range", 12.0f);
    store.setBool("isolate volume", false);
    store.setBool("isolate SR", false);
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    EXPECT_EQ(app.vocoder->getChannel(), 4);
    // One stored channel serves several receivers: the vocoder's also goes to its compressor, the
    // tape's to live input A and effect 0, the synth's to live input B and effect 1.
    EXPECT_EQ(app.vocoder->getCompressor()->getChannel(), 4);
    EXPECT_EQ(app.tape->getChannel(), 1);
    EXPECT_EQ(app.liveInputA->getChannel(), 1);
    EXPECT_EQ(app.vocoder->getFx(0)->getChannel(), 1);
    EXPECT_EQ(app.synth->getChannel(), 2);
    EXPECT_EQ(app.liveInputB->getChannel(), 2);
    EXPECT_EQ(app.vocoder->getFx(1)->getChannel(), 2);
    for (ControlRateModule* s : app.sources)
        EXPECT_EQ(s->getChannel(), 5);
    EXPECT_EQ(app.controlMidiChannel, 5);
    EXPECT_EQ(app.velocitySequencer->getChannel(), 16) << "the arpeggiator's sequencers are not in the group";
    EXPECT_EQ(app.synth->getPitchBendRange(), 12.0f);
    EXPECT_FALSE(app.isolateVolume);
    EXPECT_TRUE(app.isolateBands);
    EXPECT_FALSE(app.isolateSampleRate);
}

TEST(SibrantAppOptions, ContentFoldersDeriveFromTheRootAndStoredOnesOverride)
{
    Preferences preferences;
    // The root has no trailing slash, yet the derived folders come out as root, slash, subfolder,
    // slash. The "krm files" entry below names a single folder and wins over the one derived for
    // morphs.
    preferences.store().setString("presets dir", "/home/user/Content");
    preferences.store().setString("krm files", "/srv/morphs/");
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    EXPECT_EQ(app.presetFolder.getFullPath(), "/home/user/Content/presets/");
    EXPECT_EQ(app.snapshotFolder.getFullPath(), "/home/user/Content/snapshots/");
    EXPECT_EQ(app.sampleFolder.getFullPath(), "/home/user/Content/samples/");
    EXPECT_EQ(app.tapedeckFolder.getFullPath(), "/home/user/Content/samples/");
    EXPECT_EQ(app.morphFolder.getFullPath(), "/srv/morphs/");
    EXPECT_EQ(app.getSamplesFolder().getFullPath(), "/home/user/Content/samples/");
    // Read once per root.
    preferences.store().setString("kra files", "/elsewhere/");
    // Reports success but reads nothing again, as the root is the same; the "/elsewhere/" just
    // stored is not picked up.
    EXPECT_TRUE(app.initFolders());
    EXPECT_EQ(app.presetFolder.getFullPath(), "/home/user/Content/presets/");
    // Writes the folders held in memory back to the store, replacing "/elsewhere/".
    app.storeContentFolders();
    std::string stored;
    ASSERT_TRUE(preferences.store().getString("kra files", "", &stored));
    EXPECT_EQ(stored, "/home/user/Content/presets/");
}

TEST(SibrantAppOptions, FileErrorsNameTheFileAndTheCause)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    testsupport::MessageCapture messages;
    // 0 and 7 have no text of their own and share the general one.
    const std::pair<int, const char*> cases[] = {
        {-1, "out of memory error"},        {1, "file not found"},           {2, "file format not supported"},
        {3, "this file is corrupt."},       {0, "unknown error occurred"},   {7, "unknown error occurred"},
    };
    for (const auto& [code, what] : cases)
        instance.app().showFileError(FileName_GP("/samples/voice.aiff"), code);
    // Fatal, because the loop below indexes six texts.
    ASSERT_EQ(messages.texts.size(), 6u);
    // The message shows the leaf name alone: "/samples/voice.aiff" appears as "voice.aiff".
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(messages.texts[i], std::string("ERROR: Ostrune\n   voice.aiff:\n   ") + cases[i].second);
    // A sample that is not there comes back as "cannot be opened".
    EXPECT_EQ(instance.app().loadSampleFile(FileName_GP("/no/such/sample.wav")), 1);
}

TEST(SibrantAppOptions, AChunkIsNeverHandedOutWithoutItsStream)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    // Shows that a chunk exists before the release, so the zero below is due to the release.
    EXPECT_GT(instance.getChunk().size(), 0u);
    // Released (as at the host's close): no chunk, and no length for one.
    instance.plug().releaseClient();
    // A non-null marker that is never dereferenced; finding null afterwards proves that getChunk
    // wrote to it.
    void* data = reinterpret_cast<void*>(uintptr_t(1));
    EXPECT_EQ(instance.plug().getChunk(&data, false), 0);
    EXPECT_EQ(data, nullptr);
}
