/*
 * Fills in a rectangle covering the parent where the caller's parameters lack one, then has a new
 * X11 implementation create the visible child window.
 */
#include "Windows/ChildWindow_UIA.h"

#include "Windows/WindowParams.h"
#include "X11/Windows/WindowImplX11_UIA.h"

bool ChildWindow_UIA::create(const WindowParams& p)
{
    if (getImplementation())
        return false;
    WindowParams copy(p);
    const std::uint32_t both = WindowParams::sizeGiven | WindowParams::positionGiven;
    // Size or position alone is not enough: the one given is replaced too. A parentRect from 10,
    // 10 to 310, 210 gives 0, 0, 300, 200.
    if ((copy.flags & both) != both)
    {
        copy.flags |= both;
        copy.flags &= ~static_cast<std::uint32_t>(WindowParams::clientSize | WindowParams::clientOrigin);
        Rect parentRect;
        if (copy.parent)
            copy.parent->getRect(&parentRect, true);
        copy.left = 0;
        copy.top = 0;
        copy.right = parentRect.right - parentRect.left;
        copy.bottom = parentRect.bottom - parentRect.top;
    }
    auto* impl = new WindowImplX11_UIA(this);
    if (impl->create(copy, 0, WindowStyle_UIA::child | WindowStyle_UIA::visible | WindowStyle_UIA::tabStop,
                     WindowExStyle_UIA::controlParent, 0))
        return true;
    // impl is deleted only while it is still registered here; after a failed create that let go of
    // it, the pointer is not touched.
    if (getImplementation() == impl)
        delete impl;
    return false;
}
