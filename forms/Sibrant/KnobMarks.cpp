/*
 * Keeps each cell's marks as bits of one atomic byte: mark sets them, take clears one and reports
 * whether it was set, and handTo passes the outcome to the knob.
 */
#include "forms/Sibrant/KnobMarks.h"

#include "controls/QDSelectorKnob.h"

void KnobMarks::mark(int slot, bool learnEnded)
{
    if (slot < 0 || slot >= capacity)
        return;
    const std::uint8_t bits = learnEnded ? dirtyBit | learnEndedBit : dirtyBit;
    cells_[slot].fetch_or(bits, std::memory_order_relaxed);
}

bool KnobMarks::take(int slot, std::uint8_t bit)
{
    if (slot < 0 || slot >= capacity)
        return false;
    // The byte as it was before clearing is tested, and the other bit survives: 3 taken with bit 1
    // leaves 2.
    return (cells_[slot].fetch_and(static_cast<std::uint8_t>(~bit), std::memory_order_relaxed) & bit) != 0;
}

bool KnobMarks::takeDirty(int slot)
{
    return take(slot, dirtyBit);
}

bool KnobMarks::takeLearnEnded(int slot)
{
    return take(slot, learnEndedBit);
}

bool KnobMarks::isDirty(int slot) const
{
    return slot >= 0 && slot < capacity && (cells_[slot].load(std::memory_order_relaxed) & dirtyBit) != 0;
}

void KnobMarks::handTo(int slot, QDSelectorKnob* knob)
{
    const bool learnEnded = takeLearnEnded(slot);
    // Taking comes before the null test, so the mark is cleared even without a knob.
    if (!takeDirty(slot) || !knob)
        return;
    if (learnEnded)
        knob->setLearning(false);
    knob->markDirty();
}
