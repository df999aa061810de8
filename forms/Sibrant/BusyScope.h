#pragma once

#include <atomic>

// Holds a panel's busy flag for the length of a scope: while a display
// rebuilds its maps for a new FFT size or sample rate, the panel's tick
// hands it nothing.
class BusyScope
{
public:
    explicit BusyScope(std::atomic<bool>& flag) : busy(flag) { busy.store(true, std::memory_order_relaxed); }
    ~BusyScope() { busy.store(false, std::memory_order_relaxed); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<bool>& busy;
};
