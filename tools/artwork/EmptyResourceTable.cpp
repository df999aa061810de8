// The generator runs before the library's resources exist: its toolkit is
// linked with an empty table.
#include "Streams/ResourceTable_GP.h"

const ResourceEntry_GP* ResourceTable_GP::find(const char*, int)
{
    return nullptr;
}
