#pragma once

#include "X11/Windows/WindowImplX11_UIA.h"

#include <cstdint>

class Dialog_UIA;
struct WindowParams;

// A dialog's window on this platform: a top-level window of our connection
// with the dialog window type (modal ones also in the modal state),
// transient for the host's top-level window, placed by the rules of a
// dialog template, and fixed in size unless the style asks for a resizable
// frame.
//
// It turns what the window manager and the keyboard say into the dialog's
// events: the close box into 1000009 and Escape (pressed while the dialog
// itself has the keyboard, not one of its child windows) into 1000010; the
// dialog ends when such an event was consumed and its allow stayed 1. Its
// first 1000000 carries a DialogInitEvent; unless the handler placed the
// focus itself (-2), the dialog takes the keyboard focus once it is shown.
//
// Destroying, raising, minimising and maximising act on modeless dialogs
// only; a modal dialog's window goes when its loop ends.
class DialogImplX11_UIA : public WindowImplX11_UIA
{
public:
    explicit DialogImplX11_UIA(Dialog_UIA* dialog);

    // Makes the window (hidden), sends 1000000, sets the dialog's window
    // properties and shows it. False when no window could be made.
    bool createDialog(const WindowParams& p, bool modal);

    // A modal dialog's loop is to end.
    void end() { ended = true; }
    bool isEnded() const { return ended; }
    bool isModal() const { return modal; }
    // The host's top-level window the dialog is transient for (0: none).
    Window getTransientFor() const { return transientFor; }
    // The parent's window when the dialog was created (0: none).
    Window getParentWindow() const { return parentWindow; }
    // The window that had the keyboard focus before the dialog showed.
    Window getFocusBefore() const { return focusBefore; }
    // Whether the dialog asked to be deleted with its window; a modal
    // dialog's wish is kept here (run fulfils it last), not acted on.
    bool getDeleteDialogAfterwards() const { return deleteDialogAfterwards; }

    // Destroys the window whatever the dialog's kind (the end of a modal
    // loop).
    void destroyWindow();

    void setTitle(const char* title) override;
    void show(bool on) override;
    void bringToFront() override;
    void destroy() override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    bool isNormal() const override;
    void getNormalRect(Rect* out, bool client) const override;
    void setNormalRect(const Rect& rect, bool client) override;

    bool dispatchEvent(std::uint32_t message, void* data, bool bubble) override;
    void handleXEvent(XEvent& event) override;

protected:
    void onKeyPress(XKeyEvent& event) override;

private:
    // 1000009 or 1000010 with allow 1; the dialog ends when it was consumed
    // and allow stayed 1.
    void request(std::uint32_t message);
    void finish();
    void setProperties(const WindowParams& p, const Rect& frame);

    bool modal = false;
    bool ended = false;
    bool shown = false;
    bool deleteDialogAfterwards = false;
    std::int32_t focusItem = -1;
    Window transientFor = None;
    Window parentWindow = None;
    Window focusBefore = None;
};
