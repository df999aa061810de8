#pragma once

#include <cstdint>

class CriticalSection_GP_DA;

// A recursive lock whose body comes from the library's lock pool, so that
// entering and leaving never allocate. Uncreated until create(); the
// destructor destroys a created lock.
//
// The lock pool is set up by library start-up (initPool); a lock created
// before that sets the pool up itself. The pool is only torn down once no
// lock body is handed out, so a lock that outlives library shutdown stays
// valid.
class CriticalSection_GP
{
public:
    CriticalSection_GP() = default;
    ~CriticalSection_GP() { destroy(); }
    CriticalSection_GP(const CriticalSection_GP&) = delete;
    CriticalSection_GP& operator=(const CriticalSection_GP&) = delete;

    // True at once when created already (the first body is kept). Throws
    // std::bad_alloc when the lock pool cannot grow; nothing is kept then.
    bool create();
    // Gives the body back to the pool; nothing when not created.
    // The lock must not be held.
    void destroy();
    bool isCreated() const { return body_ != nullptr; }

    // All three require a created lock. The owning thread may enter again;
    // every enter (and every successful tryEnter) needs its leave.
    void enter();
    // Takes the lock only when no other thread holds it; never waits.
    bool tryEnter();
    void leave();

    CriticalSection_GP_DA* body() const { return body_; }

    // The lock pool: 40 bodies on the first page, then pages of twice as
    // many, up to 640 bodies a page.
    static bool initPool();
    static void exitPool();
    // Bodies currently handed out by the pool (for tests and diagnostics).
    static int poolBodiesInUse();
    // Bodies of the pool's largest page (for tests and diagnostics).
    static int32_t poolLargestPageBodies();

private:
    CriticalSection_GP_DA* body_ = nullptr;
};
