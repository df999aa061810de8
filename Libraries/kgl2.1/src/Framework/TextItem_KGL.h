#pragma once

#include "Events/Geometry_UIA.h"
#include "Framework/ResourceRef.h"

#include <cstdint>
#include <string>

class FontManager_KGL;
class Picture_UIA;
class Stream_GP;

// A text in a picture font, aligned inside a rectangle.
//
// Stream data: u32 version (1), u32 reference version (1), u32 font id,
// u32 horizontal alignment, u32 vertical alignment, string text (u32 length
// and the bytes). The version words are not looked at when read.
class TextItem_KGL
{
public:
    static constexpr std::uint32_t alignStart = 0; // left or top
    static constexpr std::uint32_t alignCentre = 1;
    static constexpr std::uint32_t alignEnd = 2; // right or bottom

    TextItem_KGL() = default;
    virtual ~TextItem_KGL() = default;
    TextItem_KGL(const TextItem_KGL&) = delete;
    TextItem_KGL& operator=(const TextItem_KGL&) = delete;

    // Both answer whether the stream is still good; a short record changes
    // nothing.
    virtual bool read(Stream_GP& stream);
    virtual bool write(Stream_GP& stream);

    // Each answers whether the value changed.
    bool setText(const char* newText);
    bool setText(const std::string& newText);
    bool setHorizontalAlignment(std::uint32_t align);
    bool setVerticalAlignment(std::uint32_t align);
    // Replaces the font through the manager (null: only the id changes);
    // answers whether the id changed.
    bool setFontId(std::uint32_t id, FontManager_KGL* manager, bool flag);

    bool attach(FontManager_KGL* manager, bool flag);
    void release(FontManager_KGL* manager);

    // Draws the text (or override, when given) aligned in rect and clipped
    // to it; alternative picks the font's highlighted look. Nothing without
    // a font, or without an override when the item has no text.
    void draw(Picture_UIA& target, const Rect& rect, const char* override, bool alternative) const;

    const std::string& getText() const { return text; }
    bool hasText() const { return textPresent != 0; }
    std::uint32_t getHorizontalAlignment() const { return alignH; }
    std::uint32_t getVerticalAlignment() const { return alignV; }
    std::uint32_t getFontId() const { return font.getId(); }
    Font_KGL* getFont() const { return font.get(); }

private:
    FontRef font;
    std::uint32_t alignH = alignStart;
    std::uint32_t alignV = alignStart;
    std::string text;
    std::uint8_t textPresent = 0;
};
