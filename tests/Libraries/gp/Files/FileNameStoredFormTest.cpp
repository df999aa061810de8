/*
 * Pins the binary form in which a FileName_GP is saved, and how it is read back. The form is a
 * 32-bit version, a platform byte and a kind byte, followed by strings that each start with a
 * 32-bit length: drive, directory, name and extension for a file, fewer for a folder or volume,
 * none for an empty name. The tests save through store, build bytes by hand with Fixture, and read
 * them through load. Reading accepts Windows paths, but bad input must leave the target name
 * unchanged.
 */
#include "Files/FileName_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Streams/MemoryStream_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class FileNameStoredForm : public testing::Test
{
protected:
    // Set up before a name is built, since file names and file types are used together here.
    void SetUp() override { FileTypeManager_GP::init(); }
};

Bytes store(const FileName_GP& name)
{
    MemoryStream_GP s;
    s.create(3, 16, 16);
    name.write(s);
    const std::uint8_t* data = s.getMemoryStorage().getBuffer();
    // Copies up to the write position, as the buffer may be larger than what was written; the copy
    // also outlives the stream.
    return Bytes(data, data + s.getStorage()->tell());
}

// Builds a stored form by hand.
struct Fixture
{
    Bytes bytes;
    // Low byte first by default, so 1 becomes 01 00 00 00. Like the other builders it returns
    // itself so that calls can be chained.
    Fixture& u32(std::uint32_t v, bool bigEndian = false)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    Fixture& u8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Writes the length and then the characters without a terminator; an empty text is four zero
    // bytes.
    Fixture& text(const std::string& t)
    {
        u32(static_cast<std::uint32_t>(t.size()));
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
};

// Order 1 reads the low byte first, as store writes it; the result is what read reports.
bool load(const Bytes& bytes, FileName_GP& name, std::uint32_t order = 1)
{
    MemoryStream_GP s;
    s.open(1, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    s.setByteOrder(order);
    return name.read(s);
}

TEST_F(FileNameStoredForm, GoldenBytes)
{
    struct Case { FileName_GP name; Bytes expected; };
    const Case cases[] = {
        {FileName_GP("/x/a.wav"),
         Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text("a").text(".wav").bytes},
        {FileName_GP("/x/y/"), Fixture().u32(1).u8(1).u8(2).text("").text("/x/y/").bytes},
        {FileName_GP(), Fixture().u32(1).u8(1).u8(0).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.getPath());
        EXPECT_EQ(store(c.name), c.expected);
    }
    // Spelled out byte by byte, so the byte order does not rest on Fixture alone: version,
    // platform, kind, a drive of length 0, then a directory of length 3.
    const Bytes head = {0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
                        0x03, 0x00, 0x00, 0x00, '/', 'x', '/'};
    EXPECT_EQ(Bytes(cases[0].expected.begin(), cases[0].expected.begin() + head.size()), head);
}

TEST_F(FileNameStoredForm, RoundTripGivesAnEqualNameWithoutType)
{
    for (const char* path : {"/x/a.wav", "/home/u/Samples/", "/", "/x/.ini", "/a b/c\\d.e"}) {
        SCOPED_TRACE(path);
        FileName_GP original(path);
        FileTypeHandle_GP wav;
        FileTypeManager_GP::getBuiltInType(&wav, FileTypeManager_GP::kWav);
        if (original.getKind() == FileName_GP::kKindFile)
            original.setFileType(wav);
        // Starts with a different name, so a part that read failed to replace would show.
        FileName_GP back("/something/else.txt");
        ASSERT_TRUE(load(store(original), back));
        EXPECT_EQ(back.getPath(), original.getPath());
        EXPECT_EQ(back.getDirectory(), original.getDirectory());
        EXPECT_EQ(back.getName(), original.getName());
        EXPECT_EQ(back.getExtension(), original.getExtension());
        EXPECT_EQ(back.getKind(), original.getKind());
        // The type of a file is not stored, so it comes back null although it was set before
        // saving.
        if (original.getKind() == FileName_GP::kKindFile)
            EXPECT_TRUE(back.getFileType().isNull());
        else
            EXPECT_EQ(back.getFileType(), original.getFileType());
    }
}

TEST_F(FileNameStoredForm, DottedNamesComeBackWholeAtEveryRead)
{
    struct Case { const char* path; const char* name; const char* extension; };
    // The split is at the last dot, which stays with the extension: "a..b" gives "a." and ".b". A
    // dot that starts the name does not count, so ".ini" has no extension.
    const Case cases[] = {
        {"/music/take", "take", ""},
        {"/music/my.wav", "my", ".wav"},
        {"/music/my.take.wav", "my.take", ".wav"},
        {"/music/a.b.c.d.aif", "a.b.c.d", ".aif"},
        {"/music/.ini", ".ini", ""},
        {"/music/.hidden.wav", ".hidden", ".wav"},
        {"/music/name.", "name", "."},
        {"/music/a..b", "a.", ".b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Bytes stored = store(FileName_GP(c.path));
        EXPECT_EQ(stored, Fixture().u32(1).u8(1).u8(1).text("").text("/music/").text(c.name).text(c.extension).bytes);
        // Each save and load must give the same name and the same bytes:
        // a part lost once would be lost again at every reopening.
        Bytes current = stored;
        // Each round reads what the round before wrote.
        for (int cycle = 0; cycle < 3; ++cycle) {
            FileName_GP back("/before/b.txt");
            ASSERT_TRUE(load(current, back));
            EXPECT_EQ(back.getPath(), c.path);
            EXPECT_EQ(back.getName(), c.name);
            EXPECT_EQ(back.getExtension(), c.extension);
            EXPECT_EQ(back.getKind(), FileName_GP::kKindFile);
            current = store(back);
            EXPECT_EQ(current, stored) << "cycle " << cycle;
        }
    }
}

TEST_F(FileNameStoredForm, ReadsNamesStoredOnWindows)
{
    struct Case { const char* what; Bytes bytes; const char* path; std::uint32_t kind; };
    // The drive letter is dropped and backslashes become slashes, so "C:" with "\\x\\" gives
    // "/x/". A server share turns into leading folders instead. An unknown kind is no error: the
    // read succeeds and gives an empty name.
    const Case cases[] = {
        {"file", Fixture().u32(1).u8(1).u8(1).text("C:").text("\\x\\").text("a").text(".wav").bytes,
         "/x/a.wav", FileName_GP::kKindFile},
        {"other platform byte", Fixture().u32(1).u8(2).u8(1).text("D:").text("\\x\\").text("a").text(".wav").bytes,
         "/x/a.wav", FileName_GP::kKindFile},
        {"folder", Fixture().u32(1).u8(1).u8(2).text("E:").text("\\Sounds\\Loops\\").bytes,
         "/Sounds/Loops/", FileName_GP::kKindDirectory},
        {"server share", Fixture().u32(1).u8(1).u8(2).text("\\\\srv\\share").text("\\dir\\").bytes,
         "/srv/share/dir/", FileName_GP::kKindDirectory},
        {"volume", Fixture().u32(1).u8(1).u8(3).text("C:").bytes, "/", FileName_GP::kKindVolume},
        // A stored file without a directory comes back as a volume.
        {"file without directory", Fixture().u32(1).u8(1).u8(1).text("C:").text("").text("a").text(".wav").bytes,
         "/", FileName_GP::kKindVolume},
        {"version is ignored", Fixture().u32(77).u8(1).u8(1).text("C:").text("\\x\\").text("a").text("").bytes,
         "/x/a", FileName_GP::kKindFile},
        {"dotted name", Fixture().u32(1).u8(1).u8(1).text("C:").text("\\music\\").text("my.take").text(".wav").bytes,
         "/music/my.take.wav", FileName_GP::kKindFile},
        {"no kind", Fixture().u32(1).u8(1).u8(0).bytes, "", FileName_GP::kKindNone},
        {"unknown kind", Fixture().u32(1).u8(1).u8(9).bytes, "", FileName_GP::kKindNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A successful read must replace this name even when the stored one is empty.
        FileName_GP n("/before/b.txt");
        ASSERT_TRUE(load(c.bytes, n));
        EXPECT_EQ(n.getPath(), c.path);
        EXPECT_EQ(n.getDrive(), "");
        EXPECT_EQ(n.getKind(), c.kind);
    }
}

TEST_F(FileNameStoredForm, BadInputKeepsTheNameAsItWas)
{
    // A valid form, used below with the wrong byte order and cut short at each length.
    const Bytes good = Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text("a").text(".wav").bytes;
    struct Case { const char* what; Bytes bytes; std::uint32_t order; };
    // Read in the wrong order, the drive length 0 stays 0, but the directory length 3 becomes
    // 0x03000000, far more than the bytes that are left.
    std::vector<Case> cases = {
        {"huge string length", Fixture().u32(1).u8(1).u8(1).u32(0xFFFFFFFF).text("/x/").bytes, 1},
        {"length one past the end", Fixture().u32(1).u8(1).u8(2).text("").u32(4).u8('/').bytes, 1},
        {"swapped byte order", good, 2},
        // A leaf part holding the separator names something else than it
        // says (a file "x/" would re-read as a folder); NUL cuts a name.
        {"separator in the name", Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text("a/b").text(".wav").bytes, 1},
        {"name that ends the folder", Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text("y/").text("").bytes, 1},
        {"separator in the extension", Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text("a").text(".w/av").bytes, 1},
        {"extension that is a separator", Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text("").text("/").bytes, 1},
        {"NUL in the name", Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text(std::string("a\0b", 3)).text(".wav").bytes, 1},
        {"NUL in the extension", Fixture().u32(1).u8(1).u8(1).text("").text("/x/").text("a").text(std::string(".w\0", 3)).bytes, 1},
        {"NUL in the directory", Fixture().u32(1).u8(1).u8(2).text("").text(std::string("/x\0y/", 5)).bytes, 1},
        {"NUL in the drive", Fixture().u32(1).u8(1).u8(3).text(std::string("C\0", 2)).bytes, 1},
        {"empty", {}, 1},
    };
    // Tries each length from 1 byte to one short of the whole; the table already has the empty
    // input.
    for (std::size_t cut = 1; cut < good.size(); ++cut)
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + cut), 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.bytes.size() << " bytes");
        FileName_GP n("/before/b.txt");
        EXPECT_FALSE(load(c.bytes, n, c.order));
        // Parts read before the error must not have reached the name.
        EXPECT_EQ(n.getPath(), "/before/b.txt");
        EXPECT_EQ(n.getKind(), FileName_GP::kKindFile);
    }
}

TEST_F(FileNameStoredForm, ReadContinuesAfterTheName)
{
    MemoryStream_GP s;
    ASSERT_TRUE(s.create(3, 8, 8));
    FileName_GP("/x/a.wav").write(s);
    // A marker right behind the name: it reads back intact if read consumes exactly the bytes that
    // write produced.
    s.writeUInt32(0xDEADBEEF);
    // Back to the start, since writing left the position behind the marker.
    s.getStorage()->seek(0, 0);
    FileName_GP back;
    ASSERT_TRUE(back.read(s));
    EXPECT_EQ(s.readUInt32(), 0xDEADBEEFu);
}

} // namespace
