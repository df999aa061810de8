#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Control Rate Modules/ControlRateMatrix.h"
#include "Synth/MidiReceiver.h"

class KolmApp;
class KolmProduct;
class NoiseSource;
class PopupMenu_KGL;
class SibrantApp;
class SibrantEditor;
class StepSequencerModule;
class Stream_GP;

// Base of the sound units (live inputs, mixer, file player, synthesizer) and
// the unit interface through which the engine, the automation, the presets
// and the editor drive them: set-up, per-block processing, parameters by
// index with values 0..1, display texts and chunks by chunk type.
//
// It also carries what every keyboard-driven unit shares: the key layer (the
// velocity of each held key), a voice allocator over up to 32 voices with
// sustain and sostenuto pedals, the ten common parameters 0..9 with their
// texts, chord selection and the arpeggiator's settings, the time constants
// of the sample rate and tempo, and the shared pitch table.
//
// Voice ring. The voices form one circular doubly linked list. From
// `headVoice` on it holds first the free voices in the order they were
// released (up to `lastFreeVoice`), then the sounding voices in the order
// they were started. A note takes the head: the free voice released longest
// ago, or, with none free, the voice started longest ago (stolen).
//
// Threads: process(), the MIDI handlers and the voice operations run on the
// audio thread. The parameter setters run on the GUI thread, in the host's
// parameter calls and, for learnt controllers, on the audio thread; the
// single-word settings they write are relaxed atomics. Switching the
// arpeggiator on or off and changing its direction re-enter the held keys,
// which touches the voice ring: with a container set (that is, with an
// audio thread around) such a change is only recorded, and the audio thread
// applies it when the unit starts its next block (applyKeyboardChanges,
// called by startMidiRead). The chord operations of the editor and the root
// (selectChord, setChordKey, clearChord) are queued the same way and applied
// in their order at the next block; MIDI notes and the chord sequencer, which
// run on the audio thread, act at once. Set-up, sample-rate, block-size and
// voice-count changes happen while processing is suspended.
class Synthesizer : public MidiReceiver, public ControlRateMatrix
{
public:
    static constexpr int maxVoices = 32;
    static constexpr int keyCount = 128;
    static constexpr int maxChords = 12;
    static constexpr int commonParameterCount = 10;
    // getParameterDisplay writes at most this many bytes, terminator included.
    static constexpr int displayTextCapacity = 32;

    // Chunk types of the units' chunk operations (0 = not handled).
    enum ChunkType
    {
        programChunk = 1,
        snapshotChunk = 2,
        chordChunk = 3,
        modulationSourceChunk = 4,
        tapeChunk = 5,
        liveInputChunk = 6,
        mixerChunk = 7,
        vocoderChunk = 8,
        editorChunk = 9
    };

    // Pitch table: entry i = 2^((i - 1200) / 60), 1/60-octave steps from
    // 2^-20 to 2^20 (entry 1200 = 1). MIDI note n (fractions allowed) is read
    // at n x 5 + noteIndexOffset and gives its frequency in Hz.
    static constexpr int pitchTableSize = 2401;
    static constexpr float noteIndexOffset = 1381.8816f;

    Synthesizer();
    ~Synthesizer() override;

    // ---- MidiReceiver operations ----
    // Releases every key (chord selection -1).
    void reset() override;
    // Learn step, else the learnt parameter through setParameterNotify
    // (value / 127, notify true).
    bool controller(int number, int value) override;
    // chordMode 1: the note selects chord memory key mod 12; else the key starts.
    void noteOn(int key, int velocity) override;
    // chordMode 1: releasing the current chord's note selects no chord; else the key stops.
    void noteOff(int key, int value) override;
    void sustainOff() override;
    void sostenutoOff() override;
    void sustainOn() override;
    void sostenutoOn() override;

    // ---- unit interface, in slot order ----
    // 0: the host stopped (the arpeggiator's note ends); 1: it started (the
    // arpeggiator restarts).
    virtual void transport(int running);
    // Unit-specific set-up, run once by setup().
    virtual bool init() = 0;
    virtual void process(float** inputs, float** outputs, int frames);
    // Raw set, values 0..1, no notification.
    virtual void setParameter(int index, float value) = 0;
    virtual float getParameter(int index) const = 0;
    // Set and tell the editor.
    virtual void setParameterNotify(int index, float value, bool notify) = 0;
    // The texts of the common parameters 0..9; false for other indices and
    // for those without a text. `text` holds displayTextCapacity bytes.
    virtual bool getParameterDisplay(int index, char* text);
    virtual float getOutputLevel();
    virtual void modWheel(int value);
    virtual int getCurrentProgram();
    virtual void storeProgram(int index);
    virtual void interpolatePrograms(int first, int last);
    // Each unit answers only its own chunk types; 0 means not handled.
    virtual int getChunkSize(int type);
    virtual int getChunk(Stream_GP& stream, int type);
    virtual int setChunk(Stream_GP& stream, int type);
    virtual void initParameterMap();
    // After the voice count changed; false when the unit cannot follow.
    virtual bool voiceCountChanged();
    virtual void blockSizeChanged();
    virtual void voiceOn(int voice, int key, int velocity);
    // key -1: a forced release (pedal up, reset).
    virtual void voiceOff(int voice, int key);
    virtual void sampleRateChanged();
    virtual void tempoChanged();

    // ---- set-up and time ----
    // One-time set-up by the owner after construction; false when the voice
    // count cannot be applied or init() fails (the unit is then not ready).
    bool setup(int blockSize, float sampleRate, int voices);
    // Stores the rate and the time constants; a changed rate reaches
    // sampleRateChanged(); then the tempo is applied again.
    void setSampleRate(float rate);
    // samplesPerBeat = rate / (bpm / 60) in single precision, then the
    // arpeggiator and chord-step lengths follow (parameters 4 and 9).
    void setTempo(double bpm);
    // Ignored when unchanged or below 2.
    void setBlockSize(int n);
    // n < 0 changes nothing; 0 means 5; above 32 means 32. The ring is not
    // rebuilt here: a unit changes its count only in setup(), which resets
    // the voices right after.
    bool setVoiceCount(int n);
    // The engine the container owns (null without a container).
    KolmApp* getEngine() const;

    // ---- common parameters 0..9 ----
    // The units pass indices 0..9 here after storing the value; other
    // indices are ignored.
    void setKeyboardParameter(int index, float value);
    // Applies the chord operations queued since the last block, in their
    // order, then the arpeggiator switch and direction recorded meanwhile.
    // Audio thread (or any thread while nothing processes).
    void applyKeyboardChanges();

    // ---- key layer and voices ----
    void startKey(int key, int velocity);
    void stopKey(int key, int value);
    void voiceNoteOn(int key, int velocity);
    void voiceNoteOff(int key);
    // Every voice silenced (voiceOff with key -1), freed and relinked in
    // index order; the key layer cleared.
    void resetVoices();

    // ---- chord memory and arpeggiator settings ----
    // n above 12 is ignored; allocates n empty chord memories.
    void allocateChordMemories(int n);
    // -1: every key up, selection kept; chordCount: every key up, no chord;
    // 0..chordCount-1: the old chord's keys stop and the new chord's start.
    // With a container set it takes effect at the next block.
    void selectChord(int chord);
    // Edits the current chord memory while it sounds (a new key starts, a
    // removed or changed one stops); with no chord selected it only plays (1..127)
    // or releases (0) the key. Out-of-range arguments are ignored.
    void setChordKey(int key, int velocity);
    // Empties chord memory 0..11; releases every key when it is the current one.
    void clearChord(int chord);
    // Velocity of `key` in chord memory `chord`, 0 when absent or out of range.
    int getChordVelocity(int chord, int key) const;
    void setArpOn(bool on);
    void setArpMode(int mode);
    void setArpStepLength(float samples);
    // The note of the current arpeggio step ends.
    void arpNoteOff();
    // The next arpeggiator tick starts a step at once.
    void arpRestart();
    // Once per sample, after that sample's MIDI: the chord sequencer and the
    // arpeggiator advance, following the host's beats when the engine is
    // host-synced (the countdown comes from prepareKeyboardBlock).
    void keyboardTick(int position);
    // How many of the next ticks (at most `limit`) would only count: no
    // step of the arpeggiator or the chord sequencer, no note end and no
    // host beat falls in them. 0 when the next tick must run.
    int keyboardQuietTicks(int limit) const;
    // Counts n quiet ticks at once (n at most keyboardQuietTicks(n)), with
    // the same counters as n calls of keyboardTick.
    void skipKeyboardTicks(int n);

    // ---- chord chunk (type 3) ----
    static constexpr const char* chordChunkHeader = "sibrantsynthesizer chord v1.0";
    // An upper bound of what getChordChunk writes (6181 for 12 chords).
    int getChordChunkSize() const;
    // Writes the chunk; answers getChordChunkSize().
    int getChordChunk(Stream_GP& stream);
    // Reads a chunk: on success the chord memories are replaced, the stored
    // chord is selected again and the size is answered; a wrong header or
    // short data shows a message (header) or fails, keeps every memory and
    // answers 0.
    int setChordChunk(Stream_GP& stream);
    // ---- shared pitch table ----
    // Fills both tables; only the first call does anything.
    static void initPitchTable();
    // Linear interpolation at a real index: 0 below index 0, the last entry
    // from index 2400 on.
    static float pitchLookup(float index);
    static const float* getPitchTable() { return pitchTable; }
    static const float* getPitchDiff() { return pitchDiff; }

    // ---- the editor's menus: an item's index is the step it stands for ----
    static void fillArpRateMenu(PopupMenu_KGL* menu);
    static void fillArpModeMenu(PopupMenu_KGL* menu);
    static void fillArpNoteLengthMenu(PopupMenu_KGL* menu);
    static void fillChordStepLengthMenu(PopupMenu_KGL* menu);

    // ---- queries ----
    bool isReady() const { return ready; }
    bool isOff() const { return off.load(std::memory_order_relaxed); }
    int getBlockSize() const { return blockSize; }
    int getVoiceCount() const { return voiceCount; }
    float getSampleRate() const { return sampleRate; }
    double getTempo() const { return tempo.load(std::memory_order_relaxed); }
    // The chord sequencer's step length, 0..5 ("1 beat" .. "8 bars").
    int getChordStepLengthIndex() const { return chordSeqStepIndex.load(std::memory_order_relaxed); }
    float getSamplesPerBeat() const { return samplesPerBeat.load(std::memory_order_relaxed); }
    float getMasterTune() const { return masterTune.load(std::memory_order_relaxed); }
    bool isArpOn() const { return arpOn.load(std::memory_order_relaxed); }
    int getArpMode() const { return arpMode.load(std::memory_order_relaxed); }
    int getChordMode() const { return chordMode.load(std::memory_order_relaxed); }
    // The arpeggiator's speed index 0..10 as parameter 4 last set it.
    int getArpRate() const { return arpRate.load(std::memory_order_relaxed); }
    int getCurrentChord() const { return currentChord.load(std::memory_order_relaxed); }
    int getChordCount() const { return chordCount; }

    // ---- wiring, set by the owner ----
    KolmProduct* container = nullptr;  // queues MIDI events, owns the engine
    SibrantApp* owner = nullptr;       // instrument root
    SibrantEditor* editor = nullptr;   // receives the units' parameter notifications
    StepSequencerModule* velocitySequencer = nullptr;
    StepSequencerModule* chordSequencer = nullptr;
    int outputIndex = 0;               // the engine buffer the unit renders into

protected:
    // Starts this block's MIDI: applies the recorded keyboard changes, takes
    // the beat countdown (prepareKeyboardBlock), then rewinds the container's
    // event queue to the block's first event.
    void startMidiRead();
    // samplesToNextBeat from the engine: the samples to the host's next beat
    // while host-synced, -1 otherwise.
    void prepareKeyboardBlock();
    // Hands every event due at this sample position to receive(); cheap
    // when none is due.
    void receiveMidiAt(int frame);
    // The frame of the next event receiveMidiAt will hand on, -1 when none
    // is left in the block (or there is no container).
    int nextMidiEventFrame() const { return container && nextMidiFrame != noMidiFrame ? nextMidiFrame : -1; }

    // Voice ring primitives.
    int takeVoice();
    void giveBackVoice(int voice);
    // A sounding voice released by a pedal: silenced, freed, key kept as -key-300.
    void releaseHeldVoice(int voice);

    // ---- fields ----
    int samplesToNextBeat = 0; // host-sync countdown, written before each block
    std::unique_ptr<NoiseSource> noise; // 512 entries, for the random arpeggio; null when out of memory
    std::atomic<bool> off{false};
    bool velocityFromSequencer = true;
    std::atomic<bool> arpOn{false};
    bool arpAscending = true;
    bool arpSkipTurn = false;
    bool bassoNext = true;
    int arpPosition = 0;
    int bassoPosition = 0;
    std::atomic<int> arpMode{0};
    std::atomic<int> arpRate{0};
    std::atomic<int> arpArticulation{0};
    int arpCounter = -1;
    std::atomic<int> arpNoteOffAt{2000};
    std::atomic<int> arpStepLength{4000};
    int chordSeqCounter = -1;
    std::atomic<int> chordSeqStepLength{0};
    std::atomic<int> chordSeqStepIndex{0};
    std::atomic<int> arpOnSetting{0};
    std::atomic<int> chordMode{0}; // 0 off, 1 MIDI notes select chords, 2 chord sequencer
    int voiceNext[maxVoices];
    int voicePrev[maxVoices];
    int voiceKey[maxVoices];       // sounding key; a released voice holds -key-300 (-300 or less: free)
    int keyVelocity[keyCount];     // 0 = key up
    bool ready = false;
    bool sustainHeld[maxVoices];
    bool sostenutoHeld[maxVoices];
    bool sustainDown = false;
    int lastFreeVoice = -1;
    int headVoice = 0;
    int voiceCount = 0;
    int blockSize = 0;
    int keysDown = 0;
    int lastVoice = -1;
    std::atomic<double> tempo{120.0};
    std::atomic<float> masterTune{0.0f}; // semitones
    std::atomic<float> samplesPerBeat{44100.0f};
    float sampleRate = 0.0f; // 0 until the first set-up, so that one reaches sampleRateChanged
    // Time constants of the sample rate.
    float invRate = 0.0f;         // 1 / rate
    float twoOverRate = 0.0f;     // 2 / rate
    float fourOverRate = 0.0f;    // 4 / rate
    float omega = 0.0f;           // 2 pi / rate
    float omegaNote20 = 0.0f;     // angular step of MIDI note 20 + masterTune
    float omegaNote60 = 0.0f;     // angular step of MIDI note 60 + masterTune
    float controlPeriod = 0.0f;   // 64 / rate
    float sixteenOverRate = 0.0f; // 16 / rate
    float samplesPerMs = 0.0f;    // rate / 1000
    int chordCount = 0;
    std::atomic<int> currentChord{maxChords}; // chordCount = none selected
    // 128 velocities per chord memory; atomic words, since the editor and the
    // chunk writer read them while the audio thread edits them.
    std::unique_ptr<std::atomic<int>[]> chordTable[maxChords];

private:
    // The direct forms of the chord operations (audio thread, or any thread
    // while nothing processes).
    void applySelectChord(int chord);
    void applySetChordKey(int key, int velocity);
    void applyClearChord(int chord);
    bool isHeld(int key) const { return keyVelocity[key] != 0; }
    void arpTick();
    void arpNextStep();
    void arpPlay(int key);
    void chordSeqTick();

    // Chord operations recorded off the audio thread, applied in order by
    // applyKeyboardChanges. One ring, written under `commandWriters` (the
    // writers are the GUI and the host's threads, never the audio thread),
    // read without a lock.
    enum CommandKind
    {
        commandSelect,
        commandSetKey,
        commandClear
    };
    struct KeyboardCommand
    {
        int kind;
        int a;
        int b;
    };
    static constexpr unsigned commandCapacity = 256;
    // False when the ring is full (the command is dropped).
    bool queueCommand(int kind, int a, int b);
    KeyboardCommand commands[commandCapacity] = {};
    std::atomic<unsigned> commandWrite{0};
    std::atomic<unsigned> commandRead{0};
    std::mutex commandWriters;

    static float pitchTable[pitchTableSize];
    static float pitchDiff[pitchTableSize - 1];

    int nextMidiFrame = noMidiFrame;     // frame of the next queued event, noMidiFrame when none is left
    std::atomic<int> pendingArpOn{-1};   // 0 / 1 recorded by setKeyboardParameter(3), -1 none
    std::atomic<int> pendingArpMode{-1}; // mode recorded by setKeyboardParameter(5), -1 none
};
