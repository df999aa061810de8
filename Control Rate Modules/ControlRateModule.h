#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Synth/MidiReceiver.h"

class KolmProduct;
class SibrantApp;
class SibrantEditor;
class Stream_GP;

// Base of the modulation sources (LFO, step sequencer, envelope follower,
// voiced/unvoiced detector). A source yields one value per 64 samples: entry k
// of `values` holds the value for samples 64k..64k+63 of the current block,
// which is what the modulation matrices read through valueAt().
//
// A source is a MIDI receiver of its own (channel, learnt controllers, MIDI
// chunk) and reads the block's MIDI events itself, at their sample positions,
// while it processes. The sources share one walk of the block (walkBlock):
// it hands the samples to the source in runs that end where an event is due,
// so a source that is off, or has no MIDI to read, costs a few calls per
// block instead of one per sample.
//
// Threads: process(), valueAt() and the MIDI handlers run on the audio thread;
// the parameter setters on the GUI thread or in the host's parameter calls.
// The values other threads write while the audio thread reads them (on, tempo
// lock, tempo, the last value for the editor, the process phase) are relaxed
// atomics. Block size and sample rate change only while processing is
// suspended (engine re-configuration).
class ControlRateModule : public MidiReceiver
{
public:
    static constexpr int chunkKind = 4;        // the only chunk kind the sources answer
    static constexpr int samplesPerValue = 64; // the control rate
    static constexpr int nameCapacity = 32;

    ControlRateModule();

    // ---- virtual operations, after those of MidiReceiver ----
    ~ControlRateModule() override;

    // Learn step, else the learnt parameter through setParameterNotify
    // (value / 127, notify true).
    bool controller(int number, int value) override;

    // Puts the running state (phase, step, envelope) back to its start.
    virtual void restart() = 0;
    // Produces the block's values from the block's signals (the two inputs,
    // for the sources that analyse one).
    virtual void process(float** signals, int frames) = 0;
    virtual void tempoChanged() = 0;
    // 0 here; LFO 1, step sequencer 2, envelope follower 4, voiced/unvoiced detector 5.
    virtual int getModuleType() const;
    // No source reacts to the host transport.
    virtual void transport(bool playing);
    // Raw set, values 0..1, no notification.
    virtual void setParameter(int index, float value) = 0;
    virtual float getParameter(int index) const = 0;
    virtual void getParameterText(int index, char* text) = 0;
    // setParameter, then the editor notification (sourceId, index, notify).
    virtual void setParameterNotify(int index, float value, bool notify);
    // Reallocates `values` for a block of `frames` samples, then restart();
    // false when the buffer cannot be allocated (values stays null).
    virtual bool setBlockSize(int frames);
    virtual void resetPhase();
    // Chunk kind 4 is the source's settings; the base answers 0 for every
    // kind, without reading or writing.
    virtual int setChunk(Stream_GP& stream, int kind);
    virtual int getChunk(Stream_GP& stream, int kind);
    virtual int getChunkSize(int kind) const;
    // true: output -1..1 (LFO, step sequencer); false: 0..1.
    virtual bool isBipolar() const;

    // The modulation assignment mode for this source: the owner makes every
    // destination offer all its targets to this source (on) or go back to
    // the amounts in use (off), and tells the editor. Nothing without an
    // owner. GUI thread.
    void setModulationEditMode(bool on);

    // ---- non-virtual operations ----

    // The value of the 64-sample segment that holds the block position,
    // clamped to the first and the last segment. 0 while no buffer exists.
    float valueAt(int position);
    float getLastValue() const { return lastValue.load(std::memory_order_relaxed); }

    // Stores the rate and the constants derived from it; a changed rate also
    // restarts the source.
    void setSampleRate(float rate);
    // Only a changed tempo reaches tempoChanged().
    void setTempo(double bpm);
    double getTempo() const { return tempo.load(std::memory_order_relaxed); }
    float getSampleRate() const { return sampleRate; }

    // At most 31 characters are kept.
    void setName(const char* text);
    const char* getName() const { return name; }

    bool isEnabled() const { return enabled.load(std::memory_order_relaxed); }
    int getRowIndex() const { return rowIndex; }
    int getValueCount() const { return valueCount; }
    int getValueIndex() const { return valueIndex; }

    // Host transport as the engine sees it: the quarter-note position at the
    // start of the block (integer part), the samples to the next beat, and
    // whether the engine follows the host tempo. 0, 0 and false without a
    // container.
    int getBeat() const;
    int getSamplesToNextBeat() const;
    bool isHostSynced() const;

    // ---- wiring, set by the owner ----
    KolmProduct* container = nullptr; // MIDI event queue, transport
    SibrantApp* owner = nullptr;      // instrument root
    SibrantEditor* editor = nullptr;  // receives the parameter notifications; none when null
    int sourceId = 0;                 // editor notification source (11-20)
    int rowIndex = -1;                // row in every modulation matrix, set at registration; -1 until then
    int inputIndex = 0;               // which of the block's signals an analysing source reads
    // 1: processed before the sound units of a block, 0: after them.
    std::atomic<std::uint8_t> processPhase{1};

protected:
    // Starts reading this block's queued MIDI events from the first one.
    void startMidiRead();
    // Hands every event due at this sample position to receive(); cheap when
    // none is due. For a source that walks the block itself sample by
    // sample; the sources of the instrument use walkBlock.
    void receiveMidiAt(int frame);

    // The block walk of the sources. Starts the block's MIDI reading and
    // goes through its `frames` samples in runs [begin, end) that hold no
    // frame where MIDI is due or the host's next beat falls, except their
    // first. At the first frame of a run, before the run: hostBeat() when
    // the beat falls there (only while beatSync and the engine follows the
    // host tempo), then every MIDI event due there goes to receive(). Then
    // processRun() gets the run. A block without events is one run.
    void walkBlock(float** signals, int frames);
    // The samples begin..end-1 of the block, in which nothing happens but
    // the source's own work. Here: the values of a counted source (below)
    // whose samples end inside the run, each from stepValue() (0 while
    // off); nothing for a source that counts no samples.
    virtual void processRun(float** signals, int begin, int end);
    // The host's beat falls at this sample of the block. Empty here.
    virtual void hostBeat();

    // The block of a source that counts its samples into values across
    // blocks (LFO, step sequencer): `pendingSamples` takes the block's
    // frames, the block is walked, and a surplus that the value buffer could
    // not take is dropped. Value k of the block belongs to the samples up to
    // 64k + 63 (or the block's end) and is written by the run in which they
    // end, so it sees the MIDI of its own samples and none of later ones.
    void walkCountedBlock(float** signals, int frames);
    // The block of a source that analyses the block's signal `inputIndex`
    // (envelope followers, vox detector): nothing without its value buffer
    // or that signal; else the block is walked and the last value written
    // (the first entry when none was) becomes lastValue.
    void walkInputBlock(float** signals, int frames);
    // The next value of a counted source that is on, one step of its
    // phase. 0 here.
    virtual float stepValue();
    bool isValueDueBy(int end) const
    {
        const int last = (valuesWritten + 1) * samplesPerValue;
        return pendingSamples >= samplesPerValue && valuesWritten < valueCount &&
               (last < walkFrames ? last : walkFrames) <= end;
    }
    // The next entry of `values` and lastValue; 64 samples fewer pending.
    void writeValue(float value)
    {
        values[valuesWritten++] = value;
        lastValue.store(value, std::memory_order_relaxed);
        pendingSamples -= samplesPerValue;
    }

    // The settings chunk every source writes: the header as a short string,
    // then the parameters 0..numParameters()-1 as floats.
    // The size is strlen(header) + 4 per parameter, one less than the bytes
    // written (the header's length byte is not counted).
    int getParameterChunkSize(const char* header) const;
    // Answers getParameterChunkSize(header).
    int writeParameterChunk(Stream_GP& stream, const char* header);
    // Reads a chunk written by writeParameterChunk. A different header shows
    // "Failure: <className>::setChunk()\nHeader = <header read>" and answers 0;
    // data that ends early answers 0 too. Either way no parameter changes.
    int readParameterChunk(Stream_GP& stream, const char* header, const char* className);
    // The parameter floats after the header, all or nothing: false (and
    // `out` untouched) when the data ends early. `out` holds numParameters().
    bool readParameterValues(Stream_GP& stream, float* out);
    // The message box of a chunk with a header not accepted.
    static void showChunkFailure(const char* className, const char* headerRead);

    std::unique_ptr<float[]> values; // valueCount entries of the current block; null until setBlockSize
    float invSampleRate;           // 1 / sampleRate
    float omega;                   // 2 pi / sampleRate
    std::atomic<float> lastValue{0.0f};
    float slowOmega;               // 2 pi / sampleRate / 64
    float controlPeriod;           // seconds per value: 64 / sampleRate
    std::atomic<double> tempo{120.0};
    float sampleRate = 44100.0f;
    int valueCount = 0;
    int valueIndex = 0;
    int valuesWritten = 0; // entries of `values` written in the current block
    int pendingSamples = 0; // samples not yet turned into values (walkCountedBlock)
    int walkFrames = 0;     // frames of the block being walked
    std::atomic<bool> beatSync{false};
    std::atomic<bool> enabled{false};
    char name[nameCapacity];

private:
    void computeRateConstants();

    int nextMidiFrame = -1; // frame of the next queued event; noMidiFrame when none is left, -1 before the first block
};
