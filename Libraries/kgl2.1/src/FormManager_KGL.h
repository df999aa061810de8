#pragma once

#include "FormContainer_KGL.h"
#include "Form_KGL.h"

#include <cstdint>
#include <memory>

class DeviceContext_UIA;
class ManagerContainer_KGL;
class Picture_UIA;
class WindowBase_UIA;

// The form container that lives in a window. It keeps one off-screen
// picture exactly as large as its content, repaints into it only what became
// invalid (on the window's tick), asks the window to show the changed
// rectangles, sizes the window to its forms and turns the window's events
// into form events. It owns the keyboard focus, the control that receives
// typed keys first, and an overlay form on which pop-up controls are shown
// above every form.
//
// The window is reached only through the link's getWindow; a window object
// without a system window counts as none. The window that shows a manager
// redraws it whole when created, passes its ticks and events to handleEvent
// and copies the off-screen picture on paint (with busyDepth raised).
class FormManager_KGL : public FormContainer_KGL
{
public:
    FormManager_KGL();
    ~FormManager_KGL() override;

    void contentChanged(Form_KGL* form) override;
    void controlEnabledChanged(Control_KGL* control) override;
    void controlVisibilityChanged(Control_KGL* control) override;
    void focusRequest(Control_KGL* control, Form_KGL* form, bool canFocus) override;
    void keyboardRequest(Control_KGL* control, bool on) override;
    bool setCaptureForm(Form_KGL* form) override;
    bool releaseCaptureForm() override;
    void setCursorForm(Form_KGL* form, std::uint32_t cursor) override;
    void resetCursorForm() override;
    void endKeyboardInput() override;
    void stackForms(Form_KGL* from) override;
    void tick(void* timerEvent) override;
    void formRectToContainer(Form_KGL* form, Rect& r) override;
    void formPointToContainer(Form_KGL* form, Point& p) override;
    void containerPointToForm(Form_KGL* form, Point& p) override;
    bool rectToScreen(Form_KGL* form, Rect& r) override;
    bool rectToWindow(Form_KGL* form, Rect& r) override;
    bool pointToScreen(Form_KGL* form, Point& p) override;
    bool pointToWindow(Form_KGL* form, Point& p) override;
    ManagerContainer_KGL* getManagerContainer() override;
    bool handleEvent(std::uint32_t message, void* data) override;
    void controlLeaving(Form_KGL* form, Control_KGL* control) override;

    // After the off-screen picture was copied to the window; nothing here.
    virtual void afterPaint(DeviceContext_UIA* dc);
    // Shows the control on the overlay, above every form (a pop-up menu).
    virtual bool showOverlayControl(Control_KGL* control);
    // Takes the overlay's control off (without deleting it) and hides it.
    virtual bool hideOverlay();

    void setManagerContainer(ManagerContainer_KGL* container);
    // Paints what is invalid (incremental) or everything into target and
    // asks the window to show the changed rectangles. False, doing nothing,
    // while the forms are being rearranged or the window copies the picture.
    bool redraw(Picture_UIA* target, bool incremental);
    void setFocusControl(Control_KGL* control, Form_KGL* form);
    void clearFocus();

    // Keeps the rectangle one rectangle: cuts from a the part of b that
    // spans a's whole width (or height); any other overlap leaves a.
    static Rect trim(const Rect& a, const Rect& b);

    Picture_UIA* getOffscreen() const { return offscreen.get(); }
    Form_KGL& getOverlay() { return overlay; }
    bool getAutoSize() const { return autoSize != 0; }
    void setAutoSize(bool on) { autoSize = on ? 1 : 0; }
    Control_KGL* getFocusControl() const { return focusControl; }
    Form_KGL* getFocusForm() const { return focusForm; }
    Control_KGL* getKeyboardControl() const { return keyboardControl; }
    // Raised by the window around its copy of the picture.
    void enterBusy() { ++busyDepth; }
    void leaveBusy() { --busyDepth; }

protected:
    void forgetForm(Form_KGL* form) override;

    // The window, when it exists.
    WindowBase_UIA* window() const;

private:
    std::uint8_t autoSize = 1;
    ManagerContainer_KGL* link = nullptr;
    std::unique_ptr<Picture_UIA> offscreen;
    std::uint8_t layoutBusy = 0;
    Form_KGL* focusForm = nullptr;
    Control_KGL* focusControl = nullptr;
    Control_KGL* keyboardControl = nullptr;
    Form_KGL overlay;
    std::uint32_t overlayControlId = 0;

    void invalidateWindow(const Rect& r, const Rect& pending, bool hasPending);
};
