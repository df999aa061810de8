/*
 * Sends an area of a picture to an X drawable, either straight from the picture's memory or
 * through a converted copy. The constructor creates the graphics context and works out which route
 * the visual needs; putPicture acts on that result and hands the conversion to putConverted. Both
 * routes wrap existing memory in an XImage on the stack, so XDestroyImage must not be called on
 * it: that would free pixels and a struct Xlib did not allocate.
 */
#include "X11/GDI/DrawingTarget_UIA_X11.h"

#include "GDI/Picture_UIA.h"

#include <X11/Xutil.h>

#include <bit>

namespace {

// The server decides how many bits a pixel of each depth takes in an image, so its list overrides
// the guess. The guess (depth 24 gives 32, depth 15 gives 16) stands only when the list is missing
// or lacks the depth.
int bitsPerPixelOf(Display* display, int depth)
{
    int count = 0;
    int bits = depth > 16 ? 32 : (depth > 8 ? 16 : 8);
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count))
    {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth)
                bits = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return bits;
}

// A channel of 8 bits placed under a mask of the visual.
unsigned long place(std::uint32_t value8, unsigned long mask)
{
    // A zero mask has no lowest set bit: countr_zero would return the full width of the type, and
    // a shift by that much is undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    // Narrow channels keep the top bits, wide ones are filled with zeros below. Mask 0xF800 has
    // shift 11 and width 5, so 0xFF becomes 31 and lands as 0xF800; a 10-bit channel gets 0xFF <<
    // 2 = 0x3FC.
    const unsigned long v = width >= 8 ? (static_cast<unsigned long>(value8) << (width - 8))
                                       : (static_cast<unsigned long>(value8) >> (8 - width));
    return (v << shift) & mask;
}

// An image of our own memory for the server, in the visual's masks.
XImage describeImage(int width, int height, char* data, int depth, int bitsPerPixel, int bytesPerLine,
                     const Visual* visual)
{
    XImage image{};
    image.width = width;
    image.height = height;
    image.xoffset = 0;
    image.format = ZPixmap;
    image.data = data;
    image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = bitsPerPixel > 16 ? 32 : bitsPerPixel;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = image.bitmap_unit;
    image.depth = depth;
    image.bytes_per_line = bytesPerLine;
    image.bits_per_pixel = bitsPerPixel;
    image.red_mask = visual->red_mask;
    image.green_mask = visual->green_mask;
    image.blue_mask = visual->blue_mask;
    return image;
}

} // namespace

DrawingTarget_UIA_X11::DrawingTarget_UIA_X11(Display* d, Drawable w, Visual* v, int depthBits)
    : display(d)
    , drawable(w)
    , visual(v)
    , depth(depthBits)
{
    // gc stays null on this path, which makes putPicture return at once and the destructor free
    // nothing.
    if (!display || !visual)
        return;
    XGCValues values;
    values.graphics_exposures = False;
    values.function = GXcopy;
    gc = XCreateGC(display, drawable, GCGraphicsExposures | GCFunction, &values);
    trueColour = visual->c_class == TrueColor;
    bitsPerPixel = bitsPerPixelOf(display, depth);
    direct = trueColour && depth == 24 && bitsPerPixel == 32 && visual->red_mask == 0xFF0000
             && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

DrawingTarget_UIA_X11::~DrawingTarget_UIA_X11()
{
    if (gc)
        XFreeGC(display, gc);
}

void DrawingTarget_UIA_X11::putPicture(const Picture_UIA& picture, const Rect& area)
{
    if (!gc || !trueColour || area.isEmpty())
        return;
    if (!direct)
    {
        putConverted(picture, area);
        return;
    }
    // The picture's own memory, described in place: nothing is copied here.
    const int width = static_cast<int>(picture.getWidth());
    // The image spans the whole picture, so the coordinates of area serve as both source and
    // destination while only area is sent. The const is cast away because XImage holds a plain
    // char pointer; XPutImage only reads through it.
    XImage image = describeImage(width, static_cast<int>(picture.getHeight()),
                                 reinterpret_cast<char*>(const_cast<std::uint32_t*>(picture.getPixels())), depth, 32,
                                 width * 4, visual);
    // XInitImage sets the image's function pointers, which XPutPixel and XPutImage rely on, and
    // returns 0 when the described layout is not valid.
    if (!XInitImage(&image))
        return;
    XPutImage(display, drawable, gc, &image, area.left, area.top, area.left, area.top,
              static_cast<unsigned int>(area.right - area.left), static_cast<unsigned int>(area.bottom - area.top));
}

void DrawingTarget_UIA_X11::putConverted(const Picture_UIA& picture, const Rect& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const int pad = bitsPerPixel > 16 ? 32 : bitsPerPixel;
    // Rows are rounded up to whole pad units: 5 pixels of 24 bits are 120 bits, which take 4 units
    // of 32 bits, so 16 bytes.
    const int bytesPerLine = ((width * bitsPerPixel + pad - 1) / pad) * (pad / 8);
    converted.resize(static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height));
    XImage image = describeImage(width, height, converted.data(), depth, bitsPerPixel, bytesPerLine, visual);
    if (!XInitImage(&image))
        return;
    // Bits of the pixel outside the three masks (the alpha of a depth-32
    // visual) are set: the picture is opaque on screen.
    const unsigned long colourBits = visual->red_mask | visual->green_mask | visual->blue_mask;
    // Depth 32 with 24 colour bits gives 0xFF000000, depth 24 gives 0. Depth 32 has its own branch
    // because 1ul << 32 is undefined where unsigned long has 32 bits.
    const unsigned long extraBits =
        depth >= 32 ? (0xFFFFFFFFul & ~colourBits) : (((1ul << depth) - 1) & ~colourBits);
    const std::uint32_t* pixels = picture.getPixels();
    const std::size_t stride = picture.getWidth();
    for (int y = 0; y < height; ++y)
    {
        // Reads at picture coordinates but writes from 0,0, since the converted image holds just
        // the area; hence the source offset 0,0 in XPutImage below.
        const std::uint32_t* row = pixels + static_cast<std::size_t>(area.top + y) * stride + area.left;
        for (int x = 0; x < width; ++x)
        {
            const std::uint32_t p = row[x];
            const unsigned long value = place((p >> 16) & 0xFF, visual->red_mask)
                                        | place((p >> 8) & 0xFF, visual->green_mask) | place(p & 0xFF, visual->blue_mask)
                                        | extraBits;
            XPutPixel(&image, x, y, value);
        }
    }
    XPutImage(display, drawable, gc, &image, 0, 0, area.left, area.top, static_cast<unsigned int>(width),
              static_cast<unsigned int>(height));
}
