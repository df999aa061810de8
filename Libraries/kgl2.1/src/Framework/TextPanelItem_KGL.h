#pragma once

#include "Framework/PanelItem_KGL.h"
#include "Framework/TextItem_KGL.h"

#include <cstdint>

class FontManager_KGL;
class PictureManager_KGL;

// A background with a text inside four margins: the look of labels,
// switches and the other controls that show a caption.
//
// Stream data: u32 version (2), the background's data, the text's data,
// then i32 left, right, top and bottom margins. Version 1 has no margins
// (they stay as they are); other versions read nothing more. Margins beyond
// the usable coordinates (RectTools_KGL::coordinateLimit) are kept to them.
class TextPanelItem_KGL : public PanelItem_KGL, public TextItem_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 2;

    TextPanelItem_KGL() = default;
    ~TextPanelItem_KGL() override = default;

    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;

    // Attaches (or releases) both the background picture and the font; true
    // only when both attach.
    bool attach(PictureManager_KGL* pictures, FontManager_KGL* fonts, bool flag);
    void release(PictureManager_KGL* pictures, FontManager_KGL* fonts);

    // The background over rect (frame, limited to updateRect), then the text
    // inside the margins unless they leave a negative width or height.
    void draw(Picture_UIA& target, const Rect& rect, std::uint32_t frame, const Rect& updateRect, const char* override,
              bool alternative) const;

    // Font height (8 without a font) plus the top and bottom margins.
    std::int32_t preferredHeight() const;

    std::int32_t getMarginLeft() const { return marginLeft; }
    std::int32_t getMarginRight() const { return marginRight; }
    std::int32_t getMarginTop() const { return marginTop; }
    std::int32_t getMarginBottom() const { return marginBottom; }
    void setMarginLeft(std::int32_t v) { marginLeft = v; }
    void setMarginRight(std::int32_t v) { marginRight = v; }
    void setMarginTop(std::int32_t v) { marginTop = v; }
    void setMarginBottom(std::int32_t v) { marginBottom = v; }

private:
    std::int32_t marginLeft = 1;
    std::int32_t marginRight = 1;
    std::int32_t marginTop = 1;
    std::int32_t marginBottom = 1;
};
