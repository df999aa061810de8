#pragma once

#include "Events/Geometry_UIA.h"

class Dialog_UIA;
struct WindowParams;

// What a dialog needs of the window system (X11/Dialogs).

// Makes the dialog's window from the parameters (its mode is set already)
// and shows it. False when no window could be made (nothing is left
// behind).
bool createDialogWindow(Dialog_UIA& dialog, const WindowParams& p);
// Runs a modal dialog until it has ended, then destroys its window. A modal
// dialog is never deleted with its window while it runs: the answer says
// whether it asked to be (deleteWithWindow), for run to do last.
bool runDialogLoop(Dialog_UIA& dialog);
// Ends the loop of a running modal dialog.
void endDialogWindow(Dialog_UIA& dialog);
// Whether the calling thread runs the GUI, the only one dialogs may be
// shown from. Makes no call to the window system, whatever the thread.
bool isDialogThread();
// The dialog base units: template sizes and positions are given in
// quarters of the horizontal and eighths of the vertical unit.
Size getDialogBaseUnits();
