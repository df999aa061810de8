/*
 * Turns a host's request for a plug-in into a finished instance. hostEntry checks the host, then
 * sends createInstanceMessage to the process's application object; handleMessage answers it
 * through createInstance and passes the result back inside the request. The resource set opened in
 * init is lent by pointer to each new container.
 */
#include "Lumivant APP/PlugInFactoryModule.h"

#include "Allocators/TryNew_GP.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "vst/SibrantVSTPlug.h"

PlugInFactoryModule::~PlugInFactoryModule()
{
    resources.close();
}

bool PlugInFactoryModule::init()
{
    Application_UIA::init();
    resources.open(1, 1);
    SibrantApp::registerStartupServices();
    return true;
}

void PlugInFactoryModule::exit(bool startUpResult)
{
    resources.close();
    releaseFileTypes();
    resources.close();
    Application_UIA::exit(startUpResult);
}

bool PlugInFactoryModule::handleMessage(std::uint32_t message, void* data)
{
    if (message != createInstanceMessage)
        return Application_UIA::handleMessage(message, data);
    auto* request = static_cast<InstanceRequest*>(data);
    if (!request)
        return false;
    request->plugIn = createInstance(request->hostCallback, &resources);
    return request->plugIn != nullptr;
}

SibrantVSTPlug* PlugInFactoryModule::createInstance(audioMasterCallback hostCallback,
                                                    ResourceManager_KGL* resourceSet)
{
    // The plug-in first: the container links itself to its host-interface
    // part as the engine side, and the plug-in owns it from then on.
    SibrantVSTPlug* plugIn = tryNew_GP<SibrantVSTPlug>(hostCallback);
    if (!plugIn)
        return nullptr;
    KolmProductImpl* container = tryNew_GP<KolmProductImpl>(static_cast<InterfaceBase_AB*>(plugIn));
    if (!container || !container->init(resourceSet)) {
        // One delete covers both failures: either no container was made, or the one made already
        // belongs to the plug-in.
        delete plugIn;
        return nullptr;
    }
    return plugIn;
}

AEffect* PlugInFactoryModule::hostEntry(audioMasterCallback hostCallback)
{
    if (!hostCallback)
        return nullptr;
    // No effect record exists yet, so the host is asked with a null one.
    if (hostCallback(nullptr, audioMasterOpcode::version, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    Application_UIA* application = Application_UIA::getInstance();
    if (!application)
        return nullptr; // the start-up failed
    InstanceRequest request;
    request.hostCallback = hostCallback;
    if (!application->send(createInstanceMessage, &request) || !request.plugIn)
        return nullptr;
    // This is a process-wide flag, so an instance that was made is deleted again and the host gets
    // null.
    if (KolmApp::isInstanceCreationFailed()) {
        delete request.plugIn;
        return nullptr;
    }
    return request.plugIn->getAeffect();
}
