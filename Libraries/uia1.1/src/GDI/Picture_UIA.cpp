#include "GDI/Picture_UIA.h"

#include "Allocators/TryNew_GP.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// a + b for rectangle edges, kept inside the i32 range so that a far-off
// coordinate gives an empty or cut rectangle rather than a wrapped one.
std::int32_t edge(std::int32_t a, std::int32_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The overlap of a and b, or {0, 0, 0, 0} when either is empty or they do
// not meet.
Rect intersection(const Rect& a, const Rect& b)
{
    if (a.isEmpty() || b.isEmpty())
        return {};
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.isEmpty() ? Rect{} : r;
}

// Colour writing of lines, frames and fills for a colour of alpha 1..254:
// weights a and 256 - a, alpha of the result 0.
std::uint32_t blendFill(std::uint32_t d, std::uint32_t c, std::uint32_t a)
{
    const std::uint32_t na = 256 - a;
    const std::uint32_t r = ((((d >> 16) & 0xFF) * na + ((c >> 16) & 0xFF) * a) >> 8) << 16;
    const std::uint32_t g = ((((d >> 8) & 0xFF) * na + ((c >> 8) & 0xFF) * a) >> 8) << 8;
    const std::uint32_t b = ((d & 0xFF) * na + (c & 0xFF) * a) >> 8;
    return r | g | b;
}

// Blending of a blit pixel of alpha 1..254: weights a and 255 - a. Green and
// red are weighted in place; the products stay below 2^32.
std::uint32_t blendBlit(std::uint32_t d, std::uint32_t s, std::uint32_t a)
{
    const std::uint32_t na = 255 - a;
    const std::uint32_t b = ((s & 0xFF) * a + (d & 0xFF) * na) >> 8;
    const std::uint32_t g = (((s & 0xFF00) * a + (d & 0xFF00) * na) >> 8) & 0xFF00;
    const std::uint32_t r = (((s & 0xFF0000) * a + (d & 0xFF0000) * na) >> 8) & 0xFF0000;
    return r | g | b;
}

void writeRun(std::uint32_t* p, std::int32_t n, std::uint32_t colour)
{
    const std::uint32_t a = colour >> 24;
    if (a == 0xFF)
        std::fill_n(p, n, colour);
    else if (a != 0)
        for (std::int32_t i = 0; i < n; ++i)
            p[i] = blendFill(p[i], colour, a);
}

std::uint32_t swapBytes(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

bool isGood(const Stream_GP& stream)
{
    const Storage_GP* storage = stream.getStorage();
    return storage && storage->getState() != Storage_GP::kStateClosed &&
           storage->getState() != Storage_GP::kStateError;
}

} // namespace

Picture_UIA::~Picture_UIA() = default;

// ---------------------------------------------------------------------------
// size and frames

bool Picture_UIA::allocate(std::uint32_t newWidth, std::uint32_t newHeight, bool exact)
{
    const std::uint64_t needed = static_cast<std::uint64_t>(newWidth) * newHeight * 4 + headerAreaBytes;
    if (needed > std::numeric_limits<std::uint32_t>::max()) {
        buffer.reset();
    } else if (needed != allocatedBytes && (needed > allocatedBytes || exact)) {
        buffer.reset(); // free first: the old and the new buffer are never held together
        buffer.reset(tryNewArray_GP<std::uint8_t>(static_cast<std::size_t>(needed)));
        if (buffer)
            allocatedBytes = static_cast<std::uint32_t>(needed);
    }
    if (!buffer) {
        allocatedBytes = 0;
        pixels = nullptr;
        width = height = 0;
        originX = originY = 0;
        clipping = 0;
        clip = {};
        return false;
    }
    pixels = reinterpret_cast<std::uint32_t*>(buffer.get() + headerAreaBytes);
    width = newWidth;
    height = newHeight;
    originX = originY = 0;
    clearClip();
    return true;
}

std::uint32_t Picture_UIA::getFrameWidth() const
{
    if (frameLayout == framesStacked)
        return width;
    return width / std::max<std::uint32_t>(frameCount, 1);
}

std::uint32_t Picture_UIA::getFrameHeight() const
{
    if (frameLayout != framesStacked)
        return height;
    return height / std::max<std::uint32_t>(frameCount, 1);
}

void Picture_UIA::flipVertically()
{
    if (!pixels)
        return;
    for (std::uint32_t i = 0; i < height / 2; ++i) {
        std::uint32_t* a = pixels + static_cast<std::size_t>(i) * width;
        std::uint32_t* b = pixels + static_cast<std::size_t>(height - 1 - i) * width;
        std::swap_ranges(a, a + width, b);
    }
}

bool Picture_UIA::loadTGA(Stream_GP& stream, std::uint32_t /*reserved*/, bool detectAlpha)
{
    // Only the size, the depth and the descriptor are used; the pixel data is
    // taken to follow the header directly, which is how the picture resources
    // are stored.
    stream.readUInt8();  // ID length
    stream.readUInt8();  // colour-map type
    stream.readUInt8();  // image type
    stream.readUInt16(); // colour-map origin
    stream.readUInt16(); // colour-map length
    stream.readUInt8();  // colour-map depth
    stream.readUInt16(); // x origin
    stream.readUInt16(); // y origin
    const std::uint32_t w = stream.readUInt16();
    const std::uint32_t h = stream.readUInt16();
    const std::uint32_t bits = stream.readUInt8();
    const std::uint32_t descriptor = stream.readUInt8();
    if (!isGood(stream))
        return false;

    // Everything the header says is checked before anything is allocated
    // for it: a depth we cannot read, or a size the data left cannot hold
    // (a damaged header may ask for 4 GiB), is refused, and the picture
    // keeps its size and pixels.
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    const std::size_t dataBytes = count * (bits / 8);
    const std::int64_t left = stream.getStorage()->getBytesLeft();
    if (left >= 0 && static_cast<std::uint64_t>(left) < dataBytes)
        return false;

    if (!allocate(w, h, true))
        return false;
    if (detectAlpha)
        hasAlpha = 0;

    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
    const std::uint32_t got = stream.readBytes(bytes, static_cast<std::uint32_t>(dataBytes));
    if (got < dataBytes)
        std::memset(bytes + got, 0, dataBytes - got);
    const bool asStored = stream.getByteOrder() == Stream_GP::kLittleEndian;

    if (bits == 32) {
        // The file holds little-endian words; a stream of the other byte
        // order swaps every pixel.
        const bool swap = asStored != (std::endian::native == std::endian::little);
        for (std::size_t i = 0; i < count; ++i) {
            if (swap)
                pixels[i] = swapBytes(pixels[i]);
            if (detectAlpha && (pixels[i] >> 24) != 0xFF)
                hasAlpha = 1;
        }
    } else if (bits == 24) {
        // Expanded in place from the back: pixel i's three bytes lie at or
        // before its four, so nothing is overwritten before it is read.
        for (std::size_t i = count; i-- > 0;) {
            const std::uint8_t* s = bytes + i * 3;
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[1]) << 8 | s[0];
        }
    } else {
        bool zeroSeen = false;
        for (std::size_t i = count; i-- > 0;) {
            const std::uint8_t* s = bytes + i * 2;
            const std::uint32_t v = asStored ? (s[0] | static_cast<std::uint32_t>(s[1]) << 8)
                                             : (s[1] | static_cast<std::uint32_t>(s[0]) << 8);
            if (v == 0) {
                pixels[i] = 0;
                zeroSeen = true;
            } else {
                // Five bits per channel, each shifted up by 3; bit 15 is ignored.
                pixels[i] = 0xFF000000u | (v & 0x7C00) << 9 | (v & 0x03E0) << 6 | (v & 0x001F) << 3;
            }
        }
        if (detectAlpha && zeroSeen)
            hasAlpha = 1;
    }

    if ((descriptor & 0x20) == 0) // bottom-up rows unless the top-left origin bit is set
        flipVertically();
    return isGood(stream) && got == dataBytes;
}

// ---------------------------------------------------------------------------
// clip and origin

void Picture_UIA::setClipRect(const Rect& r)
{
    const Rect allowed{std::max(-originX, 0), std::max(-originY, 0),
                       edge(static_cast<std::int32_t>(width), -originX),
                       edge(static_cast<std::int32_t>(height), -originY)};
    clip = allowed.isEmpty() ? Rect{} : intersection(r, allowed);
    clipping = 1;
}

void Picture_UIA::clearClip()
{
    clipping = 0;
    clip = {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

void Picture_UIA::setOrigin(const Point& p)
{
    if (!clipping) {
        originX = p.x;
        originY = p.y;
        return;
    }
    const std::int32_t mx = originX - p.x;
    const std::int32_t my = originY - p.y;
    const Rect moved{edge(clip.left, mx), edge(clip.top, my), edge(clip.right, mx), edge(clip.bottom, my)};
    originX = p.x;
    originY = p.y;
    setClipRect(moved);
}

void Picture_UIA::resetOrigin()
{
    setOrigin({0, 0});
}

bool Picture_UIA::clipRect(Rect& r, std::int32_t* dx, std::int32_t* dy) const
{
    const bool swapX = r.left > r.right;
    const bool swapY = r.top > r.bottom;
    if (swapX)
        std::swap(r.left, r.right);
    if (swapY)
        std::swap(r.top, r.bottom);
    if (dx)
        *dx = 0;
    if (dy)
        *dy = 0;
    const Rect old = r;
    r = intersection(r, clip);
    if (r.isEmpty())
        return false;
    if (!sameRect(r, old)) {
        if (dx && r.left > old.left)
            *dx = old.left - r.left;
        if (dy && r.top > old.top)
            *dy = old.top - r.top;
    }
    if (swapX)
        std::swap(r.left, r.right);
    if (swapY)
        std::swap(r.top, r.bottom);
    return true;
}

Picture_UIA::ClipState Picture_UIA::getClipState() const
{
    return {{originX, originY}, clipping != 0, clip};
}

void Picture_UIA::setClipState(const ClipState& state)
{
    originX = state.origin.x;
    originY = state.origin.y;
    clipping = state.clipping ? 1 : 0;
    clip = state.clip;
}

// ---------------------------------------------------------------------------
// drawing

Rect Picture_UIA::rasterArea() const
{
    return {-originX, -originY, edge(static_cast<std::int32_t>(width), -originX),
            edge(static_cast<std::int32_t>(height), -originY)};
}

void Picture_UIA::fillArea(Rect r, std::uint32_t colour)
{
    if (!pixels || (colour >> 24) == 0)
        return;
    r = intersection(r, rasterArea());
    if (r.isEmpty())
        return;
    const std::int32_t n = r.right - r.left;
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        writeRun(pixels + static_cast<std::size_t>(y + originY) * width + (r.left + originX), n, colour);
}

void Picture_UIA::plot(std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    if (clipping && (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom))
        return;
    fillArea({x, y, edge(x, 1), edge(y, 1)}, colour);
}

void Picture_UIA::drawVerticalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour)
{
    if (length <= 0)
        return;
    Rect r{x, y, edge(x, 1), edge(y, length)};
    if (clipping && !clipRect(r, nullptr, nullptr))
        return;
    fillArea(r, colour);
}

void Picture_UIA::drawHorizontalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour)
{
    if (length <= 0)
        return;
    Rect r{x, y, edge(x, length), edge(y, 1)};
    if (clipping && !clipRect(r, nullptr, nullptr))
        return;
    fillArea(r, colour);
}

void Picture_UIA::fillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour)
{
    if (w <= 0 || h <= 0)
        return;
    Rect r{x, y, edge(x, w), edge(y, h)};
    if (clipping && !clipRect(r, nullptr, nullptr))
        return;
    fillArea(r, colour);
}

void Picture_UIA::frameRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour)
{
    if (w <= 0 || h <= 0)
        return;
    const Rect whole{x, y, edge(x, w), edge(y, h)};
    Rect r = whole;
    if (clipping && !clipRect(r, nullptr, nullptr))
        return;
    const bool cut = !sameRect(r, whole);
    // Each edge over the extent that is left; corners are written twice.
    if (!cut || r.top == whole.top)
        fillArea({r.left, r.top, r.right, r.top + 1}, colour);
    if (!cut || r.bottom == whole.bottom)
        fillArea({r.left, r.bottom - 1, r.right, r.bottom}, colour);
    if (!cut || r.left == whole.left)
        fillArea({r.left, r.top, r.left + 1, r.bottom}, colour);
    if (!cut || r.right == whole.right)
        fillArea({r.right - 1, r.top, r.right, r.bottom}, colour);
}

void Picture_UIA::drawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour)
{
    plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2)
        return;
    const std::int64_t ax = std::abs(static_cast<std::int64_t>(x2) - x1);
    const std::int64_t ay = std::abs(static_cast<std::int64_t>(y2) - y1);
    // The slope is accumulated, not multiplied out, so intermediate pixels
    // truncate the running sum; the last pixel is placed on the end point
    // itself, which the running sum can miss by a rounding step (ten steps
    // of 0.1 sum to just below 1).
    if (ax > ay) {
        const double step = (static_cast<double>(y2) - y1) / static_cast<double>(ax);
        const std::int32_t sx = x2 > x1 ? 1 : -1;
        double y = y1;
        for (std::int32_t x = x1; x != x2;) {
            x += sx;
            y += step;
            plot(x, x == x2 ? y2 : static_cast<std::int32_t>(y), colour);
        }
    } else {
        const double step = (static_cast<double>(x2) - x1) / static_cast<double>(ay);
        const std::int32_t sy = y2 > y1 ? 1 : -1;
        double x = x1;
        for (std::int32_t y = y1; y != y2;) {
            y += sy;
            x += step;
            plot(y == y2 ? x2 : static_cast<std::int32_t>(x), y, colour);
        }
    }
}

void Picture_UIA::drawPicture(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Picture_UIA& source,
                              std::int32_t sourceX, std::int32_t sourceY)
{
    if (w <= 0 || h <= 0 || !pixels || !source.pixels)
        return;
    Rect r{x, y, edge(x, w), edge(y, h)};
    if (clipping) {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        if (!clipRect(r, &dx, &dy))
            return;
        sourceX -= dx;
        sourceY -= dy;
    }
    // From here in raster coordinates of both pictures. The target area is
    // cut to this raster and the source area to the source raster; the other
    // area follows each cut.
    std::int64_t tl = static_cast<std::int64_t>(r.left) + originX;
    std::int64_t tt = static_cast<std::int64_t>(r.top) + originY;
    std::int64_t tr = static_cast<std::int64_t>(r.right) + originX;
    std::int64_t tb = static_cast<std::int64_t>(r.bottom) + originY;
    std::int64_t sl = static_cast<std::int64_t>(sourceX) + source.originX;
    std::int64_t st = static_cast<std::int64_t>(sourceY) + source.originY;
    const std::int64_t cutLeft = std::max({std::int64_t{0}, -tl, -sl});
    const std::int64_t cutTop = std::max({std::int64_t{0}, -tt, -st});
    tl += cutLeft;
    sl += cutLeft;
    tt += cutTop;
    st += cutTop;
    tr = std::min({tr, static_cast<std::int64_t>(width), tl + static_cast<std::int64_t>(source.width) - sl});
    tb = std::min({tb, static_cast<std::int64_t>(height), tt + static_cast<std::int64_t>(source.height) - st});
    if (tr <= tl || tb <= tt)
        return;

    const std::size_t n = static_cast<std::size_t>(tr - tl);
    const bool sameRows = &source == this && st < tt;
    for (std::int64_t i = 0; i < tb - tt; ++i) {
        // A picture drawn into itself further down is copied from the bottom
        // row up, so no row is overwritten before it is read.
        const std::int64_t row = sameRows ? (tb - tt - 1 - i) : i;
        std::uint32_t* d = pixels + static_cast<std::size_t>(tt + row) * width + static_cast<std::size_t>(tl);
        const std::uint32_t* s =
            source.pixels + static_cast<std::size_t>(st + row) * source.width + static_cast<std::size_t>(sl);
        if (!source.hasAlpha) {
            std::memmove(d, s, n * sizeof(std::uint32_t));
            continue;
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t p = s[k];
            const std::uint32_t a = p >> 24;
            if (a == 0xFF)
                d[k] = p;
            else if (a != 0)
                d[k] = blendBlit(d[k], p, a);
        }
    }
}

void Picture_UIA::drawPictureFrame(std::int32_t x, std::int32_t y, const Picture_UIA& source, std::uint32_t frameIndex,
                                   const Rect* sourceRect)
{
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    std::int32_t w = static_cast<std::int32_t>(source.width);
    std::int32_t h = static_cast<std::int32_t>(source.height);
    if (sourceRect) {
        sx = sourceRect->left;
        sy = sourceRect->top;
        w = sourceRect->right - sourceRect->left;
        h = sourceRect->bottom - sourceRect->top;
    }
    if (source.frameCount > 1) {
        const std::uint32_t index = std::min(frameIndex, source.frameCount - 1);
        if (source.frameLayout == framesStacked)
            sy = edge(sy, static_cast<std::int32_t>(source.getFrameHeight() * index));
        else
            sx = edge(sx, static_cast<std::int32_t>(source.getFrameWidth() * index));
        if (!sourceRect) {
            w = static_cast<std::int32_t>(source.getFrameWidth());
            h = static_cast<std::int32_t>(source.getFrameHeight());
        }
        if (sx >= static_cast<std::int32_t>(source.width) || sy >= static_cast<std::int32_t>(source.height))
            return;
    }
    drawPicture(x, y, w, h, source, sx, sy);
}

void Picture_UIA::narrowClip(const Rect& area)
{
    setClipRect(clipping ? intersection(area, clip) : area);
}

void Picture_UIA::drawTileRow(const Picture_UIA& source, std::int32_t y, std::int32_t h, std::int32_t sourceY,
                              std::int32_t fx, const Rect& target, std::int32_t left, std::int32_t right,
                              std::int32_t cw)
{
    const std::int32_t xEnd = target.right - right;
    if (left > 0)
        drawPicture(target.left, y, left, h, source, fx, sourceY);
    for (std::int32_t x = target.left + left; x < xEnd;) {
        const std::int32_t pw = std::min(xEnd - x, cw);
        drawPicture(x, y, pw, h, source, fx + left, sourceY);
        x += pw;
    }
    if (right > 0)
        drawPicture(xEnd, y, right, h, source, fx + left + cw, sourceY);
}

void Picture_UIA::drawPictureTiled(const Rect& target, const Picture_UIA& source, std::uint32_t frameIndex,
                                   const Rect* update)
{
    if (source.tileFlags == 0) {
        if (!update) {
            drawPictureFrame(target.left, target.top, source, frameIndex, nullptr);
            return;
        }
        const ClipState saved = getClipState();
        narrowClip(*update);
        drawPictureFrame(target.left, target.top, source, frameIndex, nullptr);
        setClipState(saved);
        return;
    }

    const auto wholeSource = [&](const Rect& r) {
        return r.right - r.left == static_cast<std::int32_t>(source.width) &&
               r.bottom - r.top == static_cast<std::int32_t>(source.height);
    };
    if (wholeSource(target) && (!update || wholeSource(*update))) {
        const Rect& at = update ? *update : target;
        drawPictureFrame(at.left, at.top, source, frameIndex, nullptr);
        return;
    }

    const std::int32_t frameWidth = static_cast<std::int32_t>(source.getFrameWidth());
    const std::int32_t frameHeight = static_cast<std::int32_t>(source.getFrameHeight());
    std::int32_t fx = 0;
    std::int32_t fy = 0;
    if (source.frameCount > 1) {
        const std::int32_t index = static_cast<std::int32_t>(std::min(frameIndex, source.frameCount - 1));
        if (source.frameLayout == framesStacked)
            fy = frameHeight * index;
        else
            fx = frameWidth * index;
    }
    const bool horizontal = (source.tileFlags & tileHorizontal) != 0;
    const bool vertical = (source.tileFlags & tileVertical) != 0;
    const std::int32_t left = horizontal ? source.leftBorder : 0;
    const std::int32_t right = horizontal ? source.rightBorder : 0;
    const std::int32_t top = vertical ? source.topBorder : 0;
    const std::int32_t bottom = vertical ? source.bottomBorder : 0;
    const std::int32_t cw = frameWidth - left - right;
    const std::int32_t ch = frameHeight - top - bottom;
    if (cw < 1 || ch < 1)
        return;

    // The right corners and the bottom band sit at the far edges of the
    // target, also when the target is smaller than its two borders (they
    // then overlap the left and top ones; the clip keeps them inside).
    const ClipState saved = getClipState();
    narrowClip(update ? *update : target);
    const std::int32_t yEnd = target.bottom - bottom;
    std::int32_t y = target.top;
    if (top > 0) {
        drawTileRow(source, y, top, fy, fx, target, left, right, cw);
        y += top;
    }
    while (y < yEnd) {
        const std::int32_t h = std::min(yEnd - y, ch);
        drawTileRow(source, y, h, fy + top, fx, target, left, right, cw);
        y += h;
    }
    if (bottom > 0)
        drawTileRow(source, yEnd, bottom, fy + top + ch, fx, target, left, right, cw);
    setClipState(saved);
}
