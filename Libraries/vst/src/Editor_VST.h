#pragma once

#include <cstdint>

#include "AEffEditor.h"

class ResourceManager_KGL;

// The vst library's editor: what the host's editor calls reach. It answers
// the editor's size from the laid-out forms, runs the layout once (at the
// first size query or the first opening, whichever comes first), forwards
// keys and the wheel to its window, and opens and closes the window inside
// the host's editor window.
//
// The window itself (a window of the window library inside a frame in the
// host's window, with the forms' off-screen picture shown on paint and the
// application tick pumped from the host's idle calls) comes with the X11
// window layer: until then there is no window, opening answers false (the
// host gets 0 and keeps no window of ours), and keys and the wheel are not
// used. No display connection is ever opened here.
//
// GUI thread only.
class Editor_VST : public AEffEditor
{
public:
    Editor_VST(AudioEffect* effect, ResourceManager_KGL* resources);
    ~Editor_VST() override;

    // Fills the rectangle with the forms' content size (top and left 0) and
    // hands it out; false for a null pointer.
    bool getRect(ERect** rect) override;
    bool open(void* hostWindow) override;
    void close() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;

    // Stacks the visible forms; run once.
    virtual void layoutForms() = 0;
    bool isLaidOut() const { return laidOut; }
    ResourceManager_KGL* getResources() const { return resources; }

protected:
    // The laid-out forms' width and height.
    virtual void getContentSize(std::int32_t* width, std::int32_t* height) = 0;

private:
    void layOutOnce();

    ResourceManager_KGL* resources;
    bool laidOut = false;
    ERect rect{};
};
