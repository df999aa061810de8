/*
 * Loads a picture from its TGA resource and settles whether its alpha setting comes from the file
 * or from the holder. The caller receives the picture unattached and owns it.
 */
#include "PictureManager_KGL.h"

#include "Allocators/TryNew_GP.h"
#include "GDI/Picture_UIA.h"
#include "ResourceManager_KGL.h"

#include <memory>

PictureHolder* PictureManager_KGL::createHolder()
{
    return tryNew_GP<PictureHolder>();
}

Picture_UIA* PictureManager_KGL::loadObject(PictureHolder& holder, std::uint32_t id)
{
    std::unique_ptr<Picture_UIA> picture(tryNew_GP<Picture_UIA>());
    if (!picture)
        return nullptr;
    std::unique_ptr<Stream_GP> stream(openResource(id, objectType));
    if (!stream)
        return nullptr;
    stream->setByteOrder(Stream_GP::kLittleEndian);
    // Read before loading, because it decides both how the image is read and whether the holder
    // learns from it. A failed load returns before pending is cleared, so the next attempt again
    // takes alpha from the file.
    const bool pending = holder.isPending();
    if (!picture->loadTGA(*stream, 0, pending))
        return nullptr;
    if (pending)
    {
        // Remembered, so that the picture keeps this look when it is loaded
        // again after its last release.
        holder.setAlpha(picture->getAlpha());
        holder.setPending(false);
    }
    return picture.release();
}

Stream_GP* PictureManager_KGL::openResource(std::uint32_t id, const char* type)
{
    return ResourceManager_KGL::openModuleResource(id, type);
}
