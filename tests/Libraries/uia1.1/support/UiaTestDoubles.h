#pragma once

#include "App/AppModule_UIA.h"
#include "App/Application_UIA.h"
#include "Events/EventTarget_UIA.h"
#include "System/Message_GP.h"

#include <functional>
#include <string>
#include <vector>

namespace uiatest {

// Captures every message box shown while it lives; answers OK.
class CapturedMessages
{
public:
    CapturedMessages()
        : scope([this](const Message_GP::Box& box) {
            texts.push_back(box.text);
            return static_cast<int>(Message_GP::answerOk);
        })
    {
    }

    std::vector<std::string> texts;

private:
    Message_GP::ScopedHandler scope;
};

// A program module whose start-up and shutdown the test supplies.
class TestModule : public AppModule_UIA
{
public:
    std::function<bool()> onStartUp = [] { return true; };
    std::function<void(bool)> onShutDown = [](bool) {};
    int startUps = 0;
    std::vector<bool> shutDowns; // the start-up result each shutDown got

protected:
    bool startUp() override
    {
        ++startUps;
        return onStartUp();
    }
    void shutDown(bool result) override
    {
        shutDowns.push_back(result);
        onShutDown(result);
    }
};

// An application that records what its module does with it.
class ProbeApplication : public Application_UIA
{
public:
    explicit ProbeApplication(bool* deleted = nullptr, bool initResult = true)
        : deleted(deleted)
        , initResult(initResult)
    {
    }
    ~ProbeApplication() override
    {
        if (deleted)
            *deleted = true;
    }

    bool init() override
    {
        ++inits;
        moduleAtInit = getModule();
        return initResult;
    }
    void exit(bool startUpResult) override
    {
        exits.push_back(startUpResult);
        if (exitLog)
            exitLog->push_back(startUpResult);
        Application_UIA::exit(startUpResult);
    }

    int inits = 0;
    AppModule_UIA* moduleAtInit = nullptr;
    std::vector<bool> exits;
    std::vector<bool>* exitLog = nullptr; // outlives the object

private:
    bool* deleted;
    bool initResult;
};

// A started module with an attached application, for tests that go through
// Application_UIA::getInstance().
class RunningApplication
{
public:
    RunningApplication()
    {
        module.onStartUp = [this] { return module.attachMainObject(application = new ProbeApplication); };
        module.start();
    }
    ~RunningApplication() { module.stop(); }

    TestModule module;
    ProbeApplication* application = nullptr;
};

} // namespace uiatest
