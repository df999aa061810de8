/*
 * Shows a module's step values as bars and turns presses, drags and a menu choice into parameter
 * writes. setRect derives the bars from the control's rectangle and the step count, and drawing,
 * hit testing and the marker all work from those bars. The values are not cached: a drag writes to
 * the module, invalidates, and the next draw reads them back. Bars are relative to the control
 * while mouse points and drawing use the form's coordinates, hence the offsets by getRect().
 */
#include "controls/QDSequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Control Rate Modules/StepSequencerModule.h"
#include "Events/Events_UIA.h"
#include "GDI/Picture_UIA.h"
#include "Menus/PopupMenu_KGL.h"
#include "controls/HelpLineRouting.h"
#include "controls/QDPlaceholder.h"

namespace {

// The step-count menu: item k stands for k + 2 steps.
constexpr std::int32_t fewestSteps = 2;
// Gives counts 2 to 32, the last matching maxSteps. The division by 30 in onControlEvent is this
// number less one, so the two change together.
constexpr std::int32_t stepMenuItems = 31;
// Texts of the help line are written into buffers of this size.
constexpr int stepTextBytes = 64;

} // namespace

QDSequencer* QDSequencer::create(SibrantForm* form, std::uint32_t id, StepSequencerModule* module,
                                 const char* name, const char* help)
{
    if (!form)
        return nullptr;
    // Held by the unique_ptr until the placeholder is taken, so the early return below destroys an
    // editor that found no place.
    auto editor = std::make_unique<QDSequencer>();
    editor->setModule(module);
    if (module)
        editor->setStepCount(static_cast<std::uint32_t>(module->getStepCount()));
    if (!QDPlaceholder::takePlace(*form, id, editor.get()))
        return nullptr;
    // From here the form owns the editor, so the pointer is given up before anything else is done
    // with it.
    QDSequencer* placed = editor.release();
    placed->addListener(form);
    placed->setHelpLineLabels(form->getNameLabel(), form->getValueLabel(), form->getMidiLabel(), form->getHelpLabel());
    placed->setTexts(name, help);
    return placed;
}

QDSequencer::QDSequencer() : stepMenu_(new PopupMenu_KGL)
{
    stepMenu_->setId(stepMenuId);
    stepMenu_->addListener(this);
    stepMenu_->removeAllItems();
    // The order matters: onControlEvent gets only the index back, so index 0 must read "2" and
    // index 30 "32".
    for (std::int32_t k = 0; k < stepMenuItems; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", k + fewestSteps);
        stepMenu_->addItem(text, nullptr, 0);
    }
}

QDSequencer::~QDSequencer()
{
    stepMenu_->removeAllItems();
    delete stepMenu_;
}

// ---- layout ----

void QDSequencer::setRect(const Rect& r)
{
    // The base takes the rectangle first, because the width and height are then read back from it.
    Control_KGL::setRect(r);
    width_ = static_cast<std::uint32_t>(getWidth());
    height_ = static_cast<std::uint32_t>(getHeight());
    inner_ = {0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
    zeroY_ = height_ / 2;
    cellHeight_ = height_ / chordLevels;
    bars_.clear();
    if (stepCount_ > 0) {
        // Each right edge is computed from the full width rather than by adding rounded widths, so
        // errors don't pile up. Width 100 with 3 steps gives edges 33, 67 and 100, that is bars
        // 33, 34 and 33 wide.
        const float stepWidth = static_cast<float>(width_) / static_cast<float>(stepCount_);
        std::int32_t left = 0;
        for (std::uint32_t i = 1; i <= stepCount_; ++i) {
            // Rounded half up, so the bars tile the width exactly.
            const auto right = static_cast<std::int32_t>(static_cast<long double>(i) * stepWidth + 0.5L);
            bars_.push_back({left, 0, right, static_cast<std::int32_t>(height_)});
            left = right;
        }
    }
    invalidate(0);
}

void QDSequencer::setStepCount(std::uint32_t count)
{
    stepCount_ = std::min(count, maxSteps);
    // Setting the unchanged rectangle again rebuilds the bars for the new count; a count of 0
    // leaves none.
    setRect(getRect());
}

void QDSequencer::setDisplayMode(std::uint32_t mode)
{
    displayMode_ = mode;
    if (mode != bipolarMode)
        stepMenuEnabled_ = true;
    invalidate(0);
}

// ---- values ----

float QDSequencer::stepValue(std::int32_t step) const
{
    // Callers make sure module_ is set, as draw does. NaN is replaced before the clamp because
    // std::clamp would let it through to the integer conversions in drawBar.
    const float v = module_->getParameter(firstStepParameter + step);
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void QDSequencer::setStepValue(std::int32_t step, float value)
{
    // The limit is the module's 32 steps, not the number of bars shown.
    if (!module_ || step < 0 || step >= static_cast<std::int32_t>(maxSteps))
        return;
    module_->setParameter(firstStepParameter + step, value);
    showStepText(step);
}

void QDSequencer::showStepText(std::int32_t step)
{
    if (!module_ || step < 0 || step >= static_cast<std::int32_t>(maxSteps))
        return;
    char text[stepTextBytes] = {};
    switch (displayMode_) {
    case bipolarMode:
        module_->getParameterText(firstStepParameter + step, text);
        break;
    case levelMode:
        module_->getStepTextAsValue(step, text);
        break;
    case chordMode:
        module_->getStepTextAsChord(step, text);
        break;
    default:
        std::snprintf(text, sizeof text, "--");
        break;
    }
    setValueText(text);
}

void QDSequencer::setStepFromPoint(std::int32_t x, std::int32_t y)
{
    const Rect& r = getRect();
    const std::int32_t px = x - r.left;
    const std::int32_t py = y - r.top;
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const Rect& bar = bars_[i];
        // The right and bottom edges are exclusive, so a point on a shared edge belongs to the
        // right-hand bar only. Bars rounded to no width are skipped.
        if (bar.isEmpty() || px < bar.left || px >= bar.right || py < bar.top || py >= bar.bottom)
            continue;
        if (dragging_) {
            const float h = static_cast<float>(height_);
            // Height above the bottom edge as a fraction: with top 100 and height 64, y = 116
            // gives 48 / 64 = 0.75. The top row gives 1, but the lowest row still gives 1/64, so 0
            // is reached only by dragging below the control.
            setStepValue(static_cast<std::int32_t>(i), static_cast<float>(r.top + static_cast<std::int32_t>(height_) - y) / h);
            invalidate(0);
        } else {
            showStepText(static_cast<std::int32_t>(i));
        }
        return;
    }
    if (!dragging_)
        return;
    // Dragged past the top or the bottom: the step under the pointer goes to
    // its maximum or its minimum.
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const Rect& bar = bars_[i];
        if (px > bar.left && px < bar.right) {
            // Points inside a bar have already returned, so one not above the top must be below
            // the bottom.
            setStepValue(static_cast<std::int32_t>(i), py < bar.top ? 1.0f : 0.0f);
            invalidate(0);
            return;
        }
    }
}

// ---- mouse ----

bool QDSequencer::handleMessage(std::uint32_t message, void* data)
{
    if (!isVisible() || message < EventNumber_UIA::mouseButton || message > EventNumber_UIA::mouseButton + 99 ||
        message == EventNumber_UIA::mouseWheel)
        return Control_KGL::handleMessage(message, data);
    if (routeHelpLine(*this, message, data))
        return Control_KGL::handleMessage(message, data);
    const auto* e = static_cast<const MouseEvent*>(data);
    switch (message) {
    case EventNumber_UIA::mouseButton:
        if (!e)
            return true;
        // Releasing whichever button ends the drag and the capture.
        if (e->action == MouseAction_UIA::release) {
            releaseCapture();
            dragging_ = false;
        } else if (e->button == MouseButton_UIA::right) {
            // Stops a drag in progress, so that later moves show texts instead of writing values.
            dragging_ = false;
            if (stepMenuEnabled_)
                stepMenu_->open(e->x, e->y, Control_KGL::getOwner(), true, true);
        } else {
            // Set before setStepFromPoint, which writes only while dragging; a plain click
            // therefore already sets a value. The capture is meant to keep moves coming once the
            // pointer leaves the control, which the past-the-edge rule relies on.
            dragging_ = true;
            setCapture();
            setStepFromPoint(e->x, e->y);
        }
        return true;
    case EventNumber_UIA::mouseMove:
        if (e)
            setStepFromPoint(e->x, e->y);
        return true;
    default:
        return Control_KGL::handleMessage(message, data);
    }
}

bool QDSequencer::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (controlId != stepMenuId || message != PopupMenu_KGL::chosen)
        return false;
    // Missing data becomes -1, which fails the range test; the message still counts as handled.
    const std::int32_t k = data ? static_cast<const PopupMenuNotification*>(data)->itemIndex : -1;
    if (k >= 0 && k < stepMenuItems) {
        // The module's own scale gives k + 2 steps for k / 30.
        if (module_)
            module_->setParameter(stepCountParameter, static_cast<float>(k) / 30.0f);
        // Lays the bars out at once for the chosen count: item 14 writes 14 / 30 and shows 16
        // bars.
        setStepCount(static_cast<std::uint32_t>(k + fewestSteps));
    }
    return true;
}

// ---- drawing ----

void QDSequencer::draw(Picture_UIA* picture)
{
    // stepValue and drawMarker use module_ without a check of their own.
    if (!picture || !module_)
        return;
    const Rect& r = getRect();
    picture->fillRect(r.left + inner_.left, r.top + inner_.top, inner_.right - inner_.left,
                      inner_.bottom - inner_.top, backgroundColour);
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const Rect& bar = bars_[i];
        picture->frameRect(r.left + bar.left, r.top + bar.top, bar.right - bar.left, bar.bottom - bar.top,
                           frameColour);
        drawBar(*picture, bar, stepValue(static_cast<std::int32_t>(i)));
    }
    // Drawn after the bars so that they don't cover it; the marker comes last for the same reason.
    if (displayMode_ == bipolarMode)
        picture->drawHorizontalLine(r.left, r.top + static_cast<std::int32_t>(zeroY_), static_cast<std::int32_t>(width_),
                                    frameColour);
    drawMarker(*picture);
}

void QDSequencer::drawBar(Picture_UIA& target, const Rect& bar, float v) const
{
    const Rect& r = getRect();
    const std::int32_t left = r.left + bar.left;
    const std::int32_t width = bar.right - bar.left;
    const std::int32_t bottom = inner_.bottom;
    switch (displayMode_) {
    case bipolarMode: {
        const auto zero = static_cast<std::int32_t>(zeroY_);
        // Signed height from the centre: with zeroY_ 32, a value of 0.75 gives 16 up and 0.25
        // gives -16. In the negative branch below, subtracting t therefore moves the value line
        // down.
        const float h = static_cast<float>(zeroY_) * (2.0f * v - 1.0f);
        const auto t = static_cast<std::int32_t>(h);
        if (h > 0.0f) {
            target.drawHorizontalLine(left, r.top + zero - t, width, valueColour);
            target.fillRect(left, r.top + zero - t, width, t, barColour);
        } else if (h < 0.0f) {
            target.drawHorizontalLine(left, r.top + zero - t, width, valueColour);
            target.fillRect(left, r.top + zero, width, -t, barColour);
        } else {
            // Zero: a thin bar just above the centre line, no value line.
            target.fillRect(left, r.top + zero - 1, width, 1, barColour);
        }
        break;
    }
    case levelMode: {
        const auto h = static_cast<std::int32_t>(static_cast<float>(height_) * v);
        // The 4 pixels keep a low value visible: at height 64, v = 0 gives y = 60 and a bar 2
        // high, v = 0.5 gives y = 28 and 34 high. At v = 1 y would be -4, so it is held at the
        // top.
        const std::int32_t y = std::max(bottom - h - 4, 0);
        target.fillRect(left, r.top + y, width, bottom - 2 - y, barColour);
        target.drawHorizontalLine(left, r.top + y, width, valueColour);
        break;
    }
    case chordMode: {
        // Truncated to level 0..11, and 11 only at v = 1. With height 64 a cell is 5 high; v = 0.5
        // gives level 5, y0 = 39, y = 30 and a block 7 high.
        const auto level = static_cast<std::int32_t>(11.0f * v);
        const auto cell = static_cast<std::int32_t>(cellHeight_);
        const std::int32_t y0 = bottom - level * cell;
        const std::int32_t y = std::max(y0 - cell - 4, 0);
        target.fillRect(left, r.top + y, width, y0 - 2 - y, barColour);
        target.frameRect(left, r.top + y, width, y0 - 2 - y, valueColour);
        break;
    }
    default:
        break;
    }
}

void QDSequencer::drawMarker(Picture_UIA& target)
{
    // Points to the remembered position of the current mode. It is stored even when no bar
    // matches, so the panel's comparison sees that position as drawn.
    std::int32_t* drawn = nullptr;
    std::int32_t step = -1;
    std::uint32_t colour = stepMarkerColour;
    switch (displayMode_) {
    case bipolarMode:
        step = module_->getCurrentStep();
        drawn = &drawnStep_;
        colour = playMarkerColour;
        break;
    case levelMode:
        step = module_->getVelocityPosition();
        drawn = &drawnVelocityStep_;
        break;
    case chordMode:
        step = module_->getChordPosition();
        drawn = &drawnChordStep_;
        break;
    default:
        return;
    }
    *drawn = step;
    // A position past the bars (the module's count changed before the
    // panel's tick) has no bar to mark.
    if (step < 0 || step >= static_cast<std::int32_t>(bars_.size()))
        return;
    const Rect& bar = bars_[static_cast<std::size_t>(step)];
    const Rect& r = getRect();
    target.drawVerticalLine(r.left + bar.left, r.top + bar.top, bar.bottom - bar.top, colour);
}
