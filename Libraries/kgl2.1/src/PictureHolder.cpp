/*
 * Keeps a picture's properties in two places, the holder's own base class and the loaded picture
 * it owns, and keeps them in step. Each property setter stores the value in the base first and
 * forwards it when a picture is present. A value set earlier waits in the base until attach or
 * readRecord pushes the properties across through copyInto.
 */
#include "PictureHolder.h"

#include "GDI/Picture_UIA.h"

PictureHolder::~PictureHolder()
{
    deleteObject();
}

void PictureHolder::setAlpha(bool on)
{
    PictureProperties_UIA::setAlpha(on);
    if (object)
        object->setAlpha(on);
}

void PictureHolder::setFramesSideBySide(bool on)
{
    PictureProperties_UIA::setFramesSideBySide(on);
    if (object)
        object->setFramesSideBySide(on);
}

void PictureHolder::setFrameLayout(std::uint32_t layout)
{
    PictureProperties_UIA::setFrameLayout(layout);
    if (object)
        object->setFrameLayout(layout);
}

void PictureHolder::setFrameCount(std::uint32_t count)
{
    PictureProperties_UIA::setFrameCount(count);
    if (object)
        object->setFrameCount(count);
}

void PictureHolder::setTiledVertically(bool on)
{
    PictureProperties_UIA::setTiledVertically(on);
    if (object)
        object->setTiledVertically(on);
}

void PictureHolder::setTiledHorizontally(bool on)
{
    PictureProperties_UIA::setTiledHorizontally(on);
    if (object)
        object->setTiledHorizontally(on);
}

void PictureHolder::setTopBorder(std::int32_t rows)
{
    PictureProperties_UIA::setTopBorder(rows);
    if (object)
        object->setTopBorder(rows);
}

void PictureHolder::setBottomBorder(std::int32_t rows)
{
    PictureProperties_UIA::setBottomBorder(rows);
    if (object)
        object->setBottomBorder(rows);
}

void PictureHolder::setLeftBorder(std::int32_t columns)
{
    PictureProperties_UIA::setLeftBorder(columns);
    if (object)
        object->setLeftBorder(columns);
}

void PictureHolder::setRightBorder(std::int32_t columns)
{
    PictureProperties_UIA::setRightBorder(columns);
    if (object)
        object->setRightBorder(columns);
}

// Attaching the picture already held must not delete it, so only a different pointer frees the old
// one. Null therefore just drops the current picture, while the properties stay for the next one.
void PictureHolder::attach(Picture_UIA* loaded)
{
    if (loaded != object)
        deleteObject();
    object = loaded;
    if (object)
        copyInto(*object);
}

// The pointer is cleared so that a repeated call, or the destructor after it, deletes nothing
// twice.
void PictureHolder::deleteObject()
{
    delete object;
    object = nullptr;
}

bool PictureHolder::readRecord(Stream_GP& stream)
{
    // On a failed read pending keeps its value and the loaded picture is not touched.
    if (!PictureProperties_UIA::read(stream))
        return false;
    pending = false;
    if (object)
        copyInto(*object);
    return true;
}

bool PictureHolder::writeRecord(Stream_GP& stream)
{
    return PictureProperties_UIA::write(stream);
}

void PictureHolder::copyInto(Picture_UIA& picture) const
{
    picture.setAlpha(getAlpha());
    picture.setFrameLayout(getFrameLayout());
    picture.setFrameCount(getFrameCount());
    // Tiling is stored as flag bits but set one direction at a time: with only tileVertical set,
    // the picture gets true here and false for horizontal.
    picture.setTiledVertically((getTileFlags() & tileVertical) != 0);
    picture.setTiledHorizontally((getTileFlags() & tileHorizontal) != 0);
    picture.setTopBorder(getTopBorder());
    picture.setBottomBorder(getBottomBorder());
    picture.setLeftBorder(getLeftBorder());
    picture.setRightBorder(getRightBorder());
}
