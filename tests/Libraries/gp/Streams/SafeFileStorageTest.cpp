/*
 * Saves files through a storage that writes to a hidden temporary file and puts it in the target's
 * place on commit(). The order is open, write through a stream, commit. Giving up, destroying the
 * storage early or failing on the way must leave the old file as it was and no extra entry in the
 * folder. The fixture's helpers build typed names, make files, read them back and list the folder
 * to check this.
 */
#include "Files/FileName_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Streams/SafeFileStorage_GP.h"
#include "Streams/Stream_GP.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class SafeFileStorageTest : public testing::Test
{
protected:
    // typed() asks the manager for a built-in type, so this has to run before a test builds a
    // name.
    void SetUp() override { FileTypeManager_GP::init(); }

    // Gives the name the built-in WAV type, because open() refuses a name without a file type.
    static FileName_GP typed(const std::string& path)
    {
        FileName_GP name(path);
        FileTypeHandle_GP wav;
        FileTypeManager_GP::getBuiltInType(&wav, FileTypeManager_GP::kWav);
        name.setFileType(wav);
        return name;
    }

    void makeFile(const std::string& leaf, const std::string& bytes)
    {
        // The unnamed stream is destroyed at the end of this statement, so the bytes are in the
        // file before the caller goes on. An existing file is replaced.
        std::ofstream(dir.file(leaf), std::ios::binary) << bytes;
    }

    // A file that cannot be opened reads as an empty string, so a match with non-empty text also
    // proves that the file is there.
    std::string contents(const std::string& leaf) const
    {
        std::ifstream in(dir.file(leaf), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The iterator skips only the dot and dot-dot entries, so a hidden temporary file left behind
    // would be listed.
    std::set<std::string> listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Writes text through a stream and commits.
    static bool save(SafeFileStorage_GP& storage, const std::string& text)
    {
        Stream_GP stream(&storage);
        // The count is not looked at, because a failed write makes commit() answer false.
        stream.writeBytes(text.data(), static_cast<std::uint32_t>(text.size()));
        return storage.commit();
    }

    testsupport::TempDir dir;
};

TEST_F(SafeFileStorageTest, NewAndReplacedFilesHoldExactlyWhatWasWritten)
{
    {
        SafeFileStorage_GP storage;
        ASSERT_TRUE(storage.open(typed(dir.file("take.wav"))));
        EXPECT_EQ(storage.getName().getFullPath(), dir.file("take.wav"));
        // Nothing at the target while the save runs: only the hidden file.
        EXPECT_FALSE(fs::exists(dir.file("take.wav")));
        EXPECT_TRUE(save(storage, "first version"));
        // A successful commit also closes the storage.
        EXPECT_EQ(storage.getState(), Storage_GP::kStateClosed);
    }
    EXPECT_EQ(contents("take.wav"), "first version");

    // Replacing keeps the old file's permission bits and leaves nothing else.
    fs::permissions(dir.file("take.wav"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        SafeFileStorage_GP storage;
        ASSERT_TRUE(storage.open(typed(dir.file("take.wav"))));
        EXPECT_TRUE(save(storage, "v2"));
    }
    EXPECT_EQ(contents("take.wav"), "v2");
    // The mask drops what is not a permission bit, so the comparison is exact.
    EXPECT_EQ(fs::status(dir.file("take.wav")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(listing(), std::set<std::string>{"take.wav"});
}

// Every way a save can fail: the old file is kept byte for byte, the answer
// is false, and no temporary file is left behind.
TEST_F(SafeFileStorageTest, AFailedSaveKeepsTheOldFile)
{
    // prepare runs once the old file exists and before the storage is made. run answers whether
    // the save went through, so false is the expected result in each row.
    struct Case
    {
        const char* what;
        std::function<void(const std::string& target)> prepare;
        std::function<bool(SafeFileStorage_GP&, const std::string& target)> run;
    };
    // 256 KB against a limit of 4096 bytes.
    const std::string big(256 * 1024, 'x');
    const Case cases[] = {
        {"the disk fills up", [](const std::string&) {},
         [&](SafeFileStorage_GP& s, const std::string& target) {
             // The limit lasts until the lambda returns, so it covers the open, the writes and the
             // commit.
             testsupport::FileSizeLimit full(4096);
             return s.open(typed(target)) && save(s, big);
         }},
        {"the disk fills up at the flush", [](const std::string&) {},
         [&](SafeFileStorage_GP& s, const std::string& target) {
             // 28 bytes against a limit of 10. So short a text may wait in a buffer until the
             // commit, which makes the failure come later than in the row above.
             testsupport::FileSizeLimit full(10);
             return s.open(typed(target)) && save(s, "a little more than ten bytes");
         }},
        {"write-protected target",
         [](const std::string& target) { fs::permissions(target, fs::perms::owner_read | fs::perms::group_read); },
         [](SafeFileStorage_GP& s, const std::string& target) { return s.open(typed(target)) && save(s, "new"); }},
        {"given up before the commit", [](const std::string&) {},
         [](SafeFileStorage_GP& s, const std::string& target) {
             // A failed open answers true, which the loop reports, so the row cannot pass without
             // reaching abandon().
             if (!s.open(typed(target)))
                 return true;
             Stream_GP stream(&s);
             stream.writeBytes("half", 4);
             s.abandon();
             return false;
         }},
        {"destroyed before the commit", [](const std::string&) {},
         [](SafeFileStorage_GP&, const std::string& target) {
             // A storage local to the lambda, so that its destructor has run before the loop looks
             // at the folder.
             SafeFileStorage_GP other;
             if (!other.open(typed(target)))
                 return true;
             // Declared after the storage and therefore destroyed before it, so the stream does
             // not outlive what it points to.
             Stream_GP stream(&other);
             stream.writeBytes("half", 4);
             return false;
         }},
        {"the target turned into a folder", [](const std::string&) {},
         [](SafeFileStorage_GP& s, const std::string& target) {
             if (!s.open(typed(target)))
                 return true;
             Stream_GP stream(&s);
             stream.writeBytes("new", 3);
             // A folder that appears meanwhile makes the rename fail.
             fs::rename(target, target + ".old");
             fs::create_directory(target);
             const bool committed = s.commit();
             // Puts the old file back under its name so the loop can compare it. remove() takes a
             // folder only when it is empty, which this one still is.
             fs::remove(target);
             fs::rename(target + ".old", target);
             return committed;
         }},
    };
    for (const Case& c : cases) {
        const std::string target = dir.file("keep.wav");
        makeFile("keep.wav", "the old preset");
        c.prepare(target);
        // Still alive during the checks below, so outside the destructor row the cleanup must have
        // happened in the calls themselves.
        SafeFileStorage_GP storage;
        EXPECT_FALSE(c.run(storage, target)) << c.what;
        EXPECT_EQ(contents("keep.wav"), "the old preset") << c.what;
        EXPECT_EQ(listing(), std::set<std::string>{"keep.wav"}) << c.what;
        // The write-protected row would otherwise stop makeFile() from rewriting the file in the
        // next round.
        fs::permissions(target, fs::perms::owner_all);
    }
}

TEST_F(SafeFileStorageTest, NamesThatCannotBeSavedAreRefused)
{
    fs::create_directory(dir.file("folder.wav"));
    const FileName_GP untyped(dir.file("plain.wav"));
    FileName_GP folderName;
    folderName.setFolder(dir.path());
    // The last leaf has 300 + 4 = 304 characters, more than the 255 that common file systems
    // allow.
    const FileName_GP refused[] = {
        untyped,                           // no file type
        folderName,                        // not a file
        typed(dir.file("folder.wav")),     // a folder is there
        typed(dir.file("missing/a.wav")),  // no such folder
        typed(dir.file(std::string(300, 'n') + ".wav")), // leaf too long
    };
    for (const FileName_GP& name : refused) {
        SafeFileStorage_GP storage;
        EXPECT_FALSE(storage.open(name)) << name.getFullPath();
        // A refused open leaves the error state here, not the closed one, and both commit() and
        // write() must then fail.
        EXPECT_EQ(storage.getState(), Storage_GP::kStateError);
        EXPECT_FALSE(storage.commit());
        EXPECT_EQ(storage.write("x", 1), 0u);
    }
    // Only the folder made above is left, so no refused open created a temporary file.
    EXPECT_EQ(listing(), std::set<std::string>{"folder.wav"});
}

TEST_F(SafeFileStorageTest, AWriteFailureStaysAFailureAfterASeek)
{
    makeFile("keep.wav", "old");
    SafeFileStorage_GP storage;
    ASSERT_TRUE(storage.open(typed(dir.file("keep.wav"))));
    Stream_GP stream(&storage);
    {
        // The limit ends with this block, so the later write has room and only the remembered
        // failure can stop the commit.
        testsupport::FileSizeLimit full(16);
        const std::vector<char> big(64 * 1024, 'y');
        EXPECT_EQ(stream.writeBytes(big.data(), static_cast<std::uint32_t>(big.size())), 0u);
    }
    EXPECT_TRUE(stream.hasFailed());
    // A seek from the start clears the error in a memory storage. Here it must not make a
    // half-written file fit to commit.
    storage.seek(0, Storage_GP::kSeekStart);
    stream.writeBytes("abc", 3);
    EXPECT_FALSE(storage.commit());
    EXPECT_EQ(contents("keep.wav"), "old");
}

} // namespace
