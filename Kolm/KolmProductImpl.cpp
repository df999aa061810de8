/*
 * Connects the host's driver and the engine in both directions. Audio blocks enter through
 * process, which hands the engine usable buffers; while it runs, the engine's readers come back
 * here for events and transport. After a re-configuration the engine's notifications pass through
 * here to the root, and a new frame size or overlap also updates the latency told to the host.
 * Until createEngine succeeds, engine queries give fixed fallback answers.
 */
#include "Kolm/KolmProductImpl.h"

#include <cstdio>
#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "EngineEvent_AB.h"
#include "InterfaceBase_AB.h"
#include "InterfaceVST_AB.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmAppImpl.h"
#include "Kolm/SpectralProcessor.h"
#include "Menus/PopupMenu_KGL.h"
#include "churns/VocoderBase.h"

namespace {

// Each pair is 44100 and 48000 divided by 1, 4/3, 3/2, 2, 3 and 4, for example 48000 / 1.5 =
// 32000.
constexpr float engineRates[] = {44100.0f, 48000.0f, 33075.0f, 36000.0f, 29400.0f, 32000.0f,
                                 22050.0f, 24000.0f, 14700.0f, 16000.0f, 11025.0f, 12000.0f};

} // namespace

KolmProductImpl::KolmProductImpl(InterfaceBase_AB* hostInterface)
{
    if (hostInterface) {
        hostInterface->setImp(this);
        setInterface(hostInterface);
    }
    setRateConversionEnabled(true);
    setFixedBlocks(true, engineBlock, false);
    setClipOutputs(true);
    ImpBase_AB::setOverloadGuard(true, 95);
    // Kept suspended until set-up has built everything and ends it.
    setProcessingEnabled(false);
}

KolmProductImpl::~KolmProductImpl()
{
    delete engine_;
    engine_ = nullptr;
    suspend(true);
}

void KolmProductImpl::rewindEvents()
{
    // One override serves both base classes; without the qualifier it would call itself.
    ImpBase_AB::rewindEvents();
}

bool KolmProductImpl::init(ResourceManager_KGL* resources)
{
    return interface_ && interface_->init(resources);
}

void KolmProductImpl::resizeEditorWindow(bool vendorOnly, int32_t height, int32_t width)
{
    // With another kind of interface, or none, the cast gives null and the request is dropped.
    if (auto* vst = dynamic_cast<InterfaceVST_AB*>(interface_))
        vst->resizeWindow(vendorOnly, height, width);
}

void KolmProductImpl::automate(int32_t index, float value)
{
    if (auto* vst = dynamic_cast<InterfaceVST_AB*>(interface_))
        vst->automate(index, value);
}

void KolmProductImpl::process(float** inputs, float** outputs, int32_t inputCount, int32_t outputCount,
                              int32_t frames)
{
    // Stored before the engine runs, so isOnAudioThread already answers true for calls made inside
    // this block; relaxed order is enough because no other data is published through it.
    audioThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    float** inPins = connectInputs(inputs, inputCount);
    float** outPins = connectOutputs(outputs, outputCount);

    float* in[channels];
    float* out[channels];
    for (int ch = 0; ch < channels; ++ch) {
        in[ch] = inPins[ch];
        if (!in[ch]) {
            std::memset(silentIn_[ch], 0, sizeof silentIn_[ch]);
            in[ch] = silentIn_[ch];
        }
        out[ch] = outPins[ch];
        if (!out[ch]) {
            // Cleared for every block, since a variant that adds, such as processAdding, would
            // otherwise pile up on old samples.
            std::memset(scratchOut_[ch], 0, sizeof scratchOut_[ch]);
            out[ch] = scratchOut_[ch];
        }
    }
    midiReceived_ = false;
    if (engine_)
        engine_->process(in, out, frames);
}

bool KolmProductImpl::acceptsSampleRate(float rate)
{
    for (float r : engineRates)
        if (r == rate)
            return true;
    return false;
}

void KolmProductImpl::getInputPinName(int32_t index, std::string* name)
{
    if (index == 0)
        *name = "Input A";
    else if (index == 1)
        *name = "Input B";
}

void KolmProductImpl::getOutputPinName(int32_t index, std::string* name)
{
    if (index == 0)
        *name = "Out L";
    else if (index == 1)
        *name = "Out R";
}

void KolmProductImpl::setSampleRate(float rate)
{
    sampleRate_ = rate;
    if (engine_)
        engine_->setSampleRate(rate);
}

int32_t KolmProductImpl::getLatency()
{
    return engine_ ? engine_->getLatency() : 0;
}

void KolmProductImpl::resetSignalState()
{
    if (engine_)
        engine_->resetSignalState();
}

bool KolmProductImpl::createEngine()
{
    // The old engine goes before the new one is made, so the two never occupy memory together; if
    // creation fails, engine_ stays null.
    delete engine_;
    engine_ = nullptr;
    KolmAppImpl* created = tryNew_GP<KolmAppImpl>(this);
    if (!created)
        return false;
    // Set before the configuration calls, because a notification they cause, such as
    // overlapChanged, looks for the engine in engine_.
    engine_ = created;
    engine_->setSampleRate(44100.0f);
    engine_->setBlockSize(engineBlock);
    engine_->selectFftChoice(1, false);
    return true;
}

bool KolmProductImpl::getNextMidiEvent(int frame, int* type, int* channel, int* data1, int* data2,
                                       int* nextFrame)
{
    midiReceived_ = true;
    EngineEvent_AB event;
    int32_t next = -1;
    const bool found = getNextEvent(frame, &event, &next);
    *nextFrame = next;
    if (!found)
        return false;
    // Status 0x93, for example, gives type 1 and channel 3.
    const uint8_t status = event.data[0];
    *type = (status & 0x70) >> 4;
    *channel = status & 0x0F;
    *data1 = static_cast<int8_t>(event.data[1]);
    *data2 = static_cast<int8_t>(event.data[2]);
    return true;
}

bool KolmProductImpl::setProcessingEnabled(bool enabled)
{
    suspend(!enabled);
    return !enabled;
}

void KolmProductImpl::getTimeInfo(VstTimeInfo* info)
{
    ImpBase_AB::getTimeInfo(info);
}

bool KolmProductImpl::isHostSynced()
{
    return engine_ && engine_->isHostSynced();
}

int KolmProductImpl::currentBeat()
{
    return engine_ ? engine_->currentBeat() : 0;
}

int KolmProductImpl::samplesToNextBeat()
{
    // Minus one, because 0 would mean a beat on the first sample of the block.
    return engine_ ? engine_->samplesToNextBeat() : -1;
}

void KolmProductImpl::sampleRateChanged(float rate)
{
    if (root_)
        root_->setSampleRate(rate);
}

void KolmProductImpl::fftSizeChanged(int size)
{
    if (root_)
        root_->setFftSize(size);
    // Every frame set-up (FFT choice, low latency, block size, rate) ends
    // here: the delay reported to the host follows it.
    latencyChanged();
}

void KolmProductImpl::overlapChanged(int overlap)
{
    // The core keeps its own copy of the overlap for its stages.
    if (engine_ && engine_->core)
        engine_->core->setOverlap(overlap);
    if (root_)
        root_->overlapChanged(overlap);
    // The latency of long frames, 2F - F / overlap - B, depends on the overlap: with F = 1024 and
    // B = 128, overlap 4 gives 1664 samples and overlap 8 gives 1792.
    latencyChanged();
}

void KolmProductImpl::fillFftChoiceMenu(PopupMenu_KGL* menu, KolmApp* engine)
{
    if (!menu || !engine || engine->getFftChoiceCount() == 0)
        return;
    menu->removeAllItems();
    const int32_t count = engine->getFftChoiceCount();
    for (int32_t i = 0; i < count; ++i) {
        const float choice = engine->getFftChoice(i);
        if (choice == 0.0f)
            continue;
        // Block size over choice is the frame length, and half of that the bands: 128 / 0.125 *
        // 0.5 = 512. A choice of 1 gives 64 and gets no row.
        const double bands = double(engine->getBlockSize()) / double(choice) * 0.5;
        if (bands > 79.0) {
            char text[32];
            std::snprintf(text, sizeof text, "%4.0f", bands);
            menu->addItem(text, text, 0);
        }
    }
    menu->setSelectedIndex(engine->getFftChoiceIndex());
}
