// Control records from a damaged form: rects and text margins at the ends
// of the 32-bit range. Every control reads them, sits on a form, draws and
// takes the mouse without a signed overflow (the sanitizer build stops at
// one), and keeps what it read inside the range a form can use.
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/ListControl_KGL.h"
#include "Controls/ScopeControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/ShadeAreaControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/TreeControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using ctltest::Bytes;
using ctltest::Harness;

namespace {

constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t stripPicture = 40; // 4 frames of 16 x 12
// The largest size_t, which cannot be an offset into a real record.
constexpr std::size_t noMargins = static_cast<std::size_t>(-1);

// Margins the twin is given, found again in its record by their bytes.
constexpr std::uint32_t markerMargins[4] = {0x5A0A0A01u, 0x5A0A0A02u, 0x5A0A0A03u, 0x5A0A0A04u};

// Writes the value low byte first, as the records store it: -2 becomes FE FF FF FF. The cast to
// unsigned keeps the shift well defined for negative values. The vector is neither grown nor
// checked, so at + 3 must lie inside it.
void putI32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// Where the four margins lie in a record (left, right, top, bottom as the
// item stores them), or npos.
std::size_t findMargins(const Bytes& record)
{
    // Sixteen bytes, beginning 01 0A 0A 5A. The four margins differ in their low byte, so a record
    // that stored them in another order would not match.
    Bytes marker;
    // Stored in the item's order: left, right, top, bottom.
    for (std::uint32_t m : {markerMargins[0], markerMargins[1], markerMargins[2], markerMargins[3]})
        for (int i = 0; i < 4; ++i)
            marker.push_back(static_cast<std::uint8_t>(m >> (8 * i)));
    // Finds the first match and needs the margins to lie side by side. A control that was not
    // given the markers has no match, and its record is then damaged in the rect alone.
    const auto at = std::search(record.begin(), record.end(), marker.begin(), marker.end());
    return at == record.end() ? noMargins : static_cast<std::size_t>(at - record.begin());
}

struct Kind
{
    const char* what;
    // Returns a new control on each call, which the caller or the form takes over.
    std::function<Control_KGL*()> make;
    // Gives the twin a look that draws (a picture, a font, the marker margins).
    std::function<void(Control_KGL&)> style;
};

// Needs a control built on TextPanelControl_KGL; the reference cast throws for another type. The
// mode is a parameter so that the table can send the same look through the picture, framed picture
// and colour backgrounds.
void panelLook(Control_KGL& c, std::uint32_t mode)
{
    auto& p = dynamic_cast<TextPanelControl_KGL&>(c);
    p.setBackgroundMode(mode);
    p.setBackgroundPicture(stripPicture);
    p.setFontId(ctltest::fontId);
    p.setText("Gain 12");
    p.setTextAlignH(1);
    p.setTextAlignV(1);
    // The markers are below 2^31, so they stay positive as signed margins and can be found
    // unchanged in the record.
    p.setTextMarginLeft(markerMargins[0]);
    p.setTextMarginRight(markerMargins[1]);
    p.setTextMarginTop(markerMargins[2]);
    p.setTextMarginBottom(markerMargins[3]);
}

const std::vector<Kind>& kinds()
{
    // Built on the first call and then shared. The lambdas capture nothing, so a row can make as
    // many controls as the loop needs.
    static const std::vector<Kind> all = {
        {"label, picture", [] { return new LabelControl_KGL; },
         [](Control_KGL& c) { panelLook(c, PanelItem_KGL::modePicture); }},
        {"label, colour", [] { return new LabelControl_KGL; },
         [](Control_KGL& c) { panelLook(c, PanelItem_KGL::modeColour); }},
        {"switch", [] { return new SwitchControl_KGL; },
         [](Control_KGL& c) { panelLook(c, PanelItem_KGL::modeFramedPicture); }},
        {"button menu", [] { return new ButtonMenu_KGL; },
         [](Control_KGL& c) { panelLook(c, PanelItem_KGL::modePicture); }},
        {"value edit", [] { return new ValueEditControl_KGL; },
         [](Control_KGL& c) { panelLook(c, PanelItem_KGL::modeColour); }},
        {"text edit", [] { return new TextEditControl_KGL; },
         [](Control_KGL& c) {
             // Handled apart from the panels because it has margin setters of its own. findMargins
             // still relies on its record keeping the order left, right, top, bottom.
             auto& t = dynamic_cast<TextEditControl_KGL&>(c);
             t.setBackgroundPicture(stripPicture);
             t.setFontId(ctltest::fontId);
             t.setText("some text\nover lines");
             t.setVerticalAlignment(1);
             t.setLeftMargin(static_cast<std::int32_t>(markerMargins[0]));
             t.setRightMargin(static_cast<std::int32_t>(markerMargins[1]));
             t.setTopMargin(static_cast<std::int32_t>(markerMargins[2]));
             t.setBottomMargin(static_cast<std::int32_t>(markerMargins[3]));
         }},
        {"selector, frames", [] { return new SelectorControl_KGL; },
         [](Control_KGL& c) {
             auto& s = dynamic_cast<SelectorControl_KGL&>(c);
             s.setPicture(stripPicture);
             // The selector appears twice in the table, with frame mode on and off, so both
             // settings are drawn.
             s.setFrameMode(true);
         }},
        {"selector, handle", [] { return new SelectorControl_KGL; },
         [](Control_KGL& c) {
             auto& s = dynamic_cast<SelectorControl_KGL&>(c);
             s.setPicture(stripPicture);
             s.setFrameMode(false);
             s.setVertical(true);
         }},
        {"shade area", [] { return new ShadeAreaControl_KGL; }, [](Control_KGL&) {}},
        {"scope", [] { return new ScopeControl_KGL; },
         [](Control_KGL& c) { dynamic_cast<ScopeControl_KGL&>(c).setBackgroundPicture(stripPicture); }},
        {"level monitor", [] { return new LevelMonitorControl_KGL; },
         [](Control_KGL& c) { dynamic_cast<LevelMonitorControl_KGL&>(c).setPicture(stripPicture); }},
        {"list", [] { return new ListControl_KGL; },
         [](Control_KGL& c) {
             // No markers are set here, so findMargins answers noMargins for the list.
             auto& l = dynamic_cast<ListControl_KGL&>(c);
             l.setHeaderFontId(ctltest::fontId);
             l.setRowFontId(ctltest::fontId);
         }},
        {"tree", [] { return new TreeControl_KGL; },
         [](Control_KGL& c) { dynamic_cast<TreeControl_KGL&>(c).setFontId(ctltest::fontId); }},
    };
    return all;
}

TEST(ExtremeRecords, RectsAndMarginsAtTheEndsOfTheRangeStayDefined)
{
    // The first rect is 2^32 - 1 wide, more than 32 signed bits can hold. The others are tiny ones
    // at either end, an inverted one, two that reach from zero to an end, and an ordinary one that
    // shows the effect of the margins on their own.
    const Rect rects[] = {
        {lo, lo, hi, hi}, {hi - 1, hi - 1, hi, hi}, {lo, lo, lo + 1, lo + 1}, {hi, hi, lo, lo},
        {0, 0, hi, hi},   {lo, lo, 0, 0},           {10, 10, 90, 60},
    };
    // Two equal extremes overflow when added, while lo and hi overflow when subtracted, so both
    // kinds are in the table.
    const std::int32_t margins[][4] = {
        {lo, lo, lo, lo}, {hi, hi, hi, hi}, {lo, hi, hi, lo}, {hi, lo, lo, hi}, {1, 1, 1, 1},
    };
    // A picture background may still size the rect by its frame.
    constexpr std::int32_t limit = RectTools_KGL::coordinateLimit + 16;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.what);
        Harness h({{stripPicture, 16, 12, 4}});
        std::unique_ptr<Control_KGL> twin(kind.make());
        // The twin itself is healthy; the damage is done in the bytes, so the rest of the record
        // stays valid.
        twin->setRect({10, 10, 90, 60});
        kind.style(*twin);
        const Bytes record = ctltest::writeRecord(*twin);
        const std::size_t marginsAt = findMargins(record);
        for (const Rect& r : rects)
            for (const auto& m : margins) {
                SCOPED_TRACE(::testing::Message() << "rect " << r.left << " " << r.top << " " << r.right << " "
                                                  << r.bottom << ", margins " << m[0] << " " << m[1] << " "
                                                  << m[2] << " " << m[3]);
                // A fresh copy, so that one case's damage does not carry over to the next.
                Bytes damaged = record;
                // The base data: version, then the rect.
                putI32(damaged, 4, r.left);
                // Offset 8 follows from four bytes of version and four of left; right is at 12 and
                // bottom at 16.
                putI32(damaged, 8, r.top);
                putI32(damaged, 12, r.right);
                putI32(damaged, 16, r.bottom);
                if (marginsAt != noMargins)
                    for (std::size_t i = 0; i < 4; ++i)
                        putI32(damaged, marginsAt + 4 * i, m[i]);

                // Added with an empty rect, so the rect the control ends up with comes from the
                // record it reads while attached.
                Control_KGL* c = h.add(kind.make(), 7, {});
                ASSERT_TRUE(ctltest::readRecord(*c, damaged));
                const Rect& got = c->getRect();
                for (std::int32_t v : {got.left, got.top, got.right, got.bottom}) {
                    EXPECT_GE(v, -limit);
                    EXPECT_LE(v, limit);
                }
                std::vector<std::int32_t> kept;
                if (auto* p = dynamic_cast<TextPanelControl_KGL*>(c))
                    kept = {p->getTextMarginLeft(), p->getTextMarginRight(), p->getTextMarginTop(),
                            p->getTextMarginBottom()};
                if (auto* t = dynamic_cast<TextEditControl_KGL*>(c))
                    kept = {t->getLeftMargin(), t->getRightMargin(), t->getTopMargin(), t->getBottomMargin()};
                // Both sides must agree on whether the type has margins. If the markers were not
                // found for a label, say, its margins would go undamaged and the test would prove
                // nothing about them.
                EXPECT_EQ(kept.empty(), marginsAt == noMargins);
                for (std::int32_t v : kept) {
                    EXPECT_GE(v, -limit);
                    EXPECT_LE(v, limit);
                }
                h.paintAll();
                // Painted once before and once after asking for the focus, since a focused control
                // may draw differently.
                h.form.requestFocus(c, true);
                h.paintAll();
                h.press(20, 20);
                // Far outside the control, at 1073741823 and -1073741824, while the button is
                // still down, so the handling of a held button meets large distances too.
                h.move(hi / 2, lo / 2);
                h.release(30, 30);
                h.paintChanges();
                // Frees id 7 for the next case.
                h.form.deleteControl(7);
                // Leaves the loop over the margins and goes on with the next rect: such a control
                // runs 7 cases where the others run 35.
                if (marginsAt == noMargins)
                    break; // the margins of a control without them change nothing
            }
    }
}

} // namespace
