/*
 * Loads a font's settings and pictures and draws and measures text with them. The record is read
 * first, without pictures; attaching a picture manager then gets the pictures by id and builds the
 * glyph tables, to which drawing and measuring are passed on. Changing the kind or an id drops
 * what was loaded and attaches again with the stored manager. Without a normal table, widths,
 * indices and height are 0.
 */
#include "Font_KGL.h"

#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "PictureManager_KGL.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

#include "Allocators/TryNew_GP.h"

Font_KGL::Font_KGL() = default;

Font_KGL::~Font_KGL()
{
    release();
    manager = nullptr;
}

void Font_KGL::release()
{
    if (manager)
    {
        // A held id other than 0 stands for one outstanding get. Zeroing the ids below keeps a
        // second call from giving them back twice.
        for (std::uint32_t* held : {&heldGlyphId, &heldAltGlyphId, &heldCaretId})
            if (*held != 0)
                manager->release(*held);
    }
    heldGlyphId = heldAltGlyphId = heldCaretId = 0;
    delete glyphs;
    glyphs = nullptr;
    delete altGlyphs;
    altGlyphs = nullptr;
    caretPicture = nullptr;
}

bool Font_KGL::read(Stream_GP& stream)
{
    // The release needs the manager the pictures came from, so the pointer is cleared after it.
    release();
    manager = nullptr;
    std::uint32_t word[10];
    for (std::uint32_t& w : word)
        w = stream.readUInt32();
    // A short record leaves the settings as they were; the version words
    // (0, 2, 4, 6) are not looked at.
    if (!!stream.hasFailed())
        return false;
    // The values lie at bytes 4 (kind), 12, 20 and 28 (picture ids), 32 and 36 (colours).
    kind = word[1];
    glyphPictureId = word[3];
    altGlyphPictureId = word[5];
    caretPictureId = word[7];
    backgroundColour = word[8];
    caretColour = word[9];
    return true;
}

bool Font_KGL::write(Stream_GP& stream) const
{
    constexpr std::uint32_t version = 1;
    stream.writeUInt32(version);
    stream.writeUInt32(kind);
    for (std::uint32_t id : {glyphPictureId, altGlyphPictureId, caretPictureId})
    {
        stream.writeUInt32(version);
        stream.writeUInt32(id);
    }
    stream.writeUInt32(backgroundColour);
    stream.writeUInt32(caretColour);
    return !stream.hasFailed();
}

bool Font_KGL::getPicture(std::uint32_t id, std::uint32_t& held, Picture_UIA*& picture)
{
    picture = nullptr;
    // Id 0 means that no picture is wanted: success with a null picture, even without a manager.
    if (id == 0)
        return true;
    if (!manager)
        return false;
    picture = manager->get(id);
    // Set even when the manager answered null, because release must still match this get.
    held = id;
    return picture != nullptr;
}

bool Font_KGL::attach(PictureManager_KGL* pictures)
{
    // What is held goes back to the old manager before the new one is stored.
    release();
    manager = pictures;
    if (kind != kindPicture)
        return true;
    Picture_UIA* glyphPicture = nullptr;
    Picture_UIA* altGlyphPicture = nullptr;
    bool ok = getPicture(glyphPictureId, heldGlyphId, glyphPicture);
    if (ok && glyphPicture)
    {
        glyphs = tryNew_GP<PictureFont_KGL>();
        ok = glyphs && glyphs->build(glyphPicture);
    }
    ok = ok && getPicture(altGlyphPictureId, heldAltGlyphId, altGlyphPicture);
    if (ok && altGlyphPicture)
    {
        altGlyphs = tryNew_GP<PictureFont_KGL>();
        ok = altGlyphs && altGlyphs->build(altGlyphPicture);
    }
    ok = ok && getPicture(caretPictureId, heldCaretId, caretPicture);
    if (!ok)
        release();
    return ok;
}

void Font_KGL::reattach()
{
    if (manager && kind == kindPicture)
        attach(manager);
}

void Font_KGL::setKind(std::uint32_t newKind)
{
    release();
    kind = newKind;
    // attach stops early for a kind other than 0, so the new kind needs no check here.
    if (manager)
        attach(manager);
}

void Font_KGL::setGlyphPictureId(std::uint32_t id)
{
    release();
    glyphPictureId = id;
    reattach();
}

void Font_KGL::setAltGlyphPictureId(std::uint32_t id)
{
    release();
    altGlyphPictureId = id;
    reattach();
}

void Font_KGL::setCaretPictureId(std::uint32_t id)
{
    release();
    caretPictureId = id;
    reattach();
}

bool Font_KGL::setGlyphPicture(Picture_UIA* picture)
{
    // An existing table is built again in place. The picture is not noted as held, so release
    // deletes the table without handing this picture to the manager.
    if (!glyphs)
    {
        glyphs = tryNew_GP<PictureFont_KGL>();
        if (!glyphs)
            return false;
    }
    return glyphs->build(picture);
}

void Font_KGL::drawText(Picture_UIA& target, std::int32_t x, std::int32_t y, std::int32_t offsetX,
                        std::int32_t offsetY, std::int32_t clipWidth, std::int32_t clipHeight, const char* text,
                        bool repeat) const
{
    if (glyphs)
        glyphs->draw(target, x, y, offsetX, offsetY, clipWidth, clipHeight, text, repeat);
}

void Font_KGL::drawAltText(Picture_UIA& target, std::int32_t x, std::int32_t y, std::int32_t offsetX,
                           std::int32_t offsetY, std::int32_t clipWidth, std::int32_t clipHeight, const char* text,
                           bool repeat) const
{
    if (altGlyphs)
    {
        altGlyphs->draw(target, x, y, offsetX, offsetY, clipWidth, clipHeight, text, repeat);
        return;
    }
    if (!glyphs)
        return;
    // The box goes down first, at the shifted position and in the size of the clip area, so the
    // glyphs lie on top.
    target.fillRect(x + offsetX, y + offsetY, clipWidth, clipHeight, backgroundColour);
    glyphs->draw(target, x, y, offsetX, offsetY, clipWidth, clipHeight, text, repeat);
}

void Font_KGL::drawCaret(Picture_UIA& target, std::int32_t x, std::int32_t y) const
{
    if (caretPicture)
    {
        target.drawPictureFrame(x, y, *caretPicture, 0, nullptr);
        return;
    }
    // Without normal glyphs height() is 0, so the line has no length.
    target.drawVerticalLine(x, y, height(), caretColour);
}

std::int32_t Font_KGL::textWidth(const char* text, std::int32_t maxChars) const
{
    return glyphs ? glyphs->textWidth(text, maxChars) : 0;
}

std::int32_t Font_KGL::indexAt(const char* text, std::int32_t x) const
{
    return glyphs ? glyphs->indexAt(text, x) : 0;
}

std::int32_t Font_KGL::height() const
{
    return glyphs ? glyphs->height() : 0;
}
