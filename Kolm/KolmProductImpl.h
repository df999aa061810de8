#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "ImpBase_AB.h"
#include "Kolm/KolmProduct.h"
#include "Synth/SampleRateSource.h"

class InterfaceBase_AB;
class KolmApp;
class PopupMenu_KGL;
class ResourceManager_KGL;

// The plug-in container: the engine side of the host interface made concrete
// for this instrument. It owns the engine, turns the per-block driver's
// blocks into engine blocks (always two inputs and two outputs), serves the
// host's events and transport to the engine's readers, counts processing
// suspensions and passes the engine's notifications on to the instrument
// root.
class KolmProductImpl : public ImpBase_AB, public KolmProduct, public SampleRateSource
{
public:
    static constexpr int32_t engineBlock = 128;
    static constexpr int32_t channels = 2;

    // What the container passes the engine's notifications on to.
    class Root
    {
    public:
        Root() = default;
        Root(const Root&) = delete;
        Root& operator=(const Root&) = delete;
        virtual ~Root() = default;
        virtual void setSampleRate(float rate) = 0;
        virtual void setFftSize(int32_t size) = 0;
        virtual void overlapChanged(int32_t overlap) = 0;
    };

    // Links itself to the host-interface part as its engine side, configures
    // it (rate conversion, fixed blocks of 128, output clipping, overload
    // guard at 95 percent) and leaves processing suspended until set-up ends
    // one suspension.
    explicit KolmProductImpl(InterfaceBase_AB* hostInterface);
    // Deletes the engine, then suspends the interface for good, so that the
    // driver outputs silence from then on.
    ~KolmProductImpl() override;

    // ---- host-interface side ----
    void rewindEvents() override;
    void automate(int32_t index, float value) override;
    void process(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                 int32_t frames) override;
    bool acceptsSampleRate(float rate) override;
    void getInputPinName(int32_t index, std::string* name) override;
    void getOutputPinName(int32_t index, std::string* name) override;
    int32_t getInputPinCount() override { return channels; }
    int32_t getOutputPinCount() override { return channels; }
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t) override {}
    // The engine's latency (0 without an engine).
    int32_t getLatency() override;
    void resetSignalState() override;

    // The plug-in's set-up (its host-interface part's init): the root, the
    // engine, the units and the editor object. False when any of it cannot
    // be made.
    virtual bool init(ResourceManager_KGL* resources);
    // The plug-in's window resize request: with vendorOnly the host only
    // hears the vendor notice that the editor's size is about to change;
    // otherwise a host that can do "sizeWindow" is asked for width x height
    // and then hears the notice, and one that cannot hears nothing.
    virtual void resizeEditorWindow(bool vendorOnly, int32_t height, int32_t width);
    // The editor's resize (noticeOnly: the notice alone). GUI thread.
    void resizeEditor(bool noticeOnly, int32_t height, int32_t width) { resizeEditorWindow(noticeOnly, height, width); }

    // Deletes an existing engine and creates a new one at 44100 Hz with
    // blocks of 128 and FFT choice 1. False when it could not be created.
    virtual bool createEngine();

    // ---- engine side ----
    bool getNextMidiEvent(int frame, int* type, int* channel, int* data1, int* data2,
                          int* nextFrame) override;
    bool setProcessingEnabled(bool enabled) override;
    void getTimeInfo(VstTimeInfo* info) override;
    KolmApp* getEngine() override { return engine_; }
    bool isHostSynced() override;
    int currentBeat() override;
    int samplesToNextBeat() override;
    void sampleRateChanged(float rate) override;
    void fftSizeChanged(int size) override;
    void overlapChanged(int overlap) override;

    // ---- sample loading ----
    float currentSampleRate() const override { return sampleRate_; }

    void setRoot(Root* root) { root_ = root; }
    Root* getRoot() const { return root_; }
    // Set whenever a reader asked for a MIDI event since the last block began.
    bool wasMidiReceived() const { return midiReceived_; }
    // The calling thread is the one that ran the last engine block (hosts
    // also send parameter changes from there).
    bool isOnAudioThread() const
    {
        return audioThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // Fills the editor's FFT band selector: one row per FFT choice with more
    // than 79 bands, the engine's current choice selected. Does nothing
    // without an engine or without choices.
    static void fillFftChoiceMenu(PopupMenu_KGL* menu, KolmApp* engine);

private:
    bool midiReceived_ = false;
    float sampleRate_ = 44100.0f;
    KolmApp* engine_ = nullptr;
    Root* root_ = nullptr;
    std::atomic<std::thread::id> audioThread_{};
    float silentIn_[channels][engineBlock] = {};
    float scratchOut_[channels][engineBlock] = {};
};
