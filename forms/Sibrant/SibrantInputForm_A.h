#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class LabelControl_KGL;
class LumivantVocoder;
class QDButtonMenu;
class QDDepthKnob;
class QDSwitch;
class SibrantLiveInput;

// The panel of one channel's effect chain (the editor has one for A and one
// for B), in three sections: the vocoder core's spectral effect slot of the
// channel (type menu, on switch, up to three parameter knobs captioned with
// the effect's own parameter names), the channel's dynamics (on, gate,
// "more") and its delay (on, tempo sync, mix, time, feedback). The effect
// lives in the core, which replaces it when the type changes: the panel
// reaches it through the core for every use and never keeps it. Dynamics and
// delay are parameters of the channel's live input.
//
// A knob's local index below 3 is an effect parameter (the effect's own
// modulation matrix and MIDI map, receiver 4 for A and 5 for B); 3 and above
// a live input parameter (receiver 2 for A, 3 for B).
class SibrantInputForm_A : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 27;
    static constexpr int knobCount = 8;
    static constexpr int fxKnobCount = 3;
    static constexpr int switchCount = 4;
    static constexpr int effectTypeCount = 16;
    static constexpr std::uint32_t fxMenuId = 110;
    static constexpr std::uint32_t lowerCapId = 3;
    static constexpr std::int32_t firstLiveInputLocal = 3;

    // One knob: control id, local index, automation index of A and B, and
    // the Alt-click default.
    struct Knob
    {
        std::uint32_t id;
        std::int32_t local;
        std::int32_t automation[2];
        float defaultValue;
    };
    // In field order: the effect's parameters 0..2, gate, more, delay mix,
    // delay time, delay feedback.
    static constexpr Knob knobs[knobCount] = {
        {18, 0, {31, 46}, 0.0f}, {19, 1, {32, 47}, 0.0f}, {22, 2, {33, 48}, 0.0f},
        {16, 13, {22, 37}, 0.0f}, {17, 14, {23, 38}, 0.0f},
        {30, 16, {25, 40}, 0.5f}, {29, 17, {26, 41}, 0.5f}, {28, 18, {28, 43}, 0.5f},
    };
    // The captions over the three effect knobs.
    static constexpr std::uint32_t fxCaptionIds[fxKnobCount] = {9, 10, 11};

    // The switches carry no automation index. liveInputLocal is the live
    // input's parameter, -1 for the effect slot's enable flag.
    struct Switch
    {
        std::uint32_t id;
        std::int32_t liveInputLocal;
        const char* name[2];
        const char* help;
    };
    // In field order: effect on, dynamics, delay, tempo sync.
    static constexpr Switch switches[switchCount] = {
        {23, -1, {"Lumivant FX A", "Lumivant FX B"}, "Lumivant Processing FX"},
        {24, 12, {"enable dynamic FX A", "enable dynamic FX B"}, "increase signal level"},
        {35, 15, {"Delay A", "Delay B"}, "feedback delay input A"},
        {15, 19, {"Tempo Sync Delay A", "Tempo Sync Delay B"}, "sync delay to tempo"},
    };
    static constexpr const char* fxMenuName[2] = {"Choose FX A", "Choose FX B"};
    static constexpr const char* fxMenuHelp = "Select Item by Clicking";

    SibrantInputForm_A();
    ~SibrantInputForm_A() override;

    // The timer tick re-reads the marked knobs, once the instrument is set
    // up.
    bool handleMessage(std::uint32_t message, void* data) override;
    bool create(std::int32_t formId) override;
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
    std::int32_t getChannel() const { return channel; }
    void setVocoder(LumivantVocoder* core) { vocoder = core; }
    LumivantVocoder* getVocoder() const { return vocoder; }
    void setLiveInput(SibrantLiveInput* unit) { liveInput = unit; }
    SibrantLiveInput* getLiveInput() const { return liveInput; }
    void setBottomEdgeVisible(bool visible);

    QDDepthKnob* getKnob(int slot) const;
    QDSwitch* getSwitch(int slot) const;
    QDButtonMenu* getFxMenu() const { return fxMenu; }

private:
    void refreshKnob(int slot);
    // Each effect knob and its caption: hidden when the effect names the
    // parameter "none", else shown with the name.
    void updateCaptions();
    static int slotOfId(std::uint32_t id);
    static int slotOfLocal(std::int32_t local);
    static int switchOfId(std::uint32_t id);
    static bool isEffectLocal(std::int32_t local) { return local < firstLiveInputLocal; }

    std::int32_t channel = 0;
    LumivantVocoder* vocoder = nullptr;
    SibrantLiveInput* liveInput = nullptr;
    QDButtonMenu* fxMenu = nullptr;
    std::array<QDSwitch*, switchCount> switchControls{};
    std::array<LabelControl_KGL*, fxKnobCount> fxCaptions{};
    std::array<QDDepthKnob*, knobCount> knobControls{};
};
