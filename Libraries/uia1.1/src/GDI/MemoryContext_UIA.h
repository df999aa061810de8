#pragma once

#include <cstdint>

class Brush_UIA;
class DeviceContext_UIA;
class Pen_UIA;

// The shared memory context and the caches of recently used pens and
// brushes (10 entries each), made by the library start-up and released by
// its stop. Nothing in the system draws through them; they exist so that
// the start-up runs its steps as everywhere (making them twice fails).
class MemoryContext_UIA
{
public:
    static constexpr int cacheEntries = 10;

    MemoryContext_UIA() = delete;

    // False when the context already exists.
    static bool create();
    // Releases the objects of the used cache entries, then everything else.
    static void destroy();
    static DeviceContext_UIA* get();
    static int getUsedPens();
    static int getUsedBrushes();
};
