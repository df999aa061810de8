/*
 * Swaps a placeholder for a text edit, carrying its scroll-bar mode across, and follows the
 * pointer for the help line.
 */
#include "controls/QDTextEdit.h"

#include "controls/QDPlaceholder.h"

QDTextEdit* QDTextEdit::create(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
{
    // Read before the swap, while the id still finds the placeholder; a null form or another
    // control type counts as single-line.
    const auto* placeholder = form ? dynamic_cast<const TextEditControl_KGL*>(form->getControl(id)) : nullptr;
    const bool multiLine = placeholder && placeholder->getScrollBarsEnabled();
    QDTextEdit* control = QDPlaceholder::replaceNamed<QDTextEdit, TextEditControl_KGL>(form, id, name, help);
    if (control)
        control->setScrollBarsEnabled(multiLine);
    return control;
}

QDTextEdit::QDTextEdit() = default;

QDTextEdit::~QDTextEdit() = default;

bool QDTextEdit::handleMessage(std::uint32_t message, void* data)
{
    if (isVisible())
        followPointer(message, data);
    return TextEditControl_KGL::handleMessage(message, data);
}
