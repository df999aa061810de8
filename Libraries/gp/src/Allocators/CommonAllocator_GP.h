#pragma once

#include <cstddef>
#include <cstdint>

// The library's out-of-memory policy.
//
// The plug-in shares its process with the host, so no process-wide new
// handler is installed: operator new keeps the host's behaviour, and the
// places that test an allocation for null allocate with new (std::nothrow)
// (see TryNew_GP.h). The optional reserve is the allocator's own: allocate()
// and allocateWithReserve() give it up once to retry a failed allocation.
class CommonAllocator_GP
{
public:
    // Library start-up and shutdown. init installs nothing; exit releases
    // the reserve.
    static bool init();
    static void exit();

    // Frees the current reserve; with kilobytes above 0 allocates a new one
    // of kilobytes x 1024 bytes. The system never sets a reserve.
    static void setReserve(int32_t kilobytes);
    static bool hasReserve();

    // What the new handler of the library did: with a reserve present, frees
    // it and answers 1 (try again); without, answers 0 (give up).
    static int handleOutOfMemory();

    // Calls tryAllocate until it answers non-null or no reserve is left to
    // give up; answers its last result.
    template <typename TryAllocate>
    static auto allocateWithReserve(TryAllocate tryAllocate) -> decltype(tryAllocate())
    {
        for (;;) {
            auto p = tryAllocate();
            if (p || handleOutOfMemory() == 0)
                return p;
        }
    }

    // Raw memory from operator new (std::nothrow), retried once the reserve
    // is given up; null when memory is out. Free with operator delete.
    static void* allocate(std::size_t bytes);

    // Shows "Out of memory:\n<what>\n", or "Out of memory!" for null, in an
    // OK message box.
    static void reportOutOfMemory(const char* what);
};
