#pragma once

#include "GDI/PictureProperties_UIA.h"

#include <cstdint>

class Picture_UIA;
class Stream_GP;

// One entry of the picture manager: the properties the map gives a picture
// id and the loaded picture (owned) with its reference count. Setting a
// property here also sets it in the loaded picture.
class PictureHolder : public PictureProperties_UIA
{
public:
    PictureHolder() = default;
    ~PictureHolder() override;
    PictureHolder(const PictureHolder&) = delete;
    PictureHolder& operator=(const PictureHolder&) = delete;

    void setAlpha(bool on) override;
    void setFramesSideBySide(bool on) override;
    void setFrameLayout(std::uint32_t layout) override;
    void setFrameCount(std::uint32_t count) override;
    void setTiledVertically(bool on) override;
    void setTiledHorizontally(bool on) override;
    void setTopBorder(std::int32_t rows) override;
    void setBottomBorder(std::int32_t rows) override;
    void setLeftBorder(std::int32_t columns) override;
    void setRightBorder(std::int32_t columns) override;

    // Takes ownership and copies every property into the picture.
    void attach(Picture_UIA* loaded);
    void deleteObject();

    // The 33-byte properties record of the map; a record read clears pending
    // and reaches a loaded picture too.
    bool readRecord(Stream_GP& stream);
    bool writeRecord(Stream_GP& stream);

    bool isPending() const { return pending; }
    void setPending(bool on) { pending = on; }

    Picture_UIA* object = nullptr;
    std::uint32_t refCount = 0;

private:
    void copyInto(Picture_UIA& picture) const;

    // True while no properties were read from the map.
    bool pending = true;
};
