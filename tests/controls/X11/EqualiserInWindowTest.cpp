// The drawn equaliser on a panel form in a real window: a right click sent
// through the X server inserts a point, the gain stage of both channels
// changes at that bin, and the window shows the new point.
//
// GoogleTest and the toolkit first: Xlib defines macros (None, Bool) that
// clash with names in them.
#include <gtest/gtest.h>

#include "../../Libraries/kgl2.1/support/ControlHarness.h"
#include "../../Libraries/kgl2.1/support/ManagerView.h"
#include "../../Libraries/kgl2.1/support/ManagerWindowHost.h"
#include "churns/GainTrim.h"
#include "controls/LumivantBreakPointEditor.h"
#include "forms/Sibrant/SibrantForm.h"

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t width = 320;
constexpr std::int32_t height = 140;
constexpr std::int32_t fftSize = 512;

class EqualiserInWindow : public kgltest::ManagerWindowHost
{
protected:
    EqualiserInWindow() : ManagerWindowHost(view, width, height) {}

    void SetUp() override
    {
        X11TestHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        view.setResources(&resources.set);
        panel.setResourceManager(&resources.set);
        panel.setBackgroundMode(PanelItem_KGL::modeColour);
        panel.setBackgroundColour(ctltest::formColour);
        manager().addForm(&panel, {0, 0, width, height}, true);
        panel.attachResources();

        // As the output panel builds it: rectangle, onto the form, gain
        // stage, then the editor's sample rate and FFT size.
        eq = ctltest::addTo(panel, new LumivantBreakPointEditor, 40, {10, 10, 310, 130});
        eq->setTrailOn(true);
        eq->setGainStage(&trim);
        eq->setSampleRate(44100.0f);
        eq->setFftSize(fftSize);
        eq->addListener(&panel);
        openView();
    }

    void TearDown() override
    {
        if (view.getHWND())
            view.destroy();
        manager().removeForm(&panel);
        panel.removeAllControls();
        panel.detachResources();
        X11TestHost::TearDown();
    }

    kgltest::RegionPoolScope pool;
    ctltest::TestResources resources{{}};
    kgltest::ManagerView view;
    SibrantForm panel;
    GainTrim trim{nullptr, nullptr, fftSize, 2, 44100.0, 2};
    LumivantBreakPointEditor* eq = nullptr;
};

TEST_F(EqualiserInWindow, ARightClickInsertsAPointAndBothChannelsGainChangesAtItsBin)
{
    // The editing area is (10, 10) to (306, 126); a click at x 160 lies on
    // map pixel 150.
    const std::int32_t bin = eq->getPixelLastBin(150);
    const float before = trim.getBinGain(0, bin);
    ASSERT_GT(before, trim.getTableGain(8));
    ASSERT_EQ(eq->getCurves().getCurve(0).size(), 2u);

    send(view.getHWND(), button(ButtonPress, Button3, 160, 110, 1000));
    send(view.getHWND(), button(ButtonRelease, Button3, 160, 110, 1010, Button3Mask));
    pump();

    ASSERT_EQ(eq->getCurves().getCurve(0).size(), 3u);
    EXPECT_EQ(eq->getSelected(0), 1);
    const float after = trim.getBinGain(0, bin);
    EXPECT_LT(after, trim.getTableGain(100));
    EXPECT_EQ(trim.getBinGain(1, bin), after);

    // The next tick paints the new point: a filled square at its place,
    // in the window as in the off-screen picture.
    tick();
    const std::int32_t y = eq->yOfLevel(eq->getCurves().getCurve(0)[1].level);
    const std::vector<std::uint32_t> pixels = window();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
    const std::uint32_t amber = LumivantBreakPointEditor::curveColours[0] & 0xFFFFFFu;
    for (std::int32_t dy = -3; dy <= 3; ++dy)
        for (std::int32_t dx = -3; dx <= 3; ++dx)
            EXPECT_EQ(at(pixels, 160 + dx, y + dy), amber) << dx << "," << dy;
    for (std::int32_t yy = 0; yy < height; ++yy)
        for (std::int32_t xx = 0; xx < width; ++xx)
            ASSERT_EQ(at(pixels, xx, yy), offscreen(xx, yy)) << xx << "," << yy;
}

} // namespace
