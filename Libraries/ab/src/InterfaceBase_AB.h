#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "EngineEvent_AB.h"
#include "Resampler_DSP.h"
#include "Threading/CriticalSection_GP.h"
#include "VstTimeInfo.h"

class ImpBase_AB;
class ResourceManager_KGL;

// The host-independent half of the host interface, between a host binding
// (which derives from it) and an engine side (ImpBase_AB).
//
// It makes a host's blocks acceptable to the engine: the per-block driver
// with its lock, suspension count, overload guard and CPU-load measurement;
// the choice of an internal sample rate the engine accepts and the
// conversion between host and internal rate (fixed ratios through
// Resampler_DSP, a cubic interpolator otherwise); the re-framing of host
// blocks of any size into fixed engine blocks, with the block's events
// re-timed; the transport the engine sees; and optional output clipping.
//
// Threads. processBlock, getNextEvent, rewindEvents and hostFrameToInternal
// run on the host's audio thread. Every configuration call runs elsewhere and
// holds the lock while it works, counting itself in lockDepth. The audio
// thread never waits: while a configuration is registered in lockDepth, or
// the lock cannot be taken at once, the block comes out as silence. All
// buffers are allocated by the configuration calls; the audio path
// allocates nothing.
class InterfaceBase_AB
{
public:
    static constexpr int32_t maxPins = 16;
    // The fixed-block rings hold this many engine blocks per pin.
    static constexpr int32_t ringBlocks = 16;
    // MIDI events of host blocks too short to run an engine block that are
    // kept for the next one.
    static constexpr int32_t maxHeldEvents = 2048;
    // The clock the CPU-load measurement (and so the overload guard) reads,
    // in Timer_GP ticks. Replaceable, so that tests can drive the guard.
    using Clock = int64_t (*)();

    explicit InterfaceBase_AB(ImpBase_AB* imp);
    InterfaceBase_AB(const InterfaceBase_AB&) = delete;
    InterfaceBase_AB& operator=(const InterfaceBase_AB&) = delete;
    virtual ~InterfaceBase_AB();

    virtual int32_t getHostSampleRate() const { return hostRate_; }
    virtual int32_t getInternalSampleRate() const { return internalRate_; }
    virtual bool isPinDisabled(bool output, int32_t pin) = 0;
    virtual void setRateConversionEnabled(bool on);
    virtual bool isRateConversionEnabled() const { return conversionEnabled_; }
    // Ignored when nothing changes, and when `on` comes with a size below 1.
    virtual void setFixedBlocks(bool on, int32_t size, bool passMultiples);
    // Counted: every suspend(true) needs a suspend(false); false with no
    // suspension left does nothing.
    virtual void suspend(bool on);
    // The next event of `kind` (0 any, 1 MIDI, 4 parameter) due at `frame`
    // of the current engine block. nextFrame: the frame of the next pending
    // event of that kind, or -1.
    virtual bool getNextEvent(int32_t frame, EngineEvent_AB* event, int32_t kind, int32_t* nextFrame);
    virtual void rewindEvents();
    virtual void setClipOutputs(bool on);
    virtual void setOverloadGuard(bool on, int32_t percent);
    virtual bool isProcessing();

    // What the binding supplies: the host's events due at a host frame (the
    // frame already converted to the internal rate), the host transport, and
    // its pin bookkeeping.
    virtual bool getEventAt(int32_t frame, EngineEvent_AB* event, int32_t kind, int32_t* nextFrame) = 0;
    virtual void rewindHostEvents() = 0;
    virtual void getTimeInfo(VstTimeInfo* info) = 0;
    virtual void releaseClient() = 0;
    // The plug-in's set-up, run once by its container after both exist; the
    // base has none to run.
    virtual bool init(ResourceManager_KGL* resources);
    virtual void setPinDisabled(bool output, int32_t pin, bool disabled) = 0;
    // True while the host renders offline: the overload guard never silences
    // an offline bounce.
    virtual bool isOfflineProcessing() { return false; }
    // Audio thread: the driver answered the host block with silence and read
    // none of its events (suspended, a configuration under way, the overload
    // mute). The binding keeps what it must not lose for the next block it
    // processes. Called without the lock: it may touch only what the audio
    // thread alone uses. Nothing by default.
    virtual void keepBlockEvents() {}
    // Configuration threads, without the lock: what the delay from the
    // host's input to its output (getHostLatency) depends on has changed.
    // Nothing by default.
    virtual void latencyChanged() {}

    // A host frame of the current block as an internal frame.
    virtual int32_t hostFrameToInternal(int32_t frame);
    // The per-block driver.
    virtual void processBlock(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                              int32_t frames);
    virtual void setBlockSize(int32_t size);
    virtual void setHostSampleRate(int32_t rate);
    virtual bool acceptsHostSampleRate(int32_t rate);
    virtual ImpBase_AB* getImp() const { return imp_; }

    void setImp(ImpBase_AB* imp);
    // fixed: the engine runs at host x p / q whenever the engine accepts the
    // host rate itself. Terms outside 1..4 are refused (the converters have
    // routines for those ratios only).
    void setSampleRateRatio(bool fixed, int32_t q, int32_t p);
    // The requested ratio; answers whether rate conversion is enabled.
    bool getSampleRateRatio(int32_t* q, int32_t* p) const;
    void getEngineTimeInfo(VstTimeInfo* info);
    // The delay in host frames from a host input sample to its output, for
    // a host that delivers blocks of hostBlock frames: the engine side's own
    // (getLatency), one fixed block more when such host blocks are re-framed
    // (or a block of another length already was since the last reset),
    // and with rate conversion the converters' delay and the pending-input
    // reserve, all at the host rate. 0 while no usable rate is set.
    int32_t getHostLatency(int32_t hostBlock);
    // The delay the two converters of the current ratio add, in host frames.
    int32_t getConversionDelay() const { return conversionDelay_; }
    // Percent, 0..100, smoothed over blocks.
    int32_t getCpuLoad() const { return cpuLoad_.load(std::memory_order_relaxed); }
    bool isClippingOutputs() const { return clipOutputs_.load(std::memory_order_relaxed); }
    int32_t getRatioP() const { return ratioP_; }
    int32_t getRatioQ() const { return ratioQ_; }
    bool isIntegerRatio() const { return integerRatio_; }
    bool isAlive() const { return alive_.load(std::memory_order_relaxed); }
    int32_t getSuspendCount() const { return suspendCount_.load(std::memory_order_relaxed); }
    void setClock(Clock clock);

protected:
    // The configuration lock, nesting: a configuration call brackets its work
    // with these (or a ConfigurationLock).
    void lockConfiguration();
    void unlockConfiguration();
    // True while a sample-rate change is under way: the engine side's
    // notifications from inside it need not be reported, the change itself
    // calls latencyChanged once it has left the lock.
    bool isChangingRate() const { return rateChanges_.load(std::memory_order_relaxed) > 0; }

    class ConfigurationLock
    {
    public:
        explicit ConfigurationLock(InterfaceBase_AB& owner) : owner_(owner) { owner_.lockConfiguration(); }
        ~ConfigurationLock() { owner_.unlockConfiguration(); }
        ConfigurationLock(const ConfigurationLock&) = delete;
        ConfigurationLock& operator=(const ConfigurationLock&) = delete;

    private:
        InterfaceBase_AB& owner_;
    };

private:
    struct Search
    {
        int32_t rate = 0;
        int32_t p = 1;
        int32_t q = 1;
    };

    Search searchInternalRate(int32_t hostRate) const;
    bool engineAccepts(int64_t rate) const;
    void resetBuffers();
    void freeBuffers();
    void zeroOutputs(float** outputs, int32_t outputCount, int32_t frames);
    // Clipping, and the last guard: no sample that is not a finite number
    // reaches the host.
    void finishOutputs(float** outputs, int32_t outputCount, int32_t frames);
    void resetSignalState(int32_t outputCount);
    void applyHostSampleRate(int32_t rate);
    void runConverted(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount, int32_t frames);
    void runEngine(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount, int32_t frames);
    void reframe(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount, int32_t frames);
    void processRingBlock(int32_t block, int32_t inputCount, int32_t outputCount);
    void queueHostEvents(int32_t firstFrame, int32_t count, int32_t blockFrame);
    void queueLateEvents(int32_t from);
    void holdHostEvents();
    void queueHeldEvents(int32_t blockFrame);
    void convertInput(int32_t pin, const float* source, int32_t count, float* target, int32_t targetCount);
    void convertOutput(int32_t pin, const float* source, int32_t count, float* target, int32_t targetCount);
    static void cubic(std::array<float, 6>& state, const float* source, int32_t sourceCount, float* target,
                      int32_t targetCount, double step);
    int64_t hostFrameToInternal64(int64_t frame) const;

    ImpBase_AB* imp_;
    int32_t internalRate_ = 44100;
    int32_t hostRate_ = 44100;
    std::atomic<bool> alive_{true};
    std::atomic<bool> clipOutputs_{false};

    // Rate conversion: per pin convLength samples each.
    std::vector<float> convIn_, convOut_, carryBuf_, pendingBuf_;
    float* convInPins_[maxPins] = {};
    float* convOutPins_[maxPins] = {};
    int32_t convLength_ = 0;
    bool conversionEnabled_ = false;
    bool integerRatio_ = true;
    int32_t ratioP_ = 1;
    int32_t ratioQ_ = 1;
    bool fixedRatioRequested_ = false;
    int32_t requestedP_ = 1;
    int32_t requestedQ_ = 1;
    // Host frames the two converters delay the signal by (0 at 1:1).
    int32_t conversionDelay_ = 0;
    double fractionalRatio_ = 1.0;
    double fractionalInverse_ = 1.0;
    double outStep_ = 1.0;
    double inStep_ = 1.0;
    std::array<std::array<float, 6>, maxPins> cubicIn_{};
    std::array<std::array<float, 6>, maxPins> cubicOut_{};
    int32_t carryCount_ = 0;
    int32_t carryStart_ = 0;
    int32_t pendingCount_ = 1;
    int32_t pendingStart_ = 0;
    // Set once a block has gone through the pending input; from then on
    // every block does, so that the input stream keeps its order.
    bool pendingInUse_ = false;
    // While a block converted through the pending input runs: its engine
    // frames. Host events of the last host frames map at or past it (the
    // engine block is shorter by the carried output); they are delivered at
    // its last frame instead of being lost. 0 otherwise.
    int32_t lateFrom_ = 0;
    // A host block shorter than one converter period (1 frame at 1:2, up to
    // 3 at 1:4) can run no engine block: its MIDI events are kept here, in
    // order, and read at frame 0 of the next engine block before that
    // block's own (or queued at the first frame it gathers, with fixed
    // blocks), so that no note-off is lost.
    std::vector<EngineEvent_AB> heldEvents_;
    int32_t heldCount_ = 0;
    int32_t heldRead_ = 0;

    // Fixed blocks: per pin ringLength samples each.
    std::vector<float> inRing_, outRing_;
    float* inBlockPins_[maxPins] = {};
    float* outBlockPins_[maxPins] = {};
    // The events of the engine block being gathered (and, while it runs,
    // being read): frames relative to that block.
    std::vector<EngineEvent_AB> eventRing_;
    int32_t eventWrite_ = 0;
    int32_t eventRead_ = 0;
    int32_t eventBase_ = 0;
    VstTimeInfo timeSnapshot_{};
    int64_t hostFramesReceived_ = 0;
    int64_t engineFramesProcessed_ = 0;
    // The ppq position of the previous host block's transport record.
    double lastPpq_ = 0.0;
    int32_t ringLength_ = 0;
    int32_t readPos_ = 0;
    int32_t writePos_ = 0;
    bool ringUnused_ = true;
    bool fixedBlocks_ = false;
    bool passMultiples_ = false;
    int32_t blockSize_ = 0;

    // Load and overload guard.
    std::atomic<int32_t> cpuLoad_{0};
    double loadFactor_;
    int32_t overloadCount_ = 0;
    std::atomic<bool> guardOn_{false};
    std::atomic<int32_t> guardThreshold_{0};
    int32_t muteCountdown_ = 0;
    Clock clock_;

    // Changed under the lock; isProcessing reads it from any thread.
    std::atomic<int32_t> suspendCount_{0};
    Resampler_DSP resamplerIn_;
    Resampler_DSP resamplerOut_;
    CriticalSection_GP lock_;
    std::atomic<int32_t> lockDepth_{0};
    std::atomic<int32_t> rateChanges_{0};
};
