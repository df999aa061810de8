#include "Pictures.h"

#include "Canvas.h"
#include "GDI/Picture_UIA.h"
#include "TextRenderer.h"
#include "Theme.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace artwork {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int knobFrames = 128;
constexpr int largeKnob = 40;
constexpr int smallKnob = 32;
// The header's output meters.
constexpr int dbMeterHeight = 52;

// A knob turns from seven-thirty (value 0) to four-thirty (value 1).
constexpr double knobStart = 225.0 * pi / 180.0;
constexpr double knobSweep = 270.0 * pi / 180.0;

double knobAngle(double value)
{
    return knobStart + knobSweep * value;
}

struct KnobGeometry
{
    double centre;
    double ringInner, ringOuter;   // the modulation ring, outermost
    double trackInner, trackOuter; // the value track with the lit arc
    double body;                   // radius of the knob's cap
    double pointerWidth;
};

KnobGeometry knobGeometry(int size)
{
    const double c = size / 2.0;
    const bool large = size >= 36;
    const double trackOuter = c - 3.0;
    const double trackInner = trackOuter - (large ? 3.5 : 3.0);
    return {c, c - 2.0, c - 0.5, trackInner, trackOuter, trackInner - 1.5, large ? 2.6 : 2.2};
}

// The ground of the modulation ring; the upper range strip paints it back
// over the part of the ring above the range.
constexpr std::uint32_t ringGround = 0xFF222C31;
constexpr std::uint32_t trackGround = 0xFF172024;

void knobArc(Canvas& c, double cx, double inner, double outer, double from, double to, std::uint32_t colour)
{
    if (to < from)
        std::swap(from, to);
    c.fillArc(cx, cx, inner, outer, knobAngle(from), knobAngle(to), colour);
}

// Frame mode knob: the modulation ring, the value track lit from the knob's
// origin (0, or the middle for a bipolar knob) to the value, a shaded cap and
// a light pointer that reaches its rim.
void drawKnob(Canvas& c, int frame, bool bipolar)
{
    const KnobGeometry g = knobGeometry(c.width());
    const double v = static_cast<double>(frame) / (knobFrames - 1);
    const double cx = g.centre;
    c.clear(theme::clear);
    knobArc(c, cx, g.ringInner, g.ringOuter, 0, 1, ringGround);
    knobArc(c, cx, g.trackInner, g.trackOuter, 0, 1, trackGround);
    const double origin = bipolar ? 0.5 : 0.0;
    if (std::abs(v - origin) > 0.004)
        knobArc(c, cx, g.trackInner, g.trackOuter, origin, v, theme::line);
    // A tick at the origin of a bipolar knob, so the middle reads at rest.
    if (bipolar) {
        const double a = knobAngle(0.5);
        c.line(cx + std::sin(a) * g.trackInner, cx - std::cos(a) * g.trackInner, cx + std::sin(a) * g.trackOuter,
               cx - std::cos(a) * g.trackOuter, 1.2, 0xFF6F8790);
    }
    c.fillCircle(cx, cx + 1.2, g.body, 0x90000000u);
    const double top = cx - g.body;
    const double span = 2 * g.body;
    c.fillShaded([&](double x, double y) { return (x - cx) * (x - cx) + (y - cx) * (y - cx) <= g.body * g.body; },
                 cx - g.body, cx - g.body, cx + g.body, cx + g.body,
                 [&](double, double y) { return mix(theme::knobTop, theme::knobBottom, (y - top) / span); });
    c.fillArc(cx, cx, g.body - 1.0, g.body, 0, 2 * pi, 0xC0141B1Fu);
    c.fillArc(cx, cx, g.body - 2.0, g.body - 1.0, 5.4, 7.2, 0x50FFFFFFu);
    const double a = knobAngle(v);
    const double s = std::sin(a);
    const double k = -std::cos(a);
    const double from = g.body * 0.2;
    const double to = g.body - 1.2;
    c.line(cx + s * from + 0.6, cx + k * from + 0.8, cx + s * to + 0.6, cx + k * to + 0.8, g.pointerWidth + 0.8,
           0x70000000u);
    c.line(cx + s * from, cx + k * from, cx + s * to, cx + k * to, g.pointerWidth, theme::pointer);
}

// The lower end of a modulation range: the ring lit from there to the end.
// The upper end's strip then covers the ring from its end on with the
// ring's ground, so that the two together show the range between them.
void drawRangeLow(Canvas& c, int frame)
{
    const KnobGeometry g = knobGeometry(c.width());
    c.clear(theme::clear);
    knobArc(c, g.centre, g.ringInner, g.ringOuter, static_cast<double>(frame) / (knobFrames - 1), 1.0, theme::amber);
}

void drawRangeHigh(Canvas& c, int frame)
{
    const KnobGeometry g = knobGeometry(c.width());
    c.clear(theme::clear);
    // The knobs pick the two frames by truncation, so an empty range (low
    // and high end the same) gives frames that add up to one less than the
    // last: the cover starts one frame lower, so that no sliver stays lit.
    knobArc(c, g.centre, g.ringInner, g.ringOuter,
            std::max(0.0, 1.0 - static_cast<double>(frame + 1) / (knobFrames - 1)), 1.0, ringGround);
    // The cover is opaque wherever it reaches, its soft edges too: the ring
    // is only a pixel and a half wide, and through a half-covered edge the
    // lower strip's amber would glow on as a dim range where there is none.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.get(x, y) >> 24)
                c.set(x, y, ringGround);
}

// A seamless slate texture: a brushed grain along the rows and a fine noise.
void drawPanelTile(Canvas& c, int)
{
    Noise rows(109);
    Noise grain(901);
    for (int y = 0; y < c.height(); ++y) {
        const double row = rows.next() * 2.5;
        for (int x = 0; x < c.width(); ++x) {
            const double f = 1.0 + (row + grain.next() * 1.5) / 100.0;
            c.set(x, y, shade(theme::panel, f));
        }
    }
}

// The thin strip between two panels.
void drawSpacer(Canvas& c, int)
{
    const std::uint32_t rows[7] = {0xFF151C20, 0xFF222D33, 0xFF26333A, 0xFF26333A, 0xFF26333A, 0xFF222D33,
                                   0xFF151C20};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.set(x, y, rows[y]);
    for (int x = 12; x < c.width() - 12; ++x)
        c.blend(x, 3, theme::line, 0.22);
}

// The bottom end of the editor.
void drawClosingStrip(Canvas& c, int)
{
    c.verticalGradient(0, 0, c.width(), c.height(), 0xFF2E3B42, 0xFF11171A);
    for (int x = 0; x < c.width(); ++x)
        c.set(x, 0, theme::panelLight);
}

// One octave whose white and black key faces are exactly the areas the
// keyboard fills when a key is down; everything between is a dark joint.
void drawKeyboard(Canvas& c, int)
{
    c.clear(0xFF0E1214);
    struct Area
    {
        int left, top, right, bottom;
    };
    // The faces: each key's area less its last column (and the lower row's
    // last row), as the pressed keys are filled.
    const Area whiteUpper[] = {{1, 1, 5, 24}, {13, 1, 17, 24}, {25, 1, 29, 24}, {31, 1, 35, 24},
                               {43, 1, 47, 24}, {55, 1, 59, 24}, {67, 1, 71, 24}};
    const Area whiteLower[] = {{1, 24, 9, 39}, {11, 24, 19, 39}, {21, 24, 29, 39}, {31, 24, 39, 39},
                               {41, 24, 51, 39}, {52, 24, 61, 39}, {63, 24, 71, 39}};
    const Area black[] = {{6, 1, 12, 24}, {18, 1, 24, 24}, {36, 1, 42, 24}, {48, 1, 54, 24}, {60, 1, 66, 24}};
    const auto white = [&](const Area& a) {
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < a.right; ++x)
                c.set(x, y, mix(0xFFF4F5EF, 0xFFD2D7CF, (y - 1) / 38.0));
    };
    for (const Area& a : whiteUpper)
        white(a);
    for (const Area& a : whiteLower)
        white(a);
    for (const Area& a : black) {
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < a.right; ++x)
                c.set(x, y, mix(0xFF2A3236, 0xFF15191C, (y - 1) / 23.0));
        // A light edge along the key's lower end.
        for (int x = a.left + 1; x < a.right - 1; ++x)
            c.set(x, a.bottom - 2, 0xFF4A565C);
    }
}

// Button faces. Frames run in groups of the switch control: the normal
// looks (one per state), the pressed looks, the hover looks, then one
// disabled look.
enum class Look { normal, pressed, hover, disabled };

struct FrameLook
{
    int state;
    Look look;
};

FrameLook frameLook(int frame, int states)
{
    if (frame >= 3 * states)
        return {0, Look::disabled};
    return {frame % states, static_cast<Look>(frame / states)};
}

std::uint32_t faceColour(bool on, Look look)
{
    std::uint32_t face = on ? 0xFF2C6F74 : 0xFF33434A;
    if (look == Look::disabled)
        face = 0xFF2C353A;
    else if (look == Look::pressed)
        face = shade(face, 0.82);
    else if (look == Look::hover)
        face = shade(face, 1.16);
    return face;
}

// A button face. Off it stands raised (light above, dark below), on it is
// sunk in (the other way round), lit teal, with a cyan border and a cyan bar
// along its lower edge: the on look differs in shape as well as colour. The
// middle columns are all alike, so the face can be tiled to any width.
void drawFace(Canvas& c, bool on, Look look, double radius)
{
    const double w = c.width();
    const double h = c.height();
    const std::uint32_t face = faceColour(on, look);
    const bool sunk = on || look == Look::pressed;
    c.clear(theme::clear);
    c.fillRoundRect(0, 0, w, h, radius, 0x70000000u);
    const std::uint32_t top = shade(face, sunk ? 0.78 : 1.28);
    const std::uint32_t bottom = shade(face, sunk ? 1.12 : 0.82);
    c.fillShaded([&](double x, double y) { return x >= 1 && y >= 1 && x < w - 1 && y < h - 1; }, 1, 1, w - 1, h - 1,
                 [&](double, double y) { return mix(top, bottom, (y - 1) / std::max(1.0, h - 2)); });
    if (sunk) // the shadow of the upper rim inside a sunk face
        for (int x = 2; x < c.width() - 2; ++x)
            c.blend(x, 1, 0xFF000000u, 0.35);
    else if (look != Look::disabled) // the light on a raised face's upper rim
        for (int x = 2; x < c.width() - 2; ++x)
            c.blend(x, 1, 0xFFFFFFFFu, 0.10);
    std::uint32_t border = on ? theme::line : 0xFF5A717B;
    if (look == Look::hover)
        border = on ? 0xFFC8F6F6 : 0xFF93ADB7;
    else if (look == Look::disabled)
        border = 0xFF3A464C;
    c.strokeRoundRect(0, 0, w, h, radius, 1.0, border);
    if (on && look != Look::disabled)
        for (int x = 3; x < c.width() - 3; ++x) {
            c.blend(x, c.height() - 3, theme::line, 0.95);
            c.blend(x, c.height() - 4, theme::line, 0.25);
        }
}

void drawToggle(Canvas& c, int frame)
{
    const FrameLook f = frameLook(frame, 2);
    drawFace(c, f.state == 1 && f.look != Look::disabled, f.look, 3.0);
}

void drawMultiState(Canvas& c, int frame)
{
    constexpr int states = 4;
    const FrameLook f = frameLook(frame, states);
    drawFace(c, f.state > 0 && f.look != Look::disabled, f.look, 3.0);
    // One dot per state at the right end; the current one lit.
    for (int i = 0; i < states; ++i) {
        const double x = c.width() - 5.0 - (states - 1 - i) * 4.0;
        const bool lit = i == f.state && f.look != Look::disabled;
        c.fillCircle(x, c.height() / 2.0, 1.4, lit ? theme::line : 0xFF56676F);
    }
}

void drawLed(Canvas& c, int frame)
{
    const FrameLook f = frameLook(frame, 2);
    const double r = c.width() / 2.0;
    c.clear(theme::clear);
    c.fillCircle(r, r, r, 0xFF10161A);
    std::uint32_t inner = 0xFF3A4348;
    if (f.look == Look::disabled)
        inner = 0xFF2C3236;
    else if (f.state == 1)
        inner = theme::line;
    if (f.look == Look::pressed)
        inner = shade(inner, 0.8);
    const double ri = r - (f.look == Look::pressed ? 2.0 : 1.5);
    c.fillShaded([&](double x, double y) { return (x - r) * (x - r) + (y - r) * (y - r) <= ri * ri; }, 0, 0, 2 * r,
                 2 * r, [&](double, double y) { return mix(shade(inner, 1.25), shade(inner, 0.8), y / (2 * r)); });
    if (f.look == Look::hover)
        c.fillArc(r, r, r - 1.0, r, 0, 2 * pi, 0xFF8FA8B2);
}

// A face with one state and an arrow (up or down) or a menu mark.
enum class Mark { up, down, menu, none };

void drawMarkedButton(Canvas& c, int frame, Mark mark)
{
    const FrameLook f = frameLook(frame, 1);
    drawFace(c, false, f.look, 2.5);
    const std::uint32_t ink = f.look == Look::disabled ? 0xFF56676F : theme::textLight;
    const double w = c.width();
    const double h = c.height();
    const auto triangle = [&](double cx, double cy, double half, bool up) {
        c.fill(
            [=](double x, double y) {
                const double dy = up ? (y - (cy - half / 2)) : ((cy + half / 2) - y);
                return dy >= 0 && dy <= half && std::abs(x - cx) <= dy;
            },
            cx - half, cy - half, cx + half, cy + half, ink);
    };
    switch (mark) {
    case Mark::up:
        triangle(w / 2, h / 2, 3.5, true);
        break;
    case Mark::down:
        triangle(w / 2, h / 2, 3.5, false);
        break;
    case Mark::menu:
        triangle(w - 8, h / 2, 3.0, false);
        break;
    case Mark::none:
        break;
    }
}

// A push button: one state (normal, pressed, hover, disabled), raised.
void drawPushFace(Canvas& c, int frame)
{
    drawFace(c, false, frameLook(frame, 1).look, 3.0);
}

// A menu button: a push face with a down mark in its right end, which is
// the picture's right border, so the mark stays put at any width.
void drawMenuFace(Canvas& c, int frame)
{
    const FrameLook f = frameLook(frame, 1);
    drawFace(c, false, f.look, 3.0);
    const std::uint32_t ink = f.look == Look::disabled ? 0xFF56676F : theme::line;
    const double cx = c.width() - 7.5;
    const double cy = c.height() / 2.0 + 1.0;
    c.fill([=](double x, double y) { return y >= cy - 2.5 && y <= cy + 1.5 && std::abs(x - cx) <= (cy + 1.5 - y); },
           cx - 4, cy - 3, cx + 4, cy + 2, ink);
    for (int y = 4; y < c.height() - 4; ++y)
        c.blend(c.width() - 14, y, 0xFF000000u, 0.35);
}

// The presets button: a push face with three list lines.
void drawListButton(Canvas& c, int frame)
{
    const FrameLook f = frameLook(frame, 1);
    drawFace(c, false, f.look, 3.0);
    const std::uint32_t ink = f.look == Look::disabled ? 0xFF56676F : theme::line;
    for (int i = 0; i < 3; ++i)
        c.line(5.5, 5.5 + i * 3.5, c.width() - 5.5, 5.5 + i * 3.5, 1.3, ink);
}

// The side rail that runs down the left edge of the panels of a group.
void drawRail(Canvas& c, int)
{
    c.clear(theme::clear);
    for (int y = 0; y < c.height(); ++y) {
        c.set(2, y, 0x60000000u);
        c.set(3, y, 0xFF182125);
        c.set(4, y, 0xFF3C7479);
        c.set(5, y, 0xFF182125);
        c.set(6, y, 0x30FFFFFFu);
    }
}

// The bolt that ends a rail (a cap) or starts the header's connector.
void drawBolt(Canvas& c, double cy)
{
    const double cx = 4.0;
    c.fillCircle(cx, cy + 0.6, 3.9, 0x80000000u);
    c.fillShaded([&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 3.4 * 3.4; }, 0,
                 cy - 4, 8, cy + 4, [&](double, double y) { return mix(0xFF9AB0BA, 0xFF3E505A, (y - cy + 3.4) / 6.8); });
    c.fillCircle(cx, cy, 1.3, theme::line);
}

void drawRailCap(Canvas& c, int)
{
    c.clear(theme::clear);
    drawBolt(c, 4.0);
}

void drawConnector(Canvas& c, int frame)
{
    drawRail(c, frame);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < c.width(); ++x)
            c.set(x, y, theme::clear);
    drawBolt(c, 4.0);
}

// A lit activity dot (the MIDI indicator) over the socket the panel's
// background shows.
void drawActivityDot(Canvas& c, int)
{
    const double r = c.width() / 2.0;
    c.clear(theme::clear);
    c.fillCircle(r, r, r, withAlpha(theme::line, 0x50));
    c.fillShaded([&](double x, double y) { return (x - r) * (x - r) + (y - r) * (y - r) <= (r - 1.5) * (r - 1.5); }, 0,
                 0, 2 * r, 2 * r, [&](double, double y) { return mix(0xFFE6FFFF, theme::line, y / (2 * r)); });
}

// A vertical level meter of the decibel scale: frame n lights n pixels from
// the bottom. The body is cyan, the top 6 dB orange and the top dB red
// (the meter shows 92 dB over its height); faint lines every 3 pixels.
void drawDbMeter(Canvas& c, int frame)
{
    const int h = c.height();
    c.clear(0xFF10171A);
    for (int y = 0; y < h; ++y) {
        const double dbBelowTop = 92.0 * (y + 0.5) / h;
        std::uint32_t colour = mix(theme::line, theme::teal, std::min(1.0, dbBelowTop / 60.0));
        if (dbBelowTop < 1.2)
            colour = theme::red;
        else if (dbBelowTop < 6.0)
            colour = theme::orange;
        const bool lit = h - y <= frame;
        for (int x = 1; x < c.width() - 1; ++x) {
            c.set(x, y, lit ? colour : 0xFF1F2B30);
            if ((h - y) % 3 == 0)
                c.blend(x, y, 0xFF000000u, 0.45);
        }
    }
}

// Slider handles: a cap with grip lines across the direction of travel.
void drawHandle(Canvas& c, bool horizontalTravel)
{
    const double w = c.width();
    const double h = c.height();
    c.clear(theme::clear);
    c.fillRoundRect(0, 0, w, h, 2.5, 0x80000000u);
    c.fillShaded([&](double x, double y) { return x >= 1 && y >= 1 && x < w - 1 && y < h - 1; }, 1, 1, w - 1, h - 1,
                 [&](double, double y) { return mix(theme::knobTop, theme::knobBottom, y / h); });
    for (int i = -1; i <= 1; ++i) {
        if (horizontalTravel)
            c.line(w / 2 + i * 3, 4, w / 2 + i * 3, h - 4, 1.0, i == 0 ? theme::line : 0xFF1E282D);
        else
            c.line(4, h / 2 + i * 3, w - 4, h / 2 + i * 3, 1.0, i == 0 ? theme::line : 0xFF1E282D);
    }
}

// Level meters: segments that light from the start; 32 level frames and one
// peak frame, which is drawn over a level frame and lights the end only.
constexpr int meterLevels = 32;

std::uint32_t segmentColour(double position)
{
    if (position >= 0.93)
        return theme::red;
    if (position >= 0.8)
        return theme::orange;
    return mix(theme::teal, theme::line, position / 0.8);
}

void drawMeter(Canvas& c, int frame, bool horizontal)
{
    const int length = horizontal ? c.width() : c.height();
    const int segments = length / 3;
    const bool peak = frame >= meterLevels;
    const int lit = peak ? 0 : (frame * segments + (meterLevels - 1) / 2) / (meterLevels - 1);
    c.clear(peak ? theme::clear : 0xFF141C20);
    const int thickness = horizontal ? c.height() : c.width();
    for (int s = 0; s < segments; ++s) {
        std::uint32_t colour = 0xFF24343A;
        if (peak) {
            if (s < segments - 2)
                continue;
            colour = theme::red;
        } else if (s < lit) {
            colour = segmentColour(static_cast<double>(s) / segments);
        }
        for (int i = 0; i < 2; ++i)
            for (int t = 1; t < thickness - 1; ++t) {
                const int along = s * 3 + i;
                if (horizontal)
                    c.set(along, t, colour);
                else
                    c.set(t, length - 1 - along, colour);
            }
    }
}

void drawProgress(Canvas& c, int frame, int frames)
{
    const double w = c.width();
    const double h = c.height();
    c.clear(theme::clear);
    c.fillRoundRect(0, 0, w, h, 3, 0xFF141C20);
    const double filled = 1 + (w - 2) * frame / (frames - 1);
    if (filled > 1)
        c.fillShaded([&](double x, double y) { return x >= 1 && x < filled && y >= 1 && y < h - 1; }, 1, 1, filled,
                     h - 1, [&](double, double y) { return mix(theme::line, theme::teal, y / h); });
    c.strokeRoundRect(0, 0, w, h, 3, 1, 0xFF5E747E);
}

// Nine-slice frames.
void drawSectionFrame(Canvas& c, int)
{
    const double w = c.width();
    const double h = c.height();
    c.clear(theme::clear);
    c.fillRoundRect(0, 0, w, h, 5, 0x1E000000u);
    c.strokeRoundRect(0, 0, w, h, 5, 1, withAlpha(theme::line, 0x60));
}

void drawDisplayWell(Canvas& c, int)
{
    const double w = c.width();
    const double h = c.height();
    c.clear(theme::clear);
    c.fillRoundRect(0, 0, w, h, 3, theme::display);
    c.fillRoundRect(0, 0, w, 2, 1, 0x66000000u);
    c.strokeRoundRect(0, 0, w, h, 3, 1, 0xFF172A31);
    for (int x = 3; x < c.width() - 3; ++x)
        c.blend(x, c.height() - 1, 0xFFFFFFFFu, 0.12);
}

void drawTextField(Canvas& c, int)
{
    const double w = c.width();
    const double h = c.height();
    c.clear(theme::clear);
    c.fillRoundRect(0, 0, w, h, 2, 0xFF182024);
    c.strokeRoundRect(0, 0, w, h, 2, 1, 0xFF5E747E);
}

void drawDialogBackground(Canvas& c, int)
{
    Noise grain(163);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.set(x, y, shade(theme::panel, 1.0 + grain.next() * 0.012));
    for (int i = 0; i < c.width(); ++i) {
        c.set(i, 0, theme::panelLight);
        c.set(i, c.height() - 1, theme::panelDark);
    }
    for (int i = 0; i < c.height(); ++i) {
        c.set(0, i, theme::panelLight);
        c.set(c.width() - 1, i, theme::panelDark);
    }
}

void drawTitleTab(Canvas& c, int)
{
    const double w = c.width();
    const double h = c.height();
    c.clear(theme::clear);
    c.fillRoundRect(0, 0, w, h, h / 2, 0xFF2A5458);
    c.strokeRoundRect(0, 0, w, h, h / 2, 1, withAlpha(theme::line, 0xA0));
}

// The header's logo: a ring around spectral bars that turn by one step per
// frame; frame 0 is the logo at rest.
void drawLogo(Canvas& c, int frame)
{
    const double size = c.width();
    const double cx = size / 2;
    const double phase = 2 * pi * frame / 32.0;
    c.clear(theme::clear);
    c.fillCircle(cx, cx, cx - 0.5, 0xFF1B2529);
    c.fillArc(cx, cx, cx - 3.0, cx - 1.0, 0, 2 * pi, theme::line);
    constexpr int bars = 16;
    for (int i = 0; i < bars; ++i) {
        const double a = 2 * pi * i / bars;
        const double level = 0.5 + 0.5 * std::sin(3 * a - phase);
        const double inner = cx * 0.28;
        const double outer = inner + (cx * 0.5) * (0.35 + 0.65 * level);
        c.line(cx + std::sin(a) * inner, cx - std::cos(a) * inner, cx + std::sin(a) * outer, cx - std::cos(a) * outer,
               1.8, mix(theme::line, theme::amber, level));
    }
    c.fillCircle(cx, cx, cx * 0.18, theme::amber);
}

// The progress dialog's spinner: a light that runs round twelve dots.
void drawSpinner(Canvas& c, int frame)
{
    const double cx = c.width() / 2.0;
    const double head = 2 * pi * frame / 33.0;
    c.clear(theme::clear);
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * pi * i / 12;
        double behind = head - a;
        while (behind < 0)
            behind += 2 * pi;
        const double light = std::max(0.2, 1.0 - behind / (2 * pi));
        c.fillCircle(cx + std::sin(a) * (cx - 2), cx - std::cos(a) * (cx - 2), 1.5,
                     mix(0xFF24343A, theme::line, light));
    }
}

// The about dialog's pages: a dark gradient, the logo and the page's words.
struct AboutPage
{
    const char* title;
    const char* lines[3];
};

const AboutPage aboutPages[] = {
    {"Ostrune", {"Real-time spectral vocoder", "VST 2 instrument for Linux", ""}},
    {"Credits", {"Spectra by FFTW 3", "Glyphs rendered with FreeType", "Text set in the DejaVu fonts"}},
    {"Help", {"Questions and answers", "Support for the instrument", ""}},
    {"Forum", {"Meet other users of the instrument", "", ""}},
    {"Updates", {"Look for a newer version", "", ""}},
};

void drawAboutPage(Canvas& c, int page, const DrawContext& context)
{
    c.verticalGradient(0, 0, c.width(), c.height(), 0xFF33434B, 0xFF151C20);
    for (int x = 0; x < c.width(); ++x)
        c.set(x, 0, theme::panelLight);
    // The logo at rest, large, in the upper left.
    Picture_UIA logo;
    logo.allocate(96, 96, true);
    Canvas logoCanvas(logo, 0, 0, 96, 96);
    drawLogo(logoCanvas, 0);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const std::uint32_t p = logo.getPixels()[y * 96 + x];
            c.blend(24 + x, 24 + y, p | 0xFF000000u, (p >> 24) / 255.0);
        }
    const TextRenderer title(context.fontDirectory + "/DejaVuSans-Bold.ttf", 30);
    const TextRenderer body(context.fontDirectory + "/DejaVuSans.ttf", 14);
    const AboutPage& p = aboutPages[page];
    title.draw(c, 140, 64, theme::textLight, p.title);
    for (int i = 0; i < 3; ++i)
        body.draw(c, 140, 100 + 22 * i, i == 0 ? theme::line : theme::textLight, p.lines[i]);
    for (int x = 24; x < c.width() - 24; ++x)
        c.blend(x, 148, theme::line, 0.35);
}

// ---- the dialogs' pictures ----
//
// A push button of any width for the options, about and progress dialogs:
// the face of the other buttons, framed so that its ends are drawn once and
// its middle repeated. Frames: normal, pressed, hover, disabled.
constexpr std::uint32_t dialogButtonId = 170;

void drawDialogButton(Canvas& c, int frame)
{
    drawMarkedButton(c, frame, Mark::none);
}

// ---- end of the dialogs' pictures ----

PictureSpec simple(std::uint32_t id, const char* name, int w, int h, std::uint32_t frames,
                   std::function<void(Canvas&, int)> draw)
{
    PictureSpec s;
    s.id = id;
    s.name = name;
    s.frameWidth = w;
    s.frameHeight = h;
    s.frames = frames;
    s.draw = [draw](Canvas& c, int f, const DrawContext&) { draw(c, f); };
    return s;
}

PictureSpec nineSlice(std::uint32_t id, const char* name, int w, int h, std::uint32_t tiles, int border,
                      std::function<void(Canvas&, int)> draw)
{
    PictureSpec s = simple(id, name, w, h, 1, std::move(draw));
    s.tiles = tiles;
    if (tiles & 1)
        s.topBorder = s.bottomBorder = border;
    if (tiles & 2)
        s.leftBorder = s.rightBorder = border;
    return s;
}

// A button face whose middle columns repeat to any width.
PictureSpec tiledFace(std::uint32_t id, const char* name, int w, int h, std::uint32_t frames, int left, int right,
                      std::function<void(Canvas&, int)> draw)
{
    PictureSpec s = simple(id, name, w, h, frames, std::move(draw));
    s.tiles = PictureProperties_UIA::tileHorizontal;
    s.leftBorder = left;
    s.rightBorder = right;
    return s;
}

std::vector<PictureSpec> makeSpecs()
{
    std::vector<PictureSpec> specs;
    specs.push_back(simple(1, "depth range, upper end, large knob", largeKnob, largeKnob, knobFrames, drawRangeHigh));
    specs.push_back(simple(3, "depth range, upper end, small knob", smallKnob, smallKnob, knobFrames, drawRangeHigh));
    specs.push_back(simple(93, "keyboard octave", 72, 40, 1, drawKeyboard));
    specs.push_back(nineSlice(109, "panel background", 64, 64, 3, 0, drawPanelTile));
    specs.push_back(simple(110, "spacer strip", 729, 7, 1, drawSpacer));
    specs.push_back(simple(111, "closing strip", 729, 7, 1, drawClosingStrip));
    specs.push_back(simple(112, "large knob", largeKnob, largeKnob, knobFrames,
                           [](Canvas& c, int f) { drawKnob(c, f, false); }));
    specs.push_back(simple(113, "small knob", smallKnob, smallKnob, knobFrames,
                           [](Canvas& c, int f) { drawKnob(c, f, false); }));
    specs.push_back(simple(116, "large bipolar knob", largeKnob, largeKnob, knobFrames,
                           [](Canvas& c, int f) { drawKnob(c, f, true); }));
    specs.push_back(simple(117, "small bipolar knob", smallKnob, smallKnob, knobFrames,
                           [](Canvas& c, int f) { drawKnob(c, f, true); }));
    specs.push_back(simple(114, "slider handle, horizontal travel", 14, 20, 1,
                           [](Canvas& c, int) { drawHandle(c, true); }));
    specs.push_back(simple(115, "slider handle, vertical travel", 20, 14, 1,
                           [](Canvas& c, int) { drawHandle(c, false); }));
    specs.push_back(simple(120, "toggle button", 40, 16, 7, drawToggle));
    specs.push_back(simple(121, "wide toggle button", 64, 16, 7, drawToggle));
    specs.push_back(simple(122, "LED switch", 12, 12, 7, drawLed));
    specs.push_back(simple(123, "four-state switch", 40, 16, 13, drawMultiState));
    specs.push_back(simple(124, "arrow button up", 12, 10, 4, [](Canvas& c, int f) { drawMarkedButton(c, f, Mark::up); }));
    specs.push_back(
        simple(125, "arrow button down", 12, 10, 4, [](Canvas& c, int f) { drawMarkedButton(c, f, Mark::down); }));
    specs.push_back(simple(126, "menu button", 80, 16, 4, [](Canvas& c, int f) { drawMarkedButton(c, f, Mark::menu); }));
    specs.push_back(
        simple(127, "small push button", 16, 16, 4, [](Canvas& c, int f) { drawMarkedButton(c, f, Mark::none); }));
    specs.push_back(tiledFace(128, "toggle face, any width", 24, 18, 7, 5, 5, drawToggle));
    specs.push_back(tiledFace(129, "push button face, any width", 24, 18, 4, 5, 5, drawPushFace));
    specs.push_back(tiledFace(130, "menu button face, any width", 32, 18, 4, 5, 15, drawMenuFace));
    specs.push_back(tiledFace(131, "view switch face, any width", 24, 16, 7, 5, 5, drawToggle));
    specs.push_back(simple(132, "activity dot", 8, 8, 1, drawActivityDot));
    PictureSpec rail = simple(133, "side rail", theme::railWidth, 16, 1, drawRail);
    rail.tiles = PictureProperties_UIA::tileVertical;
    specs.push_back(rail);
    specs.push_back(simple(134, "side rail cap", theme::railWidth, 8, 1, drawRailCap));
    PictureSpec connector = simple(135, "header connector", theme::railWidth, 16, 1, drawConnector);
    connector.tiles = PictureProperties_UIA::tileVertical;
    connector.topBorder = 8;
    specs.push_back(connector);
    specs.push_back(simple(136, "presets list button", 18, 18, 4, drawListButton));
    specs.push_back(simple(143, "level meter, decibels, vertical", 8, dbMeterHeight, dbMeterHeight + 1, drawDbMeter));
    specs.push_back(simple(140, "level meter, horizontal", 100, 6, meterLevels + 1,
                           [](Canvas& c, int f) { drawMeter(c, f, true); }));
    specs.push_back(simple(141, "level meter, vertical", 6, 60, meterLevels + 1,
                           [](Canvas& c, int f) { drawMeter(c, f, false); }));
    specs.push_back(simple(142, "progress bar", 200, 8, 64, [](Canvas& c, int f) { drawProgress(c, f, 64); }));
    specs.push_back(simple(153, "depth range, lower end, small knob", smallKnob, smallKnob, knobFrames, drawRangeLow));
    specs.push_back(simple(155, "depth range, lower end, large knob", largeKnob, largeKnob, knobFrames, drawRangeLow));
    specs.push_back(nineSlice(160, "section frame", 24, 24, 3, 6, drawSectionFrame));
    specs.push_back(nineSlice(161, "display well", 24, 24, 3, 5, drawDisplayWell));
    specs.push_back(nineSlice(162, "text field", 16, 16, 3, 4, drawTextField));
    specs.push_back(nineSlice(163, "dialog background", 48, 48, 3, 8, drawDialogBackground));
    specs.push_back(nineSlice(164, "title tab", 24, 16, 2, 8, drawTitleTab));
    specs.push_back(simple(180, "spinning logo", 40, 40, 32, drawLogo));
    specs.push_back(simple(181, "progress spinner", 16, 16, 33, drawSpinner));
    {
        PictureSpec button = nineSlice(dialogButtonId, "dialog push button", 24, 16, 2, 6, drawDialogButton);
        button.frames = 4;
        specs.push_back(button);
    }
    for (int page = 0; page < 5; ++page) {
        PictureSpec s;
        s.id = static_cast<std::uint32_t>(190 + page);
        s.name = "about page";
        s.frameWidth = 482;
        s.frameHeight = 362;
        s.draw = [page](Canvas& c, int, const DrawContext& context) { drawAboutPage(c, page, context); };
        specs.push_back(s);
    }
    std::sort(specs.begin(), specs.end(), [](const PictureSpec& a, const PictureSpec& b) { return a.id < b.id; });
    return specs;
}

} // namespace

const std::vector<PictureSpec>& pictureSpecs()
{
    static const std::vector<PictureSpec> specs = makeSpecs();
    return specs;
}

bool hasTransparentPixels(const Picture_UIA& picture)
{
    const std::uint32_t* p = picture.getPixels();
    const std::size_t n = static_cast<std::size_t>(picture.getWidth()) * picture.getHeight();
    return std::any_of(p, p + n, [](std::uint32_t v) { return (v >> 24) != 0xFF; });
}

std::unique_ptr<Picture_UIA> renderPicture(const PictureSpec& spec, const DrawContext& context)
{
    const std::uint32_t frames = std::max<std::uint32_t>(1, spec.frames);
    const bool stacked = spec.layout != 2;
    const int w = stacked ? spec.frameWidth : spec.frameWidth * static_cast<int>(frames);
    const int h = stacked ? spec.frameHeight * static_cast<int>(frames) : spec.frameHeight;
    auto picture = std::make_unique<Picture_UIA>();
    if (!picture->allocate(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), true))
        throw std::runtime_error(std::string("no memory for picture ") + spec.name);
    std::fill(picture->getPixels(), picture->getPixels() + static_cast<std::size_t>(w) * h, 0u);
    for (std::uint32_t f = 0; f < frames; ++f) {
        Canvas frame(*picture, stacked ? 0 : spec.frameWidth * static_cast<int>(f),
                     stacked ? spec.frameHeight * static_cast<int>(f) : 0, spec.frameWidth, spec.frameHeight);
        spec.draw(frame, static_cast<int>(f), context);
    }
    picture->setFrameLayout(spec.layout);
    picture->setFrameCount(spec.frames);
    picture->setTiledVertically((spec.tiles & PictureProperties_UIA::tileVertical) != 0);
    picture->setTiledHorizontally((spec.tiles & PictureProperties_UIA::tileHorizontal) != 0);
    picture->setTopBorder(spec.topBorder);
    picture->setBottomBorder(spec.bottomBorder);
    picture->setLeftBorder(spec.leftBorder);
    picture->setRightBorder(spec.rightBorder);
    picture->setAlpha(hasTransparentPixels(*picture));
    return picture;
}

} // namespace artwork
