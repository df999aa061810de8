/*
 * Checks the library's global start and stop, then the lifetime of drawing objects selected into a
 * device context. The first test moves one process-wide state through stopped, started, failed
 * restart and started again, so its steps depend on their order and it must end stopped. The
 * second test needs no start: it builds its own pens, brush and fonts and watches one context's
 * state as they come and go.
 */
#include "Events/Keys_UIA.h"
#include "GDI/Brush_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/Font_UIA.h"
#include "GDI/GDIState_UIA.h"
#include "GDI/MemoryContext_UIA.h"
#include "GDI/Pen_UIA.h"
#include "Init_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowClasses_UIA.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(InitUIA, StartsEveryPartOnceAndStopsThemAgain)
{
    Exit_UIA(); // without a start: nothing to release
    EXPECT_FALSE(isStarted_UIA());
    // Fatal on failure, because the checks below dereference the default font.
    ASSERT_TRUE(Init_UIA());
    EXPECT_TRUE(isStarted_UIA());
    EXPECT_NE(Font_UIA::getDefault(), nullptr);
    EXPECT_TRUE(Font_UIA::getDefault()->isStock());
    EXPECT_NE(MemoryContext_UIA::get(), nullptr);
    EXPECT_NE(CursorManager_UIA::getArrow(), nullptr);
    EXPECT_STREQ(Keys_UIA::getKeyName(0x40000000), "Alt");
    // Only the first 14 characters are compared, so the registered name may carry a suffix.
    EXPECT_EQ(std::strncmp(WindowClasses_UIA::getClassName(0), "BWNormalWindow", 14), 0);
    EXPECT_EQ(std::strncmp(WindowClasses_UIA::getClassName(1), "BWMDIChildWindow", 16), 0);

    // A second start fails at the default font and leaves the library stopped.
    EXPECT_FALSE(Init_UIA());
    EXPECT_FALSE(isStarted_UIA());
    EXPECT_EQ(Font_UIA::getDefault(), nullptr);
    EXPECT_EQ(MemoryContext_UIA::get(), nullptr);
    EXPECT_EQ(CursorManager_UIA::getArrow(), nullptr);
    EXPECT_STREQ(Keys_UIA::getKeyName(0x40000000), "");
    EXPECT_STREQ(WindowClasses_UIA::getClassName(0), "");
    // The key tables are built once per load and stay.
    EXPECT_EQ(Keys_UIA::keyFromVirtualKey(0x41), 65);

    // The failed start must not block a later one; the second exit then has nothing left to
    // release.
    ASSERT_TRUE(Init_UIA());
    Exit_UIA();
    Exit_UIA();
    EXPECT_FALSE(isStarted_UIA());
}

TEST(GDIObjects, PensBrushesAndFontsAreRecordsTheContextsLetGoOf)
{
    Pen_UIA xorPen;
    ASSERT_TRUE(xorPen.create(PenDescription_UIA{0xFF102030, 2, 2}));
    EXPECT_FALSE(xorPen.create(PenDescription_UIA{})) << "a pen exists only once";
    DeviceContext_UIA dc;
    // No real device is needed, since only the state record is examined.
    dc.attach(nullptr);
    dc.getState().selectPen(&xorPen);
    EXPECT_EQ(dc.getState().rop2, GDIState_UIA::ropXorPen);
    EXPECT_EQ(xorPen.getUserCount(), 1u);
    // Detaching must drop the pen's use, taking its count from 1 to 0, and put the raster
    // operation back to copy.
    dc.detach();
    EXPECT_EQ(dc.getState().rop2, GDIState_UIA::ropCopyPen);
    EXPECT_EQ(xorPen.getUserCount(), 0u);

    Pen_UIA notPen, plain;
    notPen.create(PenDescription_UIA{0, 1, 1});
    // Differs from notPen only in the third value: 1 gives ropNot, while 7 falls back to
    // ropCopyPen.
    plain.create(PenDescription_UIA{0, 1, 7});
    EXPECT_EQ(notPen.getRop2(), GDIState_UIA::ropNot);
    EXPECT_EQ(plain.getRop2(), GDIState_UIA::ropCopyPen);

    Brush_UIA brush;
    brush.create(0xFF00FF00);
    dc.getState().selectBrush(&brush);
    brush.deleteObject();
    EXPECT_EQ(dc.getState().brush.get(), nullptr) << "a deleted brush leaves its contexts first";

    struct Case
    {
        const char* face;
        std::uint32_t style;
        bool stock;
        std::int32_t weight;
    };
    // The same face is stock with style 0 but not with neverStock; bold raises the weight from 400
    // to 700.
    for (const Case& c : {Case{"ANSI Var", 0, true, 400}, Case{"ANSI Var", Font_UIA::neverStock, false, 400},
                          Case{"DejaVu Sans", Font_UIA::bold, false, 700}})
    {
        Font_UIA font;
        ASSERT_TRUE(font.create(FontDescription_UIA{c.face, 12, c.style}));
        EXPECT_FALSE(font.create(FontDescription_UIA{c.face, 12, c.style}));
        EXPECT_EQ(font.isStock(), c.stock) << c.face;
        EXPECT_EQ(font.getWeight(), c.weight) << c.face;
        dc.getState().selectFont(&font);
        // One release ends the font even while selected, so a selection does not keep it alive.
        // The context outlives each loop's font and must not keep its pointer.
        font.release();
        EXPECT_FALSE(font.exists());
        EXPECT_EQ(dc.getState().font.get(), nullptr);
    }
}

} // namespace
