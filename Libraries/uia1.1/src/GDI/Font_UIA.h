#pragma once

#include "GDI/GDIObject_UIA.h"

#include <cstdint>
#include <string>

struct FontDescription_UIA
{
    const char* face = "";
    std::int32_t height = 0;
    std::uint32_t style = 0; // 1 bold, 2 italic, 4 underline, 8 never a stock font
};

// A font of the system as a record. The face "ANSI Var" stands for the
// system's stock variable-width font unless style 8 forbids stock fonts; a
// stock font is never deleted. The library's text is drawn with picture
// fonts (KGL), so nothing here is ever realised on the display.
class Font_UIA : public GDIObject_UIA
{
public:
    static constexpr std::uint32_t bold = 1;
    static constexpr std::uint32_t italic = 2;
    static constexpr std::uint32_t underline = 4;
    static constexpr std::uint32_t neverStock = 8;

    Font_UIA() = default;

    // False when the font already exists.
    bool create(const FontDescription_UIA& description);
    // Every context that selected it lets go; the font is empty again.
    void release();
    bool exists() const { return created; }
    bool isStock() const { return stock; }
    const std::string& getFace() const { return face; }
    std::int32_t getHeight() const { return height; }
    std::int32_t getWeight() const { return weight; }
    std::uint32_t getStyle() const { return style; }

    // The library's default font, made by the start-up from {"ANSI Var", 0,
    // 0}: false when it already exists.
    static bool createDefault();
    static void releaseDefault();
    // Null while there is none.
    static Font_UIA* getDefault();

private:
    std::string face;
    std::int32_t height = 0;
    std::int32_t weight = 400;
    std::uint32_t style = 0;
    bool created = false;
    bool stock = false;
};
