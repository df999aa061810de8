/*
 * Swaps a placeholder for a value edit whose messages pass through the help-line tracking, while
 * visible, and then to the toolkit field, which decides the result.
 */
#include "controls/QDValueEdit.h"

#include "controls/QDPlaceholder.h"

QDValueEdit* QDValueEdit::create(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
{
    return QDPlaceholder::replaceNamed<QDValueEdit, ValueEditControl_KGL>(form, id, name, help);
}

QDValueEdit::QDValueEdit() = default;

QDValueEdit::~QDValueEdit() = default;

bool QDValueEdit::handleMessage(std::uint32_t message, void* data)
{
    if (isVisible())
        followPointer(message, data);
    return ValueEditControl_KGL::handleMessage(message, data);
}
