/*
 * Keeps atomic change marks per parameter, so that one thread can report a change and another pick
 * it up later without a lock. mark sets them, the take methods read and reset them, and the is
 * methods only look. Indices out of range are ignored or answered with null or false.
 */
#include "forms/Sibrant/ParameterDirtyTable.h"

void ParameterDirtyTable::bind(int index, int subIndex, QDSibrantControl* control)
{
    if (inRange(index, subIndex))
        controls_[subIndex][index].store(control, std::memory_order_relaxed);
}

QDSibrantControl* ParameterDirtyTable::boundControl(int index, int subIndex) const
{
    return inRange(index, subIndex) ? controls_[subIndex][index].load(std::memory_order_relaxed) : nullptr;
}

void ParameterDirtyTable::mark(int index, int subIndex, bool fromController)
{
    if (!inRange(index, subIndex))
        return;
    // The learn mark goes first: a tick that takes the dirty mark then also
    // finds the learn mark that came with it.
    if (fromController)
        learnEnded_[subIndex][index].store(1, std::memory_order_relaxed);
    dirty_[subIndex][index].store(1, std::memory_order_relaxed);
    // One flag for the whole table, set with any mark; taking a single mark does not reset it.
    panelDirty_.store(1, std::memory_order_relaxed);
}

bool ParameterDirtyTable::isDirty(int index, int subIndex) const
{
    return inRange(index, subIndex) && dirty_[subIndex][index].load(std::memory_order_relaxed) != 0;
}

bool ParameterDirtyTable::isLearnEnded(int index, int subIndex) const
{
    return inRange(index, subIndex)
        && learnEnded_[subIndex][index].load(std::memory_order_relaxed) != 0;
}

bool ParameterDirtyTable::takeDirty(int index, int subIndex)
{
    // The exchange reads and resets in one step, so a mark set between a separate read and reset
    // cannot be lost.
    return inRange(index, subIndex)
        && dirty_[subIndex][index].exchange(0, std::memory_order_relaxed) != 0;
}

bool ParameterDirtyTable::takeLearnEnded(int index, int subIndex)
{
    return inRange(index, subIndex)
        && learnEnded_[subIndex][index].exchange(0, std::memory_order_relaxed) != 0;
}

// Drops the marks but keeps the bound controls, so the table can be used on without binding again.
void ParameterDirtyTable::clear()
{
    for (int s = 0; s < subIndexCount; ++s)
        for (int i = 0; i < indexCount; ++i)
        {
            dirty_[s][i].store(0, std::memory_order_relaxed);
            learnEnded_[s][i].store(0, std::memory_order_relaxed);
        }
    panelDirty_.store(0, std::memory_order_relaxed);
    refreshPending_.store(0, std::memory_order_relaxed);
}
