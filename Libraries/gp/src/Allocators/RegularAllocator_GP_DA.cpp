/*
 * Backs the pool's pages with operator new and ties a lock to the pool's lifetime, set up before
 * the first page and released after the last.
 */
#include "Allocators/RegularAllocator_GP_DA.h"

#include <new>

bool RegularAllocator_GP_DA::init(uint32_t elementSize, int32_t firstPageBlocks, int32_t maxPageBytes,
                                  uint32_t options)
{
    if (isInitialised())
        return true;
    lock_.init();
    RegularAllocatorBase_GP::init(elementSize, firstPageBlocks, maxPageBytes, options);
    if (!isInitialised()) {
        lock_.release();
        return false;
    }
    return true;
}

void RegularAllocator_GP_DA::release()
{
    RegularAllocatorBase_GP::release();
    lock_.release();
}

void* RegularAllocator_GP_DA::allocatePage(std::size_t bytes)
{
    // Null on failure is what makePage expects; allocate turns it into the pool's own exception.
    return ::operator new(bytes, std::nothrow);
}

void RegularAllocator_GP_DA::freePage(void* page)
{
    ::operator delete(page);
}
