/*
 * Takes one drag from startDrag to endDrag, driven by the mouse events of library windows.
 * handleMouse sends a move to dragOver, which asks the window for an acceptor and sets the cursor,
 * and a release through drop, notifyEnd and endDrag in that order. The event member links these
 * steps: dragOver leaves the acceptor and position in it, and drop delivers to that acceptor.
 * Handlers run in the middle of this and may end the drag themselves, so dragOver tests active
 * again after asking. The manager may delete the payload, but never a window or target.
 */
#include "Windows/DragDropManager_UIA.h"

#include "Events/Events_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowBase_UIA.h"
#include "Windows/WindowImpl_UIA.h"

DragPayload_UIA::~DragPayload_UIA() = default;

DragDropManager_UIA& DragDropManager_UIA::getInstance()
{
    static DragDropManager_UIA instance;
    return instance;
}

DragDropManager_UIA::~DragDropManager_UIA()
{
    if (active && description.deletePayload)
        delete static_cast<DragPayload_UIA*>(description.payload);
}

bool DragDropManager_UIA::capturesSource() const
{
    return description.kind == DragDescription_UIA::captured || description.kind == DragDescription_UIA::capturedAlt;
}

void DragDropManager_UIA::startDrag(const DragDescription_UIA& d)
{
    // Finishes the running drag while description still tells which capture to release and whether
    // to delete the payload.
    if (active)
        endDrag();
    description = d;
    active = true;
    // A drag of kind none becomes active as well, but it sets no cursor and handleMouse passes its
    // events by.
    if (description.kind != DragDescription_UIA::none)
    {
        if (!description.dragCursor)
            description.dragCursor = CursorManager_UIA::getHand();
        if (!description.noDropCursor)
            description.noDropCursor = CursorManager_UIA::getNo();
    }
    event = DragEvent{};
    event.dataType = description.dataType;
    event.payload = description.payload;
    event.x = description.startX;
    event.y = description.startY;
    lastAcceptor = nullptr;
    cursorWindow = nullptr;
    if (description.kind != DragDescription_UIA::none && description.source)
    {
        description.source->setCursor(description.dragCursor);
        if (capturesSource())
            description.source->setCapture();
    }
}

void DragDropManager_UIA::endDrag()
{
    if (!active)
        return;
    if (capturesSource() && description.source && description.source->getImplementation())
        description.source->releaseCapture();
    // Cleared before the calls below, so that an endDrag made from within them returns at once.
    active = false;
    if (cursorWindow)
        cursorWindow->resetCursor();
    cursorWindow = nullptr;
    lastAcceptor = nullptr;
    // Uses the payload of event, since the notify target may have exchanged it during drop.
    if (description.deletePayload)
        delete static_cast<DragPayload_UIA*>(event.payload);
    description = DragDescription_UIA{};
    event = DragEvent{};
}

bool DragDropManager_UIA::handleMouse(WindowBase_UIA* window, std::uint32_t message, const MouseEvent* mouse)
{
    if (!window || !active || description.kind == DragDescription_UIA::none || !mouse)
        return false;
    // While the source captures the mouse, events of other windows are left unhandled.
    if (capturesSource() && window != description.source)
        return false;
    if (message == EventNumber_UIA::mouseButton)
    {
        if (mouse->action == MouseAction_UIA::release)
        {
            // The order matters: notifyEnd still needs the source, the target and the event data
            // that endDrag clears.
            drop(window);
            notifyEnd(window);
            endDrag();
        }
        return true;
    }
    if (message == EventNumber_UIA::mouseMove)
        return dragOver(window, mouse);
    return false;
}

void DragDropManager_UIA::showCursor(WindowBase_UIA* window, HCURSOR cursor)
{
    if (window != description.source)
    {
        // Moving to another window puts the previous one's cursor back first.
        if (cursorWindow && cursorWindow != window)
            cursorWindow->resetCursor();
        cursorWindow = window;
    }
    window->setCursor(cursor);
}

bool DragDropManager_UIA::dragOver(WindowBase_UIA* window, const MouseEvent* mouse)
{
    if (description.kind == DragDescription_UIA::buttonHeld && getMouseButtonState() == 0)
    {
        // The button came up where no library window saw it.
        endDrag();
        return true;
    }
    event.x = mouse->x;
    event.y = mouse->y;
    // Cleared before each question, so a window whose handler does not set an acceptor counts as
    // refusing.
    event.acceptor = nullptr;
    event.cursor = nullptr;
    const bool answer = window->send(EventNumber_UIA::dragOver, &event);
    if (!active)
        return answer; // the handler ended the drag
    // Moving on within one acceptor sends nothing; going from one acceptor to another, or to none,
    // sends the old one a single dragLeave.
    if (lastAcceptor && lastAcceptor != event.acceptor)
    {
        DragEvent left{event.dataType, event.payload, event.flag};
        lastAcceptor->send(EventNumber_UIA::dragLeave, &left);
    }
    lastAcceptor = event.acceptor;
    if (event.acceptor)
        showCursor(window, event.cursor ? event.cursor : description.dragCursor);
    else
        showCursor(window, description.noDropCursor);
    return answer;
}

bool DragDropManager_UIA::drop(WindowBase_UIA* window)
{
    if (!event.acceptor)
        return false;
    if (description.notifyTarget)
    {
        // The target gets a copy, from which only payload and flag are taken back.
        DragEvent before{event.dataType, event.payload, event.flag};
        description.notifyTarget->send(EventNumber_UIA::dragBeforeDrop, &before);
        event.payload = before.payload;
        event.flag = before.flag;
    }
    if (window)
        showCursor(window, CursorManager_UIA::getWait());
    if (capturesSource() && description.source)
        description.source->releaseCapture();
    event.acceptor->send(EventNumber_UIA::dragDrop, &event);
    return true;
}

bool DragDropManager_UIA::notifyEnd(WindowBase_UIA* window)
{
    DragEvent end{event.dataType, event.payload, event.flag};
    if (window)
        window->send(EventNumber_UIA::dragEnd, &end);
    // The comparisons here and below keep each object to one dragEnd: if window is also the source
    // and the notify target is a third object, two are sent.
    if (description.source && description.source != window)
        description.source->send(EventNumber_UIA::dragEnd, &end);
    if (description.notifyTarget && description.notifyTarget != window
        && description.notifyTarget != description.source)
        description.notifyTarget->send(EventNumber_UIA::dragEnd, &end);
    return true;
}
