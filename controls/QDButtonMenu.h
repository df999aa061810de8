#pragma once

#include <cstdint>

#include "Controls/ButtonMenu_KGL.h"
#include "controls/QDSibrantControl.h"

class SibrantForm;

// A menu button of a panel bound to a parameter (modes, band counts, effect
// types): the toolkit menu button of its placeholder, with the help line.
// Unlike the other bound controls it fills the help line also while it is
// hidden.
class QDButtonMenu : public ButtonMenu_KGL, public QDSibrantControl
{
public:
    // Replaces the "ButtonMenu" placeholder with that id (see
    // QDPlaceholder.h); a null name shows "????", a null help "no help
    // available".
    static QDButtonMenu* create(SibrantForm* form, std::uint32_t id, const char* name, const char* help);

    QDButtonMenu();
    ~QDButtonMenu() override;

    bool handleMessage(std::uint32_t message, void* data) override;
};
