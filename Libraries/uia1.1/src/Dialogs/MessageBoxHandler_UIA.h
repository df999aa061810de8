#pragma once

#include "System/Message_GP.h"

// The window library's answer to the foundation library's message boxes:
// while the library is started, Message_GP shows its boxes through it
// (unless a handler of setHandler's, a test's, comes first).
//
// A box becomes a modal dialog (MessageBox_UIA) only where that is safe: on
// the thread that runs the GUI (the one that pumps the display from the
// editor's idle), while a display is open or can be opened, its server has
// a font to write with, and no pop-up menu holds the pointer and the
// keyboard. Otherwise (another thread: the host's audio thread, a worker, a
// host call on another thread; no GUI shown yet; no display) the box goes to
// standard error and answers its default button, as Message_GP's default
// handler does; off the GUI thread no call is made to the window system, and
// nothing blocks.
class MessageBoxHandler_UIA
{
public:
    MessageBoxHandler_UIA() = delete;

    // Puts the handler into Message_GP's platform slot and keeps the one it
    // replaces; a second install does nothing. True.
    static bool install();
    // Puts the kept handler back; nothing when not installed.
    static void uninstall();
    static bool isInstalled();

    // Shows the box (or writes it to standard error) and answers it.
    static int answer(const Message_GP::Box& box);
};
