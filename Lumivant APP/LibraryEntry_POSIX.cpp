// The loaded library's entry: the application module, its start-up at load
// and shutdown at unload, and the exported VST 2 entry. Built into
// ostrune.so alone (the static libraries do not carry it), linked after
// every other object of the library, so that the start-up runs once all of
// their static objects exist and the shutdown before any of them goes.
#include <dlfcn.h>

#include <cstdint>

#include "AEffect.h"
#include "App/AppModuleStartup_UIA.h"
#include "Lumivant APP/LumivantAppModule.h"
#include "Lumivant APP/PlugInFactoryModule.h"

namespace {

constexpr std::uint32_t processDetach = 0;
constexpr std::uint32_t processAttach = 1;

// The process's module, built before the attachment below.
LumivantAppModule applicationModule;

// Loads of this library in the process (one per dlopen of a new copy).
std::int32_t attachCount = 0;

// The library's base address stands for its instance handle.
void* moduleHandle()
{
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&moduleHandle), &info) ? info.dli_fbase : nullptr;
}

// What the library entry of the operating system would be told: the first
// attach starts the module, the last detach stops it.
int DllMain(void* instance, std::uint32_t reason, void* /*reserved*/)
{
    if (reason == processAttach) {
        if (attachCount == 0) {
            AppModuleStartup_UIA::setModuleHandle(instance);
            AppModuleStartup_UIA::startModule();
        }
        ++attachCount;
    } else if (reason == processDetach && attachCount > 0) {
        if (--attachCount == 0) {
            AppModuleStartup_UIA::setModuleHandle(nullptr);
            AppModuleStartup_UIA::stopModule();
        }
    }
    return 1;
}

struct LibraryAttachment
{
    LibraryAttachment() { DllMain(moduleHandle(), processAttach, nullptr); }
    ~LibraryAttachment() { DllMain(moduleHandle(), processDetach, nullptr); }
    LibraryAttachment(const LibraryAttachment&) = delete;
    LibraryAttachment& operator=(const LibraryAttachment&) = delete;
};

LibraryAttachment attachment;

AEffect* guardedEntry(audioMasterCallback audioMaster)
{
    try {
        return PlugInFactoryModule::hostEntry(audioMaster);
    } catch (...) {
        // Nothing crosses into the host.
        return nullptr;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    return guardedEntry(audioMaster);
}

// Older hosts look for "main"; C++ reserves the name, so the symbol gets it.
extern "C" __attribute__((visibility("default"))) AEffect* vstMainEntry(audioMasterCallback audioMaster)
    __asm__("main");

extern "C" AEffect* vstMainEntry(audioMasterCallback audioMaster)
{
    return guardedEntry(audioMaster);
}
