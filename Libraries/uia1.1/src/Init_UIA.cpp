/*
 * Runs the library's set-up steps from a table and stops at the first failure, with one teardown
 * that serves both normal shutdown and a failed start.
 */
#include "Init_UIA.h"

#include "Dialogs/MessageBoxHandler_UIA.h"
#include "Events/Keys_UIA.h"
#include "GDI/Font_UIA.h"
#include "GDI/MemoryContext_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowClasses_UIA.h"

namespace {

bool started = false;

} // namespace

bool Init_UIA()
{
    using Step = bool (*)();
    const Step steps[] = {
        &Keys_UIA::buildTables,
        &Keys_UIA::fillKeyNames,
        &Font_UIA::createDefault,
        &MemoryContext_UIA::create,
        &WindowClasses_UIA::registerClasses,
        &CursorManager_UIA::load,
        &MessageBoxHandler_UIA::install,
    };
    for (Step step : steps)
        if (!step())
        {
            Exit_UIA();
            return false;
        }
    started = true;
    return true;
}

void Exit_UIA()
{
    // The undo calls run in the reverse order of the steps table. After a failed start they also
    // run for steps that were never reached, so each must cope with having nothing to undo.
    MessageBoxHandler_UIA::uninstall();
    CursorManager_UIA::unload();
    WindowClasses_UIA::unregisterClasses();
    MemoryContext_UIA::destroy();
    Font_UIA::releaseDefault();
    Keys_UIA::clearKeyNames();
    // The key tables stay: they are filled once per load and only read.
    started = false;
}

bool isStarted_UIA()
{
    return started;
}
