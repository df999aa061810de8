/*
 * Builds glyph sheets in memory and checks how the font splits them into 256 glyphs, measures text
 * and draws it. A first row with exactly 256 non-zero pixels gives the glyph widths and is not
 * drawn; otherwise the sheet is divided evenly and every row belongs to the glyphs. Sheet pixels
 * encode their own position, so a drawing test can tell a wrong glyph, column or row from the
 * right one. A font has to be built from its sheet before it is measured or drawn.
 */
#include "PictureFont_KGL.h"

#include "GDI/Picture_UIA.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace
{

// As a glyph pixel this would be glyph 16, column 16, row 16. The sheets here are at most 6 rows
// high, so no glyph pixel equals it.
constexpr std::uint32_t background = 0xFF101010u;

// Every glyph pixel names itself: glyph, column within the glyph and glyph
// row (counted from the first glyph row, below a marker row if any).
std::uint32_t glyphPixel(int glyph, int column, int row)
{
    // Glyph 'B' (66), column 1, row 2 gives 0xFF420102. Each field has eight bits, so columns and
    // rows must stay below 256 to remain distinct.
    return 0xFF000000u | (static_cast<std::uint32_t>(glyph) << 16) | (static_cast<std::uint32_t>(column) << 8) |
           static_cast<std::uint32_t>(row);
}

// A sheet of 256 glyphs of the given widths, glyphHeight rows each, with a
// marker row above them when markers is set. extra columns follow the last
// glyph (they belong to it in a marker font).
void makeSheet(Picture_UIA& p, const std::vector<int>& widths, int glyphHeight, bool markers, int extra = 0)
{
    const int total = std::accumulate(widths.begin(), widths.end(), 0) + extra;
    const int top = markers ? 1 : 0;
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(p.allocate(static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(glyphHeight + top), true));
    std::uint32_t* px = p.getPixels();
    // Marks are counted as non-zero pixels, so the rest of the marker row has to be zero.
    std::fill(px, px + total * (glyphHeight + top), 0u);
    int x = 0;
    for (int g = 0; g < 256; ++g)
    {
        const int w = widths[static_cast<std::size_t>(g)] + (g == 255 ? extra : 0);
        // The mark sits on the glyph's first column. Widths must be at least 1 here: a glyph of
        // width 0 would share its mark with the next one and leave fewer than 256.
        if (markers)
            px[x] = 0xFFFFFFFFu;
        for (int c = 0; c < w; ++c)
            for (int r = 0; r < glyphHeight; ++r)
                px[(r + top) * total + x + c] = glyphPixel(g, c, r);
        x += w;
    }
}

std::vector<int> uniform(int w) { return std::vector<int>(256, w); }

// Glyph g is 1 + g % 4 wide.
std::vector<int> varied()
{
    std::vector<int> w(256);
    // Widths run 1, 2, 3, 4 and repeat, 640 columns in all. Neighbours differ, so an offset that
    // is wrong by one glyph shows up.
    for (int g = 0; g < 256; ++g)
        w[static_cast<std::size_t>(g)] = 1 + g % 4;
    return w;
}

TEST(PictureFontTest, FixedWidthWithoutMarkerRow)
{
    struct Case
    {
        std::uint32_t pictureWidth;
        std::uint32_t firstRowMarks; // non-zero pixels in row 0
        std::int32_t glyphWidth;
    };
    // The width is the picture width divided by 256, rounded down: 2559 gives 9 and 255 gives 0.
    // With 255 or 257 marks the first row still counts as a glyph row, so the height stays 7.
    const Case cases[] = {
        {2560, 0, 10},   // the common sheet
        {2560, 255, 10}, // one marker short
        {2560, 257, 10}, // one too many
        {2559, 0, 9},    // truncated division
        {255, 0, 0},     // too narrow for a column per glyph
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pictureWidth * 1000 + c.firstRowMarks);
        Picture_UIA p;
        ASSERT_TRUE(p.allocate(c.pictureWidth, 7, true));
        std::fill(p.getPixels(), p.getPixels() + c.pictureWidth * 7, 0u);
        // Steps of 3 keep the marks apart: the 257th lands on column 768, well inside 2560, so
        // none overwrites another and the count is exact.
        for (std::uint32_t i = 0; i < c.firstRowMarks; ++i)
            p.getPixels()[i * 3 % c.pictureWidth] = 1;
        PictureFont_KGL f;
        EXPECT_TRUE(f.build(&p));
        EXPECT_TRUE(f.isFixedWidth());
        EXPECT_EQ(f.height(), 7);
        for (int g : {0, 1, 65, 255})
        {
            EXPECT_EQ(f.glyphWidth(static_cast<std::uint8_t>(g)), c.glyphWidth);
            EXPECT_EQ(f.glyphOffset(static_cast<std::uint8_t>(g)), g * c.glyphWidth);
        }
    }
}

TEST(PictureFontTest, MarkerRowGivesWidthsAndDropsOneRow)
{
    Picture_UIA p;
    makeSheet(p, varied(), 5, true, 3);
    PictureFont_KGL f;
    EXPECT_TRUE(f.build(&p));
    EXPECT_FALSE(f.isFixedWidth());
    EXPECT_EQ(f.height(), 5);
    int x = 0;
    for (int g = 0; g < 256; ++g)
    {
        // Glyph 255 starts at column 636 and is 4 + 3 = 7 wide.
        const int w = 1 + g % 4 + (g == 255 ? 3 : 0); // the last glyph runs to the right edge
        EXPECT_EQ(f.glyphOffset(static_cast<std::uint8_t>(g)), x) << g;
        EXPECT_EQ(f.glyphWidth(static_cast<std::uint8_t>(g)), w) << g;
        x += w;
    }
}

TEST(PictureFontTest, RebuildAndNoPicture)
{
    PictureFont_KGL f;
    EXPECT_EQ(f.height(), 0);
    EXPECT_EQ(f.textWidth("abc", -1), 0);
    Picture_UIA marked;
    makeSheet(marked, varied(), 4, true);
    f.build(&marked);
    Picture_UIA fixed;
    // Row 0 holds 768 non-zero glyph pixels, not 256, so it is not taken for a marker row.
    makeSheet(fixed, uniform(3), 6, false);
    f.build(&fixed); // the marker layout must not linger
    EXPECT_TRUE(f.isFixedWidth());
    // The marked sheet gave 'A' (65) a width of 1 + 65 % 4 = 2, so 3 can only come from the new
    // sheet.
    EXPECT_EQ(f.glyphWidth('A'), 3);
    EXPECT_EQ(f.height(), 6);
    // Building from null succeeds and empties the font, which then measures 0.
    EXPECT_TRUE(f.build(nullptr));
    EXPECT_EQ(f.height(), 0);
    EXPECT_EQ(f.textWidth("abc", -1), 0);
    Picture_UIA target;
    ASSERT_TRUE(target.allocate(4, 4, true));
    std::fill(target.getPixels(), target.getPixels() + 16, background);
    // Repeat is on, so a font without a picture must also end the tiling without writing a pixel.
    f.draw(target, 0, 0, 0, 0, 4, 4, "abc", true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(target.getPixels()[i], background);
}

class MeasureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<int> w = uniform(2);
        w['A'] = 4;
        w['B'] = 6;
        w['C'] = 1;
        w[0xE9] = 5; // a byte above 127 must index as unsigned
        makeSheet(sheet, w, 3, true);
        font.build(&sheet);
    }
    // Declared before the font, so it is destroyed after it; the font is built from its address.
    Picture_UIA sheet;
    PictureFont_KGL font;
};

TEST_F(MeasureTest, TextWidth)
{
    struct Case
    {
        const char* text;
        std::int32_t maxChars;
        std::int32_t expected;
    };
    // A limit of -1 measures the whole text and 0 measures nothing. A limit of 50 stops at the end
    // of the string, and "ABC" limited to 2 is 4 + 6 = 10.
    const Case cases[] = {
        {"ABC", -1, 11}, {"ABC", 0, 0},  {"ABC", 1, 4},   {"ABC", 2, 10}, {"ABC", 3, 11},
        {"ABC", 50, 11}, {"", -1, 0},    {"\xE9", -1, 5}, {"A\xE9", 2, 9}, {nullptr, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font.textWidth(c.text, c.maxChars), c.expected) << (c.text ? c.text : "null") << " " << c.maxChars;
}

TEST_F(MeasureTest, IndexAtNearestBoundary)
{
    // "AB": A covers 0..3, B covers 4..9.
    struct Case
    {
        std::int32_t x;
        std::int32_t expected;
    };
    // The result is a position between characters, here 0, 1 or 2 at x 0, 4 and 10. Anything left
    // of the text gives 0 and anything right of it gives the text's length.
    const Case cases[] = {
        {-5, 0}, {0, 0}, {1, 0}, {2, 0}, // 2 is as near to 0 as to 4: the left boundary wins
        {3, 1},                          // three quarters into A
        {4, 1}, {6, 1}, {7, 1},          // 7 is the middle of B
        {8, 2}, {9, 2}, {10, 2}, {500, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font.indexAt("AB", c.x), c.expected) << c.x;
    EXPECT_EQ(font.indexAt("", 10), 0);
}

// What one draw call must leave in the target: runs of glyph columns.
struct GlyphRun
{
    // May lie outside the picture; check leaves out the pixels that do not fit.
    int targetX;
    int glyph;
    // Above 0 when scrolling has pushed the glyph's first columns out of the box.
    int firstColumn;
    int columns;
};

struct DrawCase
{
    const char* name;
    const char* text;
    // x and y place the box, the clip sizes give its extent from there, and the offsets move the
    // text inside it. With x 1 and clip width 6 the box covers columns 1 to 6.
    int x, y, offsetX, offsetY, clipWidth, clipHeight;
    bool repeat;
    int destY;     // first target row written
    int sourceRow; // glyph row drawn there
    int rows;
    std::vector<GlyphRun> runs;
};

// A marker font: glyphs 'A' 3, 'B' 2, 'C' 4 columns, the rest 2;
// every glyph 4 rows high under the marker row.
class DrawTest : public ::testing::Test
{
protected:
    static constexpr int W = 24;
    static constexpr int H = 10;

    void SetUp() override
    {
        std::vector<int> w = uniform(2);
        w['A'] = 3;
        w['B'] = 2;
        w['C'] = 4;
        makeSheet(sheet, w, 4, true);
        font.build(&sheet);
        ASSERT_TRUE(target.allocate(W, H, true));
    }

    // Works out the whole target picture from the runs and compares every pixel, so a stray write
    // outside the text fails as well as a wrong glyph.
    void check(const DrawCase& c)
    {
        SCOPED_TRACE(c.name);
        // The target is shared by all cases, so the previous drawing has to be wiped first.
        std::fill(target.getPixels(), target.getPixels() + W * H, background);
        std::vector<std::uint32_t> expected(W * H, background);
        for (const GlyphRun& r : c.runs)
            for (int col = 0; col < r.columns; ++col)
                for (int row = 0; row < c.rows; ++row)
                {
                    const int tx = r.targetX + col;
                    const int ty = c.destY + row;
                    // With x -2 and y -1, columns 0 and 1 of 'A' and the top glyph row fall
                    // outside. Only column 2 of 'A' remains, at x 0, starting with glyph row 1.
                    if (tx >= 0 && tx < W && ty >= 0 && ty < H)
                        expected[static_cast<std::size_t>(ty * W + tx)] =
                            glyphPixel(r.glyph, r.firstColumn + col, c.sourceRow + row);
                }
        font.draw(target, c.x, c.y, c.offsetX, c.offsetY, c.clipWidth, c.clipHeight, c.text, c.repeat);
        for (int i = 0; i < W * H; ++i)
            ASSERT_EQ(target.getPixels()[i], expected[static_cast<std::size_t>(i)])
                << "pixel (" << i % W << ", " << i / W << ")";
    }

    Picture_UIA sheet;
    PictureFont_KGL font;
    Picture_UIA target;
};

TEST_F(DrawTest, ExactPixels)
{
    // Scrolling by -4 from x 4 hides all 3 columns of 'A' and the first of 'B', so column 1 of 'B'
    // lands on x 4. Scrolling up by 1 drops glyph row 0 and still starts at the box's top. In the
    // repeat case "AB" is 5 wide and starts at 1, 6 and 11; the box ends before 13, which leaves
    // two columns of the third 'A'. Moved down by 2 in a box 5 high, the text has only 3 rows
    // left.
    const DrawCase cases[] = {
        {"plain", "ABC", 2, 3, 0, 0, 20, 6, false, 3, 0, 4, {{2, 'A', 0, 3}, {5, 'B', 0, 2}, {7, 'C', 0, 4}}},
        {"offset right", "AB", 2, 3, 3, 0, 20, 6, false, 3, 0, 4, {{5, 'A', 0, 3}, {8, 'B', 0, 2}}},
        {"clip cuts the last glyph", "ABC", 1, 0, 0, 0, 6, 4, false, 0, 0, 4,
         {{1, 'A', 0, 3}, {4, 'B', 0, 2}, {6, 'C', 0, 1}}},
        {"glyph starting at the clip width is left out", "ABC", 1, 0, 0, 0, 5, 4, false, 0, 0, 4,
         {{1, 'A', 0, 3}, {4, 'B', 0, 2}}},
        {"scrolled left", "ABC", 4, 1, -2, 0, 20, 4, false, 1, 0, 4,
         {{4, 'A', 2, 1}, {5, 'B', 0, 2}, {7, 'C', 0, 4}}},
        {"scrolled past the first glyph", "ABC", 4, 1, -4, 0, 20, 4, false, 1, 0, 4,
         {{4, 'B', 1, 1}, {5, 'C', 0, 4}}},
        {"scrolled glyph wider than the clip", "C", 4, 1, -1, 0, 2, 4, false, 1, 0, 4, {{4, 'C', 1, 2}}},
        {"scrolled up", "AB", 0, 2, 0, -1, 20, 8, false, 2, 1, 3, {{0, 'A', 0, 3}, {3, 'B', 0, 2}}},
        {"moved down inside a tall box keeps every row", "AB", 0, 2, 0, 2, 20, 8, false, 4, 0, 4,
         {{0, 'A', 0, 3}, {3, 'B', 0, 2}}},
        {"moved down, cut by the box's bottom", "AB", 0, 2, 0, 2, 20, 5, false, 4, 0, 3,
         {{0, 'A', 0, 3}, {3, 'B', 0, 2}}},
        {"row count capped by the clip", "A", 0, 0, 0, 0, 20, 2, false, 0, 0, 2, {{0, 'A', 0, 3}}},
        {"nothing when scrolled out of sight", "A", 0, 0, 0, -4, 20, 8, false, 0, 0, 0, {}},
        {"nothing with a zero clip height", "A", 0, 0, 0, 0, 20, 0, false, 0, 0, 0, {}},
        {"repeat tiles to the clip width", "AB", 1, 0, 0, 0, 12, 4, true, 0, 0, 4,
         {{1, 'A', 0, 3}, {4, 'B', 0, 2}, {6, 'A', 0, 3}, {9, 'B', 0, 2}, {11, 'A', 0, 2}}},
        {"empty text with repeat ends", "", 0, 0, 0, 0, 20, 4, true, 0, 0, 4, {}},
        {"negative target position is clipped by the picture", "ABC", -2, -1, 0, 0, 20, 8, false, -1, 0, 4,
         {{-2, 'A', 0, 3}, {1, 'B', 0, 2}, {3, 'C', 0, 4}}},
        {"past the right edge of the picture", "CCC", 18, 0, 0, 0, 20, 4, false, 0, 0, 4,
         {{18, 'C', 0, 4}, {22, 'C', 0, 4}, {26, 'C', 0, 4}}},
    };
    for (const DrawCase& c : cases)
        check(c);
}

TEST_F(DrawTest, NullTextDrawsNothing)
{
    // Repeat is on, so null text must end the tiling as empty text does.
    check({"null text", nullptr, 0, 0, 0, 0, 20, 4, true, 0, 0, 0, {}});
}

TEST(PictureFontTest, FixedWidthDrawUsesEveryRow)
{
    Picture_UIA sheet;
    makeSheet(sheet, uniform(3), 2, false);
    PictureFont_KGL f;
    f.build(&sheet);
    Picture_UIA target;
    ASSERT_TRUE(target.allocate(8, 4, true));
    std::fill(target.getPixels(), target.getPixels() + 32, background);
    // The box covers columns 1 to 5: three for 'A', then two of the three for 'B'. Its height of 4
    // exceeds the glyphs' 2 rows, and the rows below them stay untouched.
    f.draw(target, 1, 1, 0, 0, 5, 4, "AB", false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            std::uint32_t expected = background;
            if (y >= 1 && y <= 2 && x >= 1 && x <= 3)
                expected = glyphPixel('A', x - 1, y - 1);
            else if (y >= 1 && y <= 2 && x >= 4 && x <= 5)
                expected = glyphPixel('B', x - 4, y - 1);
            EXPECT_EQ(target.getPixels()[y * 8 + x], expected) << x << ", " << y;
        }
}

TEST(PictureFontTest, RepeatOfZeroWidthGlyphsEnds)
{
    Picture_UIA sheet;
    // 200 / 256 rounds down to 0, and the 200 non-zero pixels in row 0 are too few for a marker
    // row.
    makeSheet(sheet, uniform(0), 3, false, 200); // 200 columns: every glyph 0 wide
    PictureFont_KGL f;
    f.build(&sheet);
    ASSERT_EQ(f.glyphWidth('Z'), 0);
    Picture_UIA target;
    ASSERT_TRUE(target.allocate(4, 4, true));
    std::fill(target.getPixels(), target.getPixels() + 16, background);
    // Text without width never advances towards the clip width, so tiling needs another way to
    // end; a draw that lacks one hangs here.
    f.draw(target, 0, 0, 0, 0, 4, 4, "ZZ", true);
    // The same with text scrolled left, where skipping glyphs never uses up the 3 hidden columns.
    f.draw(target, 0, 0, -3, 0, 4, 4, "ZZ", true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(target.getPixels()[i], background);
}

TEST(PictureFontTest, GlyphsWithAlphaBlend)
{
    Picture_UIA sheet;
    ASSERT_TRUE(sheet.allocate(512, 1, true));
    // Glyph 'A': a transparent and an opaque pixel; all others transparent.
    std::fill(sheet.getPixels(), sheet.getPixels() + 512, 0u);
    // 512 / 256 makes each glyph 2 wide, so this is column 65 * 2 + 1 = 131, the right half of
    // 'A'.
    sheet.getPixels()['A' * 2 + 1] = 0xFF204060u;
    sheet.setAlpha(true);
    PictureFont_KGL f;
    f.build(&sheet);
    ASSERT_TRUE(f.isFixedWidth());
    Picture_UIA target;
    ASSERT_TRUE(target.allocate(4, 1, true));
    std::fill(target.getPixels(), target.getPixels() + 4, 0xFFFFFFFFu);
    f.draw(target, 1, 0, 0, 0, 4, 1, "A", false);
    // Alpha 0 leaves the target alone; alpha 255 gives the glyph pixel.
    EXPECT_EQ(target.getPixels()[0], 0xFFFFFFFFu);
    // The glyph's left column covers this pixel, but its alpha is 0, so the white stays. Pixels 0
    // and 3 lie outside the glyph.
    EXPECT_EQ(target.getPixels()[1], 0xFFFFFFFFu);
    EXPECT_EQ(target.getPixels()[2], 0xFF204060u);
    EXPECT_EQ(target.getPixels()[3], 0xFFFFFFFFu);
}

} // namespace
