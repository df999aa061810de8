/*
 * Reads the resource of type TEST and id 1 through a stream and through the storage alone, and
 * checks that it acts as a read-only storage that can seek. A failed open must leave the storage
 * closed, while a refused write leaves an error that a seek from the start clears.
 */
#include "Streams/ResourceStorage_GP.h"
#include "Streams/ResourceStream_GP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Must match the compiled resource byte for byte, newline included, because its size is also the
// expected byte count.
const std::string kText = "Ostrune resource table self-test.\n";

TEST(ResourceStream, ReadsACompiledResource)
{
    ResourceStream_GP s;
    ASSERT_TRUE(s.open(nullptr, 1, "TEST"));
    Storage_GP* storage = s.getStorage();
    EXPECT_EQ(storage->getMode(), Storage_GP::kModeRead);
    EXPECT_EQ(storage->getBytesLeft(), std::int64_t(kText.size()));
    std::string text(kText.size(), '\0');
    EXPECT_EQ(s.readBytes(text.data(), static_cast<std::uint32_t>(text.size())), kText.size());
    EXPECT_EQ(text, kText);
    EXPECT_EQ(storage->getState(), Storage_GP::kStateEnd);
    // The text is used up, so one more read gives zero and turns the end state into an error.
    EXPECT_EQ(s.readUInt8(), 0u);
    EXPECT_EQ(storage->getState(), Storage_GP::kStateError);

    storage->seek(8, 0);
    EXPECT_EQ(storage->getState(), Storage_GP::kStateOpen);
    EXPECT_EQ(storage->tell(), 8);
    EXPECT_EQ(s.readUInt8(), std::uint32_t('r'));
}

TEST(ResourceStream, MissingResourcesFailClosed)
{
    struct Case { std::uint16_t id; const char* type; };
    // Wrong id, wrong type, null type, and a type that differs only in case.
    for (const Case& c : {Case{2, "TEST"}, Case{1, "FRM"}, Case{1, nullptr}, Case{1, "test"}}) {
        ResourceStorage_GP r;
        EXPECT_FALSE(r.open(nullptr, c.id, c.type));
        EXPECT_FALSE(r.isOpen());
        EXPECT_EQ(r.tell(), -1);
        char byte;
        EXPECT_EQ(r.read(&byte, 1), 0u);
    }
}

TEST(ResourceStream, WritesFailWithError)
{
    ResourceStorage_GP r;
    ASSERT_TRUE(r.open(nullptr, 1, "TEST"));
    EXPECT_EQ(r.write("x", 1), 0u);
    EXPECT_EQ(r.getState(), Storage_GP::kStateError);
    r.seek(0, 0);
    char first;
    EXPECT_EQ(r.read(&first, 1), 1u);
    EXPECT_EQ(first, 'O'); // the data is untouched
    EXPECT_TRUE(r.close());
    EXPECT_EQ(r.getState(), Storage_GP::kStateClosed);
    EXPECT_EQ(r.getMode(), Storage_GP::kModeClosed);
}

TEST(ResourceStream, ReopeningReplacesTheResource)
{
    ResourceStorage_GP r;
    ASSERT_TRUE(r.open(nullptr, 1, "TEST"));
    // Moves away from 0 so that the check after reopening proves the position was reset.
    r.seek(5, 0);
    ASSERT_TRUE(r.open(nullptr, 1, "TEST"));
    EXPECT_EQ(r.tell(), 0);
    // A failed open also gives up the resource that was open before.
    EXPECT_FALSE(r.open(nullptr, 9, "TEST"));
    EXPECT_FALSE(r.isOpen());
}

} // namespace
