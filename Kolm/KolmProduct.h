#pragma once

class KolmApp;
struct VstTimeInfo;

// The plug-in container as the engine, the sound units and the modulation
// sources see it. The container sits between the host interface and the
// engine: it owns the engine, queues the host's events for the current engine
// block, reports the host transport and counts processing suspensions.
//
// Event queue. Every reader of MIDI (the engine's own pass, each unit, each
// source) walks the same queue for itself: it calls rewindEvents() at the
// start of its pass, then for each sample position i it has reached, and
// while getNextMidiEvent(i, ...) answers true, handles the event. After a
// false answer `nextFrame` holds the frame of the next queued event (-1 when
// none is left), so a reader only has to ask again when it reaches that frame.
//
// Every operation of the queue and the transport runs on the audio thread
// inside the block; setProcessingEnabled runs on the GUI thread or in the
// host's set-up calls.
class KolmProduct
{
public:
    KolmProduct() = default;
    KolmProduct(const KolmProduct&) = delete;
    KolmProduct& operator=(const KolmProduct&) = delete;
    virtual ~KolmProduct() = default;

    // Restarts the reading of the current block's events at its first event.
    virtual void rewindEvents() = 0;

    // The next MIDI event due at `frame` (sample position in the engine
    // block); the queue's parameter events are passed over. On success: type = (status & 0x70) >> 4 (0 note off, 1 note on,
    // 2 polyphonic pressure, 3 controller, 4 program change, 5 channel
    // pressure, 6 pitch bend, 7 system), channel = status & 0x0F, data1 and
    // data2 the event's two data bytes. Always: nextFrame = frame of the next
    // pending event, or -1. False when no event is due at `frame`.
    virtual bool getNextMidiEvent(int frame, int* type, int* channel, int* data1, int* data2,
                                  int* nextFrame) = 0;

    // false suspends the host's processing, true ends one suspension
    // (suspensions are counted). Answers !enabled, which the caller passes
    // back at the end of its re-configuration to undo its own change.
    virtual bool setProcessingEnabled(bool enabled) = 0;

    // The host's transport record for the current engine block.
    virtual void getTimeInfo(VstTimeInfo* info) = 0;

    // The engine the container owns; null before it is created.
    virtual KolmApp* getEngine() = 0;

    // The engine's view of the host transport, for beat-synchronised units
    // and sources: whether it follows the host tempo, the integer part of the
    // quarter-note position at the start of the block, and the samples from
    // the start of the block to the next beat.
    virtual bool isHostSynced() = 0;
    virtual int currentBeat() = 0;
    virtual int samplesToNextBeat() = 0;

    // The engine's notifications after a re-configuration, passed on to the
    // instrument root.
    virtual void sampleRateChanged(float rate) = 0;
    virtual void fftSizeChanged(int size) = 0;
    virtual void overlapChanged(int overlap) = 0;
};
