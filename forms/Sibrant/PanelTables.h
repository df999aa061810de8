#pragma once

#include <array>
#include <cstddef>

// Lookups in the panels' tables of constants (one row a control) and in the
// arrays of the controls made from them.
namespace PanelTables {

// The first row whose field equals value, -1 for none.
template <class Row, std::size_t N, class Field, class Value>
int rowOf(const Row (&rows)[N], Field Row::*field, const Value& value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].*field == value)
            return static_cast<int>(i);
    return -1;
}

// The control at slot, null for a slot outside the array.
template <class Control, std::size_t N>
Control* at(const std::array<Control*, N>& controls, int slot)
{
    return slot >= 0 && static_cast<std::size_t>(slot) < N ? controls[static_cast<std::size_t>(slot)] : nullptr;
}

} // namespace PanelTables
