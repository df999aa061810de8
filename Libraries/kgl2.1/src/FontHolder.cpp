/*
 * Keeps one loaded font, deletes it when another takes its place or the holder goes, and judges a
 * record by the state of the storage after one word has passed.
 */
#include "FontHolder.h"

#include "Font_KGL.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

namespace
{

// A stream without storage counts as failed.
bool good(const Stream_GP& stream)
{
    const Storage_GP* storage = stream.getStorage();
    if (!storage)
        return false;
    const std::uint32_t state = storage->getState();
    return state != Storage_GP::kStateClosed && state != Storage_GP::kStateError;
}

} // namespace

FontHolder::~FontHolder()
{
    deleteObject();
}

void FontHolder::attach(Font_KGL* loaded)
{
    // Attaching the font already held must not delete it.
    if (loaded != object)
        deleteObject();
    object = loaded;
}

void FontHolder::deleteObject()
{
    delete object;
    object = nullptr;
}

bool FontHolder::readRecord(Stream_GP& stream)
{
    stream.readUInt32();
    return good(stream);
}

bool FontHolder::writeRecord(Stream_GP& stream)
{
    stream.writeUInt32(0);
    return good(stream);
}
