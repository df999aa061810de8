// The one-octave keyboard: notes and velocities it reports in momentary and
// toggle mode, where its keys lie, and how pressed keys are painted.
#include <gtest/gtest.h>

#include "../Libraries/kgl2.1/support/ControlHarness.h"
#include "DisplayTestSupport.h"
#include "controls/QDKeyboard.h"

#include <vector>

using displaytest::over;
using displaytest::rgb;

namespace {

// Octave 3 at (20, 20) on a form, over a keyboard picture of one colour.
struct Keys
{
    Keys()
    {
        keyboard = h.add(new QDKeyboard, 11, {20, 20, 92, 60});
        heard.keep(QDKeyboard::keyMessage, notes);
        keyboard->addListener(&heard);
    }
    // A press (and its release, when given) at a point of the keyboard.
    void press(std::int32_t x, std::int32_t y) { h.press(20 + x, 20 + y); }
    void release(std::int32_t x, std::int32_t y) { h.release(20 + x, 20 + y); }
    std::vector<std::pair<std::int32_t, std::uint32_t>> sent() const
    {
        std::vector<std::pair<std::int32_t, std::uint32_t>> out;
        for (const KeyboardNotification& n : notes)
            out.push_back({n.note, n.velocity});
        return out;
    }

    ctltest::Harness h{{{QDKeyboard::pictureId, 72, 40, 1}}};
    QDKeyboard* keyboard = nullptr;
    ctltest::Listener heard;
    std::vector<KeyboardNotification> notes;
};

using Sent = std::vector<std::pair<std::int32_t, std::uint32_t>>;

} // namespace

TEST(QDKeyboard, KeysAreFoundInTheirUpperAndLowerAreas)
{
    struct Case
    {
        std::int32_t x, y, key;
    };
    const Case cases[] = {
        {1, 1, 0},   {5, 23, 0},  {9, 39, 0},   {6, 1, 1},   {12, 23, 1}, {11, 30, 2}, {27, 10, 4},
        {21, 30, 4}, {31, 1, 5},  {71, 39, 11}, {67, 5, 11}, {60, 10, 10},
        // Between the areas: no key.
        {30, 10, -1}, {10, 30, -1}, {20, 30, -1}, {40, 30, -1}, {62, 30, -1}, {5, 0, -1}, {72, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QDKeyboard::keyAt(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST(QDKeyboard, AMomentaryKeySoundsUntilTheReleaseWhereverItIs)
{
    Keys k;
    k.press(27, 10); // key 4 of octave 3
    EXPECT_EQ(k.sent(), (Sent{{40, 112}}));
    EXPECT_EQ(k.keyboard->getKeyState(4), 112u);
    ASSERT_EQ(k.notes.size(), 1u);
    EXPECT_EQ(k.notes[0].source, 1000u);
    k.h.release(180, 140); // far off the keyboard
    EXPECT_EQ(k.sent(), (Sent{{40, 112}, {40, 0}}));
    EXPECT_EQ(k.keyboard->getKeyState(4), 0u);
    EXPECT_EQ(k.keyboard->getHeldKey(), -1);
    // A press between the keys sends nothing, nor does its release.
    k.press(30, 10);
    k.release(30, 10);
    EXPECT_EQ(k.notes.size(), 2u);
}

TEST(QDKeyboard, AToggleKeyFlipsOnEachPress)
{
    Keys k;
    k.keyboard->setMomentary(false);
    k.keyboard->setOctave(5);
    k.press(1, 30);
    k.release(1, 30);
    k.press(1, 30);
    k.release(1, 30);
    EXPECT_EQ(k.sent(), (Sent{{60, 112}, {60, 0}}));
    // A key lit from outside with any state goes off at the next press.
    k.keyboard->setKeyState(9, 64);
    k.press(57, 10);
    EXPECT_EQ(k.sent().back(), (std::pair<std::int32_t, std::uint32_t>{69, 0}));
    EXPECT_EQ(k.keyboard->getHeldKey(), -1);
}

TEST(QDKeyboard, SwitchingToMomentaryClearsTheKeysSilently)
{
    Keys k;
    k.keyboard->setMomentary(false);
    k.keyboard->setKeyState(2, 112);
    k.keyboard->setMomentary(false);
    EXPECT_EQ(k.keyboard->getKeyState(2), 112u);
    k.keyboard->setMomentary(true);
    EXPECT_EQ(k.keyboard->getKeyState(2), 0u);
    EXPECT_TRUE(k.notes.empty());
}

TEST(QDKeyboard, PressedKeysArePaintedOverThePicture)
{
    Keys k;
    const std::uint32_t face = rgb(ctltest::frameColour(0));
    const std::uint32_t lit = over(face, QDKeyboard::defaultKeyColour);
    k.h.paintAll();
    EXPECT_EQ(k.h.pixel(20 + 27, 20 + 10), face);
    k.press(27, 10); // key 4: upper 25..29 x 1..23, lower 21..29 x 24..39
    k.h.paintAll();
    EXPECT_EQ(k.h.pixel(20 + 25, 20 + 1), lit);
    EXPECT_EQ(k.h.pixel(20 + 28, 20 + 23), lit);
    EXPECT_EQ(k.h.pixel(20 + 29, 20 + 10), face); // one column narrower
    EXPECT_EQ(k.h.pixel(20 + 21, 20 + 24), lit);
    EXPECT_EQ(k.h.pixel(20 + 28, 20 + 38), lit);
    EXPECT_EQ(k.h.pixel(20 + 28, 20 + 39), face); // and one row shorter
    EXPECT_EQ(k.h.pixel(20 + 25, 20 + 0), face);
    // A black key has no lower part.
    k.keyboard->setKeyState(3, 90);
    k.h.paintAll();
    EXPECT_EQ(k.h.pixel(20 + 18, 20 + 10), lit);
    EXPECT_EQ(k.h.pixel(20 + 24, 20 + 10), face);
}
