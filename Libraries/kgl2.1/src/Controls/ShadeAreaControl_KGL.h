#pragma once

#include "Control_KGL.h"

#include <cstdint>

// A passive control that fills its rect with one colour (shading behind a
// group of controls). No input of its own.
//
// Stream data after the base data: u32 version 1, u32 colour (ARGB).
class ShadeAreaControl_KGL : public Control_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 1;
    static constexpr std::uint32_t defaultColour = 0xFF800000u;
    static constexpr std::uint32_t defaultLayer = 4;

    // "ShadeArea" and the alias "Shade Area".
    static void registerType();

    ShadeAreaControl_KGL();
    ~ShadeAreaControl_KGL() override;

    void draw(Picture_UIA* picture) override;
    // Fails for the base data and for any version but 1; a failed read
    // keeps the colour.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;

    std::uint32_t getColour() const { return colour; }
    void setColour(std::uint32_t argb) { colour = argb; }

private:
    std::uint32_t colour = defaultColour;
};
