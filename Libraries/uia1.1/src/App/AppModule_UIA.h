#pragma once

#include <cstdint>
#include <vector>

class Application_UIA;
class ResourceStream_GP;

// The loaded library as a module: it holds the module handle (for
// resources), runs the program's own start-up and shutdown, and owns the
// program's main object, an Application_UIA. The first module constructed in
// the process becomes the process-wide module; a later one never replaces it
// while it lives.
class AppModule_UIA
{
public:
    // The module handle resources are looked up in. The library has one
    // compiled-in resource table, so on this platform the handle selects
    // nothing; it is kept and passed on as the library entry set it.
    using Handle = void*;

    AppModule_UIA();
    // Detaches and deletes a main object that is still attached.
    virtual ~AppModule_UIA();
    AppModule_UIA(const AppModule_UIA&) = delete;
    AppModule_UIA& operator=(const AppModule_UIA&) = delete;

    // The process's module, or null.
    static AppModule_UIA* getInstance();

    // Becomes its own root when it has none, then runs startUp and keeps
    // (and answers) its result.
    bool start();
    // Runs shutDown with the start-up result; a module that is its own root
    // then leaves its list and has no root any more.
    void stop();

    // Registers object as the process's main object (through the root) and
    // calls its init; when init answers false, calls its exit(false) and
    // answers false, leaving it registered. Fails without side effects when
    // the root already has a main object, this module attached one already,
    // or the module has not been started (no root).
    bool attachMainObject(Application_UIA* object);
    // Calls the attached object's exit with the start-up result, unregisters
    // it and hands it back; null when nothing is attached.
    Application_UIA* detachMainObject();
    // Detaches and deletes the main object when there is one.
    void deleteMainObject();
    // The root's main object; null before start.
    Application_UIA* getMainObject() const;
    // The object this module attached (and owns), or null.
    Application_UIA* getAttachedObject() const { return attached; }

    // A stream over resource id of type in this module, with the byte order
    // set (1 = as stored, 2 = swapped); null when there is no such resource.
    // The caller owns the stream.
    ResourceStream_GP* openResource(std::uint32_t id, const char* type, std::uint32_t byteOrder) const;

    // Has the desktop open the document or web address with its associated
    // program (xdg-open, started without a shell); true when it was started.
    bool shellOpen(const char* pathOrAddress);

    Handle getModuleHandle() const { return moduleHandle; }
    bool getStartUpResult() const { return startUpResult != 0; }
    AppModule_UIA* getRoot() const { return root; }

protected:
    // The program's own start-up and shutdown.
    virtual bool startUp() = 0;
    virtual void shutDown(bool startUpResult) = 0;

private:
    friend class AppModuleStartup_UIA;

    void append_(AppModule_UIA* module);
    void unlink_(AppModule_UIA* module);
    // Reaps the programs shellOpen started that have ended (AppModule_UIA_POSIX.cpp).
    void reapOpeners_();

    AppModule_UIA* prev = nullptr;
    AppModule_UIA* next = nullptr;
    std::uint8_t startUpResult = 0;
    Handle moduleHandle = nullptr;
    AppModule_UIA* root = nullptr;
    Application_UIA* mainObject = nullptr;
    Application_UIA* attached = nullptr;
    AppModule_UIA* first = nullptr;
    AppModule_UIA* last = nullptr;
    std::vector<int> openers; // process ids of started openers not yet reaped
};

// Hands the library's module to the maker's own hosts: null when b > 0,
// otherwise the process's module. a is not examined.
extern "C" __attribute__((visibility("default"))) AppModule_UIA* BWUIAEntry(std::uint32_t a, std::int32_t b);
