#include "Windows/WindowImpl_UIA.h"

#include "Windows/WindowBase_UIA.h"

WindowImpl_UIA::WindowImpl_UIA(WindowBase_UIA* owner)
    : owner(owner)
{
    if (owner)
        owner->implementation = this;
}

WindowImpl_UIA::~WindowImpl_UIA()
{
    releaseOwner();
}

void WindowImpl_UIA::releaseOwner()
{
    if (owner && owner->implementation == this)
        owner->implementation = nullptr;
    owner = nullptr;
}
