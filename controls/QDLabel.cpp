/*
 * Feeds pointer messages to the help line while the label is visible, then hands every message on
 * to the toolkit label, hidden or not.
 */
#include "controls/QDLabel.h"

#include "controls/QDPlaceholder.h"

QDLabel* QDLabel::create(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
{
    return QDPlaceholder::replaceNamed<QDLabel, LabelControl_KGL>(form, id, name, help);
}

QDLabel::QDLabel() = default;

QDLabel::~QDLabel() = default;

bool QDLabel::handleMessage(std::uint32_t message, void* data)
{
    if (isVisible())
        followPointer(message, data);
    return LabelControl_KGL::handleMessage(message, data);
}
