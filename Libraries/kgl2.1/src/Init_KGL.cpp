#include "Init_KGL.h"

#include "Common/Region_GP.h"
#include "Framework/ControlRegistry.h"
#include "System/Debug_GP.h"

namespace
{

// The check that refuses a second start-up reports this place.
constexpr const char* startUpSource = "Init_KGL.cpp";
constexpr int secondStartUpLine = 46;

// Written only by the thread that loads and unloads the library.
bool libraryInitialised = false;

} // namespace

bool Init_KGL()
{
    if (libraryInitialised)
        Debug_GP::fatalError(startUpSource, secondStartUpLine);
    if (!Region_GP::initPool())
        return false;
    libraryInitialised = true;
    return true;
}

void Exit_KGL()
{
    ControlRegistry::clear();
    // The node pool is counted: only the start-up that took it gives it back.
    if (libraryInitialised)
        Region_GP::exitPool();
    libraryInitialised = false;
}

bool isInitialised_KGL()
{
    return libraryInitialised;
}
