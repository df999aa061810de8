#pragma once

#include <cstdint>

class FontManager_KGL;
class PictureManager_KGL;
class Stream_GP;

// The resource set a form is given: a picture manager and a font manager
// (owned), loaded from a "PM" and an "FM" map. Owners call close before the
// set is destroyed.
class ResourceManager_KGL
{
public:
    ResourceManager_KGL() = default;
    // Does not close.
    virtual ~ResourceManager_KGL() = default;
    ResourceManager_KGL(const ResourceManager_KGL&) = delete;
    ResourceManager_KGL& operator=(const ResourceManager_KGL&) = delete;

    // A stream over the module's resource with byte order 1, or null; the
    // caller deletes it.
    virtual Stream_GP* openResource(std::uint32_t id, const char* type);
    // Already open: true without reloading. Any failure deletes whatever was
    // made and answers false.
    virtual bool open(std::uint32_t pictureMapId, std::uint32_t fontMapId);
    virtual void close();
    virtual PictureManager_KGL* createPictureManager();
    virtual FontManager_KGL* createFontManager(PictureManager_KGL* pictures);

    bool isOpen() const { return opened; }
    PictureManager_KGL* getPictureManager() const { return pictureManager; }
    FontManager_KGL* getFontManager() const { return fontManager; }

    // The resource opener of the application module (byte order 1); without
    // a module the compiled-in table is read directly.
    static Stream_GP* openModuleResource(std::uint32_t id, const char* type);

private:
    bool opened = false;
    PictureManager_KGL* pictureManager = nullptr;
    FontManager_KGL* fontManager = nullptr;
};
