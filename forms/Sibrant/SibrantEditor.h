#pragma once

#include <atomic>
#include <cstdint>

#include "forms/Sibrant/ParameterDirtyTable.h"

class SibrantApp;

// The instrument's editor. It lives for the whole life of a plug-in instance,
// also while the host's editor window is closed, and is the one entry through
// which the engine and the shell reach the panels.
//
// This is its model side: the view flags with their setters, and the
// parameter-change notification, routed from a source number to the panel
// that shows it. Each panel keeps a ParameterDirtyTable that its timer tick
// reads. The panels' forms and drawing build on this.
class SibrantEditor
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

    SibrantEditor();
    SibrantEditor(const SibrantEditor&) = delete;
    SibrantEditor& operator=(const SibrantEditor&) = delete;
    virtual ~SibrantEditor();

    // The instrument root; set by the editor glue before open. Not owned.
    void setModel(SibrantApp* model) { model_ = model; }
    SibrantApp* getModel() const { return model_; }
    bool isOpen() const { return open_; }

    // An engine-side parameter change: source 0..20, the parameter's local
    // index in its owner, flag true when a learnt MIDI controller made it.
    // Marks the control in the panel that shows it. Any thread (the audio
    // thread too): relaxed byte stores only, no lock, no allocation. Sources
    // outside 0..20 and indices that no panel shows are ignored.
    void notifyParameterChanged(int source, int index, bool flag);

    // The marks of one panel (null for a value outside the Panel list).
    ParameterDirtyTable* getDirtyTable(int panel);
    const ParameterDirtyTable* getDirtyTable(int panel) const;

    // Shows or hides every panel by the view flags; nothing until open.
    void applyViews();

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

private:
    // Stores a view flag; answers whether it changed.
    bool storeViewFlag(ViewFlag flag, bool value);
    bool storeGroupFlag(GroupFlag flag, bool value);
    // The synth editor panel in use at the time of the call.
    Panel synthEditorPanel() const;

    bool open_ = false;
    std::atomic<bool> collapsed_{true};
    std::atomic<bool> viewFlags_[viewFlagCount];
    std::atomic<bool> groupFlags_[groupFlagCount];
    SibrantApp* model_ = nullptr;
    ParameterDirtyTable panels_[panelCount];
};
