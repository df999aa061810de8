#pragma once

#include <cstdint>

class Picture_UIA;
class PictureFont_KGL;
class PictureManager_KGL;
class Stream_GP;

// The font object the font manager hands out: an FNT record naming up to
// three pictures (normal glyphs, alternative glyphs, caret) and the glyph
// tables built from them.
//
// FNT record (40 bytes): u32 version, u32 kind, three picture references
// {u32 reference version, u32 picture id} in the order glyph, alternative
// glyph, caret, u32 background colour, u32 caret colour. Version words are
// not looked at when read.
class Font_KGL
{
public:
    static constexpr std::uint32_t kindPicture = 0;
    static constexpr std::uint32_t recordBytes = 40;

    Font_KGL();
    virtual ~Font_KGL();
    Font_KGL(const Font_KGL&) = delete;
    Font_KGL& operator=(const Font_KGL&) = delete;

    // Releases everything, forgets the manager and reads the FNT record.
    // Pictures are not loaded here. Answers whether the stream is still good;
    // a short record changes no setting.
    bool read(Stream_GP& stream);
    // The FNT record, version words 1; answers whether the stream is still
    // good.
    bool write(Stream_GP& stream) const;
    // Releases everything, stores the manager and, for kind 0, gets the
    // pictures whose ids are not 0 and builds the glyph tables from them. A
    // picture that cannot be had (or no manager for a non-zero id) releases
    // everything again and answers false; the manager stays stored.
    bool attach(PictureManager_KGL* pictures);
    // Hands every picture got from the manager back to it and deletes both
    // glyph tables.
    void release();

    // A new kind releases and attaches again; a new picture id replaces the
    // reference and, for kind 0 with a manager, attaches again.
    void setKind(std::uint32_t newKind);
    void setGlyphPictureId(std::uint32_t id);
    void setAltGlyphPictureId(std::uint32_t id);
    void setCaretPictureId(std::uint32_t id);

    // Builds the normal glyphs from a picture the caller owns (fonts made at
    // run time).
    bool setGlyphPicture(Picture_UIA* picture);

    void drawText(Picture_UIA& target, std::int32_t x, std::int32_t y, std::int32_t offsetX, std::int32_t offsetY,
                  std::int32_t clipWidth, std::int32_t clipHeight, const char* text, bool repeat) const;
    // The highlighted look: the alternative glyphs when there are any, else
    // the normal glyphs over a box of the background colour.
    void drawAltText(Picture_UIA& target, std::int32_t x, std::int32_t y, std::int32_t offsetX,
                     std::int32_t offsetY, std::int32_t clipWidth, std::int32_t clipHeight, const char* text,
                     bool repeat) const;
    // The caret picture's frame 0, or a line of height() pixels in the caret
    // colour.
    void drawCaret(Picture_UIA& target, std::int32_t x, std::int32_t y) const;

    std::int32_t textWidth(const char* text, std::int32_t maxChars) const;
    std::int32_t indexAt(const char* text, std::int32_t x) const;
    std::int32_t height() const;

    std::uint32_t getKind() const { return kind; }
    std::uint32_t getGlyphPictureId() const { return glyphPictureId; }
    std::uint32_t getAltGlyphPictureId() const { return altGlyphPictureId; }
    std::uint32_t getCaretPictureId() const { return caretPictureId; }
    std::uint32_t getBackgroundColour() const { return backgroundColour; }
    // The box colour of the highlighted look (a text edit's selection style
    // sets it; every user of the font sees the change).
    void setBackgroundColour(std::uint32_t colour) { backgroundColour = colour; }
    std::uint32_t getCaretColour() const { return caretColour; }
    PictureManager_KGL* getManager() const { return manager; }
    const PictureFont_KGL* getGlyphs() const { return glyphs; }
    const PictureFont_KGL* getAltGlyphs() const { return altGlyphs; }

private:
    std::uint32_t kind = kindPicture;
    PictureManager_KGL* manager = nullptr;
    std::uint32_t glyphPictureId = 0;
    std::uint32_t altGlyphPictureId = 0;
    std::uint32_t caretPictureId = 0;
    // The pictures behind the ids once loaded; never owned here.
    Picture_UIA* caretPicture = nullptr;
    std::uint32_t backgroundColour = 0xFFFFFFFFu;
    std::uint32_t caretColour = 0xFF000000u;
    PictureFont_KGL* glyphs = nullptr;
    PictureFont_KGL* altGlyphs = nullptr;
    // The ids asked of the manager (each get is matched by one release, also
    // when the manager had no picture for it).
    std::uint32_t heldGlyphId = 0;
    std::uint32_t heldAltGlyphId = 0;
    std::uint32_t heldCaretId = 0;

    bool getPicture(std::uint32_t id, std::uint32_t& held, Picture_UIA*& picture);
    void reattach();
};
