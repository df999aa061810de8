#pragma once

#include <string>

#include "AEffect.h"

// A plug-in shared library opened with dlopen and closed when this object
// goes. Finds the VST 2 entry the way Linux hosts do: VSTPluginMain first,
// then main.
class PluginLibrary
{
public:
    using EntryProc = AEffect* (*)(audioMasterCallback);

    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // False with a message in error when the library or its entry is missing.
    bool open(const std::string& path, std::string& error);
    void close();

    EntryProc entry() const { return entryProc; }
    bool isOpen() const { return handle != nullptr; }

private:
    void* handle = nullptr;
    EntryProc entryProc = nullptr;
};
