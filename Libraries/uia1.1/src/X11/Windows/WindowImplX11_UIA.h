#pragma once

#include "X11/Windows/WindowImplBaseX11_UIA.h"

#include <bitset>
#include <cstdint>
#include <memory>

class DeviceContext_UIA;
struct DrawingTarget_UIA_X11;
struct WindowParams;

// A window of the library on our X connection, and its "window procedure":
// the X events of the window become the library's events, sent through
// dispatchEvent.
//
// - 1000000 right after creation; 1000001 when the window is destroyed,
//   by us or with its parent (the host may destroy that before it closes
//   the editor); WM_DELETE_WINDOW of a top-level window is the close
//   request 1000009, and the window is destroyed only when allow stays 1.
// - Expose areas and our own invalidations are collected into one pending
//   update rectangle, painted once per round of the connection (1000002
//   with a device context that copies pictures, see DeviceContext_UIA).
// - Buttons 1, 2, 3 are left, middle, right (library buttons 1, 4, 2);
//   a second press of the same button within the double-click time and
//   distance becomes action 3, from the server's time stamps; buttons 4
//   and 5 are the wheel (1002 with +120 / -120, on the press only); pointer
//   motion is 1001; modifiers come from each event's state.
// - ConfigureNotify of a new size gives 1000003; losing the keyboard focus
//   gives 1000008; losing an explicit pointer grab gives 1000007.
// - Keys: 1100 (firstPress 0 for auto-repeats, which come without releases
//   in between), 1101, and 1102 with the Latin-1 character of the key;
//   key events are asked for only while this window holds the keyboard
//   focus, which it takes only when asked (a text is being edited) and
//   gives back afterwards, so keys typed over the editor otherwise reach the
//   host. Keys the host forwards to our window arrive all the same.
class WindowImplX11_UIA : public WindowImplBaseX11_UIA
{
public:
    static constexpr std::uint32_t doubleClickMs = 500;
    static constexpr std::int32_t doubleClickDistance = 4;

    explicit WindowImplX11_UIA(WindowBase_UIA* owner);
    ~WindowImplX11_UIA() override;

    // Creates the window: a child of parentHandle, or of p's parent window
    // (flag 64), or, without either, a top-level window. A child takes its
    // parent's visual, depth and colormap. kind is the window class (0
    // normal); style the WindowStyle_UIA bits (visible maps it). False when
    // there is no display, the parent does not exist, or the window is
    // already created.
    bool create(const WindowParams& p, std::uint32_t kind, std::uint32_t style, std::uint32_t exStyle,
                HWND parentHandle);

    DeviceContext_UIA* getDC() override;
    void releaseDC(DeviceContext_UIA* dc) override;
    void show(bool on) override;
    void destroy() override;
    void invalidateAll() override;
    void invalidateRect(const Rect& rect) override;
    void update() override;
    bool getUpdateRect(Rect* out) const override;
    void getRect(Rect* out, bool client) const override;
    void setRect(const Rect& rect, bool client) override;
    void setPosition(const Point& point, bool client) override;
    // Takes the keyboard focus (see takeKeyboardFocus).
    void setFocus() override;
    // Gives the keyboard focus back when this window holds it; true.
    bool releaseFocus() override;

    void handleXEvent(XEvent& event) override;
    bool paintPending() override;

    // Takes the keyboard focus, only when the window is viewable, with the
    // time of the latest input event; the window that had it is noted to
    // get it back. True when the focus is ours. Asked while the window is not
    // viewable yet (the content of a dialog about to be shown), the focus is
    // taken when the window is first exposed, unless released before.
    bool takeKeyboardFocus();
    // Gives it back to the window that had it, if it is still ours.
    void giveBackKeyboardFocus();
    bool holdsKeyboardFocus() const { return focusHeld; }

    bool isTopLevel() const { return topLevel; }
    bool isGone() const { return gone; }

protected:
    // The system window is gone (destroyed by us or with its parent): the
    // window lets go of everything and of its owner.
    void windowGone();
    // Deletes the owner (when asked) and this object once the window is gone
    // and no event of it is being handled. Ends every member function that
    // calls it.
    void finishIfGone();

    virtual void onKeyPress(XKeyEvent& event);
    virtual void onKeyRelease(XKeyEvent& event);

    // Key events are asked for always, not only while the window holds the
    // focus: a top-level window of our own (a dialog) gets keys exactly when
    // the window manager gives it the focus.
    void setKeysAlways(bool on);

private:
    // The library key of a key event (noKey for none), its scan key, and its
    // text (8 bytes at most) with the text's length.
    static std::uint32_t translateKey(XKeyEvent& event, std::int32_t* scanKey, char* text, int* length);
    void onButton(const XButtonEvent& event, bool press);
    void onConfigure(const XConfigureEvent& event);
    void onFocusOut(const XFocusChangeEvent& event);
    void onClientMessage(const XClientMessageEvent& event);
    void addPending(const Rect& rect);
    void selectInput();
    Rect clientArea() const;

    std::unique_ptr<DrawingTarget_UIA_X11> target;
    std::unique_ptr<DeviceContext_UIA> dc;
    Colormap ownColormap = None;
    bool topLevel = false;
    bool mapped = false;
    bool gone = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Rect pending;
    // Double clicks: the press before this one.
    unsigned int lastButton = 0;
    Time lastPressTime = 0;
    std::int32_t lastPressX = 0;
    std::int32_t lastPressY = 0;
    bool lastWasDouble = false;
    // Keys held down (by hardware key code), to tell repeats from first presses.
    std::bitset<256> keysDown;
    bool focusHeld = false;
    bool focusPending = false; // asked for before the window could take it
    bool keysAlways = false;
    Window previousFocus = None;
    int ownFocusOuts = 0; // focus changes of our own giving back, not yet seen
    WindowBase_UIA* ownerToDelete = nullptr; // deleteOwner: ended with the window
};
