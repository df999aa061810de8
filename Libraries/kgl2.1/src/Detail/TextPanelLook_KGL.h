#pragma once

#include "Framework/TextPanelItem_KGL.h"

class FontManager_KGL;
class PictureManager_KGL;

// Every setting of one text panel item into another: background, font,
// alignment, text and margins. The picture and the font are replaced through
// the managers given; with null managers only the ids are taken (an attached
// item then swaps what it held at its next attachment).
inline void copyTextPanelLook(TextPanelItem_KGL& to, const TextPanelItem_KGL& from, PictureManager_KGL* pictures,
                              FontManager_KGL* fonts)
{
    to.setMode(from.getMode());
    to.setColour(from.getColour());
    to.setPictureId(from.getPictureId(), pictures, true);
    to.setFontId(from.getFontId(), fonts, true);
    to.setHorizontalAlignment(from.getHorizontalAlignment());
    to.setVerticalAlignment(from.getVerticalAlignment());
    to.setText(from.getText());
    to.setMarginLeft(from.getMarginLeft());
    to.setMarginRight(from.getMarginRight());
    to.setMarginTop(from.getMarginTop());
    to.setMarginBottom(from.getMarginBottom());
}
