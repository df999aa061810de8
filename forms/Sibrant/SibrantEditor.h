#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "FormManager_KGL.h"
#include "Form_KGL.h"
#include "Framework/ControlListener.h"
#include "controls/BreakPointCurves.h"
#include "forms/Generic/InfoNotes.h"
#include "forms/Sibrant/ParameterDirtyTable.h"

class ControlRateModule;
class SibrantApp;
class Stream_GP;

// The instrument's editor. It lives for the whole life of a plug-in instance,
// also while the host's editor window is closed, and is the one entry through
// which the engine and the shell reach the panels.
//
// It is the form manager of the editor's window: it holds the editor's forms
// by value and stacks the visible ones one under another, in the order of
// the current view, 729 pixels wide. The editor glue owns it and shows its
// off-screen picture while the host's window is open.
//
// The model side: the view flags with their setters, and the parameter-change
// notification, routed from a source number to the panel that shows it. Each
// panel keeps a ParameterDirtyTable that its timer tick reads.
//
// Of the forms, the four spacers and the closing strip are built; the
// header, the info panel and the fifteen panels come with their own forms
// and take their places in the stacking lists then. Until they exist they
// count as empty: applyViews shows only the spacers and the closing strip
// that the views ask for.
class SibrantEditor : public FormManager_KGL, public ControlListener
{
public:
    // The panels that engine-side changes reach.
    enum Panel
    {
        mixPanel,
        groupPatchPanel,
        inputAPanel,
        inputBPanel,
        effectsAPanel,
        effectsBPanel,
        outputPanel,
        filePlayerPanel,
        morphPanel,
        oscSynthPanel,
        waveSynthPanel,
        keyboardPanel,
        lfoPanel,
        analogFxPanel,
        sequencerPanel,
        panelCount
    };

    // The view flags, in the order of the editor chunk.
    enum ViewFlag
    {
        groupPatchbayView,
        mixPanelView,
        effectsAView,
        effectsBView,
        synthEditorView,
        morphPanelView,
        waveSynthView,
        keyboardPanelView,
        filePlayerView,
        lfoPanelView,
        analogFxPanelView,
        sequencerPanelView,
        infoPanelView,
        viewFlagCount
    };

    // Whether each stacked group is shown, in chunk order.
    enum GroupFlag
    {
        outputGroup,
        inputAGroup,
        inputBGroup,
        synthGroup,
        groupFlagCount
    };

    // Notification sources 0..20 (the MIDI-learn receiver ids).
    static constexpr int sourceCount = 21;

    // The plain forms' resources and sizes: spacers between the groups and
    // the strip that closes the editor at the bottom.
    static constexpr int spacerFormId = 5;
    static constexpr int closingStripFormId = 6;
    static constexpr int spacerCount = 4;
    // The stacking lists of the two views, in their order.
    static constexpr int collapsedListSize = 3;
    static constexpr int fullListSize = 22;

    SibrantEditor();
    SibrantEditor(const SibrantEditor&) = delete;
    SibrantEditor& operator=(const SibrantEditor&) = delete;
    // Takes every form out of the manager before the forms go.
    ~SibrantEditor() override;

    // ControlListener: the editor itself handles no control's events.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;
    // Before open the manager's own stacking; after it every active form of
    // the current view's list, in the list's order, from the top down.
    void stackForms(Form_KGL* from) override;

    // The instrument root; set by the editor glue before open. Not owned.
    void setModel(SibrantApp* model) { model_ = model; }
    SibrantApp* getModel() const { return model_; }
    bool isOpen() const { return open_; }
    // Run once by the editor glue when the instance is created (not when the
    // host opens its window): the forms get the model's resources and are
    // added to the manager, hidden; from then on the editor lays out its
    // views. A plain form whose resource cannot be read is not added.
    void open();

    // An engine-side parameter change: source 0..20, the parameter's local
    // index in its owner, flag true when a learnt MIDI controller made it.
    // Marks the control in the panel that shows it. Any thread (the audio
    // thread too): relaxed byte stores only, no lock, no allocation. Sources
    // outside 0..20 and indices that no panel shows are ignored.
    void notifyParameterChanged(int source, int index, bool flag);

    // The marks of one panel (null for a value outside the Panel list).
    ParameterDirtyTable* getDirtyTable(int panel);
    const ParameterDirtyTable* getDirtyTable(int panel) const;

    // Shows or hides every form by the view flags and stacks the shown ones;
    // nothing until open.
    void applyViews();

    // The plain forms (index 0..3 for the spacers).
    Form_KGL& getSpacer(int index) { return spacers_[index]; }
    Form_KGL& getClosingStrip() { return closingStrip_; }

    // ---- view flags ----
    bool isCollapsed() const { return collapsed_.load(std::memory_order_relaxed); }
    bool getViewFlag(int flag) const;
    bool getGroupFlag(int flag) const;

    // Setters of the header's switches and the instrument's modes. "Always"
    // setters re-apply the views on every call, the others only on a change.
    void setCollapsed(bool collapsed);           // always
    void setInfoPanelVisible(bool visible);      // on change
    void setOutputVisible(bool visible);         // always
    void setGroupPatchbayVisible(bool visible);  // always
    void setMixPanelVisible(bool visible);       // on change
    void setInputAVisible(bool visible);         // always
    // channel 0: effects A, any other: effects B. Unchanged: that panel
    // re-reads its controls instead of a re-layout.
    void setEffectsPanelVisible(int channel, bool visible);
    void setFileplayerVisible(bool visible);     // on change
    void setInputBVisible(bool visible);         // always
    void setSynthPanelsVisible(bool visible);    // always
    void setMorphPanelVisible(bool visible);     // on change
    void setSynthEditorVisible(bool visible);    // on change
    void setKeyboardPanelVisible(bool visible);  // on change
    void setLfoPanelVisible(bool visible);       // on change
    void setAnalogFxPanelVisible(bool visible);  // on change
    void setSequencerPanelVisible(bool visible); // on change
    // The wave synth panel instead of the osc synth panel; re-applies when apply.
    void setWaveSynthView(bool wave, bool apply);
    // Group displays in the input panels; stored as the group patch bay view
    // flag; re-applies when apply.
    void setGroupDisplays(bool on, bool apply);

    // The synth panel in use re-reads all its controls on its next tick.
    void requestSynthFormRefresh();
    // The panels that show content files (the morph panel and the wave
    // synth panel; the header with them once it exists) re-read their
    // controls on their next tick: the content root changed.
    void refreshPresetPanels();

    // ---- the instrument root's notifications (the panels act on them) ----
    void setSampleRate(float rate);
    void setFftSize(int size);
    // The overlap; no panel shows it.
    void notifyEngineValue(int value);
    void setBandCount(int count);
    // The source being assigned in the modulation assignment mode, or null.
    void setAssignSource(ControlRateModule* source);
    ControlRateModule* getAssignSource() const { return assignSource_.load(std::memory_order_relaxed); }

    // The header's MIDI indicator lights for the next 3 ticks. Any thread
    // (the engine calls it from the audio thread).
    void triggerMidiIndicator();
    // Ticks the indicator is still lit; each call of takeMidiIndicatorTick
    // (the header's timer) uses one.
    int getMidiIndicatorTicks() const { return midiIndicator_.load(std::memory_order_relaxed); }
    bool takeMidiIndicatorTick();

    // ---- the editor chunk (chunk type 9) ----
    static constexpr int chunkType = 9;
    static constexpr const char* chunkHeader = "SibrantEditor v2.1";
    static constexpr const char* chunkHeader20 = "SibrantEditor v2.0";
    static constexpr const char* chunkHeader17 = "SibrantEditor v1.7";
    // Type 9: writes the chunk; every type answers getChunkSize(type).
    int getChunk(Stream_GP& stream, int type);
    // Type 9: an estimate from the header, the 18 flag bytes and the two
    // nested chunks; 0 for other types.
    int getChunkSize(int type) const;
    // Reads a type-9 chunk (false for any other type, nothing read). The
    // flags are read aside and taken only when all 18 of them are there; the
    // equaliser curves and the notes each replace their own state only when
    // they are whole and good. A header not accepted shows its message and
    // changes nothing. False when the header is not accepted or the stream
    // failed; a nested chunk that is refused otherwise does not fail it. The
    // caller re-applies the views afterwards. Without a model the layout
    // switches are those of the current preset format.
    bool setChunk(Stream_GP& stream, int type);

    const BreakPointCurves& getBreakPointCurves() const { return curves_; }
    BreakPointCurves& getBreakPointCurves() { return curves_; }
    const InfoNotes& getInfoNotes() const { return notes_; }
    InfoNotes& getInfoNotes() { return notes_; }

private:
    // Stores a view flag; answers whether it changed.
    bool storeViewFlag(ViewFlag flag, bool value);
    bool storeGroupFlag(GroupFlag flag, bool value);
    // The synth editor panel in use at the time of the call.
    Panel synthEditorPanel() const;
    // Shows or hides one form of the manager; with relayout the manager
    // restacks, sizes its picture and window and redraws.
    void showPanel(Form_KGL& form, bool active, bool relayout);
    // The height of a form's place in the manager; 0 for a form not in it.
    std::int32_t heightOf(const Form_KGL& form) const;

    bool open_ = false;
    std::atomic<bool> collapsed_{true};
    std::atomic<bool> viewFlags_[viewFlagCount];
    std::atomic<bool> groupFlags_[groupFlagCount];
    SibrantApp* model_ = nullptr;
    ParameterDirtyTable panels_[panelCount];
    std::atomic<ControlRateModule*> assignSource_{nullptr};
    std::atomic<int> midiIndicator_{0};
    BreakPointCurves curves_;
    InfoNotes notes_;
    // Stacking orders; null where a panel's form is not built yet.
    std::array<Form_KGL*, collapsedListSize> collapsedList_{};
    std::array<Form_KGL*, fullListSize> fullList_{};
    Form_KGL spacers_[spacerCount];
    Form_KGL closingStrip_;
};
