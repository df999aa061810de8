#pragma once

#include <atomic>
#include <cstdint>

class Stream_GP;

// The group patching of one band setting: for every carrier group g, the
// modulator group whose level it takes (targets[g]) and whether it sounds at
// all (enabled[g]). The vocoder core keeps one per band setting, so every
// setting remembers its own patching; only the first n entries matter for a
// setting of n groups, the others are kept and saved all the same.
//
// The editor's patch bay edits the arrays in place through getTargets() and
// getEnabled() on the GUI thread while the audio thread reads them once per
// hop. Every entry is one aligned word, written and read whole: the core and
// this class access them through std::atomic_ref (relaxed); the editor's
// plain stores of whole entries are what the hardware makes atomic anyway.
//
// Stored as the chunk "zuordnung chunk V1" (119 bytes):
//     short string header, u16 entry count (32), u16 count,
//     then 32 times: u16 target, u8 enabled.
class Zuordnung
{
public:
    static constexpr int entryCount = 32;
    static constexpr const char* chunkHeader = "zuordnung chunk V1";
    // 1 + 18 header bytes, 2 + 2 for the two counts, 3 per entry.
    static constexpr uint32_t chunkBytes = 119;

    // How a read ended.
    enum ReadResult
    {
        readFailed,   // wrong header, entry count other than 32, or cut off: record unchanged
        readAccepted, // the record holds what was read
        readReset     // read whole, but the targets were no patching of the
                      // groups: the record is one-to-one again
    };

    // Identity patching, every group on. groupCount is the band setting's
    // number of groups (4..32); it is the record's count and what targets
    // read from a chunk are checked against.
    explicit Zuordnung(int32_t groupCount);

    Zuordnung(const Zuordnung&) = delete;
    Zuordnung& operator=(const Zuordnung&) = delete;

    // targets[i] = i and enabled[i] = true for all 32 entries; count unchanged.
    void reset();
    // Takes over count, targets and flags of other.
    void copyFrom(const Zuordnung& other);

    int32_t getGroupCount() const { return groupCount_; }
    // The stored count: written and read with the record, not used otherwise.
    int32_t getCount() const;

    // The arrays the editor edits in place (32 entries each).
    int32_t* getTargets() { return targets_; }
    uint8_t* getEnabled() { return enabled_; }

    int32_t getTarget(int group) const;
    // Inline: the hop asks for every group.
    bool isEnabled(int group) const
    {
        return group >= 0 && group < entryCount && loadByte(enabled_[group]) != 0;
    }
    void setTarget(int group, int32_t target);
    void setEnabled(int group, bool on);

    // The modulator group carrier group g takes its level from when n groups
    // are in use: its target, or -1 when g is switched off or its target lies
    // outside 0..n-1 (a damaged map must never index past the levels).
    int32_t sourceOf(int group, int n) const
    {
        if (!isEnabled(group))
            return -1;
        const int32_t target = loadWord(targets_[group]);
        return (target >= 0 && target < n && target < entryCount) ? target : -1;
    }

    // True when every target lies in 0..31 and the first groupCount targets
    // are a permutation of 0..groupCount-1.
    bool isValidPatching() const;

    // Writes the 119 bytes of the chunk.
    void getChunk(Stream_GP& stream) const;

    // Reads a chunk. A different header shows
    // "Failure: LumivantVocoder::Zuordnung::setChunk()\nHeader = <header>"
    // and stops after the header; an entry count other than 32 stops after
    // that field; data that ends early changes nothing. Otherwise the record
    // takes what was read, unless the targets are not a valid patching (see
    // isValidPatching), in which case it becomes one-to-one (reset) with the
    // stored count.
    ReadResult setChunk(Stream_GP& stream);

private:
    // One entry read whole (see above).
    static int32_t loadWord(const int32_t& word)
    {
        return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
    }
    static uint8_t loadByte(const uint8_t& byte)
    {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(byte)).load(std::memory_order_relaxed);
    }
    static bool validTargets(const int32_t* targets, int32_t groupCount);

    const int32_t groupCount_;
    int32_t count_;
    int32_t targets_[entryCount];
    uint8_t enabled_[entryCount];
};
