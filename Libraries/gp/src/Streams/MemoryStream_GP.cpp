/*
 * Forwards to its own memory storage; the base is constructed before memory and destroyed after
 * it, so it may only keep the pointer meanwhile.
 */
#include "Streams/MemoryStream_GP.h"

MemoryStream_GP::MemoryStream_GP()
    : Stream_GP(&memory)
{
}

MemoryStream_GP::~MemoryStream_GP()
{
    memory.close();
}

bool MemoryStream_GP::create(int mode, std::uint32_t initialSize, std::uint32_t growBy)
{
    return memory.create(mode, initialSize, growBy);
}

bool MemoryStream_GP::open(int, const void* data, std::uint32_t size)
{
    return memory.openReadOnly(data, size);
}

bool MemoryStream_GP::close()
{
    return memory.close();
}
