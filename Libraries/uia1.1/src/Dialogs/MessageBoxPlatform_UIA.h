#pragma once

#include "Events/Geometry_UIA.h"

class GlyphSet_UIA;
class WindowBase_UIA;

// What a message box needs of the window system (X11/Dialogs).

// Whether the calling thread runs the GUI, so that a box shown from it can
// be a dialog. Makes no call to the window system, whatever the thread.
bool isMessageBoxThread();

// Holds the display for one box on the GUI thread, opening it when no
// window holds it. False without a display, and while a pop-up menu is
// being tracked (its grabs hold the pointer and the keyboard, so nobody
// could answer); nothing is held then. Each true needs one
// closeMessageBoxDisplay.
bool openMessageBoxDisplay();
void closeMessageBoxDisplay();

// While the display is held: the glyphs boxes draw their text with, the
// work area they must fit, and the window a box belongs to: the modal
// dialog running, else the editor window in the host (null for none).
const GlyphSet_UIA& getMessageBoxGlyphs();
Rect getMessageBoxWorkArea();
WindowBase_UIA* findMessageBoxOwner();
