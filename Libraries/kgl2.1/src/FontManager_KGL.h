#pragma once

#include "Detail/ResourceMapManager_KGL.h"
#include "FontHolder.h"

class Font_KGL;
class PictureManager_KGL;

// The fonts of the module: "FNT" records listed in an "FM" map. Each font
// takes its glyph pictures from the picture manager given at construction
// (not owned).
class FontManager_KGL : public ResourceMapManager_KGL<Font_KGL, FontHolder>
{
public:
    static constexpr const char* mapType = "FM";
    static constexpr const char* objectType = "FNT";

    explicit FontManager_KGL(PictureManager_KGL* pictures);
    ~FontManager_KGL() override;

    FontHolder* createHolder() override;
    Font_KGL* loadObject(FontHolder& holder, std::uint32_t id) override;
    const char* mapResourceType() const override { return mapType; }

    PictureManager_KGL* getPictureManager() const { return pictureManager; }

protected:
    Stream_GP* openResource(std::uint32_t id, const char* type) override;

private:
    PictureManager_KGL* pictureManager;
};
