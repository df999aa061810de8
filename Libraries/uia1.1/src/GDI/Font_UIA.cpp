#include "GDI/Font_UIA.h"

#include <cstring>
#include <memory>

namespace {

const char* const stockFace = "ANSI Var";

std::unique_ptr<Font_UIA> defaultFont;

} // namespace

bool Font_UIA::create(const FontDescription_UIA& d)
{
    if (created)
        return false;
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
    defaultFont = std::move(font);
    return true;
}

void Font_UIA::releaseDefault()
{
    if (defaultFont)
        defaultFont->release();
    defaultFont.reset();
}

Font_UIA* Font_UIA::getDefault()
{
    return defaultFont.get();
}
