#pragma once

#include <cstdint>

#include "Controls/ValueEditControl_KGL.h"
#include "controls/QDSibrantControl.h"

class SibrantForm;

// A numeric field of a panel bound to a parameter (the tempo): the toolkit
// value edit of its placeholder; while it is shown, entering and moving over
// it fill the help line, leaving empties it.
class QDValueEdit : public ValueEditControl_KGL, public QDSibrantControl
{
public:
    // Replaces the "ValueEdit" placeholder with that id (see
    // QDPlaceholder.h); a null name shows "????", a null help "no help
    // available".
    static QDValueEdit* create(SibrantForm* form, std::uint32_t id, const char* name, const char* help);

    QDValueEdit();
    ~QDValueEdit() override;

    bool handleMessage(std::uint32_t message, void* data) override;
};
