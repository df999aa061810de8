#pragma once

#include "Windows/Window_UIA.h"

// A window the library did not create (the host's window), wrapped so that
// it can be the parent of a library window. It is never destroyed by the
// library: detaching only lets go of it.
class AttachedWindow_UIA : public Window_UIA
{
public:
    AttachedWindow_UIA() = default;
    // Detaches when attached.
    ~AttachedWindow_UIA() override;

    // Wraps handle (a previous one is let go first). False when there is no
    // display to reach it on.
    bool attach(HWND handle);
    void detach();
};
