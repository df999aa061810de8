/*
 * Turns a level into one frame of a picture strip and draws it, with an overlay frame on top if
 * there are peak frames. Attachment splits the strip: level frames come first, peak frames last.
 * Setters and the stream reader store their numbers and recompute the frame from level, range and
 * levelFrames.
 */
#include "Controls/LevelMonitorControl_KGL.h"

#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

#include <algorithm>

namespace {

const char* registeredName()
{
    return "LevelMonitor";
}

Control_KGL* create()
{
    return new LevelMonitorControl_KGL;
}

} // namespace

void LevelMonitorControl_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
    ControlRegistry::add("levelMonitor.dll", create);
}

LevelMonitorControl_KGL::LevelMonitorControl_KGL() = default;

LevelMonitorControl_KGL::~LevelMonitorControl_KGL() = default;

bool LevelMonitorControl_KGL::computeFrame()
{
    const std::uint32_t before = levelFrame;
    // Without level frames the upper limit levelFrames - 1 below would wrap around, and a range of
    // 0 would be divided by.
    if (levelFrames == 0 || range == 0) {
        levelFrame = 0;
    } else {
        // In 64 bits: a level far above the range must not wrap around.
        const std::uint64_t frame = static_cast<std::uint64_t>(levelFrames) * level / range;
        // With 10 level frames and a range of 255, level 128 gives 1280 / 255 = 5; level 255 gives
        // 10 and is held at 9, the last level frame.
        levelFrame = static_cast<std::uint32_t>(std::min<std::uint64_t>(frame, levelFrames - 1));
    }
    return levelFrame != before;
}

void LevelMonitorControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    attachPictureRef(picture);
    const Picture_UIA* strip = picture.get();
    if (strip) {
        // A picture that reports no frames counts as one. With 12 frames and 2 peak frames, 10 are
        // left for the level; with 20 peak frames none are left and peakFrames drops to 12.
        const std::uint32_t frameCount = std::max<std::uint32_t>(strip->getFrameCount(), 1);
        levelFrames = frameCount > peakFrames ? frameCount - peakFrames : 0;
        peakFrames = std::min(peakFrames, frameCount);
    } else {
        levelFrames = 0;
        peakFrames = 0;
    }
    // The split has just changed levelFrames, so a level set before attachment gets its frame only
    // now.
    computeFrame();
    if (strip) {
        const Rect& r = getRect();
        const Rect fitted{r.left, r.top, r.left + static_cast<std::int32_t>(strip->getFrameWidth()),
                          r.top + static_cast<std::int32_t>(strip->getFrameHeight())};
        setRect(fitted);
    }
}

void LevelMonitorControl_KGL::detachOwner()
{
    // The reverse order of attachment: the picture is let go before the base detaches.
    detachPictureRef(picture);
    Control_KGL::detachOwner();
}

void LevelMonitorControl_KGL::draw(Picture_UIA* target)
{
    const Picture_UIA* strip = picture.get();
    if (!target || !strip)
        return;
    const Rect& r = getRect();
    if (levelFrames > 0)
        target->drawPictureFrame(r.left, r.top, *strip, levelFrame, nullptr);
    // levelFrames is also the index of the first peak frame. It is drawn second so that it lies
    // over the level.
    if (peakFrames > 0)
        target->drawPictureFrame(r.left, r.top, *strip, levelFrames, nullptr);
}

void LevelMonitorControl_KGL::setLevel(std::uint32_t newLevel)
{
    if (newLevel == level)
        return;
    level = newLevel;
    if (computeFrame())
        invalidate(0);
}

void LevelMonitorControl_KGL::setRange(std::uint32_t newRange)
{
    if (newRange == range || newRange == 0)
        return;
    range = newRange;
    if (computeFrame())
        invalidate(0);
}

void LevelMonitorControl_KGL::setPicture(std::uint32_t id)
{
    // The old picture goes back to the manager; an attached monitor fetches
    // the new one at once.
    setPictureRefId(picture, id);
    invalidate(0);
}

bool LevelMonitorControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    std::uint32_t id = 0;
    std::uint32_t storedRange = 0;
    std::uint32_t storedPeaks = 0;
    if (version == 3) {
        stream.readUInt32();
        id = stream.readUInt32();
        storedRange = stream.readUInt32();
        storedPeaks = stream.readUInt32();
    } else if (version == 2) {
        stream.readUInt32();
        id = stream.readUInt32();
        for (int i = 0; i < 3; ++i)
            stream.readUInt32();
        storedPeaks = stream.readUInt32();
        storedRange = stream.readUInt32();
        stream.readUInt32();
    } else {
        return false;
    }
    if (!isStreamGood(stream))
        return false;
    if (version == 2) {
        setPicture(id);
    } else {
        // Read into a detached monitor: only stored, attachment fetches it.
        setPictureRefId(picture, id);
    }
    if (storedRange != 0)
        range = storedRange;
    peakFrames = storedPeaks;
    // A monitor that was never attached has no level frames, so this gives frame 0 until
    // attachment computes it again.
    computeFrame();
    return true;
}

bool LevelMonitorControl_KGL::write(Stream_GP& stream)
{
    Control_KGL::write(stream);
    stream.writeUInt32(streamVersion);
    stream.writeUInt32(1);
    stream.writeUInt32(picture.getId());
    stream.writeUInt32(range);
    stream.writeUInt32(peakFrames);
    return isStreamGood(stream);
}
