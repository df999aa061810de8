#pragma once

#include <cstdint>

#include "Controls/SwitchControl_KGL.h"
#include "controls/QDSibrantControl.h"

class SibrantForm;

// A switch of a panel bound to a parameter: the toolkit switch of its
// placeholder, with the help line. While the switch is shown, entering and
// moving over it show its name and help text (a switch has no value text
// and no MIDI line), leaving it empties the help line.
class QDSwitch : public SwitchControl_KGL, public QDSibrantControl
{
public:
    // Replaces the "Switch" placeholder with that id (see QDPlaceholder.h);
    // a null name shows "????", a null help "no help available".
    static QDSwitch* create(SibrantForm* form, std::uint32_t id, const char* name, const char* help);

    QDSwitch();
    ~QDSwitch() override;

    bool handleMessage(std::uint32_t message, void* data) override;

    // Only the name and the help text.
    void showInfo(void* event) override;
    void updateMidiInfo(void* event) override;
};
