#pragma once

#include <cstdint>

class Control_KGL;
class FontManager_KGL;
class Picture_UIA;
class PictureManager_KGL;
class Region_GP;
struct Point;

// The side of a form that its controls talk to. A control keeps no pointer
// into the window system: focus, capture, cursor, keyboard, timers, pictures
// and invalidation of the form's area all go through the form it is
// attached to, which passes on to its container what is not its own.
// Form_KGL implements it; tests use their own owner.
class ControlOwner_KGL
{
public:
    virtual ~ControlOwner_KGL();

    // The control's layer changed: it moves to its new place in the order.
    virtual void controlLayerChanged(Control_KGL* control) = 0;
    // The control moves to the top of its own layer.
    virtual void bringControlToFront(Control_KGL* control) = 0;
    // The control was enabled or disabled, shown or hidden; a hidden or
    // disabled control loses the mouse capture.
    virtual void controlEnabledChanged(Control_KGL* control) = 0;
    virtual void controlVisibilityChanged(Control_KGL* control) = 0;
    // Adds an area of the form to what must be drawn.
    virtual void invalidateRegion(const Region_GP& region) = 0;

    // A click or a request of the control: canFocus gives it the keyboard
    // focus, false clears the focus.
    virtual void requestFocus(Control_KGL* control, bool canFocus) = 0;
    // The control starts (on) or stops receiving typed keys first.
    virtual void requestKeyboard(Control_KGL* control, bool on) = 0;

    // The window shows that cursor while it is over the control; reset goes
    // back to the normal cursor.
    virtual void setCursorControl(Control_KGL* control, std::uint32_t cursor) = 0;
    virtual void resetCursorControl() = 0;

    // Mouse capture of the form: one control at a time.
    virtual void setCaptureControl(Control_KGL* control) = 0;
    virtual void releaseCapture() = 0;
    virtual Control_KGL* getCaptureControl() const = 0;

    // Form timers: the control gets the tick every period + 1 ticks.
    virtual void addTimer(Control_KGL* control, std::uint32_t cookie, std::uint32_t period) = 0;
    virtual void removeTimer(Control_KGL* control, std::uint32_t cookie) = 0;

    // A picture of the form's resources; getPicture takes one reference
    // (null when there is no such picture), releasePicture drops one.
    virtual Picture_UIA* getPicture(std::uint32_t id) = 0;
    virtual void releasePicture(std::uint32_t id) = 0;

    // The managers embedded pictures, fonts and items are loaded from; null
    // while the owner has no resources.
    virtual PictureManager_KGL* getPictureManager() const { return nullptr; }
    virtual FontManager_KGL* getFontManager() const { return nullptr; }

    // The form's size in pixels; the default answers 0 x 0.
    virtual void getSize(Point& out) const;
    // A point of the form into the coordinates of its window (the forms'
    // common space, where the overlay lies); the default leaves it.
    virtual void pointToWindow(Point& point);
    // Pop-ups: shows the control on the overlay of the window's form manager,
    // above every form (the overlay becomes its owner), or takes down what
    // the overlay shows. The defaults answer false: there is no overlay.
    virtual bool showOverlayControl(Control_KGL* control);
    virtual bool hideOverlay();

    // Controls that make helpers at run time (the list's in-place editor)
    // add them to the form, which owns them from then on, find them by id
    // and delete them again.
    virtual void addControl(Control_KGL* control) = 0;
    virtual Control_KGL* getControl(std::uint32_t id) const = 0;
    virtual void deleteControl(std::uint32_t id) = 0;
};
