#pragma once

// The library's two window classes, "BWNormalWindow%08X" and
// "BWMDIChildWindow%08X" formatted with the module handle. Windows need no
// registration on X; the class names become the class hint of the library's
// top-level windows, so desktops can tell them apart.
class WindowClasses_UIA
{
public:
    WindowClasses_UIA() = delete;

    // Formats the two names; registering again while registered succeeds.
    static bool registerClasses();
    static void unregisterClasses();
    static bool isRegistered();
    // kind 0 normal, 1 MDI child; empty while not registered.
    static const char* getClassName(unsigned int kind);
};
