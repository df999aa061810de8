#pragma once

#include <atomic>
#include <cstdint>

// A 32-bit counter shared between threads; 0 after construction.
class AtomicCounter_GP
{
public:
    constexpr AtomicCounter_GP() noexcept = default;
    constexpr explicit AtomicCounter_GP(int32_t value) noexcept : value_(value) {}
    AtomicCounter_GP(const AtomicCounter_GP&) = delete;
    AtomicCounter_GP& operator=(const AtomicCounter_GP&) = delete;

    void set(int32_t value) { value_.store(value); }
    int32_t get() const { return value_.load(); }
    // Both answer the new value.
    int32_t increment() { return value_.fetch_add(1) + 1; }
    int32_t decrement() { return value_.fetch_sub(1) - 1; }

private:
    std::atomic<int32_t> value_{0};
};
