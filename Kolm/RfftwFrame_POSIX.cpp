#include "Kolm/RfftwFrame.h"

#include <dlfcn.h>
#include <fftw3.h>

void RfftwFrame::keepTransformLibraryLoaded()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&fftwf_execute), &info) || !info.dli_fname)
        return;
    // Only promotes the copy already loaded; the handle it answers is
    // deliberately kept.
    if (void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        (void)handle;
}
