// The curve scope: a trace over translucent bars, gaps, and the fill from
// the bottom or from the middle.
#include <gtest/gtest.h>

#include "../Libraries/kgl2.1/support/ControlHarness.h"
#include "DisplayTestSupport.h"
#include "controls/QDScope.h"

#include <vector>

using displaytest::over;
using displaytest::rgb;

namespace {

constexpr std::uint32_t trace = 0xFFFFFF00u;

struct Scope
{
    // A 10 x 21 scope at (20, 10): bottom row 30, middle row 20.
    explicit Scope(const std::vector<std::int32_t>& values, bool filled)
    {
        scope = h.add(new QDScope, 4, {20, 10, 30, 31});
        scope->setTraceColour(trace);
        scope->setFilled(filled);
        for (std::size_t i = 0; i < values.size(); ++i)
            scope->setColumn(static_cast<std::int32_t>(i), values[i]);
        h.paintAll();
    }
    std::uint32_t at(std::int32_t column, std::int32_t row) { return h.pixel(20 + column, row); }

    ctltest::Harness h;
    QDScope* scope = nullptr;
};

constexpr std::uint32_t form = rgb(ctltest::formColour);

} // namespace

TEST(QDScope, TheBackgroundShowsItsPicture)
{
    Scope s({}, true);
    EXPECT_EQ(s.scope->getBackground().getMode(), PanelItem_KGL::modePicture);
    EXPECT_EQ(s.scope->getColumnCount(), 10);
}

TEST(QDScope, AGapBreaksTheTraceAndSilentColumnsDrawNothing)
{
    // Rows: 10 above the bottom row 30 is row 20, 12 row 18, 5 row 25.
    Scope s({10, -1, 12, 12, 0, 0, 5, 5, 5, 5}, true);
    const std::uint32_t bar = over(form, QDScope::barColour);
    const std::uint32_t traceOnBar = over(rgb(trace), QDScope::barColour);
    // Column 0 meets the gap: its bar (rows 20..29) but no trace.
    EXPECT_EQ(s.at(0, 20), bar);
    EXPECT_EQ(s.at(0, 29), bar);
    EXPECT_EQ(s.at(0, 30), form);
    EXPECT_EQ(s.at(0, 19), form);
    // The gap itself: nothing.
    for (std::int32_t row = 10; row <= 30; ++row)
        EXPECT_EQ(s.at(1, row), form) << row;
    // The trace starts again at column 2, over the bars.
    EXPECT_EQ(s.at(2, 18), traceOnBar);
    EXPECT_EQ(s.at(3, 18), traceOnBar);
    EXPECT_EQ(s.at(3, 19), bar);
    // A column of 0: no bar, and no segment ending on the bottom row.
    for (std::int32_t row = 10; row <= 30; ++row)
        EXPECT_EQ(s.at(4, row), form) << row;
    // Back at 5: the trace and a bar of rows 25..29.
    EXPECT_EQ(s.at(7, 25), traceOnBar);
    EXPECT_EQ(s.at(7, 27), bar);
    EXPECT_EQ(s.at(7, 30), form);
    EXPECT_EQ(s.at(7, 24), form);
}

TEST(QDScope, UnfilledBarsReachFromTheMiddleRowToTheValue)
{
    // The middle row is 20.
    Scope s({15, 15, 3, 3, 10, 10, 10, 10, 10, 10}, false);
    const std::uint32_t bar = over(form, QDScope::barColour);
    // 15 is row 15: the bar covers 15..19, the trace lies on its top.
    EXPECT_EQ(s.at(0, 15), over(rgb(trace), QDScope::barColour));
    EXPECT_EQ(s.at(0, 16), bar);
    EXPECT_EQ(s.at(0, 19), bar);
    EXPECT_EQ(s.at(0, 20), form);
    // 3 is row 27: the bar covers 20..26, the trace lies below it (the
    // steep segment into column 2 is drawn in column 1).
    EXPECT_EQ(s.at(2, 20), bar);
    EXPECT_EQ(s.at(2, 26), bar);
    EXPECT_EQ(s.at(2, 27), rgb(trace));
    EXPECT_EQ(s.at(2, 19), form);
    // 10 is the middle row itself: no bar.
    EXPECT_EQ(s.at(5, 20), rgb(trace));
    EXPECT_EQ(s.at(5, 24), form);
    EXPECT_EQ(s.at(5, 16), form);
}
