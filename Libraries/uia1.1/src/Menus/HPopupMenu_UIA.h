#pragma once

#include "Events/Geometry_UIA.h"
#include "Menus/HMenu_UIA.h"

#include <cstdint>

class EventTarget_UIA;
class WindowBase_UIA;

// A pop-up menu that owns its menu and shows it at a point.
//
// Before it shows, the receiver may update it: every menu level gets 1202
// {-1, menu} and, unless that was consumed, each of its command items 1201
// {command, menu}, each offered to the target first and then to the
// application object. The command chosen comes back from track and, when
// asked for, as 1200 {command}.
class HPopupMenu_UIA : public HMenu_UIA
{
public:
    // What track answers when nothing was chosen.
    static constexpr std::uint32_t noCommand = 0xFFFFFFFF;

    HPopupMenu_UIA() = default;
    // Destroys the menu when there is one.
    ~HPopupMenu_UIA() override;
    HPopupMenu_UIA(const HPopupMenu_UIA&) = delete;
    HPopupMenu_UIA& operator=(const HPopupMenu_UIA&) = delete;

    // A new, empty menu; a menu this object held before is destroyed first
    // (a rebuilt file list would otherwise leave the old one behind).
    // trackFirstSubMenu is cleared.
    HMENU create();

    // Shows the menu (or its first sub-menu, see setTrackFirstSubMenu) at
    // the screen point at, or at the pointer when at is null, after the
    // preparation above. Answers the command chosen; noCommand when nothing
    // was chosen, when the point cannot be read, or when the command is 0.
    // With notify and a command chosen, 1200 goes to target and, unless
    // consumed, to the application object. owner is the window the menu
    // belongs to. The object may be deleted by a handler of the preparation;
    // track does not touch it afterwards.
    std::uint32_t track(EventTarget_UIA* target, WindowBase_UIA* owner, bool notify, const Point* at);

    void setTrackFirstSubMenu(bool on) { trackFirstSubMenu = on ? 1 : 0; }
    bool getTrackFirstSubMenu() const { return trackFirstSubMenu != 0; }

    // The number of track calls in progress.
    static std::int32_t getTrackingCount();

private:
    std::uint8_t trackFirstSubMenu = 0;
};
