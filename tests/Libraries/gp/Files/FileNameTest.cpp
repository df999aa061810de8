/*
 * Checks how a path text is split into directory, name and extension, which kind a name gets from
 * its text, and how the setters rebuild the path. The larger tests are tables: a row gives a start
 * text, and expectParts compares the getters of the resulting name with a Parts record. The
 * fixture initialises the type registry before each test, because the directory and volume types
 * that names receive are compared with the registry's own. The expected values follow POSIX paths:
 * one root, no drive, and the backslash as a plain character.
 */
#include "Files/FileName_GP.h"
#include "Files/FileTypeManager_GP.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

constexpr std::uint32_t kNone = FileName_GP::kKindNone;
constexpr std::uint32_t kFile = FileName_GP::kKindFile;
constexpr std::uint32_t kDir = FileName_GP::kKindDirectory;
constexpr std::uint32_t kVolume = FileName_GP::kKindVolume;

// Turns the registry's out-parameter call into a value, so that a type can stand inside an
// expectation. The registry must be initialised first; otherwise the handle comes back null.
FileTypeHandle_GP builtIn(int index)
{
    FileTypeHandle_GP type;
    FileTypeManager_GP::getBuiltInType(&type, index);
    return type;
}

class FileNameTest : public testing::Test
{
protected:
    void SetUp() override { FileTypeManager_GP::init(); }
};

struct Parts
{
    std::string path, directory, name, extension;
    std::uint32_t kind;
};

// Parts has no field for the drive or the full path: the drive is expected to be empty for every
// name, which makes the full path equal to the path. Failures are reported at these lines, so
// callers wrap the call in SCOPED_TRACE to show which row was being checked.
void expectParts(const FileName_GP& n, const Parts& p)
{
    EXPECT_EQ(n.getPath(), p.path);
    EXPECT_EQ(n.getDrive(), "");
    EXPECT_EQ(n.getDirectory(), p.directory);
    EXPECT_EQ(n.getName(), p.name);
    EXPECT_EQ(n.getExtension(), p.extension);
    EXPECT_EQ(n.getKind(), p.kind);
    EXPECT_EQ(n.getFullPath(), p.path);
}

TEST_F(FileNameTest, SplitTable)
{
    struct Case { const char* text; Parts parts; };
    const std::string longLeaf(300, 'L');
    const Case cases[] = {
        {"/home/u/Samples/loop.wav", {"/home/u/Samples/loop.wav", "/home/u/Samples/", "loop", ".wav", kFile}},
        {"/home/u/Samples/", {"/home/u/Samples/", "/home/u/Samples/", "", "", kDir}},
        // No trailing slash: a file, whatever the disk holds.
        {"/home/u/Samples", {"/home/u/Samples", "/home/u/", "Samples", "", kFile}},
        {"/", {"/", "/", "", "", kDir}},
        // A leading "//" is the root, not a server share.
        {"//x", {"/x", "/", "x", "", kFile}},
        {"//", {"/", "/", "", "", kDir}},
        {"///srv/a.txt", {"/srv/a.txt", "/srv/", "a", ".txt", kFile}},
        {"/etc/.ini", {"/etc/.ini", "/etc/", ".ini", "", kFile}},
        {"/etc/.a.b", {"/etc/.a.b", "/etc/", ".a", ".b", kFile}},
        {"/a.b/c", {"/a.b/c", "/a.b/", "c", "", kFile}},
        {"/x/a.tar.gz", {"/x/a.tar.gz", "/x/", "a.tar", ".gz", kFile}},
        {"/x/name.", {"/x/name.", "/x/", "name", ".", kFile}},
        {"relative.txt", {"relative.txt", "", "relative", ".txt", kFile}},
        // Backslashes are ordinary characters in a path here.
        {"/a\\b/c\\d.txt", {"/a\\b/c\\d.txt", "/a\\b/", "c\\d", ".txt", kFile}},
        // Windows text is not reinterpreted unless it comes from a stored name.
        {"C:\\x\\a.wav", {"C:\\x\\a.wav", "", "C:\\x\\a", ".wav", kFile}},
        {"", {"", "", "", "", kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FileName_GP n(c.text);
        expectParts(n, c.parts);
        // With an empty drive the folder is just the directory, so it needs no expected value of
        // its own.
        EXPECT_EQ(n.getFolder(), c.parts.directory);
    }
}

TEST_F(FileNameTest, KindSetsTheDirectoryAndVolumeTypes)
{
    EXPECT_EQ(FileName_GP("/x/").getFileType(), builtIn(FileTypeManager_GP::kDirectory));
    EXPECT_TRUE(FileName_GP("/x/a.wav").getFileType().isNull()); // a file keeps its (no) type
    FileName_GP v;
    // Even an empty drive text turns a name of no kind into a volume, and its path becomes the
    // root. A name that is already a file keeps its kind under the same call, as the drive row in
    // the Setters table shows.
    v.setDrive("");
    EXPECT_EQ(v.getKind(), kVolume);
    EXPECT_EQ(v.getPath(), "/");
    EXPECT_EQ(v.getFileType(), builtIn(FileTypeManager_GP::kVolume));
    // A volume set to a mount point stays a volume and ends in a slash.
    v.setPath("/media/disk");
    EXPECT_EQ(v.getKind(), kVolume);
    EXPECT_EQ(v.getPath(), "/media/disk/");
}

TEST_F(FileNameTest, OverLongLeafIsKeptWholeAndInvalid)
{
    // The name part alone is one character over the limit, before the extension is counted.
    const std::string leaf(NAME_MAX + 1, 'L');
    FileName_GP n("/x/" + leaf + ".wav");
    EXPECT_EQ(n.getName(), leaf); // never cut
    EXPECT_FALSE(n.fitsPlatformLimits());
    // The argument decides how strict the split is: false applies the platform limits and reports
    // the failure, true accepts the same text.
    EXPECT_FALSE(n.split(false));
    EXPECT_TRUE(n.split(true));

    // NAME_MAX - 4 letters plus the four characters of ".wav" make a leaf of exactly NAME_MAX, so
    // the limit itself still fits.
    FileName_GP fits("/x/" + std::string(NAME_MAX - 4, 'L') + ".wav");
    EXPECT_TRUE(fits.fitsPlatformLimits());
    // The leaf is a single character here, so the failure has to come from what stands before it.
    // The text is PATH_MAX + 2 characters long.
    FileName_GP tooDeep(std::string(PATH_MAX, 'd') + "/a");
    EXPECT_FALSE(tooDeep.fitsPlatformLimits());
}

TEST_F(FileNameTest, ValidityOfAStrictSplit)
{
    struct Case { const char* text; bool valid; };
    const Case cases[] = {
        {"/x/a.wav", true},
        {"/x/", true},
        {"", true},
        {"a.wav", false}, // a file needs a directory part
    };
    for (const Case& c : cases) {
        FileName_GP n(c.text);
        EXPECT_EQ(n.split(false), c.valid) << c.text;
    }
    // A kind already set is kept, even when the text would say otherwise.
    FileName_GP d;
    // Setting a folder on an empty name makes it a directory. The later setPath therefore reads
    // "/x/a.wav" as a folder and adds the closing slash, where the constructor would have made it
    // a file.
    d.setFolder("/x");
    d.setPath("/x/a.wav");
    EXPECT_EQ(d.getKind(), kDir); // the kind already set is kept
    EXPECT_EQ(d.getPath(), "/x/a.wav/");
    EXPECT_TRUE(d.split(false));
}

TEST_F(FileNameTest, Setters)
{
    // The lambdas in the rows capture nothing, which lets them convert to a plain function
    // pointer. A row that needs a local variable would not compile with this type.
    struct Case { const char* what; const char* start; void (*change)(FileName_GP&); Parts parts; };
    // The kind does not follow the text in every row. Naming a file in "/x/" turns the directory
    // into a file, and a folder set on an empty name gives a directory, but setPath("/y/") on a
    // file leaves a file with an empty name.
    const Case cases[] = {
        {"extension without dot", "/x/a.wav", [](FileName_GP& n) { n.setExtension("aif", false); },
         {"/x/a.aif", "/x/", "a", ".aif", kFile}},
        {"extension with dot", "/x/a.wav", [](FileName_GP& n) { n.setExtension(".aif", true); },
         {"/x/a.aif", "/x/", "a", ".aif", kFile}},
        {"folder", "/old/a.wav", [](FileName_GP& n) { n.setFolder("/new"); },
         {"/new/a.wav", "/new/", "a", ".wav", kFile}},
        {"folder of nothing", "", [](FileName_GP& n) { n.setFolder("/new/"); },
         {"/new/", "/new/", "", "", kDir}},
        {"directory", "/old/a.wav", [](FileName_GP& n) { n.setDirectory("/d/e"); },
         {"/d/e/a.wav", "/d/e/", "a", ".wav", kFile}},
        {"file name", "/x/", [](FileName_GP& n) { n.setFileName("b.mid"); },
         {"/x/b.mid", "/x/", "b", ".mid", kFile}},
        {"name keeps the extension", "/x/a.wav", [](FileName_GP& n) { n.setName("b"); },
         {"/x/b.wav", "/x/", "b", ".wav", kFile}},
        {"path keeps the kind", "/x/a.wav", [](FileName_GP& n) { n.setPath("/y/"); },
         {"/y/", "/y/", "", "", kFile}},
        {"drive is always empty", "/x/a.wav", [](FileName_GP& n) { n.setDrive("D:"); },
         {"/x/a.wav", "/x/", "a", ".wav", kFile}},
        {"clear", "/x/a.wav", [](FileName_GP& n) { n.clear(); }, {"", "", "", "", kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileName_GP n(c.start);
        c.change(n);
        expectParts(n, c.parts);
    }
}

TEST_F(FileNameTest, NamingAFileInAFolderDropsTheFolderType)
{
    FileName_GP n("/x/");
    ASSERT_EQ(n.getFileType(), builtIn(FileTypeManager_GP::kDirectory));
    // A name part makes this a file, so the Directory type must go; the handle becomes null, not
    // "Unknown".
    n.setName("a");
    EXPECT_TRUE(n.getFileType().isNull());
    EXPECT_EQ(n.getKind(), kFile);
}

TEST_F(FileNameTest, FileTypeAndItsExtension)
{
    FileName_GP n("/x/a.WAV");
    // The result tells whether the type changed, so setting the same type again gives false.
    EXPECT_TRUE(n.setFileType(builtIn(FileTypeManager_GP::kWav)));
    EXPECT_FALSE(n.setFileType(builtIn(FileTypeManager_GP::kWav)));
    EXPECT_FALSE(n.applyTypeExtension(false)); // WAV is wav, whatever the case
    EXPECT_EQ(n.getPath(), "/x/a.WAV");

    // Neither "aif" nor "aiff" matches the present "WAV", so the extension is replaced. Had it
    // been "aiff", it would already belong to the type.
    n.setFileType(builtIn(FileTypeManager_GP::kAiff));
    EXPECT_TRUE(n.applyTypeExtension(false));
    EXPECT_EQ(n.getPath(), "/x/a.aif"); // the first extension is the default
    FileName_GP none("/x/a");
    none.setFileType(builtIn(FileTypeManager_GP::kMidi));
    EXPECT_TRUE(none.applyTypeExtension(true));
    EXPECT_EQ(none.getPath(), "/x/a.mid");
}

TEST_F(FileNameTest, CopiesAreIndependent)
{
    FileName_GP a("/x/a.wav");
    a.setFileType(builtIn(FileTypeManager_GP::kWav));
    FileName_GP b(a);
    // Renaming keeps the extension and, as the name stays a file, its type too. The original must
    // keep its own text.
    b.setName("b");
    EXPECT_EQ(a.getPath(), "/x/a.wav");
    EXPECT_EQ(b.getPath(), "/x/b.wav");
    EXPECT_EQ(b.getFileType(), a.getFileType());
}

} // namespace
