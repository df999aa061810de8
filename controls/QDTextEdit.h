#pragma once

#include <cstdint>

#include "Controls/TextEditControl_KGL.h"
#include "controls/QDSibrantControl.h"

class SibrantForm;

// A text field of a panel (the preset name): the toolkit text edit of its
// placeholder; while it is shown, entering and moving over it fill the help
// line, leaving empties it.
class QDTextEdit : public TextEditControl_KGL, public QDSibrantControl
{
public:
    // Replaces the "TextEdit" placeholder with that id (see
    // QDPlaceholder.h); a null name shows "????", a null help "no help
    // available". The multi-line mode, which the form data does not hold,
    // is taken over too.
    static QDTextEdit* create(SibrantForm* form, std::uint32_t id, const char* name, const char* help);

    QDTextEdit();
    ~QDTextEdit() override;

    bool handleMessage(std::uint32_t message, void* data) override;
};
