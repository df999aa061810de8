#pragma once

#include <mutex>
#include <new>

// A lock body: a recursive mutex with an "initialised" flag. Constant-
// initialised, so it can live in static data (the volume list, the pools) and
// be set up and torn down explicitly with init() and release().
//
// The owning thread may enter again; every enter needs its leave.
class CriticalSection_GP_DA
{
public:
    constexpr CriticalSection_GP_DA() noexcept {}
    ~CriticalSection_GP_DA() { release(); }
    CriticalSection_GP_DA(const CriticalSection_GP_DA&) = delete;
    CriticalSection_GP_DA& operator=(const CriticalSection_GP_DA&) = delete;

    // Makes the mutex (nothing when made already). Always true.
    bool init();
    // Destroys the mutex when made. It must not be held.
    void release();
    bool isInitialised() const { return initialised_; }

    // All three require an initialised lock.
    void enter();
    bool tryEnter();
    void leave();

private:
    std::recursive_mutex& mutex() { return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage_)); }

    alignas(std::recursive_mutex) unsigned char storage_[sizeof(std::recursive_mutex)] = {};
    bool initialised_ = false;
};
