#pragma once

#include "Control_KGL.h"
#include "Framework/TextPanelItem_KGL.h"

#include <cstdint>
#include <string>

// The part that the label, the switch and the value edit share: a text
// panel item (background colour or picture, a caption in a picture font
// with its alignment and four margins) and the setters and getters of its
// look. Every setter that changes the look lets the control refit itself
// and redraw (appearanceChanged); the margin setters store unconditionally.
class TextPanelControl_KGL : public Control_KGL
{
public:
    ~TextPanelControl_KGL() override;

    // Fetches the background picture and the font, then refits.
    void attachOwner(ControlOwner_KGL* form) override;
    // Gives the picture and the font back.
    void detachOwner() override;

    // Both answer whether the text changed.
    bool setText(const char* text);
    bool setTextString(const std::string& text);
    void setFontId(std::uint32_t fontId);
    // 0 left (top), 1 centre, 2 right (bottom).
    void setTextAlignH(std::uint32_t align);
    void setTextAlignV(std::uint32_t align);
    // 0 none, 1 colour, 2 picture, 3 framed picture.
    void setBackgroundMode(std::uint32_t mode);
    void setBackgroundPicture(std::uint32_t pictureId);
    void setBackgroundColour(std::uint32_t argb);
    void setTextMarginTop(std::uint32_t pixels);
    void setTextMarginBottom(std::uint32_t pixels);
    void setTextMarginLeft(std::uint32_t pixels);
    void setTextMarginRight(std::uint32_t pixels);

    const std::string& getText() const { return panel.getText(); }
    std::uint32_t getFontId() const { return panel.getFontId(); }
    std::uint32_t getTextAlignH() const { return panel.getHorizontalAlignment(); }
    std::uint32_t getTextAlignV() const { return panel.getVerticalAlignment(); }
    std::uint32_t getBackgroundMode() const { return panel.getMode(); }
    std::uint32_t getBackgroundPicture() const { return panel.getPictureId(); }
    std::uint32_t getBackgroundColour() const { return panel.getColour(); }
    std::int32_t getTextMarginTop() const { return panel.getMarginTop(); }
    std::int32_t getTextMarginBottom() const { return panel.getMarginBottom(); }
    std::int32_t getTextMarginLeft() const { return panel.getMarginLeft(); }
    std::int32_t getTextMarginRight() const { return panel.getMarginRight(); }

    const TextPanelItem_KGL& getTextPanel() const { return panel; }

protected:
    // The look starts as the text panel item's defaults with the given
    // background mode: the label and the switch start on their grey colour,
    // the value edit with no background.
    explicit TextPanelControl_KGL(std::uint32_t backgroundMode);

    // After a change of the look: the rect takes the size of one frame of a
    // picture background, and the control is invalidated.
    virtual void appearanceChanged();
    // The rect after the background's picture rule (unchanged without one).
    void refitToBackground();
    // Reads a text panel item's data without touching the control's own:
    // into holds a copy of the current look first, so that a record that
    // reads nothing keeps it. adoptTextPanel then takes a whole record over.
    bool readTextPanel(Stream_GP& stream, TextPanelItem_KGL& into) const;
    void adoptTextPanel(const TextPanelItem_KGL& from);

    TextPanelItem_KGL panel;

private:
    // Margins are stored whatever they were, then the look is refitted.
    void setMargin(void (TextPanelItem_KGL::*set)(std::int32_t), std::uint32_t pixels);
};
