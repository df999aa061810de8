#pragma once

#include "Threading/Thread_GP.h"

// Stands for the thread that started the library. One exists from
// Thread_GP::init to Thread_GP::exit; its run() does nothing.
class MainThread_GP : public Thread_GP
{
public:
    // Takes the calling thread's identity and registers itself as the main
    // thread.
    MainThread_GP();
    // Unregisters itself.
    ~MainThread_GP() override;

    // The registered main thread, or null.
    static MainThread_GP* getRegistered();

protected:
    void run() override {}
};
