/*
 * Pins the results of string comparison with and without case, for C strings, std::string and
 * null.
 */
#include "Common/CString_GP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reduces a result to -1, 0 or 1 where just its direction matters.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(CString, CompareTable)
{
    struct Case { const char* a; const char* b; bool caseSensitive; int expected; };
    // With case the result is -1, 0 or 1; without it, the difference of the upper-case characters,
    // so "abc" against "ab" gives 'C' - 0. Null equals "".
    const Case cases[] = {
        {"WAV", "wav", false, 0},
        {"WAV", "wav", true, -1},
        {"wav", "WAV", true, 1},
        {"abc", "abc", true, 0},
        {"ab", "abc", true, -1},
        {"abc", "ab", false, 'C'},
        {"a", "B", false, 'A' - 'B'},
        {"", "", false, 0},
        {nullptr, "", true, 0},
        {"\xE9", "a", true, 1}, // bytes compare unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " / " << c.b);
        EXPECT_EQ(CString_GP::compare(c.a, c.b, c.caseSensitive), c.expected);
    }
    EXPECT_EQ(CString_GP::compareNoCase("aiff", "AIF"), 'F');
    EXPECT_EQ(CString_GP::compare(std::string("Mid"), "MID"), 0);
    EXPECT_EQ(sign(CString_GP::compare("mid", std::string("mie"))), -1);
}

} // namespace
