/*
 * Changes effect types and parameters either at once or through a queue of one pending type and
 * four values per slot. setType fills the queue and wakes the worker, which runs applySlot;
 * setParameter uses the queue only while a type waits. The atomics in pending_ are shared by the
 * threads: -1 marks no type and NaN marks no value. Queued values are taken with an exchange, so
 * two threads cannot both apply the same one.
 */
#include "Lumivant APP/FxSlotAutomation.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "churns/ChurnFactory.h"
#include "churns/LumivantVocoder.h"

namespace {

// NaN equals nothing, itself included, so an empty place has to be tested with isnan and not by
// comparison.
constexpr float none = std::numeric_limits<float>::quiet_NaN();

bool validSlot(int slot)
{
    return slot >= 0 && slot < FxSlotAutomation::slotCount;
}

bool validIndex(int index)
{
    return index >= 0 && index < FxSlotAutomation::parameterCount;
}

} // namespace

FxSlotAutomation::FxSlotAutomation(LumivantVocoder& core) : core_(core)
{
    for (Pending& p : pending_)
        for (auto& value : p.parameters)
            value.store(none, std::memory_order_relaxed);
}

FxSlotAutomation::~FxSlotAutomation()
{
    stop();
}

bool FxSlotAutomation::start()
{
    if (worker_.joinable())
        return true;
    // Cleared so that the worker can be started again after a stop.
    stopping_.store(false);
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void FxSlotAutomation::stop()
{
    if (worker_.joinable()) {
        // The flag goes up before the release, so the woken worker sees it and returns; after the
        // join, applyPending takes over what it left.
        stopping_.store(true);
        wake_.release();
        worker_.join();
    }
    applyPending();
}

void FxSlotAutomation::run()
{
    for (;;) {
        wake_.acquire();
        if (stopping_.load())
            return;
        for (int slot = 0; slot < slotCount; ++slot)
            applySlot(slot);
    }
}

bool FxSlotAutomation::setType(int slot, int type, bool deferred)
{
    if (!validSlot(slot))
        return false;
    const int t = type >= 0 && type < ChurnFactory::typeCount ? type : 0;
    Pending& p = pending_[slot];
    // A change already waiting keeps the order: this one waits behind it.
    if ((deferred && worker_.joinable()) || p.type.load() != -1) {
        // Compared with the waiting type, if there is one: with 3 installed and 5 waiting, another
        // 5 is refused but 3 is queued.
        if (t == getType(slot))
            return false;
        p.type.store(t);
        if (worker_.joinable())
            wake_.release();
        else
            applySlot(slot);
        return true;
    }
    if (t == core_.getFxType(slot))
        return false;
    core_.setFxType(t, slot);
    return true;
}

int FxSlotAutomation::getType(int slot) const
{
    if (!validSlot(slot))
        return 0;
    const int waiting = pending_[slot].type.load();
    return waiting != -1 ? waiting : core_.getFxType(slot);
}

void FxSlotAutomation::setParameter(int slot, int index, float value, bool /*deferred*/)
{
    if (!validSlot(slot) || !validIndex(index))
        return;
    Pending& p = pending_[slot];
    if (p.type.load() == -1) {
        core_.setFxParameter(slot, index, value);
        return;
    }
    p.parameters[index].store(value);
    // The worker may have finished the change just now: then the value is
    // either taken by its last pass or by this one, never by both.
    if (p.type.load() == -1) {
        const float v = p.parameters[index].exchange(none);
        if (!std::isnan(v))
            core_.setFxParameter(slot, index, v);
    }
}

float FxSlotAutomation::getParameter(int slot, int index) const
{
    if (!validSlot(slot) || !validIndex(index))
        return 0.0f;
    const float waiting = pending_[slot].parameters[index].load();
    return std::isnan(waiting) ? core_.getFxParameter(slot, index) : waiting;
}

void FxSlotAutomation::applyPending()
{
    for (int slot = 0; slot < slotCount; ++slot)
        applySlot(slot);
}

bool FxSlotAutomation::isPending(int slot) const
{
    return validSlot(slot) && pending_[slot].type.load() != -1;
}

void FxSlotAutomation::applySlot(int slot)
{
    Pending& p = pending_[slot];
    for (;;) {
        // Say 5 is read and installed: if 7 arrives before the exchange below, that exchange fails
        // and the loop installs 7 next.
        int t = p.type.load();
        if (t == -1)
            return;
        if (t != core_.getFxType(slot))
            core_.setFxType(t, slot);
        applyParameters(slot);
        // A newer type that came meanwhile goes round once more.
        if (p.type.compare_exchange_strong(t, -1)) {
            // Picks up values stored after the first pass but before the type went to -1, which
            // would otherwise stay in the queue.
            applyParameters(slot);
            return;
        }
    }
}

void FxSlotAutomation::applyParameters(int slot)
{
    for (int index = 0; index < parameterCount; ++index) {
        const float v = pending_[slot].parameters[index].exchange(none);
        if (!std::isnan(v))
            core_.setFxParameter(slot, index, v);
    }
}
