#include "Windows/WindowClasses_UIA.h"

#include "App/AppModule_UIA.h"

#include <cstdint>
#include <cstdio>

namespace {

// Plain arrays: the library's stop may run from a static destructor at
// unload, after this file's statics would be gone.
char names[2][48] = {};

} // namespace

bool WindowClasses_UIA::registerClasses()
{
    if (isRegistered())
        return true;
    AppModule_UIA* module = AppModule_UIA::getInstance();
    const auto handle = static_cast<unsigned int>(
        reinterpret_cast<std::uintptr_t>(module ? module->getModuleHandle() : nullptr) & 0xFFFFFFFFu);
    std::snprintf(names[0], sizeof names[0], "BWNormalWindow%08X", handle);
    std::snprintf(names[1], sizeof names[1], "BWMDIChildWindow%08X", handle);
    return true;
}

void WindowClasses_UIA::unregisterClasses()
{
    names[0][0] = 0;
    names[1][0] = 0;
}

bool WindowClasses_UIA::isRegistered()
{
    return names[0][0] != 0;
}

const char* WindowClasses_UIA::getClassName(unsigned int kind)
{
    return kind < 2 ? names[kind] : "";
}
