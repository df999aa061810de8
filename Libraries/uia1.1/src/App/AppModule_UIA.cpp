/*
 * Runs the life of a module and its main object. start makes the module its own root and only then
 * calls startUp, and attachMainObject needs that root, so a main object can be attached from
 * startUp onwards. Detaching undoes the registration, and both stop and the destructor take the
 * module off its list.
 */
#include "App/AppModule_UIA.h"

#include "App/Application_UIA.h"
#include "Streams/ResourceStream_GP.h"

#include <memory>

namespace {

// The process's module: the first one constructed.
AppModule_UIA* instance = nullptr;

} // namespace

AppModule_UIA::AppModule_UIA()
{
    if (!instance)
        instance = this;
}

AppModule_UIA::~AppModule_UIA()
{
    // Comes before the root is cleared, because detaching also unregisters the object through the
    // root.
    deleteMainObject();
    if (root == this)
    {
        unlink_(this);
        root = nullptr;
    }
    reapOpeners_();
    // A module that is gone must not be handed out any more.
    if (instance == this)
        instance = nullptr;
}

AppModule_UIA* AppModule_UIA::getInstance()
{
    return instance;
}

bool AppModule_UIA::start()
{
    if (!root)
    {
        root = this;
        append_(this);
    }
    // The root is already set here, so startUp may call attachMainObject. A second start without a
    // stop keeps the list as it is but runs startUp again.
    startUpResult = startUp() ? 1 : 0;
    return startUpResult != 0;
}

void AppModule_UIA::stop()
{
    // shutDown runs while the root is still set, so getMainObject still answers inside it.
    shutDown(startUpResult != 0);
    if (root == this)
    {
        unlink_(this);
        root = nullptr;
    }
}

bool AppModule_UIA::attachMainObject(Application_UIA* object)
{
    if (!object || !root || root->mainObject || attached)
        return false;
    // Registered before init runs, so that init can already find the object through getMainObject
    // and its module pointer. A failed init leaves these links in place, and detachMainObject or
    // deleteMainObject must still remove them.
    root->mainObject = object;
    attached = object;
    object->module = this;
    if (!object->init())
    {
        object->exit(false);
        return false;
    }
    return true;
}

Application_UIA* AppModule_UIA::detachMainObject()
{
    Application_UIA* object = attached;
    if (!object)
        return nullptr;
    // exit runs while the object is still registered and knows its module; the links are cut only
    // afterwards.
    object->exit(startUpResult != 0);
    object->module = nullptr;
    attached = nullptr;
    // The object was registered with the root this module had when it
    // attached; that is this module itself, also after a stop.
    if (root && root->mainObject == object)
        root->mainObject = nullptr;
    if (mainObject == object)
        mainObject = nullptr;
    return object;
}

void AppModule_UIA::deleteMainObject()
{
    delete detachMainObject();
}

Application_UIA* AppModule_UIA::getMainObject() const
{
    return root ? root->mainObject : nullptr;
}

ResourceStream_GP* AppModule_UIA::openResource(std::uint32_t id, const char* type, std::uint32_t byteOrder) const
{
    // Resource ids are 16 bits wide; a larger id is not cut down to another one.
    if (!type || id > 0xFFFFu)
        return nullptr;
    // Without the range check above, the cast below would turn id 65537 into 1 and open another
    // resource.
    auto stream = std::make_unique<ResourceStream_GP>();
    if (!stream->open(moduleHandle, static_cast<std::uint16_t>(id), type))
        return nullptr;
    stream->setByteOrder(byteOrder);
    return stream.release();
}

void AppModule_UIA::append_(AppModule_UIA* module)
{
    module->prev = last;
    module->next = nullptr;
    if (last)
        last->next = module;
    else
        first = module;
    last = module;
}

void AppModule_UIA::unlink_(AppModule_UIA* module)
{
    // A module alone in the list has two null links, just like one in no list; only first tells
    // them apart.
    const bool linked = module->prev || module->next || first == module;
    if (!linked)
        return;
    if (module->prev)
        module->prev->next = module->next;
    else if (first == module)
        first = module->next;
    if (module->next)
        module->next->prev = module->prev;
    else if (last == module)
        last = module->prev;
    module->prev = module->next = nullptr;
}

extern "C" AppModule_UIA* BWUIAEntry(std::uint32_t, std::int32_t b)
{
    if (b > 0)
        return nullptr;
    return AppModule_UIA::getInstance();
}
