#pragma once

#include <cstdint>

#include "Controls/LabelControl_KGL.h"
#include "controls/QDSibrantControl.h"

class SibrantForm;

// A label of a panel that explains itself in the help line (the latency and
// CPU read-outs): the toolkit label of its placeholder; while it is shown,
// entering and moving over it fill the help line, leaving empties it.
class QDLabel : public LabelControl_KGL, public QDSibrantControl
{
public:
    // Replaces the "Label" placeholder with that id (see QDPlaceholder.h); a
    // null name shows "????", a null help "no help available".
    static QDLabel* create(SibrantForm* form, std::uint32_t id, const char* name, const char* help);

    QDLabel();
    ~QDLabel() override;

    bool handleMessage(std::uint32_t message, void* data) override;
};
