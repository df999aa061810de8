#pragma once

#include "Detail/ResourceMapManager_KGL.h"
#include "PictureHolder.h"

class Picture_UIA;

// The pictures of the module: "PICTURE" resources (TGA images) listed with
// their properties in a "PM" map.
class PictureManager_KGL : public ResourceMapManager_KGL<Picture_UIA, PictureHolder>
{
public:
    static constexpr const char* mapType = "PM";
    static constexpr const char* objectType = "PICTURE";

    PictureManager_KGL() = default;
    ~PictureManager_KGL() override = default;

    PictureHolder* createHolder() override;
    // Reads the image; its hasAlpha is taken from the file only when the map
    // gave the id no properties.
    Picture_UIA* loadObject(PictureHolder& holder, std::uint32_t id) override;
    const char* mapResourceType() const override { return mapType; }

protected:
    Stream_GP* openResource(std::uint32_t id, const char* type) override;
};
