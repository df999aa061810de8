/*
 * Ends the process the POSIX way, with output flushed.
 */
#include "System/Debug_GP.h"

#include <cstdio>
#include <unistd.h>

void Debug_GP::endProcess(int exitCode)
{
    // Must come first: _exit drops whatever stdio still buffers.
    std::fflush(nullptr);
    _exit(exitCode);
}
