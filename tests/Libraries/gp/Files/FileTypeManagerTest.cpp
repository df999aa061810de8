/*
 * Checks the registry of file types and groups: its built-in entries, lookup by extension, the
 * adding and removing of entries, and the detection of a type for a file on disk. The registry is
 * static and shared by all tests here, so a test has to take back what it adds. Entries are added
 * between beginRegistration and endRegistration and removed later with unregister, the newest
 * registration first. Results are compared with built-in types and groups fetched by index.
 */
#include "Files/FileName_GP.h"
#include "Files/FileTypeGroup_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Files/FileType_GP.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using M = FileTypeManager_GP;

// The handle stays null for an index out of range, and for a valid index while the registry is not
// initialised.
FileTypeHandle_GP builtInType(int index)
{
    FileTypeHandle_GP t;
    M::getBuiltInType(&t, index);
    return t;
}

FileTypeGroupHandle_GP builtInGroup(int index)
{
    FileTypeGroupHandle_GP g;
    M::getBuiltInGroup(&g, index);
    return g;
}

// Three outcomes are possible: the one type that has the extension, "Unknown" when none has it,
// and a null handle when several do.
FileTypeHandle_GP byExtension(const std::string& ext)
{
    FileTypeHandle_GP t;
    M::findTypeByExtension(&t, ext);
    return t;
}

// Every test leaves the registry as the library's start-up left it.
class FileTypeManagerTest : public testing::Test
{
protected:
    void SetUp() override { M::init(); }
    // This catches a registration left open, but not entries left behind by a closed one. Those
    // would reach the next test, because init changes nothing on a registry that is already
    // running.
    void TearDown() override { EXPECT_FALSE(M::isRegistering()); }
};

TEST_F(FileTypeManagerTest, BuiltInTypes)
{
    struct Row { const char* name; const char* plural; std::vector<std::string> extensions; };
    // The rows stand in the order of the type indexes. There must be at least kBuiltInTypeCount of
    // them, since the loop reads rows[i] without a check.
    const Row rows[] = {
        {"Unknown", "All Files", {"*"}},
        {"Directory", "Directories", {"*"}},
        {"Volume", "Volumes", {"*"}},
        {"WAV File", "WAV Files", {"wav"}},
        {"AIFF File", "AIFF Files", {"aif", "aiff"}},
        {"SD2 File", "SD2 Files", {"sd2"}},
        {"MIDI File", "MIDI Files", {"mid"}},
        {"Executable File", "Executable Files", {"exe", "com"}},
        {"Dynamic Link Library", "Dynamic Link Libraries", {"dll"}},
        {"GIF File", "GIF Files", {"gif"}},
        {"Bitmap File", "Bitmap Files", {"bmp"}},
        {"Picture File", "Picture Files", {"pic"}},
    };
    for (int i = 0; i < M::kBuiltInTypeCount; ++i) {
        SCOPED_TRACE(i);
        const FileTypeHandle_GP t = builtInType(i);
        ASSERT_FALSE(t.isNull());
        EXPECT_EQ(t->getName(), rows[i].name);
        EXPECT_EQ(t->getPluralName(), rows[i].plural);
        EXPECT_EQ(t->getExtensions(), rows[i].extensions);
        // The first extension in the list is the default, so AIFF gives "aif" and not "aiff".
        EXPECT_STREQ(M::getDefaultExtension(t), rows[i].extensions[0].c_str());
        // Its own group holds only itself, under its own names.
        const FileTypeGroupHandle_GP own(t);
        ASSERT_FALSE(own.isNull());
        EXPECT_EQ(own.get()->getName(), rows[i].name);
        EXPECT_EQ(own.get()->getTypes(), std::vector<FileType_GP*>{t.get()});
    }
    EXPECT_TRUE(builtInType(-1).isNull());
    // The last row of the table has index 11, so 12 is the first index past the end.
    EXPECT_TRUE(builtInType(12).isNull());
}

TEST_F(FileTypeManagerTest, BuiltInGroups)
{
    struct Row { const char* name; const char* plural; std::vector<int> members; };
    // Membership does not follow from names: the "Bitmap File" group is empty although a type of
    // the same name exists. The order of the members counts too, as whole vectors are compared.
    const Row rows[] = {
        {"Unknown", "All Files", {M::kUnknown}},
        {"Audio File", "Audio Files", {M::kWav, M::kAiff}},
        {"Sample File", "Sample Files", {}},
        {"Bitmap File", "Bitmap Files", {}},
        {"Midi Sequence", "Midi Sequences", {M::kMidi}},
    };
    for (int i = 0; i < M::kBuiltInGroupCount; ++i) {
        SCOPED_TRACE(i);
        const FileTypeGroupHandle_GP g = builtInGroup(i);
        ASSERT_FALSE(g.isNull());
        EXPECT_EQ(g.get()->getName(), rows[i].name);
        EXPECT_EQ(g.get()->getPluralName(), rows[i].plural);
        std::vector<FileType_GP*> members;
        for (int m : rows[i].members)
            members.push_back(builtInType(m).get());
        EXPECT_EQ(g.get()->getTypes(), members);
    }
    // The first group is the "Unknown" type's own group, not a second one with the same names, and
    // a null group resolves to it.
    EXPECT_EQ(builtInGroup(0), FileTypeGroupHandle_GP(builtInType(M::kUnknown)));
    EXPECT_EQ(M::resolveGroup(nullptr), builtInGroup(0).get());
}

// A null handle means "no type" and stays distinct from "Unknown"; only a
// lookup resolves it.
TEST_F(FileTypeManagerTest, NullHandleAndUnknown)
{
    // Default construction leaves the handle null, while construction from a null pointer resolves
    // to "Unknown" at once. FileTypeHandle_GP() and FileTypeHandle_GP(nullptr) are therefore not
    // interchangeable.
    const FileTypeHandle_GP none;
    const FileTypeHandle_GP unknown = builtInType(M::kUnknown);
    EXPECT_FALSE(none == unknown);
    EXPECT_EQ(M::resolveType(none.get()), unknown.get());
    EXPECT_EQ(FileTypeHandle_GP(nullptr), unknown); // built from a pointer: resolved
    EXPECT_STREQ(M::getDefaultExtension(none), "*");
}

TEST_F(FileTypeManagerTest, FindByExtension)
{
    struct Case { const char* ext; int expected; };
    // The rows cover upper and mixed case, a second extension ("aiff", "COM"), and texts that no
    // type has. An empty extension counts as not found, which gives "Unknown" and not a null
    // handle.
    const Case cases[] = {
        {"AIFF", M::kAiff}, {"aiff", M::kAiff}, {"Aif", M::kAiff}, {"wav", M::kWav},
        {"COM", M::kExecutable}, {"mp3", M::kUnknown}, {"", M::kUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byExtension(c.ext), builtInType(c.expected)) << c.ext;
    // "*" is every folder-like type's extension: ambiguous.
    EXPECT_TRUE(byExtension("*").isNull());
}

TEST_F(FileTypeManagerTest, RegistrationsAreOneAtATime)
{
    EXPECT_FALSE(M::isRegistering());
    FileTypeHandle_GP early;
    M::registerType(&early, "Early", "Earlies", "ear", nullptr);
    EXPECT_TRUE(early.isNull()); // no registration open

    FileTypeRegistration_GP first;
    M::beginRegistration(&first);
    // A granted number is zero or more, because -1 marks a refused registration.
    EXPECT_GE(first.number, 0);
    EXPECT_TRUE(M::isRegistering());
    FileTypeRegistration_GP second;
    // While one registration is open, another is refused: the record gets -1 and the highest
    // counts instead of usable values.
    M::beginRegistration(&second);
    EXPECT_EQ(second.number, -1);
    EXPECT_EQ(second.typeCount, UINT32_MAX);
    EXPECT_EQ(second.groupCount, UINT32_MAX);
    M::endRegistration(second); // not the open one: ignored
    EXPECT_TRUE(M::isRegistering());
    // The number alone is not enough to close a registration. This copy has the right number and
    // one count that is off by one, and it is ignored.
    FileTypeRegistration_GP wrongCounts = first;
    ++wrongCounts.typeCount;
    M::endRegistration(wrongCounts);
    EXPECT_TRUE(M::isRegistering());
    M::unregister(first); // open: does nothing
    EXPECT_TRUE(M::isRegistering());
    M::endRegistration(first);
    EXPECT_FALSE(M::isRegistering());
    // The registration added nothing, but it still holds a number until it is removed.
    M::unregister(first);
}

TEST_F(FileTypeManagerTest, UnregisteringInReverseOrder)
{
    // The codes are optional: "Alpha File" passes this list, while "Beta File" below passes null.
    const std::uint32_t u32Codes[] = {0x4B52616C, 0};
    FileTypeRegistration_GP first, second;
    FileTypeHandle_GP a, b;
    FileTypeGroupHandle_GP group;
    M::beginRegistration(&first);
    M::registerType(&a, "Alpha File", "Alpha Files", "alp", u32Codes);
    M::registerGroup(&group, "Greek", "Greeks");
    M::addTypeToGroup(a, group);
    M::endRegistration(first);
    M::beginRegistration(&second);
    EXPECT_EQ(second.number, first.number + 1);
    M::registerType(&b, "Beta File", "Beta Files", "bet", nullptr);
    // A later registration may add its types to an earlier one's group, so the group's member list
    // now mixes types of both. That is what the removal checks below depend on.
    M::addTypeToGroup(b, group);
    M::addTypeToGroup(b, builtInGroup(M::kSampleGroup)); // a built-in group gets a content type
    M::endRegistration(second);

    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(byExtension("ALP"), a);
    EXPECT_EQ(group.get()->getTypes(), (std::vector<FileType_GP*>{a.get(), b.get()}));

    M::unregister(first); // the second still exists: nothing happens
    EXPECT_EQ(byExtension("alp"), a);

    M::unregister(second);
    // With its type gone, the extension counts as not found again and gives "Unknown", not a null
    // handle.
    EXPECT_EQ(byExtension("bet"), builtInType(M::kUnknown));
    // The groups that stay no longer list the type that went.
    EXPECT_EQ(group.get()->getTypes(), std::vector<FileType_GP*>{a.get()});
    EXPECT_TRUE(builtInGroup(M::kSampleGroup).get()->getTypes().empty());

    M::unregister(first);
    EXPECT_EQ(byExtension("alp"), builtInType(M::kUnknown));

    // The numbers were taken back.
    FileTypeRegistration_GP again;
    M::beginRegistration(&again);
    // Removing both registrations also set the counter back, so the next one gets the number the
    // first one had.
    EXPECT_EQ(again.number, first.number);
    M::endRegistration(again);
    M::unregister(again);
}

class DetectTypeTest : public FileTypeManagerTest
{
protected:
    // Detection needs the file to exist, so it is created before its name is built. The returned
    // name has no type yet.
    FileName_GP file(const std::string& leaf)
    {
        std::ofstream(dir.file(leaf)) << "x";
        return FileName_GP(dir.file(leaf));
    }
    testsupport::TempDir dir;
};

TEST_F(DetectTypeTest, FromTheExtensionOfAnExistingFile)
{
    FileName_GP n = file("a.AIFF");
    // The result tells whether the type of the name changed, not whether one was recognised.
    EXPECT_TRUE(M::detectType(n, 0));
    EXPECT_EQ(n.getFileType(), builtInType(M::kAiff));
    EXPECT_FALSE(M::detectType(n, 0)); // unchanged now

    FileName_GP unknown = file("a.mp3");
    // The name goes from no type to "Unknown". The two are distinct, so this counts as a change
    // even though "mp3" is not registered.
    EXPECT_TRUE(M::detectType(unknown, 0));
    EXPECT_EQ(unknown.getFileType(), builtInType(M::kUnknown));
}

TEST_F(DetectTypeTest, NothingChangesWhereThereIsNothingToDetect)
{
    // The folder has the extension of a WAV file, to show that the extension does not decide the
    // type of a directory.
    std::filesystem::create_directory(dir.file("sub.wav"));
    struct Case { const char* what; FileName_GP name; };
    const Case cases[] = {
        {"missing file", FileName_GP(dir.file("missing.wav"))},
        {"directory", FileName_GP(dir.file("sub.wav") + "/")},
        {"no extension", file("plain")},
        {"no kind", FileName_GP()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileName_GP n = c.name;
        // The type beforehand is not null in every row: the directory name already has the
        // Directory type, and it must keep it.
        const FileTypeHandle_GP before = n.getFileType();
        EXPECT_FALSE(M::detectType(n, 0));
        EXPECT_EQ(n.getFileType(), before);
    }
}

TEST_F(DetectTypeTest, AmbiguousExtensionLeavesTheType)
{
    FileTypeRegistration_GP r;
    FileTypeHandle_GP second;
    M::beginRegistration(&r);
    // The extension differs from the built-in "wav" in case alone. Case is ignored, so two types
    // now share it and a lookup can no longer choose between them.
    M::registerType(&second, "Other WAV", "Other WAVs", "WAV", nullptr);
    M::endRegistration(r);

    EXPECT_TRUE(byExtension("wav").isNull());
    FileName_GP n = file("a.wav");
    EXPECT_FALSE(M::detectType(n, 0));
    EXPECT_TRUE(n.getFileType().isNull());

    // Leaving this type registered would keep "wav" ambiguous for the tests that follow.
    M::unregister(r);
    EXPECT_EQ(byExtension("wav"), builtInType(M::kWav));
}

// exit removes everything, also what a program forgot to unregister; init
// then starts afresh.
TEST_F(FileTypeManagerTest, ExitAndInitAgain)
{
    FileTypeRegistration_GP r;
    FileTypeHandle_GP left;
    M::beginRegistration(&r);
    M::registerType(&left, "Left Over", "Left Overs", "lft", nullptr);
    M::endRegistration(r);
    // The registration above is closed but deliberately not removed, so that exit has something
    // left over to clear.
    M::exit();
    EXPECT_TRUE(builtInType(M::kWav).isNull());
    // Without a registry there is no "Unknown" to fall back on, so even the lookup of a null type
    // gives null.
    EXPECT_EQ(M::resolveType(nullptr), nullptr);
    FileTypeHandle_GP none;
    M::beginRegistration(&r);
    M::registerType(&none, "Too Early", "Too Early", "ear", nullptr);
    EXPECT_TRUE(none.isNull()); // not initialised
    M::endRegistration(r);
    M::unregister(r);
    EXPECT_TRUE(M::init());
    EXPECT_TRUE(M::init()); // a second call changes nothing
    // "lft" is found no more, which shows that init rebuilt the registry without the leftover
    // type.
    EXPECT_EQ(byExtension("lft"), builtInType(M::kUnknown));
    EXPECT_EQ(byExtension("wav"), builtInType(M::kWav));
}

} // namespace
