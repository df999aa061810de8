#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <thread>

class LumivantVocoder;

// The host's automation of the two effect slots: the effect type and the
// effect's parameters.
//
// Installing an effect allocates it (and resets the slot's pool), which must
// not happen on the audio thread of a real-time render, yet hosts send their
// automation there. So a type change that comes on that thread is handed to
// a worker of this object, which installs the effect; until it has, the
// slot's parameter changes from that thread are kept and applied to the new
// effect right after it is in, in the order the host meant. Changes from any
// other thread, and all of them in an offline render (where nothing waits
// for the block), are applied at once.
//
// A value that does not change the installed type changes nothing: hosts
// send their whole automation again and again, and a re-installation would
// reset the effect.
class FxSlotAutomation
{
public:
    static constexpr int slotCount = 2;
    static constexpr int parameterCount = 4;

    explicit FxSlotAutomation(LumivantVocoder& core);
    // Stops the worker; changes still pending are applied on the calling
    // thread first.
    ~FxSlotAutomation();
    FxSlotAutomation(const FxSlotAutomation&) = delete;
    FxSlotAutomation& operator=(const FxSlotAutomation&) = delete;

    // Starts the worker; false when no thread can be made (type changes are
    // then always applied at once).
    bool start();
    void stop();

    // deferred: the call comes on the audio thread of a real-time render.
    // A type outside 0..15 is the bypass (0). Answers whether the installed
    // or pending type changes.
    bool setType(int slot, int type, bool deferred);
    // The pending type while a change waits, else the installed one.
    int getType(int slot) const;
    void setParameter(int slot, int index, float value, bool deferred);
    // The value waiting for the new effect, or the effect's own.
    float getParameter(int slot, int index) const;
    // Applies whatever waits, on the calling thread.
    void applyPending();
    bool isPending(int slot) const;

private:
    struct Pending
    {
        std::atomic<int> type{-1}; // -1: no change waits
        std::atomic<float> parameters[parameterCount];
    };

    void run();
    void applySlot(int slot);
    void applyParameters(int slot);

    LumivantVocoder& core_;
    Pending pending_[slotCount];
    std::counting_semaphore<> wake_{0};
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};
