#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

class KolmProduct;
class Stream_GP;

// Base of everything that reacts to MIDI: the keyboard units, the modulation
// sources, the vocoder core and the spectral effects.
//
// It filters channel messages by its own channel (16 = every channel), turns
// them into calls of the virtual handlers below, and keeps the controller
// learn map (controller number 0..126 -> one of the receiver's own parameter
// indices, -1 = none), which it saves as the chunk "QD MIDI v1.0".
//
// The receiver never applies a learnt controller itself: a derived class does
// that in its `controller` override, because only it knows its setter:
//
//     bool X::controller(int number, int value)
//     {
//         if (MidiReceiver::controller(number, value))
//             return true;                       // consumed by a learn
//         const int p = getParameterForController(number);
//         if (p >= 0)
//             setParameterNotify(p, value * MidiReceiver::controllerScale, true);
//         return false;
//     }
//
// Threads: `receive` and the handlers run on the audio thread; arming a learn,
// the map queries and the chunk calls run on the GUI thread or in the host's
// chunk calls. Every shared field is a relaxed atomic word; nothing locks.
class MidiReceiver
{
public:
    static constexpr int controllerCount = 127; // controllers 0..126; 127 has no entry
    static constexpr int omniChannel = 16;
    // value 0..127 -> 0..1; the single-precision 1/127, so 127 gives exactly 1.0f
    static constexpr float controllerScale = 0.007874016f;
    static constexpr const char* midiChunkHeader = "QD MIDI v1.0";

    // Message kinds as taken from a status byte: (status >> 4) & 7.
    enum MessageType
    {
        noteOffType = 0,
        noteOnType = 1,
        polyPressureType = 2,
        controlChangeType = 3,
        programChangeType = 4,
        channelPressureType = 5,
        pitchBendType = 6,
        systemType = 7
    };

    MidiReceiver();
    MidiReceiver(const MidiReceiver&) = delete;
    MidiReceiver& operator=(const MidiReceiver&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~MidiReceiver();

    // One channel message: type = (status >> 4) & 7, channel = status & 15,
    // data1 and data2 the two data bytes. Audio thread.
    virtual void receive(int type, int channel, int data1, int data2);

    // Number of parameters of the derived object; learnt indices stay below it.
    virtual int numParameters() const = 0;

    // Derived classes release held notes here.
    virtual void reset();

    // An upper bound of the bytes `getMidiChunk` writes (header length + 512).
    virtual int getMidiChunkSize() const;
    // Writes "QD MIDI v1.0", the entry count 127 and the 127 map entries as
    // i16; answers getMidiChunkSize() (not the 269 bytes written).
    virtual int getMidiChunk(Stream_GP& stream);
    // Reads the chunk; 0 and a message box on a wrong header or on data that
    // ends early (the map is kept), else getMidiChunkSize().
    virtual int setMidiChunk(Stream_GP& stream);

    // The learn step; true when the message was used (or spent) by a pending
    // learn, so the caller must not apply it as an ordinary controller.
    virtual bool controller(int number, int value);
    virtual void pitchBend(int lsb, int msb);
    virtual void noteOn(int key, int velocity);
    // releaseValue is the note-off velocity negated (0 for a note-on with velocity 0).
    virtual void noteOff(int key, int releaseValue);
    virtual void sustainOff();
    virtual void sostenutoOff();
    virtual void sustainOn();
    virtual void sostenutoOn();

    // ---- non-virtual operations ----

    // The lowest controller 0..126 mapped to the parameter, or -1.
    int getControllerForParameter(int parameterIndex) const;
    // Forgets every controller mapped to the parameter.
    void clearParameterControllers(int parameterIndex);
    // Sets all 127 entries to -1; answers -1.
    int clearControllerMap();

    // The parameter a controller drives: the map entry of a controller 0..126
    // when it is a valid index below numParameters(), else -1. This is what a
    // derived `controller` override applies.
    int getParameterForController(int number) const;
    // The raw map entry of controller 0..126, -1 for any other number.
    int getControllerMapEntry(int number) const;

    // Channel 0..15, or 16 for all channels. Set by the owner from the options.
    int getChannel() const { return channel_.load(std::memory_order_relaxed); }
    void setChannel(int channel) { channel_.store(channel, std::memory_order_relaxed); }

    // Arming a learn (the owner writes every receiver: all get the same target,
    // only the owner of the parameter gets armed = true). A target of -1 means
    // no learn is pending.
    void setLearn(int target, bool armed);
    int getLearnTarget() const { return learnTarget_.load(std::memory_order_acquire); }
    bool isLearnArmed() const { return learnArmed_.load(std::memory_order_relaxed); }

protected:
    // The frame of "no further event in this block".
    static constexpr int noMidiFrame = INT_MAX;

    // Hands every event that the container has due at `frame` to receive(),
    // in queue order. Answers the frame at which the next event is due, or
    // noMidiFrame when none is left (and always without a container). A
    // queued event at or before `frame` (a host that sent its events out of
    // order) can never be reached by a reader that only moves on, so it
    // counts as none, as it always has. Audio thread.
    int receiveMidiDueAt(KolmProduct* container, int frame);

    // Walks a block of `frames` samples, the container's queue rewound by
    // the caller, in runs between the frames where events are due: the
    // events due at a run's first frame go to receive() first, then
    // run(begin, end) renders the samples begin..end-1, none of which has
    // an event. So the queue is asked only where events are, not once per
    // sample.
    template <class Run>
    void walkMidiRuns(KolmProduct* container, int frames, Run&& run)
    {
        int next = 0; // frame 0 is always asked, so an event at the first sample is seen
        for (int begin = 0; begin < frames;) {
            if (begin == next)
                next = receiveMidiDueAt(container, begin);
            const int end = next < frames ? next : frames;
            run(begin, end);
            begin = end;
        }
    }

    std::atomic<bool> learnArmed_;
    std::atomic<int32_t> learnTarget_;
    std::atomic<int32_t> controllerMap_[controllerCount];
    std::atomic<int32_t> channel_;
};
