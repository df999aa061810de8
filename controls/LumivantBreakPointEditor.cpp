/*
 * Edits curves of break points on top of the spectrum display and turns them into per-bin values
 * of a gain stage. A point stores its distance from the point before it, so places on the map are
 * running sums, and its shape bends the segment that leads to it. Mouse messages select a point or
 * segment and start a drag; edits work on a copy of the list, which store writes back while
 * marking the curve dirty. The next draw paints the curves and passes dirty ones through
 * computeCurve, applySegment and writeBin. findPoint also sets endpointHit_, which later deletes
 * and drags obey.
 */
#include "controls/LumivantBreakPointEditor.h"

#include <algorithm>
#include <cmath>

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "churns/ModulationChurn.h"

namespace {

// Shapes in this band are straight; their exponential would divide by
// almost zero.
constexpr float straightLow = 0.49999f;
constexpr float straightHigh = 0.50001f;
// A shape drag changes the shape by this much per pixel.
constexpr float shapePerPixel = 0.01f;
// The editing area ends this many pixels before the control's right and
// bottom edges once the control sits on a form.
constexpr std::int32_t areaInset = 4;
// The largest point count at which a right press still inserts.
constexpr int insertLimit = BreakPointCurves::maxPoints - 1;
// A faded curve: its colour's alpha byte raised by this (0xFF becomes 0x55).
constexpr std::uint32_t fadeStep = 0x56;
// Odd, so that a handle has a centre pixel with three pixels on each side.
constexpr std::int32_t pointHandleSize = 7;

// Clamps before the cast, because converting a double outside the integer's range is undefined.
// The fraction is cut off, so 3.7 becomes 3.
std::int32_t clampedInt(double v, double lo, double hi)
{
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// The right and bottom edges are outside: a rectangle from 0 to 10 contains 9 but not 10.
bool contains(const Rect& r, std::int32_t x, std::int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

// Gives the fraction of the level change reached halfway through a segment. Shape 0.5 gives 0.5,
// 0.25 gives 0.125 and 0.75 gives 0.875; the two formulas mirror each other and meet at 0.5.
float LumivantBreakPointEditor::shapeMiddle(float shape)
{
    const float s = std::clamp(shape, minimumShape, maximumShape);
    return s <= 0.5f ? 2.0f * s * s : 4.0f * s - 2.0f * s * s - 1.0f;
}

// An exponential from 0 at t = 0 to 1 at t = 1, with its base chosen so that t = 0.5 gives
// shapeMiddle. For shape 0.25 the middle is 0.125, b is (8 - 1) squared = 49, and at t = 0.5 the
// result is (7 - 1) / 48 = 0.125. The lower shape limit must stay above 0, where the middle would
// be 0 and 1 / w would divide by zero.
float LumivantBreakPointEditor::shapeValue(float shape, float t)
{
    const float s = std::clamp(shape, minimumShape, maximumShape);
    if (s >= straightLow && s < straightHigh)
        return t;
    const float w = shapeMiddle(s);
    const float b = (1.0f / w - 1.0f) * (1.0f / w - 1.0f);
    return (std::pow(b, t) - 1.0f) / (b - 1.0f);
}

LumivantBreakPointEditor::LumivantBreakPointEditor() : LumivantControl(1, 256, 0, 0) {}

LumivantBreakPointEditor::~LumivantBreakPointEditor() = default;

// ---- geometry ----

void LumivantBreakPointEditor::setRect(const Rect& r)
{
    LumivantControl::setRect(r);
    area_ = getRect();
    // Empty curves are filled only after area_ is set, since makeDefaultCurve takes its level from
    // a row of that area.
    markAllDirty();
    for (std::int32_t c = 0; c < slotCount; ++c)
        if (curves_->getCurve(c).empty())
            makeDefaultCurve(c);
}

void LumivantBreakPointEditor::attachOwner(ControlOwner_KGL* form)
{
    LumivantControl::attachOwner(form);
    const Rect& r = getRect();
    area_ = {r.left, r.top, r.right - areaInset, r.bottom - areaInset};
    // Room for one shape value per column, so that applySegment seldom has to grow the buffer. The
    // max keeps a negative width from becoming a huge unsigned size.
    shapeBuffer_.assign(static_cast<std::size_t>(std::max(area_.right - area_.left, 0)) + 16, 0.0f);
    for (std::int32_t& s : selected_)
        s = 0;
    markAllDirty();
}

// A new FFT size changes which bins lie under a column, so the curves are spread over the bins
// again at once, after the base has taken the size.
void LumivantBreakPointEditor::setFftSize(std::int32_t size)
{
    LumivantControl::setFftSize(size);
    for (std::int32_t c = 0; c < curves_->getCurveCount(); ++c)
        computeCurve(c);
}

// Takes nothing from the stream and still reports success; the curves come in through setCurves.
bool LumivantBreakPointEditor::read(Stream_GP&)
{
    return true;
}

bool LumivantBreakPointEditor::write(Stream_GP&)
{
    return true;
}

std::int32_t LumivantBreakPointEditor::xOfPosition(float position) const
{
    const std::int32_t w = getPixelWidth();
    return area_.left + clampedInt(static_cast<double>(w) * position, 0.0, std::max(w - 1, 0));
}

// Rows grow downwards and levels upwards: level 0 is the last row of the area and level 1 its
// first.
std::int32_t LumivantBreakPointEditor::yOfLevel(float level) const
{
    const double rows = area_.bottom - area_.top;
    const double y = (area_.bottom - 1) - static_cast<double>(level) * (rows - 1.0);
    // Levels read from a chunk may lie far outside 0..1.
    return clampedInt(y, -1.0e6, 1.0e6);
}

// The inverse of yOfLevel, limited to 0..1 so that a drag beyond the area stops at its edge. With
// 101 rows, the row 51 above the bottom edge gives 50 / 100 = 0.5. Fewer than two rows would
// divide by zero or less, hence the early 0.
float LumivantBreakPointEditor::levelOfY(std::int32_t y) const
{
    const std::int32_t rows = area_.bottom - area_.top;
    if (rows < 2)
        return 0.0f;
    const float level = static_cast<float>(area_.bottom - y - 1) / static_cast<float>(rows - 1);
    return std::clamp(level, 0.0f, 1.0f);
}

// Adds the distances up to and including the index: distances 0, 0.25 and 0.5 put point 2 at 0.75.
// Index -1 gives 0, which movePointTo uses for the first point, and an index past the end gives
// the last point's place.
float LumivantBreakPointEditor::positionIn(const std::vector<BreakPoint>& points, std::int32_t index) const
{
    float sum = 0.0f;
    const std::int32_t last = std::min(index, static_cast<std::int32_t>(points.size()) - 1);
    for (std::int32_t i = 0; i <= last; ++i)
        sum += points[static_cast<std::size_t>(i)].distance;
    return sum;
}

float LumivantBreakPointEditor::pointPosition(std::int32_t index) const
{
    return positionIn(curves_->getCurve(currentCurve_), index);
}

// Where handles overlap, the lowest index wins. Each call sets endpointHit_ anew, also on a miss,
// so the flag describes the latest lookup and not the selected point.
std::int32_t LumivantBreakPointEditor::findPoint(std::int32_t x, std::int32_t y)
{
    const std::vector<BreakPoint>& points = curves_->getCurve(currentCurve_);
    const std::int32_t count = static_cast<std::int32_t>(points.size());
    endpointHit_ = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t px = xOfPosition(positionIn(points, i));
        const std::int32_t py = yOfLevel(points[static_cast<std::size_t>(i)].level);
        if (std::abs(x - px) <= hitDistance && std::abs(y - py) <= hitDistance) {
            endpointHit_ = i == 0 || i == count - 1;
            return i;
        }
    }
    return -1;
}

// Returns the index of the point that ends the segment, because that point holds the shape. Only x
// is compared, so a press at any height near the middle column counts. The first point is measured
// from the area's left edge.
std::int32_t LumivantBreakPointEditor::findSegment(std::int32_t x) const
{
    const std::vector<BreakPoint>& points = curves_->getCurve(currentCurve_);
    std::int32_t previous = area_.left;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(points.size()); ++i) {
        const std::int32_t px = xOfPosition(positionIn(points, i));
        if (std::abs(x - (previous + px) / 2) <= hitDistance)
            return i;
        previous = px;
    }
    return -1;
}

// Gives the first point right of x, or the last point if there is none. Without exact, the point
// before it is taken when it is closer: with points at columns 0 and 100, x = 30 gives 1 when
// exact and 0 otherwise. An empty curve gives -1.
std::int32_t LumivantBreakPointEditor::findInsertIndex(std::int32_t x, bool exact) const
{
    const std::vector<BreakPoint>& points = curves_->getCurve(currentCurve_);
    const std::int32_t count = static_cast<std::int32_t>(points.size());
    std::int32_t found = count - 1;
    for (std::int32_t i = 0; i < count; ++i)
        if (xOfPosition(positionIn(points, i)) > x) {
            found = i;
            break;
        }
    if (!exact && found > 0) {
        const std::int32_t right = xOfPosition(positionIn(points, found));
        const std::int32_t left = xOfPosition(positionIn(points, found - 1));
        if (x - left < right - x)
            --found;
    }
    return found;
}

void LumivantBreakPointEditor::movePointTo(float position)
{
    std::vector<BreakPoint> points = curve(currentCurve_);
    const std::int32_t s = selected_[currentCurve_];
    if (s < 0 || s >= static_cast<std::int32_t>(points.size()))
        return;
    // The distance the selected point needs from its predecessor. The minimum stops it from
    // reaching or passing that point.
    const float q = std::max(position - positionIn(points, s - 1), minimumDistance);
    BreakPoint& point = points[static_cast<std::size_t>(s)];
    if (s + 1 < static_cast<std::int32_t>(points.size())) {
        // The follower keeps its place: it takes up what the selected point
        // gives, and the selected point gives exactly what it took.
        BreakPoint& next = points[static_cast<std::size_t>(s) + 1];
        // With distances 0, 0.4 and 0.6, moving point 1 to 0.5 gives a change of -0.1: the
        // follower shrinks to 0.5 and the point grows to 0.5, so the sum stays 1. When the
        // follower is already at its minimum, the point grows no further.
        const float change = point.distance - q;
        const float before = next.distance;
        next.distance = std::clamp(next.distance + change, minimumDistance, 1.0f);
        point.distance = std::clamp(point.distance - (next.distance - before), minimumDistance, 1.0f);
    } else {
        point.distance = std::clamp(q, minimumDistance, 1.0f);
    }
    store(currentCurve_, points);
}

// ---- editing ----

void LumivantBreakPointEditor::store(std::int32_t c, const std::vector<BreakPoint>& points)
{
    // Only the list and the flag change here. The gain stage gets the new values from
    // computeCurve, called by the editing method itself or by the next draw.
    curves_->setCurve(c, points);
    if (c >= 0 && c < slotCount)
        dirty_[c] = true;
}

void LumivantBreakPointEditor::markAllDirty()
{
    for (bool& d : dirty_)
        d = true;
}

// Null selects the editor's own curves, so curves_ can be used without a check. A passed object is
// only pointed to and must outlive its use here.
void LumivantBreakPointEditor::setCurves(BreakPointCurves* curves)
{
    curves_ = curves ? curves : &ownCurves_;
    curvesReplaced();
}

// To be called after the curve data is exchanged as well. Selections are pulled into the new
// lists, to -1 for an empty one, and the bins are computed at once instead of waiting for a paint.
void LumivantBreakPointEditor::curvesReplaced()
{
    for (std::int32_t c = 0; c < slotCount; ++c) {
        const std::int32_t count = static_cast<std::int32_t>(curves_->getCurve(c).size());
        selected_[c] = std::min(selected_[c], count - 1);
    }
    markAllDirty();
    for (std::int32_t c = 0; c < curves_->getCurveCount(); ++c) {
        computeCurve(c);
        dirty_[c] = false;
    }
    invalidate(0);
}

// While off, curves are neither drawn nor recomputed by draw and a press starts no edit. Dirty
// flags stay set, so pending changes reach the gain stage in the first draw after switching on.
void LumivantBreakPointEditor::setCurvesOff(bool off)
{
    if (curvesOff_ == off)
        return;
    curvesOff_ = off;
    invalidate(0);
}

void LumivantBreakPointEditor::setCurrentCurve(std::int32_t curve)
{
    if (curve >= 0 && curve < slotCount && curve != currentCurve_) {
        currentCurve_ = curve;
        invalidate(0);
    }
}

std::int32_t LumivantBreakPointEditor::getSelected(std::int32_t curve) const
{
    return curve >= 0 && curve < slotCount ? selected_[curve] : -1;
}

// The new point's distance is added in front of all later points and moves them right by that
// much; insertAtMouse splits a distance instead and leaves them in place.
void LumivantBreakPointEditor::insertPoint(std::int32_t index, const BreakPoint& point, std::int32_t c)
{
    if (c < 0 || c >= slotCount)
        return;
    std::vector<BreakPoint> points = curve(c);
    if (static_cast<std::int32_t>(points.size()) >= maximumPoints)
        return;
    const std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<std::int32_t>(points.size())));
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), point);
    store(c, points);
    computeCurve(c);
    invalidate(0);
}

void LumivantBreakPointEditor::deletePoint(std::int32_t index, bool keepFollowing)
{
    std::vector<BreakPoint> points = curve(currentCurve_);
    if (endpointHit_ || index < 0 || index >= static_cast<std::int32_t>(points.size()))
        return;
    const float removed = points[static_cast<std::size_t>(index)].distance;
    points.erase(points.begin() + index);
    // After the erase the same index names the follower; a removed last point has none.
    if (keepFollowing && index < static_cast<std::int32_t>(points.size()))
        points[static_cast<std::size_t>(index)].distance += removed;
    std::int32_t& s = selected_[currentCurve_];
    s = std::min(s, static_cast<std::int32_t>(points.size()) - 1);
    store(currentCurve_, points);
    computeCurve(currentCurve_);
    invalidate(0);
}

// Neither computes bins nor asks for a repaint; the dirty flag leaves the computing to the next
// draw.
void LumivantBreakPointEditor::appendPoint(const BreakPoint& point)
{
    std::vector<BreakPoint> points = curve(currentCurve_);
    if (static_cast<std::int32_t>(points.size()) >= maximumPoints)
        return;
    points.push_back(point);
    store(currentCurve_, points);
}

void LumivantBreakPointEditor::clearCurves()
{
    curves_->clearCurves();
    // With -1 selected, movePointTo and drag return without touching a list.
    for (std::int32_t& s : selected_)
        s = -1;
    invalidate(0);
}

// A flat line across the whole width, at the level of the row areaInset pixels below the top: with
// 101 rows that is 96 / 100 = 0.96.
void LumivantBreakPointEditor::makeDefaultCurve(std::int32_t c)
{
    const float level = levelOfY(area_.top + areaInset);
    store(c, {{0.0f, level, defaultShape, false}, {1.0f, level, defaultShape, false}});
}

// ---- the gain stage ----

void LumivantBreakPointEditor::writeBin(std::int32_t bin, float value, std::int32_t c)
{
    // The stage's own table ends at its N / 2; so does the display's.
    const std::int32_t bins = std::min(getBinCount(), gainStage_->getHalfSize());
    // Written as a negated range test so that a value that is not a number is refused too. A
    // refused bin keeps its former value.
    if (bin < 0 || bin >= bins || !(value >= 0.0f && value <= 1.0f))
        return;
    const auto b = static_cast<std::uint16_t>(bin);
    const auto curveIndex = static_cast<std::uint16_t>(c);
    gainStage_->setBinValue(0, b, curveIndex, value);
    gainStage_->setBinValue(1, b, curveIndex, value);
}

// Reads the table that applySegment has just filled for the same n and shape. A bin can reach
// beyond the segment's last column, and such columns are computed directly.
float LumivantBreakPointEditor::shapeAt(std::int32_t k, std::int32_t n, float shape) const
{
    if (k >= 0 && k < n && k < static_cast<std::int32_t>(shapeBuffer_.size()))
        return shapeBuffer_[static_cast<std::size_t>(k)];
    return shapeValue(shape, static_cast<float>(k) / static_cast<float>(n));
}

// Walks the points in map columns, counted from 0 and not in form coordinates, and hands each pair
// of neighbours to applySegment. Does nothing until there is a gain stage, bin maps and at least
// one point.
void LumivantBreakPointEditor::computeCurve(std::int32_t c)
{
    if (!gainStage_ || c < 0 || c >= slotCount || !hasMaps())
        return;
    const std::vector<BreakPoint>& points = curves_->getCurve(c);
    if (points.empty())
        return;
    const std::int32_t w = getPixelWidth();
    if (w <= 0)
        return;
    std::int32_t previousX = 0;
    float previousLevel = points[0].level;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const BreakPoint& p = points[i];
        // Each step is cut to whole columns and the sum is held on the map: with a width of 200,
        // two distances of 0.5 give columns 100 and 199.
        const std::int32_t step = clampedInt(static_cast<double>(p.distance) * w, 0.0, w - 1);
        const std::int32_t x = std::min(previousX + step, w - 1);
        const float level = std::clamp(p.level, 0.0f, 1.0f);
        // Matters for the first point, as later levels arrive already clamped. Without it a level
        // outside 0..1 would produce values that writeBin refuses.
        previousLevel = std::clamp(previousLevel, 0.0f, 1.0f);
        applySegment(previousX, x, previousLevel, level, p.shape, c);
        previousX = x;
        previousLevel = level;
    }
}

// Spreads one segment over the bins under columns start to end. The loop runs over bins, and how a
// bin gets its value depends on whether it is wider or narrower than a column. Neighbouring
// segments share a column, and there the later call overwrites the earlier one.
void LumivantBreakPointEditor::applySegment(std::int32_t start, std::int32_t end, float startLevel, float endLevel,
                                            float shape, std::int32_t c)
{
    if (!gainStage_ || !hasMaps() || end < start)
        return;
    // A segment without width has no slope to follow, and n = 0 would divide by zero below; the
    // column's bins take the start level.
    if (end == start) {
        for (std::int32_t b = getPixelFirstBin(start); b <= getPixelLastBin(start); ++b)
            writeBin(b, startLevel, c);
        return;
    }
    const std::int32_t n = end - start;
    if (static_cast<std::int32_t>(shapeBuffer_.size()) < n)
        shapeBuffer_.resize(static_cast<std::size_t>(n) + 16);
    for (std::int32_t i = 0; i < n; ++i)
        shapeBuffer_[static_cast<std::size_t>(i)] = shapeValue(shape, static_cast<float>(i) / static_cast<float>(n));
    const auto valueAt = [&](std::int32_t p) { return startLevel + (endLevel - startLevel) * shapeAt(p - start, n, shape); };

    const std::int32_t lastBin = getPixelLastBin(end);
    for (std::int32_t b = getPixelFirstBin(start); b <= lastBin; ++b) {
        // The first bin may begin left of the segment; only its columns from start on are counted.
        const std::int32_t from = std::max(getBinStartPixel(b), start);
        const std::int32_t to = getBinEndPixel(b);
        // For example, from 10 and to 13 average the values of columns 10, 11 and 12.
        if (to - from >= 2) {
            // A bin wider than a pixel gets the mean over its pixels.
            float sum = 0.0f;
            for (std::int32_t p = from; p < to; ++p)
                sum += valueAt(p);
            writeBin(b, sum / static_cast<float>(to - from), c);
            continue;
        }
        const float value = valueAt(from);
        const std::int32_t firstBin = getPixelFirstBin(from);
        const std::int32_t lastOfPixels = getPixelLastBin(to);
        if (firstBin == lastOfPixels) {
            writeBin(b, value, c);
            continue;
        }
        // Several bins share these pixels: all of them get the value.
        for (std::int32_t k = firstBin; k <= lastOfPixels; ++k)
            writeBin(k, value, c);
        // Skips the bins just written: if 40 to 45 shared the columns, the loop goes on at 46. The
        // max keeps b from moving backwards, so the loop always ends.
        b = std::max(b, lastOfPixels);
    }
}

// ---- mouse ----

void LumivantBreakPointEditor::notifyEdit(std::uint32_t message, std::uint32_t source, const MouseEvent* e)
{
    // The record lives only as long as this call, so a receiver must copy what it wants to keep.
    BreakPointNotification record;
    record.source = source;
    record.event = e;
    notify(message, &record, false);
}

// The base sees each message first, but its answer is returned only for other messages or a button
// message without an event. A press during a drag starts nothing, and the release of any button
// ends the drag.
bool LumivantBreakPointEditor::handleMessage(std::uint32_t message, void* data)
{
    const bool answered = LumivantControl::handleMessage(message, data);
    const auto* e = static_cast<const MouseEvent*>(data);
    switch (message) {
    case EventNumber_UIA::mouseButton:
        if (!e)
            return answered;
        if (e->action == MouseAction_UIA::press) {
            if (dragMode_ == noDrag && !curvesOff_)
                press(*e);
        } else if (e->action == MouseAction_UIA::release && dragMode_ != noDrag) {
            dragMode_ = noDrag;
            releaseCapture();
        }
        return true;
    case EventNumber_UIA::mouseMove:
        if (e && dragMode_ != noDrag)
            drag(*e);
        return true;
    default:
        return answered;
    }
}

// A left press tries a point handle first, then a segment's middle, and otherwise just selects the
// next point to the right without a drag. busy_ blocks a nested press or drag while the selection
// is changing.
void LumivantBreakPointEditor::press(const MouseEvent& e)
{
    if (busy_)
        return;
    busy_ = true;
    if (e.button == MouseButton_UIA::right) {
        if (contains(area_, e.x, e.y))
            rightPress(e);
        busy_ = false;
        return;
    }
    const std::vector<BreakPoint>& points = curves_->getCurve(currentCurve_);
    std::int32_t& s = selected_[currentCurve_];
    // Must run even when a segment is pressed in the end, since it clears an endpointHit_ left by
    // an earlier press.
    const std::int32_t hit = findPoint(e.x, e.y);
    if (hit >= 0) {
        s = hit;
        xLocked_ = points[static_cast<std::size_t>(hit)].pinned;
        dragMode_ = pointDrag;
    } else if (const std::int32_t segment = findSegment(e.x); segment >= 0) {
        s = segment;
        dragMode_ = shapeDrag;
    } else {
        s = std::min(findInsertIndex(e.x, true), static_cast<std::int32_t>(points.size()) - 1);
    }
    if (dragMode_ != noDrag) {
        // With the mouse captured, moves and the release still arrive when the pointer leaves the
        // control; handleMessage gives the capture back.
        setCapture();
        lastX_ = e.x;
        lastY_ = e.y;
    }
    invalidate(0);
    // Cleared before the notification, so a listener that calls back into the editor is not turned
    // away.
    busy_ = false;
    notifyEdit(ControlMessage_KGL::changed, EventNumber_UIA::mouseButton, &e);
}

// Deletes the point under the mouse or, on a miss, inserts one. Pinned points and curves at
// minimumPoints keep their points. The changed notice goes out in every case, the two count
// notices before it and only if the count really changed.
void LumivantBreakPointEditor::rightPress(const MouseEvent& e)
{
    const std::vector<BreakPoint>& points = curves_->getCurve(currentCurve_);
    const std::int32_t count = static_cast<std::int32_t>(points.size());
    const std::int32_t hit = findPoint(e.x, e.y);
    bool countChanged = false;
    if (hit >= 0) {
        selected_[currentCurve_] = hit;
        if (!points[static_cast<std::size_t>(hit)].pinned && count > minimumPoints) {
            deletePoint(hit, true);
            // deletePoint refuses end points silently, so the size of the freshly fetched list
            // tells whether the point is gone.
            countChanged = static_cast<std::int32_t>(curves_->getCurve(currentCurve_).size()) != count;
            if (countChanged)
                selected_[currentCurve_] = findInsertIndex(e.x, true);
        }
    } else if (count < insertLimit) {
        insertAtMouse(e);
        countChanged = true;
    }
    if (countChanged) {
        notifyEdit(insertedMessage, EventNumber_UIA::mouseButton, &e);
        notifyEdit(countChangedMessage, EventNumber_UIA::mouseButton, &e);
    }
    notifyEdit(ControlMessage_KGL::changed, EventNumber_UIA::mouseButton, &e);
}

// Splits the distance that spans the mouse position, so no other point moves. With distances 0 and
// 1 and a click at 0.3, the new point gets 1 - 0.7 = 0.3 and the follower keeps 0.7. The caller
// checks the point limit.
void LumivantBreakPointEditor::insertAtMouse(const MouseEvent& e)
{
    const std::int32_t w = std::max(getPixelWidth(), 1);
    const float p = std::clamp(static_cast<float>(e.x - area_.left) / static_cast<float>(w), 0.0f, 1.0f);
    BreakPoint inserted{0.0f, levelOfY(e.y), defaultShape, false};
    std::vector<BreakPoint> points = curve(currentCurve_);
    float sum = 0.0f;
    std::size_t at = points.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        sum += points[i].distance;
        if (sum >= p) {
            // Both neighbours keep their places.
            inserted.distance = points[i].distance - (sum - p);
            points[i].distance = sum - p;
            at = i;
            break;
        }
    }
    // The click was right of all points: the new one is appended with the remaining distance.
    if (at == points.size())
        inserted.distance = p - sum;
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), inserted);
    store(currentCurve_, points);
    selected_[currentCurve_] = static_cast<std::int32_t>(at);
    computeCurve(currentCurve_);
    invalidate(0);
}

// Applies one mouse move to the selected point's level and place, or to its segment's shape. The
// bins follow in the next draw, because store marks the curve dirty.
void LumivantBreakPointEditor::drag(const MouseEvent& e)
{
    if (busy_)
        return;
    std::vector<BreakPoint> points = curve(currentCurve_);
    const std::int32_t s = selected_[currentCurve_];
    if (s < 0 || s >= static_cast<std::int32_t>(points.size()))
        return;
    busy_ = true;
    BreakPoint& point = points[static_cast<std::size_t>(s)];
    if (dragMode_ == pointDrag) {
        point.level = levelOfY(e.y);
        // Has to come before movePointTo, which takes its own copy of the stored list; the new
        // level would be lost otherwise.
        store(currentCurve_, points);
        // Pinned points and the two end points move only up and down.
        if (!xLocked_ && !endpointHit_) {
            const float w = static_cast<float>(std::max(getPixelWidth(), 1));
            movePointTo(std::clamp(static_cast<float>(e.x - area_.left) / w, 0.0f, 1.0f));
        }
    } else if (dragMode_ == shapeDrag) {
        const float dy = static_cast<float>(lastY_ - e.y);
        // Point 0's segment comes from the last point.
        const BreakPoint& previous = points[static_cast<std::size_t>(s > 0 ? s - 1 : points.size() - 1)];
        // A larger shape brings the middle closer to the segment's end level. The sign therefore
        // depends on the direction, so that the middle follows the mouse: 10 pixels up add 0.1 on
        // a rising segment and subtract 0.1 on a falling or flat one.
        const float change = shapePerPixel * dy;
        point.shape = previous.level < point.level ? point.shape + change : point.shape - change;
        point.shape = std::clamp(point.shape, minimumShape, maximumShape);
        store(currentCurve_, points);
    }
    // The next move is measured from here; otherwise the shape change of earlier moves would be
    // added again.
    lastX_ = e.x;
    lastY_ = e.y;
    invalidate(0);
    busy_ = false;
    notifyEdit(ControlMessage_KGL::changed, EventNumber_UIA::mouseMove, &e);
}

// ---- hover texts ----

void LumivantBreakPointEditor::showInfo(void*)
{
    setName("ostrune output");
    setHelp("spectrum after comp->EQ");
}

void LumivantBreakPointEditor::updateMidiInfo(void* event)
{
    if (event)
        showLevelAt(*static_cast<const MouseEvent*>(event), area_);
}

// ---- drawing ----

void LumivantBreakPointEditor::draw(Picture_UIA* picture)
{
    if (!picture || !isReady())
        return;
    // The spectrum goes first, so that the curves lie on top of it.
    LumivantControl::draw(picture);
    if (curvesOff_ || picture->getWidth() == 0 || picture->getHeight() == 0)
        return;
    for (std::int32_t c = 0; c < curves_->getCurveCount(); ++c) {
        drawCurve(*picture, c);
        // Several edits between two paints cost one computation per curve this way.
        if (dirty_[c]) {
            computeCurve(c);
            dirty_[c] = false;
        }
    }
}

void LumivantBreakPointEditor::drawCurve(Picture_UIA& target, std::int32_t c)
{
    const std::vector<BreakPoint>& points = curves_->getCurve(c);
    if (points.empty())
        return;
    std::uint32_t colour = curveColours[c];
    if (c != currentCurve_)
        colour = (((colour >> 24) + fadeStep) & 0xFFu) << 24 | (colour & 0xFFFFFFu);
    const std::int32_t s = selected_[c];

    // Everything stays inside the control, so the handles of the end points
    // at its edges are cut, not lost.
    const Picture_UIA::ClipState saved = target.getClipState();
    const Rect& r = getRect();
    Rect clip = r;
    // Intersects with a clip already set, so that drawing does not spill outside the region the
    // caller allowed.
    if (saved.clipping) {
        clip.left = std::max(clip.left, saved.clip.left);
        clip.top = std::max(clip.top, saved.clip.top);
        clip.right = std::min(clip.right, saved.clip.right);
        clip.bottom = std::min(clip.bottom, saved.clip.bottom);
    }
    // Leaves before the clip is changed, so there is nothing to restore. Any exit added after
    // setClipRect must put the saved state back.
    if (clip.isEmpty())
        return;
    target.setClipRect(clip);

    const auto pointHandle = [&](std::int32_t i, std::int32_t x, std::int32_t y) {
        const std::int32_t half = pointHandleSize / 2;
        // The selected point is filled, the others are outlines.
        if (i == s)
            target.fillRect(x - half, y - half, pointHandleSize, pointHandleSize, colour);
        else
            target.frameRect(x - half, y - half, pointHandleSize, pointHandleSize, colour);
    };
    float position = 0.0f;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        position += points[i].distance;
        const std::int32_t x = xOfPosition(position);
        const std::int32_t y = yOfLevel(points[i].level);
        pointHandle(static_cast<std::int32_t>(i), x, y);
        if (i > 0) {
            drawSegment(target, x0, y0, x, y, points[i].shape, colour);
            // The shape handle at the segment's middle.
            const std::int32_t hx = (x0 + x) / 2;
            // The curve passes through this row because shapeValue at t = 0.5 equals shapeMiddle.
            // From row 100 to row 0 with shape 0.25 it is 100 - 12.5 + 0.5 = 88.
            const std::int32_t hy =
                clampedInt(y0 + (y - y0) * static_cast<double>(shapeMiddle(points[i].shape)) + 0.5, -1.0e6, 1.0e6);
            // Four strokes of three pixels form a ring, five pixels across with open corners; the
            // selected segment's ring is filled.
            target.drawHorizontalLine(hx - 1, hy - 2, 3, colour);
            target.drawHorizontalLine(hx - 1, hy + 2, 3, colour);
            target.drawVerticalLine(hx - 2, hy - 1, 3, colour);
            target.drawVerticalLine(hx + 2, hy - 1, 3, colour);
            if (static_cast<std::int32_t>(i) == s)
                target.fillRect(hx - 1, hy - 1, 3, 3, colour);
        }
        x0 = x;
        y0 = y;
    }
    target.setClipState(saved);
}

// Draws the shaped line column by column with the same shapeValue that fills the bins. k runs up
// to n inclusive, so the last column reaches y1.
void LumivantBreakPointEditor::drawSegment(Picture_UIA& target, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                           std::int32_t y1, float shape, std::uint32_t colour)
{
    const std::int32_t n = x1 - x0;
    // Points on the same column leave no width to divide by; a straight line joins them.
    if (n <= 0) {
        target.drawLine(x0, y0, x1, y1, colour);
        return;
    }
    std::int32_t previous = y0;
    for (std::int32_t k = 0; k <= n; ++k) {
        const double f = shapeValue(shape, static_cast<float>(k) / static_cast<float>(n));
        const std::int32_t y = clampedInt(y0 + (y1 - y0) * f + 0.5, -1.0e6, 1.0e6);
        // A vertical run from the previous column's row keeps the line
        // connected where it is steep.
        const std::int32_t top = std::min(previous, y);
        // If the row goes from 10 to 14 between two columns, the second column is filled from 10
        // to 14, five pixels.
        const std::int32_t bottom = std::max(previous, y);
        target.drawVerticalLine(x0 + k, top, bottom - top + 1, colour);
        previous = y;
    }
}
