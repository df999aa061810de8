#pragma once

#include <cstdint>

class Brush_UIA;
class Font_UIA;
class GDIObject_UIA;
class Pen_UIA;

// What a device context selected: the pen, the brush and the font (each
// holder is linked into its object's list of users, so that an object
// being deleted first leaves every context that selected it), the raster
// operation of the pen, the text bits and the text and background colours.
// Nothing on this platform draws through them: pictures are drawn in
// software and copied whole, so the state is kept as a record.
class GDIState_UIA
{
public:
    // Raster operations, by the classic numbers.
    static constexpr std::uint32_t ropCopyPen = 13;
    static constexpr std::uint32_t ropNot = 6;
    static constexpr std::uint32_t ropXorPen = 7;
    // The neutral text alignment and background mode bits.
    static constexpr std::uint32_t neutralTextBits = 21;
    // A colour value no real colour has, so the first setting always counts.
    static constexpr std::uint32_t noColour = 0x1000000;

    // One selected object.
    class Holder
    {
    public:
        Holder() = default;
        ~Holder() { release(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

        void select(GDIObject_UIA* object);
        void release();
        GDIObject_UIA* get() const { return object; }

    private:
        GDIObject_UIA* object = nullptr;
    };

    GDIState_UIA() = default;

    // The state of a freshly attached context.
    void reset();
    // Puts everything back: raster operation, text bits, the selected
    // objects released, both colours unknown.
    void restore();

    // Selecting a pen sets the raster operation of its kind.
    void selectPen(Pen_UIA* pen);
    void selectBrush(Brush_UIA* brush);
    void selectFont(Font_UIA* font);

    Holder pen;
    Holder brush;
    Holder font;
    std::uint32_t rop2 = ropCopyPen;
    std::uint32_t textBits = neutralTextBits;
    std::uint32_t textColour = noColour;
    std::uint32_t backgroundColour = noColour;
};
