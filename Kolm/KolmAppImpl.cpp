#include "Kolm/KolmAppImpl.h"

#include <algorithm>

#include "Kolm/FftFrame.h"
#include "Kolm/TypedBuffer.h"
#include "churns/VocoderBase.h"

KolmAppImpl::KolmAppImpl(KolmProduct* owner) : KolmApp(owner)
{
    oscillatorMode_ = false;
    setWindowType(1);
}

KolmAppImpl::~KolmAppImpl() = default;

void KolmAppImpl::silenceOutputs(float** outputs, int32_t frames) const
{
    for (int32_t ch = 0; ch < outputChannels_; ++ch)
        std::fill_n(outputs[ch], frames, 0.0f);
}

void KolmAppImpl::runHops()
{
    for (int32_t hop = 0; hop < overlap_; ++hop) {
        for (int32_t ch = 0; ch < inputChannels_; ++ch) {
            FftFrame& frame = *frames_[ch];
            frame.analyseIntoSpectrum(); // analyse, packSpectrum
            spectra_[ch] = frame.getSpectrum();
        }
        core->process(spectra_, outputChannels_, hop);
        for (int32_t ch = 0; ch < outputChannels_; ++ch) {
            frames_[ch]->synthesiseFromSpectrum(); // unpackSpectrum, synthesise
        }
    }
}

void KolmAppImpl::processEqual(float** inputs, float** outputs, int32_t frames)
{
    if (!core) {
        silenceOutputs(outputs, frames);
        return;
    }
    for (int32_t ch = 0; ch < inputChannels_; ++ch)
        frames_[ch]->writeInput(inputs[ch]);
    runHops();
    for (int32_t ch = 0; ch < outputChannels_; ++ch)
        frames_[ch]->readOutput(outputs[ch]);
}

void KolmAppImpl::processAdding(float** inputs, float** outputs, int32_t /*frames*/)
{
    if (!core)
        return;
    for (int32_t ch = 0; ch < inputChannels_; ++ch)
        frames_[ch]->writeInput(inputs[ch]);
    runHops();
    for (int32_t ch = 0; ch < outputChannels_; ++ch)
        frames_[ch]->addOutput(outputs[ch]);
}

// All the hops of a frame run in the block that completes it, so the load is
// uneven (one heavy block out of F / B); the latency is the frame's own plus
// F - B of collecting, 2F - F / overlap - B in all.
void KolmAppImpl::processLongFrames(float** inputs, float** outputs, int32_t frames)
{
    if (!core) {
        silenceOutputs(outputs, frames);
        return;
    }
    for (int32_t ch = 0; ch < inputChannels_; ++ch)
        inputAdapters_[ch]->write(inputs[ch]);
    if (uint32_t(inputAdapters_[0]->fill()) < uint32_t(frameLength_)) {
        for (int32_t ch = 0; ch < outputChannels_; ++ch)
            outputAdapters_[ch]->read(outputs[ch]);
        return;
    }
    for (int32_t ch = 0; ch < inputChannels_; ++ch)
        frames_[ch]->writeInput(static_cast<const float*>(inputAdapters_[ch]->takeReadBlock()));
    runHops();
    for (int32_t ch = 0; ch < outputChannels_; ++ch) {
        frames_[ch]->readOutput(static_cast<float*>(outputAdapters_[ch]->takeMarkBlock()));
        outputAdapters_[ch]->read(outputs[ch]);
    }
}

// Each block is B / F frames. The output adapter is filled from its start in
// every block: its mark moves on by F per frame and, after the block's B / F
// frames, is back at the start of the B-sample storage, where the write
// position of this adapter always stays (the set-up only accepts blocks that
// are whole multiples of the frame).
void KolmAppImpl::processShortFrames(float** inputs, float** outputs, int32_t frames)
{
    if (!core) {
        silenceOutputs(outputs, frames);
        return;
    }
    for (int32_t ch = 0; ch < inputChannels_; ++ch)
        inputAdapters_[ch]->write(inputs[ch]);
    for (float i = 0.0f; i < framesPerBlock_; i += 1.0f) {
        for (int32_t ch = 0; ch < inputChannels_; ++ch)
            frames_[ch]->writeInput(static_cast<const float*>(inputAdapters_[ch]->takeReadBlock()));
        runHops();
        for (int32_t ch = 0; ch < outputChannels_; ++ch)
            frames_[ch]->readOutput(static_cast<float*>(outputAdapters_[ch]->takeMarkBlock()));
    }
    for (int32_t ch = 0; ch < outputChannels_; ++ch)
        outputAdapters_[ch]->read(outputs[ch]);
}

void KolmAppImpl::processLongFramesVariant(float** inputs, float** outputs, int32_t frames)
{
    processLongFrames(inputs, outputs, frames);
}

void KolmAppImpl::processShortFramesVariant(float** inputs, float** outputs, int32_t frames)
{
    processShortFrames(inputs, outputs, frames);
}
