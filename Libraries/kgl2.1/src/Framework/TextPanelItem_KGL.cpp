/*
 * Joins a background and a text into one item by calling both base classes in turn, background
 * first, and adding the margins. That order fixes the stream layout and, when drawing, puts the
 * text on top of the background.
 */
#include "Framework/TextPanelItem_KGL.h"

#include "Detail/RectTools_KGL.h"
#include "Font_KGL.h"
#include "Streams/Stream_GP.h"

bool TextPanelItem_KGL::read(Stream_GP& stream)
{
    const std::uint32_t version = stream.readUInt32();
    if (stream.hasFailed())
        return false;
    // An unknown version still answers true: the item keeps its values and the stream stays just
    // behind the version word.
    if (version != 1 && version != streamVersion)
        return true;
    if (!PanelItem_KGL::read(stream) || !TextItem_KGL::read(stream))
        return false;
    if (version == 1)
        return true;
    const std::int32_t left = stream.readInt32();
    const std::int32_t right = stream.readInt32();
    const std::int32_t top = stream.readInt32();
    const std::int32_t bottom = stream.readInt32();
    if (stream.hasFailed())
        return false;
    marginLeft = RectTools_KGL::sane(left);
    marginRight = RectTools_KGL::sane(right);
    marginTop = RectTools_KGL::sane(top);
    marginBottom = RectTools_KGL::sane(bottom);
    return true;
}

bool TextPanelItem_KGL::write(Stream_GP& stream)
{
    stream.writeUInt32(streamVersion);
    PanelItem_KGL::write(stream);
    TextItem_KGL::write(stream);
    stream.writeInt32(marginLeft);
    stream.writeInt32(marginRight);
    stream.writeInt32(marginTop);
    stream.writeInt32(marginBottom);
    return !stream.hasFailed();
}

bool TextPanelItem_KGL::attach(PictureManager_KGL* pictures, FontManager_KGL* fonts, bool flag)
{
    // Both results are taken before they are combined; a direct && would skip the font whenever
    // the picture could not be attached.
    const bool background = PanelItem_KGL::attach(pictures, flag);
    const bool text = TextItem_KGL::attach(fonts, flag);
    return background && text;
}

void TextPanelItem_KGL::release(PictureManager_KGL* pictures, FontManager_KGL* fonts)
{
    PanelItem_KGL::release(pictures);
    TextItem_KGL::release(fonts);
}

void TextPanelItem_KGL::draw(Picture_UIA& target, const Rect& rect, std::uint32_t frame, const Rect& updateRect,
                             const char* override, bool alternative) const
{
    PanelItem_KGL::draw(target, rect, frame, updateRect);
    using RectTools_KGL::saturate;
    // Worked out in 64 bits, so extreme coordinates are clamped instead of wrapping. Margins of 1
    // turn (0, 0) to (100, 20) into (1, 1) to (99, 19).
    const Rect inner{saturate(static_cast<std::int64_t>(rect.left) + marginLeft),
                     saturate(static_cast<std::int64_t>(rect.top) + marginTop),
                     saturate(static_cast<std::int64_t>(rect.right) - marginRight),
                     saturate(static_cast<std::int64_t>(rect.bottom) - marginBottom)};
    // With margins of 1, a rect 1 wide gives right below left and no text; one 2 wide gives width
    // 0 and still goes on to the text.
    if (inner.right >= inner.left && inner.bottom >= inner.top)
        TextItem_KGL::draw(target, inner, override, alternative);
}

std::int32_t TextPanelItem_KGL::preferredHeight() const
{
    const Font_KGL* f = getFont();
    // With margins of 1, a font 14 high gives 16, and no font gives 10.
    return RectTools_KGL::saturate(static_cast<std::int64_t>(f ? f->height() : 8) + marginTop + marginBottom);
}
