#pragma once

#include "Streams/ResourceStorage_GP.h"
#include "Streams/Stream_GP.h"

#include <cstdint>

// A stream that carries its own resource storage; the GUI loads its forms,
// pictures, picture maps, font maps and fonts through it. Closed after
// construction, byte order 1.
class ResourceStream_GP : public Stream_GP
{
public:
    ResourceStream_GP();
    ~ResourceStream_GP() override;

    bool open(const void* module, std::uint16_t resourceId, const char* resourceType);

private:
    ResourceStorage_GP resource;
};
