/*
 * Default answers for an owner without a size, window offset or overlay, which then need not
 * override these calls.
 */
#include "Framework/ControlOwner_KGL.h"

#include "Events/Geometry_UIA.h"

ControlOwner_KGL::~ControlOwner_KGL() = default;

void ControlOwner_KGL::getSize(Point& out) const
{
    out = Point{};
}

void ControlOwner_KGL::pointToWindow(Point&) {}

bool ControlOwner_KGL::showOverlayControl(Control_KGL*)
{
    return false;
}

bool ControlOwner_KGL::hideOverlay()
{
    return false;
}
