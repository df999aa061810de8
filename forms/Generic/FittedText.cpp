/*
 * Shortens a text from its start until it fits a control's inner width, measured in the control's
 * own font, and sets the result as the control's text.
 */
#include "forms/Generic/FittedText.h"

#include "Controls/TextPanelControl_KGL.h"
#include "Font_KGL.h"

namespace {

constexpr const char* ellipsis = "...";

} // namespace

std::string fitTextToControl(const TextPanelControl_KGL& control, const std::string& text)
{
    const Font_KGL* font = control.getTextPanel().getFont();
    if (!font)
        return text;
    const std::int32_t room =
        control.getWidth() - control.getTextMarginLeft() - control.getTextMarginRight();
    std::int32_t width = font->textWidth(text.c_str(), -1);
    if (width <= room)
        return text;
    // With room 100 and an ellipsis 12 wide, 88 stays for the tail: a text 130 wide drops leading
    // characters until 42 or more of its width is gone.
    const std::int32_t left = room - font->textWidth(ellipsis, -1);
    // The shortest cut that fits: characters go one by one from the start.
    for (std::size_t start = 0; start < text.size(); ++start) {
        width -= font->textWidth(text.c_str() + start, 1);
        if (width <= left)
            return ellipsis + text.substr(start + 1);
    }
    return ellipsis;
}

void showFittedText(TextPanelControl_KGL& control, const std::string& text)
{
    control.setTextString(fitTextToControl(control, text));
}
