/*
 * Draws shapes into a rectangular part of a picture by testing sample points. The arcs, circles,
 * rounded rectangles and lines each supply an inside test and a bounding box to fill, which goes
 * through fillShaded; that turns the share of samples hit into a coverage for blend. The vertical
 * gradient covers whole pixels and calls blend directly. Frame coordinates become picture
 * coordinates only in set and get, where the bounds are checked too. The canvas keeps a reference,
 * so the picture must outlive it, and later shapes are composited over earlier ones.
 */
#include "Canvas.h"

#include "GDI/Picture_UIA.h"

#include <algorithm>
#include <cmath>

namespace artwork {

namespace {

// Gives 16 samples a pixel, so the coverage of an edge moves in steps of 1/16.
constexpr int samplesPerSide = 4;
constexpr double pi = 3.14159265358979323846;

double channel(std::uint32_t c, int shift)
{
    return static_cast<double>((c >> shift) & 0xFF);
}

// Rounds to nearest and clamps each channel, so a value such as 300 becomes 255 and cannot spill
// into the channel above it.
std::uint32_t pack(double a, double r, double g, double b)
{
    const auto byte = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Angle of (dx, dy) from twelve o'clock, clockwise, in 0..2pi.
double clockAngle(double dx, double dy)
{
    // The arguments are swapped and dy negated because y grows downwards: a point to the right,
    // (1, 0), gives pi/2, three o'clock.
    double a = std::atan2(dx, -dy);
    // The left half comes out negative: (-1, 0) gives -pi/2, which becomes 3pi/2.
    if (a < 0)
        a += 2 * pi;
    return a;
}

double distanceToSegment(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double lengthSquared = dx * dx + dy * dy;
    // t is the place of the nearest point along the line. With both ends equal it stays 0, so the
    // distance is to a single point and a line of no length draws a dot.
    double t = lengthSquared > 0 ? ((px - x0) * dx + (py - y0) * dy) / lengthSquared : 0;
    // Holding t on the segment measures points past an end from that end, which makes the ends
    // round.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x0 + t * dx - px;
    const double ey = y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

bool insideRoundRect(double x, double y, double left, double top, double right, double bottom, double radius)
{
    if (x < left || x >= right || y < top || y >= bottom)
        return false;
    // Moves the point to the nearest spot of the box shrunk by radius; only in the corners do both
    // coordinates move. In a 10 x 10 box with radius 3, (1, 1) goes to (3, 3), squared distance 8,
    // inside 9. The radius may be at most half of either side, as std::clamp needs ordered bounds.
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    const double dx = x - cx;
    const double dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

} // namespace

Canvas::Canvas(Picture_UIA& picture, int x0, int y0, int w, int h)
    : picture(picture), x0(x0), y0(y0), w(w), h(h)
{
}

void Canvas::clear(std::uint32_t colour)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            set(x, y, colour);
}

void Canvas::set(int x, int y, std::uint32_t colour)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    picture.getPixels()[static_cast<std::size_t>(y0 + y) * picture.getWidth() + static_cast<std::size_t>(x0 + x)] =
        colour;
}

std::uint32_t Canvas::get(int x, int y) const
{
    // Outside the frame the answer is transparent black, the same as for an empty pixel.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0;
    return picture.getPixels()[static_cast<std::size_t>(y0 + y) * picture.getWidth() +
                               static_cast<std::size_t>(x0 + x)];
}

void Canvas::blend(int x, int y, std::uint32_t colour, double coverage)
{
    if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0)
        return;
    const std::uint32_t d = get(x, y);
    const double sa = channel(colour, 24) / 255.0 * std::min(coverage, 1.0);
    const double da = channel(d, 24) / 255.0;
    // The colours are not premultiplied, so the result is divided by the combined alpha. White at
    // half coverage over opaque black gives alpha 1 and 127.5, stored as 128; over a fully
    // transparent pixel the new colour stays unchanged and only its alpha is halved.
    const double outA = sa + da * (1 - sa);
    // Two transparent colours would divide by zero below.
    if (outA <= 0) {
        set(x, y, 0);
        return;
    }
    const auto over = [&](int shift) {
        return (channel(colour, shift) * sa + channel(d, shift) * da * (1 - sa)) / outA;
    };
    set(x, y, pack(outA * 255.0, over(16), over(8), over(0)));
}

void Canvas::fill(const std::function<bool(double, double)>& inside, double left, double top, double right,
                  double bottom, std::uint32_t colour)
{
    fillShaded(inside, left, top, right, bottom, [colour](double, double) { return colour; });
}

void Canvas::fillShaded(const std::function<bool(double, double)>& inside, double left, double top, double right,
                        double bottom, const std::function<std::uint32_t(double, double)>& colourAt)
{
    // The box is widened to whole pixels and clipped to the frame, so a shape may lie partly or
    // wholly outside it.
    const int xa = std::max(0, static_cast<int>(std::floor(left)));
    const int ya = std::max(0, static_cast<int>(std::floor(top)));
    const int xb = std::min(w, static_cast<int>(std::ceil(right)));
    const int yb = std::min(h, static_cast<int>(std::ceil(bottom)));
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            int hits = 0;
            for (int sy = 0; sy < samplesPerSide; ++sy)
                for (int sx = 0; sx < samplesPerSide; ++sx)
                    hits += inside(x + (sx + 0.5) / samplesPerSide, y + (sy + 0.5) / samplesPerSide) ? 1 : 0;
            // The colour is asked for once, at the pixel's centre, and only when a sample was hit.
            if (hits > 0)
                blend(x, y, colourAt(x + 0.5, y + 0.5), static_cast<double>(hits) / (samplesPerSide * samplesPerSide));
        }
}

void Canvas::fillCircle(double cx, double cy, double r, std::uint32_t colour)
{
    fill([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, cx - r, cy - r,
         cx + r, cy + r, colour);
}

void Canvas::fillArc(double cx, double cy, double r0, double r1, double a0, double a1, std::uint32_t colour)
{
    if (a1 <= a0)
        return;
    fill(
        [=](double x, double y) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 < r0 * r0 || d2 > r1 * r1)
                return false;
            const double a = clockAngle(x - cx, y - cy);
            // The second test serves ranges that run past twelve o'clock: from 1.75pi to 2.25pi, a
            // point at 0.1pi matches as 2.1pi.
            return (a >= a0 && a <= a1) || (a + 2 * pi >= a0 && a + 2 * pi <= a1);
        },
        cx - r1, cy - r1, cx + r1, cy + r1, colour);
}

void Canvas::fillRoundRect(double left, double top, double right, double bottom, double radius, std::uint32_t colour)
{
    fill([=](double x, double y) { return insideRoundRect(x, y, left, top, right, bottom, radius); }, left, top,
         right, bottom, colour);
}

void Canvas::strokeRoundRect(double left, double top, double right, double bottom, double radius, double lineWidth,
                             std::uint32_t colour)
{
    // Reducing the radius by the line width keeps both corners on one centre, so the outline is
    // equally thick around them.
    const double inner = std::max(0.0, radius - lineWidth);
    fill(
        [=](double x, double y) {
            return insideRoundRect(x, y, left, top, right, bottom, radius) &&
                   !insideRoundRect(x, y, left + lineWidth, top + lineWidth, right - lineWidth, bottom - lineWidth,
                                    inner);
        },
        left, top, right, bottom, colour);
}

void Canvas::line(double xa, double ya, double xb, double yb, double lineWidth, std::uint32_t colour)
{
    const double half = lineWidth / 2;
    fill([=](double x, double y) { return distanceToSegment(x, y, xa, ya, xb, yb) <= half; },
         std::min(xa, xb) - half, std::min(ya, yb) - half, std::max(xa, xb) + half, std::max(ya, yb) + half, colour);
}

void Canvas::verticalGradient(int left, int top, int right, int bottom, std::uint32_t from, std::uint32_t to)
{
    // The last row gets exactly the second colour: ten rows divide by 9. A single row divides by 1
    // and gets the first colour.
    const int span = std::max(1, bottom - top - 1);
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t c = mix(from, to, static_cast<double>(y - top) / span);
        for (int x = left; x < right; ++x)
            blend(x, y, c, 1.0);
    }
}

std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t)
{
    // t is not limited here; values outside 0..1 extrapolate until pack clamps them.
    const auto lerp = [&](int shift) { return channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t; };
    return pack(lerp(24), lerp(16), lerp(8), lerp(0));
}

std::uint32_t withAlpha(std::uint32_t colour, std::uint32_t alpha)
{
    // Replaces the alpha instead of scaling it; values above 255 count as 255.
    return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
}

std::uint32_t shade(std::uint32_t colour, double factor)
{
    return pack(channel(colour, 24), channel(colour, 16) * factor, channel(colour, 8) * factor,
                channel(colour, 0) * factor);
}

double Noise::next()
{
    // The same linear congruential step as the engine's noise, so nothing
    // depends on the C library.
    state = state * 214013u + 2531011u;
    // Takes 15 bits from the upper half, since the low bits of such a generator repeat quickly; 0
    // maps to -1 and 32767 to 1.
    return static_cast<double>((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
}

} // namespace artwork
