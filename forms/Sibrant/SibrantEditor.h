#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "FormManager_KGL.h"
#include "Form_KGL.h"
#include "Framework/ControlListener.h"
#include "controls/BreakPointCurves.h"
#include "forms/Generic/InfoForm.h"
#include "forms/Generic/KeyboardForm.h"
#include "forms/Sibrant/AnalysisForm.h"
#include "forms/Sibrant/FourLFOs.h"
#include "forms/Sibrant/GroupForm.h"
#include "forms/Sibrant/HeaderForm.h"
#include "forms/Sibrant/LiveInputForm.h"
#include "forms/Sibrant/SibrantInputForm_A.h"
#include "forms/Sibrant/SibrantOutputForm.h"
#include "forms/Sibrant/SibrantSampForm.h"
#include "forms/Sibrant/SibrantStrip.h"
#include "forms/Sibrant/SibrantSynthControlForm.h"
#include "forms/Sibrant/SibrantSynthForm.h"
#include "forms/Sibrant/SibrantTapeForm.h"
#include "forms/Sibrant/TwoSequencers.h"
#include "forms/Sibrant/ParameterDirtyTable.h"

class ControlRateModule;
class SibrantApp;
class Stream_GP;

// The instrument's editor. It lives for the whole life of a plug-in instance,
// also while the host's editor window is closed, and is the one entry through
// which the engine and the shell reach the panels.
//
// It is the form manager of the editor's window: it holds every panel by
// value, stacks the visible ones one under another in the order of the
// current view, 729 pixels wide, and asks the host to resize its window
// whenever the set of visible panels changes. The editor glue owns it and
// shows its off-screen picture while the host's window is open.
//
// Threads. notifyParameterChanged may come from the audio thread: it only
// marks the panel (relaxed bytes, no lock, no allocation). Everything else
// belongs to the GUI thread: the thread that opened the editor and that
// ticks it. A relayout asked for on another thread (a host's setChunk, a
// mode setter it calls) only stores that it is wanted; the next GUI tick,
// size query or window open lays out, so no X call and no form change
// happens off the GUI thread.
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
    // The info panel's heights in the two views.
    static constexpr std::int32_t infoCollapsedHeight = 180;
    static constexpr std::int32_t infoFullHeight = 64;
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
    // The GUI tick: a relayout asked for on another thread first, then the
    // forms' ticks and the redraw.
    void tick(void* timerEvent) override;

    // The instrument root; set by the editor glue before open. Not owned.
    void setModel(SibrantApp* model) { model_ = model; }
    SibrantApp* getModel() const { return model_; }
    bool isOpen() const { return open_; }
    // Run once by the editor glue when the instance is created (not when the
    // host opens its window), on the thread that is the GUI's from then on:
    // every panel gets the model's resources and is created from its form
    // and added to the manager (the header shown, the others hidden); from
    // then on the editor lays out its views.
    void open();

    // An engine-side parameter change: source 0..20, the parameter's local
    // index in its owner, flag true when a learnt MIDI controller made it.
    // Goes to onParameterChanged (index, instance, flag) of the panel that
    // shows it, which marks the control for its next tick. Any thread (the
    // audio thread too): relaxed byte stores only, no lock, no allocation.
    // Sources outside 0..20 and indices that no panel shows are ignored.
    void notifyParameterChanged(int source, int index, bool flag);

    // A panel that engine-side changes reach, and its marks (null for a
    // value outside the Panel list).
    SibrantForm* getPanel(int panel);
    ParameterDirtyTable* getDirtyTable(int panel);
    const ParameterDirtyTable* getDirtyTable(int panel) const;

    // Shows or hides every form by the view flags, stacks the shown ones and
    // asks the host for the new size; nothing until open. On a thread other
    // than the GUI's it only asks the next GUI tick to do it.
    void applyViews();
    // GUI thread (the editor glue's size query and window open, and every
    // tick): what was asked for on another thread is done now (the relayout,
    // the panels' sample rate, FFT size and re-reads), and this thread is
    // the GUI's.
    void runPendingWork();
    bool isRelayoutPending() const { return (pending_.load(std::memory_order_relaxed) & relayoutWork) != 0; }
    // The thread the editor takes for the GUI's.
    bool isGuiThread() const;

    // The built panels and the plain forms (index 0..3 for the spacers).
    HeaderForm& getHeader() { return header_; }
    InfoForm& getInfoPanel() { return infoPanel_; }
    const InfoForm& getInfoPanel() const { return infoPanel_; }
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

    // The synth panel in use re-reads all its controls on its next tick
    // (any thread).
    void requestSynthFormRefresh();
    // The panels that show content files re-read their controls: the
    // header, the morph panel and the wave synth panel.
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

    // The header's MIDI indicator lights for the next ticks. Any thread (the
    // engine calls it from the audio thread).
    void triggerMidiIndicator();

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
    // switches are those of the current preset format. Any thread: notes
    // read off the GUI thread show on its next tick.
    bool setChunk(Stream_GP& stream, int type);

    const BreakPointCurves& getBreakPointCurves() const { return curves_; }
    BreakPointCurves& getBreakPointCurves() { return curves_; }

private:
    // Stores a view flag; answers whether it changed.
    bool storeViewFlag(ViewFlag flag, bool value);
    bool storeGroupFlag(GroupFlag flag, bool value);
    // The synth editor panel in use at the time of the call.
    Panel synthEditorPanel() const;
    // Shows or hides one form of the manager; with relayout the manager
    // restacks, sizes its picture and window and redraws.
    void showPanel(Form_KGL& form, bool active, bool relayout);
    // showPanel, then the panel re-reads its controls (a shown panel only).
    void showAndRefresh(SibrantForm& panel, bool active);
    // The height of a form in the manager (hidden ones count too); 0 for
    // one that is not in it.
    std::int32_t heightOf(const Form_KGL& form) const;
    // The layout itself, on the GUI thread.
    void layOutViews();
    // The four groups of the full view; each answers its shown height.
    std::int32_t layOutOutputGroup();
    std::int32_t layOutInputAGroup();
    std::int32_t layOutInputBGroup();
    std::int32_t layOutModulationGroup();
    // The mixer, the core, the live inputs, the file player, the analysis
    // sources, the synthesizer and the modulation sources to the panels that
    // show them, with their
    // channels.
    void handOverEngineObjects();
    // The host is told of a coming size change (notice) or asked for the
    // new size.
    void resizeHost(bool noticeOnly, std::int32_t height);
    // Work for the GUI thread: done now on it, else left for its next tick.
    enum PendingWork : std::uint32_t
    {
        relayoutWork = 1,
        sampleRateWork = 2,
        fftSizeWork = 4,
        assignSourceWork = 8,
        presetPanelsWork = 16,
        groupDisplaysWork = 32,
        curvesWork = 64,
        bandCountWork = 128,
    };
    // True when the caller is on the GUI thread and may do it at once.
    bool doNowOrLater(PendingWork work);
    void passSampleRate(float rate);
    void passFftSize(int size);
    void passAssignSource();
    // The input panels show groups or bands, as the group patch bay view
    // flag says.
    void passGroupDisplays();
    // The input panels' displays and the patch bay lay out the band count.
    void passBandCount(int count);

    bool open_ = false;
    std::atomic<bool> collapsed_{true};
    std::atomic<bool> viewFlags_[viewFlagCount];
    std::atomic<bool> groupFlags_[groupFlagCount];
    SibrantApp* model_ = nullptr;
    std::atomic<ControlRateModule*> assignSource_{nullptr};
    std::atomic<std::uint32_t> pending_{0};
    std::atomic<float> pendingRate_{0.0f};
    std::atomic<int> pendingFftSize_{0};
    std::atomic<int> pendingBandCount_{0};
    std::atomic<std::thread::id> guiThread_{};
    BreakPointCurves curves_;

    // The panels, in construction order (destroyed in the reverse order,
    // then the manager).
    HeaderForm header_;
    SibrantOutputForm outputPanel_;
    InfoForm infoPanel_;
    SibrantStrip mixPanel_;
    GroupForm groupPatchPanel_;
    LiveInputForm inputAPanel_;
    LiveInputForm inputBPanel_;
    SibrantTapeForm filePlayerPanel_;
    SibrantSynthControlForm morphPanel_;
    SibrantSynthForm oscSynthPanel_;
    KeyboardForm keyboardPanel_;
    SibrantInputForm_A effectsAPanel_;
    SibrantInputForm_A effectsBPanel_;
    SibrantSampForm waveSynthPanel_;
    FourLFOs lfoPanel_;
    AnalysisForm analogFxPanel_;
    TwoSequencers sequencerPanel_;
    Form_KGL spacers_[spacerCount];
    Form_KGL closingStrip_;

    // The panels by the Panel list, for routing.
    std::array<SibrantForm*, panelCount> panels_{};
    // Stacking orders.
    std::array<Form_KGL*, collapsedListSize> collapsedList_{};
    std::array<Form_KGL*, fullListSize> fullList_{};
};
