#pragma once

// Start-up and shutdown of the window library's global state, once per load:
// the key tables, the key names of shortcut texts, the default font, the
// memory context with its pen and brush caches, the window classes, the
// cursors and the handler that shows message boxes as dialogs (Exit_UIA
// puts the handler before it back). Neither makes a call to the display:
// the connection opens with the first window, so hosts without a display
// load the library fine.
//
// Init_UIA runs the steps in order; on the first that fails, Exit_UIA
// undoes everything and the answer is false. A second Init_UIA without
// Exit_UIA fails at the default font. Exit_UIA is safe after a partial start
// and without any.
bool Init_UIA();
void Exit_UIA();
bool isStarted_UIA();
