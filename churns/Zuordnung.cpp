/*
 * Keeps a map of 32 targets with an on/off byte each, and loads and stores every entry atomically
 * by itself. A chunk is read into local arrays and checked by validTargets before the record
 * changes, while setTarget stores its value unchecked, which isValidPatching can test afterwards.
 * The group count given at construction stays the yardstick for both checks; the stored count is
 * separate and may be replaced by a copy or a chunk.
 */
#include "churns/Zuordnung.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"

namespace {

// Bytes of the chunk after the entry count: the count and 32 entries.
constexpr int64_t bodyBytes = 2 + 3 * Zuordnung::entryCount;

// Relaxed order keeps one entry whole but ties no entries together: a reader running alongside
// reset or copyFrom can see old and new entries mixed.
void storeWord(int32_t& word, int32_t value)
{
    std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}

void storeByte(uint8_t& byte, uint8_t value)
{
    std::atomic_ref<uint8_t>(byte).store(value, std::memory_order_relaxed);
}

} // namespace

Zuordnung::Zuordnung(int32_t groupCount)
    : groupCount_(groupCount), count_(groupCount)
{
    reset();
}

void Zuordnung::reset()
{
    for (int i = 0; i < entryCount; ++i) {
        storeWord(targets_[i], i);
        storeByte(enabled_[i], 1);
    }
}

// groupCount_ stays this record's own. Targets that are a valid patching for 32 groups can
// therefore fail isValidPatching after being copied into a record of 8.
void Zuordnung::copyFrom(const Zuordnung& other)
{
    if (&other == this)
        return;
    storeWord(count_, other.getCount());
    for (int i = 0; i < entryCount; ++i) {
        storeWord(targets_[i], loadWord(other.targets_[i]));
        storeByte(enabled_[i], loadByte(other.enabled_[i]));
    }
}

int32_t Zuordnung::getCount() const
{
    return loadWord(count_);
}

int32_t Zuordnung::getTarget(int group) const
{
    return (group >= 0 && group < entryCount) ? loadWord(targets_[group]) : -1;
}

void Zuordnung::setTarget(int group, int32_t target)
{
    if (group >= 0 && group < entryCount)
        storeWord(targets_[group], target);
}

void Zuordnung::setEnabled(int group, bool on)
{
    if (group >= 0 && group < entryCount)
        storeByte(enabled_[group], on ? 1 : 0);
}

// With 4 groups, 1 0 3 2 passes and 1 1 2 3 fails at the second 1. Distinct targets that all lie
// below groupCount must form a permutation, so no second pass is needed. Entries past groupCount
// may repeat and only have to lie in 0..31.
bool Zuordnung::validTargets(const int32_t* targets, int32_t groupCount)
{
    bool seen[entryCount] = {};
    for (int i = 0; i < entryCount; ++i) {
        const int32_t t = targets[i];
        if (t < 0 || t >= entryCount)
            return false;
        if (i < groupCount) {
            // The groups in use must be patched one-to-one onto each other.
            if (t >= groupCount || seen[t])
                return false;
            seen[t] = true;
        }
    }
    return true;
}

bool Zuordnung::isValidPatching() const
{
    // The check runs on a copy, so each target is loaded once and cannot change between its range
    // test and its use as an index into seen.
    int32_t targets[entryCount];
    for (int i = 0; i < entryCount; ++i)
        targets[i] = loadWord(targets_[i]);
    return validTargets(targets, groupCount_);
}

void Zuordnung::getChunk(Stream_GP& stream) const
{
    stream.writeShortString(chunkHeader);
    stream.writeUInt16(static_cast<uint16_t>(entryCount));
    stream.writeUInt16(static_cast<uint16_t>(getCount()));
    for (int i = 0; i < entryCount; ++i) {
        // The low 16 bits are stored: a target of -1 goes out as 65535, comes back from the signed
        // read as -1 and is then refused by validTargets.
        stream.writeUInt16(static_cast<uint16_t>(loadWord(targets_[i])));
        stream.writeUInt8(loadByte(enabled_[i]) != 0 ? 1 : 0);
    }
}

Zuordnung::ReadResult Zuordnung::setChunk(Stream_GP& stream)
{
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* text = header ? header.get() : "";
    if (!header || std::strcmp(text, chunkHeader) != 0) {
        char message[320];
        std::snprintf(message, sizeof message,
                      "Failure: LumivantVocoder::Zuordnung::setChunk()\nHeader = %s", text);
        Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
        return readFailed;
    }

    const uint32_t entries = stream.readUInt16();
    if (stream.hasFailed() || entries != static_cast<uint32_t>(entryCount))
        return readFailed;
    // The body needs 2 + 3 * 32 = 98 bytes. A negative answer skips this test, leaving a short
    // read to the hasFailed check further down.
    const int64_t left = stream.getStorage()->getBytesLeft();
    if (left >= 0 && left < bodyBytes)
        return readFailed; // cut off: keep the record

    // Everything is read aside first, so a read that fails half way changes nothing.
    const int32_t count = static_cast<int32_t>(stream.readUInt16());
    int32_t targets[entryCount];
    uint8_t enabled[entryCount];
    for (int i = 0; i < entryCount; ++i) {
        targets[i] = stream.readInt16();
        enabled[i] = stream.readUInt8() != 0 ? 1 : 0;
    }
    if (stream.hasFailed())
        return readFailed;

    // Stored ahead of the target check because the count is kept in both outcomes; reset does not
    // touch it.
    storeWord(count_, count);
    if (!validTargets(targets, groupCount_)) {
        // The levels are indexed by these targets: a map that is no patching
        // of the groups in use is not taken over.
        reset();
        return readReset;
    }
    for (int i = 0; i < entryCount; ++i) {
        storeWord(targets_[i], targets[i]);
        storeByte(enabled_[i], enabled[i]);
    }
    return readAccepted;
}
