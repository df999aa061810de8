#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Control Rate Modules/ModulationRow.h"

class ControlRateModule;
class Stream_GP;

// The modulation destination carried by every unit, by the vocoder core and by
// every spectral effect. The destination has numTargets() targets (its
// parameters as plain values 0..1). For each registered source (at most 10,
// in registration order, so a source's row index is the same in every
// destination) the matrix keeps one row of amounts in -1..+1.
//
// Once per 64 samples the destination calls applyModulation(position) and then
// reads the modulated values from the accumulator row:
//     plain value + sum over sources of amount x source value, clamped to 0..1.
//
// Threads: applyModulation runs on the audio thread; the amount setters and
// getters run on the GUI thread (relaxed atomic floats); rebuildActiveLists
// runs on the GUI thread and hands its lists to the audio thread without a
// lock (see ModulationRow). Rows are added before processing starts (at
// registration) or before a new effect is installed.
class ControlRateMatrix
{
public:
    static constexpr int maxRows = 10;
    static constexpr const char* modsChunkHeader = "SynthModsChunkv1.1";
    static constexpr const char* oldModsChunkHeader = "SynthModsChunkv1.0";

    ControlRateMatrix();
    ControlRateMatrix(const ControlRateMatrix&) = delete;
    ControlRateMatrix& operator=(const ControlRateMatrix&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~ControlRateMatrix();
    // Number of targets of the destination.
    virtual int numTargets() const = 0;
    // The destination writes its plain (unmodulated) target values into the
    // accumulator with setAmount.
    virtual void copyPlainParameters(ModulationRow* accumulator) = 0;
    // The first target the assignment-mode sweep covers (0).
    virtual int firstTarget() const;
    // source null: every row gets the sparse list of its non-zero amounts
    // (editAll is ignored). source given: only that source's row, with the
    // every-target list (editAll) or its sparse list.
    virtual void rebuildActiveLists(ControlRateModule* source, bool editAll);
    // Appends a row for a newly registered source (null and an 11th are ignored).
    virtual void addSourceRow(ControlRateModule* source);
    // Sets the target's amount to 0 in every row.
    virtual void clearTargetColumn(int target);

    // ---- non-virtual operations ----

    // Makes the accumulator with numTargets() entries; false when out of memory.
    bool createAccumulatorRow();
    // Fills the accumulator with the modulated values for the sample position.
    void applyModulation(int position);

    // The bipolar amount of the source at the target; 0 for a bad target or
    // a source without a row here.
    float getModulationAmount(int target, ControlRateModule* source) const;
    // Stores (clamp(guiValue, 0, 1) - 0.5) x 2; ignored for a bad target or a
    // source without a row here.
    void setModulationAmount(int target, float guiValue, ControlRateModule* source);
    // out10[r] = amount of row r at the target, r = 0..9 (0 where no row).
    void getModulationAmounts(int target, float* out10) const;
    // The depth a knob shows for the target, summed over every row.
    void getModulationRange(int target, float* lower, float* upper) const;
    // The same for one source; answers the source's row index, or -1 with
    // lower and upper untouched when the source has no row here. `extra` has
    // no effect.
    int getSourceModulationRange(int target, float* lower, float* upper,
                                 ControlRateModule* source, int extra) const;

    // 22 + 40 x numTargets(): one byte less than written, as the header's
    // length byte is not counted. Callers add it to their own estimates.
    int getModsChunkSize() const;
    // Writes "SynthModsChunkv1.1", the target count and 10 rows of amounts
    // (a missing row as zeros).
    void getModsChunk(Stream_GP& stream) const;
    // Looks at the header of the modulation chunk that follows without taking
    // it (setModsChunk answers the same for a current chunk and for a header
    // it does not know). True when it is one of the two known forms, or when
    // the storage cannot go back, in which case setModsChunk decides alone.
    static bool isModsChunkNext(Stream_GP& stream);
    // Reads a v1.1 chunk (answers false) or the earlier v1.0 form (answers
    // true: the caller records that an earlier format was loaded). Any other
    // header, or data that ends early, keeps every amount and answers false;
    // data that ends early also leaves the storage in its error state, so the
    // caller sees the failure there.
    // The active lists are not rebuilt here: the caller must call
    // rebuildActiveLists once the whole preset is in.
    bool setModsChunk(Stream_GP& stream);

    // The accumulator (null until created); after applyModulation its amounts
    // are the modulated target values.
    ModulationRow* getAccumulator() const { return accumulator_.get(); }
    int getRowCount() const { return static_cast<int>(rowCount_.load(std::memory_order_acquire)); }
    ModulationRow* getRow(int index) const;

protected:
    // The source's row when its row index is in range and the row there is
    // that source's own; null otherwise (never registered, or registered with
    // another destination set).
    ModulationRow* rowOf(const ControlRateModule* source) const;

private:
    std::atomic<uint32_t> rowCount_{0};
    std::unique_ptr<ModulationRow> rows_[maxRows];
    std::unique_ptr<ModulationRow> accumulator_;
    std::mutex rebuildLock_; // serialises GUI-side rebuilds; never taken by the audio thread
};
