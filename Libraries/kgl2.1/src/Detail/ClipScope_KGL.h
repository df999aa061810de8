#pragma once

#include "Detail/RectTools_KGL.h"
#include "GDI/Picture_UIA.h"

// Narrows a picture's clip to a rect (within the clip already in force) for
// as long as the scope lives, then puts the picture's origin and clip back.
class ClipScope_KGL
{
public:
    ClipScope_KGL(Picture_UIA& picture, const Rect& area) : picture(picture), saved(picture.getClipState())
    {
        narrow(area);
    }
    ~ClipScope_KGL() { picture.setClipState(saved); }
    ClipScope_KGL(const ClipScope_KGL&) = delete;
    ClipScope_KGL& operator=(const ClipScope_KGL&) = delete;

    void narrow(const Rect& area)
    {
        picture.setClipRect(picture.isClipping() ? RectTools_KGL::intersect(picture.getClip(), area) : area);
    }
    const Rect& clip() const { return picture.getClip(); }

private:
    Picture_UIA& picture;
    Picture_UIA::ClipState saved;
};
