#include "Synth/MidiReceiver.h"

#include "Kolm/KolmProduct.h"

#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int noteKeyLimit = 127;
constexpr int sustainController = 64;
constexpr int sostenutoController = 66;
constexpr int allSoundOffController = 120;
constexpr int allNotesOffController = 123;
constexpr int pedalThreshold = 63; // a pedal value above this is "down"

bool isMapped(int number) { return number >= 0 && number < MidiReceiver::controllerCount; }

int clampKey(int key) { return (key < 0 || key > noteKeyLimit) ? noteKeyLimit : key; }

void reportChunkFailure(const char* headerRead)
{
    char text[320];
    std::snprintf(text, sizeof text, "Failure: MidiReceiver::setMidiChunk\nHeader = %s",
                  headerRead ? headerRead : "");
    Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
}

} // namespace

MidiReceiver::MidiReceiver()
    : learnArmed_(false), learnTarget_(-1), channel_(omniChannel)
{
    for (auto& entry : controllerMap_)
        entry.store(-1, std::memory_order_relaxed);
}

MidiReceiver::~MidiReceiver() = default;

void MidiReceiver::receive(int type, int channel, int data1, int data2)
{
    if (type == systemType)
        return;
    const int own = getChannel();
    if (own != omniChannel && own != channel)
        return;

    switch (type)
    {
    case noteOnType:
        if (data2 != 0)
        {
            noteOn(clampKey(data1), data2);
            break;
        }
        [[fallthrough]]; // a note-on with velocity 0 is a note-off
    case noteOffType:
        // The release value is passed negated: 0 for a note-on with velocity 0.
        noteOff(clampKey(data1), -data2);
        break;
    case pitchBendType:
        pitchBend(data1, data2); // raw 7-bit halves, LSB first
        break;
    case controlChangeType:
        switch (data1)
        {
        case sostenutoController:
            if (data2 > pedalThreshold)
                sostenutoOn();
            else
                sostenutoOff();
            break;
        case sustainController:
            if (data2 > pedalThreshold)
                sustainOn();
            else
                sustainOff();
            break;
        case allSoundOffController:
        case allNotesOffController:
            // Ignored, and they must not complete a pending learn either.
            break;
        default:
            controller(data1, data2);
            break;
        }
        break;
    default: // polyphonic pressure, program change, channel pressure
        break;
    }
}

void MidiReceiver::reset() {}

int MidiReceiver::getMidiChunkSize() const
{
    // Deliberately more than the 269 bytes written: the size is an upper
    // bound that callers use to size growing buffers.
    return static_cast<int>(std::strlen(midiChunkHeader)) + 512;
}

int MidiReceiver::getMidiChunk(Stream_GP& stream)
{
    stream.writeShortString(midiChunkHeader);
    stream.writeUInt16(static_cast<uint16_t>(controllerCount));
    for (const auto& entry : controllerMap_)
        stream.writeUInt16(static_cast<uint16_t>(static_cast<int16_t>(entry.load(std::memory_order_relaxed))));
    return getMidiChunkSize();
}

int MidiReceiver::setMidiChunk(Stream_GP& stream)
{
    std::unique_ptr<char[]> header(stream.readShortString());
    if (!header || std::strcmp(header.get(), midiChunkHeader) != 0 || stream.hasFailed())
    {
        reportChunkFailure(header.get());
        return 0;
    }

    // The map is built aside and taken over only when the whole chunk was
    // there, so a cut-off chunk leaves the old map in place. Entries past the
    // stored count keep their values.
    int32_t map[controllerCount];
    for (int i = 0; i < controllerCount; ++i)
        map[i] = controllerMap_[i].load(std::memory_order_relaxed);

    const int32_t count = stream.readInt16();
    if (stream.hasFailed())
    {
        reportChunkFailure(header.get());
        return 0;
    }
    if (count > 0)
    {
        const int64_t left = stream.getStorage()->getBytesLeft();
        if (left >= 0 && left < int64_t{count} * 2)
        {
            reportChunkFailure(header.get());
            return 0;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t value = stream.readInt16();
            if (i < controllerCount)
                map[i] = value; // values past entry 126 are read and dropped
        }
        if (stream.hasFailed())
        {
            reportChunkFailure(header.get());
            return 0;
        }
    }

    // An entry that is no parameter of this receiver would make a controller
    // set a parameter that does not exist: it becomes "none".
    const int parameters = numParameters();
    for (int i = 0; i < controllerCount; ++i)
    {
        const int32_t value = (map[i] >= -1 && map[i] < parameters) ? map[i] : -1;
        controllerMap_[i].store(value, std::memory_order_relaxed);
    }
    return getMidiChunkSize();
}

bool MidiReceiver::controller(int number, int value)
{
    (void)value; // the learn step only looks at the controller number
    int32_t target = learnTarget_.load(std::memory_order_acquire);
    if (target < 0)
        return false; // nothing to learn: an ordinary controller

    // Compared as unsigned; a receiver with fewer parameters than the target
    // keeps its map and only ends the learn.
    if (static_cast<uint32_t>(target) < static_cast<uint32_t>(numParameters()))
    {
        const bool armed = learnArmed_.load(std::memory_order_relaxed);
        if (isMapped(number))
        {
            // The armed receiver learns; every other one gives the controller
            // up, so that one controller drives only the newly learnt parameter.
            controllerMap_[number].store(armed ? target : -1, std::memory_order_relaxed);
        }
        // Controllers without an entry (127, or a malformed byte above it)
        // end the learn without storing anything.
        if (armed)
            learnArmed_.store(false, std::memory_order_relaxed);
    }
    // End the learn, unless the owner armed a new one meanwhile.
    learnTarget_.compare_exchange_strong(target, -1, std::memory_order_acq_rel,
                                         std::memory_order_relaxed);
    return true;
}

void MidiReceiver::pitchBend(int, int) {}
void MidiReceiver::noteOn(int, int) {}
void MidiReceiver::noteOff(int, int) {}
void MidiReceiver::sustainOff() {}
void MidiReceiver::sostenutoOff() {}
void MidiReceiver::sustainOn() {}
void MidiReceiver::sostenutoOn() {}

int MidiReceiver::getControllerForParameter(int parameterIndex) const
{
    if (parameterIndex < 0)
        return -1;
    for (int c = 0; c < controllerCount; ++c)
        if (controllerMap_[c].load(std::memory_order_relaxed) == parameterIndex)
            return c;
    return -1;
}

void MidiReceiver::clearParameterControllers(int parameterIndex)
{
    for (auto& entry : controllerMap_)
        if (entry.load(std::memory_order_relaxed) == parameterIndex)
            entry.store(-1, std::memory_order_relaxed);
}

int MidiReceiver::clearControllerMap()
{
    for (auto& entry : controllerMap_)
        entry.store(-1, std::memory_order_relaxed);
    return -1;
}

int MidiReceiver::getParameterForController(int number) const
{
    if (!isMapped(number))
        return -1;
    const int32_t p = controllerMap_[number].load(std::memory_order_relaxed);
    return (p >= 0 && p < numParameters()) ? p : -1;
}

int MidiReceiver::getControllerMapEntry(int number) const
{
    return isMapped(number) ? controllerMap_[number].load(std::memory_order_relaxed) : -1;
}

void MidiReceiver::setLearn(int target, bool armed)
{
    // The flag first, then the target it belongs to: a receiver that sees the
    // new target also sees its flag.
    learnArmed_.store(armed, std::memory_order_relaxed);
    learnTarget_.store(target, std::memory_order_release);
}

int MidiReceiver::receiveMidiDueAt(KolmProduct* container, int frame)
{
    if (!container)
        return noMidiFrame;
    int type = 0;
    int channel = 0;
    int data1 = 0;
    int data2 = 0;
    int next = -1;
    while (container->getNextMidiEvent(frame, &type, &channel, &data1, &data2, &next))
        receive(type, channel, data1, data2);
    return next > frame ? next : noMidiFrame;
}
