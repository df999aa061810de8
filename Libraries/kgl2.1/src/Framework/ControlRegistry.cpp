/*
 * Keeps name and factory pairs in one shared list and makes a control by searching it from the
 * front.
 */
#include "Framework/ControlRegistry.h"

#include "Control_KGL.h"


std::vector<ControlRegistry::Entry>& ControlRegistry::entries()
{
    // Built on the first call, so registration works even during static initialisation.
    static std::vector<Entry> registry;
    return registry;
}

void ControlRegistry::registerControlType(NameFunction nameFunction, Factory factory)
{
    add(nameFunction ? nameFunction() : nullptr, factory);
}

void ControlRegistry::add(const char* name, Factory factory)
{
    entries().push_back({name ? name : "", factory});
}

Control_KGL* ControlRegistry::createControl(const char* name)
{
    if (!name)
        return nullptr;
    // The first match ends the search: if its factory is null the answer is null, even when a
    // later duplicate could make a control.
    for (const Entry& entry : entries()) {
        if (entry.name == name) {
            if (!entry.factory)
                return nullptr;
            Control_KGL* control = entry.factory();
            if (control)
                control->setTypeName(entry.name);
            return control;
        }
    }
    return nullptr;
}

void ControlRegistry::clear()
{
    entries().clear();
}

std::size_t ControlRegistry::getEntryCount()
{
    return entries().size();
}

// The pointer goes stale once an entry is added or the list is cleared.
const ControlRegistry::Entry* ControlRegistry::getEntry(std::size_t index)
{
    return index < entries().size() ? &entries()[index] : nullptr;
}
