#include "Framework/TextItem_KGL.h"

#include "Detail/RectTools_KGL.h"
#include "FontManager_KGL.h"
#include "Font_KGL.h"
#include "Streams/Stream_GP.h"

namespace {

constexpr std::uint32_t itemVersion = 1;
constexpr std::uint32_t referenceVersion = 1;

// The offset that places an extent of size inside room: the halving divides
// signed values and truncates toward zero, so a text wider than its rect
// gets a negative offset and is clipped on both sides.
std::int32_t alignOffset(std::uint32_t align, std::int32_t room, std::int32_t size)
{
    const std::int64_t spare = static_cast<std::int64_t>(room) - size;
    switch (align) {
    case TextItem_KGL::alignCentre:
        return RectTools_KGL::saturate(spare / 2);
    case TextItem_KGL::alignEnd:
        return RectTools_KGL::saturate(spare);
    default:
        return 0;
    }
}

} // namespace

bool TextItem_KGL::read(Stream_GP& stream)
{
    stream.readUInt32(); // item version
    stream.readUInt32(); // reference version
    const std::uint32_t fontId = stream.readUInt32();
    const std::uint32_t h = stream.readUInt32();
    const std::uint32_t v = stream.readUInt32();
    if (stream.hasFailed())
        return false;
    std::string newText = stream.readString();
    if (stream.hasFailed())
        return false;
    // No manager at hand: the owner attaches the item again to load the new
    // font (an attached item hands back the old one then).
    font.setId(fontId, nullptr, false);
    alignH = h;
    alignV = v;
    setText(newText);
    return true;
}

bool TextItem_KGL::write(Stream_GP& stream)
{
    stream.writeUInt32(itemVersion);
    stream.writeUInt32(referenceVersion);
    stream.writeUInt32(font.getId());
    stream.writeUInt32(alignH);
    stream.writeUInt32(alignV);
    stream.writeString(text);
    return !stream.hasFailed();
}

bool TextItem_KGL::setText(const char* newText)
{
    return setText(std::string(newText ? newText : ""));
}

bool TextItem_KGL::setText(const std::string& newText)
{
    if (newText == text)
        return false;
    text = newText;
    textPresent = text.empty() ? 0 : 1;
    return true;
}

bool TextItem_KGL::setHorizontalAlignment(std::uint32_t align)
{
    if (align == alignH)
        return false;
    alignH = align;
    return true;
}

bool TextItem_KGL::setVerticalAlignment(std::uint32_t align)
{
    if (align == alignV)
        return false;
    alignV = align;
    return true;
}

bool TextItem_KGL::setFontId(std::uint32_t id, FontManager_KGL* manager, bool flag)
{
    const bool changed = id != font.getId();
    font.setId(id, manager, flag);
    return changed;
}

void TextItem_KGL::draw(Picture_UIA& target, const Rect& rect, const char* override, bool alternative) const
{
    const Font_KGL* f = font.get();
    if (!f || (!override && !textPresent))
        return;
    const char* shown = override ? override : text.c_str();
    const std::int32_t width = RectTools_KGL::width(rect);
    const std::int32_t height = RectTools_KGL::height(rect);
    const std::int32_t dx = alignOffset(alignH, width, f->textWidth(shown, -1));
    const std::int32_t dy = alignOffset(alignV, height, f->height());
    // The clip box is the rect; the offsets move the text inside it.
    if (alternative)
        f->drawAltText(target, rect.left, rect.top, dx, dy, width, height, shown, false);
    else
        f->drawText(target, rect.left, rect.top, dx, dy, width, height, shown, false);
}

bool TextItem_KGL::attach(FontManager_KGL* manager, bool flag)
{
    return font.attach(manager, flag);
}

void TextItem_KGL::release(FontManager_KGL* manager)
{
    font.release(manager);
}
