/*
 * Keeps a picture's alpha, frame and tiling settings and moves them to and from a stream as one
 * fixed record. The setters store values without checking them against a picture's size. read and
 * write must keep the same field order and widths, and both judge success by the state of the
 * stream's storage.
 */
#include "GDI/PictureProperties_UIA.h"

#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

namespace {

// A stream is good while its storage is neither closed nor in error; having
// reached the end of the data still counts.
bool isGood(const Stream_GP& stream)
{
    const Storage_GP* storage = stream.getStorage();
    return storage && storage->getState() != Storage_GP::kStateClosed &&
           storage->getState() != Storage_GP::kStateError;
}

} // namespace

void PictureProperties_UIA::setAlpha(bool on)
{
    hasAlpha = on ? 1 : 0;
}

void PictureProperties_UIA::setFramesSideBySide(bool on)
{
    frameLayout = on ? framesSideBySide : framesStacked;
}

void PictureProperties_UIA::setFrameLayout(std::uint32_t layout)
{
    // Stored unchecked: Picture_UIA treats a value other than framesStacked as side by side.
    frameLayout = layout;
}

void PictureProperties_UIA::setFrameCount(std::uint32_t count)
{
    frameCount = count;
}

void PictureProperties_UIA::setTiledVertically(bool on)
{
    // With both flags set (3), switching this one off gives 3 & ~1 = 2, so horizontal tiling
    // stays.
    tileFlags = on ? (tileFlags | tileVertical) : (tileFlags & ~tileVertical);
}

void PictureProperties_UIA::setTiledHorizontally(bool on)
{
    tileFlags = on ? (tileFlags | tileHorizontal) : (tileFlags & ~tileHorizontal);
}

void PictureProperties_UIA::setTopBorder(std::int32_t rows)
{
    topBorder = rows;
}

void PictureProperties_UIA::setBottomBorder(std::int32_t rows)
{
    bottomBorder = rows;
}

void PictureProperties_UIA::setLeftBorder(std::int32_t columns)
{
    leftBorder = columns;
}

void PictureProperties_UIA::setRightBorder(std::int32_t columns)
{
    rightBorder = columns;
}

bool PictureProperties_UIA::read(Stream_GP& stream)
{
    stream.readUInt32(); // version: every version has the same fields
    // A nonzero byte becomes 1, so a later write stores 1 whatever was read.
    const std::uint8_t alpha = stream.readUInt8() != 0 ? 1 : 0;
    const std::uint32_t layout = stream.readUInt32();
    const std::uint32_t count = stream.readUInt32();
    const std::uint32_t flags = stream.readUInt32();
    const std::int32_t top = stream.readInt32();
    const std::int32_t bottom = stream.readInt32();
    const std::int32_t left = stream.readInt32();
    const std::int32_t right = stream.readInt32();
    // The fields wait in locals until this check, so a failed read cannot leave a mix of old and
    // new settings.
    if (!isGood(stream))
        return false;
    hasAlpha = alpha;
    frameLayout = layout;
    frameCount = count;
    tileFlags = flags;
    topBorder = top;
    bottomBorder = bottom;
    leftBorder = left;
    rightBorder = right;
    return true;
}

bool PictureProperties_UIA::write(Stream_GP& stream)
{
    stream.writeUInt32(1);
    // One byte here, four for each other field: 4 + 1 + 3 * 4 + 4 * 4 = 33, matching recordBytes.
    stream.writeUInt8(hasAlpha);
    stream.writeUInt32(frameLayout);
    stream.writeUInt32(frameCount);
    stream.writeUInt32(tileFlags);
    stream.writeInt32(topBorder);
    stream.writeInt32(bottomBorder);
    stream.writeInt32(leftBorder);
    stream.writeInt32(rightBorder);
    return isGood(stream);
}
