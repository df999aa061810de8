/*
 * Paints the background picture of a panel: the tile is repeated over the form's size, then the
 * decorations are drawn on it in two passes, shapes before captions and scales. Fonts are looked
 * up by id and loaded afresh for each decoration that has text. The drawing of titles and captions
 * and the text box reported to callers share one placement routine, so a change there moves both
 * together. Unknown fonts, a missing tile and a failed allocation end in exceptions.
 */
#include "PanelBackground.h"

#include "Canvas.h"
#include "Form_KGL.h"
#include "GDI/Picture_UIA.h"
#include "GlyphStrips.h"
#include "TextRenderer.h"
#include "Theme.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace artwork {

namespace {

constexpr std::uint32_t tilePicture = 109;

// Ids need not match positions in the table, hence the search. A decoration left at the default
// font 0 ends in the exception.
const FontSpec& fontSpec(std::uint32_t id)
{
    for (const FontSpec& f : fontSpecs())
        if (f.id == id)
            return f;
    throw std::runtime_error("no font " + std::to_string(id));
}

std::unique_ptr<TextRenderer> faceOf(std::uint32_t fontId, const DrawContext& context)
{
    const FontSpec& f = fontSpec(fontId);
    return std::make_unique<TextRenderer>(context.fontDirectory + "/" + f.file, f.pixelSize);
}

// The decibels a scale names below full scale, from the top down.
constexpr int scaleMarks[] = {0, 24, 48, 72};
// The meters map 0 dB to the top and -92 dB to the bottom, linearly.
constexpr double meterRangeDb = 92.0;
int markY(const Rect& box, int db)
{
    // The bottom is exclusive, so the last row is one above it. A box 93 rows high gives one row
    // per decibel: with top 10, 24 dB lands on row 34.
    return box.top + static_cast<int>(std::lround((box.bottom - box.top - 1) * db / meterRangeDb));
}

// Where a text of width w goes in a box, the ink's top row at top + 1 for a
// section title, vertically centred for everything else.
struct Placement
{
    int x;
    int baseline;
};

Placement place(const Decoration& d, const TextRenderer& face, int width)
{
    const int height = face.ascender() + face.descender();
    // A title ignores align and the box's width and height; it starts 6 pixels in from the frame's
    // left edge.
    if (d.kind == Decoration::section)
        return {d.box.left + 6, d.box.top + 2 + face.ascender()};
    // A text wider than its box is not clipped here: 50 pixels centred in a box of 40 start 5
    // pixels left of it. An align other than 1 or 2 means left.
    const int boxWidth = d.box.right - d.box.left;
    int x = d.box.left;
    if (d.align == 1)
        x += (boxWidth - width) / 2;
    else if (d.align == 2)
        x += boxWidth - width;
    const int top = d.box.top + (d.box.bottom - d.box.top - height) / 2;
    return {x, top + face.ascender()};
}

void drawSection(Canvas& c, const Decoration& d, const DrawContext& context)
{
    const Rect& b = d.box;
    c.fillRoundRect(b.left, b.top, b.right, b.bottom, 4, 0x2A000000u);
    // The edge lines stop 3 pixels short of each end to keep off the rounded corners; dark above
    // and left, light below and right make the frame look recessed.
    for (int x = b.left + 3; x < b.right - 3; ++x) {
        c.blend(x, b.top, 0xFF000000u, 0.30);
        c.blend(x, b.bottom - 1, 0xFFFFFFFFu, 0.09);
    }
    for (int y = b.top + 3; y < b.bottom - 3; ++y) {
        c.blend(b.left, y, 0xFF000000u, 0.18);
        c.blend(b.right - 1, y, 0xFFFFFFFFu, 0.05);
    }
    // Returning before the font is loaded lets an untitled section keep font 0.
    if (d.text.empty())
        return;
    const auto face = faceOf(d.font, context);
    const int width = face->width(d.text);
    const Placement p = place(d, *face, width);
    face->draw(c, p.x, p.baseline, fontSpec(d.font).colour, d.text);
    // A hairline runs on from the title to the frame's right end.
    const int y = p.baseline - face->ascender() / 2 + 1;
    // With the title at 16, 60 wide, and the frame's right at 200, the line covers columns 81 to
    // 193. A title that leaves no room gets no line.
    for (int x = p.x + width + 5; x < b.right - 6; ++x)
        c.blend(x, y, 0xFFFFFFFFu, 0.10);
}

void drawWell(Canvas& c, const Rect& b)
{
    c.fillRoundRect(b.left, b.top, b.right, b.bottom, 3, 0xFF121A1D);
    for (int x = b.left + 2; x < b.right - 2; ++x) {
        c.blend(x, b.top, 0xFF000000u, 0.6);
        c.blend(x, b.top + 1, 0xFF000000u, 0.25);
        c.blend(x, b.bottom - 1, 0xFFFFFFFFu, 0.10);
    }
}

void drawSocket(Canvas& c, const Rect& b)
{
    // The radius comes from the width alone; in a box that is not square the lamp stays round and
    // is centred vertically.
    const double r = (b.right - b.left) / 2.0;
    const double cx = b.left + r;
    const double cy = b.top + (b.bottom - b.top) / 2.0;
    c.fillCircle(cx, cy, r, 0xFF10161A);
    c.fillCircle(cx, cy, r - 1.5, 0xFF28343A);
}

// The numbers right-aligned beside the meter, each centred on its level
// (the first one hangs from the top); one that would touch the number above
// it moves down.
void drawScale(Canvas& c, const Decoration& d, const DrawContext& context)
{
    const auto face = faceOf(d.font, context);
    const std::uint32_t ink = fontSpec(d.font).colour;
    const int digitHeight = face->glyph('0').top;
    // Two above the top, so that the gap of two rows kept below each number does not push the
    // first one down.
    int lowestInk = d.box.top - 2;
    for (int db : scaleMarks) {
        const std::string text = std::to_string(db);
        int inkTop = std::max(markY(d.box, db) - digitHeight / 2, d.box.top);
        inkTop = std::max(inkTop, lowestInk + 2);
        // Numbers only move down, so once one does not fit, no later one can. With digits 7 rows
        // high in a box of 30 rows, 0 starts at row 0, 24 moves from 5 to 9, 48 from 12 to 18, and
        // 72 would end at 34 and is dropped.
        if (inkTop + digitHeight > d.box.bottom)
            break;
        face->draw(c, d.box.right - face->width(text), inkTop + digitHeight, ink, text);
        lowestInk = inkTop + digitHeight;
    }
}

} // namespace

Rect textBounds(const Decoration& d, const DrawContext& context)
{
    if (d.text.empty() || (d.kind != Decoration::caption && d.kind != Decoration::section))
        return Rect{};
    const auto face = faceOf(d.font, context);
    const int width = face->width(d.text);
    const Placement p = place(d, *face, width);
    // The height runs from the face's ascender to its descender, whatever letters the text has.
    return Rect{p.x, p.baseline - face->ascender(), p.x + width, p.baseline + face->descender()};
}

std::unique_ptr<Picture_UIA> renderPanelBackground(const FormDescription& description, const DrawContext& context)
{
    Point size;
    // The form must be set; its size alone fixes the picture's size.
    description.form->getSize(size);
    const PictureSpec* tileSpec = nullptr;
    for (const PictureSpec& s : pictureSpecs())
        if (s.id == tilePicture)
            tileSpec = &s;
    if (!tileSpec)
        throw std::runtime_error("no tile picture");
    const std::unique_ptr<Picture_UIA> tile = renderPicture(*tileSpec, context);
    auto picture = std::make_unique<Picture_UIA>();
    if (!picture->allocate(static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y), true))
        throw std::runtime_error("no memory for a panel background");
    const int tw = static_cast<int>(tile->getWidth());
    const int th = static_cast<int>(tile->getHeight());
    // The tile repeats from the top left corner: with a tile 64 wide, column 70 takes column 6.
    // Every pixel is written, so the picture needs no clearing first.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            picture->getPixels()[static_cast<std::size_t>(y) * size.x + x] = tile->getPixels()[(y % th) * tw + x % tw];
    Canvas c(*picture, 0, 0, size.x, size.y);
    // Frames and wells first, the texts over them.
    for (const Decoration& d : description.decorations) {
        // Within this pass the description's order counts: a section's title is drawn with its
        // frame, so a well listed later and overlapping it paints over the title.
        switch (d.kind) {
        case Decoration::section:
            drawSection(c, d, context);
            break;
        case Decoration::well:
            drawWell(c, d.box);
            break;
        case Decoration::socket:
            drawSocket(c, d.box);
            break;
        case Decoration::dbScale:
        case Decoration::caption:
            break;
        }
    }
    for (const Decoration& d : description.decorations) {
        if (d.kind == Decoration::dbScale) {
            drawScale(c, d, context);
        } else if (d.kind == Decoration::caption) {
            const auto face = faceOf(d.font, context);
            const Placement p = place(d, *face, face->width(d.text));
            face->draw(c, p.x, p.baseline, fontSpec(d.font).colour, d.text);
        }
    }
    picture->setAlpha(false);
    return picture;
}

} // namespace artwork
