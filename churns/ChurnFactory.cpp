/*
 * Maps a type id to an effect through one constant table, where each row pairs the two names of an
 * effect with a function that constructs it. Lookups go through find, which checks the id and
 * indexes the table directly, so a row's position is its id. The name queries and isBuilt pass on
 * find's null as null or false, while create turns it into the bypass row and so still makes an
 * object.
 */
#include "churns/ChurnFactory.h"

#include "Allocators/TryNew_GP.h"
#include "churns/BypassChurn.h"
#include "churns/Deterioration.h"
#include "churns/EasyFilter.h"
#include "churns/Foam.h"
#include "churns/HorseTail.h"
#include "churns/Imprint.h"
#include "churns/JelloMold.h"
#include "churns/Metalizer.h"
#include "churns/LimeTwist.h"
#include "churns/MiniPulses.h"
#include "churns/PhaseBlaster.h"
#include "churns/PitchRoll.h"
#include "churns/Razor.h"
#include "churns/Smear.h"
#include "churns/SpecRemapper.h"
#include "churns/Sponge.h"

namespace {

// Gives each effect's constructor the same plain function type, so that its address fits a Creator
// field. The return converts T* to the base pointer, which moves the address when the base is
// virtual, as it is for BypassChurn.
template <typename T>
ModulationChurn* make(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                      double sampleRate, int16_t channels)
{
    return tryNew_GP<T>(owner, pool, fftSize, overlap, sampleRate, channels);
}

// Item index in the selector = type id; keep the rows in id order.
constexpr ChurnFactory::Entry table[ChurnFactory::typeCount] = {
    {0, "Bypass", "bypass", &make<BypassChurn>},
    {1, "Deterioration", "Deterioration", &make<Deterioration>},
    {2, "Jello Mold", "Jello Mold", &make<JelloMold>},
    {3, "Pitch Roll", "Pitch-Roll", &make<PitchRoll>},
    {4, "Smear", "Smear", &make<Smear>},
    {5, "Sponge", "Sponge", &make<Sponge>},
    {6, "Foam", "Foam", &make<Foam>},
    {7, "Lime Twist", "Twist 'o Lime", &make<LimeTwist>},
    {8, "Horse Tail", "HorseTail", &make<HorseTail>},
    {9, "Mini Pulses", "miniPuLsEs", &make<MiniPulses>},
    {10, "Imprint", "Imprint", &make<Imprint>},
    {11, "Phase Blaster", "PhaseBlaster", &make<PhaseBlaster>},
    {12, "Easy Filter", "EasyFilter", &make<EasyFilter>},
    {13, "Razor", "Razor", &make<Razor>},
    {14, "Metalizer", "Metalizer", &make<Metalizer>},
    {15, "Remapper", "SpecRemapper", &make<SpecRemapper>},
};

// Evaluated at compile time. A row forgotten after raising typeCount is caught too: it would be
// zero-filled, and its type 0 differs from its index.
constexpr bool idsMatchRows()
{
    for (int32_t i = 0; i < ChurnFactory::typeCount; ++i)
        if (table[i].type != i)
            return false;
    return true;
}
static_assert(idsMatchRows(), "the row of a type must sit at its id");

} // namespace

const ChurnFactory::Entry* ChurnFactory::find(int32_t type)
{
    // The id is signed, so both ends are tested: -1 and 16 give null, 15 gives the last row.
    if (type < 0 || type >= typeCount)
        return nullptr;
    return &table[type];
}

const char* ChurnFactory::listName(int32_t type)
{
    const Entry* entry = find(type);
    return entry ? entry->listName : nullptr;
}

const char* ChurnFactory::ownName(int32_t type)
{
    const Entry* entry = find(type);
    return entry ? entry->ownName : nullptr;
}

bool ChurnFactory::isBuilt(int32_t type)
{
    const Entry* entry = find(type);
    return entry && entry->create;
}

ModulationChurn* ChurnFactory::create(int32_t type, KolmApp* owner, MemoryPool* pool,
                                      int32_t fftSize, int32_t overlap, double sampleRate,
                                      int16_t channels)
{
    const Entry* entry = find(type);
    // The bypass row is used without a second check, so row 0 must keep its creator. An effect
    // made for id 42 reports type 0, not 42.
    if (!entry || !entry->create)
        entry = &table[bypassType];
    return entry->create(owner, pool, fftSize, overlap, sampleRate, channels);
}
