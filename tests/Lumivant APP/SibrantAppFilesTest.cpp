/*
 * Checks the five-byte tag that tells a stream its byte order, and the registration of the content
 * file types and groups. The tag tests put bytes in a memory stream, let checkByteOrderTag judge
 * them, and compare the answer, the resulting order and the later reads. The type tests run
 * between init and exit of the type registry: registerFileTypes fills shared global handles such
 * as presetFileType, and releaseFileTypes sets them back to null. Because the handles outlive a
 * test, the fixture releases them before it closes the registry. One round trip joins both halves
 * by writing a tagged file under a registered type.
 */
#include "Lumivant APP/SibrantAppFiles.h"

#include "Files/FileName_GP.h"
#include "Files/FileTypeGroup_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Files/FileType_GP.h"
#include "Streams/FileStorage_GP.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// The byte-order tag

struct TagCase {
    const char* what;
    Bytes data;
    // Orders are plain numbers here: 1 is little-endian, 2 is big-endian.
    std::uint32_t orderBefore;
    bool accepted;
    // Equal to orderBefore in the refused rows; in the accepted rows the tag alone decides it.
    std::uint32_t orderAfter;
    // The smaller of 5 and the data's length: six bytes give 5, a four-byte stub gives 4, empty
    // data gives 0.
    std::int32_t positionAfter;
};

class ByteOrderTagRead : public ::testing::TestWithParam<TagCase> {};

TEST_P(ByteOrderTagRead, AnswersSetsOrderAndConsumesTheTag)
{
    const TagCase& c = GetParam();
    MemoryStream_GP stream;
    // The empty row passes a length of 0 with a data pointer that may be null, and the open still
    // has to succeed.
    ASSERT_TRUE(stream.open(Storage_GP::kModeRead, c.data.data(),
                            static_cast<std::uint32_t>(c.data.size())));
    stream.setByteOrder(c.orderBefore);

    EXPECT_EQ(checkByteOrderTag(stream), c.accepted) << c.what;
    EXPECT_EQ(stream.getByteOrder(), c.orderAfter) << c.what;
    // Whatever the answer, the five bytes (or all there were) are gone.
    stream.getStorage()->seek(0, Storage_GP::kSeekCurrent);
    EXPECT_EQ(stream.getStorage()->tell(), c.positionAfter) << c.what;
}

// The first and third rows start from the order opposite to their tag, so acceptance has to change
// it. The refused rows start from both orders; a check that reset the order to a fixed value on
// failure would fail one of them. The 0xAA after some tags is a sixth byte that must stay unread.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteOrderTagRead,
    ::testing::Values(
        TagCase{"native", {0x3A, 1, 1, 0, 0, 0xAA}, 2, true, 1, 5},
        TagCase{"native on little-endian", {0x3A, 1, 1, 0, 0}, 1, true, 1, 5},
        TagCase{"swapped", {0x3A, 2, 2, 0, 0, 0xAA}, 1, true, 2, 5},
        TagCase{"mixed order bytes", {0x3A, 1, 2, 0, 0, 0xAA}, 1, false, 1, 5},
        TagCase{"mixed order bytes, big-endian kept", {0x3A, 2, 1, 0, 0}, 2, false, 2, 5},
        TagCase{"wrong mark", {0x3B, 1, 1, 0, 0, 0xAA}, 1, false, 1, 5},
        TagCase{"wrong mark, big-endian kept", {0x3B, 2, 2, 0, 0}, 2, false, 2, 5},
        TagCase{"trailing byte set", {0x3A, 1, 1, 0, 1}, 1, false, 1, 5},
        TagCase{"a header text instead", {'B', 'W', 'K', 'R', 't', 'o'}, 1, false, 1, 5},
        // The zeros a short read leaves must not complete the tag.
        TagCase{"truncated native", {0x3A, 1, 1, 0}, 2, false, 2, 4},
        TagCase{"truncated swapped", {0x3A, 2, 2}, 1, false, 1, 3},
        TagCase{"empty", {}, 2, false, 2, 0}));

// A writer set to big-endian still writes the native tag, and everything it
// writes afterwards is little-endian.
TEST(ByteOrderTag, WriterAlwaysWritesNativeAndSwitchesToLittleEndian)
{
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeWrite, 0, 64));
    out.setByteOrder(Stream_GP::kBigEndian);
    writeByteOrderTag(out);
    EXPECT_EQ(out.getByteOrder(), Stream_GP::kLittleEndian);
    out.writeUInt32(0x11223344u);
    out.writeUInt16(0x5566u);
    // Five tag bytes, four for the 32-bit value and two for the 16-bit one make 11. A fatal check,
    // because exactly that many bytes are taken from the buffer below.
    ASSERT_EQ(out.getStorage()->tell(), 11);

    // Behind the tag the low byte comes first: 0x11223344 is stored as 44 33 22 11 and 0x5566 as
    // 66 55.
    const Bytes expected = {0x3A, 1, 1, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55};
    // The buffer belongs to the storage of out, so out has to stay alive while in reads from it.
    const std::uint8_t* buffer = out.getMemoryStorage().getBuffer();
    EXPECT_EQ(Bytes(buffer, buffer + 11), expected);

    // Round trip: a reader left at big-endian by an earlier record is put
    // back to little-endian by the tag.
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, buffer, 11));
    in.setByteOrder(Stream_GP::kBigEndian);
    ASSERT_TRUE(checkByteOrderTag(in));
    EXPECT_EQ(in.readUInt32(), 0x11223344u);
    EXPECT_EQ(in.readUInt16(), 0x5566u);
}

// Data from a big-endian writer: the items after the swapped tag, floats
// included, read back as written.
TEST(ByteOrderTag, SwappedTagMakesTheRestReadBigEndian)
{
    // The last four bytes are 0x3FC00000, high byte first, which is the IEEE single 1.5.
    const Bytes data = {0x3A, 2, 2, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                        0x3F, 0xC0, 0x00, 0x00};
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size())));
    ASSERT_TRUE(checkByteOrderTag(in));
    EXPECT_EQ(in.readUInt32(), 0x11223344u);
    EXPECT_EQ(in.readUInt16(), 0x5566u);
    EXPECT_EQ(in.readFloat(), 1.5f);
}

// A storage that already failed gives no bytes: no tag, order kept.
TEST(ByteOrderTag, StorageInErrorIsRefused)
{
    const Bytes data = {0x3A, 1, 1, 0, 0};
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, data.data(), 5));
    // The tag bytes are intact and the open succeeded. This seek to before the start puts the
    // storage in error, so the refusal below can come from nothing but that state.
    in.getStorage()->seek(-1, Storage_GP::kSeekStart);
    // The opposite of what the tag bytes ask for, so a wrongly applied tag would show.
    in.setByteOrder(Stream_GP::kBigEndian);
    EXPECT_FALSE(checkByteOrderTag(in));
    EXPECT_EQ(in.getByteOrder(), Stream_GP::kBigEndian);
}

// The general form compares any length against the caller's tags.
TEST(ByteOrderTag, GeneralFormUsesTheGivenTags)
{
    const std::uint8_t little[3] = {'L', 'E', '!'};
    const std::uint8_t big[3] = {'B', 'E', '!'};
    // Accepted rows carry a 9 beyond the three tag bytes. The third row holds the standard native
    // tag, which must be refused here because it matches neither of the caller's tags; the fourth
    // is a big-endian tag cut short.
    struct {
        Bytes data;
        bool accepted;
        std::uint32_t order;
    } cases[] = {
        {{'L', 'E', '!', 9}, true, 1},
        {{'B', 'E', '!', 9}, true, 2},
        {{0x3A, 1, 1, 0, 0}, false, 3},
        {{'B', 'E'}, false, 3},
    };
    for (const auto& c : cases) {
        MemoryStream_GP in;
        ASSERT_TRUE(in.open(Storage_GP::kModeRead, c.data.data(), static_cast<std::uint32_t>(c.data.size())));
        // 3 is neither of the two orders, so finding it again proves that a refusal left the
        // setting untouched.
        in.setByteOrder(3);
        EXPECT_EQ(readByteOrderTag(in, little, big, 3), c.accepted);
        EXPECT_EQ(in.getByteOrder(), c.order);
    }
}

// ---------------------------------------------------------------------------
// File types and groups

class ContentFileTypes : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs against a
    // registry that did not come up.
    void SetUp() override { ASSERT_TRUE(FileTypeManager_GP::init()); }
    void TearDown() override
    {
        // Has to precede exit, while the registry still exists to take the types out. Tests that
        // already released simply run it a second time.
        releaseFileTypes();
        FileTypeManager_GP::exit();
    }

    // An extension nobody registered yields the built-in unknown type, not null, so absence is
    // tested by comparing with unknownType(). The handle ends with the call; callers use the
    // pointer for comparison.
    static FileType_GP* typeFor(const std::string& extension)
    {
        FileTypeHandle_GP found;
        FileTypeManager_GP::findTypeByExtension(&found, extension);
        return found.get();
    }
    static FileType_GP* unknownType()
    {
        FileTypeHandle_GP unknown;
        FileTypeManager_GP::getBuiltInType(&unknown, FileTypeManager_GP::kUnknown);
        return unknown.get();
    }
};

TEST_F(ContentFileTypes, TypesCarryTheirNamesAndExtensions)
{
    registerFileTypes();
    // Fatal, as the rows below are dereferenced.
    ASSERT_TRUE(contentTypesRegistered);

    struct {
        const FileTypeHandle_GP& type;
        const char* name;
        const char* plural;
        const char* extension;
    } rows[] = {
        {presetFileType, "Ostrune Preset", "Ostrune Presets", "kra"},
        {morphFileType, "Morph", "Morphs", "krm"},
        {snapshotFileType, "Snapshot", "Snapshots", "krs"},
        {midiMapFileType, "MIDI Map", "MIDI Maps", "kri"},
    };
    for (const auto& row : rows) {
        ASSERT_FALSE(row.type.isNull()) << row.name;
        EXPECT_EQ(row.type->getName(), row.name);
        EXPECT_EQ(row.type->getPluralName(), row.plural);
        EXPECT_EQ(row.type->getExtensions(), std::vector<std::string>{row.extension});
        EXPECT_STREQ(FileTypeManager_GP::getDefaultExtension(row.type), row.extension);
        // The extension finds the type, in either case.
        EXPECT_EQ(typeFor(row.extension), row.type.get()) << row.extension;
        std::string upper = row.extension;
        // Shifts each letter from 'a' to 'A', turning "kra" into "KRA". It holds for lower-case
        // letters only, which all four extensions are.
        for (char& ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        EXPECT_EQ(typeFor(upper), row.type.get()) << upper;
        // Each type has its own group holding only itself.
        const FileTypeGroup_GP* own = FileTypeGroupHandle_GP(row.type).get();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->getTypes(), std::vector<FileType_GP*>{row.type.get()});
    }
}

TEST_F(ContentFileTypes, GroupsHoldTheirMembersInOrder)
{
    registerFileTypes();

    // members copies raw pointers out of the handles, so the table can be built only after
    // registerFileTypes has filled them. The MIDI map type is in its own group but not in the
    // content group.
    struct {
        const FileTypeGroupHandle_GP& group;
        const char* name;
        const char* plural;
        std::vector<FileType_GP*> members;
    } rows[] = {
        {contentFileGroup, "Ostrune", "Ostrune Files",
         {presetFileType.get(), morphFileType.get(), snapshotFileType.get()}},
        {presetFileGroup, "Ostrune Preset", "Ostrune Presets", {presetFileType.get()}},
        {morphFileGroup, "Morph", "Morphs", {morphFileType.get()}},
        {snapshotFileGroup, "Snapshot", "Snapshots", {snapshotFileType.get()}},
        {midiMapFileGroup, "MIDI Map", "MIDI Maps", {midiMapFileType.get()}},
    };
    for (const auto& row : rows) {
        ASSERT_FALSE(row.group.isNull()) << row.name;
        EXPECT_EQ(row.group.get()->getName(), row.name);
        EXPECT_EQ(row.group.get()->getPluralName(), row.plural);
        EXPECT_EQ(row.group.get()->getTypes(), row.members) << row.name;
    }
    // The five groups are distinct from each other and from the types' own
    // groups (the preset group shares only its names with the preset type's).
    EXPECT_NE(presetFileGroup, FileTypeGroupHandle_GP(presetFileType));
}

TEST_F(ContentFileTypes, NamesTakeTheTypeAndItsExtension)
{
    registerFileTypes();
    // Three starting points: a foreign extension that is replaced, none at all, so one is added,
    // and the extension of another content type, which is replaced too.
    struct {
        const char* given;
        const FileTypeHandle_GP& type;
        const char* leaf;
    } rows[] = {
        {"/tmp/take.txt", snapshotFileType, "take.krs"},
        {"/tmp/Pad", presetFileType, "Pad.kra"},
        {"/tmp/Lead.krs", morphFileType, "Lead.krm"},
    };
    for (const auto& row : rows) {
        FileName_GP name(row.given);
        name.setFileType(row.type);
        name.applyTypeExtension(false);
        const std::string path = name.getFullPath();
        // Compares the part after the last slash; the folder is not checked.
        EXPECT_EQ(path.substr(path.rfind('/') + 1), row.leaf) << row.given;
    }
}

TEST_F(ContentFileTypes, ReleaseRemovesOnlyTheContentTypes)
{
    registerFileTypes();
    releaseFileTypes();
    EXPECT_TRUE(contentTypesRegistered); // stays set
    EXPECT_TRUE(presetFileType.isNull());
    EXPECT_TRUE(contentFileGroup.isNull());
    for (const char* extension : {"kra", "krm", "krs", "kri"})
        EXPECT_EQ(typeFor(extension), unknownType()) << extension;
    // "wav" serves as the sample of a built-in type. It must resolve here, or the same check after
    // the second release would prove nothing.
    ASSERT_NE(typeFor("wav"), unknownType());

    // A second removal leaves the built-in types alone.
    releaseFileTypes();
    EXPECT_NE(typeFor("wav"), unknownType());
    // The handle is null at this point, and a null handle answers with the wildcard.
    EXPECT_STREQ(FileTypeManager_GP::getDefaultExtension(presetFileType), "*");

    // And the types can be registered again afterwards.
    registerFileTypes();
    EXPECT_EQ(typeFor("kra"), presetFileType.get());
    // Without this the comparison above would also pass if both pointers were null.
    EXPECT_NE(presetFileType.get(), nullptr);
}

TEST_F(ContentFileTypes, ReleaseAfterALaterRegistrationKeepsEverything)
{
    registerFileTypes();
    // A second registration opened and closed after the content one, which makes it the latest in
    // the registry.
    FileTypeRegistration_GP later;
    FileTypeManager_GP::beginRegistration(&later);
    FileTypeHandle_GP extra;
    FileTypeManager_GP::registerType(&extra, "Extra", "Extras", "xtr", nullptr);
    FileTypeManager_GP::endRegistration(later);

    // Not the latest registration: the registry ignores the removal.
    releaseFileTypes();
    EXPECT_NE(typeFor("xtr"), unknownType());
    // This one is the latest, so its removal does take effect.
    FileTypeManager_GP::unregister(later);
    EXPECT_EQ(typeFor("xtr"), unknownType());
}

// A snapshot-typed file written and read back through the file storage.
TEST_F(ContentFileTypes, TaggedFileRoundTrip)
{
    testsupport::TempDir dir;
    registerFileTypes();
    FileName_GP name(dir.file("tagged"));
    name.setFileType(snapshotFileType);
    name.applyTypeExtension(false);
    EXPECT_EQ(name.getFullPath(), dir.file("tagged.krs"));
    {
        FileStorage_GP storage;
        ASSERT_TRUE(storage.open(name, Storage_GP::kModeWrite));
        Stream_GP out(&storage);
        writeByteOrderTag(out);
        out.writeInt32(-12345);
        out.writeFloat(0.25f);
        // Closed explicitly, and checked, before the same file is opened for reading below.
        ASSERT_TRUE(storage.close());
    }
    FileStorage_GP storage;
    ASSERT_TRUE(storage.open(name, Storage_GP::kModeRead));
    Stream_GP in(&storage);
    // Starts from the wrong order, so the values below come out right only if the tag corrects it.
    in.setByteOrder(Stream_GP::kBigEndian);
    ASSERT_TRUE(checkByteOrderTag(in));
    EXPECT_EQ(in.getByteOrder(), Stream_GP::kLittleEndian);
    EXPECT_EQ(in.readInt32(), -12345);
    EXPECT_EQ(in.readFloat(), 0.25f);
}

// While another registration is open the registry hands out null handles,
// which stand for "Unknown" and group 0; nothing is added.
TEST_F(ContentFileTypes, RegistrationWhileAnotherIsOpenGivesNullHandles)
{
    FileTypeRegistration_GP open;
    FileTypeManager_GP::beginRegistration(&open);
    registerFileTypes();
    FileTypeManager_GP::endRegistration(open);

    // A default-constructed registration means that none was obtained, which is why the later
    // release has nothing to remove.
    EXPECT_EQ(contentTypesRegistration, FileTypeRegistration_GP());
    for (const FileTypeHandle_GP* type : {&presetFileType, &morphFileType, &snapshotFileType, &midiMapFileType})
        EXPECT_TRUE(type->isNull());
    for (const FileTypeGroupHandle_GP* group : {&contentFileGroup, &presetFileGroup, &morphFileGroup,
                                                &snapshotFileGroup, &midiMapFileGroup})
        EXPECT_TRUE(group->isNull());
    EXPECT_EQ(typeFor("kra"), unknownType());
    EXPECT_EQ(FileTypeManager_GP::resolveType(presetFileType.get()), unknownType());
    releaseFileTypes(); // harmless: nothing of ours to remove
    EXPECT_NE(typeFor("wav"), unknownType());
}

// Before the foundation library's types exist nothing can be registered.
TEST(ContentFileTypesWithoutRegistry, GivesNullHandles)
{
    // A plain test without the fixture: init is not called here, and each fixture test calls exit
    // in its TearDown.
    registerFileTypes();
    EXPECT_TRUE(presetFileType.isNull());
    EXPECT_TRUE(contentFileGroup.isNull());
    releaseFileTypes();
}

} // namespace
