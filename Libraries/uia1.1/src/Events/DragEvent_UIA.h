#pragma once

#include <cstdint>

class EventTarget_UIA;

// Record of the in-window drag messages 1300 (drag over) and 1301 (drop);
// 1302 to 1304 carry the first three fields only. x and y are client
// coordinates of the window under the pointer (a form container turns them
// into form coordinates before a form sees them). The handler that accepts
// the drag sets acceptor, and may set cursor to choose the pointer's look.
struct DragEvent
{
    std::uint32_t dataType = 0;
    void* payload = nullptr;
    std::uint8_t flag = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    EventTarget_UIA* acceptor = nullptr;
    const void* cursor = nullptr;
};
