/*
 * Links selected objects and their holders in both directions, beside plain drawing values.
 * Selecting releases the previous object before linking the new one; null just releases. restore
 * clears links and values alike.
 */
#include "GDI/GDIState_UIA.h"

#include "GDI/Brush_UIA.h"
#include "GDI/Font_UIA.h"
#include "GDI/GDIObject_UIA.h"
#include "GDI/Pen_UIA.h"

void GDIState_UIA::Holder::select(GDIObject_UIA* o)
{
    if (o == object)
        return;
    release();
    object = o;
    if (object)
        object->addUser(this);
}

void GDIState_UIA::Holder::release()
{
    if (!object)
        return;
    GDIObject_UIA* was = object;
    // Cleared before removeUser, so a further release does nothing.
    object = nullptr;
    was->removeUser(this);
}

// Leaves the selected objects linked, unlike restore.
void GDIState_UIA::reset()
{
    rop2 = ropCopyPen;
    textBits = neutralTextBits;
    textColour = noColour;
    backgroundColour = noColour;
}

void GDIState_UIA::restore()
{
    rop2 = ropCopyPen;
    textBits = neutralTextBits;
    pen.release();
    brush.release();
    font.release();
    textColour = noColour;
    backgroundColour = noColour;
}

void GDIState_UIA::selectPen(Pen_UIA* p)
{
    pen.select(p);
    rop2 = p ? p->getRop2() : ropCopyPen;
}

void GDIState_UIA::selectBrush(Brush_UIA* b)
{
    brush.select(b);
}

void GDIState_UIA::selectFont(Font_UIA* f)
{
    font.select(f);
}
