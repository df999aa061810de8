/*
 * Shows and edits the vocoder core's patch map as a row of numbered A boxes over a row of B boxes.
 * Each layout copies the core's band count into groupCount_ and rebuilds both box lists; hit
 * testing, drawing and editing all rely on that copy, so a layout must follow a change of the band
 * count. A drag runs from press to release through dragSource_ and dropTarget_ and ends in
 * repatch(), which swaps two map entries. The map itself stays in the core, and drawing reads it
 * afresh each time.
 */
#include "controls/SibrantMatrixControl.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "Events/Events_UIA.h"
#include "Font_KGL.h"
#include "churns/LumivantVocoder.h"
#include "controls/HelpLineRouting.h"

namespace {

// The A boxes start on row 1, the B boxes end one row above the bottom.
constexpr std::int32_t sourceTop = 1;
constexpr std::int32_t bottomGap = 1;

} // namespace

SibrantMatrixControl::SibrantMatrixControl() : LumivantControl(1, 512, 0, 0), font_(numberFontId) {}

SibrantMatrixControl::~SibrantMatrixControl() = default;

// ---- the core's map, entry by entry ----

std::int32_t SibrantMatrixControl::targetOf(std::int32_t group) const
{
    // The relaxed load gives a whole entry but no order between entries. The caller must have
    // checked vocoder_ and the index.
    return std::atomic_ref<std::int32_t>(vocoder_->getPatchTargets()[group]).load(std::memory_order_relaxed);
}

void SibrantMatrixControl::setTargetOf(std::int32_t group, std::int32_t target)
{
    std::atomic_ref<std::int32_t>(vocoder_->getPatchTargets()[group]).store(target, std::memory_order_relaxed);
}

bool SibrantMatrixControl::isPatchOn(std::int32_t group) const
{
    return std::atomic_ref<std::uint8_t>(vocoder_->getPatchEnabled()[group]).load(std::memory_order_relaxed) != 0;
}

void SibrantMatrixControl::setPatchOn(std::int32_t group, bool on)
{
    std::atomic_ref<std::uint8_t>(vocoder_->getPatchEnabled()[group]).store(on ? 1 : 0, std::memory_order_relaxed);
}

bool SibrantMatrixControl::isPermutation() const
{
    // The layout caps groupCount_ at maxGroups, so n fits this array.
    bool seen[maxGroups] = {};
    const auto n = static_cast<std::int32_t>(groupCount_);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t t = targetOf(i);
        // The range test comes first because t indexes seen. With n distinct values all within 0
        // to n - 1, each must occur once: 2, 0, 1, 3 passes, while 2, 0, 2, 3 fails at the third
        // entry.
        if (t < 0 || t >= n || seen[t])
            return false;
        seen[t] = true;
    }
    return true;
}

// ---- layout ----

void SibrantMatrixControl::setVocoder(LumivantVocoder* core)
{
    vocoder_ = core;
    // Laying out again picks up the new core's band count; with a null core the old count stays.
    SibrantMatrixControl::setRect(getRect());
}

void SibrantMatrixControl::setRect(const Rect& r)
{
    Control_KGL::setRect(r);
    const std::int32_t w = getWidth();
    const std::int32_t h = getHeight();
    area_ = {0, 0, w, h};
    if (vocoder_)
        groupCount_ = static_cast<std::uint32_t>(vocoder_->getBandCount());
    // At least 1, so that the division by n below is valid; at most maxGroups, the size of the
    // array in isPermutation().
    groupCount_ = std::clamp<std::uint32_t>(groupCount_, 1, maxGroups);
    const std::int32_t n = static_cast<std::int32_t>(groupCount_);
    // Width 330 with 16 groups gives a pitch of 20 and boxes 16 wide, at 2 to 18, 22 to 38 and so
    // on. The 10 pixels left over stay empty at the right.
    const std::int32_t pitch = w / n;
    boxWidth_ = pitch - 2 * margin;
    // A number is drawn one row below the box's top and cut to the box.
    const Font_KGL* font = font_.get();
    boxHeight_ = std::max(minimumBoxHeight, font ? font->height() + 1 : 0);
    // Boxes are relative to the control. With height 60 and boxes 13 high, the A row covers 1 to
    // 14 and the B row 46 to 59, right and bottom edges excluded.
    const std::int32_t targetTop = h - bottomGap - boxHeight_;
    sourceBoxes_.clear();
    targetBoxes_.clear();
    for (std::int32_t i = 0; i < n; ++i) {
        sourceBoxes_.push_back({i * pitch + margin, sourceTop, (i + 1) * pitch - margin, sourceTop + boxHeight_});
        targetBoxes_.push_back({i * pitch + margin, targetTop, (i + 1) * pitch - margin, h - bottomGap});
    }
    invalidate(0);
}

void SibrantMatrixControl::setGroupCount(std::uint32_t count)
{
    // Only a request: the layout replaces it with the core's band count if there is a core, and
    // otherwise clamps it, so 0 becomes 1 and 40 becomes 32.
    groupCount_ = count;
    SibrantMatrixControl::setRect(getRect());
    invalidate(0);
}

void SibrantMatrixControl::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    attachFontRef(font_);
    // The rect is unchanged, but the box height depends on the font, which can only be measured
    // once it is attached.
    SibrantMatrixControl::setRect(getRect());
}

void SibrantMatrixControl::detachOwner()
{
    detachFontRef(font_);
    Control_KGL::detachOwner();
}

// ---- editing ----

void SibrantMatrixControl::repatch(std::int32_t source, std::int32_t target)
{
    const auto n = static_cast<std::int32_t>(groupCount_);
    if (source < 0 || target < 0 || !vocoder_ || source >= n || target >= n)
        return;
    // On a damaged map the swap could lose a group for good: leave it.
    if (!isPermutation())
        return;
    // The search needs no bound: in a permutation some group holds every target below n.
    std::int32_t holder = 0;
    while (targetOf(holder) != target)
        ++holder;
    const std::int32_t old = targetOf(source);
    // Swapping keeps the map a permutation. From 0, 1, 2, 3, giving source 0 target 2 finds holder
    // 2 and leaves 2, 1, 0, 3. If the source already has the target, it is its own holder and
    // nothing changes.
    setTargetOf(source, target);
    setTargetOf(holder, old);
    invalidate(0);
}

std::int32_t SibrantMatrixControl::findBox(const std::vector<Rect>& boxes, const Rect& control, std::int32_t x,
                                           std::int32_t y)
{
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Rect& b = boxes[i];
        // The point is in form coordinates, so each box is shifted by the control's corner. Right
        // and bottom edges are excluded, and the margins between boxes hit nothing.
        if (x >= control.left + b.left && x < control.left + b.right && y >= control.top + b.top &&
            y < control.top + b.bottom)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t SibrantMatrixControl::findSourceBox(std::int32_t x, std::int32_t y) const
{
    return findBox(sourceBoxes_, getRect(), x, y);
}

std::int32_t SibrantMatrixControl::findTargetBox(std::int32_t x, std::int32_t y) const
{
    return findBox(targetBoxes_, getRect(), x, y);
}

bool SibrantMatrixControl::handleMessage(std::uint32_t message, void* data)
{
    // A message the help-line routing takes goes straight to the base and edits nothing.
    if (routeHelpLine(*this, message, data))
        return Control_KGL::handleMessage(message, data);
    const auto* e = static_cast<const MouseEvent*>(data);
    switch (message) {
    case EventNumber_UIA::mouseButton:
        if (!e)
            return true;
        // A second press during a drag is ignored, so it cannot replace the source.
        if (e->action == MouseAction_UIA::press && !dragging_) {
            dragSource_ = -1;
            if (e->button != MouseButton_UIA::right) {
                dragSource_ = findSourceBox(e->x, e->y);
                if (dragSource_ >= 0) {
                    dragging_ = 1;
                    mouseX_ = e->x;
                    mouseY_ = e->y;
                    // Held so that the release comes here wherever it is.
                    setCapture();
                }
            }
            invalidate(0);
        } else if (e->action == MouseAction_UIA::release && dragging_) {
            // dropTarget_ is set by moves only, so a press and release without a move changes no
            // patch.
            if (dragSource_ >= 0 && dropTarget_ >= 0)
                repatch(dragSource_, dropTarget_);
            dragging_ = 0;
            dragSource_ = -1;
            dropTarget_ = -1;
            releaseCapture();
            invalidate(0);
        } else if (e->action == MouseAction_UIA::doubleClick && vocoder_) {
            const std::int32_t box = findTargetBox(e->x, e->y);
            if (box >= 0) {
                // The flag belongs to the column, not to the B group number shown in the box.
                setPatchOn(box, !isPatchOn(box));
                invalidate(0);
            }
        }
        return true;
    case EventNumber_UIA::mouseMove:
        if (e) {
            mouseX_ = e->x;
            mouseY_ = e->y;
            if (dragging_) {
                const std::int32_t over = findTargetBox(e->x, e->y);
                // Redrawn only when the box under the pointer changes, not on every move.
                if (over != dropTarget_) {
                    dropTarget_ = over;
                    invalidate(0);
                }
            }
        }
        // Runs during a drag too, so the value text follows the pointer's column.
        updateMidiInfo(data);
        return Control_KGL::handleMessage(message, data);
    default:
        return Control_KGL::handleMessage(message, data);
    }
}

// ---- help line ----

void SibrantMatrixControl::showInfo(void*)
{
    setName("drag to re-patch");
    setHelp("dbl click to unpatch.");
}

void SibrantMatrixControl::updateMidiInfo(void* event)
{
    if (!event || !vocoder_)
        return;
    const auto& e = *static_cast<const MouseEvent*>(event);
    const std::int32_t w = area_.right - area_.left;
    const auto n = static_cast<std::int32_t>(groupCount_);
    const std::int32_t pitch = w / n;
    // The pitch is 0 when the control has fewer pixels than groups; dividing by it below would
    // fail.
    if (pitch <= 0)
        return;
    const std::int32_t px = std::clamp(e.x - getRect().left, 0, w - 1);
    // With width 330 and 16 groups, pixel 47 gives index 2, shown as A 3. Pixel 329 gives 16 and
    // is held at 15, so the leftover strip counts as the last column.
    const std::int32_t group = std::clamp(px / pitch, 0, n - 1);
    char text[64];
    std::snprintf(text, sizeof text, "A: %2d -> B: %2d", group + 1, targetOf(group) + 1);
    setValueText(text);
}

// ---- drawing ----

void SibrantMatrixControl::drawNumber(Picture_UIA& target, const Rect& box, std::int32_t number)
{
    const Font_KGL* font = font_.get();
    if (!font)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    const Rect& r = getRect();
    // Centred across the box (so a column reads as one), one row below its
    // top edge; cut to the box.
    const std::int32_t width = box.right - box.left;
    // Text wider than the box would give a negative offset; it starts at 1 instead and is cut at
    // the right.
    const std::int32_t x = std::max((width - font->textWidth(text, 16)) / 2, 1);
    font->drawText(target, r.left + box.left + x, r.top + box.top + 1, 0, 0, width - x, box.bottom - box.top - 1,
                   text, false);
}

void SibrantMatrixControl::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    picture->fillRect(r.left, r.top, getWidth(), getHeight(), backgroundColour);
    if (!vocoder_)
        return;
    // The box lists are empty until the first layout while groupCount_ already has a value, so the
    // smaller number counts.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(groupCount_, sourceBoxes_.size()));
    const auto drawBox = [&](const Rect& box, bool highlighted) {
        const std::int32_t x = r.left + box.left;
        const std::int32_t y = r.top + box.top;
        if (highlighted)
            picture->fillRect(x, y, box.right - box.left, box.bottom - box.top, highlightColour);
        picture->frameRect(x, y, box.right - box.left, box.bottom - box.top, frameColour);
    };
    for (std::int32_t i = 0; i < n; ++i) {
        const Rect& a = sourceBoxes_[static_cast<std::size_t>(i)];
        drawBox(a, i == dragSource_);
        drawNumber(*picture, a, i + 1);
        const Rect& b = targetBoxes_[static_cast<std::size_t>(i)];
        drawBox(b, i == dropTarget_);
        // The A numbers are fixed; a re-patch shows only in this row, as the target plus one.
        drawNumber(*picture, b, targetOf(i) + 1);
    }
    // From under the A box to just above the B box.
    const std::int32_t top = sourceTop + boxHeight_;
    const std::int32_t bottom = getHeight() - bottomGap - boxHeight_ - 1;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!isPatchOn(i))
            continue;
        const std::int32_t x = r.left + sourceBoxes_[static_cast<std::size_t>(i)].left + boxWidth_ / 2;
        // With height 60 and boxes 13 high, top is 14 and bottom 45, so the length is 32. The
        // remainder 3 picks columns 4, 8, 12 and so on.
        picture->drawVerticalLine(x, r.top + top, bottom - top + 1, i % 4 == 3 ? fourthLineColour : lineColour);
    }
}
