/*
 * Shows the editor's panels as one column of forms and carries changes from the engine to them.
 * View and group flags hold what should show; their setters store them and call applyViews, which
 * activates forms, adds up their heights and resizes the host. Work asked for off the GUI thread
 * is left as a bit in pending_, with its value in an atomic beside it, and tick carries it out.
 * Parameter notifications are routed by source and index to one panel. open must run first to
 * create the forms: until then flags are stored but nothing is laid out.
 */
#include "forms/Sibrant/SibrantEditor.h"

#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Events/Events_UIA.h"
#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"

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
    // The three ranges must stay unbroken and in this order: notifyParameterChanged tests just
    // their upper ends and subtracts the first value to get the instance, so source 13 is LFO
    // instance 2.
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
    // With the groups on from the start, the output, input A and input B panels show in the first
    // expanded layout even though their optional neighbours are off in the view flags.
    for (auto& flag : groupFlags_)
        flag.store(true, std::memory_order_relaxed);
    // The order must match the Panel values, because getPanel, notifyParameterChanged and
    // requestSynthFormRefresh index this array with them. A panel put in the wrong place would
    // receive another panel's notifications.
    panels_ = {&mixPanel_,      &groupPatchPanel_, &inputAPanel_,    &inputBPanel_,   &effectsAPanel_,
               &effectsBPanel_, &outputPanel_,     &filePlayerPanel_, &morphPanel_,    &oscSynthPanel_,
               &waveSynthPanel_, &keyboardPanel_,  &lfoPanel_,       &analogFxPanel_, &sequencerPanel_};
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

SibrantForm* SibrantEditor::getPanel(int panel)
{
    return (panel >= 0 && panel < panelCount) ? panels_[static_cast<std::size_t>(panel)] : nullptr;
}

// Goes through getPanel, so an index outside the range gives null here as well.
ParameterDirtyTable* SibrantEditor::getDirtyTable(int panel)
{
    SibrantForm* form = getPanel(panel);
    return form ? &form->getParameterMarks() : nullptr;
}

const ParameterDirtyTable* SibrantEditor::getDirtyTable(int panel) const
{
    return (panel >= 0 && panel < panelCount) ? &panels_[static_cast<std::size_t>(panel)]->getParameterMarks()
                                              : nullptr;
}

// Follows the waveSynthView flag alone, whether or not a synth editor is visible at the moment, so
// there is one target for synth notifications even while both are hidden.
SibrantEditor::Panel SibrantEditor::synthEditorPanel() const
{
    return getViewFlag(waveSynthView) ? waveSynthPanel : oscSynthPanel;
}

// Picks the one panel that shows the parameter and leaves the rest to its onParameterChanged. A
// source out of range, a negative index or an index that no panel shows is dropped: panel then
// stays -1. Example: source 17 with index 5 goes to the analog panel as instance 2, and live input
// A with index 14 goes to its effects panel.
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
        // One live input is split over two panels: 10 and 11 belong to the input panel, 12 to 19
        // to the effects panel of the same channel. Other indices leave panel at -1.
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
    // The source is not handed on and both arrive as instance 0, so the index is all the output
    // panel has to tell the two apart.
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
        // The choice is made when the notification comes. If the other editor is shown afterwards,
        // layOutInputBGroup refreshes that one in full, so it does not depend on marks left in
        // this one.
        default: // 0, 2 and 10 on: the synth editor in use, chosen now
            panel = synthEditorPanel();
            break;
        }
        break;
    default:
        // Sources 0 to 10 have cases of their own, so what arrives here starts at firstLfoSource
        // and testing the upper ends in rising order is enough. Source 12 gives LFO instance 1,
        // source 20 gives sequencer instance 1.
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
        panels_[panel]->onParameterChanged(index, subIndex, flag);
}

// A form that open could not create is not in the manager and counts as 0. It therefore adds
// nothing to the window height, and a group made up of such forms gets no spacer.
std::int32_t SibrantEditor::heightOf(const Form_KGL& form) const
{
    if (!findEntry(&form))
        return 0;
    Point size;
    form.getSize(size);
    return size.y;
}

// Switches one form on or off if the manager holds it. A layout passes relayout as true in its
// last call alone, so contentChanged runs once, after every form has its final state. It runs even
// when that last form is not in the manager, since the rest of the column still needs it.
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

// A panel being hidden is not refreshed; it re-reads its controls when a later layout shows it
// again.
void SibrantEditor::showAndRefresh(SibrantForm& panel, bool active)
{
    showPanel(panel, active, false);
    if (active)
        panel.refreshAll();
}

// Once open, the whole column is placed anew from the top, whatever form is passed in, and the
// order comes from the two lists instead of the order in which forms were appended. Inactive or
// left-out forms take no room: with heights 60, 100 and 40 and the second one inactive, the third
// stands at y 60. Before open the lists are not filled, so the base class does the stacking.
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

bool SibrantEditor::isGuiThread() const
{
    return guiThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void SibrantEditor::tick(void* timerEvent)
{
    // The thread that ticks the window is the GUI's.
    runPendingWork();
    // Notes read off this thread show even while the info panel is hidden.
    infoPanel_.showPendingNotes();
    // Comes after the pending work, so the forms tick with the layout and engine values that were
    // just passed on.
    FormManager_KGL::tick(timerEvent);
}

// Returns true when the caller may do the work at once. On another thread it leaves the work's bit
// for the next tick and returns false. Repeated requests merge into one bit, and the value is read
// when the work runs, so of three quick setFftSize calls before a tick the last size is the one
// that counts.
bool SibrantEditor::doNowOrLater(PendingWork work)
{
    if (isGuiThread())
        return true;
    pending_.fetch_or(work, std::memory_order_relaxed);
    return false;
}

void SibrantEditor::runPendingWork()
{
    // Must come before the work below: refreshPresetPanels and applyViews ask doNowOrLater again,
    // and with another thread recorded they would set their bit anew instead of running.
    guiThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Takes every waiting bit in one step. A bit set by another thread while this runs stays for
    // the next tick.
    const std::uint32_t work = pending_.exchange(0, std::memory_order_relaxed);
    if (work & sampleRateWork)
        passSampleRate(pendingRate_.load(std::memory_order_relaxed));
    if (work & fftSizeWork)
        passFftSize(pendingFftSize_.load(std::memory_order_relaxed));
    if (work & assignSourceWork)
        passAssignSource();
    if (work & groupDisplaysWork)
        passGroupDisplays();
    if (work & curvesWork)
        outputPanel_.curvesReplaced();
    if (work & bandCountWork)
        passBandCount(pendingBandCount_.load(std::memory_order_relaxed));
    if (work & presetPanelsWork)
        refreshPresetPanels();
    // The layout goes last because it refreshes the panels it shows, which by then have the new
    // sample rate, FFT size, group mode and band count.
    if (work & relayoutWork)
        applyViews();
}

// Without a model or a container there is no host window to size, and the call does nothing.
void SibrantEditor::resizeHost(bool noticeOnly, std::int32_t height)
{
    KolmProductImpl* container = model_ ? model_->container : nullptr;
    if (!container)
        return;
    // The editor is as wide as the strip that closes it.
    Point strip;
    closingStrip_.getSize(strip);
    container->resizeEditor(noticeOnly, height, strip.x);
}

// The open_ test stands first, so a flag set before open leaves no layout bit behind; the flag
// itself is kept and counts in the first layout afterwards. On another thread the layout waits for
// the next tick.
void SibrantEditor::applyViews()
{
    if (!open_ || !doNowOrLater(relayoutWork))
        return;
    layOutViews();
}

void SibrantEditor::layOutViews()
{
    // The host is told before any form changes, with 0 as a height that carries no meaning yet.
    // The real height follows in the last resizeHost call of either branch.
    resizeHost(true, 0);
    showAndRefresh(header_, true);
    std::int32_t height = heightOf(header_);
    const bool info = getViewFlag(infoPanelView);
    const Point infoSize = [&] {
        Point p;
        infoPanel_.getSize(p);
        return p;
    }();

    // Collapsed, the column is the header alone, or header, info panel and closing strip. The info
    // panel gets its lower height before heightOf reads it, so the total already fits the new
    // size.
    if (isCollapsed()) {
        if (info) {
            if (infoSize.y != infoCollapsedHeight)
                infoPanel_.setSize(Point{infoSize.x, infoCollapsedHeight});
            showPanel(infoPanel_, true, false);
            showPanel(closingStrip_, true, false);
            header_.setControlVisible(HeaderForm::connectorLabel, true);
            infoPanel_.setLowerCapVisible(false);
            height += heightOf(infoPanel_) + heightOf(closingStrip_);
        } else {
            showPanel(infoPanel_, false, false);
            showPanel(closingStrip_, false, false);
            header_.setControlVisible(HeaderForm::connectorLabel, false);
        }
        // The panels are switched off but their view flags are left alone, so expanding the editor
        // again brings back the same selection.
        for (SibrantForm* panel : panels_)
            showPanel(*panel, false, false);
        // The last spacer's call carries the relayout for the whole collapsed branch, so it has to
        // stay the final showPanel here.
        for (int i = 0; i < spacerCount; ++i)
            showPanel(spacers_[i], false, i == spacerCount - 1);
        resizeHost(false, height);
        return;
    }

    if (info) {
        // The form is switched off while its size changes and switched on again afterwards; its
        // height is read once the full size is set.
        showPanel(infoPanel_, false, false);
        if (infoSize.y != infoFullHeight)
            infoPanel_.setSize(Point{infoSize.x, infoFullHeight});
        showPanel(infoPanel_, true, false);
        infoPanel_.setLowerCapVisible(true);
        showPanel(spacers_[0], true, false);
        height += heightOf(infoPanel_) + heightOf(spacers_[0]);
    } else {
        showPanel(infoPanel_, false, false);
        showPanel(spacers_[0], false, false);
    }

    // Each call sets up one group and returns the height of what it shows, 0 when nothing does.
    // The spacers and the total below rest on these four numbers.
    const std::int32_t output = layOutOutputGroup();
    const std::int32_t inputA = layOutInputAGroup();
    const std::int32_t inputB = layOutInputBGroup();
    const std::int32_t modulation = layOutModulationGroup();
    height += output + inputA + inputB + modulation;

    // A spacer stands only between two groups that show something.
    const bool spacerShown[spacerCount - 1] = {
        output > 0 && (inputA > 0 || inputB > 0 || modulation > 0),
        inputA > 0 && (inputB > 0 || modulation > 0),
        inputB > 0 && modulation > 0,
    };
    // spacers_[0] went with the info panel above, so spacers_[i] takes entry i - 1. Example:
    // output 300, both inputs 0 and modulation 200 switch on the first entry alone, so the two
    // groups are parted by one spacer and not by three.
    for (int i = 1; i < spacerCount; ++i) {
        showPanel(spacers_[i], spacerShown[i - 1], false);
        if (spacerShown[i - 1])
            height += heightOf(spacers_[i]);
    }

    // Nothing below the header: no rail leads down and no strip closes it.
    const bool below = height != heightOf(header_);
    header_.setControlVisible(HeaderForm::connectorLabel, below);
    // The last showPanel of the expanded layout, so it carries the relayout. The strip's own
    // height is added after below is settled, or it would count as content itself.
    showPanel(closingStrip_, below, true);
    if (below)
        height += heightOf(closingStrip_);
    resizeHost(false, height);
}

// The mix panel follows its own view flag and not the output group's. With the group off and the
// mix panel on, the returned height is the mix panel's, and the spacer logic still sees a group
// that shows something.
std::int32_t SibrantEditor::layOutOutputGroup()
{
    std::int32_t height = 0;
    const bool mix = getViewFlag(mixPanelView);
    showAndRefresh(mixPanel_, mix);
    if (mix)
        height += heightOf(mixPanel_);
    if (!getGroupFlag(outputGroup)) {
        showPanel(outputPanel_, false, false);
        showPanel(groupPatchPanel_, false, false);
        return height;
    }
    showAndRefresh(outputPanel_, true);
    // The output panel's displays start at once, not a tick later.
    TimerEvent tick{};
    outputPanel_.handleMessage(EventNumber_UIA::timer, &tick);
    height += heightOf(outputPanel_);
    constexpr std::uint32_t outputLowerCap = 10;
    constexpr std::uint32_t patchLowerCap = 5;
    // The output panel's lower cap shows just when no patch panel stands beneath it, so the two
    // read as one block. Both branches set it, since a control keeps its state from the layout
    // before.
    if (getViewFlag(groupPatchbayView)) {
        outputPanel_.setControlVisible(outputLowerCap, false);
        groupPatchPanel_.setControlVisible(patchLowerCap, false);
        showAndRefresh(groupPatchPanel_, true);
        height += heightOf(groupPatchPanel_);
    } else {
        showPanel(groupPatchPanel_, false, false);
        groupPatchPanel_.setControlVisible(patchLowerCap, true);
        outputPanel_.setControlVisible(outputLowerCap, true);
    }
    return height;
}

std::int32_t SibrantEditor::layOutInputAGroup()
{
    if (!getGroupFlag(inputAGroup)) {
        showPanel(inputAPanel_, false, false);
        showPanel(effectsAPanel_, false, false);
        showPanel(filePlayerPanel_, false, false);
        return 0;
    }
    // These are control ids within each panel's own form, so the same number can mean different
    // controls in different panels.
    constexpr std::uint32_t inputLowerCap = 7;
    constexpr std::uint32_t effectsLowerCap = 3;
    constexpr std::uint32_t filePlayerLowerCap = 9;
    const bool effects = getViewFlag(effectsAView);
    const bool filePlayer = getViewFlag(filePlayerView);
    showAndRefresh(inputAPanel_, true);
    // Within the group a lower cap belongs to the last visible panel. With effects and file player
    // both on, the input and effects caps are off and the file player's is on; with both off, the
    // input panel closes the group itself.
    inputAPanel_.setControlVisible(inputLowerCap, !(effects || filePlayer));
    std::int32_t height = heightOf(inputAPanel_);
    showAndRefresh(effectsAPanel_, effects);
    if (effects) {
        effectsAPanel_.setControlVisible(effectsLowerCap, !filePlayer);
        height += heightOf(effectsAPanel_);
    }
    showAndRefresh(filePlayerPanel_, filePlayer);
    if (filePlayer) {
        filePlayerPanel_.setControlVisible(filePlayerLowerCap, true);
        height += heightOf(filePlayerPanel_);
    }
    return height;
}

std::int32_t SibrantEditor::layOutInputBGroup()
{
    SibrantForm* synthPanels[] = {&morphPanel_, &waveSynthPanel_, &oscSynthPanel_, &keyboardPanel_};
    if (!getGroupFlag(inputBGroup)) {
        showPanel(inputBPanel_, false, false);
        showPanel(effectsBPanel_, false, false);
        for (SibrantForm* panel : synthPanels)
            showPanel(*panel, false, false);
        return 0;
    }
    constexpr std::uint32_t inputLowerCap = 7;
    constexpr std::uint32_t effectsLowerCap = 3;
    constexpr std::uint32_t morphLowerCap = 3;
    constexpr std::uint32_t waveSynthLowerCap = 6;
    constexpr std::uint32_t oscSynthLowerCap = 69;
    constexpr std::uint32_t keyboardLowerCap = 8;
    const bool effects = getViewFlag(effectsBView);
    // The synth panels need their group flag, a model and an input B that is set to the synth.
    // This is read once per layout, so all the panels below are decided from the same answer even
    // if the input changes meanwhile.
    const bool synthShown = getGroupFlag(synthGroup) && model_ && model_->inputBIsSynth.load();
    const bool morph = synthShown && getViewFlag(morphPanelView);
    const bool synthEditor = synthShown && getViewFlag(synthEditorView);
    const bool keyboard = synthShown && getViewFlag(keyboardPanelView);

    showAndRefresh(inputBPanel_, true);
    // The three synth conditions already include synthShown. A synth view flag that is on while
    // input B is not the synth therefore cannot take the cap away from the input panel.
    inputBPanel_.setControlVisible(inputLowerCap, !(effects || morph || synthEditor || keyboard));
    std::int32_t height = heightOf(inputBPanel_);
    showAndRefresh(effectsBPanel_, effects);
    if (effects) {
        effectsBPanel_.setControlVisible(effectsLowerCap, !(morph || synthEditor || keyboard));
        height += heightOf(effectsBPanel_);
    }
    if (!synthShown) {
        for (SibrantForm* panel : synthPanels)
            showPanel(*panel, false, false);
        return height;
    }
    showAndRefresh(morphPanel_, morph);
    if (morph) {
        morphPanel_.setControlVisible(morphLowerCap, !(synthEditor || keyboard));
        height += heightOf(morphPanel_);
    }
    const bool wave = getViewFlag(waveSynthView);
    // The two synth editors share one place in the column. The one not in use is switched off
    // whatever the flags say, so both never stand there together; the casts give the two types a
    // common base for the choice.
    SibrantForm& shown = wave ? static_cast<SibrantForm&>(waveSynthPanel_) : oscSynthPanel_;
    SibrantForm& hidden = wave ? static_cast<SibrantForm&>(oscSynthPanel_) : waveSynthPanel_;
    showPanel(hidden, false, false);
    showAndRefresh(shown, synthEditor);
    if (synthEditor) {
        // The cap has a different control id in each editor, so the id must be chosen by the same
        // wave value as the panel.
        shown.setControlVisible(wave ? waveSynthLowerCap : oscSynthLowerCap, !keyboard);
        height += heightOf(shown);
    }
    showAndRefresh(keyboardPanel_, keyboard);
    if (keyboard) {
        keyboardPanel_.setControlVisible(keyboardLowerCap, true);
        height += heightOf(keyboardPanel_);
    }
    return height;
}

// This group has no group flag; three view flags decide it. The first visible panel has its upper
// cap on and the last its lower one. With the LFO panel off and the other two on, the analog panel
// shows its upper cap, the sequencer panel its lower cap, and the edge between them shows neither.
std::int32_t SibrantEditor::layOutModulationGroup()
{
    constexpr std::uint32_t lfoUpperCap = 39;
    constexpr std::uint32_t lfoLowerCap = 24;
    constexpr std::uint32_t analogUpperCap = 36;
    constexpr std::uint32_t analogLowerCap = 37;
    constexpr std::uint32_t sequencerUpperCap = 37;
    constexpr std::uint32_t sequencerLowerCap = 4;
    const bool lfo = getViewFlag(lfoPanelView);
    const bool analog = getViewFlag(analogFxPanelView);
    const bool sequencer = getViewFlag(sequencerPanelView);
    std::int32_t height = 0;
    showAndRefresh(lfoPanel_, lfo);
    if (lfo) {
        lfoPanel_.setControlVisible(lfoUpperCap, true);
        lfoPanel_.setControlVisible(lfoLowerCap, !(analog || sequencer));
        height += heightOf(lfoPanel_);
    }
    showAndRefresh(analogFxPanel_, analog);
    if (analog) {
        analogFxPanel_.setControlVisible(analogUpperCap, !lfo);
        analogFxPanel_.setControlVisible(analogLowerCap, !sequencer);
        height += heightOf(analogFxPanel_);
    }
    showAndRefresh(sequencerPanel_, sequencer);
    if (sequencer) {
        sequencerPanel_.setControlVisible(sequencerUpperCap, !(lfo || analog));
        sequencerPanel_.setControlVisible(sequencerLowerCap, true);
        height += heightOf(sequencerPanel_);
    }
    return height;
}

// A flag number out of range reads as off, as it does in getGroupFlag.
bool SibrantEditor::getViewFlag(int flag) const
{
    return flag >= 0 && flag < viewFlagCount && viewFlags_[flag].load(std::memory_order_relaxed);
}

bool SibrantEditor::getGroupFlag(int flag) const
{
    return flag >= 0 && flag < groupFlagCount && groupFlags_[flag].load(std::memory_order_relaxed);
}

// Stores the value and tells whether it changed, in one atomic step, so a setter can skip the
// layout when nothing did.
bool SibrantEditor::storeViewFlag(ViewFlag flag, bool value)
{
    return viewFlags_[flag].exchange(value, std::memory_order_relaxed) != value;
}

bool SibrantEditor::storeGroupFlag(GroupFlag flag, bool value)
{
    return groupFlags_[flag].exchange(value, std::memory_order_relaxed) != value;
}
// Lays out even when the value is the same as before, unlike the setters that test storeViewFlag
// first.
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

// Channel 0 is A and any other value is B. When the flag changes, the layout refreshes a panel
// that becomes visible; when it does not, no layout runs, so the panel is asked to refresh by
// itself.
void SibrantEditor::setEffectsPanelVisible(int channel, bool visible)
{
    const bool a = channel == 0;
    if (storeViewFlag(a ? effectsAView : effectsBView, visible))
        applyViews();
    else
        (a ? effectsAPanel_ : effectsBPanel_).requestRefresh();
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
    // The result is not tested because the synth panels also depend on the model's inputBIsSynth,
    // which can change while this flag stays the same.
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

// With apply false the flag is stored without a layout, so a caller can set several flags and lay
// out once at the end.
void SibrantEditor::setWaveSynthView(bool wave, bool apply)
{
    storeViewFlag(waveSynthView, wave);
    if (apply)
        applyViews();
}

// Group mode and layout are separate steps with separate bits. passGroupDisplays reads the flag
// when it runs, so a delayed pass uses the latest value. With apply false the input panels still
// change mode, while the patch panel waits for the next layout.
void SibrantEditor::setGroupDisplays(bool on, bool apply)
{
    storeViewFlag(groupPatchbayView, on);
    // The input panels show groups or bands; they re-read their controls.
    if (doNowOrLater(groupDisplaysWork))
        passGroupDisplays();
    if (apply)
        applyViews();
}

void SibrantEditor::requestSynthFormRefresh()
{
    panels_[synthEditorPanel()]->requestRefresh();
}

// Also called from runPendingWork, where the thread test passes because the tick has just recorded
// its own thread.
void SibrantEditor::refreshPresetPanels()
{
    if (!doNowOrLater(presetPanelsWork))
        return;
    header_.refreshAll();
    morphPanel_.refreshAll();
    waveSynthPanel_.refreshAll();
}

// Creates the forms once; a second call does nothing. Panels are appended inactive, and it takes
// an applyViews call afterwards to show the ones whose flags are on.
void SibrantEditor::open()
{
    if (open_)
        return;
    // The thread that builds the editor is the GUI's until a tick says
    // otherwise.
    guiThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ResourceManager_KGL* resources = model_ ? model_->resources : nullptr;
    Form_KGL* const everyForm[] = {
        &header_,         &outputPanel_,  &infoPanel_,     &mixPanel_,      &groupPatchPanel_, &inputAPanel_,
        &inputBPanel_,    &filePlayerPanel_, &morphPanel_, &oscSynthPanel_, &keyboardPanel_,   &effectsAPanel_,
        &effectsBPanel_,  &waveSynthPanel_, &lfoPanel_,    &analogFxPanel_, &sequencerPanel_,  &spacers_[0],
        &spacers_[1],     &spacers_[2],   &spacers_[3],    &closingStrip_};
    // Every form gets the resource manager before the first create, which needs it to read the
    // form's resource.
    for (Form_KGL* form : everyForm)
        form->setResourceManager(resources);

    // A form whose resource cannot be read is left out: it would stand as
    // an empty form of the default size.
    const auto createAndAppend = [this](Form_KGL& form, std::int32_t formId, bool active) {
        if (form.create(formId) && form.isAttached())
            appendForm(&form, active);
    };
    header_.setModel(model_);
    header_.setMixer(model_ ? model_->mixer : nullptr);
    createAndAppend(header_, 0, true);
    createAndAppend(infoPanel_, 0, false);

    // Every bound control writes into the header's help line.
    for (SibrantForm* panel : panels_)
        panel->setHelpLine(header_.getNameLabel(), header_.getValueLabel(), header_.getHelpLabel(),
                           header_.getMidiLabel());
    // The signal path's panels get their engine objects and channels first.
    handOverEngineObjects();
    SibrantForm* const appendOrder[] = {&mixPanel_,       &outputPanel_,    &groupPatchPanel_, &inputAPanel_,
                                        &effectsAPanel_,  &filePlayerPanel_, &inputBPanel_,    &effectsBPanel_,
                                        &morphPanel_,     &oscSynthPanel_,  &waveSynthPanel_,  &keyboardPanel_,
                                        &lfoPanel_,       &analogFxPanel_,  &sequencerPanel_};
    for (SibrantForm* panel : appendOrder) {
        panel->setModel(model_);
        createAndAppend(*panel, 0, false);
    }
    for (Form_KGL& spacer : spacers_)
        createAndAppend(spacer, spacerFormId, false);
    createAndAppend(closingStrip_, closingStripFormId, false);

    // stackForms walks these lists, so their order is the order on screen. In the full list each
    // spacer must stand ahead of the group that layOutViews counts it for: spacers_[1] before
    // input A, spacers_[2] before input B, spacers_[3] before modulation. A form that could not be
    // created may stay listed, as stackForms passes over it.
    collapsedList_ = {&header_, &infoPanel_, &closingStrip_};
    fullList_ = {
        &header_,        &infoPanel_,     &spacers_[0],   &mixPanel_,       &outputPanel_,    &groupPatchPanel_,
        &spacers_[1],    &inputAPanel_,   &effectsAPanel_, &filePlayerPanel_, &spacers_[2],   &inputBPanel_,
        &effectsBPanel_, &morphPanel_,    &oscSynthPanel_, &waveSynthPanel_, &keyboardPanel_, &spacers_[3],
        &lfoPanel_,      &analogFxPanel_, &sequencerPanel_, &closingStrip_,
    };
    // Set before the calls below: setSampleRate and setFftSize return at once while the editor is
    // not open, and the first values would be lost.
    open_ = true;

    if (KolmApp* engine = model_ ? model_->getEngine() : nullptr) {
        setSampleRate(engine->getSampleRate());
        setFftSize(engine->getFftSize());
    }
}

void SibrantEditor::setSampleRate(float rate)
{
    if (!open_)
        return;
    // The rate is kept as well as passed, because a call from another thread ends here and
    // runPendingWork reads it back on the next tick.
    pendingRate_.store(rate, std::memory_order_relaxed);
    if (doNowOrLater(sampleRateWork))
        passSampleRate(rate);
}

void SibrantEditor::passSampleRate(float rate)
{
    // The casts give the braced list a single element type; without them the compiler cannot
    // deduce one from different form classes.
    for (SibrantForm* panel : {static_cast<SibrantForm*>(&header_), static_cast<SibrantForm*>(&inputAPanel_),
                               static_cast<SibrantForm*>(&inputBPanel_), static_cast<SibrantForm*>(&outputPanel_)})
        panel->setSampleRate(rate);
}

void SibrantEditor::setFftSize(int size)
{
    if (!open_)
        return;
    pendingFftSize_.store(size, std::memory_order_relaxed);
    if (doNowOrLater(fftSizeWork))
        passFftSize(size);
}

void SibrantEditor::passFftSize(int size)
{
    for (SibrantForm* panel : {static_cast<SibrantForm*>(&header_), static_cast<SibrantForm*>(&inputAPanel_),
                               static_cast<SibrantForm*>(&inputBPanel_), static_cast<SibrantForm*>(&outputPanel_)})
        panel->setFftSize(size);
}

void SibrantEditor::notifyEngineValue(int /*value*/) {}

// Unlike the sample rate and FFT size, the count is taken before open as well.
void SibrantEditor::setBandCount(int count)
{
    pendingBandCount_.store(count, std::memory_order_relaxed);
    if (doNowOrLater(bandCountWork))
        passBandCount(count);
}

void SibrantEditor::passBandCount(int count)
{
    inputAPanel_.setGroupCount(count);
    inputBPanel_.setGroupCount(count);
    groupPatchPanel_.setGroupCount(count);
}

// Runs within open before these panels are created, so each has its engine objects and channel by
// then. Without a model every pointer handed over is null.
void SibrantEditor::handOverEngineObjects()
{
    SibrantApp* m = model_;
    mixPanel_.setMixer(m ? m->mixer : nullptr);
    outputPanel_.setVocoder(m ? m->vocoder : nullptr);
    outputPanel_.setCurves(&curves_);
    groupPatchPanel_.setVocoder(m ? m->vocoder : nullptr);
    inputAPanel_.setChannel(0);
    inputAPanel_.setLiveInput(m ? m->liveInputA : nullptr);
    inputBPanel_.setChannel(1);
    inputBPanel_.setLiveInput(m ? m->liveInputB : nullptr);
    effectsAPanel_.setChannel(0);
    effectsAPanel_.setVocoder(m ? m->vocoder : nullptr);
    effectsAPanel_.setLiveInput(m ? m->liveInputA : nullptr);
    effectsBPanel_.setChannel(1);
    effectsBPanel_.setVocoder(m ? m->vocoder : nullptr);
    effectsBPanel_.setLiveInput(m ? m->liveInputB : nullptr);
    filePlayerPanel_.setTape(m ? m->tape : nullptr);
    // Sources 6 to 9: the envelope followers and the detectors of A and B.
    const auto source = [m](int i) { return m ? m->sources[i] : nullptr; };
    // These indexes into sources are not the notification source numbers: the step sequencers are
    // 4 and 5 here but 19 and 20 there. A dynamic_cast gives null both for an empty slot and for a
    // module of another type, so a panel gets either the type it expects or null.
    analogFxPanel_.setModules(dynamic_cast<EnvelopeFollowerModule*>(source(6)),
                              dynamic_cast<EnvelopeFollowerModule*>(source(7)),
                              dynamic_cast<VoxDetectorModule*>(source(8)),
                              dynamic_cast<VoxDetectorModule*>(source(9)));
    // The synthesizer to its morph panel and its two editor panels.
    SibrantSynthesizer* synth = m ? m->synth : nullptr;
    morphPanel_.setSynth(synth);
    morphPanel_.setSynthEditor(&oscSynthPanel_);
    oscSynthPanel_.setUnit(synth);
    waveSynthPanel_.setUnit(synth);
    // Sources 0 to 3 the LFOs, 4 and 5 the step sequencers.
    lfoPanel_.setModules({dynamic_cast<LFOModule*>(source(0)), dynamic_cast<LFOModule*>(source(1)),
                          dynamic_cast<LFOModule*>(source(2)), dynamic_cast<LFOModule*>(source(3))});
    sequencerPanel_.setModules(dynamic_cast<StepSequencerModule*>(source(4)),
                               dynamic_cast<StepSequencerModule*>(source(5)));
    keyboardPanel_.setSynthesizer(m ? m->synth : nullptr);
}

// The pointer may be used on a later tick, so the module has to live until then. If several are
// set before that tick, the last one is passed.
void SibrantEditor::setAssignSource(ControlRateModule* source)
{
    assignSource_.store(source, std::memory_order_relaxed);
    if (doNowOrLater(assignSourceWork))
        passAssignSource();
}

void SibrantEditor::passGroupDisplays()
{
    const bool on = getViewFlag(groupPatchbayView);
    inputAPanel_.setGroupMode(on);
    inputBPanel_.setGroupMode(on);
}

void SibrantEditor::passAssignSource()
{
    ControlRateModule* source = assignSource_.load(std::memory_order_relaxed);
    SibrantForm* const assigning[] = {&mixPanel_,      &groupPatchPanel_, &inputAPanel_,   &inputBPanel_,
                                      &effectsAPanel_, &effectsBPanel_,   &morphPanel_,    &oscSynthPanel_,
                                      &waveSynthPanel_, &filePlayerPanel_};
    // The source is set before the panel hears of the change, so onAssignModeChanged already finds
    // the new one in place.
    for (SibrantForm* panel : assigning) {
        panel->setAssignSource(source);
        panel->onAssignModeChanged();
    }
    // The panels that hold the modulation sources are not given the pointer; they re-read all
    // their controls instead.
    SibrantForm* const sources[] = {&lfoPanel_, &analogFxPanel_, &sequencerPanel_};
    for (SibrantForm* panel : sources)
        panel->refreshAll();
}

void SibrantEditor::triggerMidiIndicator()
{
    header_.triggerMidiIndicator();
}
