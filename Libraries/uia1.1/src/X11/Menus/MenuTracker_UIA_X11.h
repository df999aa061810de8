#pragma once

#include "Events/Geometry_UIA.h"
#include "Menus/MenuStore_UIA.h"
#include "Windows/WindowTypes_UIA.h"
#include "X11/App/ModalScope_UIA_X11.h"

#include <cstdint>
#include <memory>
#include <vector>

class GlyphSet_UIA;
class MenuLevel_UIA_X11;
class MenuWindow_UIA_X11;
class Picture_UIA;

// A pop-up menu being shown and chosen from: the modal loop of a tracked
// menu. It opens the first level at the point, takes the pointer and the
// keyboard (a menu that cannot have both closes at once and chooses
// nothing), opens and closes sub-levels, and ends when a command is chosen
// or the menu is dismissed.
//
// Mouse: moving over a row highlights it (a sub-menu row opens its level);
// releasing a button over an enabled command chooses it, once a button was
// pressed in the menu or the pointer has moved from where the menu opened
// (the release of the click that opened the menu chooses nothing); a press
// outside every level dismisses the menu; the wheel and the scroll strips
// scroll a long level. Keys: Up and Down (wrapping), Page Up and Down, Home
// and End move the highlight; Right and Enter open a sub-menu, Left and
// Escape close one, Escape on the first level dismisses the menu; Enter
// chooses a command; a letter or digit highlights the next row starting with
// it. Disabled items can be highlighted but not chosen; separators are
// skipped.
class MenuTracker_UIA_X11 : public ModalScope_UIA_X11
{
public:
    MenuTracker_UIA_X11();
    ~MenuTracker_UIA_X11() override;

    // Tracks menu at the screen point; the command chosen, 0 for none.
    std::uint32_t track(HMENU menu, const Point& at, HWND owner);

    // The menu being tracked, or null.
    static MenuTracker_UIA_X11* getActive();

    // The open levels, the first one first, and their windows.
    std::size_t getLevelCount() const { return levels.size(); }
    const MenuLevel_UIA_X11& getLevel(std::size_t index) const;
    Window getLevelWindow(std::size_t index) const;
    // The picture the level's window shows.
    const Picture_UIA& getLevelPicture(std::size_t index) const;

    bool acceptsInput(WindowImplBaseX11_UIA* window) const override;
    // Input of a level window (the grab reports everything to the first).
    void handleInput(XEvent& event);

protected:
    int onRound() override;

private:
    struct Open;

    bool openLevel(HMENU menu, const Point* at, std::int32_t parentRow);
    void closeLevelsFrom(std::size_t index);
    void choose(std::uint32_t command);
    void cancel();
    // The deepest level whose rectangle holds the point; -1 for none.
    std::int32_t levelAt(const Point& at) const;
    void pointerMoved(const Point& at);
    void buttonPressed(const Point& at, unsigned int button);
    void buttonReleased(const Point& at);
    void keyPressed(XKeyEvent& event);
    // Highlights a row of a level, opening its sub-menu when it has one and
    // closing the levels below it otherwise.
    void highlight(std::size_t levelIndex, std::int32_t row, bool openSubMenu);
    // The level the keys act on: the deepest one with a highlighted row,
    // else the deepest one.
    std::size_t keyLevel() const;
    void moveHighlight(std::int32_t row);
    // Opens the sub-menu of the deepest level's highlighted row with its
    // first row highlighted; false when the row opens none.
    bool enterSubMenu();
    void activateHighlighted();
    void setDirty(std::size_t levelIndex);

    const GlyphSet_UIA* font = nullptr;
    Rect area;
    std::vector<std::unique_ptr<Open>> levels;
    std::vector<std::unique_ptr<Open>> closed; // deleted between rounds
    std::uint32_t result = 0;
    bool grabbed = false;
    bool pressedInside = false;
    bool moved = false;
    Point openedAt;
    // A scroll strip the pointer rests on: the level and direction.
    std::int32_t autoScrollLevel = -1;
    std::int32_t autoScrollDirection = 0;
    std::uint64_t lastAutoScrollMs = 0;
};
