#include "forms/Sibrant/SibrantSampForm.h"

#include <memory>

#include "Controls/LabelControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Files/FileName_GP.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantSynthesizer.h"
#include "controls/QDPlaceholder.h"
#include "controls/QDSwitch.h"
#include "controls/QDWave.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

using DepthBar = SynthEditorForm::DepthBar;
using Curve = SynthEditorForm::Curve;

// The switches are made in this order (table slots).
constexpr int switchCreationOrder[] = {
    SibrantSampForm::loopBackwardsSwitch,  SibrantSampForm::loopForwardsSwitch,
    SibrantSampForm::loopAlternatingSwitch, SibrantSampForm::loopOffSwitch,
    SibrantSampForm::loadSampleSwitch,     SibrantSampForm::loopInReleaseSwitch,
    SibrantSampForm::startInLoopSwitch};

// The loop-mode group in the order its switches are cleared, and the value
// of parameter 53 each one stands for (thirds as the float nearest them).
struct LoopMode
{
    std::uint32_t id;
    float value;
};
constexpr LoopMode loopModes[] = {{25, 0.6666667f}, {26, 0.33333334f}, {29, 1.0f}, {30, 0.0f}};

// The knobs are made in this order of their ids.
constexpr std::uint32_t creationOrder[] = {24, 23,  22, 11,  17, 106, 36, 28,  13, 149, 148, 12, 3,  118, 5,
                                           121, 20, 87, 125, 115, 88, 89, 94, 97, 21,  129, 46, 45, 58,  19};

// Only the sample's transposition moves in semitones.
constexpr std::int32_t semitoneLocals[] = {51};

} // namespace

// Local index, control id, depth bar, the curve a change redraws. Locals 39
// and 40 sit on controls 94 and 97 here, the other way round from the
// oscillator synth panel.
const SynthEditorForm::Knob SibrantSampForm::knobTable[30] = {
    {2, 36, DepthBar::standard, Curve::none},       // velocity sensitivity of the envelope
    {10, 106, DepthBar::standard, Curve::none},     // synth output volume
    {24, 28, DepthBar::standard, Curve::none},      // amplitude envelope: gate or envelope
    {25, 13, DepthBar::standard, Curve::envelope},  // envelope attack
    {26, 149, DepthBar::standard, Curve::envelope}, // envelope decay
    {27, 148, DepthBar::left, Curve::envelope},     // envelope sustain
    {28, 12, DepthBar::top, Curve::envelope},       // envelope release
    {29, 3, DepthBar::top, Curve::filter},          // filter type
    {30, 118, DepthBar::standard, Curve::filter},   // filter steepness (poles)
    {31, 5, DepthBar::standard, Curve::filter},     // filter cutoff
    {32, 121, DepthBar::left, Curve::filter},       // filter resonance
    {33, 20, DepthBar::standard, Curve::none},      // envelope to cutoff
    {34, 87, DepthBar::standard, Curve::none},      // LFO rate
    {35, 125, DepthBar::standard, Curve::none},     // LFO waveform
    {36, 115, DepthBar::standard, Curve::none},     // LFO decay
    {37, 88, DepthBar::standard, Curve::none},      // LFO depth to pitch
    {38, 89, DepthBar::standard, Curve::none},      // LFO depth to sample start
    {39, 94, DepthBar::standard, Curve::none},      // LFO depth to speed
    {40, 97, DepthBar::standard, Curve::none},      // LFO depth to loop length
    {43, 21, DepthBar::standard, Curve::none},      // wave shaper
    {44, 129, DepthBar::standard, Curve::none},     // chorus mix
    {45, 46, DepthBar::standard, Curve::none},      // chorus delay
    {46, 45, DepthBar::standard, Curve::none},      // chorus rate
    {47, 58, DepthBar::standard, Curve::none},      // chorus feedback
    {48, 19, DepthBar::standard, Curve::none},      // chorus depth
    {49, 11, DepthBar::standard, Curve::none},      // sample start
    {51, 24, DepthBar::standard, Curve::none},      // sample transposition
    {52, 23, DepthBar::standard, Curve::none},      // sample playback speed
    {54, 17, DepthBar::standard, Curve::none},      // loop start
    {55, 22, DepthBar::standard, Curve::none},      // loop length
};

// The filter and the envelope, both filled.
const SynthEditorForm::CurveDisplay SibrantSampForm::curveTable[2] = {
    {16, Curve::filter, true},
    {18, Curve::envelope, true},
};

SibrantSampForm::SibrantSampForm()
    : SynthEditorForm(Description{formId, lowerCapId, knobTable, creationOrder, curveTable, semitoneLocals, true})
{
}

SibrantSampForm::~SibrantSampForm() = default;

QDSwitch* SibrantSampForm::getSwitch(int slot) const
{
    return PanelTables::at(switchControls, slot);
}

bool SibrantSampForm::create(std::int32_t)
{
    forgetControls();
    switchControls.fill(nullptr);
    waveDisplay = nullptr;
    sampleName = nullptr;
    if (!build(formId))
        return false;
    for (int slot : switchCreationOrder)
        switchControls[static_cast<std::size_t>(slot)] =
            QDSwitch::create(this, switches[slot].id, switches[slot].name, switches[slot].help);
    makeCurveDisplays();
    auto display = std::make_unique<QDWave>();
    display->setRegionMode(true);
    if (QDPlaceholder::takePlace(*this, waveDisplayId, display.get()))
        waveDisplay = display.release();
    makeKnobs();
    // The sample name button stays the form's own switch.
    if (Control_KGL* button = getControl(sampleListId))
        button->addListener(this);
    sampleName = dynamic_cast<LabelControl_KGL*>(getControl(sampleNameId));
    return true;
}

std::uint32_t SibrantSampForm::loopModeSwitchOf(float loopMode)
{
    const double v = static_cast<double>(ModulatedKnob::shownValue(loopMode)) * 3.0;
    if (v < 1.0)
        return switches[loopOffSwitch].id;
    if (v < 2.0)
        return switches[loopForwardsSwitch].id;
    if (v < 3.0)
        return switches[loopBackwardsSwitch].id;
    return switches[loopAlternatingSwitch].id;
}

void SibrantSampForm::showLoopMode(std::uint32_t id)
{
    for (const LoopMode& mode : loopModes)
        if (auto* s = dynamic_cast<SwitchControl_KGL*>(getControl(mode.id)))
            s->setState(0);
    if (auto* s = dynamic_cast<SwitchControl_KGL*>(getControl(id)))
        s->setState(1);
}

void SibrantSampForm::setSampleName(const char* text)
{
    if (sampleName)
        sampleName->setText(text);
}

void SibrantSampForm::rereadSampleView()
{
    if (!waveDisplay || !unit)
        return;
    const Rect& r = waveDisplay->getRect();
    const std::int32_t columns = waveDisplay->getColumnCount();
    if (columns > 0 && r.bottom > r.top)
        unit->getSampleOverview(waveDisplay->getColumnTops(), waveDisplay->getColumnBottoms(), columns,
                                r.bottom - r.top);
    waveDisplay->invalidate(0);
}

void SibrantSampForm::popUpSamples()
{
    if (!getControl(sampleListId) || !model)
        return;
    const Point corner = screenCornerOf(sampleListId);
    FileName_GP chosen;
    if (!model->popupSampleList(&chosen, &corner))
        return;
    unit->loadSample(chosen);
    rereadSampleView();
    // The name without folder and extension.
    setSampleName(chosen.getName().c_str());
}

void SibrantSampForm::chooseSample()
{
    FileName_GP file;
    if (model && model->chooseAudioFile(&file, false)) {
        const int code = unit->loadSample(file);
        if (code != 0)
            model->showFileError(file, code);
    }
    rereadSampleView();
    if (unit->getSampleFile().getName().empty()) {
        setSampleName("");
    } else {
        char text[SibrantSynthesizer::sampleNameCapacity] = {};
        unit->getSampleName(text);
        setSampleName(text);
    }
}

bool SibrantSampForm::onOwnControl(std::uint32_t controlId, void*)
{
    const auto on = [this](std::uint32_t id) {
        const auto* s = dynamic_cast<const SwitchControl_KGL*>(getControl(id));
        return s && s->getValue() > 0 ? 1.0f : 0.0f;
    };
    for (const LoopMode& mode : loopModes)
        if (mode.id == controlId) {
            unit->setParameter(loopModeLocal, mode.value);
            showLoopMode(controlId);
            return true;
        }
    switch (controlId) {
    case sampleListId: // whether or not a sample was chosen
        popUpSamples();
        return true;
    case switches[loopInReleaseSwitch].id:
        unit->setParameter(loopInReleaseLocal, on(controlId));
        return true;
    case switches[startInLoopSwitch].id:
        unit->setParameter(startInLoopLocal, on(controlId));
        return true;
    case switches[loadSampleSwitch].id:
        chooseSample();
        return true;
    default:
        return false;
    }
}

bool SibrantSampForm::handleMessage(std::uint32_t message, void* data)
{
    if (message == EventNumber_UIA::timer) {
        rereadOnTick();
        if (unit && waveDisplay) {
            float regionEnd = 0.0f, regionStart = 0.0f, position = 0.0f, start = 0.0f;
            bool inLoop = false, played = false, forward = false, loopInRelease = false;
            unit->getSampleRegion(&regionEnd, &regionStart, &position, &inLoop, &played, &forward, &loopInRelease,
                                  &start);
            // The region is drawn from the play position: once a note has
            // played, the region first, then the position.
            const auto region = [&] {
                waveDisplay->setRegion(regionStart, regionEnd, inLoop, played, forward, loopInRelease, start);
            };
            if (played)
                region();
            waveDisplay->setPlayPosition(position);
            if (!played)
                region();
        }
        updateCurve(Curve::envelope);
        updateCurve(Curve::filter);
    }
    return Form_KGL::handleMessage(message, data);
}

void SibrantSampForm::refreshAll()
{
    if (!isAttached() || !unit)
        return;
    if (waveDisplay) {
        const int error = unit->getSampleError();
        waveDisplay->setLoadResult(error, error == 0 ? unit->getSampleFile() : unit->getMissingSampleFile());
    }
    char text[SibrantSynthesizer::sampleNameCapacity] = {};
    unit->getSampleName(text);
    setSampleName(text);
    showLoopMode(loopModeSwitchOf(unit->getParameter(loopModeLocal)));
    const auto state = [this](std::int32_t local) { return unit->getParameter(local) >= 0.5f ? 1u : 0u; };
    if (QDSwitch* s = switchControls[startInLoopSwitch])
        s->setState(state(startInLoopLocal));
    if (QDSwitch* s = switchControls[loopInReleaseSwitch])
        s->setState(state(loopInReleaseLocal));
    rereadSampleView();
    updateCurve(Curve::filter);
    updateCurve(Curve::envelope);
    showAllKnobs();
}
