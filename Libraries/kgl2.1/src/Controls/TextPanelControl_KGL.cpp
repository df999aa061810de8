/*
 * Forwards text, font, alignment, background and margin settings to one text panel item and keeps
 * the control's rect and its image on screen in step with it. A setter asks the item to store the
 * value; where the item answers that something changed, appearanceChanged refits the rect and
 * invalidates. The picture and font managers come from the owning form, so without an owner the
 * setters pass null for them, and attachOwner attaches the item and refits later.
 */
#include "Controls/TextPanelControl_KGL.h"

#include "Detail/TextPanelLook_KGL.h"
#include "Framework/ControlOwner_KGL.h"

namespace {

// Margins are pixels; a value beyond the i32 range can only come from a
// caller's error and is kept at the range's end.
std::int32_t toMargin(std::uint32_t pixels)
{
    // Cast directly, 0x80000000 would turn negative; here it becomes 0x7FFFFFFF, while 12 stays
    // 12.
    return pixels > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(pixels);
}

} // namespace

TextPanelControl_KGL::TextPanelControl_KGL(std::uint32_t backgroundMode)
{
    // Goes to the item directly, not through setBackgroundMode, whose virtual appearanceChanged
    // could not reach a derived override during construction.
    panel.setMode(backgroundMode);
}

// Like the control base, the destructor hands nothing back: the form detaches
// a control before it deletes it.
TextPanelControl_KGL::~TextPanelControl_KGL() = default;

void TextPanelControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    attachTextPanelItem(panel);
    appearanceChanged();
}

void TextPanelControl_KGL::detachOwner()
{
    // The item is detached while the control still has its owner, the reverse of the order in
    // attachOwner.
    detachTextPanelItem(panel);
    Control_KGL::detachOwner();
}

bool TextPanelControl_KGL::readTextPanel(Stream_GP& stream, TextPanelItem_KGL& into) const
{
    copyTextPanelLook(into, panel, nullptr, nullptr);
    return into.read(stream);
}

void TextPanelControl_KGL::adoptTextPanel(const TextPanelItem_KGL& from)
{
    // readTextPanel copies without managers, whereas this copy passes the form's, or null while no
    // form owns the control.
    ControlOwner_KGL* form = getOwner();
    copyTextPanelLook(panel, from, form ? form->getPictureManager() : nullptr, form ? form->getFontManager() : nullptr);
}

void TextPanelControl_KGL::appearanceChanged()
{
    refitToBackground();
    invalidate(0);
}

void TextPanelControl_KGL::refitToBackground()
{
    // The item adjusts a copy of the rect, and setRect then applies the result even when nothing
    // moved.
    Rect r = getRect();
    panel.adjustRect(r);
    setRect(r);
}

bool TextPanelControl_KGL::setText(const char* text)
{
    if (!panel.setText(text))
        return false;
    appearanceChanged();
    return true;
}

bool TextPanelControl_KGL::setTextString(const std::string& text)
{
    if (!panel.setText(text))
        return false;
    appearanceChanged();
    return true;
}

void TextPanelControl_KGL::setFontId(std::uint32_t fontId)
{
    ControlOwner_KGL* form = getOwner();
    if (panel.setFontId(fontId, form ? form->getFontManager() : nullptr, true))
        appearanceChanged();
}

void TextPanelControl_KGL::setTextAlignH(std::uint32_t align)
{
    if (panel.setHorizontalAlignment(align))
        appearanceChanged();
}

void TextPanelControl_KGL::setTextAlignV(std::uint32_t align)
{
    if (panel.setVerticalAlignment(align))
        appearanceChanged();
}

void TextPanelControl_KGL::setBackgroundMode(std::uint32_t mode)
{
    if (panel.setMode(mode))
        appearanceChanged();
}

void TextPanelControl_KGL::setBackgroundPicture(std::uint32_t pictureId)
{
    ControlOwner_KGL* form = getOwner();
    if (panel.setPictureId(pictureId, form ? form->getPictureManager() : nullptr, true))
        appearanceChanged();
}

void TextPanelControl_KGL::setBackgroundColour(std::uint32_t argb)
{
    if (panel.setColour(argb))
        appearanceChanged();
}

void TextPanelControl_KGL::setMargin(void (TextPanelItem_KGL::*set)(std::int32_t), std::uint32_t pixels)
{
    (panel.*set)(toMargin(pixels));
    // No change test here: storing the same margin again still refits and redraws.
    appearanceChanged();
}

void TextPanelControl_KGL::setTextMarginTop(std::uint32_t pixels)
{
    setMargin(&TextPanelItem_KGL::setMarginTop, pixels);
}

void TextPanelControl_KGL::setTextMarginBottom(std::uint32_t pixels)
{
    setMargin(&TextPanelItem_KGL::setMarginBottom, pixels);
}

void TextPanelControl_KGL::setTextMarginLeft(std::uint32_t pixels)
{
    setMargin(&TextPanelItem_KGL::setMarginLeft, pixels);
}

void TextPanelControl_KGL::setTextMarginRight(std::uint32_t pixels)
{
    setMargin(&TextPanelItem_KGL::setMarginRight, pixels);
}
