/*
 * Builds a placeholder panel from the form resource given at construction, ignoring the id passed
 * to create, and writes its title.
 */
#include "forms/Sibrant/PanelStandIn.h"

#include "Controls/LabelControl_KGL.h"

PanelStandIn::PanelStandIn(std::int32_t resource, const char* panelTitle)
    : formResource(resource), title(panelTitle)
{
}

bool PanelStandIn::create(std::int32_t)
{
    if (!build(formResource))
        return false;
    // A form without this label still counts as created; only a failed build returns false.
    if (auto* label = dynamic_cast<LabelControl_KGL*>(getControl(titleControl)))
        label->setText(title.c_str());
    return true;
}
