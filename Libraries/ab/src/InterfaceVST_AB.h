#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "AudioEffectX.h"
#include "InterfaceBase_AB.h"

// The host interface bound to VST 2: the host's processing calls become calls
// of the per-block driver, the host's MIDI list and a queue of parameter
// changes become the driver's event reads, and the transport and window
// requests go to the host.
//
// Threads: processReplacing, process, processEvents and the event reads run
// on the host's audio thread; setParameter on any thread (one writer);
// setSampleRate, setBlockSize, suspend and resume on the host's other thread.
class InterfaceVST_AB : public AudioEffectX, public InterfaceBase_AB
{
public:
    static constexpr int32_t parameterQueueSize = 2048;
    // audioMasterGetTime filter: ppq position, tempo, bars, time signature
    // and MIDI clock.
    static constexpr VstInt32 timeInfoFilter = 0xAE00;
    static constexpr VstInt32 resizeVendorIndex = 7389150;
    // MIDI events of silent host blocks kept for the next processed one.
    static constexpr int32_t maxMissedEvents = 1024;

    InterfaceVST_AB(audioMasterCallback audioMaster, VstInt32 programs, VstInt32 parameters);
    ~InterfaceVST_AB() override;

    using AudioEffectX::getTimeInfo;
    using InterfaceBase_AB::suspend;

    // AudioEffect / AudioEffectX.
    void setParameter(VstInt32 index, float value) override;
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    void setSampleRate(float rate) override;
    // Also the host interface's setBlockSize: the scratch outputs of the
    // accumulating call grow to the largest block size announced.
    void setBlockSize(VstInt32 frames) override;
    void suspend() override;
    void resume() override;
    VstInt32 processEvents(VstEvents* events) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 canDo(char* text) override;
    // The replacing path, which the accumulating call runs as well.
    virtual void replacingProcess(float** inputs, float** outputs, VstInt32 frames);

    // InterfaceBase_AB.
    bool isPinDisabled(bool output, int32_t pin) override;
    bool isProcessing() override;
    bool getEventAt(int32_t frame, EngineEvent_AB* event, int32_t kind, int32_t* nextFrame) override;
    void rewindHostEvents() override;
    void getTimeInfo(VstTimeInfo* out) override;
    void releaseClient() override;
    void setPinDisabled(bool output, int32_t pin, bool disabled) override;
    bool isOfflineProcessing() override;
    // Keeps the block's note-offs, controllers and other MIDI (not its
    // note-ons, which would sound late) for the next processed block.
    void keepBlockEvents() override;
    // From the first resume on, the delay the host should compensate
    // (getHostLatency for the block size it announced) is the effect's
    // initialDelay; a change is told to the host (audioMasterIOChanged).
    void latencyChanged() override;

    // Tells the host of an automation change (the plug-in's own setParameter
    // is not called).
    void automate(int32_t index, float value);
    void resizeWindow(bool vendorOnly, int32_t height, int32_t width);

    bool isResumed() const { return resumed_.load(std::memory_order_relaxed); }

private:
    struct QueuedParameter
    {
        float value;
        int32_t index;
    };

    bool pinProperties(bool output, VstInt32 index, VstPinProperties* properties);
    bool getMissedEvent(int32_t frame, EngineEvent_AB* event, int32_t* nextFrame);

    bool inputDisabled_[maxPins] = {};
    bool outputDisabled_[maxPins] = {};
    std::atomic<bool> resumed_{false};
    VstEvents* events_ = nullptr;
    int32_t eventIndex_ = 0;
    // Kept from silent blocks, in the order the host sent them; read at
    // frame 0 of the next processed block, before its own. Audio thread
    // only; the storage is made with the object.
    std::vector<EngineEvent_AB> missedEvents_;
    int32_t missedCount_ = 0;
    int32_t missedRead_ = 0;
    bool blockKept_ = false;
    // Set by the first resume: the delay is reported from then on.
    std::atomic<bool> reportsLatency_{false};
    // The block size the host announced, read by whichever thread reports
    // the delay.
    std::atomic<int32_t> hostBlock_{0};
    bool inProcess_ = false;
    std::vector<float> scratch_;
    float* scratchPins_[maxPins] = {};
    int32_t scratchCount_ = 0;
    int32_t scratchLength_ = 0;
    QueuedParameter parameterQueue_[parameterQueueSize] = {};
    std::atomic<int32_t> queueRead_{0};
    std::atomic<int32_t> queueWrite_{0};
    audioMasterCallback hostCallback_;
};
