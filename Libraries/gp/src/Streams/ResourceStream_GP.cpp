/*
 * Forwards to its own resource storage, whose address reaches the base before the storage itself
 * is constructed.
 */
#include "Streams/ResourceStream_GP.h"

ResourceStream_GP::ResourceStream_GP()
    : Stream_GP(&resource)
{
}

ResourceStream_GP::~ResourceStream_GP()
{
    resource.close();
}

bool ResourceStream_GP::open(const void* module, std::uint16_t resourceId,
                             const char* resourceType)
{
    return resource.open(module, resourceId, resourceType);
}
