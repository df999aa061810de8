/*
 * Checks the artwork tool's output by feeding it back to the toolkit classes that read it: encoded
 * pictures, maps and fonts are loaded again and compared, and form descriptions are parsed and
 * their controls inspected. Damaged data and faulty descriptions are tried as well, with the
 * outcome or the start of the message fixed for each. The last tests go over the library's own
 * descriptions and measure their texts with the renderer. Tests that build forms first set up the
 * region pool; fonts and descriptions come from the folders OSTRUNE_FONT_DIR and OSTRUNE_FORM_DIR.
 */
#include "Canvas.h"
#include "PanelBackground.h"
#include "TextRenderer.h"
#include "Theme.h"
#include "FormDescription.h"
#include "GlyphStrips.h"
#include "Pictures.h"
#include "ResourceFiles.h"
#include "TgaFile.h"

#include "Common/Region_GP.h"
#include "Control_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/TextPanelControl_KGL.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Font_KGL.h"
#include "FontManager_KGL.h"
#include "Form_KGL.h"
#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "PictureManager_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using artwork::Bytes;

// Holds the region pool open for one test. It has to be the first local of a test that makes
// forms: locals end in reverse order, so the forms are gone before the pool closes.
struct RegionPool
{
    RegionPool() { Region_GP::initPool(); }
    ~RegionPool() { Region_GP::exitPool(); }
};

// A stream over bytes the test keeps alive.
struct Reader
{
    // The byte order is a parameter so that a test can also read good data the wrong way round.
    explicit Reader(const Bytes& data, std::uint32_t byteOrder = Stream_GP::kLittleEndian)
    {
        stream.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
        stream.setByteOrder(byteOrder);
    }
    MemoryStream_GP stream;
};

// Five by three, so that swapped sides would show. The pixels mix full, partial and zero alpha;
// 0x0000FF00 has colour under zero alpha, so a path that drops or scales the colour of transparent
// pixels would be caught.
std::unique_ptr<Picture_UIA> samplePicture()
{
    auto p = std::make_unique<Picture_UIA>();
    p->allocate(5, 3, true);
    const std::uint32_t pixels[15] = {0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x0000FF00u, 0xFF0000FFu,
                                      0x01020304u, 0xFE102030u, 0x7F7F7F7Fu, 0xFF123456u, 0x00000000u,
                                      0xFFABCDEFu, 0x80808080u, 0xFF00FF00u, 0xC0C0C0C0u, 0xFF010101u};
    std::copy(pixels, pixels + 15, p->getPixels());
    return p;
}

// The header bytes are checked by hand and the rest through loadTGA(), so an error made alike in
// writer and reader would still show in the header.
TEST(TgaFileTest, RoundTripKeepsEveryPixelAndFindsTheAlpha)
{
    const auto picture = samplePicture();
    const Bytes data = artwork::encodeTga(*picture);
    // The header and 15 pixels of 4 bytes: 18 + 60 = 78.
    ASSERT_EQ(data.size(), 18u + 15 * 4);
    EXPECT_EQ(data[2], 2) << "uncompressed true colour";
    EXPECT_EQ(data[16], 32);
    EXPECT_EQ(data[17], 0x28) << "top-left origin, eight alpha bits";
    Picture_UIA back;
    Reader r(data);
    ASSERT_TRUE(back.loadTGA(r.stream, 0, true));
    ASSERT_EQ(back.getWidth(), 5u);
    ASSERT_EQ(back.getHeight(), 3u);
    EXPECT_TRUE(std::equal(back.getPixels(), back.getPixels() + 15, picture->getPixels()));
    EXPECT_TRUE(back.getAlpha());

    // The counterpart with alpha 0xFF in each pixel, loaded with the same arguments: the alpha
    // property has to follow from the pixels and not from the header, which declares alpha bits in
    // both files.
    Picture_UIA opaque;
    opaque.allocate(2, 2, true);
    std::fill(opaque.getPixels(), opaque.getPixels() + 4, 0xFF204060u);
    Picture_UIA opaqueBack;
    const Bytes opaqueData = artwork::encodeTga(opaque);
    Reader r2(opaqueData);
    ASSERT_TRUE(opaqueBack.loadTGA(r2.stream, 0, true));
    EXPECT_FALSE(opaqueBack.getAlpha());
}

// Each case starts from a valid file with one thing spoilt, and is loaded into a picture that
// already has a size, so that a refusal that comes too late can be told from an early one.
TEST(TgaFileTest, BadDataFailsWithoutReadingPastTheEnd)
{
    const Bytes good = artwork::encodeTga(*samplePicture());
    struct Case
    {
        const char* what;
        Bytes data;
        bool sizeKept; // refused before anything is allocated
    };
    // The header asks for about 17 billion bytes of pixels while 10 are there. The reader has to
    // compare the size with the data before it allocates.
    Bytes huge = good;
    huge.resize(18 + 10);
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF; // 65535 x 65535
    // Byte 16 holds the bits per pixel. For this case only the refusal is checked, not whether the
    // old size survives.
    Bytes depth = good;
    depth[16] = 8;
    const std::vector<Case> cases = {
        {"empty", {}, true},
        {"cut in the header", Bytes(good.begin(), good.begin() + 17), true},
        {"cut in the pixels", Bytes(good.begin(), good.end() - 1), true},
        {"huge size, short data", huge, true},
        {"an unknown depth", depth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture_UIA p;
        // 7 x 7 differs from the sample's 5 x 3, so a size taken over from the file would be
        // noticed.
        p.allocate(7, 7, true);
        Reader r(c.data);
        EXPECT_FALSE(p.loadTGA(r.stream, 0, true));
        if (c.sizeKept) {
            EXPECT_EQ(p.getWidth(), 7u);
            EXPECT_EQ(p.getHeight(), 7u);
        }
    }
    // Read in the other byte order the size becomes 1280 x 768, which the
    // data cannot hold: refused before anything is allocated.
    Picture_UIA swapped;
    swapped.allocate(7, 7, true);
    // The sides are stored as 05 00 and 03 00; read high byte first they are 0x0500 = 1280 and
    // 0x0300 = 768.
    Reader r(good, Stream_GP::kBigEndian);
    EXPECT_FALSE(swapped.loadTGA(r.stream, 0, false));
    EXPECT_EQ(swapped.getWidth(), 7u);
}

// Goes through the whole list of specs, so a new picture is covered as soon as it is listed. Each
// is rendered twice, because the tool's output has to be the same on every run.
TEST(PicturesTest, EverySpecRendersWithItsPropertiesTheSameEachTime)
{
    const artwork::DrawContext context{OSTRUNE_FONT_DIR};
    std::set<std::uint32_t> ids;
    for (const artwork::PictureSpec& spec : artwork::pictureSpecs()) {
        SCOPED_TRACE(spec.name);
        // insert() answers false in second for an id already present; two specs with one id would
        // also stop the tool itself.
        EXPECT_TRUE(ids.insert(spec.id).second) << "id " << spec.id << " twice";
        const auto a = artwork::renderPicture(spec, context);
        EXPECT_EQ(a->getFrameWidth(), static_cast<std::uint32_t>(spec.frameWidth));
        EXPECT_EQ(a->getFrameHeight(), static_cast<std::uint32_t>(spec.frameHeight));
        // The alpha property goes into the picture map, so it has to agree with what the pixels
        // hold.
        EXPECT_EQ(a->getAlpha(), artwork::hasTransparentPixels(*a));
        const auto b = artwork::renderPicture(spec, context);
        // Comparing the encoded bytes compares size and pixels in one step.
        EXPECT_EQ(artwork::encodeTga(*a), artwork::encodeTga(*b));
    }
}

// The modulation range strips together light exactly the part of the knob's
// track between the two ends.
TEST(PicturesTest, RangeStripsLightTheTrackBetweenLowAndHigh)
{
    const artwork::DrawContext context{OSTRUNE_FONT_DIR};
    // Answers a copy of the spec. An id no longer in the list throws and so fails the test,
    // instead of comparing the wrong picture.
    const auto find = [](std::uint32_t id) {
        for (const artwork::PictureSpec& s : artwork::pictureSpecs())
            if (s.id == id)
                return s;
        throw std::runtime_error("no picture");
    };
    const auto knob = artwork::renderPicture(find(112), context);
    const auto low = artwork::renderPicture(find(155), context);
    const auto high = artwork::renderPicture(find(1), context);
    ASSERT_EQ(low->getFrameCount(), 128u);
    ASSERT_EQ(high->getFrameCount(), 128u);
    // Draws the knob at its middle frame, lays one frame of each strip over it and counts the
    // amber pixels. The low strip's frame is the low end of the range; the high strip counts down
    // from the top, so its frame is 127 minus the high end.
    const auto amberPixels = [&](int lowFrame, int highFrame) {
        Picture_UIA target;
        target.allocate(40, 40, true);
        // Filled with the colour of theme::panel, which fails the amber test below and so adds
        // nothing to the count.
        std::fill(target.getPixels(), target.getPixels() + 1600, 0xFF3B4A52u);
        target.drawPictureFrame(0, 0, *knob, 64, nullptr);
        target.drawPictureFrame(0, 0, *low, static_cast<std::uint32_t>(lowFrame), nullptr);
        target.drawPictureFrame(0, 0, *high, static_cast<std::uint32_t>(highFrame), nullptr);
        int n = 0;
        for (int i = 0; i < 1600; ++i) {
            const std::uint32_t p = target.getPixels()[i];
            // Amber is high in red, fairly high in green and low in blue: 0xFBB728 passes all
            // three limits. The cyan of the value arc, 0x85E1E1, fails on red and on blue, so the
            // knob's own lit arc is not counted.
            n += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) < 0x80 ? 1 : 0;
        }
        return n;
    };
    // Both ends at 64: the high frame is 127 - 64 = 63.
    EXPECT_EQ(amberPixels(64, 127 - 64), 0) << "no depth: nothing lit";
    // From 0 to 64, as frame 63 of the high strip stands for 127 - 63 = 64. The next line leaves
    // the high end at 127, the full range.
    const int half = amberPixels(0, 63);
    const int full = amberPixels(0, 0);
    // The margins of 20 pixels ask for a clear difference without fixing the exact count, which
    // depends on how the edges are blended.
    EXPECT_GT(half, 20);
    EXPECT_GT(full, half + 20);
    EXPECT_EQ(amberPixels(127, 0), 0) << "the low end at the top shows nothing";
}

// The top row of a strip carries marks that part the glyphs, one for each byte value. The font is
// built from the strip alone, so its widths show whether the marks were set in the right columns.
TEST(GlyphStripTest, MarkerRowHoldsExactly256MarksAndGivesTheAdvances)
{
    const auto strip = artwork::renderGlyphStrip(std::string(OSTRUNE_FONT_DIR) + "/DejaVuSans.ttf", 11, 0xFFE8EEF0u);
    int marks = 0;
    // In the top row any pixel that is not zero is a mark.
    for (std::uint32_t x = 0; x < strip->getWidth(); ++x)
        marks += strip->getPixels()[x] != 0 ? 1 : 0;
    EXPECT_EQ(marks, 256);
    EXPECT_TRUE(strip->getAlpha());
    PictureFont_KGL font;
    font.build(strip.get());
    EXPECT_FALSE(font.isFixedWidth());
    // The marker row is not part of the glyphs, hence one less than the picture's height.
    EXPECT_EQ(font.height(), static_cast<std::int32_t>(strip->getHeight()) - 1);
    EXPECT_GE(font.height(), 11);
    EXPECT_EQ(font.glyphWidth('\n'), 1) << "a byte without a character is one blank column";
    EXPECT_GT(font.glyphWidth('W'), font.glyphWidth('i'));
    EXPECT_GT(font.glyphWidth(0x80), 1) << "the euro sign of Windows-1252";
    // 0x81 has no character in Windows-1252, so it gets the one blank column, unlike its neighbour
    // 0x80.
    EXPECT_EQ(font.glyphWidth(0x81), 1);
    // The width of a text is the plain sum of its glyph widths, with no kerning between A and B.
    EXPECT_EQ(font.textWidth("AB", -1), font.glyphWidth('A') + font.glyphWidth('B'));
    const auto again = artwork::renderGlyphStrip(std::string(OSTRUNE_FONT_DIR) + "/DejaVuSans.ttf", 11, 0xFFE8EEF0u);
    EXPECT_EQ(artwork::encodeTga(*strip), artwork::encodeTga(*again));
    // A font that cannot be opened has to end in an exception, not in an empty strip.
    EXPECT_THROW(artwork::renderGlyphStrip("/nonexistent/font.ttf", 11, 0xFFFFFFFFu), std::runtime_error);
}

// A manager that can read a map but opens no picture data: read() takes its bytes from the stream
// it is given, and openResource() answers null for each id.
class MapReader : public PictureManager_KGL
{
protected:
    Stream_GP* openResource(std::uint32_t, const char*) override { return nullptr; }
};

// Gives two pictures different properties, encodes them and reads the map back into a fresh
// manager, so that what is found there can only have come through the bytes.
TEST(ResourceFilesTest, MapsAndFontsRoundTripThroughTheToolkit)
{
    auto a = samplePicture();
    a->setAlpha(true);
    a->setFrameCount(3);
    a->setFramesSideBySide(true);
    // Sets the properties the first picture leaves alone, tiling and borders. The two borders
    // differ, so a mix-up of left and right would show.
    Picture_UIA b;
    b.allocate(4, 4, true);
    b.setTiledHorizontally(true);
    b.setLeftBorder(2);
    b.setRightBorder(1);
    const Bytes pm = artwork::encodePictureMap({{7, a.get()}, {300, &b}});
    // Eight bytes of version and count, then for each entry a 4-byte id and the property record.
    EXPECT_EQ(pm.size(), 8u + 2 * (4 + PictureProperties_UIA::recordBytes));
    MapReader pictures;
    Reader r(pm);
    ASSERT_TRUE(pictures.read(r.stream));
    ASSERT_EQ(pictures.getHolderCount(), 2u);
    const PictureHolder* h7 = pictures.findHolder(7);
    // ASSERT and not EXPECT, because the lines below use the pointer.
    ASSERT_NE(h7, nullptr);
    EXPECT_TRUE(h7->getAlpha());
    EXPECT_EQ(h7->getFrameCount(), 3u);
    EXPECT_EQ(h7->getFrameLayout(), PictureProperties_UIA::framesSideBySide);
    EXPECT_FALSE(h7->isPending());
    const PictureHolder* h300 = pictures.findHolder(300);
    ASSERT_NE(h300, nullptr);
    // Compared as a whole, so this also proves that the vertical bit is not set.
    EXPECT_EQ(h300->getTileFlags(), PictureProperties_UIA::tileHorizontal);
    EXPECT_EQ(h300->getLeftBorder(), 2);

    const Bytes fm = artwork::encodeFontMap({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Eight bytes of version and count and 12 entries of 8 bytes: 8 + 96 = 104.
    EXPECT_EQ(fm.size(), 104u);

    const Bytes fnt = artwork::encodeFont(201, 221);
    ASSERT_EQ(fnt.size(), Font_KGL::recordBytes);
    Font_KGL font;
    Reader rf(fnt);
    ASSERT_TRUE(font.read(rf.stream));
    EXPECT_EQ(font.getKind(), Font_KGL::kindPicture);
    EXPECT_EQ(font.getGlyphPictureId(), 201u);
    EXPECT_EQ(font.getAltGlyphPictureId(), 221u);
    // encodeFont() sets neither the caret picture nor the two colours, so these are the values a
    // new Font_KGL writes for itself.
    EXPECT_EQ(font.getCaretPictureId(), 0u);
    EXPECT_EQ(font.getBackgroundColour(), 0xFFFFFFFFu);
    EXPECT_EQ(font.getCaretColour(), 0xFF000000u);
}

// Fixes two different answers to bad data: a damaged map reads as true but ends up empty, while a
// font record cut short reads as false.
TEST(ResourceFilesTest, DamagedMapsAndFontsAreSurvived)
{
    Picture_UIA p;
    p.allocate(1, 1, true);
    const Bytes pm = artwork::encodePictureMap({{7, &p}, {8, &p}});
    struct Case
    {
        const char* what;
        Bytes data;
    };
    Bytes hugeCount = pm;
    // Bytes 4 to 7 are the count, low byte first, so this makes it 0x7FFFFFFF, over two billion
    // entries where the data has two.
    hugeCount[4] = hugeCount[5] = hugeCount[6] = 0xFF;
    hugeCount[7] = 0x7F;
    Bytes swapped = pm; // version 3 read as 0x03000000
    std::reverse(swapped.begin(), swapped.begin() + 4);
    // The cut of 5 bytes falls in the second entry and leaves the first whole, yet no holder may
    // remain: the map counts as a unit. The cut to 6 bytes leaves the version and half of the
    // count.
    const std::vector<Case> cases = {
        {"huge count", hugeCount},
        {"cut in an entry", Bytes(pm.begin(), pm.end() - 5)},
        {"cut in the count", Bytes(pm.begin(), pm.begin() + 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapReader m;
        Reader r(c.data);
        EXPECT_TRUE(m.read(r.stream)) << "a damaged map still loads";
        EXPECT_EQ(m.getHolderCount(), 0u) << "but holds nothing";
    }
    // For the unknown version only the return value is fixed; what the map then holds is left
    // open.
    MapReader m;
    Reader r(swapped);
    EXPECT_TRUE(m.read(r.stream));
    // A font map with a count far past its data holds nothing either.
    Bytes fm = artwork::encodeFontMap({1, 2, 3});
    // The same count of 0x7FFFFFFF as above, over three entries.
    fm[4] = fm[5] = fm[6] = 0xFF;
    fm[7] = 0x7F;
    FontManager_KGL fonts(nullptr);
    Reader rfm(fm);
    EXPECT_TRUE(fonts.read(rfm.stream));
    EXPECT_EQ(fonts.getHolderCount(), 0u);
    const Bytes fnt = artwork::encodeFont(201, 0);
    // No bytes at all, the first four, and a longer piece that still falls short of the record.
    // The file names picture 201, so an id of 0 afterwards shows that the failed read left nothing
    // of it in the font.
    for (std::size_t n : {0u, 4u, 39u}) {
        Font_KGL font;
        const Bytes cut(fnt.begin(), fnt.begin() + static_cast<std::ptrdiff_t>(n));
        Reader rf(cut);
        EXPECT_FALSE(font.read(rf.stream));
        EXPECT_EQ(font.getGlyphPictureId(), 0u);
    }
}

// A description the parser refuses with a message that begins with where.
void expectRefused(const std::string& text, const char* where)
{
    SCOPED_TRACE(text);
    try {
        artwork::parseFormDescription(text, "f");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        // rfind() with position 0 looks only at the very start, so this is a test for a prefix;
        // the rest of the wording may change freely. An exception of another type is not caught
        // here and fails the test.
        EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
    }
}

// Covers the plain parts of the language: both kinds of # comment, the framed background, and
// controls with and without fields. The base type Control is enough for this.
TEST(FormDescriptionTest, DescribesAFormAndItsControls)
{
    RegionPool pool;
    const std::string text = "# a test\n"
                             "form 42\n"
                             "size 300 64   # trailing comment\n"
                             "background framed 109\n"
                             "control Control 7 1 2 31 22 3\n"
                             "control Control 8 0 0 300 64 0 transparent=0 sizing=0x21\n";
    artwork::FormDescription d = artwork::parseFormDescription(text, "42.form");
    EXPECT_EQ(d.id, 42);
    Point size;
    d.form->getSize(size);
    EXPECT_EQ(size.x, 300);
    EXPECT_EQ(size.y, 64);
    EXPECT_EQ(d.form->getBackground().getMode(), PanelItem_KGL::modeFramedPicture);
    EXPECT_EQ(d.form->getBackground().getPictureId(), 109u);
    ASSERT_EQ(d.form->getControlCount(), 2u);
    // Control 8 is described last but lies on layer 0, so it comes before control 7 on layer 3.
    // The order in the form is by layer, not by line.
    const Control_KGL* back = d.form->getControlAt(0);
    EXPECT_EQ(back->getId(), 8u) << "lowest layer first";
    EXPECT_FALSE(back->isTransparent());
    // Numbers may be written in hexadecimal, as this field is.
    EXPECT_EQ(back->getSizing(), 0x21u);
    const Control_KGL* front = d.form->getControlAt(1);
    EXPECT_EQ(front->getTypeName(), "Control");
    // The four numbers of a control are edges, not a position and a size: the right edge is 31 as
    // written, not 1 + 31.
    EXPECT_EQ(front->getRect().right, 31);
    const Bytes frm = artwork::encodeForm(*d.form);
    // The version is the first number and goes out low byte first, so its value stands in byte 0.
    EXPECT_EQ(frm[0], 4) << "written in the newest form version";
}

TEST(FormDescriptionTest, FaultsNameTheirLine)
{
    RegionPool pool;
    struct Case
    {
        const char* text;
        const char* where;
    };
    // The second text is the start of the message. A bare "f:2:" fixes only the line and leaves
    // the wording open. What a description lacks as a whole, such as its size, is reported too,
    // here on the only line there is.
    const Case cases[] = {
        {"size 10 10\n", "f:1: the description names no form id"},
        {"form 1\n", "f:1: the description gives no size"},
        {"form 1\nform 2\n", "f:2:"},
        {"form 0\n", "f:1: bad form id"},
        {"form 70000\n", "f:1: bad form id"},
        {"form 1\nsize 0 10\n", "f:2: bad width"},
        {"form 1\nsize 10 5000\n", "f:2: bad height"},
        {"form 1\nsize 10 x\n", "f:2: bad height"},
        {"form 1\nbackground picture\n", "f:2:"},
        {"form 1\nbackground stripes 3\n", "f:2:"},
        {"form 1\nsize 1 1\ncolour 3\n", "f:3: unknown line"},
        {"form 1\nsize 9 9\ncontrol Control 1 0 0 1\n", "f:3: a control needs"},
        {"form 1\nsize 9 9\ncontrol Knob 1 0 0 1 1 3\n", "f:3: no builder"},
        {"form 1\nsize 9 9\ncontrol Control 1 0 0 1 1 8\n", "f:3: bad layer"},
        {"form 1\nsize 9 9\ncontrol Control -1 0 0 1 1 3\n", "f:3: bad control id"},
        {"form 1\nsize 9 9\ncontrol Control 1 0 0 1 1 3 colour=4\n", "f:3: the type 'Control' has no field"},
        {"form 1\nsize 9 9\ncontrol Control 1 0 0 1 1 3 \"Gain\"\n", "f:3: the type 'Control' takes no caption"},
        {"form 1\nsize 9 9\ncontrol Control 1 0 0 1 1 3 \"open\n", "f:3: unterminated caption"},
        {"form 1\nsize 9 9\ncontrol Control 1 0 0 1 1 3 sizing=1 sizing=2\n", "f:3: field 'sizing' given twice"},
        {"form 1\nsize 9 9\ncontrol Control 1 0 0 1 1 3 transparent=2\n", "f:3: bad transparent flag"},
    };
    for (const Case& c : cases)
        expectRefused(c.text, c.where);
}

// The toolkit's types take their look from the line; a field a type does
// not know, or a bad value, is a fault of the line.
TEST(FormDescriptionTest, ToolkitControlsTakeTheirFields)
{
    RegionPool pool;
    // One control of each type with ids 1 to 6, so that getControl(id) finds each one whatever its
    // place in the form.
    const std::string text =
        "form 7\nsize 300 100\n"
        "control Label 1 0 0 90 16 0 font=3 bg=framed:162 align=right valign=centre margins=6,1,5,2 \"a path\"\n"
        "control Switch 2 0 20 60 36 3 bg=framed:170 mode=4 toggle=0 pressed=1 hover=1 disabled=1 \"OK\"\n"
        "control ButtonMenu 3 0 40 80 56 3 bg=picture:126 items=OMNI,-,1,2\n"
        "control ValueEdit 4 0 60 40 76 3 format=%3.1f min=0 max=24 keys=1\n"
        "control Selector 5 100 0 116 16 3 picture=181 steps=33 framemode=1 drag=9\n"
        "control LevelMonitor 6 100 20 300 28 3 picture=142\n";
    artwork::FormDescription d = artwork::parseFormDescription(text, "7.form");
    ASSERT_EQ(d.form->getControlCount(), 6u);

    // The cast shows that the builder made the toolkit's own class: it gives null for any other
    // type, and the ASSERT stops before the pointer is used.
    const auto* label = dynamic_cast<const LabelControl_KGL*>(d.form->getControl(1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTypeName(), "Label");
    EXPECT_EQ(label->getText(), "a path");
    EXPECT_EQ(label->getFontId(), 3u);
    EXPECT_EQ(label->getBackgroundMode(), PanelItem_KGL::modeFramedPicture);
    EXPECT_EQ(label->getBackgroundPicture(), 162u);
    // The words of the description become the toolkit's values: right is alignEnd, and centre is
    // used for the vertical direction as well.
    EXPECT_EQ(label->getTextAlignH(), TextItem_KGL::alignEnd);
    EXPECT_EQ(label->getTextAlignV(), TextItem_KGL::alignCentre);
    // The order is left, top, right, bottom. The four numbers 6, 1, 5, 2 all differ, so any swap
    // would fail.
    EXPECT_EQ(label->getTextMarginLeft(), 6);
    EXPECT_EQ(label->getTextMarginTop(), 1);
    EXPECT_EQ(label->getTextMarginRight(), 5);
    EXPECT_EQ(label->getTextMarginBottom(), 2);

    const auto* button = dynamic_cast<const SwitchControl_KGL*>(d.form->getControl(2));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTypeName(), "Switch");
    // Mode 4 is taken here, while the faults below have mode 5 refused: together they mark the
    // upper limit.
    EXPECT_EQ(button->getMode(), 4u);
    // The other flags are given as 1 and this one as 0, so a flag that is merely noticed and not
    // read would fail here.
    EXPECT_FALSE(button->getToggle());
    EXPECT_TRUE(button->getPressedFrames());
    EXPECT_TRUE(button->getHoverFrames());
    EXPECT_TRUE(button->getDisabledFrame());
    EXPECT_EQ(button->getText(), "OK");

    const auto* menu = dynamic_cast<const ButtonMenu_KGL*>(d.form->getControl(3));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getTypeName(), "ButtonMenu");
    // The list is handed on as written, dash included; the parser does not split it.
    EXPECT_EQ(menu->getItems(), "OMNI,-,1,2");

    const auto* edit = dynamic_cast<const ValueEditControl_KGL*>(d.form->getControl(4));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getFormat(), "%3.1f");
    // 24 has an exact float value, so comparing with EQ is sound.
    EXPECT_EQ(edit->getMaximum(), 24.0f);
    EXPECT_TRUE(edit->getKeysEnabled());

    const auto* spinner = dynamic_cast<const SelectorControl_KGL*>(d.form->getControl(5));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->getPictureId(), 181u);
    EXPECT_EQ(spinner->getSteps(), 33u);
    EXPECT_TRUE(spinner->getFrameMode());
    EXPECT_EQ(spinner->getDragMode(), 9u);

    const auto* bar = dynamic_cast<const LevelMonitorControl_KGL*>(d.form->getControl(6));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getTypeName(), "LevelMonitor");
    EXPECT_EQ(bar->getPictureId(), 142u);

    const std::string head = "form 1\nsize 99 99\n";
    // Mostly a field that exists but has a bad value. Two deserve care: %s would make a
    // printf-style format expect a string where the control has a number, and nan is a word that
    // number parsers accept but that no range comparison can order.
    const struct
    {
        const char* line;
        const char* where;
    } faults[] = {
        {"control Label 1 0 0 9 9 0 knob=1\n", "f:3: the type 'Label' has no field 'knob'"},
        {"control Label 1 0 0 9 9 0 \"a\" \"b\"\n", "f:3: one caption at most"},
        {"control Label 1 0 0 9 9 0 align=middle\n", "f:3: bad alignment"},
        {"control Label 1 0 0 9 9 0 bg=stripes:3\n", "f:3: bg is none"},
        {"control Label 1 0 0 9 9 0 margins=1,2\n", "f:3: margins are"},
        {"control Switch 1 0 0 9 9 0 mode=5\n", "f:3: bad mode"},
        {"control ValueEdit 1 0 0 9 9 0 format=%s\n", "f:3: bad format"},
        {"control ValueEdit 1 0 0 9 9 0 max=nan\n", "f:3: bad max"},
        {"control Selector 1 0 0 9 9 0 \"x\"\n", "f:3: the type 'Selector' takes no caption"},
    };
    for (const auto& f : faults)
        expectRefused(head + f.line, f.where);
}

TEST(FormDescriptionTest, CaptionsKeepSpacesAndEscapes)
{
    // A # outside the quotes ends the line, which leaves five words. The quotes and backslashes
    // stay in the word as written, so whoever uses a caption still has to strip them.
    const auto words = artwork::splitWords(R"(control Label 1 "two words" "say \"hi\"" # rest)");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[3], R"("two words")");
    EXPECT_EQ(words[4], R"("say \"hi\"")");
}

// Every description in the tree reads.
TEST(FormDescriptionTest, TheLibrarysDescriptionsAreValid)
{
    RegionPool pool;
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(OSTRUNE_FORM_DIR)) {
        if (e.path().extension() != ".form")
            continue;
        SCOPED_TRACE(e.path().string());
        // Parsed under its own file name, so a fault names both file and line in the test's
        // output.
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NO_THROW(artwork::parseFormDescription(text, e.path().filename().string()));
        ++count;
    }
    // Guards against a wrong or empty folder, where the loop would run over nothing and the test
    // would pass.
    EXPECT_GE(count, 3);
}

// ---- panels with a background of their own, and the fit of every text ----

const artwork::FontSpec& fontSpecOf(std::uint32_t id)
{
    // Answers a reference into the list of fontSpecs(), not a copy; an unknown id throws.
    for (const artwork::FontSpec& f : artwork::fontSpecs())
        if (f.id == id)
            return f;
    throw std::runtime_error("no font " + std::to_string(id));
}

// Measures with the file and pixel size from which the tool renders the font's glyph strip. The
// result is the sum of the advances, not the extent of the ink, and the face is opened anew on
// each call.
int textWidth(std::uint32_t fontId, const std::string& text)
{
    const artwork::FontSpec& f = fontSpecOf(fontId);
    return artwork::TextRenderer(std::string(OSTRUNE_FONT_DIR) + "/" + f.file, f.pixelSize).width(text);
}

// The height of the whole line for the font, independent of the text, so a word without descenders
// needs the same room as one with them.
int fontHeight(std::uint32_t fontId)
{
    const artwork::FontSpec& f = fontSpecOf(fontId);
    const artwork::TextRenderer face(std::string(OSTRUNE_FONT_DIR) + "/" + f.file, f.pixelSize);
    return face.ascender() + face.descender();
}

bool overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Parses each .form file of the folder, in whatever order the file system lists them. The caller
// must have the region pool open for as long as the forms live, and a faulty description throws
// out of here.
std::vector<artwork::FormDescription> libraryForms()
{
    std::vector<artwork::FormDescription> forms;
    for (const auto& e : std::filesystem::directory_iterator(OSTRUNE_FORM_DIR)) {
        if (e.path().extension() != ".form")
            continue;
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        forms.push_back(artwork::parseFormDescription(text, e.path().filename().string()));
    }
    return forms;
}

// Follows one description from its text to the pixels: first the parsed decorations, then single
// points of the rendered picture that lie inside or outside known boxes.
TEST(PanelBackgroundTest, DecorationsAreReadAndDrawnOverTheTile)
{
    RegionPool pool;
    const std::string text = "form 30\nsize 128 64\nbackground panel 300\n"
                             "section 4 4 124 60 \"TITLE\"\n"
                             "caption 10 40 60 53 \"Gain\" align=left\n"
                             "well 70 20 120 36\n"
                             "socket 70 40 78 48\n"
                             "dbscale 100 40 110 60\n";
    const artwork::FormDescription d = artwork::parseFormDescription(text, "30.form");
    // The id after "panel" is used twice: as the picture the tool has to draw, and as the form's
    // background, shown as a plain picture and not as a framed one.
    EXPECT_EQ(d.panelPicture, 300u);
    EXPECT_EQ(d.form->getBackground().getMode(), PanelItem_KGL::modePicture);
    EXPECT_EQ(d.form->getBackground().getPictureId(), 300u);
    ASSERT_EQ(d.decorations.size(), 5u);
    // Neither line names a font, so these are the defaults of each kind. Decorations keep the
    // order of their lines.
    EXPECT_EQ(d.decorations[0].kind, artwork::Decoration::section);
    EXPECT_EQ(d.decorations[0].font, theme::titleFont);
    EXPECT_EQ(d.decorations[1].font, theme::captionFont);
    EXPECT_EQ(d.decorations[1].align, 0u);

    const artwork::DrawContext context{OSTRUNE_FONT_DIR};
    const auto picture = artwork::renderPanelBackground(d, context);
    ASSERT_EQ(picture->getWidth(), 128u);
    ASSERT_EQ(picture->getHeight(), 64u);
    // The tile and all that is drawn on it end up opaque, so the panel needs no blending.
    EXPECT_FALSE(picture->getAlpha());
    // Outside every decoration the tile shows unchanged.
    const auto find = [](std::uint32_t id) {
        for (const artwork::PictureSpec& s : artwork::pictureSpecs())
            if (s.id == id)
                return s;
        throw std::runtime_error("no picture");
    };
    const auto tile = artwork::renderPicture(find(109), context);
    // Both points lie outside the section's box of 4..124 by 4..60. The tile is 64 pixels wide and
    // repeats, so column 126 of the panel shows column 126 - 64 = 62 of the tile.
    EXPECT_EQ(picture->getPixels()[1 * 128 + 1], tile->getPixels()[1 * 64 + 1]);
    EXPECT_EQ(picture->getPixels()[62 * 128 + 126], tile->getPixels()[62 * 64 + 62]);
    // The caption's ink lies in its box, left-aligned, in the caption colour.
    const Rect ink = artwork::textBounds(d.decorations[1], context);
    EXPECT_EQ(ink.left, 10);
    EXPECT_GE(ink.top, 40);
    EXPECT_LE(ink.bottom, 53);
    // The width of the bounds is the advance width, the same measure as textWidth() gives.
    EXPECT_EQ(ink.right - ink.left, textWidth(theme::captionFont, "Gain"));
    // Counts pixels by their red part: the muted caption colour has 0xA9 there and the panel's
    // base 0x3B, so the limit of 0x80 parts the two, and faint edge pixels drop out.
    int lit = 0;
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x)
            lit += ((picture->getPixels()[y * 128 + x] >> 16) & 0xFF) > 0x80 ? 1 : 0;
    EXPECT_GT(lit, 10) << "the caption is drawn";
    // The well is darker than the section around it.
    const std::uint32_t well = picture->getPixels()[28 * 128 + 95];
    EXPECT_LT((well >> 8) & 0xFF, 0x30u);
}

TEST(PanelBackgroundTest, DecorationFaultsNameTheirLine)
{
    RegionPool pool;
    struct Case
    {
        const char* text;
        const char* where;
    };
    // Decorations need a picture of the form's own to be drawn on, so the first row fails with the
    // shared tile 109 as background. In the fourth row left and right are both 5, which makes the
    // box empty. Font 13 is one past the library's twelve.
    const Case cases[] = {
        {"form 1\nsize 9 9\nbackground framed 109\ncaption 0 0 5 5 \"a\"\n", "f:4: 'caption' needs a panel"},
        {"form 1\nsize 9 9\nbackground panel 300\ncaption 0 0 5 5\n", "f:4: a caption needs its text"},
        {"form 1\nsize 9 9\nbackground panel 300\nwell 0 0 5 5 \"a\"\n", "f:4: 'well' takes no text"},
        {"form 1\nsize 9 9\nbackground panel 300\nsection 5 0 5 5\n", "f:4: the box is empty"},
        {"form 1\nsize 9 9\nbackground panel 300\ncaption 0 0 5 5 \"a\" font=13\n", "f:4: bad font"},
        {"form 1\nsize 9 9\nbackground panel 300\ncaption 0 0 5 5 \"a\" align=up\n", "f:4: bad align"},
        {"form 1\nsize 9 9\nbackground panel 300\nsocket 0 0 5\n", "f:4: 'socket' needs four edges"},
        {"form 1\nsize 9 9\ncontrol TextEdit 1 0 0 5 5 3 bg=colour:0xFF000000\n", "f:3: a text edit's background"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            artwork::parseFormDescription(c.text, "f");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The same prefix test as in expectRefused().
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
}

TEST(FormDescriptionTest, TextEditsTakeTheLookOfATextPanel)
{
    RegionPool pool;
    // As with the label, the four margins all differ, so that each getter below proves its own
    // place in the list.
    const artwork::FormDescription d = artwork::parseFormDescription(
        "form 7\nsize 300 100\ncontrol TextEdit 1 0 0 200 40 3 bg=framed:161 font=3 margins=6,4,5,3 multiline=1 "
        "sizing=0x10 \"notes\"\n",
        "7.form");
    // The control is reached through its id 1, and the cast makes sure that it is a real text
    // edit.
    const auto* edit = dynamic_cast<const TextEditControl_KGL*>(d.form->getControl(1));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getTypeName(), "TextEdit");
    EXPECT_EQ(edit->getText(), "notes");
    EXPECT_EQ(edit->getFontId(), 3u);
    EXPECT_EQ(edit->getBackgroundMode(), PanelItem_KGL::modeFramedPicture);
    EXPECT_EQ(edit->getBackgroundPicture(), 161u);
    EXPECT_EQ(edit->getLeftMargin(), 6);
    EXPECT_EQ(edit->getTopMargin(), 4);
    EXPECT_EQ(edit->getRightMargin(), 5);
    EXPECT_EQ(edit->getBottomMargin(), 3);
    // No field of the line names the scroll bars; they are expected to come with multiline=1.
    EXPECT_TRUE(edit->getScrollBarsEnabled());
    EXPECT_EQ(edit->getSizing(), 0x10u);
}

// What a musician reads must be whole: every text of a label, switch or
// caption of the editor's panels fits inside its box with the margins and
// the font it has, no caption or section title lies over a control, and no
// two captions meet.
TEST(FormDescriptionTest, EveryTextOfTheEditorsFormsFitsAndCoversNoControl)
{
    // Two passes for each form: the first checks the texts of the controls against their own boxes
    // and collects all control boxes; the second checks the ink of the decorations against its
    // box, those controls and the earlier texts.
    RegionPool pool;
    const artwork::DrawContext context{OSTRUNE_FONT_DIR};
    // The dialogs' forms (options, progress, about) are not the editor's.
    const std::set<std::int32_t> dialogForms = {8, 17, 18, 20, 22, 24, 25};
    for (const artwork::FormDescription& d : libraryForms()) {
        if (dialogForms.count(d.id) || d.id == 900)
            continue;
        SCOPED_TRACE("form " + std::to_string(d.id));
        std::vector<Rect> controls;
        for (std::size_t i = 0; i < d.form->getControlCount(); ++i) {
            const Control_KGL* c = d.form->getControlAt(i);
            // Stored before the check for text, so that captions are later tested against all
            // controls, also those that show no text.
            controls.push_back(c->getRect());
            const auto* panel = dynamic_cast<const TextPanelControl_KGL*>(c);
            // Controls that are no text panel, have no text or have font id 0 give nothing to
            // measure.
            if (!panel || panel->getText().empty() || panel->getFontId() == 0)
                continue;
            SCOPED_TRACE("control " + std::to_string(c->getId()) + " \"" + panel->getText() + "\"");
            const Rect& r = c->getRect();
            // A box from 0 to 90 with margins 6 and 5, for example, leaves 79 pixels for the text.
            EXPECT_LE(textWidth(panel->getFontId(), panel->getText()),
                      r.right - r.left - panel->getTextMarginLeft() - panel->getTextMarginRight());
            EXPECT_LE(fontHeight(panel->getFontId()),
                      r.bottom - r.top - panel->getTextMarginTop() - panel->getTextMarginBottom());
        }
        std::vector<Rect> texts;
        for (const artwork::Decoration& dec : d.decorations) {
            // The area the text itself takes up, not the box it was given: a box may reach under a
            // control as long as the ink does not.
            const Rect ink = artwork::textBounds(dec, context);
            // Decorations without ink have no text that could collide.
            if (ink.isEmpty())
                continue;
            SCOPED_TRACE("line " + std::to_string(dec.lineNumber) + " \"" + dec.text + "\"");
            EXPECT_GE(ink.left, dec.box.left);
            EXPECT_GE(ink.top, dec.box.top);
            EXPECT_LE(ink.right, dec.box.right);
            EXPECT_LE(ink.bottom, dec.box.bottom);
            for (const Rect& c : controls)
                EXPECT_FALSE(overlaps(ink, c)) << "over the control at " << c.left << "," << c.top;
            for (const Rect& t : texts)
                EXPECT_FALSE(overlaps(ink, t));
            // Added only after the comparison, so a text never meets itself and each pair is
            // compared once.
            texts.push_back(ink);
        }
    }
}

} // namespace
