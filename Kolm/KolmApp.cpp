#include "Kolm/KolmApp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "Kolm/ElementRoutines.h"
#include "Kolm/FftFrame.h"
#include "Kolm/KolmProduct.h"
#include "Kolm/MemoryPool.h"
#include "Kolm/NoiseSource.h"
#include "Kolm/RfftwFrame.h"
#include "Kolm/TypedBuffer.h"
#include "Synth/Synthesizer.h"
#include "churns/VocoderBase.h"

std::atomic<bool> KolmApp::instanceCreationFailed_{false};

namespace {

// Frame lengths are worked out in double and held below this bound before
// they become integers, so that absurd ratios (0, tiny, NaN) cannot overflow;
// such a length is halved down to the clamp like any other long one.
constexpr double maxWorkingLength = double(1 << 24);

constexpr int32_t frameKindWithoutFrames = 2;

template <typename List, typename F>
void forEach(List& list, int32_t count, F&& f)
{
    for (int32_t i = 0; i < count; ++i)
        f(list[i]);
}

} // namespace

// Brackets a re-configuration: processing of the engine is off while the
// streams are rebuilt, and (for the FFT changes) the host's processing is
// suspended through the container first, so that no block runs meanwhile.
// Afterwards the engine is enabled again, also when the set-up failed (a
// block then finds its streams missing and comes out silent), and the
// container's suspension is undone with the state it answered.
class KolmApp::Reconfiguration
{
public:
    Reconfiguration(KolmApp& engine, bool suspendHost) : engine_(engine)
    {
        if (suspendHost && engine_.owner_) {
            restore_ = engine_.owner_->setProcessingEnabled(false);
            suspended_ = true;
        }
        engine_.setEnabled(false);
    }

    ~Reconfiguration()
    {
        engine_.setEnabled(true);
        if (suspended_)
            engine_.owner_->setProcessingEnabled(restore_);
    }

    Reconfiguration(const Reconfiguration&) = delete;
    Reconfiguration& operator=(const Reconfiguration&) = delete;

private:
    KolmApp& engine_;
    bool suspended_ = false;
    bool restore_ = false;
};

KolmApp::KolmApp(KolmProduct* owner) : owner_(owner)
{
    std::fill(std::begin(fftChoices_), std::end(fftChoices_), 1.0f);
    if (!createPools()) {
        setInstanceCreationFailed();
        return;
    }
    noise_.reset(tryNew_GP<NoiseSource>(noiseLength));
    if (!noise_ || !noise_->isValid()) {
        noise_.reset();
        setInstanceCreationFailed();
    }
    setFramesPerBlock(1.0f);
    setEnabled(false);
}

KolmApp::~KolmApp()
{
    setEnabled(false);
    // Frames and adapters hold memory of the pools: they go first.
    deleteAdapters();
    deleteFrames();
    noise_.reset();
}

bool KolmApp::createPools()
{
    auto make = [](uint32_t bytes) { return std::unique_ptr<MemoryPool>(tryNew_GP<MemoryPool>(bytes)); };
    framePool_ = make(framePoolBytes);
    poolSmallA_ = make(poolSmallABytes);
    poolSmallB_ = make(poolSmallBBytes);
    adapterPool_ = make(adapterPoolBytes);
    poolLarge_ = make(poolLargeBytes);
    // The large pool is the one most likely to miss in a fragmented host:
    // it gets a second chance.
    if (!poolLarge_ || !poolLarge_->isValid()) {
        poolLarge_.reset();
        poolLarge_ = make(poolLargeBytes);
    }
    poolMidA_ = make(poolMidABytes);
    poolMidB_ = make(poolMidBBytes);

    for (const auto* pool : {&framePool_, &poolSmallA_, &poolSmallB_, &adapterPool_, &poolLarge_,
                             &poolMidA_, &poolMidB_})
        if (!*pool || !(*pool)->isValid())
            return false;
    return true;
}

// ---- the instance-creation-failed flag ----

bool KolmApp::isInstanceCreationFailed()
{
    return instanceCreationFailed_.load(std::memory_order_acquire);
}

void KolmApp::setInstanceCreationFailed()
{
    instanceCreationFailed_.store(true, std::memory_order_release);
}

// ---- small queries ----

int32_t KolmApp::getSampleSize() const
{
    return elementSize(sampleType_);
}

int32_t KolmApp::getLatency()
{
    const int32_t F = frameLength_;
    const int32_t B = blockSize_;
    const int32_t hop = F / overlap_;
    latency_ = F <= B ? F - hop : 2 * F - hop - B;
    return latency_;
}

int32_t KolmApp::noiseInt()
{
    return noise_ ? noise_->nextInt() : 0;
}

float KolmApp::noiseScaled()
{
    return noise_ ? noise_->nextScaled() : 0.0f;
}

float KolmApp::noiseUnit()
{
    return noise_ ? noise_->nextUnit() : 0.0f;
}

float KolmApp::getFftChoice(int32_t i) const
{
    return i >= 0 && i < maxFftChoices ? fftChoices_[i] : 0.0f;
}

FftFrame* KolmApp::getFrame(int ch) const
{
    return ch >= 0 && ch < maxChannels ? frames_[ch].get() : nullptr;
}

TypedBuffer* KolmApp::getInputAdapter(int ch) const
{
    return ch >= 0 && ch < maxChannels ? inputAdapters_[ch].get() : nullptr;
}

TypedBuffer* KolmApp::getOutputAdapter(int ch) const
{
    return ch >= 0 && ch < maxChannels ? outputAdapters_[ch].get() : nullptr;
}

bool KolmApp::isStreamReady() const
{
    if (!streamsReady_ || inputBufferFrames_ != blockSize_)
        return false;
    for (int ch = 0; ch < maxChannels; ++ch) {
        if (!frames_[ch])
            return false;
        if (frameLength_ != blockSize_ && (!inputAdapters_[ch] || !outputAdapters_[ch]))
            return false;
    }
    return true;
}

// ---- registration ----

void KolmApp::addGenerator(Synthesizer* unit)
{
    if (unit && generatorCount_ < maxUnitsPerList)
        generators_[generatorCount_++] = unit;
}

void KolmApp::addInput(Synthesizer* unit)
{
    if (unit && inputCount_ < maxUnitsPerList)
        inputs_[inputCount_++] = unit;
}

void KolmApp::addMixer(Synthesizer* unit)
{
    if (unit && mixerCount_ < maxUnitsPerList)
        mixers_[mixerCount_++] = unit;
}

void KolmApp::addModulationSource(ControlRateModule* source)
{
    if (!source || sourceCount_ >= maxSources)
        return;
    source->rowIndex = sourceCount_;
    sources_[sourceCount_++] = source;
    forEach(generators_, generatorCount_, [&](Synthesizer* u) { u->addSourceRow(source); });
    forEach(inputs_, inputCount_, [&](Synthesizer* u) { u->addSourceRow(source); });
    forEach(mixers_, mixerCount_, [&](Synthesizer* u) { u->addSourceRow(source); });
    if (core)
        core->addSourceRow(source);
}

// ---- FFT resolution menu and set-up ----

// v is the block size brought to 129..256 (small blocks, doubled) or to at
// most 128 (larger ones, halved in integers); the menu's ratios are B / 16v .. B / v. At B = 128 that
// is 1/16, 1/8, 1/4, 1/2 (frames of 2048, 1024, 512, 256) and 1, which is
// computed but never offered.
void KolmApp::buildFftChoiceMenu()
{
    const int64_t B = blockSize_;
    int64_t v = B;
    if (B <= 127) {
        while (v < 129)
            v *= 2;
    } else {
        while (v > 128)
            v /= 2;
    }
    const float b = float(B);
    for (int i = 0; i <= selectableFftChoices; ++i)
        fftChoices_[i] = b / float(v << (selectableFftChoices - i));
    fftChoiceCount_ = selectableFftChoices;
}

bool KolmApp::setUpFft()
{
    deleteAdapters();
    if (adapterPool_)
        adapterPool_->reset();

    const int32_t B = blockSize_;
    const float r = framesPerBlock_;
    // A ratio that is not above 0 (or not a number) counts no samples, which
    // gives the shortest frame below.
    double counted = 0.0;
    if (r > 0.0f)
        counted = r < 1.0f ? double(std::trunc(1.0f / r)) * B : double(std::trunc(float(B) / r));
    int32_t n = int32_t(std::clamp(counted, -1.0, maxWorkingLength));

    // The FFT size comes from the length before it is clamped: the frame
    // length itself, or the next power of two strictly above it.
    auto fftSizeFor = [this](int32_t length) {
        if (!powerOfTwoFft_)
            return length;
        int bits = 0;
        for (uint32_t v = uint32_t(std::max(length, 0)); v != 0; v >>= 1)
            ++bits;
        return int32_t(1) << bits;
    };
    int32_t N = fftSizeFor(n);

    if (n < 1)
        n = minFrameLength;
    if (n < minFrameLength || n > maxFrameLength) {
        while (n < minFrameLength)
            n *= 2;
        while (n > maxFrameLength)
            n /= 2;
        framesPerBlock_ = float(B) / float(n);
    }
    const int32_t F = n;
    // Doubling a short length can leave it above the size worked out from
    // it; a transform must always hold the whole frame.
    if (N < F)
        N = fftSizeFor(F);
    frameLength_ = F;
    fftSize_ = N;

    // A long frame must be a whole number of blocks, a block a whole number
    // of short frames (the short-frame loop runs r times): any other pair
    // would make the framing read and write past its adapters. The menu's
    // ratios always give such pairs.
    bool framable = true;
    if (F > B)
        framable = F % B == 0;
    else if (F < B) {
        int32_t count = 0;
        for (float i = 0.0f; i < framesPerBlock_ && count <= B; i += 1.0f)
            ++count;
        framable = B % F == 0 && int64_t(count) * F == B;
    }

    if (!framable || !buildAdapters() || !buildFrames()) {
        deleteAdapters();
        deleteFrames();
        return false;
    }
    return true;
}

bool KolmApp::buildAdapters()
{
    const int32_t F = frameLength_;
    const int32_t B = blockSize_;
    if (F == B)
        return true;
    if (!adapterPool_ || !adapterPool_->isValid())
        return false;
    for (int ch = 0; ch < maxChannels; ++ch) {
        TypedBuffer* in;
        TypedBuffer* out;
        if (F < B) {
            in = tryNew_GP<TypedBuffer>(B, F, F, B, B, sampleType_, false, adapterPool_.get());
            out = tryNew_GP<TypedBuffer>(B, B, B, B, B, sampleType_, false, adapterPool_.get());
        } else {
            in = tryNew_GP<TypedBuffer>(F, F, F, B, B, sampleType_, false, adapterPool_.get());
            out = tryNew_GP<TypedBuffer>(F, B, B, F, F, sampleType_, false, adapterPool_.get());
        }
        inputAdapters_[ch].reset(in);
        outputAdapters_[ch].reset(out);
        if (!in || !in->isValid() || !out || !out->isValid())
            return false;
        in->reset();
        out->reset();
        // A long frame's output runs one block behind its read side: the
        // first block of every finished frame is read in the block that
        // finishes it.
        if (F > B)
            out->skipRead(B);
        out->setMarkHop(F);
    }
    return true;
}

bool KolmApp::buildFrames()
{
    deleteFrames();
    if (!framePool_ || !framePool_->isValid())
        return false;
    framePool_->reset();
    if (frameKind_ == frameKindWithoutFrames)
        return false;
    for (int ch = 0; ch < maxChannels; ++ch) {
        frames_[ch].reset(tryNew_GP<RfftwFrame>(framePool_.get(), frameLength_, fftSize_, overlap_, sampleType_));
        if (!frames_[ch] || !frames_[ch]->isValid())
            return false;
        frames_[ch]->computeWindow(windowType_);
        frames_[ch]->reset();
    }
    return true;
}

void KolmApp::deleteAdapters()
{
    for (int ch = 0; ch < maxChannels; ++ch) {
        inputAdapters_[ch].reset();
        outputAdapters_[ch].reset();
    }
}

void KolmApp::deleteFrames()
{
    for (auto& frame : frames_)
        frame.reset();
    std::fill(std::begin(spectra_), std::end(spectra_), nullptr);
}

bool KolmApp::allocateInputBuffers(int32_t frames)
{
    inputStorage_.reset();
    std::fill(std::begin(inputBuffers_), std::end(inputBuffers_), nullptr);
    inputBufferFrames_ = 0;
    if (frames < 1)
        return false;
    const std::size_t count = std::size_t(frames) * maxChannels;
    inputStorage_.reset(tryNewArray_GP<float>(count));
    if (!inputStorage_)
        return false;
    std::fill_n(inputStorage_.get(), count, 0.0f);
    for (int ch = 0; ch < maxChannels; ++ch)
        inputBuffers_[ch] = inputStorage_.get() + std::size_t(ch) * std::size_t(frames);
    inputBufferFrames_ = frames;
    return true;
}

void KolmApp::resetStreams()
{
    for (auto& frame : frames_)
        if (frame)
            frame->reset();
    for (int ch = 0; ch < maxChannels; ++ch) {
        if (inputAdapters_[ch])
            inputAdapters_[ch]->reset();
        if (outputAdapters_[ch]) {
            outputAdapters_[ch]->reset();
            outputAdapters_[ch]->skipRead(blockSize_);
            outputAdapters_[ch]->setMarkHop(frameLength_);
        }
    }
}

void KolmApp::announceFftSize()
{
    if (core)
        core->setFftSize(fftSize_);
    if (owner_)
        owner_->fftSizeChanged(fftSize_);
}

// ---- re-configurations ----

// The ratio follows the block: r x n / old B in float arithmetic, so that the
// frame length stays what it was and the ratio stays the same entry of the
// new menu (at B = 128 and 256 the entries are the same frame lengths). In
// integer arithmetic any smaller block would give 0 and fall back to r = 1,
// a frame of one block that the selected menu entry does not name.
void KolmApp::setBlockSize(int32_t n)
{
    Reconfiguration guard(*this, false);
    forEach(sources_, sourceCount_, [&](ControlRateModule* s) { s->setBlockSize(n); });
    forEach(generators_, generatorCount_, [&](Synthesizer* u) { u->setBlockSize(n); });
    forEach(inputs_, inputCount_, [&](Synthesizer* u) { u->setBlockSize(n); });
    forEach(mixers_, mixerCount_, [&](Synthesizer* u) { u->setBlockSize(n); });
    if (n == blockSize_ && fftReady_)
        return;

    const int32_t oldB = blockSize_;
    // 0 keeps the block size; so does a negative one, which no menu or
    // framing could be built from.
    if (n > 0)
        blockSize_ = n;
    buildFftChoiceMenu();
    float r = float(n) / float(oldB) * framesPerBlock_;
    if (!(r > 0.0f))
        r = 1.0f;
    framesPerBlock_ = r;
    const bool buffers = inputBufferFrames_ == blockSize_ || allocateInputBuffers(blockSize_);
    // Without its input buffers the engine cannot run either: the next call
    // retries them with the set-up.
    fftReady_ = setUpFft() && buffers;
    streamsReady_ = fftReady_;
    announceFftSize();
}

void KolmApp::setSampleRate(float rate)
{
    Reconfiguration guard(*this, false);
    sampleRate_ = rate;
    if (core)
        core->setSampleRate(rate);
    forEach(sources_, sourceCount_, [&](ControlRateModule* s) { s->setSampleRate(rate); });
    forEach(generators_, generatorCount_, [&](Synthesizer* u) { u->setSampleRate(rate); });
    forEach(inputs_, inputCount_, [&](Synthesizer* u) { u->setSampleRate(rate); });
    forEach(mixers_, mixerCount_, [&](Synthesizer* u) { u->setSampleRate(rate); });
    if (owner_)
        owner_->sampleRateChanged(rate);
    announceFftSize();
    resetStreams();
}

void KolmApp::selectFftChoice(uint16_t index, bool powerOfTwo)
{
    if (index >= fftChoiceCount_)
        return;
    Reconfiguration guard(*this, true);
    powerOfTwoFft_ = powerOfTwo;
    framesPerBlock_ = powerOfTwo ? fftChoices_[index] * 2.0f : fftChoices_[index];
    streamsReady_ = setUpFft();
    fftChoiceIndex_ = int16_t(index);
    announceFftSize();
}

void KolmApp::setFramesPerBlock(float r)
{
    if (r == framesPerBlock_)
        return;
    Reconfiguration guard(*this, true);
    framesPerBlock_ = r;
    streamsReady_ = setUpFft();
    for (int i = fftChoiceCount_ - 1; i >= 0; --i) {
        if (fftChoices_[i] == r) {
            fftChoiceIndex_ = int16_t(i);
            break;
        }
    }
    announceFftSize();
}

void KolmApp::setOverlap(int32_t n)
{
    if (n == overlap_ || n < 1)
        return;
    Reconfiguration guard(*this, true);
    overlap_ = n;
    for (auto& frame : frames_) {
        if (frame) {
            frame->setOverlap(n);
            frame->reset();
        }
    }
    if (owner_)
        owner_->overlapChanged(n);
}

void KolmApp::setWindowType(int32_t type)
{
    if (type == windowType_)
        return;
    windowType_ = type;
    for (auto& frame : frames_)
        if (frame)
            frame->setWindowType(type);
}

void KolmApp::setFrameKind(int32_t kind)
{
    if (kind == frameKind_)
        return;
    Reconfiguration guard(*this, true);
    frameKind_ = kind;
    streamsReady_ = setUpFft();
}

// ---- tempo and transport ----

void KolmApp::passTempoOn(double bpm)
{
    forEach(sources_, sourceCount_, [&](ControlRateModule* s) { s->setTempo(bpm); });
    forEach(generators_, generatorCount_, [&](Synthesizer* u) { u->setTempo(bpm); });
    forEach(inputs_, inputCount_, [&](Synthesizer* u) { u->setTempo(bpm); });
    forEach(mixers_, mixerCount_, [&](Synthesizer* u) { u->setTempo(bpm); });
    if (core)
        core->setTempo(float(bpm));
}

namespace {

// Tempos below 5 BPM, and anything that is not a finite number, mean 120.
double usableTempo(double bpm)
{
    return bpm >= 5.0 && std::isfinite(bpm) ? bpm : 120.0;
}

} // namespace

void KolmApp::setTempo(double bpm)
{
    bpm = usableTempo(bpm);
    if (!isHostSynced())
        internalTempo_.store(bpm, std::memory_order_relaxed);
    passTempoOn(bpm);
    tempoChanged_.store(true, std::memory_order_relaxed);
}

void KolmApp::setHostSync(bool on)
{
    hostSync_.store(on, std::memory_order_relaxed);
    const double tempo = on ? hostTempo_.load(std::memory_order_relaxed)
                            : internalTempo_.load(std::memory_order_relaxed);
    passTempoOn(usableTempo(tempo));
}

double KolmApp::getTempo() const
{
    return isHostSynced() ? hostTempo_.load(std::memory_order_relaxed)
                          : internalTempo_.load(std::memory_order_relaxed);
}

void KolmApp::syncToHost()
{
    if (!owner_)
        return;
    const double remembered = timeInfo_.tempo;
    owner_->getTimeInfo(&timeInfo_);
    hostTempo_.store(timeInfo_.tempo, std::memory_order_relaxed);
    if ((timeInfo_.flags & VstTimeInfoFlags::tempoValid) && timeInfo_.tempo != remembered)
        setTempo(timeInfo_.tempo);
    // The transport runs only when the host reports both bits.
    const bool running = (timeInfo_.flags & VstTimeInfoFlags::transportChanged)
        && (timeInfo_.flags & VstTimeInfoFlags::transportPlaying);
    lastPpqPos_ = timeInfo_.ppqPos;
    lastSamplePos_ = timeInfo_.samplePos;
    if (running != transportRunning_) {
        transportRunning_ = running;
        forEach(sources_, sourceCount_, [&](ControlRateModule* s) { s->transport(running); });
        const int state = running ? 1 : 0;
        forEach(generators_, generatorCount_, [&](Synthesizer* u) { u->transport(state); });
        forEach(inputs_, inputCount_, [&](Synthesizer* u) { u->transport(state); });
        forEach(mixers_, mixerCount_, [&](Synthesizer* u) { u->transport(state); });
    }
}

int32_t KolmApp::samplesToNextBeat() const
{
    const VstTimeInfo& t = timeInfo_;
    if (!(t.tempo > 0.0) || !(t.sampleRate > 0.0) || !(t.flags & VstTimeInfoFlags::ppqPosValid)
        || !std::isfinite(t.ppqPos))
        return -1;
    const double samples = t.sampleRate / (t.tempo * (1.0 / 60.0)) * (std::trunc(t.ppqPos) + 1.0 - t.ppqPos);
    if (!(samples >= double(INT32_MIN) && samples <= double(INT32_MAX)))
        return -1;
    return int32_t(samples);
}

int32_t KolmApp::currentBeat() const
{
    const double ppq = timeInfo_.ppqPos;
    if (!(ppq > double(INT32_MIN) - 1.0 && ppq < double(INT32_MAX) + 1.0))
        return 0;
    return int32_t(ppq);
}

// ---- the block ----

void KolmApp::silence(float** outputs, int32_t frames) const
{
    if (!outputs || frames < 1)
        return;
    for (int32_t ch = 0; ch < outputChannels_; ++ch)
        if (outputs[ch])
            std::fill_n(outputs[ch], frames, 0.0f);
}

void KolmApp::receiveCoreMidi(int32_t frames)
{
    if (!owner_)
        return;
    owner_->rewindEvents();
    int32_t nextEventFrame = 0;
    int type = 0, channel = 0, data1 = 0, data2 = 0;
    // Straight from one event's frame to the next: a frame the queue names
    // at or before the one just read is never reached (as in a walk over
    // every frame that polls where the frame is the one named).
    for (int32_t i = 0; i < frames;) {
        while (owner_->getNextMidiEvent(i, &type, &channel, &data1, &data2, &nextEventFrame)) {
            // Note off, note on, controller and pitch bend light the indicator.
            if ((type == 0 || type == 1 || type == 3 || type == 6) && root_)
                root_->flashMidiIndicator();
            if (core)
                core->receive(type, channel, data1, data2);
        }
        if (nextEventFrame <= i)
            break;
        i = nextEventFrame;
    }
}

void KolmApp::resetSignalState()
{
    if (!isEnabled())
        return; // a re-configuration owns the streams
    resetStreams();
    if (core)
        core->resetSignalState();
}

void KolmApp::process(float** inputs, float** outputs, int32_t frames)
{
    // The framing moves exactly B samples per channel, so a block of another
    // length, or one without both output buffers, is not run.
    if (!isEnabled() || !isStreamReady() || frames != blockSize_ || !outputs || !outputs[0]
        || !outputs[1]) {
        silence(outputs, frames);
        return;
    }
    setInProcess(true);

    for (int32_t ch = 0; ch < inputChannels_; ++ch) {
        const float* src = inputs ? inputs[ch] : nullptr;
        if (src)
            std::memcpy(inputBuffers_[ch], src, sizeof(float) * std::size_t(frames));
        else
            std::fill_n(inputBuffers_[ch], frames, 0.0f);
    }
    float** in = inputBuffers_;

    if (isHostSynced())
        syncToHost();

    forEach(sources_, sourceCount_, [&](ControlRateModule* s) {
        if (s->processPhase.load(std::memory_order_relaxed) == 1)
            s->process(in, frames);
    });
    forEach(generators_, generatorCount_, [&](Synthesizer* u) { u->process(in, in, frames); });
    forEach(inputs_, inputCount_, [&](Synthesizer* u) { u->process(in, in, frames); });
    forEach(sources_, sourceCount_, [&](ControlRateModule* s) {
        if (s->processPhase.load(std::memory_order_relaxed) == 0)
            s->process(in, frames);
    });

    // A file player feeding input A sounds only while it holds a note.
    if (root_ && root_->feedsInputAFromFilePlayer() && !root_->filePlayerHoldsNote())
        std::fill_n(in[0], frames, 0.0f);

    receiveCoreMidi(frames);

    if (frameLength_ == blockSize_)
        processEqual(in, outputs, frames);
    else if (frameLength_ > blockSize_)
        processLongFrames(in, outputs, frames);
    else
        processShortFrames(in, outputs, frames);

    forEach(mixers_, mixerCount_, [&](Synthesizer* u) { u->process(in, outputs, frames); });

    setInProcess(false);
}
