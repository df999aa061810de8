#pragma once

#include "Allocators/RegularAllocatorBase_GP.h"
#include "Threading/CriticalSection_GP_DA.h"

// The block pool of the library's lock and region-node pools: pages come
// from operator new, and the pool carries a lock of its own that its users
// hold around allocate and free (the pool does not take it itself).
class RegularAllocator_GP_DA : public RegularAllocatorBase_GP
{
public:
    constexpr RegularAllocator_GP_DA() noexcept {}
    ~RegularAllocator_GP_DA() override { release(); }

    // Initialises the lock, then the pool; false (and the lock released
    // again) when the pool cannot be set up.
    bool init(uint32_t elementSize, int32_t firstPageBlocks, int32_t maxPageBytes, uint32_t options);
    // Releases the pool, then the lock.
    void release();

    CriticalSection_GP_DA& lock() { return lock_; }

protected:
    void* allocatePage(std::size_t bytes) override;
    void freePage(void* page) override;

private:
    CriticalSection_GP_DA lock_;
};
