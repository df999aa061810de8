/*
 * Checks how text becomes glyph codes and how those codes are measured, shortened and drawn.
 * Decoding gives one code per character, and the stepping functions must find the same character
 * boundaries in the bytes. Measuring and drawing use a set whose characters are six pixels wide,
 * so the expected widths are multiples of six.
 */
#include <gtest/gtest.h>

#include "../support/SixWideGlyphs.h"

#include "GDI/GlyphSet_UIA.h"
#include "GDI/Picture_UIA.h"

#include <string>
#include <vector>

namespace {

using uiatest::sixWide;

TEST(GlyphSet, DecodingShowsWhatCanBeShownAndKeepsBadBytesReadable)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::uint8_t> codes;
    };
    // Bytes that form no valid UTF-8 sequence count as one character each. In the surrogate row
    // 0xED and 0xA0 therefore stay as they are, while 0x80, like the 0x85 further down, becomes a
    // question mark.
    const Case cases[] = {
        {"ASCII", "Ab1", {'A', 'b', '1'}},
        {"Latin-1 in UTF-8", "\xc3\xa9t\xc3\xa9", {0xE9, 't', 0xE9}},
        {"beyond Latin-1", "\xe2\x82\xac", {'?'}},
        {"four bytes", "\xf0\x9f\x8e\xb9", {'?'}},
        {"a lone byte of an older encoding", "caf\xe9", {'c', 'a', 'f', 0xE9}},
        {"a cut sequence", "x\xc3", {'x', 0xC3}},
        {"an over-long form", "\xc0\xaf", {0xC0, 0xAF}},
        {"a surrogate", "\xed\xa0\x80", {0xED, 0xA0, '?'}},
        {"control characters", "a\nb\tc\x7f\x85", {'a', '?', 'b', '?', 'c', '?', '?'}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GlyphSet_UIA::decode(c.text), c.codes) << c.what;
        // Stepping by characters either way meets the same boundaries, one
        // per character decoded.
        std::vector<std::size_t> forward{0}, backward{c.text.size()};
        while (forward.back() < c.text.size())
            forward.push_back(GlyphSet_UIA::nextCharacter(c.text, forward.back()));
        while (backward.back() > 0)
            backward.push_back(GlyphSet_UIA::previousCharacter(c.text, backward.back()));
        // One more boundary than characters, since both ends of the text are included; empty text
        // has the single boundary 0.
        EXPECT_EQ(forward.size(), c.codes.size() + 1) << c.what;
        EXPECT_EQ(std::vector<std::size_t>(backward.rbegin(), backward.rend()), forward) << c.what;
    }
    // A position past the end is treated as the end, here 2.
    EXPECT_EQ(GlyphSet_UIA::nextCharacter("ab", 7), 2u);
    EXPECT_EQ(GlyphSet_UIA::previousCharacter("ab", 7), 1u);
}

TEST(GlyphSet, MeasureFitAndDraw)
{
    const GlyphSet_UIA set = sixWide();
    EXPECT_EQ(set.measure("abcdef"), 36);
    EXPECT_EQ(set.measure("\xc3\xa9"), 6) << "one character, two bytes";
    EXPECT_EQ(set.fit("abcdef", 36), GlyphSet_UIA::decode("abcdef"));
    // Six characters need 36 pixels. At 35 there is room for five, and three of those go to the
    // dots.
    EXPECT_EQ(set.fit("abcdef", 35), GlyphSet_UIA::decode("ab..."));
    EXPECT_EQ(set.fit("abcdef", 18), GlyphSet_UIA::decode("..."));
    EXPECT_EQ(set.fit("abcdef", 10), std::vector<std::uint8_t>{}) << "not even the dots fit";

    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(20, 4, true));
    picture.fillRect(0, 0, 20, 4, 0xFF000000);
    EXPECT_EQ(set.draw(picture, 2, 1, "ab", 0xFFFFFFFF), 12);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
        {
            // A glyph of this set inks one pixel, one column right of its pen position: from 2
            // that is x = 3, and six further on x = 9.
            const bool ink = y == 1 && (x == 3 || x == 9);
            EXPECT_EQ(picture.getPixels()[y * 20 + x], ink ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    // The clip holds.
    picture.fillRect(0, 0, 20, 4, 0xFF000000);
    picture.setClipRect(Rect{0, 0, 5, 4});
    set.draw(picture, 2, 1, "ab", 0xFFFFFFFF);
    // The clip ends before x = 5, so the first glyph's pixel stays and the second one's goes.
    EXPECT_EQ(picture.getPixels()[20 + 3], 0xFFFFFFFFu);
    EXPECT_EQ(picture.getPixels()[20 + 9], 0xFF000000u);
}

TEST(GlyphSet, AnEmptySetDrawsNothingAndMeasuresNothing)
{
    const GlyphSet_UIA set;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.measure("abc"), 0);
    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(4, 4, true));
    EXPECT_EQ(set.draw(picture, 0, 0, "abc", 0xFFFFFFFF), 0);
}

} // namespace
