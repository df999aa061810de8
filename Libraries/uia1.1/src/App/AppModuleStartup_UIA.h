#pragma once

#include "App/AppModule_UIA.h"

// The bridge from the library's entry (load and unload) to the process's
// module. An allocation failure during start or stop is caught here and
// reported, so it never leaves the library entry.
class AppModuleStartup_UIA
{
public:
    AppModuleStartup_UIA() = delete;

    // Stores the handle in the process's module (null clears it); nothing
    // without a module.
    static void setModuleHandle(AppModule_UIA::Handle handle);
    // Starts the process's module; false without one. std::bad_alloc is
    // reported as "Cannot initialize application!" and answered false.
    static bool startModule();
    // Stops the process's module when there is one. std::bad_alloc is
    // reported as "Cannot shut down application!".
    static void stopModule();
};
