#pragma once

#include <cstdint>

class QDSibrantControl;

// The help line's share of a bound display's messages: the pointer entering
// the control fills the help line, leaving it empties it. Answers whether
// the message was one of the two; the control's own handling follows.
bool routeHelpLine(QDSibrantControl& binding, std::uint32_t message, void* data);
