#include "forms/Sibrant/SibrantEditor.h"

#include "Kolm/KolmApp.h"
#include "Lumivant APP/SibrantApp.h"

namespace {

// Default view flags, in chunk order: only the info panel is shown.
constexpr bool defaultViewFlags[SibrantEditor::viewFlagCount] = {
    false, false, false, false, false, false, false,
    false, false, false, false, false, true};

// Notification sources (also the MIDI-learn receiver ids).
enum Source
{
    mixerSource = 0,
    vocoderSource = 1,
    liveInputASource = 2,
    liveInputBSource = 3,
    effectASource = 4,
    effectBSource = 5,
    compressorSource = 6,
    equaliserSource = 7,
    filePlayerSource = 8,
    synthSource = 9,
    synthSecondSource = 10,
    firstLfoSource = 11,
    lastLfoSource = 14,
    firstAnalysisSource = 15,
    lastAnalysisSource = 18,
    firstSequencerSource = 19,
    lastSequencerSource = 20
};

} // namespace

SibrantEditor::SibrantEditor()
{
    for (int f = 0; f < viewFlagCount; ++f)
        viewFlags_[f].store(defaultViewFlags[f], std::memory_order_relaxed);
    for (auto& flag : groupFlags_)
        flag.store(true, std::memory_order_relaxed);
}

SibrantEditor::~SibrantEditor()
{
    // The forms are members and go before the manager part: none may be
    // left in it, where taking it out would restack the others.
    removeAllForms();
}

bool SibrantEditor::onControlEvent(std::uint32_t, std::uint32_t, void*)
{
    return false;
}

ParameterDirtyTable* SibrantEditor::getDirtyTable(int panel)
{
    return (panel >= 0 && panel < panelCount) ? &panels_[panel] : nullptr;
}

const ParameterDirtyTable* SibrantEditor::getDirtyTable(int panel) const
{
    return (panel >= 0 && panel < panelCount) ? &panels_[panel] : nullptr;
}

SibrantEditor::Panel SibrantEditor::synthEditorPanel() const
{
    return getViewFlag(waveSynthView) ? waveSynthPanel : oscSynthPanel;
}

void SibrantEditor::notifyParameterChanged(int source, int index, bool flag)
{
    if (source < 0 || source >= sourceCount || index < 0)
        return;

    // The panel that shows (source, index), and the instance within it.
    int panel = -1;
    int subIndex = 0;
    switch (source)
    {
    case mixerSource:
        panel = mixPanel;
        break;
    case vocoderSource: // group values: 0 smoothing, 1 overlap, 2/3 A, 4/5 B
        if (index <= 1)
            panel = groupPatchPanel;
        else if (index <= 3)
            panel = inputAPanel;
        else if (index <= 5)
            panel = inputBPanel;
        break;
    case liveInputASource:
    case liveInputBSource:
    {
        const bool a = source == liveInputASource;
        if (index == 10 || index == 11)
            panel = a ? inputAPanel : inputBPanel;
        else if (index >= 12 && index <= 19)
            panel = a ? effectsAPanel : effectsBPanel;
        break;
    }
    case effectASource:
        panel = effectsAPanel;
        break;
    case effectBSource:
        panel = effectsBPanel;
        break;
    case compressorSource:
    case equaliserSource:
        panel = outputPanel;
        break;
    case filePlayerSource:
        panel = filePlayerPanel;
        break;
    case synthSource:
    case synthSecondSource:
        switch (index)
        {
        case 1: case 3: case 4: case 5: case 6:
            panel = morphPanel;
            break;
        case 7: case 8: case 9:
            panel = keyboardPanel;
            break;
        default: // 0, 2 and 10 on: the synth editor in use, chosen now
            panel = synthEditorPanel();
            break;
        }
        break;
    default:
        if (source <= lastLfoSource)
        {
            panel = lfoPanel;
            subIndex = source - firstLfoSource;
        }
        else if (source <= lastAnalysisSource)
        {
            panel = analogFxPanel;
            subIndex = source - firstAnalysisSource;
        }
        else
        {
            panel = sequencerPanel;
            subIndex = source - firstSequencerSource;
        }
        break;
    }
    if (panel >= 0)
        panels_[panel].mark(index, subIndex, flag);
}

std::int32_t SibrantEditor::heightOf(const Form_KGL& form) const
{
    const Entry* e = findEntry(&form);
    return e ? e->rect.bottom - e->rect.top : 0;
}

void SibrantEditor::showPanel(Form_KGL& form, bool active, bool relayout)
{
    if (findEntry(&form)) {
        enterBusy();
        form.setActive(active);
        formChanged(&form);
        leaveBusy();
    }
    if (relayout)
        contentChanged(&form);
}

void SibrantEditor::stackForms(Form_KGL* from)
{
    if (!open_) {
        FormManager_KGL::stackForms(from);
        return;
    }
    Form_KGL* const* list = isCollapsed() ? collapsedList_.data() : fullList_.data();
    const std::size_t count = isCollapsed() ? collapsedList_.size() : fullList_.size();
    std::int32_t y = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Form_KGL* form = list[i];
        if (!form || !form->isActive() || !findEntry(form))
            continue;
        setFormPosition(form, Point{0, y});
        form->invalidateAll();
        y += heightOf(*form);
    }
}

void SibrantEditor::applyViews()
{
    if (!open_)
        return;
    // The header, the info panel and the panels of the four groups have no
    // forms yet: each stands for nothing, 0 pixels high, and every group is
    // empty. What is left are the spacers and the closing strip that the
    // views ask for.
    constexpr std::int32_t headerHeight = 0;
    if (isCollapsed()) {
        // Header, info panel (when on) and the strip that closes it.
        showPanel(closingStrip_, getViewFlag(infoPanelView), false);
        for (int i = 0; i < spacerCount; ++i)
            showPanel(spacers_[i], false, i == spacerCount - 1);
        return;
    }

    std::int32_t total = headerHeight;
    // Spacer 1 parts the info panel from the groups.
    const bool info = getViewFlag(infoPanelView);
    showPanel(spacers_[0], info, false);
    if (info)
        total += heightOf(spacers_[0]);

    const bool outputShown = false;
    const bool inputAShown = false;
    const bool inputBShown = false;
    const bool modulationShown = false;
    // A spacer stands only between two groups that show something.
    const bool spacerShown[spacerCount - 1] = {
        outputShown && (inputAShown || inputBShown || modulationShown),
        inputAShown && (inputBShown || modulationShown),
        inputBShown && modulationShown,
    };
    for (int i = 1; i < spacerCount; ++i) {
        showPanel(spacers_[i], spacerShown[i - 1], false);
        if (spacerShown[i - 1])
            total += heightOf(spacers_[i]);
    }

    // Nothing below the header: no strip closes it.
    showPanel(closingStrip_, total != headerHeight, true);
}

bool SibrantEditor::getViewFlag(int flag) const
{
    return flag >= 0 && flag < viewFlagCount && viewFlags_[flag].load(std::memory_order_relaxed);
}

bool SibrantEditor::getGroupFlag(int flag) const
{
    return flag >= 0 && flag < groupFlagCount && groupFlags_[flag].load(std::memory_order_relaxed);
}

bool SibrantEditor::storeViewFlag(ViewFlag flag, bool value)
{
    return viewFlags_[flag].exchange(value, std::memory_order_relaxed) != value;
}

bool SibrantEditor::storeGroupFlag(GroupFlag flag, bool value)
{
    return groupFlags_[flag].exchange(value, std::memory_order_relaxed) != value;
}

void SibrantEditor::setCollapsed(bool collapsed)
{
    collapsed_.store(collapsed, std::memory_order_relaxed);
    applyViews();
}

void SibrantEditor::setInfoPanelVisible(bool visible)
{
    if (storeViewFlag(infoPanelView, visible))
        applyViews();
}

void SibrantEditor::setOutputVisible(bool visible)
{
    storeGroupFlag(outputGroup, visible);
    applyViews();
}

void SibrantEditor::setGroupPatchbayVisible(bool visible)
{
    storeViewFlag(groupPatchbayView, visible);
    applyViews();
}

void SibrantEditor::setMixPanelVisible(bool visible)
{
    if (storeViewFlag(mixPanelView, visible))
        applyViews();
}

void SibrantEditor::setInputAVisible(bool visible)
{
    storeGroupFlag(inputAGroup, visible);
    applyViews();
}

void SibrantEditor::setEffectsPanelVisible(int channel, bool visible)
{
    const bool a = channel == 0;
    if (storeViewFlag(a ? effectsAView : effectsBView, visible))
        applyViews();
    else
        panels_[a ? effectsAPanel : effectsBPanel].requestRefresh();
}

void SibrantEditor::setFileplayerVisible(bool visible)
{
    if (storeViewFlag(filePlayerView, visible))
        applyViews();
}

void SibrantEditor::setInputBVisible(bool visible)
{
    storeGroupFlag(inputBGroup, visible);
    applyViews();
}

void SibrantEditor::setSynthPanelsVisible(bool visible)
{
    storeGroupFlag(synthGroup, visible);
    applyViews();
}

void SibrantEditor::setMorphPanelVisible(bool visible)
{
    if (storeViewFlag(morphPanelView, visible))
        applyViews();
}

void SibrantEditor::setSynthEditorVisible(bool visible)
{
    if (storeViewFlag(synthEditorView, visible))
        applyViews();
}

void SibrantEditor::setKeyboardPanelVisible(bool visible)
{
    if (storeViewFlag(keyboardPanelView, visible))
        applyViews();
}

void SibrantEditor::setLfoPanelVisible(bool visible)
{
    if (storeViewFlag(lfoPanelView, visible))
        applyViews();
}

void SibrantEditor::setAnalogFxPanelVisible(bool visible)
{
    if (storeViewFlag(analogFxPanelView, visible))
        applyViews();
}

void SibrantEditor::setSequencerPanelVisible(bool visible)
{
    if (storeViewFlag(sequencerPanelView, visible))
        applyViews();
}

void SibrantEditor::setWaveSynthView(bool wave, bool apply)
{
    storeViewFlag(waveSynthView, wave);
    if (apply)
        applyViews();
}

void SibrantEditor::setGroupDisplays(bool on, bool apply)
{
    storeViewFlag(groupPatchbayView, on);
    if (apply)
        applyViews();
}

void SibrantEditor::requestSynthFormRefresh()
{
    panels_[synthEditorPanel()].requestRefresh();
}

void SibrantEditor::refreshPresetPanels()
{
    panels_[morphPanel].requestRefresh();
    panels_[waveSynthPanel].requestRefresh();
}

void SibrantEditor::open()
{
    if (open_)
        return;
    ResourceManager_KGL* resources = model_ ? model_->resources : nullptr;
    // The plain forms, hidden until the views show them. A form whose
    // resource cannot be read would be an empty form of the default size.
    const auto addPlainForm = [&](Form_KGL& form, int formId) {
        form.setResourceManager(resources);
        if (form.create(formId))
            appendForm(&form, false);
    };
    for (Form_KGL& spacer : spacers_)
        addPlainForm(spacer, spacerFormId);
    addPlainForm(closingStrip_, closingStripFormId);

    collapsedList_ = {nullptr /* header */, nullptr /* info panel */, &closingStrip_};
    fullList_ = {
        nullptr, nullptr,                                     // header, info panel
        &spacers_[0],
        nullptr, nullptr, nullptr,                            // mix, output, group patch
        &spacers_[1],
        nullptr, nullptr, nullptr,                            // input A, effects A, file player
        &spacers_[2],
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // input B, effects B, morph, osc synth,
                                                              // wave synth, keyboard
        &spacers_[3],
        nullptr, nullptr, nullptr,                            // LFO, analog FX, sequencer
        &closingStrip_,
    };
    open_ = true;

    if (KolmApp* engine = model_ ? model_->getEngine() : nullptr) {
        setSampleRate(engine->getSampleRate());
        setFftSize(engine->getFftSize());
    }
}

void SibrantEditor::setSampleRate(float /*rate*/)
{
    // The spectrum displays of the header, input and output panels follow
    // the rate; nothing to do while they do not exist.
}

void SibrantEditor::setFftSize(int /*size*/)
{
    // Likewise for the FFT size.
}

void SibrantEditor::notifyEngineValue(int /*value*/) {}

void SibrantEditor::setBandCount(int /*count*/)
{
    // The input panels' spectrum displays and the group patch bay follow the
    // band count; they read it from the vocoder core when they are built.
}

void SibrantEditor::setAssignSource(ControlRateModule* source)
{
    assignSource_.store(source, std::memory_order_relaxed);
    for (Panel p : {mixPanel, groupPatchPanel, inputAPanel, inputBPanel, effectsAPanel, effectsBPanel,
                    morphPanel, oscSynthPanel, waveSynthPanel, filePlayerPanel, lfoPanel, analogFxPanel,
                    sequencerPanel})
        panels_[p].requestRefresh();
}

void SibrantEditor::triggerMidiIndicator()
{
    midiIndicator_.store(3, std::memory_order_relaxed);
}

bool SibrantEditor::takeMidiIndicatorTick()
{
    int ticks = midiIndicator_.load(std::memory_order_relaxed);
    while (ticks > 0)
        if (midiIndicator_.compare_exchange_weak(ticks, ticks - 1, std::memory_order_relaxed))
            return true;
    return false;
}
