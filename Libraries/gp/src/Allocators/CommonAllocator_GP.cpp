/*
 * Keeps one optional block of memory in hand and gives it up when an allocation fails. allocate
 * wraps a non-throwing operator new in the header's retry loop, which calls handleOutOfMemory
 * after each null, and reserveMutex guards the reserve throughout.
 */
#include "Allocators/CommonAllocator_GP.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "System/Message_GP.h"

namespace {

// The reserve block; given up from whichever thread runs out of memory.
constinit std::mutex reserveMutex;
std::unique_ptr<char[]> reserve;

} // namespace

bool CommonAllocator_GP::init()
{
    return true;
}

void CommonAllocator_GP::exit()
{
    setReserve(0);
}

void CommonAllocator_GP::setReserve(int32_t kilobytes)
{
    std::lock_guard<std::mutex> lock(reserveMutex);
    // The old reserve is freed before the new one is requested, so the two never coexist, and a
    // failed request leaves no reserve at all.
    reserve.reset();
    if (kilobytes > 0)
        reserve.reset(new (std::nothrow) char[static_cast<std::size_t>(kilobytes) * 1024]);
}

bool CommonAllocator_GP::hasReserve()
{
    std::lock_guard<std::mutex> lock(reserveMutex);
    return reserve != nullptr;
}

int CommonAllocator_GP::handleOutOfMemory()
{
    std::lock_guard<std::mutex> lock(reserveMutex);
    // Test and release share one lock, so when two threads fail together only one of them is told
    // to retry for this reserve.
    if (!reserve)
        return 0;
    reserve.reset();
    return 1;
}

void* CommonAllocator_GP::allocate(std::size_t bytes)
{
    return allocateWithReserve([bytes] { return ::operator new(bytes, std::nothrow); });
}

void CommonAllocator_GP::reportOutOfMemory(const char* what)
{
    char text[2048];
    if (what)
        std::snprintf(text, sizeof text, "Out of memory:\n%s\n", what);
    else
        std::snprintf(text, sizeof text, "Out of memory!");
    Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
}
