#pragma once

#include "CControlListener.h"
#include "CFrame.h"
#include "Windows/AttachedWindow_UIA.h"
#include "X11/Windows/WindowImplX11_UIA.h"

#include <cstdint>

class VSTKeyCatcherHack_UIA;
struct VSTWindowParams;
struct VstKeyCode;

// The editor window's implementation: a library window on our connection,
// the editor's frame (whose idle pumps our events, timers and paints), and
// the host's window wrapped as the frame's window, which is our parent.
//
// Keyboard: asking for the focus puts a hidden key catcher into the frame,
// which takes the X keyboard focus for our window (with the latest input
// event's time, only while the window is viewable) and gives it back when
// it goes. While the focus is being handed over, a focus loss is no loss.
// Keys the host reports through the editor calls are dispatched here; hosts
// that do that and also forward the X key events to our window would give
// each key twice, so a forwarded key press after a host-reported key in the
// same idle round is dropped, and while our window holds the focus (the
// keys arrive as our own X events) the host's calls are only answered.
class VSTWindowImpl_UIA : public WindowImplX11_UIA, public CFrame, public CControlListener
{
public:
    static constexpr long keyCatcherTag = 4711;

    VSTWindowImpl_UIA(WindowBase_UIA* owner, const VSTWindowParams& p);
    ~VSTWindowImpl_UIA() override;

    // The frame's window is attached to the host's window and the library
    // window created in it. False when either fails.
    bool createWindow(const VSTWindowParams& p);

    bool hostKeyDown(const VstKeyCode& key);
    bool hostKeyUp(const VstKeyCode& key);

    // WindowImpl_UIA
    bool isVisible() const override;
    void show(bool on) override;
    void destroy() override;
    void getRect(Rect* out, bool client) const override;
    void setRect(const Rect& rect, bool client) override;
    void getPosition(Point* out, bool client) const override;
    void getSize(Size* out, bool client) const override;
    void setSize(const Size& size, bool client) override;
    void setFocus() override;
    bool releaseFocus() override;
    bool dispatchEvent(std::uint32_t message, void* data, bool bubble) override;

    // CFrame: one round of our connection.
    void idle() override;
    // CControlListener: nothing.
    void valueChanged(CControl* control) override;

    VSTKeyCatcherHack_UIA* getKeyCatcher() const { return keyCatcher; }
    std::int32_t getFocusNesting() const { return focusNesting; }
    AttachedWindow_UIA& getFrameWindow() { return frameWindow; }

protected:
    void onKeyPress(XKeyEvent& event) override;

private:
    AttachedWindow_UIA frameWindow;
    std::int32_t focusNesting = 0;
    VSTKeyCatcherHack_UIA* keyCatcher = nullptr;
    int hostKeyDowns = 0; // reported by the host since the last round
};
