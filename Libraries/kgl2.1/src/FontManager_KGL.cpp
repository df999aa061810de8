/*
 * Turns an id into a font: the record is opened and read first, then the font gets its pictures
 * from the picture manager. The caller owns the result; a failure before the pictures gives null.
 */
#include "FontManager_KGL.h"

#include "Allocators/TryNew_GP.h"
#include "Font_KGL.h"
#include "ResourceManager_KGL.h"

#include <memory>

FontManager_KGL::FontManager_KGL(PictureManager_KGL* pictures)
    : pictureManager(pictures)
{
}

FontManager_KGL::~FontManager_KGL() = default;

FontHolder* FontManager_KGL::createHolder()
{
    return tryNew_GP<FontHolder>();
}

Font_KGL* FontManager_KGL::loadObject(FontHolder&, std::uint32_t id)
{
    if (!pictureManager)
        return nullptr;
    std::unique_ptr<Font_KGL> font(tryNew_GP<Font_KGL>());
    if (!font)
        return nullptr;
    {
        // The inner scope ends the record's stream before pictures are loaded; an early return
        // deletes the font too.
        std::unique_ptr<Stream_GP> stream(openResource(id, objectType));
        if (!stream || !font->read(*stream))
            return nullptr;
    }
    // A font whose pictures are missing is still handed out: it measures 0
    // and draws nothing.
    font->attach(pictureManager);
    return font.release();
}

Stream_GP* FontManager_KGL::openResource(std::uint32_t id, const char* type)
{
    return ResourceManager_KGL::openModuleResource(id, type);
}
