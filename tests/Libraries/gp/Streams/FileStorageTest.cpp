/*
 * Checks file storage against real files in a temporary folder: what each open mode needs and
 * leaves on disk, how the state changes on reads and seeks, and where a failure shows. A storage
 * passes through open, reading or writing, and close, and a failed open also has to be closed
 * before it counts as closed again. Contents are checked through separate standard streams, so
 * they show what really reached the disk. One test puts a Stream_GP on top of the storage and
 * reads back what it wrote.
 */
#include "Files/FileName_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Streams/FileStorage_GP.h"
#include "Streams/Stream_GP.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kOpen = Storage_GP::kStateOpen;
constexpr std::uint32_t kEnd = Storage_GP::kStateEnd;
constexpr std::uint32_t kError = Storage_GP::kStateError;

class FileStorageTest : public testing::Test
{
protected:
    void SetUp() override { FileTypeManager_GP::init(); }

    // A file name of kind file carrying a type, as a save uses.
    static FileName_GP typed(const std::string& path)
    {
        FileName_GP name(path);
        FileTypeHandle_GP wav;
        FileTypeManager_GP::getBuiltInType(&wav, FileTypeManager_GP::kWav);
        name.setFileType(wav);
        return name;
    }

    // Replaces a file that already exists, and closes it before returning, so a storage opened
    // afterwards sees all the bytes.
    void makeFile(const std::string& leaf, const std::string& bytes)
    {
        std::ofstream(dir.file(leaf), std::ios::binary) << bytes;
    }

    // A missing file also reads as an empty text, so an expected "" does not by itself prove that
    // the file exists.
    std::string contents(const std::string& leaf)
    {
        std::ifstream in(dir.file(leaf), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDir dir;
};

TEST_F(FileStorageTest, OpenModes)
{
    makeFile("old.wav", "ABCD");
    struct Case {
        const char* what;
        std::string path;
        bool withType;
        int mode;
        bool opens;
        std::uint32_t state;
        const char* contentsAfter; // of the file, null: must not exist
    };
    const std::string old = dir.file("old.wav");
    const std::string fresh = dir.file("new.wav");
    // Mode 1 reads, 2 creates and 3 updates. Failures come in two sorts: a bad mode, a missing
    // type or a folder name on create is refused and leaves the state closed, while a file that
    // cannot be opened leaves the error state.
    const Case cases[] = {
        {"read an existing file", old, false, 1, true, kOpen, "ABCD"},
        {"read a missing file", fresh, true, 1, false, kError, nullptr},
        {"update keeps the contents", old, false, 3, true, kOpen, "ABCD"},
        {"update needs the file", fresh, true, 3, false, kError, nullptr},
        {"create a typed file", fresh, true, 2, true, kOpen, ""},
        {"create truncates", old, true, 2, true, kOpen, ""},
        {"create without a type", fresh, false, 2, false, Storage_GP::kStateClosed, nullptr},
        {"create a folder name", dir.path() + "/sub/", true, 2, false, Storage_GP::kStateClosed, nullptr},
        {"mode 0", old, true, 0, false, Storage_GP::kStateClosed, "ABCD"},
        {"mode 4", old, true, 4, false, Storage_GP::kStateClosed, "ABCD"},
        {"empty name", "", true, 1, false, kError, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from the same disk contents, because an earlier row may have emptied
        // "old.wav" or created "new.wav".
        makeFile("old.wav", "ABCD");
        std::filesystem::remove(fresh);
        FileStorage_GP f;
        const FileName_GP name = c.withType ? typed(c.path) : FileName_GP(c.path);
        EXPECT_EQ(f.open(name, c.mode), c.opens);
        EXPECT_EQ(f.getState(), c.state);
        // The mode stays closed after every failed open, even where the state is error.
        EXPECT_EQ(f.getMode(), c.opens ? std::uint32_t(c.mode) : Storage_GP::kModeClosed);
        if (c.opens) {
            EXPECT_EQ(f.getName().getFullPath(), c.path);
        }
        // Closing succeeds after a failed open too, and brings the state back to closed.
        EXPECT_TRUE(f.close());
        EXPECT_EQ(f.getState(), Storage_GP::kStateClosed);
        if (!c.contentsAfter)
            EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
        else
            EXPECT_EQ(contents(std::filesystem::path(c.path).filename()), c.contentsAfter);
    }
}

TEST_F(FileStorageTest, OpeningASecondFileClosesTheFirst)
{
    makeFile("a.wav", "A");
    makeFile("b.wav", "B");
    FileStorage_GP f;
    // Mode 2 refuses a name without a type, hence typed; the reading open below does without one.
    ASSERT_TRUE(f.open(typed(dir.file("a.wav")), 2));
    std::uint8_t byte = 'X';
    f.write(&byte, 1);
    ASSERT_TRUE(f.open(FileName_GP(dir.file("b.wav")), 1));
    EXPECT_EQ(contents("a.wav"), "X"); // flushed and closed
    EXPECT_EQ(f.read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'B');
    EXPECT_EQ(f.getName().getName(), "b");
}

TEST_F(FileStorageTest, RecordRoundTripThroughAFile)
{
    FileStorage_GP out;
    ASSERT_TRUE(out.open(typed(dir.file("r.wav")), 2));
    Stream_GP w(&out);
    w.setByteOrder(2);
    w.writeUInt32(0xCAFEBABE);
    w.writeFloat(-2.5f);
    w.writeShortString("header v1");
    w.writeString(std::string(100000, 'z'));
    // The short string takes 10 bytes for its 9 characters and the long one 4 bytes more than its
    // 100000, so the total is 100022.
    EXPECT_EQ(out.tell(), 4 + 4 + 10 + 4 + 100000);
    // Closing writes out what is still buffered; the file is opened again for reading right after.
    ASSERT_TRUE(out.close());

    FileStorage_GP in;
    ASSERT_TRUE(in.open(FileName_GP(dir.file("r.wav")), 1));
    Stream_GP r(&in);
    // The reader must use the same byte order as the writer, or the number and the float come back
    // wrong.
    r.setByteOrder(2);
    EXPECT_EQ(r.readUInt32(), 0xCAFEBABEu);
    EXPECT_EQ(r.readFloat(), -2.5f);
    // The returned array belongs to the caller, and the unique_ptr releases it with delete[].
    std::unique_ptr<char[]> header(r.readShortString());
    EXPECT_STREQ(header.get(), "header v1");
    EXPECT_EQ(r.readString(), std::string(100000, 'z'));
    EXPECT_EQ(in.getState(), kOpen);
}

// stdio sets end-of-file only when a read runs into it, so reading exactly
// to the end stays in state 1; the next read is then cut short.
TEST_F(FileStorageTest, ReadStatesAtTheEnd)
{
    makeFile("d.wav", "0123");
    FileStorage_GP f;
    ASSERT_TRUE(f.open(FileName_GP(dir.file("d.wav")), 1));
    char out[8] = {};
    EXPECT_EQ(f.read(out, 4), 4u);
    EXPECT_EQ(f.getState(), kOpen);
    // Nothing is left, so even one byte is a short read, and a short read counts as an error.
    EXPECT_EQ(f.read(out, 1), 0u);
    EXPECT_EQ(f.getState(), kError);
    EXPECT_EQ(f.read(out, 1), 0u); // the error sticks
    f.seek(1, 1);                   // a relative seek is not honoured in error
    EXPECT_EQ(f.getState(), kError);
    // A seek from the start clears the error, which makes the storage usable again without
    // reopening it.
    f.seek(1, 0);
    EXPECT_EQ(f.getState(), kOpen);
    // From position 1 of the four bytes, 3 of the 8 requested are left. They are still delivered,
    // although the state changes to error.
    EXPECT_EQ(f.read(out, 8), 3u);
    EXPECT_EQ(f.getState(), kError);
    EXPECT_EQ(std::string(out, 3), "123");
}

TEST_F(FileStorageTest, SeekAndTell)
{
    makeFile("s.wav", "0123456789");
    FileStorage_GP f;
    ASSERT_TRUE(f.open(FileName_GP(dir.file("s.wav")), 1));
    // Origin 2 counts from the end, 1 from the current position and 0 from the start: 10 - 3 gives
    // 7, then 7 - 2 gives 5.
    f.seek(-3, 2);
    EXPECT_EQ(f.tell(), 7);
    f.seek(-2, 1);
    EXPECT_EQ(f.tell(), 5);
    // A position before the start is refused and sets the error state.
    f.seek(-1, 0);
    EXPECT_EQ(f.getState(), kError);
    f.seek(0, 7); // unknown origin: nothing happens
    EXPECT_EQ(f.getState(), kError);
    f.seek(0, 0);
    EXPECT_EQ(f.getState(), kOpen);
    EXPECT_EQ(f.getBytesLeft(), 10);
    EXPECT_EQ(f.tell(), 0); // asking the size does not move
}

TEST_F(FileStorageTest, UpdateSwitchesBetweenReadingAndWriting)
{
    // C's stdio requires a repositioning between reading and writing on one file. The caller makes
    // no such call here, so the storage has to see to it. The read takes "ab", the write replaces
    // "cd" with "XY", and the next read continues at "ef".
    makeFile("u.wav", "abcdef");
    FileStorage_GP f;
    ASSERT_TRUE(f.open(FileName_GP(dir.file("u.wav")), 3));
    char two[2];
    EXPECT_EQ(f.read(two, 2), 2u);
    EXPECT_EQ(f.write("XY", 2), 2u);
    EXPECT_EQ(f.read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "ef");
    ASSERT_TRUE(f.close());
    EXPECT_EQ(contents("u.wav"), "abXYef");
}

TEST_F(FileStorageTest, NeverOpenedOrFailedStorage)
{
    FileStorage_GP f;
    EXPECT_FALSE(f.isOpen());
    // Without a file the position is -1, whether the storage was never opened or its open failed.
    EXPECT_EQ(f.tell(), -1);
    char byte;
    EXPECT_EQ(f.read(&byte, 1), 0u);
    EXPECT_FALSE(f.open(FileName_GP(dir.file("missing.wav")), 1));
    EXPECT_TRUE(f.isOpen()); // a failed open counts as open until closed
    EXPECT_EQ(f.tell(), -1);
    f.seek(0, 0); // holds no file: nothing to do
    // A seek to the start clears an error when there is a file to move in; here there is none, so
    // the error stays.
    EXPECT_EQ(f.getState(), kError);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isOpen());
}

// A leaf longer than the file system takes fails to open; it is not cut to
// fit (that would put the data into another file).
TEST_F(FileStorageTest, OverLongLeafFailsInsteadOfBeingCut)
{
    const std::string leaf = std::string(300, 'n') + ".wav";
    FileStorage_GP f;
    EXPECT_FALSE(f.open(typed(dir.file(leaf)), 2));
    EXPECT_EQ(f.getState(), kError);
    // An empty folder proves that no file with a shortened name was created either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(FileStorageTest, AFolderNeverOpensAsAFile)
{
    std::filesystem::create_directory(dir.file("folder.wav"));
    // On Linux, fopen for reading succeeds on a folder and just the later read fails, so mode 1
    // needs a check of its own to fail at open.
    for (int mode : {1, 3}) {
        FileStorage_GP f;
        EXPECT_FALSE(f.open(FileName_GP(dir.file("folder.wav")), mode)) << "mode " << mode;
        EXPECT_EQ(f.getState(), kError);
    }
}

// /dev/full takes every write into the stdio buffer and then fails them all.
TEST_F(FileStorageTest, FullDiskIsReportedByWriteOrClose)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    {
        FileStorage_GP f;
        ASSERT_TRUE(f.open(typed("/dev/full"), 2));
        EXPECT_EQ(f.write("abc", 3), 3u); // buffered
        // The three bytes leave the buffer when the file is closed, so this is the first point
        // where the failure can show. Code that saves a file must therefore check the result of
        // close as well as that of write.
        EXPECT_FALSE(f.close());
        EXPECT_EQ(f.getState(), kError);
        EXPECT_TRUE(f.close()); // nothing left to fail
        EXPECT_EQ(f.getState(), Storage_GP::kStateClosed);
    }
    {
        FileStorage_GP f;
        ASSERT_TRUE(f.open(typed("/dev/full"), 2));
        // One mebibyte is far more than the stdio buffer holds, so the device is reached during
        // the write itself, which then reports the failure at once.
        const std::vector<char> big(1 << 20, 'x');
        EXPECT_EQ(f.write(big.data(), static_cast<std::uint32_t>(big.size())), 0u);
        EXPECT_EQ(f.getState(), kError);
    }
}

} // namespace
