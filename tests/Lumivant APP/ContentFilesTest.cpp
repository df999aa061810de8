// Preset, snapshot and morph files: round trips through the disk, the
// store-by-name answers and the names it refuses, saves that fail, damaged
// files, the morph lists stepping both ways, and the lookups of moved files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "App/AppModule_UIA.h"
#include "Files/FileName_GP.h"
#include "../Libraries/uia1.1/support/UiaTestDoubles.h"
#include "InstrumentState.h"
#include "InterfaceBase_AB.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "MessageCapture.h"
#include "OpenerOnPath.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "System/Message_GP.h"
#include "System/Registry_GP.h"
#include "TemporaryHome.h"
#include "TestInstance.h"
#include "WavFile.h"
#include "framework/FilePopupSelector.h"

namespace fs = std::filesystem;
using testsupport::TemporaryHome;
using testsupport::TestInstance;

namespace {

using Bytes = std::vector<unsigned char>;

using Messages = testsupport::MessageCapture;

// A file that cannot be opened gives an empty vector, not an error, so a test that needs the
// content has to check for emptiness itself.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders if needed and replaces a file already there. Empty bytes still leave an
// empty file on the disk, which the damaged-file tests tell apart from no file at all.
void writeFile(const std::string& path, const Bytes& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Directory order is unspecified, so the names go into a set that can be compared directly.
// Subfolders are listed too, and a folder that does not exist throws.
std::set<std::string> listing(const std::string& folder)
{
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.insert(entry.path().filename().string());
    return out;
}

// The names without folder and extension, in the order of the list. A null list gives an empty
// vector, the same as a list without entries.
std::vector<std::string> names(const FilePopupSelector* list)
{
    std::vector<std::string> out;
    if (list)
        for (const FileListEntry& e : list->getEntries())
            out.push_back(e.file.getName());
    return out;
}

void writeWav(const std::string& path, int frames = 4410)
{
    testsupport::writeTestWav(path, frames);
}

// The synthesizer's own parameters set to values of its own grid (1/48, so
// that the semitone parameters read back as they were written).
void setSynthSound(SibrantSynthesizer& synth, int seed)
{
    // The remainder runs from 0 to 48, so the values stay within 0 and 1. Parameter 50 with seed 1
    // gives (350 + 13) % 49 = 20, so 20/48. Raising the seed by one shifts the remainder by 13, so
    // neighbouring seeds differ in every parameter.
    for (int i = SibrantSynthesizer::firstOwnParameter; i < SibrantSynthesizer::parameterCount; ++i)
        synth.setParameter(i, static_cast<float>((i * 7 + seed * 13) % 49) / 48.0f);
}

std::vector<float> ownParameters(const SibrantSynthesizer& synth)
{
    std::vector<float> values;
    for (int i = SibrantSynthesizer::firstOwnParameter; i < SibrantSynthesizer::parameterCount; ++i)
        values.push_back(synth.getParameter(i));
    return values;
}

// The own parameters a snapshot carries: all but the sampler's switches
// 50, 53 and 56, which it keeps.
std::vector<float> snapshotSound(const SibrantSynthesizer& synth)
{
    std::vector<float> values;
    for (int i = SibrantSynthesizer::firstOwnParameter; i < SibrantSynthesizer::parameterCount; ++i)
        if (i != 50 && i != 53 && i != 56)
            values.push_back(synth.getParameter(i));
    return values;
}

std::string morphNameOf(const SibrantSynthesizer& synth)
{
    char name[SibrantSynthesizer::morphNameCapacity];
    synth.getMorphName(name);
    return name;
}

// An instance whose content root is a folder of the temporary home, with
// the five content folders made.
class ContentFiles : public ::testing::Test
{
protected:
    // The content root is stored in the registry before the test body runs, so it is in place when
    // a test builds its first TestInstance.
    ContentFiles()
    {
        // The folder functions below append "presets/" and the like straight to this string, so it
        // has to end with a separator.
        root = home.folder("Content");
        for (const char* sub : {"presets", "morphs", "snapshots", "samples"})
            home.folder(std::string("Content/") + sub);
        store().setString("presets dir", root);
    }

    static Registry_GP& store() { return *Registry_GP::instance; }
    std::string presets() const { return root + "presets/"; }
    std::string morphs() const { return root + "morphs/"; }
    std::string snapshots() const { return root + "snapshots/"; }
    std::string samples() const { return root + "samples/"; }

    // Instances are locals of a test body and are destroyed before the fixture's members, so the
    // folders outlast them.
    TemporaryHome home;
    std::string root;
};

} // namespace

// ---------------------------------------------------------------------------
// Round trips

TEST_F(ContentFiles, APresetFileBringsTheWholeInstrumentBack)
{
    Messages messages;
    TestInstance first;
    ASSERT_TRUE(first.ok());
    // With the default state, a load that did nothing would pass the chunk comparison below.
    testsupport::setNonDefaultState(first.app());
    FileName_GP file(presets() + "Song");
    ASSERT_TRUE(first.app().savePresetFile(&file));
    EXPECT_EQ(file.getFullPath(), presets() + "Song.kra") << "the name given is changed in place";
    EXPECT_EQ(first.app().currentPresetFile.getFullPath(), presets() + "Song.kra");
    EXPECT_EQ(names(first.app().presetList.get()), std::vector<std::string>{"Song"});
    EXPECT_EQ(listing(presets()), std::set<std::string>{"Song.kra"});

    TestInstance second;
    ASSERT_TRUE(second.ok());
    SibrantApp& app = second.app();
    // A switch left on would hold back its part of the preset, and the chunks could not match. The
    // third instance shows this for the volume, whose switch is on from the start.
    app.isolateVolume = app.isolateBands = app.isolateSampleRate = false;
    FileName_GP chosen;
    // The second instance was built after the save, so its list already holds "Song". With nothing
    // selected yet, stepping forward gives the first entry.
    ASSERT_TRUE(app.presetList->selectNext(&chosen));
    EXPECT_TRUE(app.loadPresetFile(&chosen));
    EXPECT_EQ(second.getChunk(), first.getChunk());
    EXPECT_EQ(app.currentPresetFile.getFullPath(), presets() + "Song.kra");
    // A count above 0 after the load would mean that a suspend had not been matched by its resume.
    EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();

    // Loaded with the isolate switch on, the master volume stays.
    TestInstance third;
    ASSERT_TRUE(third.ok());
    third.app().setParameterByIndex(0, 0.3f);
    ASSERT_TRUE(third.app().isolateVolume);
    EXPECT_TRUE(third.app().loadPresetFile(&chosen));
    EXPECT_FLOAT_EQ(third.app().getParameterByIndex(0), 0.3f);
    // Rules out that the 0.3 came from the file: the preset was saved with another volume.
    EXPECT_NE(first.app().getParameterByIndex(0), 0.3f);
}

TEST_F(ContentFiles, ASnapshotFileBringsTheSynthesizerSoundBack)
{
    TestInstance first;
    ASSERT_TRUE(first.ok());
    setSynthSound(*first.app().synth, 1);
    // A chosen file with another extension is saved with the snapshot's.
    FileName_GP file(snapshots() + "take.txt");
    ASSERT_TRUE(first.app().saveSnapshotFile(&file));
    EXPECT_EQ(file.getFullPath(), snapshots() + "take.krs");
    EXPECT_EQ(listing(snapshots()), std::set<std::string>{"take.krs"});
    EXPECT_EQ(names(first.app().snapshotList.get()), std::vector<std::string>{"take"});
    EXPECT_EQ(first.app().currentPresetFile.getKind(), FileName_GP::kKindNone) << "only presets are remembered";

    TestInstance second;
    ASSERT_TRUE(second.ok());
    SibrantSynthesizer& synth = *second.app().synth;
    // Read before the load, because the snapshot has to leave these three switches as this
    // instance had them.
    const std::vector<float> held = {synth.getParameter(50), synth.getParameter(53), synth.getParameter(56)};
    ASSERT_TRUE(second.app().loadSnapshotFile(&file));
    EXPECT_EQ(snapshotSound(synth), snapshotSound(*first.app().synth));
    EXPECT_EQ((std::vector<float>{synth.getParameter(50), synth.getParameter(53), synth.getParameter(56)}), held);
}

TEST_F(ContentFiles, ABigEndianSnapshotIsReadAsWritten)
{
    TestInstance first;
    ASSERT_TRUE(first.ok());
    setSynthSound(*first.app().synth, 2);
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeWrite, 0, 1024));
    // The tag goes out as single bytes, which the byte order cannot change. The order is switched
    // before getChunk writes, so that the values following the tag are stored big-endian.
    const unsigned char swapped[5] = {0x3A, 2, 2, 0, 0};
    out.writeBytes(swapped, 5);
    out.setByteOrder(Stream_GP::kBigEndian);
    first.app().synth->getChunk(out, Synthesizer::snapshotChunk);
    // The length written is taken from the stream position, since the 1024 given to create says
    // nothing about how much was used. The buffer pointer is fetched after the last write, so it
    // cannot be out of date.
    const std::int32_t length = out.getStorage()->tell();
    const std::uint8_t* data = out.getMemoryStorage().getBuffer();
    writeFile(snapshots() + "big.krs", Bytes(data, data + length));

    TestInstance second;
    ASSERT_TRUE(second.ok());
    FileName_GP file(snapshots() + "big.krs");
    ASSERT_TRUE(second.app().loadSnapshotFile(&file));
    EXPECT_EQ(snapshotSound(*second.app().synth), snapshotSound(*first.app().synth));
}

TEST_F(ContentFiles, AMorphFileBringsTheProgramBackUnderTheFilesName)
{
    TestInstance first;
    ASSERT_TRUE(first.ok());
    SibrantSynthesizer& source = *first.app().synth;
    // Each key program gets a sound of its own, with seeds from 10 upwards, so a program that
    // landed in the wrong slot after loading would show. storeProgram takes the current sound, so
    // the parameters have to be set first.
    for (int k = 0; k < SibrantSynthesizer::keyProgramCount; ++k) {
        setSynthSound(source, 10 + k);
        source.storeProgram(SibrantSynthesizer::keyProgram(k));
    }
    // Differs from the file name on purpose: after loading, the name must be "Lead", taken from
    // the file's name and not from its content.
    source.setMorphName("the name inside");
    EXPECT_EQ(first.app().storeMorphByName("Lead", false), SibrantApp::storeSaved);
    EXPECT_EQ(listing(morphs()), std::set<std::string>{"Lead.krm"});
    EXPECT_EQ(names(first.app().synthMorphList.get()), std::vector<std::string>{"Lead"});
    EXPECT_TRUE(names(first.app().samplerMorphList.get()).empty());

    TestInstance second;
    ASSERT_TRUE(second.app().synth);
    SibrantApp& app = second.app();
    // The first instance did not do this before saving, so the 0 expected of parameter 0 at the
    // end has to come from the loaded morph.
    app.setInputBSynth(true);
    app.synth->setParameter(8, 0.75f); // chord mode and step: the morph leaves them
    app.synth->setParameter(9, 0.5f);
    FileName_GP file(morphs() + "Lead.krm");
    ASSERT_TRUE(app.loadMorphFile(&file));
    // Starts at 10 because the morph leaves 8 and 9 alone; those two are checked on their own
    // below.
    for (int k = 0; k < SibrantSynthesizer::keyProgramCount; ++k)
        for (int i = 10; i < 57; ++i) {
            EXPECT_EQ(app.synth->getProgramValue(SibrantSynthesizer::keyProgram(k), i),
                      source.getProgramValue(SibrantSynthesizer::keyProgram(k), i))
                << k << " " << i;
        }
    EXPECT_EQ(morphNameOf(*app.synth), "Lead");
    EXPECT_EQ(app.synth->getParameter(8), 0.75f);
    EXPECT_EQ(app.synth->getParameter(9), 0.5f);
    EXPECT_EQ(app.synth->getParameter(0), 0.0f) << "the morph was saved while the synthesizer fed nothing";
    EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0);
}

// ---------------------------------------------------------------------------
// Store by name

TEST_F(ContentFiles, StoreByNameAnswersSavedExistsOrFailed)
{
    Messages messages;
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setPresetName("First");
    EXPECT_EQ(app.storePresetByName("Pad", false), SibrantApp::storeSaved);
    // Kept as the reference: the refused stores below must leave these bytes alone, and the
    // allowed overwrite must change them.
    const Bytes firstPad = readFile(presets() + "Pad.kra");
    ASSERT_FALSE(firstPad.empty());
    EXPECT_EQ(names(app.presetList.get()), std::vector<std::string>{"Pad"});

    // Changes what a save would write. Otherwise a forbidden overwrite would leave the same bytes
    // and go unnoticed.
    app.setPresetName("Second");
    // Listed: asked first, nothing written.
    EXPECT_EQ(app.storePresetByName("Pad", false), SibrantApp::storeNameExists);
    // Typed with its extension, or there on the disk without being listed:
    // asked too, rather than overwritten unasked.
    EXPECT_EQ(app.storePresetByName("Pad.kra", false), SibrantApp::storeNameExists);
    // Written behind the application's back and not scanned, so only a look at the disk can find
    // it. The three bytes are no preset, which makes it plain whether they were replaced.
    writeFile(presets() + "Unlisted.kra", {1, 2, 3});
    EXPECT_EQ(app.storePresetByName("Unlisted", false), SibrantApp::storeNameExists);
    EXPECT_EQ(readFile(presets() + "Unlisted.kra"), (Bytes{1, 2, 3}));
    EXPECT_EQ(readFile(presets() + "Pad.kra"), firstPad);

    EXPECT_EQ(app.storePresetByName("Pad", true), SibrantApp::storeSaved);
    EXPECT_NE(readFile(presets() + "Pad.kra"), firstPad);
    // The check compares exactly: another letter case is another preset.
    EXPECT_EQ(app.storePresetByName("pad", false), SibrantApp::storeSaved);
    // Two names that differ only in case stand side by side here, so this needs a file system that
    // tells upper from lower case.
    EXPECT_EQ(listing(presets()), (std::set<std::string>{"Pad.kra", "pad.kra", "Unlisted.kra"}));
    EXPECT_TRUE(messages.texts.empty());

    // Morphs: either morph list holding the name counts.
    writeFile(morphs() + "Bell.krm", {0x3A, 1, 1, 0, 0, 24, 'B', 'W', 'K', 'R', '_', 'P', 'R', 'O', 'G', 'R', 'A',
                                      'M', '_', 'D', 'A', 'T', 'A', '-', 'V', 'E', 'R', '-', '1', '2'});
    // The file was written directly, so the lists learn of it only by this scan. Its header puts
    // it in the sampler's list, while "Lead" below is saved by the application.
    app.scanMorphFiles();
    EXPECT_EQ(names(app.samplerMorphList.get()), std::vector<std::string>{"Bell"});
    EXPECT_EQ(app.storeMorphByName("Bell", false), SibrantApp::storeNameExists);
    EXPECT_EQ(app.storeMorphByName("Lead", false), SibrantApp::storeSaved);
    EXPECT_EQ(app.storeMorphByName("Lead", false), SibrantApp::storeNameExists);
    EXPECT_EQ(app.storeMorphByName("Lead", true), SibrantApp::storeSaved);

    // No folder: nothing written anywhere.
    app.presetFolder.clear();
    app.morphFolder.clear();
    // Overwriting is allowed in both calls, so the failure cannot come from a name already taken.
    EXPECT_EQ(app.storePresetByName("Nowhere", true), SibrantApp::storeFailed);
    EXPECT_EQ(app.storeMorphByName("Nowhere", true), SibrantApp::storeFailed);
    EXPECT_FALSE(fs::exists(root + "Nowhere.kra"));
}

// A name can come from a loaded preset: it must not reach outside its folder.
TEST_F(ContentFiles, StoreByNameRefusesNamesThatAreNoPlainFileName)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    const std::set<std::string> before = listing(root);
    // The empty name, the two dot names, both kinds of path separator, an absolute path and
    // control characters, among them 0x7f, which lies above the printable range.
    const char* hostile[] = {"",        ".",          "..",        "../Escaped", "sub/Pad",   "/tmp/Pad",
                             "a\\b",    "tab\tname",  "new\nline", "bell\x07",   "del\x7f",   "../../../../etc/x"};
    // Overwriting is allowed, so a refusal can come only from the name itself and never from the
    // question whether to replace a file.
    for (const char* name : hostile) {
        EXPECT_EQ(app.storePresetByName(name, true), SibrantApp::storeFailed) << name;
        EXPECT_EQ(app.storeMorphByName(name, true), SibrantApp::storeFailed) << name;
    }
    EXPECT_EQ(app.storePresetByName(nullptr, true), SibrantApp::storeFailed);
    EXPECT_EQ(listing(root), before);
    EXPECT_TRUE(listing(presets()).empty());
    EXPECT_TRUE(listing(morphs()).empty());
    // From the presets folder "../Escaped" would land in the content root and a longer climb above
    // it, so the root and the temporary home are both compared as well.
    EXPECT_EQ(listing(home.path()), (std::set<std::string>{"Content", "config", "home"}));
    // Names with dots and blanks are fine.
    EXPECT_EQ(app.storePresetByName("My Pad v1.2", false), SibrantApp::storeSaved);
    // The part after the last dot counts as the extension and is replaced: "My Pad v1.2" loses its
    // ".2" and becomes "My Pad v1.kra".
    EXPECT_EQ(listing(presets()), std::set<std::string>{"My Pad v1.kra"});
}

// ---------------------------------------------------------------------------
// Saves that fail

TEST_F(ContentFiles, AFailedSaveLeavesTheOldFileAsItWas)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    ASSERT_EQ(app.storePresetByName("Pad", false), SibrantApp::storeSaved);
    FileName_GP snapshot(snapshots() + "Take");
    FileName_GP morph(morphs() + "Lead");
    ASSERT_TRUE(app.saveSnapshotFile(&snapshot));
    ASSERT_TRUE(app.saveMorphFile(&morph));
    // Built after the saves, because saving completes the names in place: before that, snapshot
    // and morph had no extension.
    const std::string files[] = {presets() + "Pad.kra", snapshot.getFullPath(), morph.getFullPath()};
    std::vector<Bytes> before;
    for (const std::string& f : files)
        before.push_back(readFile(f));
    // The state now differs from the saved files, so a write that got through would show in the
    // byte comparison.
    app.setPresetName("changed since");
    setSynthSound(*app.synth, 5);
    const FileName_GP remembered = app.currentPresetFile;

    // Goes through both ways of saving, by file and by name, with overwriting allowed, so that the
    // answers are about the failed write and not about a name that exists.
    auto saveAll = [&] {
        FileName_GP preset(files[0]);
        EXPECT_FALSE(app.savePresetFile(&preset));
        EXPECT_EQ(app.storePresetByName("Pad", true), SibrantApp::storeFailed);
        EXPECT_FALSE(app.saveSnapshotFile(&snapshot));
        EXPECT_FALSE(app.saveMorphFile(&morph));
        EXPECT_EQ(app.storeMorphByName("Lead", true), SibrantApp::storeFailed);
    };
    {
        SCOPED_TRACE("the disk is full");
        // Writing stops at 64 bytes, so a save breaks off part way through. The limit lasts until
        // the end of this block; the steps after it need normal writing again.
        testsupport::FileSizeLimit full(64);
        saveAll();
    }
    {
        SCOPED_TRACE("the files are write-protected");
        // Only the files are protected, the folder is not. Renaming a new file over an old one
        // needs just the folder's permission, so a save that works that way has to look at the old
        // file's own protection to fail here.
        for (const std::string& f : files)
            fs::permissions(f, fs::perms::owner_read);
        saveAll();
        for (const std::string& f : files)
            fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
    }
    // Compared byte by byte after both kinds of failure, so a file that was truncated or partly
    // written in either of them would be found.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(readFile(files[i]), before[i]) << files[i];
    EXPECT_EQ(listing(presets()), std::set<std::string>{"Pad.kra"}) << "no temporary file is left";
    EXPECT_EQ(listing(morphs()), std::set<std::string>{"Lead.krm"});
    EXPECT_EQ(app.currentPresetFile.getFullPath(), remembered.getFullPath());

    // A folder that has gone: nothing to save into.
    fs::remove_all(snapshots());
    EXPECT_FALSE(app.saveSnapshotFile(&snapshot));
    // The save must not make the missing folder again by itself.
    EXPECT_FALSE(fs::exists(snapshots()));
}

// ---------------------------------------------------------------------------
// Damaged files

TEST_F(ContentFiles, DamagedSnapshotAndMorphFilesChangeNothing)
{
    TestInstance maker;
    ASSERT_TRUE(maker.ok());
    setSynthSound(*maker.app().synth, 3);
    FileName_GP goodSnapshot(snapshots() + "good.krs");
    FileName_GP goodMorph(morphs() + "good.krm");
    ASSERT_TRUE(maker.app().saveSnapshotFile(&goodSnapshot));
    ASSERT_TRUE(maker.app().saveMorphFile(&goodMorph));
    const Bytes snapshot = readFile(goodSnapshot.getFullPath());
    const Bytes morph = readFile(goodMorph.getFullPath());

    // Both helpers return a changed copy, so the good bytes serve all the cases. The caller keeps
    // the length and the position within the data, as neither helper checks them.
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
    auto patched = [](Bytes b, size_t at, std::initializer_list<unsigned char> with) {
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case
    {
        const char* what;
        bool isMorph;
        Bytes bytes;         // empty with exists false: no file at all
        bool exists;
        const char* message; // the start of the one message expected, or null for none
    };
    // Bytes 0 to 4 are the tag, byte 5 the header's length and byte 6 its first character. Cutting
    // at 3 breaks the tag and cutting at 5 leaves nothing but the tag; an X at 6 turns BWKR into
    // XWKR. With 0xFF at 5 in a file cut to 20 bytes, the header claims 255 characters where 14
    // are left. A bad header is reported, while a bad tag or missing values fail without a
    // message.
    const Case cases[] = {
        {"snapshot: missing", false, {}, false, "The file bad could not be found."},
        {"snapshot: empty", false, {}, true, nullptr},
        {"snapshot: the tag cut short", false, cut(snapshot, 3), true, nullptr},
        {"snapshot: a wrong tag", false, patched(snapshot, 1, {0x01, 0x02}), true, nullptr},
        {"snapshot: only the tag", false, cut(snapshot, 5), true, "Failure: eChunkSynthSnapshot\nHeader = "},
        {"snapshot: a wrong header", false, patched(snapshot, 6, {'X'}), true, "Failure: eChunkSynthSnapshot\nHeader = XWKR"},
        {"snapshot: a header longer than the file", false, patched(cut(snapshot, 20), 5, {0xFF}), true,
         "Failure: eChunkSynthSnapshot"},
        {"snapshot: cut in the values", false, cut(snapshot, snapshot.size() / 2), true, nullptr},
        {"snapshot: the last byte missing", false, cut(snapshot, snapshot.size() - 1), true, nullptr},
        {"morph: missing", true, {}, false, "The file bad could not be found."},
        {"morph: a wrong tag", true, patched(morph, 0, {0x3B}), true, nullptr},
        {"morph: a wrong header", true, patched(morph, 6, {'X'}), true, "Failure: eChunkSynthData\nHeader = XWKR"},
        {"morph: cut in the programs", true, cut(morph, morph.size() / 3), true, nullptr},
        {"morph: the last byte missing", true, cut(morph, morph.size() - 1), true, nullptr},
    };

    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // Seed 4 against the files' seed 3, so values taken over from a half-read file would differ
    // from those kept in before.
    setSynthSound(*app.synth, 4);
    app.synth->setMorphName("kept");
    const std::vector<float> before = ownParameters(*app.synth);
    // Reads one program value too, since ownParameters covers just the current sound and would
    // miss a load that altered a stored program.
    const float program64 = app.synth->getProgramValue(64, 20);
    for (const Case& c : cases) {
        const std::string path = (c.isMorph ? morphs() : snapshots()) + (c.isMorph ? "bad.krm" : "bad.krs");
        // The cases share two paths, so the previous file has to go first; otherwise the case of
        // the missing file would find it.
        fs::remove(path);
        if (c.exists)
            writeFile(path, c.bytes);
        // A new capture for each case, so that the count below covers this load alone.
        Messages messages;
        FileName_GP file(path);
        EXPECT_FALSE(c.isMorph ? app.loadMorphFile(&file) : app.loadSnapshotFile(&file)) << c.what;
        if (c.message) {
            ASSERT_EQ(messages.texts.size(), 1u) << c.what;
            // Finding the text at position 0 means that the message starts with it; what follows
            // the expected start may vary and appears in the failure output.
            EXPECT_EQ(messages.texts[0].rfind(c.message, 0), 0u) << c.what << ": " << messages.texts[0];
        } else {
            EXPECT_TRUE(messages.texts.empty()) << c.what << ": " << messages.texts.front();
        }
        EXPECT_EQ(ownParameters(*app.synth), before) << c.what;
        EXPECT_EQ(app.synth->getProgramValue(64, 20), program64) << c.what;
        EXPECT_EQ(morphNameOf(*app.synth), "kept") << c.what;
        EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0) << c.what;
    }
}

TEST_F(ContentFiles, PresetFilesThatCannotBeReadChangeNothing)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setPresetName("Current");
    // The complete state before the first case. It is compared after each one, so damage would be
    // reported with the case that caused it.
    const Bytes state = instance.getChunk();
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool exists;
        const char* message;
        bool answer;
    };
    // The answer tells whether the file could be opened, not whether it held a preset: only the
    // missing file gives false. An empty file and a wrong tag pass without a message, while a
    // readable header that is not known brings one.
    const Case cases[] = {
        {"missing", {}, false, "The file Broken could not be found.", false},
        {"empty", {}, true, nullptr, true},
        {"a wrong tag", {0x3A, 1, 2, 0, 0, 13, 'B', 'W', 'K', 'R'}, true, nullptr, true},
        {"an unknown header", {0x3A, 1, 1, 0, 0, 13, 'B', 'W', 'K', 'R', 't', 'o', 't', 'a', 'l', 'V', '2', '.', '5'},
         true, "This file was saved using a previous, now unsupported, beta version.", true},
    };
    for (const Case& c : cases) {
        const std::string path = presets() + "Broken.kra";
        fs::remove(path);
        if (c.exists)
            writeFile(path, c.bytes);
        Messages messages;
        // All cases use one path, so without this the missing file could seem to be current
        // because of an earlier case.
        app.currentPresetFile.clear();
        FileName_GP file(path);
        EXPECT_EQ(app.loadPresetFile(&file), c.answer) << c.what;
        if (c.message) {
            ASSERT_EQ(messages.texts.size(), 1u) << c.what;
            EXPECT_EQ(messages.texts[0], c.message) << c.what;
        } else {
            EXPECT_TRUE(messages.texts.empty()) << c.what;
        }
        EXPECT_EQ(instance.getChunk(), state) << c.what;
        // A file that opened is the current preset file, whatever it held.
        EXPECT_EQ(app.currentPresetFile.getFullPath(), c.exists ? path : std::string()) << c.what;
        EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0) << c.what;
    }
    // A file name that was never set fails as well, without reaching for the disk folders used
    // above.
    FileName_GP none;
    EXPECT_FALSE(app.loadPresetFile(&none));
}

// ---------------------------------------------------------------------------
// Morph lists

TEST_F(ContentFiles, MorphsStepThroughTheListOfTheSynthInUse)
{
    TestInstance maker;
    ASSERT_TRUE(maker.ok());
    for (const char* name : {"A", "B", "C"}) {
        // The letter's code serves as the seed, 65 for "A" and 66 for "B", which gives the three
        // morphs different sounds.
        setSynthSound(*maker.app().synth, name[0]);
        ASSERT_EQ(maker.app().storeMorphByName(name, false), SibrantApp::storeSaved);
    }
    // The mode at the time of saving decides which list the file belongs to: "Wave" turns up in
    // the sampler's list below, the other three in the synth's.
    maker.app().setWaveSynthMode(true);
    ASSERT_EQ(maker.app().storeMorphByName("Wave", false), SibrantApp::storeSaved);

    // Built after the files were stored, so its lists come from reading the folder and not from
    // the maker's own saves.
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    EXPECT_EQ(names(app.synthMorphList.get()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(names(app.samplerMorphList.get()), std::vector<std::string>{"Wave"});

    struct Step
    {
        bool next;
        const char* loaded;
    };
    // With nothing selected, the first step gives "A". Stepping on from "C" wraps round to "A",
    // and stepping back from "A" wraps round to "C". The list ends on "B", which the damaged-file
    // part further down builds on.
    const Step steps[] = {{true, "A"}, {true, "B"}, {true, "C"}, {true, "A"}, {false, "C"}, {false, "B"}};
    for (const Step& s : steps) {
        FileName_GP file;
        ASSERT_TRUE(s.next ? app.loadNextMorph(&file) : app.loadPreviousMorph(&file)) << s.loaded;
        EXPECT_EQ(file.getName(), s.loaded);
        EXPECT_EQ(morphNameOf(*app.synth), s.loaded);
    }

    // In wave-synth mode the sampler list steps; with one entry there is
    // nothing to step to once it is selected, and nothing is loaded then.
    app.setWaveSynthMode(true);
    FileName_GP file;
    ASSERT_TRUE(app.loadNextMorph(&file));
    EXPECT_EQ(morphNameOf(*app.synth), "Wave");
    // Marks the sound as changed: if one of the two refused steps loaded the file again, the name
    // would go back to "Wave".
    app.synth->setMorphName("edited");
    EXPECT_FALSE(app.loadNextMorph(&file));
    EXPECT_FALSE(app.loadPreviousMorph(&file));
    EXPECT_EQ(morphNameOf(*app.synth), "edited");

    // A listed file damaged since the scan: the step moves on (from B to
    // C), the load fails.
    app.setWaveSynthMode(false);
    // Just the five tag bytes with no header after them, so the file opens but cannot be loaded.
    // The list is not scanned again and still offers "C".
    writeFile(morphs() + "C.krm", {0x3A, 1, 1, 0, 0});
    // Catches what the failed load may report, so that it stays within the test; the texts are not
    // checked here.
    Messages quiet;
    EXPECT_FALSE(app.loadNextMorph(&file));
    EXPECT_EQ(file.getName(), "C");
    // The ids count from 1, so "C" as the third entry has 3. The selection stays there even though
    // the load failed.
    EXPECT_EQ(app.synthMorphList->getCurrentId(), 3);
    EXPECT_EQ(morphNameOf(*app.synth), "edited");
    // The damaged entry does not block the list: the next step goes on from "C" and wraps round to
    // "A".
    ASSERT_TRUE(app.loadNextMorph(&file));
    EXPECT_EQ(morphNameOf(*app.synth), "A");
}

TEST_F(ContentFiles, MorphKindsFromTheFiles)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    FileName_GP osc(morphs() + "osc"), wave(morphs() + "wave");
    // Saved before the mode is switched and the other one after, which is the whole difference
    // between kind 0 and kind 1 below.
    ASSERT_TRUE(app.saveMorphFile(&osc));
    app.setWaveSynthMode(true);
    ASSERT_TRUE(app.saveMorphFile(&wave));
    // A good tag followed by an older header of 24 characters. It gets an answer of its own, -2,
    // instead of the -1 for files that are no morph.
    writeFile(morphs() + "old.krm", {0x3A, 1, 1, 0, 0, 24, 'B', 'W', 'K', 'R', '_', 'P', 'R', 'O', 'G', 'R', 'A', 'M',
                                     '_', 'D', 'A', 'T', 'A', '-', 'V', 'E', 'R', '-', '1', '2'});
    writeFile(morphs() + "badtag.krm", {0x3A, 2, 1, 0, 0, 0});
    // A snapshot put in the morph folder: its place does not make it a morph, so it gives -1 like
    // the wrong tag and the missing file.
    FileName_GP snapshot(morphs() + "snap.krs");
    ASSERT_TRUE(app.saveSnapshotFile(&snapshot));

    const std::pair<std::string, int> kinds[] = {
        {osc.getFullPath(), 0}, {wave.getFullPath(), 1}, {morphs() + "old.krm", -2},
        {morphs() + "badtag.krm", -1}, {morphs() + "snap.krs", -1}, {morphs() + "missing.krm", -1}};
    for (const auto& [path, kind] : kinds) {
        const FileName_GP file(path);
        EXPECT_EQ(app.readMorphKind(&file), kind) << path;
        EXPECT_TRUE(app.isLegacySamplerMorph(&file));
    }
    EXPECT_EQ(app.readMorphKind(nullptr), -1);
    EXPECT_FALSE(app.isLegacySamplerMorph(nullptr));
}

// ---------------------------------------------------------------------------
// Moved files, dialogs, messages

TEST_F(ContentFiles, MovedFilesAreFoundByNameInTheLists)
{
    const std::string tapes = home.folder("Tapes");
    // "Voice" lies in both folders with different extensions, so the result shows which list was
    // searched first; "Drums" lies only with the tapes. The files and the registry entry have to
    // be there before the instance is built, because its lists are used without another scan.
    writeWav(samples() + "Voice.wav");
    writeWav(tapes + "Voice.aif");
    writeWav(tapes + "Drums.wav");
    store().setString("tapedeck files", tapes);
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();

    struct Lookup
    {
        bool tapeFirst;
        const char* wanted;
        std::string found;
    };
    // Folder and extension of the wanted file are ignored, but letter case counts. The flag picks
    // the list searched first and the other one follows: "Drums.aif" finds "Drums.wav" among the
    // tapes either way, while "voice.wav" finds nothing.
    const Lookup lookups[] = {
        {false, "/old/place/Voice.wav", samples() + "Voice.wav"},
        {true, "/old/place/Voice.wav", tapes + "Voice.aif"},
        {false, "/old/Drums.aif", tapes + "Drums.wav"},
        {true, "/old/Drums.aif", tapes + "Drums.wav"},
        {false, "/old/voice.wav", ""},
        {true, "/old/Nothing.wav", ""},
    };
    for (const Lookup& l : lookups) {
        FileName_GP found;
        const bool ok = l.tapeFirst ? app.findTapeFile(FileName_GP(l.wanted), &found)
                                    : app.findSampleFile(FileName_GP(l.wanted), &found);
        EXPECT_EQ(ok, !l.found.empty()) << l.wanted;
        // A lookup that fails leaves the result empty, which matches the empty string in the
        // table.
        EXPECT_EQ(found.getFullPath(), l.found) << l.wanted;
    }

    // A file player's chunk from a Windows machine names C:\Tapes\Drums.wav:
    // the file is looked up by its name and found in this folder.
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeWrite, 0, 1024));
    app.tape->getChunk(out, Synthesizer::tapeChunk);
    const std::int32_t length = out.getStorage()->tell();
    const std::uint8_t* data = out.getMemoryStorage().getBuffer();
    Bytes chunk(data, data + length);
    // With no file loaded, the chunk ends in these six bytes. Checking them before cutting them
    // off stops the test here if the layout changes, instead of building a chunk that makes no
    // sense.
    const Bytes noFile = {1, 0, 0, 0, 1, 0};
    ASSERT_TRUE(std::equal(noFile.begin(), noFile.end(), chunk.end() - 6));
    chunk.resize(chunk.size() - 6);
    // The same six bytes except for the last: 1 in place of 0 says that a file name follows.
    const Bytes windowsName = {1, 0, 0, 0, 1, 1};
    chunk.insert(chunk.end(), windowsName.begin(), windowsName.end());
    // The name is stored in four parts, each after its length in four bytes with the lowest first:
    // "\Tapes\" has 7 characters, so 7, 0, 0, 0 comes before it. Writing the length into one byte
    // works for parts shorter than 256 characters.
    for (const std::string part : {"C:", "\\Tapes\\", "Drums", ".wav"}) {
        const auto n = static_cast<std::uint32_t>(part.size());
        chunk.insert(chunk.end(), {static_cast<unsigned char>(n), 0, 0, 0});
        chunk.insert(chunk.end(), part.begin(), part.end());
    }
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, chunk.data(), static_cast<std::uint32_t>(chunk.size())));
    ASSERT_NE(app.tape->setChunk(in, Synthesizer::tapeChunk), 0);
    EXPECT_EQ(app.tape->getFile().getFullPath(), tapes + "Drums.wav");
    EXPECT_EQ(app.tape->getLoadError(), AudioBuffer::loadOk);

    // The sample loader answers the load's code, processing running again.
    AudioBuffer sample;
    const FileName_GP voice(samples() + "Voice.wav"), nothing(samples() + "none.wav");
    EXPECT_EQ(app.loadSample(&voice, &sample), AudioBuffer::loadOk);
    EXPECT_EQ(app.loadSample(&nothing, &sample), AudioBuffer::loadCannotOpen);
    EXPECT_EQ(app.container->getInterface()->getSuspendCount(), 0);
}

// ---------------------------------------------------------------------------
// The files a project names

// Two files in the samples folder, the first given to the file player, the
// second to the wave synth.
class ProjectFiles : public ContentFiles
{
protected:
    // Runs after the base constructor, so the samples folder is already there. The two files
    // differ in length, 2000 frames against the default 4410.
    ProjectFiles()
    {
        writeWav(samples() + "Drums.wav", 2000);
        writeWav(samples() + "Voice.wav");
    }

    // A failed ASSERT leaves only this function, not the test that called it; the test is marked
    // as failed but runs on.
    void giveFiles(SibrantApp& app)
    {
        ASSERT_EQ(app.tape->loadFile(FileName_GP(samples() + "Drums.wav")), AudioBuffer::loadOk);
        app.setWaveSynthMode(true);
        ASSERT_EQ(app.synth->loadSample(FileName_GP(samples() + "Voice.wav")), AudioBuffer::loadOk);
    }

    // A member and not a local, so it captures from before the first instance is built until the
    // test ends.
    Messages messages;
};

TEST_F(ProjectFiles, AHostChunkLeavesEveryUnitWithExactlyTheFilesItNames)
{
    TestInstance fresh;
    ASSERT_TRUE(fresh.ok());
    // Taken from an instance that never had a file, this is the record that names none.
    const Bytes base = fresh.getChunk();

    TestInstance used;
    ASSERT_TRUE(used.ok());
    SibrantApp& app = used.app();
    giveFiles(app);
    const Bytes withFiles = used.getChunk();
    // If the files did not show in the chunk, the comparisons below would pass without proving
    // anything.
    ASSERT_NE(withFiles, base);

    // The base record names no file player file and no wave synth sample.
    ASSERT_EQ(used.setChunk(base), static_cast<VstIntPtr>(base.size()));
    EXPECT_EQ(used.getChunk(), base);
    // Checks the parts one by one in addition to the equal chunks, since a buffer that stayed
    // loaded need not show in the chunk.
    EXPECT_EQ(app.tape->getFile().getKind(), FileName_GP::kKindNone);
    EXPECT_FALSE(app.tape->isLoaded());
    EXPECT_FALSE(app.synth->getSample()->isLoaded());
    EXPECT_NE(app.synth->getSampleFile().getFullPath(), samples() + "Voice.wav");

    // And back: both files again.
    ASSERT_EQ(used.setChunk(withFiles), static_cast<VstIntPtr>(withFiles.size()));
    // Equal bytes mean that both file names came back as well, not just the loaded audio.
    EXPECT_EQ(used.getChunk(), withFiles);
    EXPECT_TRUE(app.tape->isLoaded());
    EXPECT_TRUE(app.synth->getSample()->isLoaded());
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

TEST_F(ProjectFiles, AFileMissingWhenAProjectOpensStaysInTheProjectUntilItIsBack)
{
    TestInstance writer;
    ASSERT_TRUE(writer.ok());
    giveFiles(writer.app());
    const Bytes saved = writer.getChunk();

    // The sample drive is away when the project opens.
    const std::string away = home.folder("away");
    // Moved, not deleted, so that the same files can be put back later. Both folders lie in the
    // temporary home, as a rename does not work across file systems.
    for (const char* leaf : {"Voice.wav", "Drums.wav"})
        fs::rename(samples() + leaf, away + leaf);
    TestInstance reopened;
    ASSERT_TRUE(reopened.ok());
    SibrantApp& app = reopened.app();
    ASSERT_EQ(reopened.setChunk(saved), static_cast<VstIntPtr>(saved.size()));
    // Missing and not loaded are separate answers: a unit that names no file is not loaded either,
    // but here the name is still held, and the next save relies on it.
    EXPECT_TRUE(app.tape->isFileMissing());
    EXPECT_FALSE(app.tape->isLoaded());
    EXPECT_TRUE(app.synth->isSampleMissing());
    EXPECT_FALSE(app.synth->getSample()->isLoaded());
    // Saved meanwhile, the project still names both files.
    const Bytes resaved = reopened.getChunk();
    EXPECT_EQ(resaved, saved);

    // Back in place: the project read again plays them.
    for (const char* leaf : {"Voice.wav", "Drums.wav"})
        fs::rename(away + leaf, samples() + leaf);
    ASSERT_EQ(reopened.setChunk(resaved), static_cast<VstIntPtr>(resaved.size()));
    EXPECT_FALSE(app.tape->isFileMissing());
    EXPECT_TRUE(app.tape->isLoaded());
    // Makes sure that there is audio behind the loaded state.
    EXPECT_GT(app.tape->getFrameCount(), 0);
    EXPECT_FALSE(app.synth->isSampleMissing());
    EXPECT_TRUE(app.synth->getSample()->isLoaded());
    EXPECT_EQ(reopened.getChunk(), saved);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

// The choosers, dialogs and popups show over the editor's window: without
// it nothing is shown, chosen or loaded.
TEST_F(ContentFiles, WithoutTheEditorWindowNothingIsChosen)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // Starts with a known path, so that the check after the three choosers shows that they left it
    // alone.
    FileName_GP file(presets() + "kept.kra");
    EXPECT_FALSE(app.chooseFileToOpen(&file, presetFileGroup));
    EXPECT_FALSE(app.chooseFileToSave(&file, presetFileGroup));
    EXPECT_FALSE(app.chooseAudioFile(&file, true));
    EXPECT_EQ(file.getFullPath(), presets() + "kept.kra");
    // With null no file is named, so these calls depend on a choice that cannot be made here; they
    // have to answer false without using the pointer.
    EXPECT_FALSE(app.savePresetFile(nullptr));
    EXPECT_FALSE(app.loadPresetFile(nullptr));
    EXPECT_FALSE(app.saveSnapshotFile(nullptr));
    EXPECT_FALSE(app.loadSnapshotFile(nullptr));
    EXPECT_FALSE(app.saveMorphFile(nullptr));
    EXPECT_FALSE(app.loadMorphFile(nullptr));
    EXPECT_FALSE(app.popupPresetList(&file, nullptr));
    EXPECT_FALSE(app.popupMorphList(&file, nullptr));
    EXPECT_FALSE(app.popupSnapshotList(&file, nullptr));
    EXPECT_FALSE(app.popupSampleList(&file, nullptr));
    EXPECT_FALSE(app.popupTapeFileList(&file, nullptr));
    // None of the refused saves may have written a file, not even under the name held in the
    // variable.
    EXPECT_TRUE(listing(presets()).empty());
}

// The about box's links: the address reaches the browser as one argument,
// with the secure web scheme in front unless it is complete.
TEST(Browser, TheAddressReachesTheOpenerWhole)
{
    Messages messages;
    // Opening an address needs an application module; the test below shows that without one the
    // call ends in a message.
    uiatest::TestModule module;
    testsupport::OpenerOnPath opener(true);
    // One run after the other: the stand-in numbers its runs itself.
    openUrlInBrowser("www.example.com/manual?page=2&x=$(id)");
    // Waits for the first run to finish, because the second call is made only after it and must
    // not take its number.
    const std::string first = opener.waitForRun(0);
    // The flag marks the address as complete, so no scheme is put in front. The blank, the quotes
    // and the backticks would be split or run by a shell; they have to arrive unchanged.
    openUrlInBrowser("http://example.org/ 'quoted' `id`", true);
    const std::string second = opener.waitForRun(1);
    // Drops the last line of the record. The search starts just before the closing line break and
    // so finds the one before it: "1\nA\nlast\n" has 9 characters, the search from 7 finds 3, and
    // the first 4 characters remain. What is left is the number of arguments, 1, and the address.
    EXPECT_EQ(first.substr(0, first.rfind('\n', first.size() - 2) + 1),
              "1\nhttps://www.example.com/manual?page=2&x=$(id)\n");
    EXPECT_EQ(second.substr(0, second.rfind('\n', second.size() - 2) + 1),
              "1\nhttp://example.org/ 'quoted' `id`\n");
    EXPECT_TRUE(messages.texts.empty());
}

TEST(Browser, ABrowserThatCannotBeStartedIsReported)
{
    Messages messages;
    openUrlInBrowser("www.example.com"); // no application module at all
    {
        // The module is there this time but no opener can be found, so the call fails for a
        // different reason than the first one.
        uiatest::TestModule module;
        testsupport::OpenerOnPath nothing(false);
        openUrlInBrowser("www.example.com");
    }
    // Both failures give the same text, once each. The capture was made outside the inner block,
    // so it holds the two messages.
    EXPECT_EQ(messages.texts, std::vector<std::string>(2, "Problems when starting the Internet browser."));
}
