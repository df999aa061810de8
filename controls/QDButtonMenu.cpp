/*
 * Puts a menu button in the place of a form's placeholder and passes each message to followPointer
 * before the toolkit button handles it.
 */
#include "controls/QDButtonMenu.h"

#include "controls/QDPlaceholder.h"

QDButtonMenu* QDButtonMenu::create(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
{
    return QDPlaceholder::replaceNamed<QDButtonMenu, ButtonMenu_KGL>(form, id, name, help);
}

QDButtonMenu::QDButtonMenu() = default;

QDButtonMenu::~QDButtonMenu() = default;

bool QDButtonMenu::handleMessage(std::uint32_t message, void* data)
{
    followPointer(message, data);
    return ButtonMenu_KGL::handleMessage(message, data);
}
