#pragma once

#include <cstdint>

#include "AEffGUIEditor.h"
#include "Framework/ManagerContainer_KGL.h"
#include "Windows/VSTWindow_UIA.h"

class FormManager_KGL;
class ResourceManager_KGL;
class EventTimerSubscription_UIA;

// The vst library's editor: what the host's editor calls reach. It holds
// (and owns) the editor's form manager, whose forms it lays out once, and
// shows the manager's off-screen picture in a window of the window library
// that lives inside the host's editor window. Each host open makes a new
// window and each close destroys it; the manager and its forms live on in
// between.
//
// Its window part hands the window's events on: created, the whole content
// is drawn and the window follows the application's 40 ms tick; paint copies
// the off-screen picture; everything else goes to the manager's routing.
// The host's idle calls reach the window's frame (through the GUI editor
// base), which pumps our X events and the tick.
//
// GUI thread only.
class Editor_VST : public AEffGUIEditor, public ManagerContainer_KGL, public VSTWindow_UIA
{
public:
    // Owns manager, links it to itself and keeps resources for its forms.
    // The plug-in installs the editor once it is made whole (which sets the
    // effect's has-editor flag), so that a failed construction leaves the
    // effect no editor to reach.
    Editor_VST(AudioEffect* effect, ResourceManager_KGL* resources, FormManager_KGL* manager);
    // The window goes first (while this object can still hear of it), then
    // the manager's forms, then the manager with the holder part.
    ~Editor_VST() override;

    // Fills the rectangle with the forms' content size (top and left 0) and
    // hands it out; false for a null pointer. Hosts ask before they open, so
    // the first call lays the forms out.
    bool getRect(ERect** rect) override;
    // Lays the forms out at the first call, then makes the window in the
    // host's window (its X id) at the content size; an open window is closed
    // first. False when no window can be made (no display, no such parent).
    bool open(void* hostWindow) override;
    // Takes the manager off the window, then destroys the window.
    void close() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;

    // Stacks the visible forms; run once.
    virtual void layoutForms() = 0;
    bool isLaidOut() const { return laidOut != 0; }
    // The window's tick while the window exists, else null.
    EventTimerSubscription_UIA* getTimerSubscription() const { return timer; }

    // ManagerContainer_KGL: the window part, both ways.
    WindowBase_UIA* getWindow() override;
    EventTarget_UIA* getEventTarget() override;

    // The window part's events.
    bool handleMessage(std::uint32_t message, void* data) override;

private:
    void layOutOnce();
    // The manager forgets whatever it holds of the window: a pop-up on its
    // overlay, the focus, the text being edited, the capture and the cursor.
    void detachManager();

    std::uint8_t laidOut = 0;
    EventTimerSubscription_UIA* timer = nullptr;
};
