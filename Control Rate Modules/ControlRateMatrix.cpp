#include "Control Rate Modules/ControlRateMatrix.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Clamps a modulated value to 0..1; NaN (from a damaged amount) becomes 0,
// so no parameter downstream ever sees a value outside the range.
inline float clampUnit(float x)
{
    if (!(x >= 0.0f))
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

} // namespace

ControlRateMatrix::ControlRateMatrix() = default;

ControlRateMatrix::~ControlRateMatrix() = default;

int ControlRateMatrix::firstTarget() const { return 0; }

ModulationRow* ControlRateMatrix::getRow(int index) const
{
    if (index < 0 || index >= getRowCount())
        return nullptr;
    return rows_[index].get();
}

ModulationRow* ControlRateMatrix::rowOf(const ControlRateModule* source) const
{
    if (!source)
        return nullptr;
    ModulationRow* row = getRow(source->getRowIndex());
    // A source registered elsewhere (or never) may carry an index that is
    // another source's row here; only its own row counts.
    return (row && row->getSource() == source) ? row : nullptr;
}

bool ControlRateMatrix::createAccumulatorRow()
{
    const int n = numTargets();
    accumulator_ = ModulationRow::create(static_cast<uint32_t>(n > 0 ? n : 0), nullptr);
    return accumulator_ != nullptr;
}

void ControlRateMatrix::addSourceRow(ControlRateModule* source)
{
    const uint32_t count = rowCount_.load(std::memory_order_relaxed);
    if (!source || count >= maxRows)
        return;
    const int n = numTargets();
    std::unique_ptr<ModulationRow> row = ModulationRow::create(static_cast<uint32_t>(n > 0 ? n : 0), source);
    if (!row)
        return; // out of memory: the source simply has no row here
    rows_[count] = std::move(row);
    rowCount_.store(count + 1, std::memory_order_release);
}

void ControlRateMatrix::clearTargetColumn(int target)
{
    if (target < 0 || target >= numTargets())
        return;
    const int count = getRowCount();
    for (int r = 0; r < count; ++r)
        rows_[r]->setAmount(static_cast<uint32_t>(target), 0.0f);
}

void ControlRateMatrix::rebuildActiveLists(ControlRateModule* source, bool editAll)
{
    std::lock_guard<std::mutex> lock(rebuildLock_);
    if (!source)
    {
        const int count = getRowCount();
        for (int r = 0; r < count; ++r)
            rows_[r]->publishActiveList(false);
        return;
    }
    if (ModulationRow* row = rowOf(source))
        row->publishActiveList(editAll);
}

void ControlRateMatrix::applyModulation(int position)
{
    ModulationRow* acc = accumulator_.get();
    if (!acc)
        return;
    copyPlainParameters(acc);

    const uint32_t accCount = acc->getCount();
    const int targets = numTargets();
    const uint32_t end = targets < 0 ? 0u
        : (static_cast<uint32_t>(targets) < accCount ? static_cast<uint32_t>(targets) : accCount);
    const int first = firstTarget();
    const uint32_t begin = first < 0 ? 0u : static_cast<uint32_t>(first);

    const int count = getRowCount();
    for (int r = 0; r < count; ++r)
    {
        ModulationRow* row = rows_[r].get();
        // Take over a list the GUI thread rebuilt since the last step.
        const ModulationRow::ActiveList& list = row->acquireActiveList();
        ControlRateModule* source = row->getSource();
        if (!source->isEnabled())
            continue;
        const float v = source->valueAt(position);
        if (v == 0.0f)
            continue;
        const uint32_t limit = end < row->getCount() ? end : row->getCount();
        if (list.editAll)
        {
            // Assignment mode: every target, unrolled by four.
            uint32_t t = begin;
            for (; t + 4 <= limit; t += 4)
            {
                acc->setAmount(t, acc->getAmount(t) + row->getAmount(t) * v);
                acc->setAmount(t + 1, acc->getAmount(t + 1) + row->getAmount(t + 1) * v);
                acc->setAmount(t + 2, acc->getAmount(t + 2) + row->getAmount(t + 2) * v);
                acc->setAmount(t + 3, acc->getAmount(t + 3) + row->getAmount(t + 3) * v);
            }
            for (; t < limit; ++t)
                acc->setAmount(t, acc->getAmount(t) + row->getAmount(t) * v);
        }
        else
        {
            for (uint32_t i = 0; i < list.activeCount; ++i)
            {
                const uint32_t t = list.activeIndices[i];
                if (t < limit)
                    acc->setAmount(t, acc->getAmount(t) + row->getAmount(t) * v);
            }
        }
    }

    for (uint32_t t = 0; t < accCount; ++t)
        acc->setAmount(t, clampUnit(acc->getAmount(t)));
}

float ControlRateMatrix::getModulationAmount(int target, ControlRateModule* source) const
{
    if (target < 0 || target >= numTargets())
        return 0.0f;
    const ModulationRow* row = rowOf(source);
    return row ? row->getAmount(static_cast<uint32_t>(target)) : 0.0f;
}

void ControlRateMatrix::setModulationAmount(int target, float guiValue, ControlRateModule* source)
{
    if (target < 0 || target >= numTargets())
        return;
    ModulationRow* row = rowOf(source);
    if (!row)
        return;
    // The editor's 0..1 scale: 0.5 is no modulation.
    if (std::isnan(guiValue))
        return;
    const float v = guiValue < 0.0f ? 0.0f : (guiValue > 1.0f ? 1.0f : guiValue);
    row->setAmount(static_cast<uint32_t>(target), (v - 0.5f) * 2.0f);
}

void ControlRateMatrix::getModulationAmounts(int target, float* out10) const
{
    if (!out10)
        return;
    const bool valid = target >= 0 && target < numTargets();
    const int count = getRowCount();
    for (int r = 0; r < maxRows; ++r)
        out10[r] = (valid && r < count) ? rows_[r]->getAmount(static_cast<uint32_t>(target)) : 0.0f;
}

void ControlRateMatrix::getModulationRange(int target, float* lower, float* upper) const
{
    float lo = 0.0f;
    float hi = 0.0f;
    if (target >= 0 && target < numTargets())
    {
        const int count = getRowCount();
        for (int r = 0; r < count; ++r)
        {
            const float a = rows_[r]->getAmount(static_cast<uint32_t>(target));
            const bool bipolar = rows_[r]->getSource()->isBipolar();
            if (a < 0.0f)
            {
                lo += -a;
                if (bipolar)
                    hi += -a;
            }
            else
            {
                hi += a;
                if (bipolar)
                    lo += a;
            }
        }
        if (lo < 0.0f)
            lo = 0.0f;
        if (hi > 1.0f)
            hi = 1.0f;
    }
    if (lower)
        *lower = lo;
    if (upper)
        *upper = hi;
}

int ControlRateMatrix::getSourceModulationRange(int target, float* lower, float* upper,
                                                ControlRateModule* source, int extra) const
{
    (void)extra; // passed by the editor, has no effect
    const ModulationRow* row = rowOf(source);
    if (!row)
        return -1;
    float lo = 0.0f;
    float hi = 0.0f;
    if (target >= 0 && target < numTargets())
    {
        const float a = row->getAmount(static_cast<uint32_t>(target));
        const bool bipolar = source->isBipolar();
        if (a < 0.0f)
        {
            lo = -a;
            hi = bipolar ? -a : 0.0f;
        }
        else
        {
            hi = a;
            lo = bipolar ? a : 0.0f;
        }
    }
    if (lower)
        *lower = lo;
    if (upper)
        *upper = hi;
    return source->getRowIndex();
}

int ControlRateMatrix::getModsChunkSize() const
{
    // The header's length byte is not counted, so this is one byte less than
    // getModsChunk writes; callers only use it to size growing buffers.
    const int n = numTargets();
    return static_cast<int>(std::strlen(modsChunkHeader)) + 40 * (n > 0 ? n : 0) + 4;
}

void ControlRateMatrix::getModsChunk(Stream_GP& stream) const
{
    const int n = numTargets() > 0 ? numTargets() : 0;
    stream.writeShortString(modsChunkHeader);
    stream.writeUInt32(static_cast<uint32_t>(n));
    const int count = getRowCount();
    for (int r = 0; r < maxRows; ++r)
        for (int t = 0; t < n; ++t)
            stream.writeFloat(r < count ? rows_[r]->getAmount(static_cast<uint32_t>(t)) : 0.0f);
}

bool ControlRateMatrix::setModsChunk(Stream_GP& stream)
{
    std::unique_ptr<char[]> header(stream.readShortString());
    if (!header || stream.hasFailed())
        return false;
    const bool current = std::strcmp(header.get(), modsChunkHeader) == 0;
    const bool earlier = std::strcmp(header.get(), oldModsChunkHeader) == 0;
    if (!current && !earlier)
        return false;
    if (current)
    {
        // The stored count is not used: the destination's own count rules.
        stream.readUInt32();
        if (stream.hasFailed())
            return false;
    }

    const int n = numTargets() > 0 ? numTargets() : 0;
    const std::size_t total = static_cast<std::size_t>(maxRows) * static_cast<std::size_t>(n);

    // Read everything aside first, so that data ending early changes nothing.
    // The count comes from this destination, not from the data, so the buffer
    // is small whatever the chunk says. A chunk cut off is still read up to
    // its end: the short read leaves the storage in its error state, which is
    // how the enclosing chunk's reader learns of it (the answer here only
    // tells the two formats apart).
    std::unique_ptr<float[]> values(new (std::nothrow) float[total ? total : 1]);
    if (!values)
        return false;
    for (std::size_t i = 0; i < total; ++i)
        values[i] = stream.readFloat();
    if (stream.hasFailed())
        return false;

    const int count = getRowCount();
    for (int r = 0; r < count; ++r)
        for (int t = 0; t < n; ++t)
        {
            const float a = values[static_cast<std::size_t>(r) * n + t];
            // A damaged (non-finite) amount becomes "no modulation".
            rows_[r]->setAmount(static_cast<uint32_t>(t), std::isfinite(a) ? a : 0.0f);
        }
    // Rows that do not exist here were read and dropped. The active lists are
    // left alone: the caller rebuilds them once the whole preset is in.
    return earlier;
}

bool ControlRateMatrix::isModsChunkNext(Stream_GP& stream)
{
    Storage_GP* storage = stream.getStorage();
    if (!storage)
        return false;
    const int32_t start = storage->tell();
    if (start < 0)
        return true;
    std::unique_ptr<char[]> header(stream.readShortString());
    if (!header || stream.hasFailed())
        return false;
    const bool known = std::strcmp(header.get(), modsChunkHeader) == 0
        || std::strcmp(header.get(), oldModsChunkHeader) == 0;
    storage->seek(start, Storage_GP::kSeekStart);
    return known && !stream.hasFailed();
}
