/*
 * Stores the id that a control is given once, at construction.
 */
#include "Controls/Control_UIA.h"

Control_UIA::Control_UIA(std::int32_t id)
    : id(id)
{
}

Control_UIA::~Control_UIA() = default;
