/*
 * Builds and tears down the pair of managers behind a resource set and opens the streams they read
 * from. Opening makes and loads the picture manager first, since the font manager is constructed
 * with a pointer to it; closing runs in the opposite order. The opened flag guards both
 * directions, so a repeated open or close does nothing.
 */
#include "ResourceManager_KGL.h"

#include "Allocators/TryNew_GP.h"
#include "App/AppModule_UIA.h"
#include "FontManager_KGL.h"
#include "PictureManager_KGL.h"
#include "Streams/ResourceStream_GP.h"

#include <memory>

Stream_GP* ResourceManager_KGL::openModuleResource(std::uint32_t id, const char* type)
{
    if (const AppModule_UIA* module = AppModule_UIA::getInstance())
        return module->openResource(id, type, Stream_GP::kLittleEndian);
    // Resource ids are 16 bits wide; a larger id is not cut down to another one.
    if (!type || id > 0xFFFFu)
        return nullptr;
    // The stream is held by a unique_ptr until it is open and configured, so each early return
    // frees it.
    std::unique_ptr<ResourceStream_GP> stream(tryNew_GP<ResourceStream_GP>());
    if (!stream || !stream->open(nullptr, static_cast<std::uint16_t>(id), type))
        return nullptr;
    stream->setByteOrder(Stream_GP::kLittleEndian);
    return stream.release();
}

Stream_GP* ResourceManager_KGL::openResource(std::uint32_t id, const char* type)
{
    return openModuleResource(id, type);
}

bool ResourceManager_KGL::open(std::uint32_t pictureMapId, std::uint32_t fontMapId)
{
    if (opened)
        return true;
    pictureManager = createPictureManager();
    // If the font map fails after the pictures have loaded, both managers are deleted and both
    // pointers are null again, so a later open starts from nothing.
    if (pictureManager && pictureManager->load(pictureMapId))
    {
        fontManager = createFontManager(pictureManager);
        if (fontManager && fontManager->load(fontMapId))
        {
            opened = true;
            return true;
        }
    }
    opened = true; // lets close delete whatever was made
    close();
    return false;
}

void ResourceManager_KGL::close()
{
    if (!opened)
        return;
    // Fonts first: they hand their glyph pictures back to the picture manager.
    if (fontManager)
    {
        // Cleared while the picture manager still exists, because the fonts' pictures go back to
        // it.
        fontManager->clear();
        delete fontManager;
        fontManager = nullptr;
    }
    if (pictureManager)
    {
        pictureManager->clear();
        delete pictureManager;
        pictureManager = nullptr;
    }
    opened = false;
}

PictureManager_KGL* ResourceManager_KGL::createPictureManager()
{
    return tryNew_GP<PictureManager_KGL>();
}

FontManager_KGL* ResourceManager_KGL::createFontManager(PictureManager_KGL* pictures)
{
    return tryNew_GP<FontManager_KGL>(pictures);
}
