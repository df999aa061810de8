#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class ControlRateMatrix;
class LumivantBandMapEditor;
class LumivantVocoder;
class MidiReceiver;
class QDDepthKnob;
class SibrantLiveInput;

// The panel of one vocoder input channel (the editor has one for A and one
// for B): the channel's input spectrum, or the vocoder core's band groups of
// the channel with their levels, in the wide band group display, and three
// modulation-depth knobs: the channel's volume (a parameter of its live
// input) and, while group vocoding is on, the channel's group bandwidth and
// group offset (values of the vocoder core).
//
// A knob's local index below 10 names a group value of the core (its
// modulation target and MIDI parameter too, receiver 1); 10 and above a
// parameter of the live input (receiver 2 for A, 3 for B).
class LiveInputForm : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 13;
    static constexpr int knobCount = 3;
    static constexpr std::uint32_t displayId = 3;
    static constexpr std::uint32_t lowerCapId = 7;
    static constexpr std::uint32_t titleId = 36;
    static constexpr std::int32_t coreReceiverId = 1;
    // The live input's parameters from here on; below, the core's values.
    static constexpr std::int32_t firstLiveInputLocal = 10;

    // One knob: its control id and, for channel A and B, the local index
    // and the host's automation index.
    struct Knob
    {
        std::uint32_t id;
        std::int32_t local[2];
        std::int32_t automation[2];
    };
    // In field order: volume, group bandwidth, group offset.
    static constexpr Knob knobs[knobCount] = {
        {1, {10, 10}, {19, 34}},
        {30, {3, 5}, {3, 5}},
        {32, {2, 4}, {4, 6}},
    };
    // Shown and enabled only while group vocoding is on: the two group
    // knobs and their captions.
    static constexpr std::uint32_t groupControls[4] = {30, 32, 16, 11};

    LiveInputForm();
    ~LiveInputForm() override;

    // The timer tick: spectra and group levels, then (the base) the marked
    // knobs.
    bool handleMessage(std::uint32_t message, void* data) override;
    bool create(std::int32_t formId) override;
    void setSampleRate(float rate) override;
    void setFftSize(std::int32_t size) override;
    void onAssignModeChanged() override;
    void refreshAll() override;
    void getModulationAmounts(std::int32_t localIndex, float* amounts) override;
    void clearModulation(std::int32_t localIndex) override;
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;
    // The base marks every change (any thread); the tick re-reads the knob
    // bound to it, when there is one.
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    // 0 (A) or 1 (B); other values are ignored. Set before the panel is built.
    void setChannel(std::int32_t channel);
    std::int32_t getChannel() const { return channel.load(std::memory_order_relaxed); }
    void setLiveInput(SibrantLiveInput* unit) { liveInput = unit; }
    SibrantLiveInput* getLiveInput() const { return liveInput; }
    // The band group display: groups (on) or the spectrum, then every
    // control re-read.
    void setGroupMode(bool on);
    void setGroupCount(std::int32_t count);
    void setBottomEdgeVisible(bool visible);
    bool isBusy() const { return busy.load(std::memory_order_relaxed); }

    LumivantBandMapEditor* getBandDisplay() const { return bandDisplay; }
    QDDepthKnob* getKnob(int slot) const;

private:
    void refreshKnob(int slot);
    LumivantVocoder* vocoder() const;
    std::int32_t localOf(int slot) const { return knobs[slot].local[getChannel()]; }
    static int slotOfId(std::uint32_t id);
    int slotOfLocal(std::int32_t local) const;
    // The tick pushes nothing before the instrument is set up or while the
    // display follows a new FFT size or sample rate.
    bool tickAllowed() const;
    static bool isCoreLocal(std::int32_t local) { return local < firstLiveInputLocal; }
    // The object that holds the parameter: the core or the live input.
    MidiReceiver* receiverOf(std::int32_t localIndex) const;
    ControlRateMatrix* matrixOf(std::int32_t localIndex) const;

    std::atomic<bool> busy{false};
    std::atomic<std::int32_t> channel{0};
    SibrantLiveInput* liveInput = nullptr;
    LumivantBandMapEditor* bandDisplay = nullptr;
    std::array<QDDepthKnob*, knobCount> knobControls{};
};
