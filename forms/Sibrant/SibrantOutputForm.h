#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class BreakPointCurves;
class Compressor;
class LumivantBreakPointEditor;
class LumivantVocoder;
class QDSelectorKnob;
class QDSwitch;

// The panel of the vocoder core's output stages: the spectral compressor
// (trim, threshold, ratio and shape knobs and an on switch) and the drawn
// equaliser over the output spectrum (the breakpoint editor writing the
// core's gain-trim stage) with its on switch. The compressor is the panel's
// MIDI receiver (id 6); its knobs carry no modulation.
class SibrantOutputForm : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 2;
    static constexpr int knobCount = 4;
    static constexpr std::uint32_t placeholderId = 3;
    static constexpr std::uint32_t eqEditorId = 1960;
    static constexpr std::uint32_t compressorSwitchId = 14;
    static constexpr std::uint32_t eqSwitchId = 15;
    static constexpr std::uint32_t lowerCapId = 10;
    static constexpr std::int32_t midiReceiverId = 6;

    struct Knob
    {
        std::uint32_t id;
        std::int32_t local; // the compressor's parameter
        std::int32_t automation;
    };
    // In field order: trim, threshold, shape, ratio.
    static constexpr Knob knobs[knobCount] = {{1, 2, 7}, {17, 0, 8}, {7, 3, 10}, {4, 1, 9}};

    SibrantOutputForm();
    ~SibrantOutputForm() override;

    // The timer tick: the output spectra, then (the base) the marked knobs.
    bool handleMessage(std::uint32_t message, void* data) override;
    bool create(std::int32_t formId) override;
    void setSampleRate(float rate) override;
    void setFftSize(std::int32_t size) override;
    // Also while the panel is hidden: the switches and knobs follow the core.
    void refreshAll() override;
    void startMidiLearn(std::int32_t localIndex, Control_KGL* control) override;
    void clearMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t findMidiAssignment(std::int32_t localIndex, Control_KGL* control) override;
    std::int32_t getMidiReceiverState() override;
    // The base marks every change (any thread); the tick re-reads the knob
    // bound to it, when there is one.
    void refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control) override;

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    void setVocoder(LumivantVocoder* core) { vocoder = core; }
    LumivantVocoder* getVocoder() const { return vocoder; }
    // The curves the equaliser edits (the editor keeps them for its chunk);
    // null: the equaliser's own. Taken now or when the panel is built.
    void setCurves(BreakPointCurves* curves);
    // After the editor's chunk replaced the curves (GUI thread): the gain
    // stage follows.
    void curvesReplaced();
    void setBottomEdgeVisible(bool visible);
    bool isBusy() const { return busy.load(std::memory_order_relaxed); }

    LumivantBreakPointEditor* getEqEditor() const { return eqEditor; }
    QDSelectorKnob* getKnob(int slot) const;
    QDSwitch* getCompressorSwitch() const { return compressorSwitch; }
    QDSwitch* getEqSwitch() const { return eqSwitch; }

private:
    void refreshKnob(int slot);
    void enableKnobs(bool on);
    // The core's compressor stage, null without a core.
    Compressor* compressor() const;
    static int slotOfId(std::uint32_t id);
    static int slotOfLocal(std::int32_t local);

    std::atomic<bool> busy{false};
    LumivantBreakPointEditor* eqEditor = nullptr;
    LumivantVocoder* vocoder = nullptr;
    std::array<QDSelectorKnob*, knobCount> knobControls{};
    QDSwitch* eqSwitch = nullptr;
    QDSwitch* compressorSwitch = nullptr;
    BreakPointCurves* curves = nullptr;
};
