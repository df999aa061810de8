#pragma once

#include <cstdint>
#include <string>

struct EngineEvent_AB;
struct VstTimeInfo;
class InterfaceBase_AB;

// The engine side of the host interface. A concrete engine side (the plug-in
// container) says which pins and sample rates it has and processes blocks;
// this base builds the pin tables the engine sees from the driver's buffers
// and forwards the engine side's requests to the interface.
//
// Every forwarder does nothing and answers 0 or false while no interface is
// linked.
class ImpBase_AB
{
public:
    static constexpr int32_t maxPins = 16;

    ImpBase_AB() = default;
    ImpBase_AB(const ImpBase_AB&) = delete;
    ImpBase_AB& operator=(const ImpBase_AB&) = delete;
    virtual ~ImpBase_AB() = default;

    // Restarts the reading of the current engine block's events.
    virtual void rewindEvents();
    // The pin tables: for each pin of the engine side, null when the
    // interface reports it disabled, else the next host buffer not yet taken
    // while any remain, else null.
    virtual float** connectOutputs(float** host, int32_t count);
    virtual float** connectInputs(float** host, int32_t count);
    virtual void setOverloadGuard(bool on, int32_t percent);
    virtual void automate(int32_t index, float value);
    // Asked when the overload guard trips: true suspends processing instead
    // of the one second of silence.
    virtual bool suspendOnOverload();

    virtual void process(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                         int32_t frames) = 0;
    virtual bool acceptsSampleRate(float rate) = 0;
    virtual void getInputPinName(int32_t index, std::string* name) = 0;
    virtual void getOutputPinName(int32_t index, std::string* name) = 0;
    virtual int32_t getInputPinCount() = 0;
    virtual int32_t getOutputPinCount() = 0;
    virtual void setSampleRate(float rate) = 0;
    virtual void setBlockSize(int32_t size) = 0;
    // The engine side's own delay from input to output, in frames of the
    // internal rate, as the host interface adds it to what it reports to
    // the host. 0 by default.
    virtual int32_t getLatency() { return 0; }
    // Audio thread, inside the driver: a block came out with samples that
    // are not finite numbers (written as 0). Whatever the engine side
    // carries from block to block starts again clean. Nothing by default.
    virtual void resetSignalState() {}

    void setInterface(InterfaceBase_AB* interfaceBase) { interface_ = interfaceBase; }
    InterfaceBase_AB* getInterface() const { return interface_; }

    // The next MIDI event due at `frame` of the current engine block.
    bool getNextEvent(int32_t frame, EngineEvent_AB* event, int32_t* nextFrame);

    void setRateConversionEnabled(bool on);
    void setFixedBlocks(bool on, int32_t size, bool passMultiples);
    void suspend(bool on);
    void setClipOutputs(bool on);
    int32_t getHostSampleRate() const;
    int32_t getCpuLoad() const;
    bool getSampleRateRatio(int32_t* q, int32_t* p) const;
    void setSampleRateRatio(bool fixed, int32_t q, int32_t p);
    // The transport as the engine should see it (re-timed for fixed blocks).
    void getTimeInfo(VstTimeInfo* info);
    // Tells the interface that getLatency may answer something else now
    // (configuration threads only).
    void latencyChanged();

protected:
    InterfaceBase_AB* interface_ = nullptr;
    float* outputPins_[maxPins] = {};
    float* inputPins_[maxPins] = {};

private:
    float** connect(float** host, int32_t count, bool output, float** table, int32_t pins);
};
