/*
 * Puts VST 2 calls in the terms of the base driver and sends its requests back to the host. The
 * host hands over a MIDI list first, then asks for audio; the replacing path packs the enabled
 * pins, runs processBlock and forgets the list afterwards. During that call the driver comes back
 * here, either to read events frame by frame or, for a silent block, to have them kept. Parameter
 * changes reach the same event reads through a ring filled by setParameter, and the accumulating
 * call wraps the replacing path with scratch buffers that setBlockSize allocates.
 */
#include "InterfaceVST_AB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "ImpBase_AB.h"

// The base starts without an engine side, so getImp can answer null until setImp is called, and
// the methods here that use it test for that. Storage for kept events is allocated now because
// keepBlockEvents runs on the audio thread, which must not allocate.
InterfaceVST_AB::InterfaceVST_AB(audioMasterCallback audioMaster, VstInt32 programs, VstInt32 parameters)
    : AudioEffectX(audioMaster, programs, parameters), InterfaceBase_AB(nullptr),
      missedEvents_(static_cast<std::size_t>(maxMissedEvents)), hostBlock_(getBlockSize()),
      hostCallback_(audioMaster)
{
}

// The host-interface part goes first (it still locks and frees its buffers),
// then the SDK's.
InterfaceVST_AB::~InterfaceVST_AB() = default;

void InterfaceVST_AB::setParameter(VstInt32 index, float value)
{
    // One writer: a full queue is not tested, the oldest entries are simply
    // overwritten.
    const int32_t write = queueWrite_.load(std::memory_order_relaxed);
    parameterQueue_[write] = {value, index};
    // The entry is written before the index is published; this release store pairs with the
    // acquire load in getEventAt, so a reader that sees the new index also sees the value.
    queueWrite_.store((write + 1) % parameterQueueSize, std::memory_order_release);
}

void InterfaceVST_AB::replacingProcess(float** inputs, float** outputs, VstInt32 frames)
{
    inProcess_ = true;
    // A host that processes without calling resume first still counts as resumed from here on.
    resumed_.store(true, std::memory_order_relaxed);
    float* ins[maxPins] = {};
    float* outs[maxPins] = {};
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    if (inputs) {
        const int32_t n = std::clamp(cEffect.numInputs, 0, maxPins);
        // Disabled pins are left out and the others close up: with four inputs and pin 1 disabled,
        // the driver gets host pins 0, 2 and 3 as its pins 0, 1 and 2.
        for (int32_t i = 0; i < n; ++i)
            if (!inputDisabled_[i])
                ins[inputCount++] = inputs[i];
    }
    if (outputs) {
        const int32_t n = std::clamp(cEffect.numOutputs, 0, maxPins);
        // The driver does not see a disabled output, so its buffer is cleared here; otherwise the
        // host would play whatever it held before.
        for (int32_t i = 0; i < n; ++i) {
            if (!outputDisabled_[i])
                outs[outputCount++] = outputs[i];
            else if (outputs[i] && frames > 0)
                std::memset(outputs[i], 0, sizeof(float) * static_cast<std::size_t>(frames));
        }
    }
    // Must be cleared before the driver runs: keepBlockEvents sets it from inside processBlock,
    // and only when it stays false are the kept events dropped. Over several silent blocks in a
    // row they accumulate.
    blockKept_ = false;
    processBlock(ins, outs, inputCount, outputCount, frames);
    // A processed block has read what silent ones kept.
    if (!blockKept_)
        missedCount_ = missedRead_ = 0;
    // The host's list is only valid for the block it came with.
    events_ = nullptr;
    eventIndex_ = 0;
    inProcess_ = false;
}

void InterfaceVST_AB::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    replacingProcess(inputs, outputs, frames);
}

void InterfaceVST_AB::process(float** inputs, float** outputs, VstInt32 frames)
{
    inProcess_ = true;
    resumed_.store(true, std::memory_order_relaxed);
    // A host that exceeds the block size it announced gets the replacing
    // path straight into its outputs rather than an overrun scratch buffer.
    if (scratchLength_ == 0 || frames > scratchLength_ || !outputs) {
        replacingProcess(inputs, outputs, frames);
        return;
    }
    // The replacing path overwrites its outputs, so it renders into scratch and the result is then
    // added to what the host's buffers already hold.
    replacingProcess(inputs, scratchPins_, frames);
    const int32_t n = std::min({std::max(cEffect.numOutputs, 0), scratchCount_, maxPins});
    for (int32_t i = 0; i < n; ++i) {
        float* out = outputs[i];
        if (!out)
            continue;
        const float* add = scratchPins_[i];
        for (int32_t k = 0; k < frames; ++k)
            out[k] += add[k];
    }
}

void InterfaceVST_AB::setSampleRate(float rate)
{
    AudioEffect::setSampleRate(rate);
    // A rate that is no positive 32-bit count is no usable rate.
    const bool usable = std::isfinite(rate) && rate >= 1.0f && rate < 2147483520.0f;
    // The limit is the largest float below 2^31, so the cast cannot overflow. Fractions are cut
    // off, and NaN, infinity or 0.5 arrive as 0.
    setHostSampleRate(usable ? static_cast<int32_t>(rate) : 0);
}

void InterfaceVST_AB::setBlockSize(VstInt32 frames)
{
    AudioEffect::setBlockSize(frames);
    hostBlock_.store(frames, std::memory_order_relaxed);
    // Comes before the early return, since a smaller block can change the delay too, and before
    // the lock, which latencyChanged must not be called under.
    latencyChanged();
    if (frames <= scratchLength_)
        return;
    ImpBase_AB* imp = getImp();
    const int32_t pins = imp ? std::clamp(imp->getOutputPinCount(), 0, static_cast<int32_t>(maxPins)) : 0;
    ConfigurationLock held(*this);
    try {
        // Allocating into a local first means a failure leaves the old buffers, pin pointers and
        // length matching each other.
        std::vector<float> grown(static_cast<std::size_t>(pins) * static_cast<std::size_t>(frames), 0.0f);
        scratch_.swap(grown);
    } catch (const std::bad_alloc&) {
        return; // the old scratch buffers stay
    }
    // One allocation is shared by the pins: with 2 pins and 512 frames, pin 1 starts at sample
    // 512. The pointers must be set again after each swap.
    for (int32_t i = 0; i < maxPins; ++i)
        scratchPins_[i] = i < pins ? scratch_.data() + static_cast<std::size_t>(i) * frames : nullptr;
    scratchCount_ = pins;
    // With no output pins the length stays 0, which sends process down its direct path and lets a
    // later call try again.
    scratchLength_ = pins > 0 ? frames : 0;
}

void InterfaceVST_AB::suspend()
{
    resumed_.store(false, std::memory_order_relaxed);
}

void InterfaceVST_AB::resume()
{
    resumed_.store(true, std::memory_order_relaxed);
    wantEvents(1);
    // Has to be set before the call below, which would otherwise return without reporting
    // anything.
    reportsLatency_.store(true, std::memory_order_relaxed);
    latencyChanged();
}

void InterfaceVST_AB::latencyChanged()
{
    if (!reportsLatency_.load(std::memory_order_relaxed) || isChangingRate())
        return;
    const int32_t delay = getHostLatency(hostBlock_.load(std::memory_order_relaxed));
    // The host reads the field whenever it likes, from any of its threads.
    std::atomic_ref<VstInt32> field(cEffect.initialDelay);
    // The exchange yields the old delay, so the host is told only of a real change; 256 replaced
    // by 256 stays silent.
    if (field.exchange(delay, std::memory_order_relaxed) != delay)
        ioChanged();
}

// Keeps only the pointer, so the list must stay valid until the block is processed. A second list
// sent before then replaces the first.
VstInt32 InterfaceVST_AB::processEvents(VstEvents* events)
{
    events_ = events;
    eventIndex_ = 0;
    return 1;
}

bool InterfaceVST_AB::pinProperties(bool output, VstInt32 index, VstPinProperties* properties)
{
    ImpBase_AB* imp = getImp();
    if (!imp || !properties || index < 0)
        return false;
    if (index >= (output ? imp->getOutputPinCount() : imp->getInputPinCount()))
        return false;
    std::string name;
    if (output)
        imp->getOutputPinName(index, &name);
    else
        imp->getInputPinName(index, &name);
    // Clearing the label and copying at most one byte less than its size keeps it terminated;
    // longer names are cut.
    std::memset(properties->label, 0, sizeof properties->label);
    std::memcpy(properties->label, name.data(), std::min(name.size(), sizeof properties->label - 1));
    properties->flags = vstPinFlags::isActive | vstPinFlags::isStereo;
    return true;
}

bool InterfaceVST_AB::getInputProperties(VstInt32 index, VstPinProperties* properties)
{
    return pinProperties(false, index, properties);
}

bool InterfaceVST_AB::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    return pinProperties(true, index, properties);
}

// In VST 2 an answer of 0 means "don't know", not a refusal, which would be -1.
VstInt32 InterfaceVST_AB::canDo(char* text)
{
    if (!text)
        return 0;
    return std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : 0;
}

bool InterfaceVST_AB::isPinDisabled(bool output, int32_t pin)
{
    if (pin < 0 || pin >= maxPins)
        return false;
    return output ? outputDisabled_[pin] : inputDisabled_[pin];
}

void InterfaceVST_AB::setPinDisabled(bool output, int32_t pin, bool disabled)
{
    if (pin < 0 || pin >= maxPins)
        return;
    (output ? outputDisabled_ : inputDisabled_)[pin] = disabled;
}

bool InterfaceVST_AB::isProcessing()
{
    // Both conditions are needed: the host has resumed the plug-in, and the base reports
    // processing as well.
    return resumed_.load(std::memory_order_relaxed) && InterfaceBase_AB::isProcessing();
}

void InterfaceVST_AB::keepBlockEvents()
{
    // Set even when the block brought no list, so that events kept from earlier silent blocks
    // survive this one.
    blockKept_ = true;
    if (!events_)
        return;
    const int32_t count = events_->numEvents;
    VstEvent* const* list = firstEvent(*events_);
    for (int32_t i = 0; i < count && missedCount_ < maxMissedEvents; ++i) {
        if (!list[i] || list[i]->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(list[i]);
        // The channel is masked off for the test below: 0x93 with velocity 100 is a note-on and
        // dropped, while 0x93 with velocity 0 is a note-off by MIDI convention and kept, as is
        // 0x83.
        const auto status = static_cast<uint8_t>(midi->midiData[0]);
        const auto velocity = static_cast<uint8_t>(midi->midiData[2]);
        // A note that should have started in a silent block is dropped
        // rather than started late; everything else (a note-off above all)
        // still matters.
        if ((status & 0xF0) == 0x90 && velocity != 0)
            continue;
        EngineEvent_AB& kept = missedEvents_[static_cast<std::size_t>(missedCount_++)];
        kept = EngineEvent_AB::midi(status, static_cast<uint8_t>(midi->midiData[1]), velocity);
        kept.noteLength = midi->noteLength;
        kept.noteOffset = midi->noteOffset;
        kept.detune = static_cast<int8_t>(midi->detune);
        kept.noteOffVelocity = static_cast<uint8_t>(midi->noteOffVelocity);
    }
    // Read by this block's silence: nothing of it is read again.
    events_ = nullptr;
    eventIndex_ = 0;
}

// Hands out kept events one per call, at frame 0 only. Asked for another frame while some are
// left, it answers false but sets nextFrame to 0, so the caller learns where they are due.
bool InterfaceVST_AB::getMissedEvent(int32_t frame, EngineEvent_AB* event, int32_t* nextFrame)
{
    if (missedRead_ >= missedCount_)
        return false;
    if (nextFrame)
        *nextFrame = 0;
    if (frame != 0)
        return false;
    if (event) {
        *event = missedEvents_[static_cast<std::size_t>(missedRead_)];
        event->frame = 0;
    }
    ++missedRead_;
    return true;
}

// Delivers at most one event per call, so the caller repeats a frame until the answer is false.
// For kind 0 the order is kept events, then this block's MIDI, then parameter changes.
bool InterfaceVST_AB::getEventAt(int32_t frame, EngineEvent_AB* event, int32_t kind, int32_t* nextFrame)
{
    if (nextFrame)
        *nextFrame = -1;
    if ((kind == 0 || kind == EngineEvent_AB::kindMidi) && getMissedEvent(frame, event, nextFrame))
        return true;
    if ((kind == 0 || kind == EngineEvent_AB::kindMidi) && missedRead_ < missedCount_)
        return false; // due at frame 0, before this block's own
    if ((kind == 0 || kind == EngineEvent_AB::kindMidi) && events_) {
        const int32_t count = events_->numEvents;
        VstEvent* const* list = firstEvent(*events_);
        // Empty entries and other event types are passed over for good, so that they cannot hide a
        // MIDI event behind them.
        while (eventIndex_ < count && (!list[eventIndex_] || list[eventIndex_]->type != kVstMidiType))
            ++eventIndex_;
        if (eventIndex_ < count) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(list[eventIndex_]);
            const int32_t at = hostFrameToInternal(midi->deltaFrames);
            if (nextFrame)
                *nextFrame = at;
            // Only an exact match is delivered; otherwise the event stays at the head of the list
            // and nextFrame tells the caller which frame to ask for. On a match nextFrame is the
            // delivered event's own frame.
            if (at == frame) {
                if (event) {
                    *event = EngineEvent_AB::midi(static_cast<uint8_t>(midi->midiData[0]),
                                                  static_cast<uint8_t>(midi->midiData[1]),
                                                  static_cast<uint8_t>(midi->midiData[2]));
                    event->frame = frame;
                    event->noteLength = midi->noteLength;
                    event->noteOffset = midi->noteOffset;
                    event->detune = static_cast<int8_t>(midi->detune);
                    event->noteOffVelocity = static_cast<uint8_t>(midi->noteOffVelocity);
                }
                ++eventIndex_;
                return true;
            }
        }
    }
    if ((kind == 0 || kind == EngineEvent_AB::kindParameter) && frame == 0) {
        const int32_t read = queueRead_.load(std::memory_order_relaxed);
        if (read != queueWrite_.load(std::memory_order_acquire)) {
            const QueuedParameter& entry = parameterQueue_[read];
            if (event) {
                *event = EngineEvent_AB::parameter(entry.index, entry.value);
                event->frame = 0;
            }
            // The writer never looks at this index, so relaxed order is enough. It wraps from 2047
            // to 0.
            queueRead_.store((read + 1) % parameterQueueSize, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

// Makes this block's MIDI and the kept events readable again from the start. Parameter changes
// already read are gone from the ring and do not come back.
void InterfaceVST_AB::rewindHostEvents()
{
    eventIndex_ = 0;
    missedRead_ = 0;
}

void InterfaceVST_AB::getTimeInfo(VstTimeInfo* out)
{
    const VstTimeInfo* info = AudioEffectX::getTimeInfo(timeInfoFilter);
    // The record belongs to the host, hence the copy. When the host supplies none, out is left
    // untouched, so the caller must fill it beforehand.
    if (info && out)
        *out = *info;
}

void InterfaceVST_AB::releaseClient()
{
    ConfigurationLock held(*this);
    scratch_ = {};
    for (auto& pin : scratchPins_)
        pin = nullptr;
    scratchCount_ = 0;
    // A length of 0 makes process use the direct path until setBlockSize allocates again.
    scratchLength_ = 0;
}

bool InterfaceVST_AB::isOfflineProcessing()
{
    return getCurrentProcessLevel() == vstProcessLevel::offline;
}

void InterfaceVST_AB::automate(int32_t index, float value)
{
    callHost(audioMasterOpcode::automate, index, 0, nullptr, value);
}

// Height comes before width here, the reverse of sizeWindow. A host answering 0 to the query gets
// neither request; otherwise the vendor call follows, and it carries no size.
void InterfaceVST_AB::resizeWindow(bool vendorOnly, int32_t height, int32_t width)
{
    if (!vendorOnly) {
        char query[] = "sizeWindow";
        if (canHostDo(query) == 0)
            return;
        sizeWindow(width, height);
    }
    callHost(audioMasterOpcode::vendorSpecific, resizeVendorIndex, 0, nullptr, 0.0f);
}
