/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "Framework/ControlListener.h"

ControlListener::~ControlListener() = default;
