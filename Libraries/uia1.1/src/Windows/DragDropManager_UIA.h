#pragma once

#include "Windows/WindowTypes_UIA.h"

#include <cstdint>

class EventTarget_UIA;
class WindowBase_UIA;
struct MouseEvent;

// What a drag carries and how it behaves; copied by startDrag.
struct DragDescription_UIA
{
    enum Kind : std::uint32_t {
        none = 0,
        buttonHeld = 1, // while a mouse button is held, without capture
        captured = 2,   // 2 and 3: the source window captures the mouse
        capturedAlt = 3
    };
    static constexpr std::uint32_t fileList = 0x8000; // dataType of a list of files

    std::uint32_t kind = none;
    std::uint32_t dataType = 0;
    WindowBase_UIA* source = nullptr;
    std::uint32_t unused1 = 0;
    EventTarget_UIA* notifyTarget = nullptr; // asked before the drop, told the end
    std::int32_t startX = 0;
    std::int32_t startY = 0;
    void* payload = nullptr;
    std::uint8_t deletePayload = 0; // the payload is a DragPayload_UIA the manager deletes
    std::uint32_t unused2[4] = {};
    HCURSOR dragCursor = nullptr;
    HCURSOR noDropCursor = nullptr;
};

// The base of payloads the manager may delete at the end of a drag.
class DragPayload_UIA
{
public:
    virtual ~DragPayload_UIA();
};

// Payload of 1300 and 1301; 1302, 1303 and 1304 carry the first three
// fields only.
struct DragEvent
{
    std::uint32_t dataType = 0;
    void* payload = nullptr;
    std::uint8_t flag = 0;
    std::int32_t x = 0; // client coordinates of the window under the pointer
    std::int32_t y = 0;
    EventTarget_UIA* acceptor = nullptr; // set by the handler that accepts
    HCURSOR cursor = nullptr;            // set by the acceptor; null: the drag cursor
};

// Runs one in-window drag at a time (process-wide). While a drag is active,
// the mouse events of library windows come here first (WindowImpl_UIA's
// dispatch): the window under the pointer is asked whether it accepts the
// data (1300), a window left is told so (1303), the drop is delivered (1302
// to the notify target, 1301 to the acceptor) and the end announced (1304).
class DragDropManager_UIA
{
public:
    static DragDropManager_UIA& getInstance();

    DragDropManager_UIA() = default;
    ~DragDropManager_UIA();
    DragDropManager_UIA(const DragDropManager_UIA&) = delete;
    DragDropManager_UIA& operator=(const DragDropManager_UIA&) = delete;

    void startDrag(const DragDescription_UIA& description);
    // Ends the drag (a cancel too): releases a capture, resets the cursor of
    // the last window under the pointer, deletes the payload when asked.
    void endDrag();
    // A mouse event of a library window while the drag is active.
    bool handleMouse(WindowBase_UIA* window, std::uint32_t message, const MouseEvent* event);
    bool dragOver(WindowBase_UIA* window, const MouseEvent* event);
    bool drop(WindowBase_UIA* window);
    bool notifyEnd(WindowBase_UIA* window);

    bool isActive() const { return active; }
    // A drag of kind 1 is active.
    bool isButtonDrag() const { return active && description.kind == DragDescription_UIA::buttonHeld; }
    const DragEvent& getEvent() const { return event; }

private:
    bool capturesSource() const;
    void showCursor(WindowBase_UIA* window, HCURSOR cursor);

    bool active = false;
    DragDescription_UIA description;
    DragEvent event;
    EventTarget_UIA* lastAcceptor = nullptr;
    WindowBase_UIA* cursorWindow = nullptr; // the window whose cursor was set last (not the source)
};
