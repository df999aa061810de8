#include "App/OutOfMemoryReport_UIA.h"

#include "Allocators/CommonAllocator_GP.h"

#include <new>

void reportOutOfMemory_UIA(const char* what)
{
    // The report runs right after an allocation failed; if showing it fails
    // the same way, the caller's answer (false) still goes out.
    try
    {
        CommonAllocator_GP::reportOutOfMemory(what);
    }
    catch (const std::bad_alloc&)
    {
    }
}
