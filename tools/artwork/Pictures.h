#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Picture_UIA;

namespace artwork {

class Canvas;

// What the drawing of a picture may need besides its canvas.
struct DrawContext
{
    std::string fontDirectory; // where the DejaVu fonts are
};

// One picture of the library: its id, the size of one frame, how its frames
// and borders are used (the picture map's properties) and how a frame is
// drawn.
struct PictureSpec
{
    std::uint32_t id = 0;
    const char* name = "";
    int frameWidth = 0;
    int frameHeight = 0;
    std::uint32_t frames = 1;
    std::uint32_t layout = 1; // 1 stacked, 2 side by side
    std::uint32_t tiles = 0;  // 1 tiled vertically, 2 horizontally
    int topBorder = 0;
    int bottomBorder = 0;
    int leftBorder = 0;
    int rightBorder = 0;
    std::function<void(Canvas&, int frame, const DrawContext&)> draw;
};

// The pictures of the instrument's forms and code, ids ascending.
const std::vector<PictureSpec>& pictureSpecs();

// Draws every frame of spec into a new picture and sets its properties;
// hasAlpha is set when any pixel is not opaque.
std::unique_ptr<Picture_UIA> renderPicture(const PictureSpec& spec, const DrawContext& context);

// Whether any pixel of the picture has an alpha other than 255.
bool hasTransparentPixels(const Picture_UIA& picture);

} // namespace artwork
