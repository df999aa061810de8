#pragma once

#include "GDI/Picture_UIA.h"
#include "X11/Windows/WindowImplBaseX11_UIA.h"

#include <memory>

class MenuLevel_UIA_X11;
class MenuTracker_UIA_X11;
struct DrawingTarget_UIA_X11;

// The window of one open menu level: a top-level window that the window
// manager leaves alone (override-redirect), placed where the level lies and
// showing the level's picture. Its input goes to the tracker, which holds
// the pointer and keyboard grabs on the first level's window.
class MenuWindow_UIA_X11 : public WindowImplBaseX11_UIA
{
public:
    MenuWindow_UIA_X11(MenuTracker_UIA_X11& tracker, const MenuLevel_UIA_X11& level);
    // Destroys the window.
    ~MenuWindow_UIA_X11() override;

    // Makes the window where the level lies and shows it; false when no
    // window could be made.
    bool open();
    // The level changed (highlight, scroll): painted again in the next round.
    void setDirty() { dirty = true; }

    void handleXEvent(XEvent& event) override;
    bool paintPending() override;

    const Picture_UIA& getPicture() const { return picture; }

private:
    MenuTracker_UIA_X11& tracker;
    const MenuLevel_UIA_X11& level;
    std::unique_ptr<DrawingTarget_UIA_X11> target;
    Picture_UIA picture;
    Colormap colormap = None;
    bool dirty = true;
    bool mapped = false;
};
