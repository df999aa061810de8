/*
 * Runs thread objects on their new thread and brings the thread layer up and down.
 */
#include "Threading/Thread_GP.h"

#include "Threading/MainThread_GP.h"

namespace {
// Written only by library start-up and shutdown.
bool threadLayerUp = false;
} // namespace

Thread_GP::Thread_GP() = default;

Thread_GP::~Thread_GP() = default;

uint32_t Thread_GP::threadMain(Thread_GP* thread)
{
    if (!thread)
        return 0xFFFFFFFFu;
    thread->run();
    if (thread->deleteWhenDone_) {
        // The destructor does not let go of the thread, so this must come first.
        thread->closeHandle();
        delete thread;
    }
    return 0;
}

bool Thread_GP::init()
{
    if (threadLayerUp)
        return false;
    // The constructor registers the object, which is how exit() finds it to delete.
    if (!MainThread_GP::getRegistered())
        new MainThread_GP();
    threadLayerUp = true;
    return true;
}

void Thread_GP::exit()
{
    delete MainThread_GP::getRegistered();
    threadLayerUp = false;
}

bool Thread_GP::isInitialised()
{
    return threadLayerUp;
}
