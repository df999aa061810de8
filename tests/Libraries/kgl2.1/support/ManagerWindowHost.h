#pragma once

// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "GDI/Picture_UIA.h"
#include "ManagerView.h"
#include "Windows/WindowParams.h"

#include "../../uia1.1/support/X11TestHost.h"

#include <cstdint>
#include <vector>

namespace kgltest {

// Forms in a real window: a form manager's view shown as a child of the
// host's window, its 40 ms tick, and the pixels of the window and of the
// manager's off-screen picture, which the window must show.
//
// The view is the fixture's own member, declared after what its manager
// uses (the region pool, the resources), so that it goes before them.
class ManagerWindowHost : public uiatest::X11TestHost
{
protected:
    ManagerWindowHost(ManagerView& shown, std::int32_t width, std::int32_t height)
        : shown(shown), viewWidth(width), viewHeight(height)
    {
    }

    FormManager_KGL& manager() { return *shown.getFormManager(); }

    // Creates the view's window inside the host's; it has painted and shows
    // the off-screen picture.
    void openView()
    {
        WindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::positionGiven | WindowParams::parentGiven;
        p.right = viewWidth;
        p.bottom = viewHeight;
        p.parent = &attached;
        ASSERT_TRUE(shown.create(p));
        pump();
        ASSERT_FALSE(shown.paints.empty());
        expectWindowShowsTheOffscreenPicture();
    }

    // The view's tick: the forms' timers, then the incremental redraw,
    // which asks the window to repaint what changed; the paint follows in
    // the pump.
    void tick()
    {
        TimerEvent t;
        t.periodMs = 40;
        shown.send(EventNumber_UIA::timer, &t);
        pump();
    }

    std::vector<std::uint32_t> window() { return readPixels(shown.getHWND(), viewWidth, viewHeight); }

    std::uint32_t offscreen(std::int32_t x, std::int32_t y)
    {
        const Picture_UIA& p = *manager().getOffscreen();
        return p.getPixels()[static_cast<std::size_t>(y) * p.getWidth() + static_cast<std::size_t>(x)] & 0xFFFFFFu;
    }

    std::uint32_t at(const std::vector<std::uint32_t>& pixels, std::int32_t x, std::int32_t y) const
    {
        return pixels[static_cast<std::size_t>(y * viewWidth + x)];
    }

    void expectWindowShowsTheOffscreenPicture()
    {
        const std::vector<std::uint32_t> pixels = window();
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(viewWidth * viewHeight));
        for (std::int32_t y = 0; y < viewHeight; ++y)
            for (std::int32_t x = 0; x < viewWidth; ++x)
                ASSERT_EQ(at(pixels, x, y), offscreen(x, y)) << x << "," << y;
    }

private:
    ManagerView& shown;
    const std::int32_t viewWidth;
    const std::int32_t viewHeight;
};

} // namespace kgltest
