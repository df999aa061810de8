#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "VstTimeInfo.h"

class ControlRateModule;
class FftFrame;
class KolmProduct;
class MemoryPool;
class NoiseSource;
class SpectrumBuffer;
class Synthesizer;
class TypedBuffer;
class VocoderBase;

// The audio engine. It owns the memory pools, the FFT set-up (frame length F,
// FFT size N, overlap, window), one FFT frame per channel, the adapters
// between the block size B and the frame length, the lists of sound units and
// modulation sources, the tempo, and the per-block process that runs units,
// sources, MIDI, the spectral core and the mixer in a fixed order:
//
//   sources of phase 1, generators, inputs, sources of phase 0, silencing of
//   input A (file player feeding it without a note held), the core's MIDI,
//   the framing with the hop loop, the mixers.
//
// The framing strategies and the hop loop come from the concrete engine
// (KolmAppImpl). Channel 0 is input A and the left output, channel 1 input B
// and the right output.
//
// The engine works on input buffers of its own: process copies the block's
// inputs in first, the units render into those copies in place, and the
// mixer reads them as the dry signals after the spectral output has been
// written. So the host's input buffers are never written, and a host that
// passes the same buffers for inputs and outputs still gets the right mix.
//
// Threads. process runs on the audio thread. Every re-configuration (block
// size, FFT choice, overlap, frame kind, frames per block, sample rate) runs
// elsewhere and rebuilds the frames and adapters: the FFT changes suspend the
// host's processing through the container for their duration, and block
// size and sample rate come from the container's own set-up calls, which the
// host interface makes while no block runs. Meanwhile `enabled` is off and a
// block comes out silent. Nothing in process allocates, locks or does I/O.
class KolmApp
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int maxUnitsPerList = 2;
    static constexpr int maxSources = 10;
    static constexpr int maxSpectra = 16;
    static constexpr int maxFftChoices = 32;
    static constexpr int selectableFftChoices = 4;
    static constexpr int32_t minFrameLength = 128;
    // The upper clamp of the frame length: 8182, not 8192.
    static constexpr int32_t maxFrameLength = 8182;
    static constexpr int32_t noiseLength = 2048;

    // Pool sizes in bytes. Only the frame pool (everything of the FFT
    // frames) and the adapter pool (the block adapters) serve the engine
    // itself; the others are offered to the clients. The second small pool
    // has no accessor and only takes part in the memory check.
    static constexpr uint32_t poolLargeBytes = 8820286;
    static constexpr uint32_t poolMidABytes = 1412000;
    static constexpr uint32_t poolMidBBytes = 1412000;
    static constexpr uint32_t framePoolBytes = 918016;
    static constexpr uint32_t poolSmallABytes = 131584;
    static constexpr uint32_t poolSmallBBytes = 160512;
    static constexpr uint32_t adapterPoolBytes = 80512;

    // What the engine asks of the instrument root during a block.
    class RootLink
    {
    public:
        virtual ~RootLink() = default;
        // Lights the editor's MIDI indicator (notes, controllers, pitch bend).
        virtual void flashMidiIndicator() = 0;
        // The file player feeds input A.
        virtual bool feedsInputAFromFilePlayer() const = 0;
        // The file player holds a note (it is playing).
        virtual bool filePlayerHoldsNote() const = 0;
    };

    // Creates the seven pools and the noise source. When memory runs out the
    // process-wide instance-creation-failed flag is set; the engine then
    // stays silent (every set-up fails).
    explicit KolmApp(KolmProduct* owner);
    KolmApp(const KolmApp&) = delete;
    KolmApp& operator=(const KolmApp&) = delete;

    // ---- virtual operations, in slot order ----
    // Clears enabled, then frees frames, adapters, the noise source and the pools.
    virtual ~KolmApp();

    // The framing, supplied by the concrete engine. Each takes the block's
    // (engine-owned) inputs and the outputs, B frames each.
    virtual int32_t framingQuery() const = 0;
    virtual void processAdding(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processLongFramesVariant(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processShortFramesVariant(float** inputs, float** outputs, int32_t frames) = 0;
    // F equal to B, F greater than B, F smaller than B.
    virtual void processEqual(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processLongFrames(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void processShortFrames(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void framingHookA() = 0;
    virtual void framingHookB() = 0;

    virtual float getSampleRate() const { return sampleRate_; }
    // Empty hooks and a constant query kept in their places.
    virtual void hookA(int32_t) {}
    virtual void hookB(int32_t) {}
    virtual void hookC(int32_t) {}
    virtual bool queryA() const { return true; }
    virtual void hookD() {}
    virtual void hookE(int32_t, int32_t) {}
    virtual void hookF(int32_t, int32_t) {}
    virtual void hookG(int32_t) {}
    virtual int32_t getSampleType() const { return sampleType_; }
    virtual int32_t getSampleSize() const;
    virtual void setFlagC(bool on) { flagC_.store(on, std::memory_order_relaxed); }
    virtual bool getFlagC() const { return flagC_.load(std::memory_order_relaxed); }
    virtual void setEnabled(bool on) { enabled_.store(on, std::memory_order_release); }
    virtual bool isEnabled() const { return enabled_.load(std::memory_order_acquire); }
    virtual bool isInProcess() const { return inProcess_.load(std::memory_order_acquire); }
    virtual void setInProcess(bool on) { inProcess_.store(on, std::memory_order_release); }
    // In samples: F - F / overlap when F <= B, else 2F - F / overlap - B
    // (1408 at F = 1024, overlap 2, B = 128). Also stored as the last latency.
    virtual int32_t getLatency();
    virtual void setFlagB(bool on) { flagB_.store(on, std::memory_order_relaxed); }
    // The noise source's draws (0 when it could not be made).
    virtual int32_t noiseInt();
    virtual float noiseScaled();
    virtual float noiseUnit();
    virtual MemoryPool* getPoolMidA() const { return poolMidA_.get(); }
    virtual MemoryPool* getPoolMidB() const { return poolMidB_.get(); }
    virtual MemoryPool* getPoolLarge() const { return poolLarge_.get(); }
    virtual MemoryPool* getFramePool() const { return framePool_.get(); }
    virtual MemoryPool* getPoolSmallA() const { return poolSmallA_.get(); }
    virtual float getFramesPerBlock() const { return framesPerBlock_; }
    virtual int16_t getOverlap() const { return int16_t(overlap_); }
    virtual int16_t getWindowType() const { return int16_t(windowType_); }
    virtual int32_t getFrameKind() const { return frameKind_; }
    virtual bool getFlagA() const { return flagA_.load(std::memory_order_relaxed); }
    virtual void hookH() {}
    // Answers flagB and clears it.
    virtual bool takeFlagB() { return flagB_.exchange(false, std::memory_order_relaxed); }

    // The re-configurations (see the .cpp for each one's steps).
    virtual void setBlockSize(int32_t n);
    virtual void setSampleRate(float rate);
    // Ignored for an index at or above the choice count (4 once the block
    // size is set). In power-of-two mode the choice's ratio is doubled: half
    // the frame length, and an FFT twice as long as the frame.
    virtual void selectFftChoice(uint16_t index, bool powerOfTwo);
    // Values below 1 and the current overlap are ignored.
    virtual void setOverlap(int32_t n);
    // The frames' window (types of FftFrame::computeWindow); no suspension.
    virtual void setWindowType(int32_t type);
    // Every kind but 2 builds FFTW frames; 2 builds none (the set-up fails).
    virtual void setFrameKind(int32_t kind);

    // ---- non-virtual operations ----

    // The per-block entry: blocks of exactly B frames (the container's 128).
    // A block of another length, or one that arrives while the engine is
    // disabled or its set-up failed, comes out as silence.
    void process(float** inputs, float** outputs, int32_t frames);
    // Audio thread, between blocks: a block came out with samples that are
    // not finite numbers. The frames and adapters start again as after
    // set-up (the latency stays what it was), and the core forgets what its
    // hops carry, so that the next block is clean.
    void resetSignalState();

    // Lists of at most 2 units each; further registrations are ignored.
    void addGenerator(Synthesizer* unit);
    void addInput(Synthesizer* unit);
    void addMixer(Synthesizer* unit);
    // At most 10 sources. The source's row index becomes its position, and
    // every registered generator, input and mixer and the core get a row for
    // it: so register the units (and install the core) first.
    void addModulationSource(ControlRateModule* source);

    // Below 5 BPM (or not a number) means 120. Stored as the internal tempo
    // unless host-synced; passed on to every source and unit and to the core.
    void setTempo(double bpm);
    // Passes on the host's tempo (on) or the internal one (off).
    void setHostSync(bool on);
    bool isHostSynced() const { return hostSync_.load(std::memory_order_relaxed); }
    // The host's tempo when synced, else the internal one.
    double getTempo() const;
    double getInternalTempo() const { return internalTempo_.load(std::memory_order_relaxed); }
    // Set by setTempo; the editor's header reads and clears it.
    bool isTempoChanged() const { return tempoChanged_.load(std::memory_order_relaxed); }
    bool takeTempoChanged() { return tempoChanged_.exchange(false, std::memory_order_relaxed); }
    void setTempoChanged(bool on) { tempoChanged_.store(on, std::memory_order_relaxed); }
    bool isTransportRunning() const { return transportRunning_; }

    // When r differs from the current ratio: re-configures with r directly
    // (as selectFftChoice does) and selects the last menu entry equal to r.
    void setFramesPerBlock(float r);

    // Samples from the start of the block to the next beat of the host's
    // transport; -1 when there is none to compute (tempo or sample rate not
    // above 0, ppq position not valid). Audio thread, while host-synced.
    int32_t samplesToNextBeat() const;
    // The host's quarter-note position at the start of the block, truncated
    // (0 when the host gave none that fits).
    int32_t currentBeat() const;

    void setRoot(RootLink* link) { root_ = link; }
    RootLink* getRoot() const { return root_; }
    KolmProduct* getOwner() const { return owner_; }

    int32_t getBlockSize() const { return blockSize_; }
    int32_t getFrameLength() const { return frameLength_; }
    int32_t getFftSize() const { return fftSize_; }
    bool isPowerOfTwoFft() const { return powerOfTwoFft_; }
    int32_t getFftChoiceCount() const { return fftChoiceCount_; }
    // Entry i of the FFT resolution menu (frames per block); 0 outside 0..31.
    float getFftChoice(int32_t i) const;
    int32_t getFftChoiceIndex() const { return fftChoiceIndex_; }
    // The last set-up made by setBlockSize succeeded.
    bool isFftReady() const { return fftReady_; }
    // Every stream a block needs exists (the last set-up succeeded).
    bool isStreamReady() const;
    int32_t getInputChannels() const { return inputChannels_; }
    int32_t getOutputChannels() const { return outputChannels_; }
    const VstTimeInfo& getTimeInfo() const { return timeInfo_; }
    double getLastPpqPos() const { return lastPpqPos_; }
    double getLastSamplePos() const { return lastSamplePos_; }

    int32_t getGeneratorCount() const { return generatorCount_; }
    int32_t getInputCount() const { return inputCount_; }
    int32_t getMixerCount() const { return mixerCount_; }
    int32_t getSourceCount() const { return sourceCount_; }

    // The frame and adapters of a channel (null when not built).
    FftFrame* getFrame(int ch) const;
    TypedBuffer* getInputAdapter(int ch) const;
    TypedBuffer* getOutputAdapter(int ch) const;

    // Process-wide: set when an engine's memory could not be allocated (and
    // by the plug-in when its editor could not be made); never cleared. The
    // plug-in entry refuses every instance request once it is set.
    static bool isInstanceCreationFailed();
    static void setInstanceCreationFailed();

    // The spectral core run once per hop; installed by the instrument root
    // right after it builds the vocoder, null before. Not owned.
    VocoderBase* core = nullptr;

protected:
    // The hop loop's spectra, and the framing's state for the concrete engine.
    SpectrumBuffer* spectra_[maxSpectra] = {};
    std::unique_ptr<FftFrame> frames_[maxChannels];
    std::unique_ptr<TypedBuffer> inputAdapters_[maxChannels];
    std::unique_ptr<TypedBuffer> outputAdapters_[maxChannels];
    int32_t overlap_ = 2;
    int32_t blockSize_ = 512;
    float framesPerBlock_ = 1.0f;
    int32_t inputChannels_ = 2;
    int32_t outputChannels_ = 2;
    int32_t frameLength_ = 256;
    int32_t fftSize_ = 256;

private:
    class Reconfiguration;

    bool createPools();
    void buildFftChoiceMenu();
    // The FFT set-up: frame length and FFT size from B and r, the adapters and
    // the frames. Answers whether every stream could be built.
    bool setUpFft();
    void deleteAdapters();
    void deleteFrames();
    bool buildAdapters();
    bool buildFrames();
    bool allocateInputBuffers(int32_t frames);
    // Every frame reset; every adapter reset; each output adapter one block
    // ahead on its read side and marking by frames.
    void resetStreams();
    // core.setFftSize(N), then the container's notification.
    void announceFftSize();
    void passTempoOn(double bpm);
    void syncToHost();
    void receiveCoreMidi(int32_t frames);
    void silence(float** outputs, int32_t frames) const;

    KolmProduct* owner_;
    RootLink* root_ = nullptr;
    bool fftReady_ = false;
    bool streamsReady_ = false;
    std::unique_ptr<NoiseSource> noise_;
    int16_t sampleType_ = 0;
    int32_t windowType_ = 1;
    int32_t frameKind_ = 0;
    float sampleRate_ = 44100.0f;
    int16_t fftChoiceIndex_ = 1;
    std::atomic<bool> enabled_{false};
    std::atomic<bool> inProcess_{false};
    std::atomic<bool> flagA_{false};
    std::atomic<bool> flagB_{false};
    std::atomic<bool> flagC_{false};
    float fftChoices_[maxFftChoices];
    int16_t fftChoiceCount_ = 0;
    int32_t latency_ = 0;
    std::unique_ptr<MemoryPool> poolLarge_;
    std::unique_ptr<MemoryPool> poolMidA_;
    std::unique_ptr<MemoryPool> poolMidB_;
    std::unique_ptr<MemoryPool> framePool_;
    std::unique_ptr<MemoryPool> poolSmallA_;
    std::unique_ptr<MemoryPool> poolSmallB_;
    std::unique_ptr<MemoryPool> adapterPool_;
    bool powerOfTwoFft_ = false;
    std::atomic<bool> tempoChanged_{true};
    std::atomic<bool> hostSync_{false};
    bool transportRunning_ = false;
    std::atomic<double> internalTempo_{120.0};
    // The host tempo of the last transport read, for readers off the audio thread.
    std::atomic<double> hostTempo_{0.0};
    double lastSamplePos_ = -110.0;
    double lastPpqPos_ = -110.0;
    VstTimeInfo timeInfo_ = {};
    Synthesizer* generators_[maxUnitsPerList] = {};
    int32_t generatorCount_ = 0;
    Synthesizer* inputs_[maxUnitsPerList] = {};
    int32_t inputCount_ = 0;
    Synthesizer* mixers_[maxUnitsPerList] = {};
    int32_t mixerCount_ = 0;
    ControlRateModule* sources_[maxSources] = {};
    int32_t sourceCount_ = 0;
    // The engine's own copies of the block's inputs, B frames per channel.
    std::unique_ptr<float[]> inputStorage_;
    float* inputBuffers_[maxChannels] = {};
    int32_t inputBufferFrames_ = 0;

    static std::atomic<bool> instanceCreationFailed_;
};
