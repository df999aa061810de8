/*
 * Passes window operations on to the platform implementation while one is bound, and otherwise
 * does nothing or answers a neutral default. The implementation's constructor sets the pointer and
 * its releaseOwner clears it, so the pointer can become null during the life of this object and is
 * tested again on every call.
 */
#include "Windows/WindowBase_UIA.h"

#include "Windows/WindowImpl_UIA.h"

WindowBase_UIA::~WindowBase_UIA()
{
    // An implementation that lets go of its owner during this call clears the field itself, so the
    // field is read again afterwards.
    destroy();
    // An implementation that outlives its system window (this object was
    // deleted from inside one of the window's own events) must not reach back
    // into this object.
    if (implementation)
        implementation->owner = nullptr;
    implementation = nullptr;
}

void WindowBase_UIA::setCursor(HCURSOR cursor)
{
    if (implementation)
        implementation->setCursor(cursor);
}

void WindowBase_UIA::resetCursor()
{
    if (implementation)
        implementation->resetCursor();
}

void WindowBase_UIA::destroy()
{
    if (implementation)
        implementation->destroy();
}

HWND WindowBase_UIA::getHWND() const
{
    return implementation ? implementation->getHWND() : 0;
}

void WindowBase_UIA::invalidateAll()
{
    if (implementation)
        implementation->invalidateAll();
}

void WindowBase_UIA::invalidateRect(const Rect& rect)
{
    if (implementation)
        implementation->invalidateRect(rect);
}

bool WindowBase_UIA::getUpdateRect(Rect* out) const
{
    if (implementation)
        return implementation->getUpdateRect(out);
    // The caller's rectangle is written here too, so it holds no stale area when the answer is
    // false.
    if (out)
        *out = Rect{};
    return false;
}

void WindowBase_UIA::getRect(Rect* out, bool client) const
{
    if (!out)
        return;
    if (implementation)
        implementation->getRect(out, client);
    else
        *out = Rect{};
}

void WindowBase_UIA::getPosition(Point* out, bool client) const
{
    // The fallback is (-1, -1) and not zeros as in getRect and getSize, so a missing window does
    // not look like one at the origin.
    if (!out)
        return;
    if (implementation)
        implementation->getPosition(out, client);
    else
        *out = Point{-1, -1};
}

void WindowBase_UIA::getSize(Size* out, bool client) const
{
    if (!out)
        return;
    if (implementation)
        implementation->getSize(out, client);
    else
        *out = Size{};
}

void WindowBase_UIA::setSize(const Size& size, bool client)
{
    if (implementation)
        implementation->setSize(size, client);
}

void WindowBase_UIA::clientToScreen(Point& point) const
{
    if (implementation)
        implementation->clientToScreen(point);
}

void WindowBase_UIA::clientToScreenRect(Rect& rect) const
{
    if (implementation)
        implementation->clientToScreenRect(rect);
}

void WindowBase_UIA::setCapture()
{
    if (implementation)
        implementation->setCapture();
}

bool WindowBase_UIA::releaseCapture()
{
    // False stands for a missing implementation as well as for one that answers false; the caller
    // cannot tell them apart.
    return implementation ? implementation->releaseCapture() : false;
}

void WindowBase_UIA::setFocus()
{
    if (implementation)
        implementation->setFocus();
}

bool WindowBase_UIA::releaseFocus()
{
    return implementation ? implementation->releaseFocus() : false;
}
