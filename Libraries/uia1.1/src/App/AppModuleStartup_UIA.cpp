/*
 * Passes the library's load and unload steps to the process's module, if one exists, and turns an
 * allocation failure into a report.
 */
#include "App/AppModuleStartup_UIA.h"

#include "App/OutOfMemoryReport_UIA.h"

#include <new>

void AppModuleStartup_UIA::setModuleHandle(AppModule_UIA::Handle handle)
{
    if (AppModule_UIA* module = AppModule_UIA::getInstance())
        module->moduleHandle = handle;
}

bool AppModuleStartup_UIA::startModule()
{
    try
    {
        AppModule_UIA* module = AppModule_UIA::getInstance();
        return module ? module->start() : false;
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory_UIA("Cannot initialize application!");
        return false;
    }
}

void AppModuleStartup_UIA::stopModule()
{
    try
    {
        // Runs after a failed start too: the module passes the stored start-up result to its
        // shutDown.
        if (AppModule_UIA* module = AppModule_UIA::getInstance())
            module->stop();
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory_UIA("Cannot shut down application!");
    }
}
