#pragma once

#include <new>
#include <utility>

// Allocation that answers null instead of throwing, for the places that test
// an allocation for failure. The plug-in installs no process-wide new handler
// (it would change the host's own allocations), so this is the one way to ask.
template <typename T, typename... Args>
T* tryNew_GP(Args&&... args)
{
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

template <typename T>
T* tryNewArray_GP(std::size_t count)
{
    return new (std::nothrow) T[count];
}
