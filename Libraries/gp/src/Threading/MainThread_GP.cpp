/*
 * Tracks the latest MainThread_GP in one unguarded pointer; a destructor clears it only when it
 * still points to that object.
 */
#include "Threading/MainThread_GP.h"

namespace {
// Written only by library start-up and shutdown.
MainThread_GP* registeredMainThread = nullptr;
} // namespace

MainThread_GP::MainThread_GP()
{
    adoptCurrentThread();
    registeredMainThread = this;
}

MainThread_GP::~MainThread_GP()
{
    closeHandle();
    if (registeredMainThread == this)
        registeredMainThread = nullptr;
}

MainThread_GP* MainThread_GP::getRegistered()
{
    return registeredMainThread;
}
