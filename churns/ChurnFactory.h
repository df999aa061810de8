#pragma once

#include <cstdint>

class KolmApp;
class MemoryPool;
class ModulationChurn;

// The table of the selectable spectral effects, by type id. The factory, the
// effect selector's name list and the effects' own names all read it, so the
// numbering lives in one place.
//
// An id without an entry (negative, above 15), and an entry whose effect is
// not built into this program, gives the bypass.
class ChurnFactory
{
public:
    static constexpr int32_t typeCount = 16;
    static constexpr int32_t bypassType = 0;

    using Creator = ModulationChurn* (*)(KolmApp* owner, MemoryPool* pool, int32_t fftSize,
                                         int32_t overlap, double sampleRate, int16_t channels);

    struct Entry
    {
        int32_t type;
        const char* listName; // the text of the effect selector
        const char* ownName;  // what the effect's getName writes
        Creator create;       // null: not built yet, the bypass stands in
    };

    // The entry of a type id 0..15, null for any other id.
    static const Entry* find(int32_t type);
    // The selector text of a type id, null outside 0..15.
    static const char* listName(int32_t type);
    // The own name of a type id, null outside 0..15.
    static const char* ownName(int32_t type);
    // Whether createChurn makes the effect itself for this id (rather than the
    // bypass standing in for it).
    static bool isBuilt(int32_t type);

    // The effect of the type, or a BypassChurn; null when out of memory.
    static ModulationChurn* create(int32_t type, KolmApp* owner, MemoryPool* pool, int32_t fftSize,
                                   int32_t overlap, double sampleRate, int16_t channels);
};
