#include "System/Init_GP.h"

#include "Allocators/CommonAllocator_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "System/Debug_GP.h"
#include "System/SystemInfo_GP.h"
#include "Threading/CriticalSection_GP.h"
#include "Threading/Thread_GP.h"

namespace {

// The check that refuses a second start-up reports this place.
constexpr const char* startUpSource = "Init_GP.cpp";
constexpr int secondStartUpLine = 47;

// Written only by the thread that loads and unloads the library.
bool libraryInitialised = false;

bool startCoreServices()
{
    try {
        return CommonAllocator_GP::init() && CriticalSection_GP::initPool() && Thread_GP::init();
    } catch (...) {
        return false;
    }
}

} // namespace

bool Init_GP()
{
    if (libraryInitialised)
        Debug_GP::fatalError(startUpSource, secondStartUpLine);

    SystemInfo_GP::init(); // what it could not read stays at its default

    if (!startCoreServices()) {
        Exit_GP();
        return false;
    }

    FileTypeManager_GP::init(); // the library runs without its built-in types too

    libraryInitialised = true;
    return true;
}

void Exit_GP()
{
    FileTypeManager_GP::exit();
    Thread_GP::exit();
    CriticalSection_GP::exitPool();
    CommonAllocator_GP::exit();
    SystemInfo_GP::exit();
    libraryInitialised = false;
}

bool isInitialised_GP()
{
    return libraryInitialised;
}
