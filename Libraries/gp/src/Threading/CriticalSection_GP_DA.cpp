/*
 * Builds the recursive mutex inside the object's own storage; the flag makes a repeated init() or
 * release() do nothing, but it is not guarded itself, so callers must not run these two
 * concurrently.
 */
#include "Threading/CriticalSection_GP_DA.h"

#include <cassert>

bool CriticalSection_GP_DA::init()
{
    if (!initialised_) {
        new (storage_) std::recursive_mutex();
        initialised_ = true;
    }
    return true;
}

void CriticalSection_GP_DA::release()
{
    if (initialised_) {
        mutex().~recursive_mutex();
        initialised_ = false;
    }
}

void CriticalSection_GP_DA::enter()
{
    assert(initialised_);
    mutex().lock();
}

bool CriticalSection_GP_DA::tryEnter()
{
    assert(initialised_);
    return mutex().try_lock();
}

void CriticalSection_GP_DA::leave()
{
    assert(initialised_);
    mutex().unlock();
}
