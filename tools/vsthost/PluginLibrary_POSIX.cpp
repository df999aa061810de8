/*
 * Loads a shared library and looks up its entry function. The handle and the entry pointer are set
 * together by a successful open and are both null after close or a failed open.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

PluginLibrary::~PluginLibrary()
{
    close();
}

bool PluginLibrary::open(const std::string& path, std::string& error)
{
    close();
    // RTLD_LOCAL: two plug-ins built from the same sources must not share
    // each other's symbols.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror is read at once, since a later dl call would replace its message.
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    void* symbol = dlsym(handle, "VSTPluginMain");
    if (!symbol)
        symbol = dlsym(handle, "main");
    if (!symbol) {
        error = path + " exports neither VSTPluginMain nor main";
        close();
        return false;
    }
    entryProc = reinterpret_cast<EntryProc>(symbol);
    return true;
}

void PluginLibrary::close()
{
    if (handle)
        dlclose(handle);
    handle = nullptr;
    entryProc = nullptr;
}
