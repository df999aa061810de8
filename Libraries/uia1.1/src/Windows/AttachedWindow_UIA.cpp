/*
 * Gives this object an implementation that holds a foreign window handle, and lets go of it by
 * setting the handle to 0 before the implementation is deleted.
 */
#include "Windows/AttachedWindow_UIA.h"

#include "X11/Windows/WindowImplBaseX11_UIA.h"

AttachedWindow_UIA::~AttachedWindow_UIA()
{
    detach();
}

bool AttachedWindow_UIA::attach(HWND handle)
{
    detach();
    auto* impl = new WindowImplBaseX11_UIA(this);
    impl->setHWND(handle);
    // Success is judged by reading the handle back; 0 is refused even though it would compare
    // equal.
    if (impl->getHWND() == handle && handle != 0)
        return true;
    delete impl;
    return false;
}

void AttachedWindow_UIA::detach()
{
    WindowImpl_UIA* impl = getImplementation();
    if (!impl)
        return;
    impl->setHWND(0);
    delete impl;
}
