/*
 * Stores, loads and paints a background whose look is picked by mode. The setters and read change
 * stored values; the picture object comes in through attach, or through setPictureId with a
 * manager, and until then the picture modes draw nothing and leave a rect unadjusted. The owner
 * has to call release while the manager still exists, because the picture reference does not hand
 * itself back.
 */
#include "Framework/PanelItem_KGL.h"

#include "Detail/RectTools_KGL.h"
#include "GDI/Picture_UIA.h"
#include "PictureManager_KGL.h"
#include "Streams/Stream_GP.h"

#include <algorithm>

namespace {

constexpr std::uint32_t itemVersion = 1;
constexpr std::uint32_t referenceVersion = 1;

using RectTools_KGL::saturate;

} // namespace

bool PanelItem_KGL::read(Stream_GP& stream)
{
    stream.readUInt32(); // item version
    const std::uint32_t newMode = stream.readUInt32();
    const std::uint32_t newColour = stream.readUInt32();
    stream.readUInt32(); // reference version
    const std::uint32_t pictureId = stream.readUInt32();
    if (stream.hasFailed())
        return false;
    // The mode is stored unchecked: an unknown value draws nothing and leaves rects alone.
    mode = newMode;
    colour = newColour;
    // No manager at hand: the owner attaches the item again to load the new
    // picture (an attached item hands back the old one then).
    picture.setId(pictureId, nullptr, false);
    return true;
}

bool PanelItem_KGL::write(Stream_GP& stream)
{
    stream.writeUInt32(itemVersion);
    stream.writeUInt32(mode);
    stream.writeUInt32(colour);
    stream.writeUInt32(referenceVersion);
    stream.writeUInt32(picture.getId());
    return !stream.hasFailed();
}

bool PanelItem_KGL::setMode(std::uint32_t newMode)
{
    if (newMode == mode)
        return false;
    mode = newMode;
    return true;
}

bool PanelItem_KGL::setColour(std::uint32_t newColour)
{
    if (newColour == colour)
        return false;
    colour = newColour;
    return true;
}

bool PanelItem_KGL::setPictureId(std::uint32_t id, PictureManager_KGL* manager, bool flag)
{
    // Compared first, since setId overwrites the id. The answer says nothing about whether a
    // picture was loaded.
    const bool changed = id != picture.getId();
    picture.setId(id, manager, flag);
    return changed;
}

void PanelItem_KGL::adjustRect(Rect& r) const
{
    const Picture_UIA* p = picture.get();
    if (!p || (mode != modePicture && mode != modeFramedPicture))
        return;
    // Tile flags count in the framed mode only. A 20 by 10 frame tiled just horizontally turns a
    // rect from (5, 5) to (100, 50) into one that keeps right at 100 and gets bottom 15.
    const std::uint32_t tiles = mode == modeFramedPicture ? p->getTileFlags() : 0;
    if ((tiles & PictureProperties_UIA::tileHorizontal) == 0)
        r.right = saturate(static_cast<std::int64_t>(r.left) + p->getFrameWidth());
    if ((tiles & PictureProperties_UIA::tileVertical) == 0)
        r.bottom = saturate(static_cast<std::int64_t>(r.top) + p->getFrameHeight());
}

void PanelItem_KGL::draw(Picture_UIA& target, const Rect& itemRect, std::uint32_t frame, const Rect& updateRect) const
{
    switch (mode) {
    case modeColour:
        // The fill is not cut to itemRect, so the caller has to pass an update area inside the
        // item.
        target.fillRect(updateRect.left, updateRect.top, RectTools_KGL::width(updateRect),
                        RectTools_KGL::height(updateRect), colour);
        return;
    case modePicture: {
        const Picture_UIA* p = picture.get();
        if (!p)
            return;
        if (updateRect.left == itemRect.left && updateRect.top == itemRect.top && updateRect.right == itemRect.right &&
            updateRect.bottom == itemRect.bottom) {
            target.drawPictureFrame(itemRect.left, itemRect.top, *p, frame, nullptr);
            return;
        }
        // Only the part of the frame under the update area; the source area
        // is kept inside the frame so that a larger update never shows the
        // neighbouring frame of a strip.
        Rect part = updateRect;
        // With the item at (10, 10), a 32 by 32 frame and an update from (20, 0) to (60, 30), part
        // becomes (20, 10) to (42, 30) and source (10, 0) to (32, 20). The right and bottom limits
        // come from the frame's size, not from itemRect.
        part.left = std::max(part.left, itemRect.left);
        part.top = std::max(part.top, itemRect.top);
        part.right = std::min(part.right, saturate(static_cast<std::int64_t>(itemRect.left) + p->getFrameWidth()));
        part.bottom = std::min(part.bottom, saturate(static_cast<std::int64_t>(itemRect.top) + p->getFrameHeight()));
        if (part.isEmpty())
            return;
        // part lies inside the frame, so these differences stay within the
        // frame's size.
        const Rect source{part.left - itemRect.left, part.top - itemRect.top, part.right - itemRect.left,
                          part.bottom - itemRect.top};
        target.drawPictureFrame(part.left, part.top, *p, frame, &source);
        return;
    }
    case modeFramedPicture:
        if (const Picture_UIA* p = picture.get())
            target.drawPictureTiled(itemRect, *p, frame, &updateRect);
        return;
    // modeNone ends here too.
    default:
        return;
    }
}

bool PanelItem_KGL::attach(PictureManager_KGL* manager, bool flag)
{
    return picture.attach(manager, flag);
}

void PanelItem_KGL::release(PictureManager_KGL* manager)
{
    picture.release(manager);
}
