#include "Files/FileName_GP.h"

#include <climits>

std::size_t FileName_GP::maxLeafLength()
{
    return NAME_MAX;
}

// PATH_MAX counts the terminating zero.
std::size_t FileName_GP::maxPathLength()
{
    return PATH_MAX - 1;
}
