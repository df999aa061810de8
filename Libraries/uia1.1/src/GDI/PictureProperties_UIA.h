#pragma once

#include <cstdint>

class Stream_GP;

// How a stored picture is to be used: whether its pixels blend by their
// alpha when it is the source of a blit, how its frames are laid out, and
// which borders stay fixed when it is tiled over a larger area. The record
// read and written here is part of the picture map resource.
class PictureProperties_UIA
{
public:
    // Frame layouts.
    static constexpr std::uint32_t framesStacked = 1;    // frames one below the other
    static constexpr std::uint32_t framesSideBySide = 2; // frames next to each other

    // Tile flags.
    static constexpr std::uint32_t tileVertical = 1;   // top and bottom borders fixed, height may grow
    static constexpr std::uint32_t tileHorizontal = 2; // left and right borders fixed, width may grow

    // Size of the stored record in bytes.
    static constexpr std::uint32_t recordBytes = 33;

    PictureProperties_UIA() = default;
    virtual ~PictureProperties_UIA() = default;
    PictureProperties_UIA(const PictureProperties_UIA&) = default;
    PictureProperties_UIA& operator=(const PictureProperties_UIA&) = default;

    virtual void setAlpha(bool on);
    // Layout 2 when true, 1 when false.
    virtual void setFramesSideBySide(bool on);
    virtual void setFrameLayout(std::uint32_t layout);
    // 0 and 1 both mean one frame.
    virtual void setFrameCount(std::uint32_t count);
    // Set or clear one tile flag, keeping the other.
    virtual void setTiledVertically(bool on);
    virtual void setTiledHorizontally(bool on);
    virtual void setTopBorder(std::int32_t rows);
    virtual void setBottomBorder(std::int32_t rows);
    virtual void setLeftBorder(std::int32_t columns);
    virtual void setRightBorder(std::int32_t columns);

    // The 33-byte record in the stream's byte order: u32 version (written as
    // 1, ignored when read), u8 hasAlpha, u32 frameLayout, u32 frameCount,
    // u32 tileFlags, then the top, bottom, left and right borders as i32.
    // read keeps the properties as they were and answers false when the
    // stream fails part way; write answers whether the stream is still good.
    virtual bool read(Stream_GP& stream);
    virtual bool write(Stream_GP& stream);

    bool getAlpha() const { return hasAlpha != 0; }
    std::uint32_t getFrameLayout() const { return frameLayout; }
    std::uint32_t getFrameCount() const { return frameCount; }
    std::uint32_t getTileFlags() const { return tileFlags; }
    std::int32_t getTopBorder() const { return topBorder; }
    std::int32_t getBottomBorder() const { return bottomBorder; }
    std::int32_t getLeftBorder() const { return leftBorder; }
    std::int32_t getRightBorder() const { return rightBorder; }

protected:
    std::uint8_t hasAlpha = 0;
    std::uint32_t frameLayout = framesStacked;
    std::uint32_t frameCount = 0;
    std::uint32_t tileFlags = 0;
    std::int32_t topBorder = 0;
    std::int32_t bottomBorder = 0;
    std::int32_t leftBorder = 0;
    std::int32_t rightBorder = 0;
};
