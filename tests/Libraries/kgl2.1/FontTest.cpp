/*
 * Checks how a font reads its ten-word record and how it then measures and draws text, alt text
 * and the caret. The read tests turn words into bytes with record, pass them through a memory
 * stream with readInto and compare the settings with expectSample. The drawing tests share a
 * fixture with a one-colour glyph sheet and a small cleared target, so that pixels can be compared
 * with positions worked out by hand. Reading a record drops glyphs that were set at run time, so a
 * drawing test that needs both reads first and sets the picture afterwards.
 */
#include "Font_KGL.h"

#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// An FNT record as the resource compiler lays it out.
std::vector<std::uint8_t> record(const std::vector<std::uint32_t>& words, bool bigEndian)
{
    std::vector<std::uint8_t> b;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
        {
            // The word 17 becomes 00 00 00 11 in big-endian order, where i = 0 shifts by 24, and
            // 11 00 00 00 in little-endian order, where i = 0 shifts by 0.
            const int shift = bigEndian ? (3 - i) * 8 : i * 8;
            b.push_back(static_cast<std::uint8_t>(w >> shift));
        }
    return b;
}

// Words 0, 2, 4 and 6 are versions. The others are the kind, the three picture ids and the two
// colours; ten words make 40 bytes.
const std::vector<std::uint32_t> sampleWords = {1, 0, 1, 17, 1, 18, 1, 19, 0xFF203040u, 0xFF00FF00u};

bool readInto(Font_KGL& f, const std::vector<std::uint8_t>& data, std::uint32_t byteOrder)
{
    MemoryStream_GP s;
    // This has to be EXPECT_TRUE: gtest's ASSERT macros return without a value and do not compile
    // in a function that returns bool.
    EXPECT_TRUE(s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size())));
    s.setByteOrder(byteOrder);
    return f.read(s);
}

void expectSample(const Font_KGL& f)
{
    EXPECT_EQ(f.getKind(), 0u);
    EXPECT_EQ(f.getGlyphPictureId(), 17u);
    EXPECT_EQ(f.getAltGlyphPictureId(), 18u);
    EXPECT_EQ(f.getCaretPictureId(), 19u);
    EXPECT_EQ(f.getBackgroundColour(), 0xFF203040u);
    EXPECT_EQ(f.getCaretColour(), 0xFF00FF00u);
}

TEST(FontTest, Defaults)
{
    Font_KGL f;
    EXPECT_EQ(f.getKind(), 0u);
    EXPECT_EQ(f.getGlyphPictureId(), 0u);
    EXPECT_EQ(f.getBackgroundColour(), 0xFFFFFFFFu);
    EXPECT_EQ(f.getCaretColour(), 0xFF000000u);
    EXPECT_EQ(f.height(), 0);
    EXPECT_EQ(f.textWidth("abc", -1), 0);
    EXPECT_EQ(f.indexAt("abc", 5), 0);
}

TEST(FontTest, ReadsRecordInEitherByteOrder)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        Font_KGL f;
        EXPECT_TRUE(readInto(f, record(sampleWords, big), big ? Stream_GP::kBigEndian : Stream_GP::kLittleEndian));
        expectSample(f);
    }
    // Version words are not looked at.
    std::vector<std::uint32_t> odd = sampleWords;
    odd[0] = 77;
    odd[2] = odd[4] = odd[6] = 0xFFFFFFFFu;
    Font_KGL f;
    EXPECT_TRUE(readInto(f, record(odd, false), Stream_GP::kLittleEndian));
    expectSample(f);
}

TEST(FontTest, ShortRecordFailsAndKeepsSettings)
{
    const std::vector<std::uint8_t> full = record(sampleWords, false);
    // Every setting differs from the sample, so a read that stored values before it had the whole
    // record would be caught by expectSample.
    const std::vector<std::uint32_t> other = {1, 1, 1, 5, 1, 6, 1, 7, 1, 2};
    // The cuts leave nothing, part of the first word, one word, five words, all but the last
    // colour, and all but the last of the 40 bytes.
    for (std::size_t n : {0u, 3u, 4u, 20u, 36u, 39u})
    {
        SCOPED_TRACE(n);
        Font_KGL f;
        ASSERT_TRUE(readInto(f, full, Stream_GP::kLittleEndian));
        std::vector<std::uint8_t> cut = record(other, false);
        cut.resize(n);
        EXPECT_FALSE(readInto(f, cut, Stream_GP::kLittleEndian));
        expectSample(f);
    }
}

TEST(FontTest, ReadFromClosedStreamFails)
{
    Font_KGL f;
    MemoryStream_GP s;
    EXPECT_FALSE(f.read(s));
    EXPECT_EQ(f.getCaretColour(), 0xFF000000u);
}

class FontDrawTest : public ::testing::Test
{
protected:
    static constexpr int W = 12;
    static constexpr int H = 6;
    static constexpr std::uint32_t background = 0xFF101010u;
    static constexpr std::uint32_t ink = 0xFF0000FFu;

    // Fixed-width sheet: every glyph 2 x 3, all ink.
    void SetUp() override
    {
        ASSERT_TRUE(sheet.allocate(512, 3, true));
        std::fill(sheet.getPixels(), sheet.getPixels() + 512 * 3, ink);
        ASSERT_TRUE(target.allocate(W, H, true));
        std::fill(target.getPixels(), target.getPixels() + W * H, background);
    }

    // Rows are W pixels long, so (3, 1) is pixel 15. The caller keeps x below W and y below H.
    std::uint32_t at(int x, int y) const { return target.getPixels()[y * W + x]; }

    Picture_UIA sheet;
    Picture_UIA target;
};

TEST_F(FontDrawTest, RunTimeGlyphsMeasureAndDraw)
{
    Font_KGL f;
    EXPECT_TRUE(f.setGlyphPicture(&sheet));
    EXPECT_EQ(f.height(), 3);
    EXPECT_EQ(f.textWidth("abc", -1), 6);
    EXPECT_EQ(f.textWidth("abc", 1), 2);
    // At 2 pixels a glyph, x = 3 lies in the second one, index 1. A point past the end gives the
    // length of the text.
    EXPECT_EQ(f.indexAt("abc", 3), 1);
    EXPECT_EQ(f.indexAt("abc", 99), 3);
    // Three glyphs are 6 wide and would cover x 1 to 6, but the box is 5 wide and cuts the last
    // column. The sheet's height of 3 gives y 1 to 3.
    f.drawText(target, 1, 1, 0, 0, 5, 6, "abc", false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(at(x, y), (x >= 1 && x < 6 && y >= 1 && y < 4) ? ink : background) << x << ", " << y;
}

TEST_F(FontDrawTest, AltTextWithoutAltGlyphsFillsTheBox)
{
    Font_KGL f;
    ASSERT_TRUE(readInto(f, record({1, 0, 1, 0, 1, 0, 1, 0, 0xFFAA0000u, 0xFF00FF00u}, false), 1));
    f.drawAltText(target, 1, 0, 0, 0, 5, 4, "a", false); // no glyphs: nothing at all
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(target.getPixels()[i], background);
    ASSERT_TRUE(f.setGlyphPicture(&sheet));
    // The box starts at (x + offsetX, y + offsetY); the glyphs go over it.
    f.drawAltText(target, 1, 0, 2, 1, 5, 4, "a", false);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            // The box runs from (1 + 2, 0 + 1) = (3, 1) to (8, 5), and the single 2 x 3 glyph
            // covers (3, 1) to (5, 4). Ink is tested last because the glyph is drawn over the
            // fill.
            std::uint32_t expected = background;
            if (x >= 3 && x < 8 && y >= 1 && y < 5)
                expected = 0xFFAA0000u;
            if (x >= 3 && x < 5 && y >= 1 && y < 4) // the glyph's rows that fit the clip box below offsetY
                expected = ink;
            EXPECT_EQ(at(x, y), expected) << x << ", " << y;
        }
}

TEST_F(FontDrawTest, CaretLineIsGlyphHeightInCaretColour)
{
    Font_KGL f;
    ASSERT_TRUE(readInto(f, record({1, 0, 1, 0, 1, 0, 1, 0, 0xFFAA0000u, 0xFF00FF00u}, false), 1));
    ASSERT_TRUE(f.setGlyphPicture(&sheet));
    // The caret is one column at x = 4. Its height comes from the sheet, so it covers rows 2 to 4.
    f.drawCaret(target, 4, 2);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(at(x, y), (x == 4 && y >= 2 && y < 5) ? 0xFF00FF00u : background) << x << ", " << y;
}

TEST_F(FontDrawTest, OtherKindMeasuresAndDrawsNothing)
{
    Font_KGL f;
    ASSERT_TRUE(readInto(f, record({1, 1, 1, 3, 1, 0, 1, 0, 0xFFFFFFFFu, 0xFF000000u}, false), 1));
    EXPECT_EQ(f.getKind(), 1u);
    EXPECT_EQ(f.getGlyphs(), nullptr);
    EXPECT_EQ(f.height(), 0);
    EXPECT_EQ(f.textWidth("abc", -1), 0);
    EXPECT_EQ(f.indexAt("abc", 4), 0);
    f.drawText(target, 0, 0, 0, 0, W, H, "abc", true);
    f.drawAltText(target, 0, 0, 0, 0, W, H, "abc", true);
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(target.getPixels()[i], background);
}

TEST_F(FontDrawTest, ReadReleasesGlyphs)
{
    Font_KGL f;
    ASSERT_TRUE(f.setGlyphPicture(&sheet));
    ASSERT_NE(f.getGlyphs(), nullptr);
    EXPECT_TRUE(readInto(f, record(sampleWords, false), 1));
    EXPECT_EQ(f.getGlyphs(), nullptr);
    EXPECT_EQ(f.height(), 0);
}

} // namespace
