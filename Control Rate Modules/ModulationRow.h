#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class ControlRateModule;

// One row of a modulation matrix: an amount per target for one source (or,
// in the accumulator row, the working values of one control-rate step).
//
// Amounts are relaxed atomic floats: the editor writes them on the GUI thread
// while the audio thread reads them, each one a single 32-bit store.
//
// The active list (the targets with a non-zero amount, or "every target" in
// assignment mode) is rebuilt on the GUI thread while the audio thread may be
// walking it. It is therefore triple-buffered: the GUI thread fills a back
// list and hands it over with one atomic exchange; the audio thread picks up
// the newest list at the start of its next step. Neither side waits and
// nothing is allocated after the row is made.
class ModulationRow
{
public:
    // The list the audio thread walks.
    struct ActiveList
    {
        uint32_t activeCount = 0;
        bool editAll = false;
        uint32_t* activeIndices = nullptr; // `count` entries, ascending
    };

    // A row of `count` zero amounts with an empty list; null when out of memory.
    static std::unique_ptr<ModulationRow> create(uint32_t count, ControlRateModule* source);

    ModulationRow(const ModulationRow&) = delete;
    ModulationRow& operator=(const ModulationRow&) = delete;
    virtual ~ModulationRow();

    uint32_t getCount() const { return count_; }
    ControlRateModule* getSource() const { return source_; }

    // Targets outside 0..count-1 read 0 and are not written.
    float getAmount(uint32_t target) const
    {
        return target < count_ ? amounts_[target].load(std::memory_order_relaxed) : 0.0f;
    }
    void setAmount(uint32_t target, float value)
    {
        if (target < count_)
            amounts_[target].store(value, std::memory_order_relaxed);
    }

    // GUI side: publish a list built from the current non-zero amounts
    // (editAll false) or the assignment-mode list (editAll true: no sparse
    // entries, every target applies). One writer thread at a time.
    void publishActiveList(bool editAll);

    // Audio side: the newest published list (takes it over when a new one is
    // waiting). Only the one reader thread may call it.
    const ActiveList& acquireActiveList();

private:
    ModulationRow(uint32_t count, ControlRateModule* source);

    static constexpr uint8_t freshBit = 4;

    uint32_t count_;
    std::unique_ptr<std::atomic<float>[]> amounts_;
    ControlRateModule* source_;

    std::unique_ptr<uint32_t[]> indexStore_; // 3 x count_, backing the three lists
    ActiveList lists_[3];
    uint8_t front_ = 0;                   // reader's list
    uint8_t back_ = 2;                    // writer's list
    std::atomic<uint8_t> middle_{1};      // hand-over slot | freshBit
};
