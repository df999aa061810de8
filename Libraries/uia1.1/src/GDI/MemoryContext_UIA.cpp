/*
 * Holds one shared device context and two fixed arrays of pens and brushes behind a single
 * pointer. create builds everything and fails while a set exists; destroy takes it down and allows
 * another create. The getters answer null or 0 outside that span.
 */
#include "GDI/MemoryContext_UIA.h"

#include "GDI/Brush_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/Pen_UIA.h"

#include <array>
#include <memory>

namespace {

template <class Object>
struct CacheEntry
{
    std::uint32_t key = 0; // the colour's RGB part
    std::unique_ptr<Object> object;
};

struct Resources
{
    // Members are destroyed in reverse order, so pens and brushes unlink from the context's
    // holders while the context still exists.
    DeviceContext_UIA context;
    std::array<CacheEntry<Pen_UIA>, MemoryContext_UIA::cacheEntries> pens;
    std::array<CacheEntry<Brush_UIA>, MemoryContext_UIA::cacheEntries> brushes;
    int usedPens = 0;
    int usedBrushes = 0;
};

// A plain pointer: the library's stop may run from a static destructor at
// unload, after this file's statics would be gone.
Resources* resources = nullptr;

} // namespace

bool MemoryContext_UIA::create()
{
    if (resources)
        return false;
    auto made = std::make_unique<Resources>();
    // Entries get an object but no Pen_UIA::create call, so exists() is still false for each.
    for (auto& entry : made->pens)
        entry.object = std::make_unique<Pen_UIA>();
    for (auto& entry : made->brushes)
        entry.object = std::make_unique<Brush_UIA>();
    resources = made.release();
    return true;
}

void MemoryContext_UIA::destroy()
{
    if (!resources)
        return;
    // Counts on the used entries filling the front of the array.
    for (int i = 0; i < resources->usedPens; ++i)
        resources->pens[static_cast<std::size_t>(i)].object->deleteObject();
    for (int i = 0; i < resources->usedBrushes; ++i)
        resources->brushes[static_cast<std::size_t>(i)].object->deleteObject();
    delete resources;
    resources = nullptr;
}

DeviceContext_UIA* MemoryContext_UIA::get()
{
    return resources ? &resources->context : nullptr;
}

int MemoryContext_UIA::getUsedPens()
{
    return resources ? resources->usedPens : 0;
}

int MemoryContext_UIA::getUsedBrushes()
{
    return resources ? resources->usedBrushes : 0;
}
