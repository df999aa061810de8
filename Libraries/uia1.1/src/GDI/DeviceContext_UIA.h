#pragma once

#include "Events/Geometry_UIA.h"

#include <memory>

class GDIState_UIA;
class Picture_UIA;
struct DrawingTarget_UIA_X11;

// The system drawing surface a context is attached to: on this platform a
// window of our connection with its graphics context and visual.
using HDC = DrawingTarget_UIA_X11*;

// The paint in progress: the area of the window to draw.
struct PaintStruct_UIA
{
    Rect rcPaint;
};

// A drawing surface for the time of one paint (or one getDC), with the
// drawing state it changed so that it can be put back as found, and the
// only way pictures reach the screen.
class DeviceContext_UIA
{
public:
    DeviceContext_UIA();
    virtual ~DeviceContext_UIA();
    DeviceContext_UIA(const DeviceContext_UIA&) = delete;
    DeviceContext_UIA& operator=(const DeviceContext_UIA&) = delete;

    // Stores the surface and resets the drawing state for it.
    void attach(HDC hdc);
    // Puts the drawing state back, forgets the surface (and a paint) and
    // returns the surface.
    HDC detach();
    HDC getHDC() const { return hdc; }

    // The paint in progress, set by the window around its paint event.
    void setPaint(const PaintStruct_UIA* paintStruct) { paint = paintStruct; }
    const PaintStruct_UIA* getPaint() const { return paint; }

    // Copies the paint area of the picture to the same place of the window:
    // the picture's pixel (x, y) lands on the window's pixel (x, y). Nothing
    // without a paint in progress, a surface or a picture buffer.
    void drawPicture(const Picture_UIA& picture);

    // The area drawPicture copies: the paint rectangle (a right or bottom
    // edge of 0 stands for the whole picture) cut to the picture. False when
    // nothing is left.
    static bool paintArea(const Picture_UIA& picture, const Rect& paintRect, Rect* area);

    GDIState_UIA& getState() { return *state; }

private:
    HDC hdc = nullptr;
    std::unique_ptr<GDIState_UIA> state;
    const PaintStruct_UIA* paint = nullptr;
};
