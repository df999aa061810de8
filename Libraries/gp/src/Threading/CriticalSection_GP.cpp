#include "Threading/CriticalSection_GP.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <new>

#include "Allocators/RegularAllocator_GP_DA.h"
#include "Threading/CriticalSection_GP_DA.h"

namespace {

// Pages of 40, 80, 160, 320, then 640 bodies at most. The bound is kept as
// a block count: a lock body is far larger here than the 28-byte critical
// section the page byte limit of 20480 (640 x 32) was made for, and a byte
// limit would stop the pages at 320 bodies.
constexpr int32_t lockPoolFirstPageBlocks = 40;
constexpr int32_t lockPoolMaxPageBlocks = 640;

// The lock pool. Built when the library is loaded (constant-initialised),
// set up by library start-up or by the first lock created before it.
//
// It is never destroyed: a lock in some other module's static data may be
// destroyed after this file's statics, and must still find its pool. Library
// shutdown gives the pages back once the last lock is gone.
struct LockPoolHolder
{
    constexpr LockPoolHolder() : pool() {}
    ~LockPoolHolder() {}
    union {
        RegularAllocator_GP_DA pool;
    };
};
constinit LockPoolHolder lockPoolHolder;
RegularAllocator_GP_DA& lockPool = lockPoolHolder.pool;

// Guards setting the pool up and tearing it down against locks being created
// and destroyed; the pool's own lock guards every take and give-back.
constinit std::mutex lockPoolSetup;

void setUpPoolLocked()
{
    const uint32_t stride = RegularAllocatorBase_GP::strideFor(sizeof(CriticalSection_GP_DA), 0);
    lockPool.init(sizeof(CriticalSection_GP_DA), lockPoolFirstPageBlocks,
                  static_cast<int32_t>(lockPoolMaxPageBlocks * stride), 0);
}

} // namespace

bool CriticalSection_GP::create()
{
    if (body_)
        return true;
    std::lock_guard<std::mutex> setup(lockPoolSetup);
    setUpPoolLocked();
    void* memory;
    {
        lockPool.lock().enter();
        try {
            memory = lockPool.allocate(sizeof(CriticalSection_GP_DA));
        } catch (...) {
            lockPool.lock().leave();
            throw;
        }
        lockPool.lock().leave();
    }
    auto* body = new (memory) CriticalSection_GP_DA();
    body->init();
    body_ = body;
    return true;
}

void CriticalSection_GP::destroy()
{
    if (!body_)
        return;
    std::lock_guard<std::mutex> setup(lockPoolSetup);
    body_->~CriticalSection_GP_DA();
    lockPool.lock().enter();
    lockPool.free(body_);
    lockPool.lock().leave();
    body_ = nullptr;
}

void CriticalSection_GP::enter()
{
    assert(body_);
    body_->enter();
}

bool CriticalSection_GP::tryEnter()
{
    assert(body_);
    return body_->tryEnter();
}

void CriticalSection_GP::leave()
{
    assert(body_);
    body_->leave();
}

bool CriticalSection_GP::initPool()
{
    std::lock_guard<std::mutex> setup(lockPoolSetup);
    setUpPoolLocked();
    return lockPool.isInitialised();
}

void CriticalSection_GP::exitPool()
{
    std::lock_guard<std::mutex> setup(lockPoolSetup);
    // Tearing the pool down under live locks would leave them pointing into
    // freed pages (a static lock of some module destroyed after library
    // shutdown); such a pool stays up until its last body comes back.
    if (lockPool.isInitialised() && lockPool.getUsedCount() == 0)
        lockPool.release();
}

int CriticalSection_GP::poolBodiesInUse()
{
    std::lock_guard<std::mutex> setup(lockPoolSetup);
    return lockPool.isInitialised() ? lockPool.getUsedCount() : 0;
}

int32_t CriticalSection_GP::poolLargestPageBodies()
{
    std::lock_guard<std::mutex> setup(lockPoolSetup);
    int32_t largest = 0;
    if (lockPool.isInitialised())
        for (int i = 0; i < lockPool.getPageCount(); ++i)
            largest = std::max(largest, lockPool.getPageBlockCount(i));
    return largest;
}
