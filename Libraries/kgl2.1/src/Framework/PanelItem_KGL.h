#pragma once

#include "Events/Geometry_UIA.h"
#include "Framework/ResourceRef.h"

#include <cstdint>

class Picture_UIA;
class PictureManager_KGL;
class Stream_GP;

// The background of a form or a control: nothing, a colour, one frame of a
// picture, or a picture framed over any size (its borders drawn once, its
// centre repeated).
//
// Stream data: u32 version (1), u32 mode, u32 colour, u32 reference version
// (1), u32 picture id. The version words are not looked at when read.
class PanelItem_KGL
{
public:
    static constexpr std::uint32_t modeNone = 0;
    static constexpr std::uint32_t modeColour = 1;
    static constexpr std::uint32_t modePicture = 2;
    static constexpr std::uint32_t modeFramedPicture = 3;
    static constexpr std::uint32_t defaultColour = 0xFFB0B0B0u;

    PanelItem_KGL() = default;
    virtual ~PanelItem_KGL() = default;
    PanelItem_KGL(const PanelItem_KGL&) = delete;
    PanelItem_KGL& operator=(const PanelItem_KGL&) = delete;

    // Both answer whether the stream is still good; a short record changes
    // nothing.
    virtual bool read(Stream_GP& stream);
    virtual bool write(Stream_GP& stream);

    // Each answers whether the value changed.
    bool setMode(std::uint32_t newMode);
    bool setColour(std::uint32_t newColour);
    // Replaces the picture through the manager (null: only the id changes);
    // answers whether the id changed.
    bool setPictureId(std::uint32_t id, PictureManager_KGL* manager, bool flag);

    bool attach(PictureManager_KGL* manager, bool flag);
    void release(PictureManager_KGL* manager);

    // A picture background gives the rect the size of one picture frame;
    // a framed one does so only along the axes its picture is not tiled in.
    void adjustRect(Rect& r) const;
    // Draws frame of the background over itemRect, touching only updateRect.
    void draw(Picture_UIA& target, const Rect& itemRect, std::uint32_t frame, const Rect& updateRect) const;

    std::uint32_t getMode() const { return mode; }
    std::uint32_t getColour() const { return colour; }
    std::uint32_t getPictureId() const { return picture.getId(); }
    Picture_UIA* getPicture() const { return picture.get(); }
    bool isPictureLoaded() const { return picture.isLoaded(); }

private:
    PictureRef picture;
    std::uint32_t mode = modeNone;
    std::uint32_t colour = defaultColour;
};
