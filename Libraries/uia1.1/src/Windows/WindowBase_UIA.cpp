#include "Windows/WindowBase_UIA.h"

#include "Windows/WindowImpl_UIA.h"

WindowBase_UIA::~WindowBase_UIA()
{
    destroy();
    // An implementation that outlives its system window must not reach back
    // into this object.
    if (implementation)
        implementation->owner = nullptr;
    implementation = nullptr;
}

void WindowBase_UIA::destroy()
{
    if (implementation)
        implementation->destroy();
}
