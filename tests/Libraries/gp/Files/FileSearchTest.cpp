/*
 * Runs the folder search over real files made in a temporary folder. The walk helper calls next
 * until it returns false and gives back paths relative to the root, so the tests can compare plain
 * strings. A file system lists entries in no fixed order, so results are sorted before they are
 * compared, and the raw order is used just to show that a folder comes before its contents. The
 * cases cover filters, recursion, links, the depth limit and unreadable folders; the last test
 * checks parentDirectory on text alone.
 */
#include "Files/FileName_GP.h"
#include "Files/FileSearch_GP.h"
#include "Files/FileTypeManager_GP.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// this returns. The parent folder must exist already, because a failed open goes unreported here.
void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

FileTypeHandle_GP builtIn(int index)
{
    FileTypeHandle_GP type;
    FileTypeManager_GP::getBuiltInType(&type, index);
    return type;
}

class FileSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileTypeManager_GP::init();
        // The closing slash matters twice: it makes a FileName_GP built from root a directory, and
        // it lets walk cut off root.size() characters without leaving a slash in front.
        root = tmp.path() + "/";
    }

    // Every name the walk gives, relative to the start folder, in the order
    // given.
    std::vector<std::string> walk(FileTypeHandle_GP filter, bool recursive, const std::string& start = "")
    {
        // An empty start stands for root, since a default argument cannot name a non-static
        // member.
        FileSearch_GP search(filter, FileName_GP(start.empty() ? root : start), recursive);
        std::vector<std::string> found;
        FileName_GP name;
        while (search.next(name)) {
            std::string path = name.getFullPath();
            // Checked before the cut below, which would otherwise turn a path outside the start
            // folder into a misleading relative one.
            EXPECT_EQ(path.compare(0, root.size(), root), 0) << path;
            found.push_back(path.substr(root.size()));
            if (found.size() > 100000)
                break; // a walk that never ends
        }
        // The call that ends the walk also clears the name, so nothing of the last entry remains
        // in it.
        EXPECT_EQ(name.getKind(), FileName_GP::kKindNone);
        return found;
    }

    static std::vector<std::string> sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    testsupport::TempDir tmp;
    std::string root;
};

} // namespace

TEST_F(FileSearchTest, FiltersAndRecursion)
{
    touch(root + "a.wav");
    touch(root + "b.txt");
    fs::create_directory(root + "s");
    touch(root + "s/c.wav");

    // Walk results are sorted but these lists are not, so each must be written in sorted order.
    // The recursive WAV row shows that the filter limits what is returned, not what is entered:
    // "s/" is missing from the result, yet "s/c.wav" is found.
    const struct {
        int type;
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        {FileTypeManager_GP::kUnknown, false, {"a.wav", "b.txt", "s/"}},
        {FileTypeManager_GP::kWav, false, {"a.wav"}},
        {FileTypeManager_GP::kWav, true, {"a.wav", "s/c.wav"}},
        {FileTypeManager_GP::kDirectory, true, {"s/"}},
        {FileTypeManager_GP::kDirectory, false, {"s/"}},
        {FileTypeManager_GP::kUnknown, true, {"a.wav", "b.txt", "s/", "s/c.wav"}},
        {FileTypeManager_GP::kAiff, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " recursive " << c.recursive);
        EXPECT_EQ(sorted(walk(builtIn(c.type), c.recursive)), c.expected);
    }
    // No type at all counts as "Unknown".
    EXPECT_EQ(sorted(walk(FileTypeHandle_GP(), false)), (std::vector<std::string>{"a.wav", "b.txt", "s/"}));
}

TEST_F(FileSearchTest, FoldersComeBeforeTheirContentsAndCarryTheirKind)
{
    fs::create_directories(root + "s/t");
    touch(root + "s/c.wav");
    touch(root + "s/t/d.wav");
    const std::vector<std::string> found = walk(builtIn(FileTypeManager_GP::kUnknown), true);
    // Gives the position in walk order. A name that was not found gets found.size(), which is past
    // every real position.
    auto at = [&](const std::string& n) { return std::find(found.begin(), found.end(), n) - found.begin(); };
    ASSERT_EQ(found.size(), 4u);
    EXPECT_LT(at("s/"), at("s/c.wav"));
    EXPECT_LT(at("s/"), at("s/t/"));
    EXPECT_LT(at("s/t/"), at("s/t/d.wav"));

    // A second search over the same tree looks at the names themselves, because walk keeps nothing
    // but their paths.
    FileSearch_GP search(builtIn(FileTypeManager_GP::kUnknown), FileName_GP(root), true);
    FileName_GP name;
    while (search.next(name)) {
        if (name.getName() == "d") {
            EXPECT_EQ(name.getKind(), FileName_GP::kKindFile);
            EXPECT_EQ(name.getFileType(), builtIn(FileTypeManager_GP::kWav));
            EXPECT_EQ(name.getFolder(), root + "s/t/");
        } else if (name.getFullPath() == root + "s/") {
            EXPECT_EQ(name.getKind(), FileName_GP::kKindDirectory);
            EXPECT_EQ(name.getFileType(), builtIn(FileTypeManager_GP::kDirectory));
        }
    }
    // The walk stays over.
    EXPECT_FALSE(search.next(name));
    EXPECT_FALSE(search.next(name));
    EXPECT_EQ(name.getKind(), FileName_GP::kKindNone);
}

TEST_F(FileSearchTest, MissingStartFolderGivesNothing)
{
    FileSearch_GP search(builtIn(FileTypeManager_GP::kUnknown), FileName_GP(root + "missing/"), true);
    // The name starts with text in it to show that a failed next empties it instead of leaving the
    // old path.
    FileName_GP name("/left/over.wav");
    EXPECT_FALSE(search.next(name));
    EXPECT_EQ(name.getPath(), "");
    EXPECT_FALSE(search.next(name));
    // A start name without text finds nothing; it does not stand for the current folder.
    FileSearch_GP unnamed(builtIn(FileTypeManager_GP::kUnknown), FileName_GP(), true);
    EXPECT_FALSE(unnamed.next(name));
}

TEST_F(FileSearchTest, LinksAreFollowedForFilesButFolderLinksAreNeverEntered)
{
    fs::create_directories(root + "s");
    touch(root + "s/c.wav");
    fs::create_directory_symlink(root, root + "s/loop");         // back to the start
    fs::create_directory_symlink(root + "s", root + "s/self");   // to its own folder
    fs::create_symlink(root + "s/c.wav", root + "linked.wav");   // to a file
    fs::create_symlink(root + "nowhere.wav", root + "dangling.wav");
    // A pipe has a fitting extension but is not a regular file, so it must not be returned.
    ASSERT_EQ(::mkfifo((root + "pipe.wav").c_str(), 0600), 0);

    // Both folder links are listed as folders, but nothing below them appears; entering "s/loop/"
    // would lead back to the start without end. "dangling.wav" is missing because its target does
    // not exist.
    EXPECT_EQ(sorted(walk(builtIn(FileTypeManager_GP::kUnknown), true)),
              (std::vector<std::string>{"linked.wav", "s/", "s/c.wav", "s/loop/", "s/self/"}));
    EXPECT_EQ(sorted(walk(builtIn(FileTypeManager_GP::kWav), true)),
              (std::vector<std::string>{"linked.wav", "s/c.wav"}));
}

TEST_F(FileSearchTest, TheWalkStopsDescendingAtTheHundredthLevelAndGoesOn)
{
    // A chain of 101 folders below the start folder, a file in each, and a
    // file beside the chain on every level to show the walk continues.
    std::string folder = root;
    // chain[level - 1] is the relative path of the folder on that level: chain[0] is "d/",
    // chain[1] is "d/d/".
    std::vector<std::string> chain;
    for (int level = 1; level <= 101; ++level) {
        folder += "d/";
        chain.push_back(folder.substr(root.size()));
        // Creates one level at a time, so each round needs the folder made in the round before.
        ASSERT_TRUE(fs::create_directory(folder)) << level;
        touch(folder + "f.wav");
    }
    touch(root + "top.wav");

    const std::vector<std::string> found = walk(builtIn(FileTypeManager_GP::kUnknown), true);
    std::vector<std::string> expected{"top.wav"};
    // Levels 0..99 are listed: the folders d (level 1) to the 100th are
    // returned, the 100th is not entered, so its file and the 101st folder
    // are never seen.
    for (int level = 1; level <= 100; ++level) {
        expected.push_back(chain[level - 1]);
        if (level <= 99)
            expected.push_back(chain[level - 1] + "f.wav");
    }
    // The walk should give 200 names: 100 folders, the files of the first 99 of them, and
    // "top.wav".
    EXPECT_EQ(sorted(found), sorted(expected));
}

TEST_F(FileSearchTest, AnUnreadableFolderEndsOnlyItsOwnLevel)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    fs::create_directories(root + "closed");
    touch(root + "closed/hidden.wav");
    touch(root + "open.wav");
    fs::permissions(root + "closed", fs::perms::none);
    const std::vector<std::string> found = sorted(walk(builtIn(FileTypeManager_GP::kUnknown), true));
    // The rights are given back before the result is checked, because a closed folder that still
    // holds a file cannot be emptied.
    fs::permissions(root + "closed", fs::perms::owner_all);
    // The closed folder itself is still listed, as that takes rights on its parent alone. Just its
    // contents are lost, and the rest of the walk is unaffected.
    EXPECT_EQ(found, (std::vector<std::string>{"closed/", "open.wav"}));
}

TEST(FileSearch, ParentDirectory)
{
    // The parent keeps its closing slash: "/a/b/" gives "/a/", and "/" gives an empty text, which
    // ends a climb. A text without a slash comes back unchanged, so a loop that climbs until the
    // text is empty would not end on "abc".
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b/", "/a/"}, {"/a/", "/"}, {"/a/b", "/a/"}, {"/", ""}, {"", ""}, {"abc", "abc"}, {"a/b/", "a/"},
    };
    for (const auto& [folder, parent] : cases)
        EXPECT_EQ(FileSearch_GP::parentDirectory(folder), parent) << folder;
}
