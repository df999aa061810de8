#include "Control Rate Modules/ModulationRow.h"

#include <new>

std::unique_ptr<ModulationRow> ModulationRow::create(uint32_t count, ControlRateModule* source)
{
    std::unique_ptr<ModulationRow> row(new (std::nothrow) ModulationRow(count, source));
    if (!row || !row->amounts_ || !row->indexStore_)
        return nullptr;
    for (uint32_t t = 0; t < count; ++t)
        row->amounts_[t].store(0.0f, std::memory_order_relaxed);
    for (int l = 0; l < 3; ++l)
    {
        ActiveList& list = row->lists_[l];
        list.activeIndices = row->indexStore_.get() + static_cast<std::size_t>(l) * count;
        for (uint32_t t = 0; t < count; ++t)
            list.activeIndices[t] = t; // identity until the first rebuild
    }
    return row;
}

ModulationRow::ModulationRow(uint32_t count, ControlRateModule* source)
    : count_(count),
      // At least one element each, so that a row of zero targets is still a
      // valid (empty) row rather than an allocation failure.
      amounts_(new (std::nothrow) std::atomic<float>[count ? count : 1]),
      source_(source),
      indexStore_(new (std::nothrow) uint32_t[3 * static_cast<std::size_t>(count ? count : 1)])
{
}

ModulationRow::~ModulationRow() = default;

void ModulationRow::publishActiveList(bool editAll)
{
    ActiveList& list = lists_[back_];
    if (editAll)
    {
        // Assignment mode: every target applies, the sparse list is not used.
        for (uint32_t t = 0; t < count_; ++t)
            list.activeIndices[t] = t;
        list.activeCount = 0;
        list.editAll = true;
    }
    else
    {
        uint32_t n = 0;
        for (uint32_t t = 0; t < count_; ++t)
            if (amounts_[t].load(std::memory_order_relaxed) != 0.0f)
                list.activeIndices[n++] = t;
        list.activeCount = n;
        list.editAll = false;
    }
    // Hand the filled list over and take the one that was waiting (or that
    // the reader gave back) as the next back list.
    const uint8_t previous = middle_.exchange(static_cast<uint8_t>(back_ | freshBit),
                                              std::memory_order_acq_rel);
    back_ = static_cast<uint8_t>(previous & 3u);
}

const ModulationRow::ActiveList& ModulationRow::acquireActiveList()
{
    if (middle_.load(std::memory_order_relaxed) & freshBit)
    {
        const uint8_t previous = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = static_cast<uint8_t>(previous & 3u);
    }
    return lists_[front_];
}
