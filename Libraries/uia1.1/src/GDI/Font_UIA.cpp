/*
 * Records a font's description with the weight and stock flag derived from it, and owns the one
 * default font. getDefault answers null until createDefault has run and again after
 * releaseDefault. Holders are unlinked before the default font is deleted.
 */
#include "GDI/Font_UIA.h"

#include <cstring>
#include <memory>

namespace {

const char* const stockFace = "ANSI Var";

// A plain pointer: the library's stop may run from a static destructor at
// unload, after this file's statics would be gone.
Font_UIA* defaultFont = nullptr;

} // namespace

bool Font_UIA::create(const FontDescription_UIA& d)
{
    if (created)
        return false;
    // Neither std::string nor strcmp accepts a null pointer.
    const char* f = d.face ? d.face : "";
    face = f;
    height = d.height;
    style = d.style;
    weight = (d.style & bold) ? 700 : 400;
    stock = (d.style & neverStock) == 0 && std::strcmp(f, stockFace) == 0;
    created = true;
    return true;
}

void Font_UIA::release()
{
    if (!created)
        return;
    releaseUsers();
    created = false;
    stock = false;
}

bool Font_UIA::createDefault()
{
    if (defaultFont)
        return false;
    auto font = std::make_unique<Font_UIA>();
    FontDescription_UIA description;
    description.face = stockFace;
    if (!font->create(description))
        return false;
    // Handed over only once create succeeded; until then the unique_ptr frees it.
    defaultFont = font.release();
    return true;
}

void Font_UIA::releaseDefault()
{
    if (defaultFont)
        defaultFont->release();
    delete defaultFont;
    defaultFont = nullptr;
}

Font_UIA* Font_UIA::getDefault()
{
    return defaultFont;
}
