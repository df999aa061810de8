#pragma once

// Helpers of the display tests: a picture to draw a control into without a
// form, the colour a translucent fill leaves over a known pixel, and engine
// spectra made from a list of bin magnitudes.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "GDI/Picture_UIA.h"
#include "Kolm/DisplaySpectrum.h"
#include "Kolm/SpectrumBuffer.h"

namespace displaytest {

constexpr std::uint32_t rgb(std::uint32_t argb)
{
    return argb & 0xFFFFFFu;
}

// A fill or a line of colour c over pixel d: alpha 0xFF stores c, alpha 0
// leaves d, anything else weighs c by a and d by 256 - a in every channel.
constexpr std::uint32_t over(std::uint32_t d, std::uint32_t c)
{
    const std::uint32_t a = c >> 24;
    if (a == 0xFF)
        return rgb(c);
    if (a == 0)
        return rgb(d);
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t dc = (d >> shift) & 0xFF;
        const std::uint32_t cc = (c >> shift) & 0xFF;
        out |= ((dc * (256 - a) + cc * a) >> 8) << shift;
    }
    return out;
}

// A picture of w x h filled with one colour, read back as RGB.
struct Canvas
{
    Canvas(std::int32_t w, std::int32_t h, std::uint32_t fill = 0xFF000000u)
    {
        picture.allocate(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), true);
        picture.fillRect(0, 0, w, h, fill);
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) const
    {
        if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(picture.getWidth()) ||
            y >= static_cast<std::int32_t>(picture.getHeight()))
            return 0xDEADBEEFu;
        return rgb(picture.getPixels()[static_cast<std::size_t>(y) * picture.getWidth() + static_cast<std::size_t>(x)]);
    }
    Picture_UIA picture;
};

// A half-complex spectrum of n values whose bin k has the magnitude given
// (as its real part); every other bin is 0.
inline std::unique_ptr<SpectrumBuffer> spectrumOf(std::int32_t n, const std::map<std::int32_t, float>& bins)
{
    auto s = std::make_unique<SpectrumBuffer>(n, 0, nullptr);
    for (std::int32_t k = 0; k < n; ++k)
        s->floats()[k] = 0.0f;
    for (const auto& [k, m] : bins)
        s->floats()[k] = m;
    return s;
}

// An engine snapshot holding that spectrum.
struct Snapshot
{
    Snapshot(std::int32_t n, const std::map<std::int32_t, float>& bins, std::int32_t capacity = 8192)
        : display(capacity)
    {
        set(n, bins);
    }
    void set(std::int32_t n, const std::map<std::int32_t, float>& bins) { display.take(*spectrumOf(n, bins)); }
    DisplaySpectrum display;
    const DisplaySpectrum* pair[2] = {&display, &display};
};

} // namespace displaytest
