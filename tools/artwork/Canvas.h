#pragma once

#include <cstdint>
#include <functional>

class Picture_UIA;

namespace artwork {

// Drawing with soft edges into one frame of a picture. Shapes are given in
// frame pixels as doubles; each pixel is covered by 4 x 4 samples and the
// colour is composited over what is there (alpha included, so pictures with
// transparent parts keep them). Everything is plain arithmetic: the same
// inputs give the same pixels on every run.
class Canvas
{
public:
    // The frame at (x0, y0) of w x h pixels inside picture.
    Canvas(Picture_UIA& picture, int x0, int y0, int w, int h);

    int width() const { return w; }
    int height() const { return h; }

    // Sets every pixel of the frame.
    void clear(std::uint32_t colour);
    // Sets one pixel (no blending); outside the frame nothing happens.
    void set(int x, int y, std::uint32_t colour);
    std::uint32_t get(int x, int y) const;
    // Composites colour over the pixel with the given coverage (0..1).
    void blend(int x, int y, std::uint32_t colour, double coverage);

    // Fills where inside(x, y) holds, within the box [left, right) x [top, bottom).
    void fill(const std::function<bool(double, double)>& inside, double left, double top, double right,
              double bottom, std::uint32_t colour);
    // The same with a colour that depends on the pixel (its centre).
    void fillShaded(const std::function<bool(double, double)>& inside, double left, double top, double right,
                    double bottom, const std::function<std::uint32_t(double, double)>& colourAt);
    void fillCircle(double cx, double cy, double r, std::uint32_t colour);
    // The ring between radii r0 and r1 from angle a0 to a1 (radians, 0 at
    // twelve o'clock, clockwise).
    void fillArc(double cx, double cy, double r0, double r1, double a0, double a1, std::uint32_t colour);
    void fillRoundRect(double left, double top, double right, double bottom, double radius, std::uint32_t colour);
    // A one-pixel-wide outline of the rounded rectangle.
    void strokeRoundRect(double left, double top, double right, double bottom, double radius, double lineWidth,
                         std::uint32_t colour);
    // A line with round ends.
    void line(double x0, double y0, double x1, double y1, double lineWidth, std::uint32_t colour);
    // Top to bottom from one colour to the other over [top, bottom).
    void verticalGradient(int left, int top, int right, int bottom, std::uint32_t from, std::uint32_t to);

private:
    Picture_UIA& picture;
    int x0, y0, w, h;
};

// Colour helpers (0xAARRGGBB).
std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t);
std::uint32_t withAlpha(std::uint32_t colour, std::uint32_t alpha);
std::uint32_t shade(std::uint32_t colour, double factor);

// A fixed pseudo-random sequence (the same on every run) for textures.
class Noise
{
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    // -1..1
    double next();

private:
    std::uint32_t state;
};

} // namespace artwork
