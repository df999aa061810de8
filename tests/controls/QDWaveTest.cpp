// The waveform display: loop and play pixels, the play region of the wave
// synth, the loader's messages, the amplitude grid and the selection by
// mouse.
#include <gtest/gtest.h>

#include "../Libraries/kgl2.1/support/ControlHarness.h"
#include "DisplayTestSupport.h"
#include "Files/FileName_GP.h"
#include "controls/QDWave.h"

#include <string>
#include <vector>

using displaytest::Canvas;
using displaytest::over;
using displaytest::rgb;

namespace {

// Gives the wave a 200 by 40 rectangle at the origin, so that a position p falls on column 200 * p
// and row 20 is the middle. The pixel numbers in the tests that call it rest on this size.
QDWave* wideWave(QDWave& wave)
{
    wave.setRect({0, 0, 200, 40});
    return &wave;
}

} // namespace

TEST(QDWave, LoopAndPlayPositionsBecomePixelColumns)
{
    QDWave wave;
    wideWave(wave);
    struct Case
    {
        float start, end;
        std::int32_t startPixel, endPixel;
    };
    // The end is held to the last column, 199, and to at least one pixel after the start. So 0.25
    // to 0.75 maps straight to 50 and 150, while an end before its start, 0.6 and 0.2, gives 120
    // and 121.
    const Case cases[] = {
        {0.5f, 0.5f, 100, 101},  // an empty loop is one pixel wide
        {1.0f, 1.0f, 198, 199},  // the start stops two pixels short of the end
        {0.25f, 0.75f, 50, 150},
        {0.0f, 1.0f, 0, 199},
        {0.6f, 0.2f, 120, 121},
    };
    // One wave serves all the cases, so the last pair, 0.6 and 0.2, is still set when the repaint
    // check below repeats it.
    for (const Case& c : cases) {
        wave.setLoop(c.start, c.end);
        EXPECT_EQ(wave.getLoopStartPixel(), c.startPixel) << c.start << " " << c.end;
        EXPECT_EQ(wave.getLoopEndPixel(), c.endPixel) << c.start << " " << c.end;
    }
    // 1.0 would be column 200, one past the right edge, so it is held to 199.
    wave.setPlayPosition(1.0f);
    EXPECT_EQ(wave.getPlayPixel(), 199);
    wave.setPlayPosition(0.5f);
    EXPECT_EQ(wave.getPlayPixel(), 100);
    // An unchanged position does not repaint.
    wave.takeInvalidParts();
    wave.setPlayPosition(0.5f);
    wave.setLoop(0.6f, 0.2f);
    EXPECT_EQ(wave.getInvalidParts(), 0u);
}

TEST(QDWave, ThePlayRegionFollowsDirectionLoopAndWrap)
{
    struct Case
    {
        bool forward, loopOn, wrap;
        float play;
        std::int32_t first, last;
    };
    // Loop 0.25 .. 0.75: pixels 50 .. 150 of 200.
    const Case cases[] = {
        {true, true, true, 0.1f, 20, 150},  {true, true, false, 0.1f, 20, 200},
        {true, true, false, 0.8f, 160, 200}, {true, false, true, 0.1f, 20, 200},
        {false, true, true, 0.9f, 50, 180},  {false, true, false, 0.9f, 0, 180},
        {false, true, true, 0.1f, 0, 20},    {false, false, true, 0.9f, 0, 180},
        {true, true, true, 0.3f, 50, 150},   {false, true, true, 0.5f, 50, 150},
    };
    // With loop and wrap on, a play position inside the loop gives the whole loop, 50 to 150.
    // Outside it, the region runs from the play position in the play direction: forward from 0.1
    // it ends at the loop end, 20 to 150, but backward from 0.1 the loop already lies behind, so
    // it runs to 0. Without loop or wrap it runs on to the edge of the wave. The region end may be
    // 200, the full width, unlike the loop end pixel.
    for (const Case& c : cases) {
        QDWave wave;
        wideWave(wave);
        // The play position is no argument of setRegion; the region takes it from the wave.
        wave.setPlayPosition(c.play);
        wave.setRegion(0.25f, 0.75f, c.loopOn, false, c.forward, c.wrap, 0.0f);
        EXPECT_EQ(wave.getRegionStartPixel(), c.first) << c.forward << c.loopOn << c.wrap << " " << c.play;
        EXPECT_EQ(wave.getRegionEndPixel(), c.last) << c.forward << c.loopOn << c.wrap << " " << c.play;
        EXPECT_EQ(wave.isLoopShown(), c.loopOn);
    }
    // The same seven values again change nothing; any one of them does.
    QDWave wave;
    wideWave(wave);
    wave.setRegion(0.25f, 0.75f, true, false, true, true, 0.0f);
    // Clears what the first setRegion marked, so that the next check sees only the repeated call.
    wave.takeInvalidParts();
    wave.setRegion(0.25f, 0.75f, true, false, true, true, 0.0f);
    EXPECT_EQ(wave.getInvalidParts(), 0u);
    wave.setRegion(0.25f, 0.75f, true, false, true, true, 0.5f);
    EXPECT_NE(wave.getInvalidParts(), 0u);
}

TEST(QDWave, ALoadResultShowsTheLoadersMessageWithTheFileName)
{
    QDWave wave;
    EXPECT_EQ(wave.getMessage(), "hello world");
    // Code 5 has no message: the old text stays, yet the code itself is stored.
    wave.setLoadResult(5, FileName_GP("/samples/kick.wav"));
    EXPECT_EQ(wave.getMessage(), "hello world");
    EXPECT_EQ(wave.getLoadResult(), 5);
    struct Case
    {
        std::int32_t code;
        const char* prefix;
    };
    const Case cases[] = {{-1, "Error: Out of Memory:     "},
                          {1, "Error: Could Not Find the File:     "},
                          {2, "Error: Invalid File Format:     "},
                          {3, "Error: Corrupted File:     "},
                          {4, "Error: Unknown Error Loading:     "}};
    for (const Case& c : cases) {
        wave.setLoadResult(c.code, FileName_GP("/samples/kick.wav"));
        EXPECT_EQ(wave.getMessage(), std::string(c.prefix) + "kick.wav") << c.code;
    }
    // A path that ends in a slash has no file name. The message then ends in six spaces, one more
    // than the prefix holds.
    wave.setLoadResult(2, FileName_GP("/samples/"));
    EXPECT_EQ(wave.getMessage(), "Error: Invalid File Format:      ");
    // Another code without a message; the text of the load before it stays, and snare.wav does not
    // appear.
    wave.setLoadResult(7, FileName_GP("/samples/snare.wav"));
    EXPECT_EQ(wave.getMessage(), "Error: Invalid File Format:      ");
    wave.setLoadResult(0, FileName_GP("/samples/snare.wav"));
    EXPECT_EQ(wave.getLoadResult(), 0);
}

TEST(QDWave, TheGridHalvesTheDistanceToTheMiddleRow)
{
    QDWave wave;
    wideWave(wave);
    Canvas canvas(200, 40);
    wave.draw(&canvas.picture);
    const std::uint32_t background = rgb(QDWave::backgroundColour);
    EXPECT_EQ(canvas.at(50, 20), over(background, QDWave::middleLineColour));
    // The distance from middle row 20 starts at half the height and is halved in whole numbers:
    // 20, 10, 5, 2, 1. That gives rows 30, 25, 22 and 21 below the middle and 10, 15, 18 and 19
    // above it.
    for (std::int32_t row : {30, 25, 22, 21, 10, 15, 18, 19})
        EXPECT_EQ(canvas.at(50, row), over(background, QDWave::gridColour)) << row;
    for (std::int32_t row : {23, 24, 26, 31, 39, 9, 17})
        EXPECT_EQ(canvas.at(50, row), background) << row;
}

TEST(QDWave, TheColumnsShowTheLoopInColourAndTheRestGrey)
{
    QDWave wave;
    wideWave(wave);
    // With the grid on, row 20 would carry the middle line, and the play line expected there over
    // plain wave colour would not match.
    wave.setAmplitudeGrid(false);
    // Every column spans rows 8 to 32, so row 32 is the peak row inside the loop and row 33 is
    // already background.
    for (std::int32_t c = 0; c < wave.getColumnCount(); ++c) {
        wave.getColumnTops()[c] = 8;
        wave.getColumnBottoms()[c] = 32;
    }
    wave.setLoop(0.25f, 0.75f);
    wave.setPlayPosition(0.5f);
    Canvas canvas(200, 40);
    wave.draw(&canvas.picture);
    const std::uint32_t background = rgb(QDWave::backgroundColour);
    EXPECT_EQ(canvas.at(80, 16), over(background, QDWave::waveColour));
    EXPECT_EQ(canvas.at(80, 32), rgb(QDWave::peakColour));
    EXPECT_EQ(canvas.at(80, 33), background);
    // Column 20 lies left of the loop, where the end row gets the same grey as the rest and no
    // peak colour.
    EXPECT_EQ(canvas.at(20, 16), over(background, QDWave::outsideColour));
    EXPECT_EQ(canvas.at(20, 32), over(background, QDWave::outsideColour));
    // The play line and the two loop lines, two rows short of the edges.
    const std::uint32_t wave16 = over(background, QDWave::waveColour);
    EXPECT_EQ(canvas.at(100, 20), over(wave16, QDWave::playColour));
    EXPECT_EQ(canvas.at(100, 2), over(background, QDWave::playColour));
    EXPECT_EQ(canvas.at(100, 38), over(background, QDWave::playColour));
    EXPECT_EQ(canvas.at(100, 1), background);
    EXPECT_EQ(canvas.at(100, 39), background);
    EXPECT_EQ(canvas.at(50, 4), over(background, QDWave::loopColour));
    EXPECT_EQ(canvas.at(150, 4), over(background, QDWave::loopColour));

    // Region mode colours the region instead.
    wave.setRegionMode(true);
    // The loop is off, so its 0.0 to 0.1 does not count: the region runs forward from the play
    // position 0.5. Column 80, coloured before, turns grey, and column 180 gets its peak. The same
    // canvas can be used again because drawing repaints the background.
    wave.setRegion(0.0f, 0.1f, false, false, true, false, 0.0f); // 100 .. 200
    wave.draw(&canvas.picture);
    EXPECT_EQ(canvas.at(80, 16), over(background, QDWave::outsideColour));
    EXPECT_EQ(canvas.at(180, 32), rgb(QDWave::peakColour));
}

TEST(QDWave, AFailedLoadShowsItsMessageInsteadOfTheWave)
{
    ctltest::Harness h({}, {220, 60});
    // The control covers rows 10 to 50, so a font 6 pixels high centred on row 30 starts at row
    // 27. Row 26 and column 11 must therefore still be background.
    QDWave* wave = h.add(new QDWave, 3, {0, 10, 200, 50});
    wave->setFontId(ctltest::fontId); // the test font: 4 x 6, a colour per glyph
    wave->setLoadResult(1, FileName_GP("/samples/kick.wav"));
    h.paintAll();
    // "E" at 12 pixels from the left, centred on the middle row 30.
    EXPECT_EQ(h.pixel(12, 27), ctltest::rgb(ctltest::glyphColour('E')));
    EXPECT_EQ(h.pixel(16, 27), ctltest::rgb(ctltest::glyphColour('r')));
    EXPECT_EQ(h.pixel(11, 27), rgb(QDWave::backgroundColour));
    EXPECT_EQ(h.pixel(12, 26), rgb(QDWave::backgroundColour));
}

TEST(QDWave, TheMouseSelectsARangeWhenSelectable)
{
    ctltest::Harness h({}, {220, 60});
    // The control starts at x 10 and is 200 wide, so a press at x selects (x - 10) / 200: 110
    // gives 0.5 and 160 gives 0.75.
    QDWave* wave = h.add(new QDWave, 3, {10, 10, 210, 50});
    ctltest::Listener heard;
    std::vector<void*> data;
    heard.action = [&](std::uint32_t, void* d) { data.push_back(d); };
    wave->addListener(&heard);
    // Values outside the range, so the checks below fail if getSelection leaves them unwritten.
    float start = -1.0f, end = -1.0f;

    h.press(60, 20); // not selectable yet
    h.release(60, 20);
    wave->getSelection(start, end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 1.0f);
    EXPECT_TRUE(heard.messages.empty());

    wave->setSelectable(true);
    h.press(60, 20);
    h.move(110, 20);
    h.release(110, 20);
    wave->getSelection(start, end);
    EXPECT_FLOAT_EQ(start, 0.5f);
    // The left button sets the start and the right button the end.
    h.press(160, 20, MouseButton_UIA::right);
    h.release(160, 20, MouseButton_UIA::right);
    wave->getSelection(start, end);
    EXPECT_FLOAT_EQ(end, 0.75f);
    // The start dragged past the end stops there.
    h.press(200, 20);
    h.release(200, 20);
    wave->getSelection(start, end);
    EXPECT_FLOAT_EQ(start, 0.75f);
    // A double click selects the whole wave again, wherever it lands.
    h.doubleClick(50, 20);
    wave->getSelection(start, end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 1.0f);
    // All five come from the part after setSelectable. They carry no data, so a listener has to
    // ask getSelection for the range.
    EXPECT_EQ(heard.count(100001), 5);
    for (void* d : data)
        EXPECT_EQ(d, nullptr);
}
