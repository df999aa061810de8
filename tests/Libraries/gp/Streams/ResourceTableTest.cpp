/*
 * Looks up compiled resources by type name and id; a miss gives a null pointer.
 */
#include "Streams/ResourceTable_GP.h"

#include <gtest/gtest.h>
#include <string>

TEST(ResourceTable, FindsCompiledResourceByTypeAndId)
{
    const ResourceEntry_GP* e = ResourceTable_GP::find("TEST", 1);
    ASSERT_NE(e, nullptr);
    // The text is built from the entry's size, so it needs no terminating zero.
    std::string text(reinterpret_cast<const char*>(e->data), e->size);
    EXPECT_EQ(text, "Ostrune resource table self-test.\n");
}

TEST(ResourceTable, UnknownTypeOrIdIsNull)
{
    EXPECT_EQ(ResourceTable_GP::find("TEST", 2), nullptr);
    EXPECT_EQ(ResourceTable_GP::find("FRM", 1), nullptr);
    EXPECT_EQ(ResourceTable_GP::find(nullptr, 1), nullptr);
}
