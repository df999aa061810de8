/*
 * Draws a sample as one vertical line per pixel column and lets the pointer select a range of it.
 * The setters turn fractions into pixel columns at once and ask for a redraw, so draw() only reads
 * stored pixels, flags and the two column arrays, which the owner fills after setRect() has sized
 * them. The selection runs the other way: mouse messages become fractions, the owner is notified
 * and fetches them with getSelection(). draw() does not paint that range itself; it shows the loop
 * or region last set.
 */
#include "controls/QDWave.h"

#include <algorithm>
#include <cmath>

#include "Events/Events_UIA.h"
#include "Files/FileName_GP.h"
#include "Font_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "GDI/Picture_UIA.h"

namespace {

// The loader's codes and the message each shows (every prefix ends with
// five blanks; the file name follows).
struct LoadMessage
{
    std::int32_t code;
    const char* prefix;
};

constexpr LoadMessage loadMessages[] = {
    {-1, "Error: Out of Memory:     "},
    {1, "Error: Could Not Find the File:     "},
    {2, "Error: Invalid File Format:     "},
    {3, "Error: Corrupted File:     "},
    {4, "Error: Unknown Error Loading:     "},
};

// The play and loop lines leave two rows free at the top and the bottom.
constexpr std::int32_t lineInset = 2;

} // namespace

QDWave::QDWave() = default;

QDWave::~QDWave() = default;

void QDWave::setRect(const Rect& r)
{
    Control_KGL::setRect(r);
    const auto columns = static_cast<std::size_t>(getWidth());
    // Assigning can move the storage, so pointers from getColumnTops() and getColumnBottoms() must
    // be fetched again after every new rect.
    tops_.assign(columns, 0);
    bottoms_.assign(columns, 0);
    invalidate(0);
}

void QDWave::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    // An id of 0 is not attached; setFontId() then selects the message font in either case,
    // replacing any id set earlier.
    if (font_.getId() != 0)
        attachFontRef(font_);
    setFontId(messageFontId);
}

void QDWave::detachOwner()
{
    detachFontRef(font_);
    Control_KGL::detachOwner();
}

void QDWave::setFontId(std::uint32_t id)
{
    setFontRefId(font_, id);
    invalidate(0);
}

void QDWave::setLoadResult(std::int32_t code, const FileName_GP& file)
{
    // Stored even for a code the table lacks: draw() then shows the error view with the text
    // message_ already holds.
    loadResult_ = code;
    invalidate(0);
    if (code == 0)
        return;
    for (const LoadMessage& m : loadMessages)
        if (m.code == code) {
            message_ = m.prefix;
            message_ += file.getKind() == FileName_GP::kKindFile ? file.getName() + file.getExtension() : " ";
            return;
        }
}

std::int32_t QDWave::pixelOf(float fraction) const
{
    // Fractions are 0..1; anything else is held at the edges.
    const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    // With 200 columns 0.5 gives 100, but 1.0 gives 200, one past the last column, so the callers
    // cap the result.
    return static_cast<std::int32_t>(f * static_cast<float>(getWidth()));
}

void QDWave::setPlayPosition(float position)
{
    if (position == playPosition_)
        return;
    playPosition_ = position;
    playPixel_ = std::min(pixelOf(position), getWidth() - 1);
    invalidate(0);
}

void QDWave::computeLoopPixels(float start, float end)
{
    const std::int32_t w = getWidth();
    // The start stops one column short of the last, which leaves room for the end line. With 200
    // columns, 0.25 to 0.75 gives 50 and 150, and a start of 1.0 gives 198. An empty or reversed
    // loop puts the end one column after the start: 0.5 to 0.5 gives 100 and 101.
    loopStartPixel_ = std::min(pixelOf(start), w - 2);
    loopEndPixel_ = start < end ? std::min(pixelOf(end), w - 1) : loopStartPixel_ + 1;
    loopStart_ = start;
    loopEnd_ = end;
}

void QDWave::setLoop(float start, float end)
{
    if (start == loopStart_ && end == loopEnd_)
        return;
    computeLoopPixels(start, end);
    invalidate(0);
}

void QDWave::setLoopShown(bool shown)
{
    if (shown == loopShown_)
        return;
    loopShown_ = shown;
    invalidate(0);
}

void QDWave::setRegion(float loopStart, float loopEnd, bool loopOn, bool secondFlag, bool forward, bool wrap,
                       float seventh)
{
    const RegionCall call{loopStart, loopEnd, loopOn, secondFlag, forward, wrap, seventh};
    // The flag is needed because a first call with all zeros would equal the initial lastRegion_
    // and be dropped.
    if (hasRegionCall_ && call == lastRegion_)
        return;
    hasRegionCall_ = true;
    lastRegion_ = call;
    computeLoopPixels(loopStart, loopEnd);
    // Taken as last stored, so setPlayPosition() has to come first for the region to start from
    // the new position.
    const std::int32_t p = playPixel_;
    const std::int32_t s = loopStartPixel_;
    const std::int32_t e = loopEndPixel_;
    const std::int32_t w = getWidth();
    // Forward play runs from the play position to the loop end (and round
    // the loop when it wraps) or to the end; backward play the other way.
    if (forward) {
        // With 200 columns and a loop of 50 to 150, play at 20 gives 20 to 150 when wrapping; play
        // at 100 gives 50 to 150, since the part before it is reached on the next round. Without
        // wrap both run on to 200. Play at 170 is past the loop: 170 to 200.
        if (loopOn && p < e) {
            regionStartPixel_ = std::min(p, s);
            regionEndPixel_ = wrap ? e : w;
        } else {
            regionStartPixel_ = p;
            regionEndPixel_ = w;
        }
    } else {
        // The same loop played backward: play at 170 gives 50 to 170 when wrapping and 0 to 170
        // when not; play at 20 has already left the loop and gives 0 to 20.
        if (loopOn && p > s) {
            regionStartPixel_ = wrap ? s : 0;
            regionEndPixel_ = std::max(p, e);
        } else {
            regionStartPixel_ = 0;
            regionEndPixel_ = p;
        }
    }
    loopShown_ = loopOn;
    invalidate(0);
}

void QDWave::getSelection(float& start, float& end) const
{
    start = selectionStart_;
    end = selectionEnd_;
}

void QDWave::setRegionMode(bool on)
{
    regionMode_ = on;
    invalidate(0);
}

void QDWave::setAmplitudeGrid(bool on)
{
    amplitudeGrid_ = on;
    invalidate(0);
}

// ---- selection ----

void QDWave::updateSelection(std::int32_t x)
{
    const std::int32_t w = getWidth();
    if (w <= 0)
        return;
    // The pointer's x counts from the form, so the control's left edge comes off first: left 10,
    // width 200 and x 60 give 0.25. Clamping matters because a captured drag can leave the
    // control.
    const float f = std::clamp(static_cast<float>(x - getRect().left) / static_cast<float>(w), 0.0f, 1.0f);
    // The dragged end stops at the other one, so the start never passes the end.
    if (draggingEnd_)
        selectionEnd_ = f > selectionStart_ ? f : selectionStart_;
    else
        selectionStart_ = f < selectionEnd_ ? f : selectionEnd_;
    notify(ControlMessage_KGL::changed, nullptr, false);
}

bool QDWave::handleMessage(std::uint32_t message, void* data)
{
    // While selectable, messages in this range are consumed and do not reach the base, even with
    // null data.
    if (!selectable_ || message < EventNumber_UIA::mouseButton || message > EventNumber_UIA::mouseButton + 99)
        return Control_KGL::handleMessage(message, data);
    const auto* e = static_cast<const MouseEvent*>(data);
    if (!e)
        return true;
    if (message == EventNumber_UIA::mouseButton) {
        switch (e->action) {
        case MouseAction_UIA::doubleClick:
            // Ending the drag keeps later moves from narrowing the full range again.
            dragging_ = false;
            releaseCapture();
            selectionStart_ = 0.0f;
            selectionEnd_ = 1.0f;
            notify(ControlMessage_KGL::changed, nullptr, false);
            break;
        case MouseAction_UIA::release:
            dragging_ = false;
            releaseCapture();
            break;
        case MouseAction_UIA::press:
            dragging_ = true;
            // The button is remembered at the press, and the moves that follow keep dragging that
            // same end.
            draggingEnd_ = e->button == MouseButton_UIA::right;
            setCapture();
            updateSelection(e->x);
            break;
        default:
            break;
        }
    } else if (message == EventNumber_UIA::mouseMove && dragging_) {
        updateSelection(e->x);
    }
    return true;
}

// ---- drawing ----

void QDWave::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    const std::int32_t w = getWidth();
    const std::int32_t h = getHeight();
    picture->fillRect(r.left, r.top, w, h, backgroundColour);
    if (loadResult_ != 0) {
        if (const Font_KGL* font = font_.get()) {
            const std::int32_t x = r.left + messageLeft;
            const std::int32_t y = r.top + h / 2 - font->height() / 2;
            font->drawText(*picture, x, y, 0, 0, std::max(r.right - x, 0), std::max(r.bottom - y, 0),
                           message_.c_str(), false);
        }
        return;
    }
    if (amplitudeGrid_)
        drawGrid(*picture);
    drawColumns(*picture);
    const std::int32_t lineLength = h - 2 * lineInset + 1;
    // The pixel is -1 until a position is stored, which hides the line.
    if (playPixel_ >= 0)
        picture->drawVerticalLine(r.left + playPixel_, r.top + lineInset, lineLength, playColour);
    if ((loopShown_ || selectable_) && loopStartPixel_ >= 0) {
        picture->drawVerticalLine(r.left + loopStartPixel_, r.top + lineInset, lineLength, loopColour);
        picture->drawVerticalLine(r.left + loopEndPixel_, r.top + lineInset, lineLength, loopColour);
    }
}

void QDWave::drawGrid(Picture_UIA& target) const
{
    const Rect& r = getRect();
    const std::int32_t w = getWidth();
    const std::int32_t middle = r.top + getHeight() / 2;
    target.drawHorizontalLine(r.left, middle, w, middleLineColour);
    // Half, quarter, eighth ... of the height above and below the middle.
    for (std::int32_t d = getHeight() / 2; d > 1;) {
        // For a height of 40, d starts at 20 and the lines lie 10, 5, 2 and 1 rows from the
        // middle.
        d /= 2;
        target.drawHorizontalLine(r.left, middle + d, w, gridColour);
        target.drawHorizontalLine(r.left, middle - d, w, gridColour);
    }
}

void QDWave::drawColumns(Picture_UIA& target) const
{
    const Rect& r = getRect();
    // The smaller count keeps the loop inside both the arrays and the control.
    const std::int32_t count = std::min(getColumnCount(), getWidth());
    const bool rangeShown = regionMode_ || loopShown_ || selectable_;
    const std::int32_t first = regionMode_ ? regionStartPixel_ : loopStartPixel_;
    const std::int32_t last = regionMode_ ? regionEndPixel_ : loopEndPixel_;
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // allow.
    const auto row = [&](std::int32_t v) { return r.top + std::clamp(v, 0, std::max(getHeight() - 1, 0)); };
    for (std::int32_t c = 0; c < count; ++c) {
        const std::int32_t x = r.left + c;
        const std::int32_t top = row(tops_[static_cast<std::size_t>(c)]);
        const std::int32_t bottom = row(bottoms_[static_cast<std::size_t>(c)]);
        if (rangeShown && (c < first || c > last)) {
            target.drawLine(x, top, x, bottom, outsideColour);
            continue;
        }
        target.drawLine(x, top, x, bottom, waveColour);
        // Drawn after the wave line, so the dot covers its last pixel.
        target.drawLine(x, bottom, x, bottom, peakColour);
    }
}
