/*
 * Draws into small pictures and compares the raster pixel by pixel with expectations computed
 * here. The helper functions repeat the blending formulas and the pixel patterns, and Canvas
 * supplies a background in which every pixel differs, so a missing, extra or shifted pixel is
 * noticed. Drawing coordinates are relative to the picture's origin and limited by its clip, while
 * the expected sets are in raster coordinates. Later tests cover blits, frames, nine-slice tiling,
 * allocation and TGA loading, with a second pattern for source pixels.
 */
#include "GDI/Picture_UIA.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using u32 = std::uint32_t;

// Expected colour writing of lines, frames and fills, per channel.
u32 fillBlend(u32 d, u32 c)
{
    const u32 a = c >> 24;
    if (a == 0xFF)
        return c;
    if (a == 0)
        return d;
    // The loop fills the three colour channels alone, so a blended pixel ends with alpha 0.
    u32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const u32 dc = (d >> shift) & 0xFF;
        const u32 cc = (c >> shift) & 0xFF;
        // The weights 256 - a and a add up to 256, so blending a channel with its own value leaves
        // it unchanged: (255 * 128 + 255 * 128) >> 8 = 255.
        out |= ((dc * (256 - a) + cc * a) >> 8) << shift;
    }
    return out;
}

// Expected blending of a blit from a source with alpha.
u32 blitBlend(u32 d, u32 s)
{
    const u32 a = s >> 24;
    if (a == 0xFF)
        return s;
    if (a == 0)
        return d;
    u32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const u32 dc = (d >> shift) & 0xFF;
        const u32 sc = (s >> shift) & 0xFF;
        // Here the weights add up to 255 but the sum is still divided by 256, so the result can
        // fall by one: (255 * 128 + 255 * 127) >> 8 = 254.
        out |= ((sc * a + dc * (255 - a)) >> 8) << shift;
    }
    return out;
}

// A background where every pixel differs, opaque.
u32 background(int x, int y)
{
    // Row in red, column in green and a fixed blue. Pixels stay distinct as long as both
    // coordinates are below 256.
    return 0xFF000000u | static_cast<u32>(y) << 16 | static_cast<u32>(x) << 8 | 0x40;
}

// A picture filled with the background pattern, and raster access.
struct Canvas
{
    Picture_UIA pic;
    int w;
    int h;

    Canvas(int width, int height)
        : w(width)
        , h(height)
    {
        // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(pic.allocate(static_cast<u32>(w), static_cast<u32>(h), true));
        reset();
    }
    // Restores the pixels alone. Clip and origin stay as they were, and the tests rely on that
    // when they reset between two drawings.
    void reset()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pic.getPixels()[y * w + x] = background(x, y);
    }
    u32 at(int x, int y) const { return pic.getPixels()[y * w + x]; }

    // Compares every raster pixel: those in 'drawn' (raster coordinates) with
    // the colour written over the background once, all others unchanged.
    void expectWritten(const std::set<std::pair<int, int>>& drawn, u32 colour, const std::string& what) const
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // An opaque colour comes back from fillBlend() as it is, so the same check serves
                // opaque and translucent drawing. An empty set demands an untouched raster,
                // whatever colour is given.
                const u32 want = drawn.count({x, y}) ? fillBlend(background(x, y), colour) : background(x, y);
                ASSERT_EQ(at(x, y), want) << what << " at raster " << x << "," << y;
            }
    }
};

// Right and bottom are exclusive, so {3, 3, 5, 5} gives four pixels and an empty rectangle gives
// none.
std::set<std::pair<int, int>> rectPixels(const Rect& r)
{
    std::set<std::pair<int, int>> s;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            s.insert({x, y});
    return s;
}

// A pair without overlap would give edges in reversed order; it is returned as the zero rectangle
// instead.
Rect intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.isEmpty() ? Rect{} : r;
}

// ---------------------------------------------------------------------------

TEST(PictureBlend, FillColoursAtEachAlpha)
{
    struct Case
    {
        u32 under;
        u32 colour;
        u32 want;
    };
    const Case cases[] = {
        {0xFF000000, 0x80FFFFFF, 0x007F7F7F}, // white at 128 over black: 127, alpha 0
        {0xFFFFFFFF, 0x80FFFFFF, 0x00FFFFFF}, // weights 128 and 128 keep 255
        {0xFF123456, 0x00FFFFFF, 0xFF123456}, // alpha 0 draws nothing
        {0xFF123456, 0xFFABCDEF, 0xFFABCDEF}, // alpha 255 stores the colour
        {0x00000000, 0xFF000000, 0xFF000000},
        {0xFF102030, 0x80304050, 0x00203040}, // (16*128 + 48*128) >> 8 = 32, ...
        {0xFFFFFFFF, 0x01000000, 0x00FEFEFE}, // (255*255 + 0) >> 8 = 254
        {0xFF000000, 0xFEFFFFFF, 0x00FDFDFD}, // (255*254) >> 8 = 253
    };
    for (const Case& c : cases) {
        const u32 want = c.want;
        // Ties the helper to the literal values of the table, since the later tests depend on it
        // for their expectations.
        EXPECT_EQ(fillBlend(c.under, c.colour), want) << "the helper used below agrees";
        Picture_UIA p;
        ASSERT_TRUE(p.allocate(3, 1, true));
        for (int i = 0; i < 3; ++i)
            p.getPixels()[i] = c.under;
        p.fillRect(0, 0, 3, 1, c.colour);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.getPixels()[i], want) << std::hex << c.under << " " << c.colour;
        p.drawHorizontalLine(0, 0, 1, c.colour);
        // The line goes over a pixel the fill has already changed, so the expectation blends
        // twice: black under white at 128 becomes 127, then (127 * 128 + 255 * 128) >> 8 = 191.
        EXPECT_EQ(p.getPixels()[0], fillBlend(want, c.colour)) << "lines blend alike";
    }
}

// The source's alpha flag decides whether its pixels are blended or copied. For 0x40806040 over
// 0xFF204080 the red channel gives (128 * 64 + 32 * 191) >> 8 = 55, and the whole pixel becomes
// 0x0037476F. With the flag off the source word is stored as it is, alpha byte included.
TEST(PictureBlend, BlitWithAndWithoutSourceAlpha)
{
    const u32 sourcePixels[] = {0x80FFFFFF, 0x00FFFFFF, 0xFF112233, 0x40806040, 0x7F000000, 0x01FFFFFF};
    const u32 under[] = {0xFFFFFFFF, 0xFF445566, 0xFF000000, 0xFF204080, 0xFFFFFFFF, 0xFF000000};
    const int n = 6;
    for (bool alpha : {true, false}) {
        Picture_UIA src;
        ASSERT_TRUE(src.allocate(n, 1, true));
        src.setAlpha(alpha);
        Picture_UIA dst;
        ASSERT_TRUE(dst.allocate(n, 1, true));
        for (int i = 0; i < n; ++i) {
            src.getPixels()[i] = sourcePixels[i];
            dst.getPixels()[i] = under[i];
        }
        dst.drawPicture(0, 0, n, 1, src, 0, 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dst.getPixels()[i], alpha ? blitBlend(under[i], sourcePixels[i]) : sourcePixels[i])
                << "alpha " << alpha << " pixel " << i;
    }
    // The documented pair: a blit of white at 128 over white gives 254.
    EXPECT_EQ(blitBlend(0xFFFFFFFF, 0x80FFFFFF), 0x00FEFEFEu);
}

// ---------------------------------------------------------------------------

TEST(PictureClip, FillsAndLinesAreCutAtEveryEdge)
{
    const Rect clip{2, 2, 8, 6};
    struct Case
    {
        const char* what;
        Rect r; // as x, y, x + width, y + height
    };
    // Rectangles that merely touch the clip must draw nothing: "left of it" ends at x = 2, where
    // the clip begins, and right edges are exclusive.
    const Case cases[] = {
        {"inside", {3, 3, 5, 5}},          {"equal to the clip", {2, 2, 8, 6}},
        {"across left", {0, 3, 4, 5}},     {"across right", {6, 3, 10, 5}},
        {"across top", {3, 0, 5, 4}},      {"across bottom", {3, 4, 5, 8}},
        {"over everything", {-5, -5, 20, 20}}, {"left of it", {0, 0, 2, 8}},
        {"right of it", {8, 0, 10, 8}},    {"above it", {0, 0, 10, 2}},
        {"below it", {0, 6, 10, 8}},       {"corner top left", {1, 1, 3, 3}},
        {"corner bottom right", {7, 5, 9, 7}},
    };
    // Translucent, so a pixel written twice would differ from the single blend that is expected.
    const u32 colour = 0x80FF8000;
    for (const Case& c : cases) {
        Canvas cv(10, 8);
        cv.pic.setClipRect(clip);
        // The drawing calls take a width and a height, whereas the table stores edges.
        const int w = c.r.right - c.r.left;
        const int h = c.r.bottom - c.r.top;
        cv.pic.fillRect(c.r.left, c.r.top, w, h, colour);
        cv.expectWritten(rectPixels(intersect(c.r, clip)), colour, std::string("fill ") + c.what);

        cv.reset();
        cv.pic.drawHorizontalLine(c.r.left, c.r.top, w, colour);
        // A horizontal line is expected to cover the same pixels as a rectangle one row high.
        cv.expectWritten(rectPixels(intersect({c.r.left, c.r.top, c.r.right, c.r.top + 1}, clip)), colour,
                         std::string("horizontal ") + c.what);

        cv.reset();
        cv.pic.drawVerticalLine(c.r.left, c.r.top, h, colour);
        cv.expectWritten(rectPixels(intersect({c.r.left, c.r.top, c.r.left + 1, c.r.bottom}, clip)), colour,
                         std::string("vertical ") + c.what);
    }
}

TEST(PictureClip, ZeroAndNegativeSizesDrawNothing)
{
    // Runs with clipping off and on, so the sizes must be rejected in either state.
    for (bool clipped : {false, true}) {
        Canvas cv(6, 6);
        if (clipped)
            cv.pic.setClipRect({0, 0, 6, 6});
        cv.pic.fillRect(1, 1, 0, 3, 0xFFFFFFFF);
        cv.pic.fillRect(1, 1, 3, -2, 0xFFFFFFFF);
        cv.pic.frameRect(1, 1, 0, 3, 0xFFFFFFFF);
        cv.pic.frameRect(1, 1, 3, 0, 0xFFFFFFFF);
        cv.pic.drawHorizontalLine(1, 1, 0, 0xFFFFFFFF);
        cv.pic.drawVerticalLine(1, 1, -4, 0xFFFFFFFF);
        cv.expectWritten({}, 0, clipped ? "clipped" : "unclipped");
    }
}

TEST(PictureClip, WithClippingOffOnlyTheRasterIsWritten)
{
    Canvas cv(6, 5);
    // The area spans x -2 to 2 and y 3 to 11; of that the raster of 6 by 5 holds x 0 to 2 and y 3
    // to 4.
    cv.pic.fillRect(-2, 3, 5, 9, 0xFF0000FF);
    cv.expectWritten(rectPixels({0, 3, 3, 5}), 0xFF0000FF, "fill over the bottom left corner");
    cv.reset();
    // The outline lies at x = -1 and 6 and at y = -1 and 5, each one step outside the raster.
    cv.pic.frameRect(-1, -1, 8, 7, 0xFF00FF00); // outline lies just outside on every side
    cv.expectWritten({}, 0, "outline around the raster");
}

TEST(PictureClip, HorizontalLineFromMinusFive)
{
    Picture_UIA p;
    ASSERT_TRUE(p.allocate(100, 100, true));
    std::fill_n(p.getPixels(), 100 * 100, 0u);
    p.setClipRect({0, 0, 100, 100});
    // Ten pixels from x = -5 reach x = 4, so five of them are visible. Moving the start to 0
    // without shortening the line would wrongly reach x = 9.
    p.drawHorizontalLine(-5, 0, 10, 0xFFFFFFFF);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(p.getPixels()[x], x <= 4 ? 0xFFFFFFFFu : 0u) << x;
}

TEST(PictureClip, ClipRectReportsHowFarTheLeftAndTopMoved)
{
    struct Case
    {
        Rect in;
        bool result;
        Rect out;
        int dx, dy;
    };
    // clip {10, 20, 50, 60}
    const Case cases[] = {
        {{12, 22, 30, 40}, true, {12, 22, 30, 40}, 0, 0},    // unchanged
        {{5, 22, 30, 40}, true, {10, 22, 30, 40}, -5, 0},    // left moved
        {{12, 15, 30, 40}, true, {12, 20, 30, 40}, 0, -5},   // top moved
        {{12, 22, 70, 80}, true, {12, 22, 50, 60}, 0, 0},    // right and bottom moved only
        {{0, 0, 100, 100}, true, {10, 20, 50, 60}, -10, -20},
        {{30, 22, 5, 40}, true, {30, 22, 10, 40}, -5, 0},    // left and right swapped: swapped back
        {{12, 40, 30, 15}, true, {12, 40, 30, 20}, 0, -5},   // top and bottom swapped
        {{50, 22, 60, 40}, false, {0, 0, 0, 0}, 0, 0},       // touches the right edge only
        {{12, 22, 12, 40}, false, {0, 0, 0, 0}, 0, 0},       // empty
    };
    Picture_UIA p;
    ASSERT_TRUE(p.allocate(100, 100, true));
    p.setClipRect({10, 20, 50, 60});
    // The reported distance is the old edge minus the new one: a left edge moved from 5 to 10
    // gives -5. Reversed edges are put in order, clipped and reversed again, so 30 and 5 become 5
    // to 30, then 10 to 30, and come back as 30 and 10. When nothing is left, the rectangle and
    // both distances become zero.
    for (const Case& c : cases) {
        Rect r = c.in;
        // The value 99 occurs in no expected result, so the distances must be written even when
        // they are zero or the rectangle is rejected.
        int dx = 99, dy = 99;
        EXPECT_EQ(p.clipRect(r, &dx, &dy), c.result);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
    Rect r{0, 0, 30, 30};
    // Callers that need no distances may pass null for both.
    EXPECT_TRUE(p.clipRect(r, nullptr, nullptr));
}

TEST(PictureClip, FrameKeepsOnlyTheEdgesTheClipDidNotMove)
{
    // Opaque, so it makes no difference here that the corners belong to two edges; the translucent
    // case has its own test.
    const u32 colour = 0xFFFF0000;
    struct Case
    {
        const char* what;
        Rect clip;
        std::vector<std::pair<int, int>> drawn; // raster
    };
    // Outline of the rectangle x 1..6, y 1..4 (width 6, height 4).
    std::vector<std::pair<int, int>> all;
    // Corners are entered twice, which does no harm because the list becomes a set before it is
    // compared.
    for (int x = 1; x <= 6; ++x) {
        all.push_back({x, 1});
        all.push_back({x, 4});
    }
    for (int y = 1; y <= 4; ++y) {
        all.push_back({1, y});
        all.push_back({6, y});
    }
    // Clip cut at x < 5: top and bottom rows up to x = 4, left column; no right column.
    std::vector<std::pair<int, int>> cutRight;
    for (int x = 1; x <= 4; ++x) {
        cutRight.push_back({x, 1});
        cutRight.push_back({x, 4});
    }
    for (int y = 1; y <= 4; ++y)
        cutRight.push_back({1, y});
    // Clip cut at y >= 2: the top row goes, both columns and the bottom stay.
    std::vector<std::pair<int, int>> cutTop;
    for (int x = 1; x <= 6; ++x)
        cutTop.push_back({x, 4});
    for (int y = 2; y <= 4; ++y) {
        cutTop.push_back({1, y});
        cutTop.push_back({6, y});
    }
    // Clip strictly inside: no edge stays, nothing is drawn.
    const Case cases[] = {
        {"unclipped", {0, 0, 10, 8}, all},
        {"right cut", {0, 0, 5, 8}, cutRight},
        {"top cut", {0, 2, 10, 8}, cutTop},
        {"inner clip", {2, 2, 5, 4}, {}},
    };
    for (const Case& c : cases) {
        Canvas cv(10, 8);
        cv.pic.setClipRect(c.clip);
        // The exclusive right edge is 1 + 6 = 7. A clip ending at 5 moves it, so the right column
        // is left out altogether and is not drawn at x = 4 instead.
        cv.pic.frameRect(1, 1, 6, 4, colour);
        cv.expectWritten({c.drawn.begin(), c.drawn.end()}, colour, c.what);
    }
}

// The outline is made of two rows and two columns that share their corners, so a corner is blended
// twice. Its blue channel goes from 64 to (64 * 128 + 255 * 128) >> 8 = 159 and then to 207, while
// the other outline pixels stop after one step.
TEST(PictureClip, TranslucentOutlineBlendsItsCornersTwice)
{
    const u32 colour = 0x80FFFFFF;
    for (bool clipped : {false, true}) {
        Canvas cv(8, 8);
        if (clipped)
            cv.pic.setClipRect({0, 0, 8, 8});
        cv.pic.frameRect(1, 2, 4, 3, colour); // x 1..4, y 2..4
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Both conditions include the corners, which is how the expectation blends them a
                // second time.
                const bool edgeX = (x == 1 || x == 4) && y >= 2 && y <= 4;
                const bool edgeY = (y == 2 || y == 4) && x >= 1 && x <= 4;
                u32 want = background(x, y);
                if (edgeX)
                    want = fillBlend(want, colour);
                if (edgeY)
                    want = fillBlend(want, colour);
                ASSERT_EQ(cv.at(x, y), want) << x << "," << y;
            }
    }
}

// ---------------------------------------------------------------------------

TEST(PictureOrigin, DrawingAndClipFollowTheOrigin)
{
    Canvas cv(10, 8);
    cv.pic.setOrigin({3, 2});
    cv.pic.fillRect(0, 0, 2, 2, 0xFF00FF00);
    cv.expectWritten(rectPixels({3, 2, 5, 4}), 0xFF00FF00, "fill at the origin");

    // Clip in origin coordinates: nothing left of or above a positive origin.
    cv.reset();
    cv.pic.setClipRect({-10, -10, 100, 100});
    // The clip is reported relative to the origin: the raster's right edge becomes 10 - 3 = 7 and
    // its bottom edge 8 - 2 = 6.
    const Rect c = cv.pic.getClip();
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.right, 7);
    EXPECT_EQ(c.bottom, 6);
    // The fill starts at raster (0, 0), but the columns and rows before the origin lie outside the
    // clip and stay untouched.
    cv.pic.fillRect(-3, -2, 20, 20, 0xFF0000FF);
    cv.expectWritten(rectPixels({3, 2, 10, 8}), 0xFF0000FF, "fill over a clip at a positive origin");
}

// The requested clip is cut to the part of the raster at or after the origin. With the origin at
// (5, 3) that is 0 to 15 by 0 to 7. With (-4, -2) the raster itself begins at (4, 2) and ends at
// (24, 12). A request without overlap becomes the zero rectangle.
TEST(PictureOrigin, SetClipRectAllowedAreaAtEachOrigin)
{
    struct Case
    {
        Point origin;
        Rect asked;
        Rect want;
    };
    // Picture 20 x 10.
    const Case cases[] = {
        {{0, 0}, {-5, -5, 50, 50}, {0, 0, 20, 10}},
        {{5, 3}, {-5, -5, 50, 50}, {0, 0, 15, 7}},
        {{-4, -2}, {-5, -5, 50, 50}, {4, 2, 24, 12}},
        {{-4, -2}, {0, 0, 3, 3}, {0, 0, 0, 0}}, // lies in the part left of the raster
        {{25, 0}, {0, 0, 5, 5}, {0, 0, 0, 0}},  // origin beyond the right edge
        {{0, 0}, {30, 0, 40, 5}, {0, 0, 0, 0}}, // no overlap
        {{2, 2}, {1, 1, 4, 4}, {1, 1, 4, 4}},
    };
    for (const Case& c : cases) {
        Picture_UIA p;
        ASSERT_TRUE(p.allocate(20, 10, true));
        p.setOrigin(c.origin);
        p.setClipRect(c.asked);
        // Clipping stays on even when the resulting clip is empty.
        EXPECT_TRUE(p.isClipping());
        const Rect got = p.getClip();
        EXPECT_EQ(got.left, c.want.left) << c.origin.x << "," << c.origin.y;
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
}

TEST(PictureOrigin, MovingTheOriginKeepsTheClipOnTheRaster)
{
    Picture_UIA p;
    ASSERT_TRUE(p.allocate(20, 10, true));
    p.setClipRect({4, 3, 12, 8}); // raster 4..12 x 3..8
    p.setOrigin({2, 1});
    Rect c = p.getClip();
    // The raster position is kept, so the numbers shift against the origin: 4 - 2 = 2 on the left
    // and 12 - 2 = 10 on the right.
    EXPECT_EQ(c.left, 2);
    EXPECT_EQ(c.top, 2);
    EXPECT_EQ(c.right, 10);
    EXPECT_EQ(c.bottom, 7);
    // A move that puts part of the clip left of the new origin cuts that part.
    p.setOrigin({6, 1});
    c = p.getClip();
    EXPECT_EQ(c.left, 0); // raster 6, not 4
    EXPECT_EQ(c.right, 6);
    p.resetOrigin();
    c = p.getClip();
    // The columns cut off by the earlier move do not return with the origin: the clip now begins
    // at raster 6 and no longer at 4.
    EXPECT_EQ(c.left, 6);
    EXPECT_EQ(c.top, 3);
    EXPECT_EQ(c.right, 12);
    EXPECT_EQ(c.bottom, 8);

    // Clipping off: only the origin moves and clearClip takes the whole raster.
    p.clearClip();
    p.setOrigin({3, 3});
    EXPECT_FALSE(p.isClipping());
    c = p.getClip();
    // With clipping off the stored rectangle is not shifted, so it still spans 0 to 20 after the
    // origin has moved to 3.
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.right, 20);
    EXPECT_EQ(c.bottom, 10);
}

// ---------------------------------------------------------------------------

std::set<std::pair<int, int>> points(std::initializer_list<std::pair<int, int>> l)
{
    return {l.begin(), l.end()};
}

// The points follow from stepping one pixel along the longer axis, adding the slope to the other
// coordinate and dropping its fraction. From (5, 5) to (9, 3) the slope is -0.5, so y runs 4.5, 4,
// 3.5, 3 and is drawn at 4, 4, 3, 3. The start and end pixels are included, and equal ends give
// one pixel.
TEST(PictureLine, EveryOctantFromTheCentre)
{
    struct Case
    {
        const char* what;
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> want;
    };
    const Case cases[] = {
        {"documented example", 0, 0, 4, 2, points({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}})},
        {"documented example reversed", 4, 2, 0, 0, points({{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}})},
        {"ENE", 5, 5, 9, 3, points({{5, 5}, {6, 4}, {7, 4}, {8, 3}, {9, 3}})},
        {"NNE", 5, 5, 7, 1, points({{5, 5}, {5, 4}, {6, 3}, {6, 2}, {7, 1}})},
        {"NNW", 5, 5, 3, 1, points({{5, 5}, {4, 4}, {4, 3}, {3, 2}, {3, 1}})},
        {"WNW", 5, 5, 1, 3, points({{5, 5}, {4, 4}, {3, 4}, {2, 3}, {1, 3}})},
        {"WSW", 5, 5, 1, 7, points({{5, 5}, {4, 5}, {3, 6}, {2, 6}, {1, 7}})},
        {"SSW", 5, 5, 3, 9, points({{5, 5}, {4, 6}, {4, 7}, {3, 8}, {3, 9}})},
        {"SSE", 5, 5, 7, 9, points({{5, 5}, {5, 6}, {6, 7}, {6, 8}, {7, 9}})},
        {"ESE", 5, 5, 9, 7, points({{5, 5}, {6, 5}, {7, 6}, {8, 6}, {9, 7}})},
        {"diagonal", 5, 5, 8, 8, points({{5, 5}, {6, 6}, {7, 7}, {8, 8}})},
        {"anti-diagonal", 5, 5, 2, 8, points({{5, 5}, {4, 6}, {3, 7}, {2, 8}})},
        {"vertical up", 5, 5, 5, 2, points({{5, 5}, {5, 4}, {5, 3}, {5, 2}})},
        {"horizontal left", 5, 5, 2, 5, points({{5, 5}, {4, 5}, {3, 5}, {2, 5}})},
        {"one point", 5, 5, 5, 5, points({{5, 5}})},
    };
    const u32 colour = 0xFFFFFF00;
    for (const Case& c : cases) {
        Canvas cv(11, 11);
        cv.pic.drawLine(c.x1, c.y1, c.x2, c.y2, colour);
        cv.expectWritten(c.want, colour, c.what);
    }
}

TEST(PictureLine, TruncatesTowardZeroAroundTheOrigin)
{
    // step -0.5 from y = 1: 0.5, 0, -0.5 truncate to 0, 0, 0 (not -1); the
    // end pixel is (2, -1). Raster = point + origin (5, 5).
    Canvas cv(11, 11);
    cv.pic.setOrigin({5, 5});
    cv.pic.drawLine(-2, 1, 2, -1, 0xFF00FFFF);
    // The line covers (-2, 1), (-1, 0), (0, 0), (1, 0) and (2, -1). Truncation has to come before
    // the origin is added: 5 - 0.5 would truncate to 4 instead of 5.
    cv.expectWritten(points({{3, 6}, {4, 5}, {5, 5}, {6, 5}, {7, 4}}), 0xFF00FFFF, "line across the origin");
}

TEST(PictureLine, EndPixelIsWrittenWhereTheSlopeSumFallsShort)
{
    // Ten steps of 0.1 add up to just below 1.
    Canvas cv(12, 3);
    cv.pic.drawLine(0, 0, 10, 1, 0xFFFFFFFF);
    std::set<std::pair<int, int>> want;
    for (int x = 0; x <= 9; ++x)
        want.insert({x, 0});
    // At x = 10 the sum is still below 1 and would truncate to row 0. The end point is expected
    // exactly as given, and (10, 0) must stay untouched.
    want.insert({10, 1});
    cv.expectWritten(want, 0xFFFFFFFF, "shallow line");
}

TEST(PictureLine, ClippedPixelByPixel)
{
    Canvas cv(11, 11);
    cv.pic.setClipRect({6, 0, 9, 11});
    cv.pic.drawLine(5, 5, 9, 3, 0xFFFFFFFF);                        // ENE: keeps x 6..8
    // The ends may lie far outside; of x -3 to 20 the clip keeps 6 to 8.
    cv.pic.drawLine(-3, 10, 20, 10, 0xFFFFFFFF);                    // long horizontal off both sides
    cv.expectWritten(points({{6, 4}, {7, 4}, {8, 3}, {6, 10}, {7, 10}, {8, 10}}), 0xFFFFFFFF, "clipped lines");
    cv.reset();
    cv.pic.clearClip();
    cv.pic.drawLine(-2, -2, 2, 2, 0xFFFFFFFF); // clipping off: only raster pixels
    cv.expectWritten(points({{0, 0}, {1, 1}, {2, 2}}), 0xFFFFFFFF, "line from outside the raster");
}

// ---------------------------------------------------------------------------

// A source whose every pixel is distinct and opaque.
u32 sourcePixel(int x, int y)
{
    // Red is 0x80 here, while the background holds the small row number there, so a copied pixel
    // cannot be mistaken for an untouched one.
    return 0xFF800000u | static_cast<u32>(x) << 8 | static_cast<u32>(y);
}

// ASSERT is possible because the function returns void, but a failure leaves this helper and not
// the test that called it.
void fillSource(Picture_UIA& src, int w, int h)
{
    ASSERT_TRUE(src.allocate(static_cast<u32>(w), static_cast<u32>(h), true));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src.getPixels()[y * w + x] = sourcePixel(x, y);
}

TEST(PictureBlit, PartlyOutsideTheClipAndTheRaster)
{
    struct Case
    {
        const char* what;
        bool clipping;
        Rect clip;
        Point origin;
        int x, y, w, h, sx, sy;
    };
    // The areas stay within the source of 8 by 6, so the target's limits alone decide what is
    // copied. With x = -3 and a width of 5, target columns 0 and 1 remain, and they must show
    // source columns 3 and 4: cutting the left side moves the source start as well.
    const Case cases[] = {
        {"inside", true, {0, 0, 10, 8}, {0, 0}, 2, 1, 4, 3, 1, 1},
        {"three left of the clip", true, {0, 0, 10, 8}, {0, 0}, -3, 0, 5, 3, 0, 0},
        {"over the right edge", true, {0, 0, 10, 8}, {0, 0}, 7, 2, 5, 3, 0, 0},
        {"over the top", true, {0, 0, 10, 8}, {0, 0}, 1, -2, 4, 4, 1, 0},
        {"over the bottom", true, {0, 0, 10, 8}, {0, 0}, 1, 6, 4, 4, 0, 0},
        {"small clip", true, {3, 2, 6, 4}, {0, 0}, 1, 1, 6, 4, 0, 0},
        {"clip and origin", true, {0, 0, 4, 4}, {2, 3}, -1, -1, 6, 5, 0, 0},
        {"unclipped, left of the raster", false, {}, {0, 0}, -2, 1, 6, 3, 0, 0},
        {"unclipped, origin", false, {}, {4, 4}, 2, 2, 6, 4, 0, 0},
        {"outside the clip", true, {0, 0, 3, 3}, {0, 0}, 4, 4, 3, 3, 0, 0},
    };
    Picture_UIA src;
    fillSource(src, 8, 6);
    for (const Case& c : cases) {
        Canvas cv(10, 8);
        cv.pic.setOrigin(c.origin);
        if (c.clipping)
            cv.pic.setClipRect(c.clip);
        cv.pic.drawPicture(c.x, c.y, c.w, c.h, src, c.sx, c.sy);
        // Target pixel (X, Y) in origin coordinates takes source pixel
        // (sx + X - x, sy + Y - y) when it lies in the area, the clip (when
        // on) and the raster.
        const Rect clip = cv.pic.getClip();
        for (int ry = 0; ry < cv.h; ++ry)
            for (int rx = 0; rx < cv.w; ++rx) {
                // The area and the clip are given relative to the origin, so the raster position
                // is converted before either comparison.
                const int X = rx - c.origin.x;
                const int Y = ry - c.origin.y;
                const bool inArea = X >= c.x && X < c.x + c.w && Y >= c.y && Y < c.y + c.h;
                // The clip rectangle counts only while clipping is on; otherwise the raster loop
                // itself is the limit.
                const bool inClip = !c.clipping || (X >= clip.left && X < clip.right && Y >= clip.top && Y < clip.bottom);
                const u32 want = inArea && inClip ? sourcePixel(c.sx + X - c.x, c.sy + Y - c.y) : background(rx, ry);
                ASSERT_EQ(cv.at(rx, ry), want) << c.what << " at raster " << rx << "," << ry;
            }
    }
}

TEST(PictureBlit, SourceOriginIsAddedAndSourceRasterBoundsTheCopy)
{
    Picture_UIA src;
    fillSource(src, 4, 3);
    src.setOrigin({1, 1});
    Canvas cv(8, 6);
    // The source position is relative to the source's own origin, so (0, 0) reads raster pixel (1,
    // 1).
    cv.pic.drawPicture(0, 0, 2, 2, src, 0, 0); // source raster (1, 1)
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(cv.at(x, y), sourcePixel(x + 1, y + 1));

    // An area reaching past the source's right and bottom edge copies only
    // what the source has.
    src.resetOrigin();
    cv.reset();
    // From (1, 1) a source of 4 by 3 has 3 by 2 pixels left, although 6 by 4 are requested.
    cv.pic.drawPicture(2, 2, 6, 4, src, 1, 1);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            const bool copied = x >= 2 && x < 5 && y >= 2 && y < 4;
            ASSERT_EQ(cv.at(x, y), copied ? sourcePixel(x - 1, y - 1) : background(x, y)) << x << "," << y;
        }
}

TEST(PictureBlit, FramesPickTheirPart)
{
    struct Case
    {
        u32 layout, count, index;
        int wantSx, wantSy, wantW, wantH;
    };
    // Source 12 x 6.
    const Case cases[] = {
        {PictureProperties_UIA::framesSideBySide, 3, 1, 4, 0, 4, 6},
        {PictureProperties_UIA::framesSideBySide, 3, 9, 8, 0, 4, 6}, // past the last: the last
        {PictureProperties_UIA::framesStacked, 2, 1, 0, 3, 12, 3},
        {PictureProperties_UIA::framesStacked, 0, 5, 0, 0, 12, 6}, // one frame: index unused
    };
    // Three frames side by side in 12 columns are four wide, so index 1 starts at column 4, and
    // index 9 is limited to the last frame at column 8. A count of 0 treats the whole picture as
    // one frame.
    for (const Case& c : cases) {
        Picture_UIA src;
        fillSource(src, 12, 6);
        src.setFrameLayout(c.layout);
        src.setFrameCount(c.count);
        // The canvas is larger than the source and the drawing starts at (1, 1), so pixels outside
        // the frame can be checked on all sides.
        Canvas cv(14, 8);
        cv.pic.drawPictureFrame(1, 1, src, c.index, nullptr);
        for (int y = 0; y < cv.h; ++y)
            for (int x = 0; x < cv.w; ++x) {
                const bool in = x >= 1 && x < 1 + c.wantW && y >= 1 && y < 1 + c.wantH;
                ASSERT_EQ(cv.at(x, y), in ? sourcePixel(c.wantSx + x - 1, c.wantSy + y - 1) : background(x, y))
                    << "layout " << c.layout << " index " << c.index << " at " << x << "," << y;
            }
    }
    // A source rectangle inside the frame, offset by the frame.
    Picture_UIA src;
    fillSource(src, 12, 6);
    src.setFramesSideBySide(true);
    src.setFrameCount(3);
    Canvas cv(14, 8);
    const Rect part{1, 2, 3, 4};
    cv.pic.drawPictureFrame(0, 0, src, 2, &part);
    // Frame 2 begins at column 8, and the rectangle adds (1, 2) to that, which gives (9, 2).
    EXPECT_EQ(cv.at(0, 0), sourcePixel(9, 2));
    EXPECT_EQ(cv.at(1, 1), sourcePixel(10, 3));
    // The rectangle is two columns wide, so column 2 is already outside it.
    EXPECT_EQ(cv.at(2, 0), background(2, 0));
}

TEST(PictureFrames, FrameSizes)
{
    struct Case
    {
        u32 layout, count, wantW, wantH;
    };
    // The count divides the width for layout 2 and the height for layout 1, as whole numbers: 40 /
    // 3 = 13 leaves one row unused. Counts of 0 and 1 both give the full size.
    const Case cases[] = {{2, 3, 100, 40}, {1, 3, 300, 13}, {2, 0, 300, 40}, {1, 0, 300, 40}, {1, 1, 300, 40}};
    for (const Case& c : cases) {
        Picture_UIA p;
        ASSERT_TRUE(p.allocate(300, 40, true));
        p.setFrameLayout(c.layout);
        p.setFrameCount(c.count);
        EXPECT_EQ(p.getFrameWidth(), c.wantW);
        EXPECT_EQ(p.getFrameHeight(), c.wantH);
    }
}

// Nine-slice expectation: position within the target to position within
// the frame, borders fixed and the centre repeated.
int sliceMap(int pos, int size, int first, int last, int frame)
{
    if (pos < first)
        return pos;
    // The far border is measured from the end, so it keeps its place however long the target is:
    // with size 12, last 2 and frame 5, position 10 maps to 3 and position 11 to 4.
    if (pos >= size - last)
        return frame - (size - pos);
    // With first 1, last 2 and frame 5 the centre is two wide, so positions 1, 2, 3 map to 1, 2,
    // 1. The borders must leave at least one centre pixel, or the remainder would divide by zero.
    return first + (pos - first) % (frame - first - last);
}

TEST(PictureTiled, NineSliceRepeatsTheCentreAndKeepsTheBorders)
{
    struct Case
    {
        const char* what;
        u32 tile;
        Rect target;
    };
    const Case cases[] = {
        {"both ways", 3, {1, 1, 13, 10}},
        {"both ways, small", 3, {0, 0, 6, 5}}, // one whole centre piece and a cut one each way
        {"horizontal only", 2, {2, 0, 12, 5}},
        {"vertical only", 1, {0, 1, 5, 12}},
    };
    // Frame 5 x 4 in a two-frame stacked source (5 x 8); frame 1 drawn.
    Picture_UIA src;
    fillSource(src, 5, 8);
    src.setFrameLayout(PictureProperties_UIA::framesStacked);
    src.setFrameCount(2);
    src.setLeftBorder(1);
    src.setRightBorder(2);
    src.setTopBorder(1);
    src.setBottomBorder(1);
    for (const Case& c : cases) {
        src.setTiledVertically((c.tile & 1) != 0);
        src.setTiledHorizontally((c.tile & 2) != 0);
        Canvas cv(14, 13);
        // Clipping is switched on beforehand so that the comparison with the saved state at the
        // end has something to restore.
        cv.pic.setClipRect({0, 0, 14, 13});
        const Picture_UIA::ClipState before = cv.pic.getClipState();
        cv.pic.drawPictureTiled(c.target, src, 1, nullptr);
        // Borders count only in a direction that is tiled. In the other direction the whole frame
        // is the repeated piece, so in the "horizontal only" row, whose target is five high, the
        // last row shows frame row 0 again.
        const int left = (c.tile & 2) ? 1 : 0, right = (c.tile & 2) ? 2 : 0;
        const int top = (c.tile & 1) ? 1 : 0, bottom = (c.tile & 1) ? 1 : 0;
        const int tw = c.target.right - c.target.left, th = c.target.bottom - c.target.top;
        for (int y = 0; y < cv.h; ++y)
            for (int x = 0; x < cv.w; ++x) {
                const bool in = x >= c.target.left && x < c.target.right && y >= c.target.top && y < c.target.bottom;
                u32 want = background(x, y);
                // The 4 added to the row selects frame 1, which starts at source row 4 of the
                // stacked picture.
                if (in)
                    want = sourcePixel(sliceMap(x - c.target.left, tw, left, right, 5),
                                       4 + sliceMap(y - c.target.top, th, top, bottom, 4));
                ASSERT_EQ(cv.at(x, y), want) << c.what << " at " << x << "," << y;
            }
        const Picture_UIA::ClipState after = cv.pic.getClipState();
        EXPECT_EQ(after.clipping, before.clipping);
        EXPECT_EQ(after.clip.right, before.clip.right);
    }
}

TEST(PictureTiled, UpdateAreaLimitsTheDrawingAndTheStateComesBack)
{
    Picture_UIA src;
    fillSource(src, 4, 4);
    for (u32 tile : {0u, 3u}) {
        src.setTiledVertically(tile != 0);
        src.setTiledHorizontally(tile != 0);
        src.setLeftBorder(1);
        src.setRightBorder(1);
        src.setTopBorder(1);
        src.setBottomBorder(1);
        Canvas cv(12, 12);
        // Target and update area are relative to this origin, so column X of either appears at
        // raster column X + 1.
        cv.pic.setOrigin({1, 0});
        const Rect target{0, 0, 10, 10};
        const Rect update{2, 1, 5, 3};
        cv.pic.drawPictureTiled(target, src, 0, &update);
        EXPECT_FALSE(cv.pic.isClipping()) << "clipping off again";
        EXPECT_EQ(cv.pic.getOrigin().x, 1);
        for (int y = 0; y < cv.h; ++y)
            for (int x = 0; x < cv.w; ++x) {
                const int X = x - 1;
                const bool inUpdate = X >= 2 && X < 5 && y >= 1 && y < 3;
                u32 want = background(x, y);
                if (inUpdate) {
                    // With neither direction tiled the source is drawn once at its own size.
                    // Column 4 lies in the update area but beyond the four source columns, so it
                    // keeps the background.
                    if (tile == 0)
                        want = X < 4 && y < 4 ? sourcePixel(X, y) : background(x, y);
                    else
                        want = sourcePixel(sliceMap(X, 10, 1, 1, 4), sliceMap(y, 10, 1, 1, 4));
                }
                ASSERT_EQ(cv.at(x, y), want) << "tile " << tile << " at " << x << "," << y;
            }
    }
}

TEST(PictureTiled, TargetOfTheSourceSizeIsDrawnUnscaled)
{
    Picture_UIA src;
    fillSource(src, 4, 3);
    src.setTiledHorizontally(true);
    src.setLeftBorder(1);
    src.setRightBorder(1);
    Canvas cv(8, 6);
    // The target is 4 by 3 like the source, so borders and centre together must reproduce the
    // source pixel for pixel.
    cv.pic.drawPictureTiled({2, 1, 6, 4}, src, 0, nullptr);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            const bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
            ASSERT_EQ(cv.at(x, y), in ? sourcePixel(x - 2, y - 1) : background(x, y));
        }
    // Borders that leave no centre draw nothing.
    src.setLeftBorder(2);
    src.setRightBorder(2);
    cv.reset();
    // Borders of 2 and 2 use up the whole width of 4. The wider target needs a centre to repeat,
    // so nothing is drawn, not even the borders.
    cv.pic.drawPictureTiled({0, 0, 8, 3}, src, 0, nullptr);
    EXPECT_EQ(cv.at(0, 0), background(0, 0));
    EXPECT_EQ(cv.at(7, 2), background(7, 2));
}

// ---------------------------------------------------------------------------

TEST(PictureAllocate, GrowsShrinksAndRefusesImpossibleSizes)
{
    Picture_UIA p;
    EXPECT_EQ(p.getPixels(), nullptr);
    ASSERT_TRUE(p.allocate(10, 10, false));
    // A header of 40 bytes plus 10 * 10 pixels of four bytes.
    EXPECT_EQ(p.getAllocatedBytes(), 440u);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(p.getPixels()), p.getBuffer() + 40);
    EXPECT_EQ(p.getHeaderBytes(), 40u);
    p.setOrigin({3, 3});
    p.setClipRect({1, 1, 2, 2});
    ASSERT_TRUE(p.allocate(5, 4, false)); // smaller, not exact: the buffer stays
    EXPECT_EQ(p.getAllocatedBytes(), 440u);
    EXPECT_EQ(p.getWidth(), 5u);
    EXPECT_EQ(p.getHeight(), 4u);
    // A new allocation also drops the clip and the origin, because both were set for the old size.
    EXPECT_FALSE(p.isClipping());
    EXPECT_EQ(p.getOrigin().x, 0);
    EXPECT_EQ(p.getClip().right, 5);
    EXPECT_EQ(p.getClip().bottom, 4);
    ASSERT_TRUE(p.allocate(5, 4, true));
    // Asking for the exact size gives the surplus back: 40 + 5 * 4 * 4 = 120 bytes.
    EXPECT_EQ(p.getAllocatedBytes(), 120u);
    ASSERT_TRUE(p.allocate(0, 0, true));
    EXPECT_EQ(p.getAllocatedBytes(), 40u);

    // The pixels alone would take 65535 * 65535 * 4 = 17179344900 bytes. The refusal also releases
    // the previous buffer, so the picture is empty afterwards and not merely unchanged.
    EXPECT_FALSE(p.allocate(65535, 65535, true)); // the byte count does not fit 32 bits
    EXPECT_EQ(p.getAllocatedBytes(), 0u);
    EXPECT_EQ(p.getPixels(), nullptr);
    EXPECT_EQ(p.getWidth(), 0u);
    p.fillRect(0, 0, 10, 10, 0xFFFFFFFF); // no buffer: nothing happens
    p.setClipRect({0, 0, 10, 10});
    p.drawLine(0, 0, 5, 5, 0xFFFFFFFF);
}

TEST(PictureAllocate, FlipSwapsRows)
{
    // Odd and even heights differ in the middle: with 3 rows the middle one stays in place, and
    // with 1 row nothing moves.
    for (int h : {1, 2, 3, 4}) {
        Picture_UIA p;
        fillSource(p, 3, h);
        p.flipVertically();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(p.getPixels()[y * 3 + x], sourcePixel(x, h - 1 - y)) << h;
    }
}

// ---------------------------------------------------------------------------

std::vector<std::uint8_t> tgaHeader(int w, int h, int bits, int descriptor)
{
    // An 18-byte TGA header of type 2, uncompressed true colour. Width and height are stored low
    // byte first at offsets 12 and 14, followed by the bits per pixel and the descriptor.
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(bits),
            static_cast<std::uint8_t>(descriptor)};
}

bool load(Picture_UIA& pic, const std::vector<std::uint8_t>& data, bool detectAlpha, u32 byteOrder = 1)
{
    MemoryStream_GP s;
    EXPECT_TRUE(s.open(Storage_GP::kModeRead, data.data(), static_cast<u32>(data.size())));
    s.setByteOrder(byteOrder);
    return pic.loadTGA(s, 0, detectAlpha);
}

TEST(PictureTGA, TwentyFourBitsBottomUpIsStoredTopDown)
{
    std::vector<std::uint8_t> d = tgaHeader(2, 2, 24, 0);
    // File rows bottom-up: first row is the picture's last. Bytes B, G, R.
    const std::uint8_t px[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    d.insert(d.end(), std::begin(px), std::end(px));
    Picture_UIA p;
    // Set beforehand so that the detection has to clear it: 24-bit data carries no alpha.
    p.setAlpha(true);
    ASSERT_TRUE(load(p, d, true));
    EXPECT_FALSE(p.getAlpha());
    ASSERT_EQ(p.getWidth(), 2u);
    // The picture's first row is the file's second. Its bytes 07 08 09 are blue, green and red,
    // and alpha is filled in as 0xFF.
    EXPECT_EQ(p.getPixels()[0], 0xFF090807u);
    EXPECT_EQ(p.getPixels()[1], 0xFF0C0B0Au);
    EXPECT_EQ(p.getPixels()[2], 0xFF030201u);
    EXPECT_EQ(p.getPixels()[3], 0xFF060504u);
}

TEST(PictureTGA, ThirtyTwoBitsDetectsAlphaAndSwapsForTheOtherByteOrder)
{
    std::vector<std::uint8_t> d = tgaHeader(2, 1, 32, 0x20);
    const std::uint8_t px[] = {0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0x80};
    d.insert(d.end(), std::begin(px), std::end(px));
    Picture_UIA p;
    ASSERT_TRUE(load(p, d, true));
    // The second pixel's alpha of 0x80 is below 0xFF, and that one pixel is enough to turn the
    // flag on.
    EXPECT_TRUE(p.getAlpha());
    EXPECT_EQ(p.getPixels()[0], 0xFF332211u);
    EXPECT_EQ(p.getPixels()[1], 0x80665544u);

    // Without detection hasAlpha stays as it was.
    Picture_UIA q;
    ASSERT_TRUE(load(q, d, false));
    EXPECT_FALSE(q.getAlpha());

    // Byte order 2: header words and pixels swapped.
    std::vector<std::uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 32, 0x20};
    b.insert(b.end(), std::begin(px), std::end(px));
    Picture_UIA r;
    ASSERT_TRUE(load(r, b, true, 2));
    ASSERT_EQ(r.getWidth(), 2u);
    // The same four bytes 11 22 33 FF are now read with the first byte highest, so 0x11 takes the
    // alpha position.
    EXPECT_EQ(r.getPixels()[0], 0x112233FFu);
    EXPECT_EQ(r.getPixels()[1], 0x44556680u);
    EXPECT_TRUE(r.getAlpha()); // alphas 0x11 and 0x44
}

TEST(PictureTGA, SixteenBitsExpandFiveBitChannels)
{
    std::vector<std::uint8_t> d = tgaHeader(3, 1, 16, 0x20);
    // 0x7FFF white, 0x0000 transparent, 0x8421 (bit 15 ignored): 1, 1, 1.
    const std::uint8_t px[] = {0xFF, 0x7F, 0x00, 0x00, 0x21, 0x84};
    d.insert(d.end(), std::begin(px), std::end(px));
    Picture_UIA p;
    ASSERT_TRUE(load(p, d, true));
    EXPECT_TRUE(p.getAlpha());
    // A five-bit channel is moved up by three bits without filling the low ones, so 31 becomes
    // 0xF8 and not 0xFF, and 1 becomes 8.
    EXPECT_EQ(p.getPixels()[0], 0xFFF8F8F8u);
    // A pixel of zero gets alpha 0, and this is what makes the detection report alpha for a 16-bit
    // picture.
    EXPECT_EQ(p.getPixels()[1], 0u);
    EXPECT_EQ(p.getPixels()[2], 0xFF080808u);
}

TEST(PictureTGA, BadInput)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    std::vector<std::uint8_t> shortData = tgaHeader(4, 4, 24, 0);
    // Sixteen pixels of three bytes need 48, and 47 are present.
    shortData.resize(shortData.size() + 47); // one byte short
    std::vector<std::uint8_t> huge = tgaHeader(65535, 65535, 32, 0);
    huge.resize(huge.size() + 16);
    std::vector<std::uint8_t> eightBits = tgaHeader(2, 2, 8, 0);
    // All four pixel bytes are present, so it is the depth that gets refused and not the length.
    eightBits.resize(eightBits.size() + 4);
    // A bare header of an unknown depth asking for 32767 x 32767 (4 GiB).
    const std::vector<std::uint8_t> unknownDepthHuge = tgaHeader(32767, 32767, 31, 0);
    // At zero bits per pixel the data needed works out as nothing, so a comparison with the
    // stream's length could not reject this header. Its size is no obstacle either: 32767 * 32767
    // * 4 = 4294705156 still fits 32 bits.
    const std::vector<std::uint8_t> noDepth = tgaHeader(32767, 32767, 0, 0);
    const Case cases[] = {
        {"empty", {}},
        {"short header", {0, 0, 2, 0, 0, 0, 0}},
        {"short pixel data", shortData},
        {"size far past the data", huge},
        {"eight bits", eightBits},
        {"unknown depth and a huge size", unknownDepthHuge},
        {"depth 0 and a huge size", noDepth},
    };
    for (const Case& c : cases) {
        // Refused before anything is allocated: the same buffer, size,
        // pixels and alpha flag as before.
        Picture_UIA p;
        fillSource(p, 3, 3);
        p.setAlpha(true);
        const std::uint32_t* before = p.getPixels();
        EXPECT_FALSE(load(p, c.data, true)) << c.what;
        // The same address shows that the old buffer was neither released nor replaced. The fatal
        // form also protects the pixel loop below, which assumes 3 by 3 pixels.
        ASSERT_EQ(p.getPixels(), before) << c.what;
        ASSERT_EQ(p.getWidth(), 3u) << c.what;
        ASSERT_EQ(p.getHeight(), 3u) << c.what;
        EXPECT_TRUE(p.getAlpha()) << c.what;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(p.getPixels()[y * 3 + x], sourcePixel(x, y)) << c.what;
    }
}

} // namespace
