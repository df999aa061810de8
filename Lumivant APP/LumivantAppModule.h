#pragma once

#include "App/AppModule_UIA.h"

// The program's application module: the start-up and shutdown of the
// loaded library. One exists per load, a static object of the library's
// entry file; being the first module constructed, it is the process's
// module that the entry and the maker's hosts reach.
class LumivantAppModule : public AppModule_UIA
{
public:
    LumivantAppModule() = default;
    ~LumivantAppModule() override = default;

    // The process's module while one exists (the program's own).
    static LumivantAppModule* get();

protected:
    // The foundation library, the message-box title, the volume list, the
    // preferences, the window library and the toolkit, then the plug-in
    // factory attached as the main object. A step that fails ends the start-up with false; the
    // shutdown undoes whatever stands.
    bool startUp() override;
    // In reverse order: the factory, the toolkit, the window library, the
    // preferences, the volume list, the foundation library.
    void shutDown(bool startUpResult) override;
};
