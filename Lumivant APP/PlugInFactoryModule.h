#pragma once

#include <cstdint>

#include "AEffect.h"
#include "App/Application_UIA.h"
#include "ResourceManager_KGL.h"

class SibrantVSTPlug;

// The program's application object: the plug-in factory. It owns the
// library's picture and font resources, which every instance shares, runs
// the once-per-process registrations, and answers the entry's request for a
// new instance (message 110001).
class PlugInFactoryModule : public Application_UIA
{
public:
    static constexpr std::uint32_t createInstanceMessage = 110001;

    // The data of message 110001.
    struct InstanceRequest
    {
        audioMasterCallback hostCallback = nullptr;
        SibrantVSTPlug* plugIn = nullptr; // out
    };

    PlugInFactoryModule() = default;
    ~PlugInFactoryModule() override;

    // 110001 creates an instance; everything else goes to the base.
    bool handleMessage(std::uint32_t message, void* data) override;
    // Opens the resource set (picture map 1, font map 1; its result does
    // not matter) and runs the start-up registrations.
    bool init() override;
    // Closes the resource set and releases the content file types.
    void exit(bool startUpResult) override;

    ResourceManager_KGL& getResources() { return resources; }

    // The library's VST 2 entry: asks the host's version (a host that
    // answers 0 gets nothing), then asks the process's application for an
    // instance; once an engine's memory or an editor object could not be
    // made in this process, every request is refused. The instance's effect
    // record, or null.
    static AEffect* hostEntry(audioMasterCallback hostCallback);

    // One instance: the plug-in, its container, its root, engine, units and
    // editor object. Null when any of it cannot be made; whatever was made
    // is deleted again then.
    static SibrantVSTPlug* createInstance(audioMasterCallback hostCallback, ResourceManager_KGL* resources);

private:
    ResourceManager_KGL resources;
};
