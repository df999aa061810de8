// The options: stored by one instance, applied by the next; the content
// folders derived from the content root and stored one by one; which lists a
// change of folders rescans.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "InterfaceBase_AB.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "System/Registry_GP.h"
#include "TemporaryHome.h"
#include "TestInstance.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "framework/FilePopupSelector.h"

using testsupport::TemporaryHome;
using testsupport::TestInstance;

namespace {

// The channel of every receiver group, as the options dialog names them.
struct Channels
{
    // Each int holds the channel of one receiver group. sources holds one entry for each element
    // of app.sources, in the same order, so its size follows the application.
    int vocoder, compressor, tape, liveA, fxA, synth, liveB, fxB;
    std::vector<int> sources;
};

Channels channelsOf(SibrantApp& app)
{
    // The initialisers are positional and nearly all int, so they have to keep the order of the
    // declaration. Swapping two would still compile and would make the tests compare the wrong
    // receivers. Effect slot 0 belongs beside live input A, slot 1 beside live input B.
    Channels c{app.vocoder->getChannel(),    app.vocoder->getCompressor()->getChannel(),
               app.tape->getChannel(),       app.liveInputA->getChannel(),
               app.vocoder->getFx(0)->getChannel(), app.synth->getChannel(),
               app.liveInputB->getChannel(), app.vocoder->getFx(1)->getChannel(),
               {}};
    for (ControlRateModule* s : app.sources)
        c.sources.push_back(s->getChannel());
    return c;
}

Registry_GP& store()
{
    // The pointer is dereferenced without a check, so a registry has to exist by then. The tests
    // that call this make their TemporaryHome first.
    return *Registry_GP::instance;
}

void touch(const std::string& path)
{
    // An ofstream creates the file but not the folders above it. Without this step the open would
    // fail, and nothing here would report it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "";
}

std::vector<std::string> names(const FilePopupSelector* list)
{
    // A null list gives the same empty result as a list without entries, so a test that needs the
    // list to exist has to check the pointer itself. The names come back without extension:
    // Pad.kra is listed as "Pad".
    std::vector<std::string> out;
    if (list)
        for (const FileListEntry& e : list->getEntries())
            out.push_back(e.file.getName());
    return out;
}

FileName_GP folderName(const std::string& path)
{
    // The path counts as a folder whether or not it ends in a separator: "nowhere" reads back as
    // "nowhere/" in the last test.
    FileName_GP name;
    name.setFolder(path);
    return name;
}

} // namespace

TEST(Options, WhatOneInstanceConfirmsTheNextOneApplies)
{
    // The home is declared ahead of the instances, here and in the tests below, so that it is
    // destroyed after them and outlives all their use of the preferences and folders.
    TemporaryHome home;
    {
        // This instance ends with the block, before the second one is made, so the second can know
        // the values only from what was stored.
        TestInstance first;
        ASSERT_TRUE(first.ok());
        // Starting from the current values leaves the fields not touched below, such as the
        // folders, as they are when the whole set is applied.
        SibrantApp::OptionValues values = first.app().getOptionValues();
        EXPECT_EQ(values.synthChannel, 16);
        // The four channels differ from each other and from the default 16, so a group that gets
        // another group's channel, or none, shows in the comparisons.
        values.vocoderChannel = 3;
        values.tapeChannel = 4;
        values.synthChannel = 2;
        values.controlChannel = 5;
        values.pitchBendRange = 7.0f;
        values.isolateVolume = false;
        values.isolateBands = false;
        values.isolateSampleRate = true;
        // applyOptionValues acts only on values marked as confirmed. The next test sends changed
        // values without the mark and expects no effect.
        values.confirmed = true;
        first.app().applyOptionValues(values);
        // Applied at once in this instance.
        EXPECT_EQ(first.app().synth->getChannel(), 2);
        EXPECT_FALSE(first.app().isolateVolume);
        const SibrantApp::OptionValues back = first.app().getOptionValues();
        EXPECT_EQ(back.vocoderChannel, 3);
        EXPECT_EQ(back.tapeChannel, 4);
        EXPECT_EQ(back.controlChannel, 5);
        EXPECT_EQ(back.pitchBendRange, 7.0f);
    }
    // The result of getInt tells whether a value is stored, and the second argument is the
    // fallback. Checking both the result and the number keeps a fallback from passing for a stored
    // value.
    std::int32_t stored = -1;
    EXPECT_TRUE(store().getInt("synth midi chan", -1, &stored));
    EXPECT_EQ(stored, 2);
    EXPECT_TRUE(store().getInt("control midi chan", -1, &stored));
    EXPECT_EQ(stored, 5);
    float range = 0.0f;
    EXPECT_TRUE(store().getFloat("pitchbend range", 0.0f, &range));
    EXPECT_EQ(range, 7.0f);

    home.reopenPreferences();
    TestInstance next;
    ASSERT_TRUE(next.ok());
    SibrantApp& app = next.app();
    const Channels c = channelsOf(app);
    // The four stored channels spread over all the receivers: the vocoder's 3 also reaches the
    // compressor, the tape's 4 reaches live input A and effect slot 0, the synthesizer's 2 reaches
    // live input B and effect slot 1, and the control channel 5 reaches every source.
    EXPECT_EQ(c.vocoder, 3);
    EXPECT_EQ(c.compressor, 3);
    EXPECT_EQ(c.tape, 4);
    EXPECT_EQ(c.liveA, 4);
    EXPECT_EQ(c.fxA, 4);
    EXPECT_EQ(c.synth, 2);
    EXPECT_EQ(c.liveB, 2);
    EXPECT_EQ(c.fxB, 2);
    for (int channel : c.sources)
        EXPECT_EQ(channel, 5);
    EXPECT_EQ(app.controlMidiChannel, 5);
    // The arpeggiator's two sequencers are not in the control group.
    EXPECT_EQ(app.velocitySequencer->getChannel(), 16);
    EXPECT_EQ(app.chordSequencer->getChannel(), 16);
    EXPECT_EQ(app.synth->getPitchBendRange(), 7.0f);
    EXPECT_FALSE(app.isolateVolume);
    EXPECT_FALSE(app.isolateBands);
    EXPECT_TRUE(app.isolateSampleRate);
}

TEST(Options, ACancelledDialogChangesAndStoresNothing)
{
    TemporaryHome home;
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    SibrantApp::OptionValues values = app.getOptionValues();
    // Each changed field differs from what a fresh instance holds (channel 16, isolation on, no
    // preset folder), so applying even one of them by mistake would show below.
    values.synthChannel = 9;
    values.isolateVolume = false;
    values.presetFolder = folderName(home.folder("elsewhere"));
    values.confirmed = false;
    app.applyOptionValues(values);
    // Without the editor window the dialog does not show: nothing is confirmed.
    app.runOptionsDialog();
    EXPECT_EQ(app.synth->getChannel(), 16);
    EXPECT_TRUE(app.isolateVolume);
    EXPECT_EQ(app.presetFolder.getKind(), FileName_GP::kKindNone);
    std::int32_t channel = 0;
    bool on = true;
    // The false result is what counts here: it says that no value was written. The variable after
    // it holds at best the fallback.
    EXPECT_FALSE(store().getInt("synth midi chan", 16, &channel));
    EXPECT_FALSE(store().getBool("isolate volume", true, &on));
}

// A damaged preferences file must not make receivers deaf or the pitch bend
// undefined: such values count as not stored.
TEST(Options, StoredValuesOutOfRangeAreIgnored)
{
    TemporaryHome home;
    // The three bad channels lie just above the default 16, below zero and far above the range.
    // All of them have to end at 16, which rules out clamping -1 to 0.
    store().setInt("vocoder midi chan", 17);
    store().setInt("tape midi chan", -1);
    store().setInt("synth midi chan", 1000);
    store().setInt("control midi chan", 15); // valid: channel 16
    // NaN compares false with every number, so a check that only asks "too low or too high" would
    // let it through. The range check has to be one that NaN fails.
    store().setFloat("pitchbend range", std::numeric_limits<float>::quiet_NaN());
    store().setString("isolate volume", "not a bool"); // the wrong kind reads as missing
    {
        TestInstance instance;
        ASSERT_TRUE(instance.ok());
        SibrantApp& app = instance.app();
        const Channels c = channelsOf(app);
        EXPECT_EQ(c.vocoder, 16);
        EXPECT_EQ(c.tape, 16);
        EXPECT_EQ(c.synth, 16);
        // The one valid entry is taken although its neighbours are damaged: each value is judged
        // by itself, and a bad one does not discard the rest.
        EXPECT_EQ(c.sources[0], 15);
        EXPECT_EQ(app.synth->getPitchBendRange(), 3.0f);
        EXPECT_TRUE(app.isolateVolume);

        // Nor does a dialog store them.
        SibrantApp::OptionValues values = app.getOptionValues();
        // The same limits hold on the way in from the dialog. Although the set is confirmed, 99
        // and infinity leave the channel at 16 and the bend range at 3.
        values.synthChannel = 99;
        values.pitchBendRange = std::numeric_limits<float>::infinity();
        values.confirmed = true;
        app.applyOptionValues(values);
        EXPECT_EQ(app.synth->getChannel(), 16);
        EXPECT_EQ(app.synth->getPitchBendRange(), 3.0f);
    }
    std::int32_t channel = 0;
    EXPECT_TRUE(store().getInt("synth midi chan", 0, &channel));
    EXPECT_EQ(channel, 1000) << "the damaged value is left for the user, not overwritten";
}

TEST(ContentFolders, DerivedFromTheRootAndOverriddenOneByOne)
{
    struct Case
    {
        // root and morphs choose what is stored before the instance starts. The five paths are the
        // folders expected afterwards, relative to the temporary home, and what labels the case in
        // a failure message.
        const char* what;
        bool root;
        bool morphs;
        const char* preset;
        const char* morph;
        const char* snapshot;
        const char* samples;
        const char* tapedeck;
    };
    // The samples folder serves both the sample list and the tape deck. A stored morph folder
    // replaces only the derived morph folder, and without a root it is the only folder set.
    const Case cases[] = {
        {"the root alone", true, false, "Content/presets/", "Content/morphs/", "Content/snapshots/",
         "Content/samples/", "Content/samples/"},
        {"a morph folder of its own", true, true, "Content/presets/", "Own/", "Content/snapshots/",
         "Content/samples/", "Content/samples/"},
        {"no root", false, true, "", "Own/", "", "", ""},
        {"nothing stored", false, false, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Every case gets a home of its own, so that a folder stored for one case cannot reach the
        // next.
        TemporaryHome home;
        // The root is stored without its closing separator, as a user may.
        std::string root = home.folder("Content");
        root.pop_back();
        if (c.root)
            store().setString("presets dir", root);
        if (c.morphs)
            store().setString("krm files", home.folder("Own"));
        // The preferences have to be written before this line, because the instance takes its
        // folders from them while it is set up.
        TestInstance instance;
        ASSERT_TRUE(instance.ok());
        SibrantApp& app = instance.app();
        // A path without characters means that no folder is expected, so it is not resolved
        // against the home.
        auto expected = [&](const char* relative) { return *relative ? home.file(relative) : std::string(); };
        EXPECT_EQ(app.presetFolder.getFullPath(), expected(c.preset)) << c.what;
        EXPECT_EQ(app.morphFolder.getFullPath(), expected(c.morph)) << c.what;
        EXPECT_EQ(app.snapshotFolder.getFullPath(), expected(c.snapshot)) << c.what;
        EXPECT_EQ(app.sampleFolder.getFullPath(), expected(c.samples)) << c.what;
        EXPECT_EQ(app.tapedeckFolder.getFullPath(), expected(c.tapedeck)) << c.what;
        // The set-up has scanned every list.
        for (const FilePopupSelector* list : {app.presetList.get(), app.snapshotList.get(), app.synthMorphList.get(),
                                              app.samplerMorphList.get(), app.tapedeckList.get(),
                                              app.sampleList.get()}) {
            ASSERT_NE(list, nullptr) << c.what;
            EXPECT_TRUE(list->getEntries().empty()) << c.what;
        }
    }
}

TEST(ContentFolders, ANewRootIsStoredDerivedAndScanned)
{
    TemporaryHome home;
    // The result of home.folder ends in a separator, so relative paths can be appended to it
    // directly, here and in the expected values below.
    const std::string root = home.folder("Library");
    touch(root + "presets/Pad.kra");
    touch(root + "samples/Voice.wav");
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // The files already exist, but with no root stored the instance has no folder to look in. What
    // appears after the next call is therefore due to that call alone.
    EXPECT_TRUE(names(app.presetList.get()).empty());

    app.setPresetsRootFolder(folderName(root));
    EXPECT_EQ(app.presetsRootFolder.getFullPath(), root);
    EXPECT_EQ(names(app.presetList.get()), std::vector<std::string>{"Pad"});
    EXPECT_EQ(names(app.sampleList.get()), std::vector<std::string>{"Voice"});
    EXPECT_EQ(names(app.tapedeckList.get()), std::vector<std::string>{"Voice"});
    // A count of zero means that each suspension made during the change was matched by a resume. A
    // missing resume would leave the interface suspended.
    EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0);

    // The derived folders are stored as well as the root, each under its own name and as a full
    // path. The first row is the root itself.
    struct
    {
        const char* value;
        const char* expected;
    } stored[] = {{"presets dir", ""},          {"kra files", "presets/"}, {"krm files", "morphs/"},
                  {"krs files", "snapshots/"}, {"samples", "samples/"},   {"tapedeck files", "samples/"}};
    for (const auto& s : stored) {
        std::string text;
        EXPECT_TRUE(store().getString(s.value, "", &text)) << s.value;
        EXPECT_EQ(text, root + s.expected) << s.value;
    }
    // Without the editor window no folder dialog shows.
    app.choosePresetsDirectory();
    EXPECT_EQ(app.presetsRootFolder.getFullPath(), root);
}

TEST(ContentFolders, OnlyTheFoldersThatChangedAreRescanned)
{
    TemporaryHome home;
    const std::string root = home.folder("Content");
    store().setString("presets dir", root);
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // Files that arrive after the set-up's scan show only in rescanned lists.
    touch(root + "presets/Late.kra");
    touch(root + "samples/Late.wav");
    const std::string otherSamples = home.folder("Other");
    touch(otherSamples + "Voice.aif");

    // This first round confirms values that equal the current ones. The files added above must
    // stay unlisted, which shows that confirming alone causes no scan.
    SibrantApp::OptionValues values = app.getOptionValues();
    values.confirmed = true;
    app.applyOptionValues(values);
    EXPECT_TRUE(names(app.presetList.get()).empty()) << "unchanged folders are not rescanned";
    EXPECT_TRUE(names(app.sampleList.get()).empty());

    // values still carries the confirmation and the unchanged folders from above, so the sample
    // folder is the only difference the application can find.
    values.sampleFolder = folderName(otherSamples);
    app.applyOptionValues(values);
    EXPECT_EQ(app.sampleFolder.getFullPath(), otherSamples);
    EXPECT_EQ(names(app.sampleList.get()), std::vector<std::string>{"Voice"});
    EXPECT_TRUE(names(app.presetList.get()).empty());
    // The tape deck's folder was derived from the same samples folder at the start, but a new
    // sample folder set through the options does not derive it again.
    EXPECT_TRUE(names(app.tapedeckList.get()).empty()) << "the file player keeps its own folder";
    std::string text;
    EXPECT_TRUE(store().getString("samples", "", &text));
    EXPECT_EQ(text, otherSamples);
    EXPECT_FALSE(store().getString("kra files", "", &text)) << "unchanged folders are not stored";
    EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0);

    // A folder that does not exist is taken as it is and lists nothing.
    values.presetFolder = folderName(home.file("nowhere"));
    app.applyOptionValues(values);
    EXPECT_EQ(app.presetFolder.getFullPath(), home.file("nowhere/"));
    EXPECT_TRUE(names(app.presetList.get()).empty());
}
