#pragma once

#include <string>

class TextPanelControl_KGL;

// Long texts in the dialogs' one-line fields (folder paths, file names) keep
// their informative end: a text wider than the control's inner width loses
// characters at its start, "..." standing in for them. Without a font the
// text is shown whole.
std::string fitTextToControl(const TextPanelControl_KGL& control, const std::string& text);
// Shows the fitted text in the control.
void showFittedText(TextPanelControl_KGL& control, const std::string& text);
