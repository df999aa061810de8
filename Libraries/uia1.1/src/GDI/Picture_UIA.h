#pragma once

#include "Events/Geometry_UIA.h"
#include "GDI/PictureProperties_UIA.h"

#include <cstdint>
#include <memory>

class Stream_GP;

// A 32-bit software raster that everything on screen is drawn into.
//
// Pixels are u32 0xAARRGGBB, rows top-down, stride = width. The buffer keeps
// headerBytes (40) in front of the pixels, where the device context writes
// the bitmap header when it shows the picture, so a paint copies nothing.
//
// Every coordinate given to a drawing operation is relative to the origin:
// (x, y) is the raster pixel (x + originX, y + originY). With clipping on,
// drawing stays inside the clip rectangle, which is kept in origin-relative
// coordinates and inside the raster. With clipping off nothing is tested
// against a clip; pixels that would fall outside the raster are skipped.
//
// Colours of lines, frames and fills: alpha 0xFF stores the colour, alpha 0
// draws nothing, anything else blends with weights a and 256 - a. A blit
// from a source with hasAlpha blends with weights a and 255 - a instead, so
// white at alpha 128 over white gives 255 from a fill but 254 from a blit.
// Both blends leave alpha 0 in the pixel.
class Picture_UIA : public PictureProperties_UIA
{
public:
    static constexpr std::uint32_t headerAreaBytes = 40;

    // What drawPictureTiled and the form code save around a narrowed clip.
    struct ClipState
    {
        Point origin;
        bool clipping = false;
        Rect clip;
    };

    Picture_UIA() = default;
    ~Picture_UIA() override;
    Picture_UIA(const Picture_UIA&) = delete;
    Picture_UIA& operator=(const Picture_UIA&) = delete;

    // --- size and frames ---

    // Makes room for width x height pixels. The buffer is replaced only when
    // the size in bytes changes and grows (or exact is asked); a smaller
    // picture keeps the larger buffer otherwise. Resets the origin and turns
    // clipping off with clip = the whole raster. Pixels are not cleared.
    // False (and no usable buffer, size 0 x 0) when the memory is not there
    // or the size does not fit the 32-bit byte count.
    bool allocate(std::uint32_t width, std::uint32_t height, bool exact);
    // One frame: the whole width when frames are stacked, else width / count
    // (a count of 0 counts as 1); the height likewise the other way round.
    std::uint32_t getFrameWidth() const;
    std::uint32_t getFrameHeight() const;
    // Reads an uncompressed true-colour TGA image (16, 24 or 32 bits) with
    // no image ID and no colour map, pixel data right after the 18-byte
    // header; stores it top-down. With detectAlpha, hasAlpha is set from the
    // pixels (an alpha other than 255 at 32 bits, a 0 pixel at 16 bits) and
    // cleared otherwise. False for other depths and for sizes the data left
    // cannot hold (both refused before anything is allocated: the picture
    // keeps its size and pixels), when the header or the pixel data is
    // short, or when the picture cannot be allocated (then no pixel data is
    // read).
    bool loadTGA(Stream_GP& stream, std::uint32_t reserved, bool detectAlpha);
    // Row i changes place with row height - 1 - i.
    void flipVertically();

    // --- clip and origin ---

    // Clips to r intersected with {max(-originX, 0), max(-originY, 0),
    // width - originX, height - originY}: the raster, but never left of or
    // above a positive origin. {0, 0, 0, 0} when they do not meet. Turns
    // clipping on.
    void setClipRect(const Rect& r);
    // Clipping off; clip = the whole raster.
    void clearClip();
    // With clipping on the clip keeps its place on the raster (and is
    // clipped again); with clipping off only the origin moves.
    void setOrigin(const Point& p);
    void resetOrigin();
    // Cuts r to the clip (r may be given with its edges swapped; they are
    // swapped back). False when nothing is left (r becomes {0, 0, 0, 0}).
    // When the left or top edge moved, *dx or *dy gets old - new (negative);
    // otherwise 0.
    bool clipRect(Rect& r, std::int32_t* dx, std::int32_t* dy) const;

    ClipState getClipState() const;
    void setClipState(const ClipState& state);

    // --- drawing ---

    // (x, y) .. (x, y + length - 1).
    void drawVerticalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour);
    // (x, y) .. (x + length - 1, y).
    void drawHorizontalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour);
    // Both end pixels included. Steps one pixel along the longer axis and
    // accumulates the slope along the other, truncating toward zero.
    void drawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour);
    // One-pixel outline; its corners are written twice (a translucent colour
    // blends twice there). Where the clip cuts the rectangle only the edges
    // that kept their place are drawn.
    void frameRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t colour);
    void fillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t colour);
    // Copies (or, when source has hasAlpha, blends) the width x height area
    // of source at (sourceX, sourceY) relative to the source's own origin.
    // Where the clip cuts the target area, the source area follows it; pixels
    // of the source area that lie outside the source raster are not drawn.
    void drawPicture(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const Picture_UIA& source,
                     std::int32_t sourceX, std::int32_t sourceY);
    // One frame of source (an index past the last frame draws the last), or
    // the part sourceRect of it, at (x, y).
    void drawPictureFrame(std::int32_t x, std::int32_t y, const Picture_UIA& source, std::uint32_t frameIndex,
                          const Rect* sourceRect);
    // One frame of source over target: unscaled for a source without tile
    // flags; otherwise nine-slice, the fixed borders drawn once and the
    // centre repeated (the last piece cut to fit). Only the update area (or
    // target) is touched; the clip state is as before afterwards.
    void drawPictureTiled(const Rect& target, const Picture_UIA& source, std::uint32_t frameIndex, const Rect* update);

    // --- access ---

    std::uint32_t getWidth() const { return width; }
    std::uint32_t getHeight() const { return height; }
    std::uint32_t* getPixels() { return pixels; }
    const std::uint32_t* getPixels() const { return pixels; }
    // The whole allocation: headerBytes of header area, then the pixels.
    std::uint8_t* getBuffer() { return buffer.get(); }
    std::uint32_t getAllocatedBytes() const { return allocatedBytes; }
    std::uint32_t getHeaderBytes() const { return headerBytes; }
    bool isClipping() const { return clipping != 0; }
    const Rect& getClip() const { return clip; }
    Point getOrigin() const { return {originX, originY}; }

private:
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint32_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t allocatedBytes = 0;
    std::uint32_t headerBytes = headerAreaBytes;
    std::uint8_t clipping = 0;
    Rect clip;
    std::int32_t originX = 0;
    std::int32_t originY = 0;

    // The raster in origin-relative coordinates.
    Rect rasterArea() const;
    // Writes colour over r (origin-relative), cut to the raster.
    void fillArea(Rect r, std::uint32_t colour);
    // One pixel of drawLine: inside the clip (with clipping on) and the raster.
    void plot(std::int32_t x, std::int32_t y, std::uint32_t colour);
    // Narrows the clip to area, within the current clip when clipping is on.
    void narrowClip(const Rect& area);
    void drawTileRow(const Picture_UIA& source, std::int32_t y, std::int32_t h, std::int32_t sourceY,
                     std::int32_t fx, const Rect& target, std::int32_t left, std::int32_t right, std::int32_t cw);
};
