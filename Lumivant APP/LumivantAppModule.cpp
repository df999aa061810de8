#include "Lumivant APP/LumivantAppModule.h"

#include "Files/VolumeManager_GP.h"
#include "Init_KGL.h"
#include "Init_UIA.h"
#include "Kolm/RfftwFrame.h"
#include "Lumivant APP/PlugInFactoryModule.h"
#include "System/Init_GP.h"
#include "System/Message_GP.h"
#include "System/Registry_GP.h"

namespace {

constexpr const char* applicationName = "Ostrune";
constexpr const char* applicationId = "BwOs";

} // namespace

LumivantAppModule* LumivantAppModule::get()
{
    return dynamic_cast<LumivantAppModule*>(AppModule_UIA::getInstance());
}

bool LumivantAppModule::startUp()
{
    if (!Init_GP())
        return false;
    RfftwFrame::keepTransformLibraryLoaded();
    Message_GP::setTitle(applicationName);
    if (!VolumeManager_GP::init())
        return false;
    Registry_GP::init(applicationName, applicationId);
    // Neither opens a display: hosts without one load the library too.
    if (!Init_UIA() || !Init_KGL())
        return false;
    // The menus' option byte (HMenu_UIA::setOption(0)) is set here with the
    // window library's menus.

    // An allocation failure throws past here to the module's start, which
    // reports it.
    PlugInFactoryModule* factory = new PlugInFactoryModule();
    factory->setName(applicationName);
    if (!attachMainObject(factory)) {
        // Refused outright, or attached with a failed init.
        if (getAttachedObject() == factory)
            deleteMainObject();
        else
            delete factory;
        return false;
    }
    return true;
}

void LumivantAppModule::shutDown(bool /*startUpResult*/)
{
    deleteMainObject();
    Exit_KGL();
    Exit_UIA();
    Registry_GP::exit();
    VolumeManager_GP::exit();
    Exit_GP();
}
