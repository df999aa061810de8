#include "churns/VocoderBase.h"

#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "Kolm/SpectrumBuffer.h"

VocoderBase::VocoderBase(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                         double sampleRate, int16_t channelCount)
    : SpectralProcessor(owner, pool, fftSize, overlap, sampleRate, channelCount)
{
    SpectrumBuffer** pairs[3] = {vocodedSpectra_, inputDisplaySpectra_, outputDisplaySpectra_};
    for (int i = 0; i < snapshotCount; ++i) {
        // From the heap, never from a pool: a pool is reset on re-configuration
        // while the editor may be drawing.
        std::unique_ptr<SpectrumBuffer> buffer(tryNew_GP<SpectrumBuffer>(displayCapacity, int16_t(0), nullptr));
        if (buffer && buffer->isValid()) {
            pairs[i / displayChannels][i % displayChannels] = buffer.get();
            snapshots_[i] = std::move(buffer);
        }
    }
}

VocoderBase::~VocoderBase()
{
    displaySize_.store(0, std::memory_order_release);
}

void VocoderBase::setFftSize(int32_t n)
{
    SpectralProcessor::setFftSize(n);
    // No snapshots while the buffers are re-made, nor for sizes they cannot hold.
    displaySize_.store(0, std::memory_order_release);
    if (n <= 0 || n > displayCapacity) {
        clearSnapshots(displayCapacity); // nothing stale is left on show
        return;
    }
    clearSnapshots(n);
    displaySize_.store(n, std::memory_order_release);
}

void VocoderBase::clearSnapshots(int32_t n)
{
    // A zero spectrum of n elements gives every snapshot its new size and
    // half size through copyFrom, as a freshly made buffer of n would have.
    std::unique_ptr<SpectrumBuffer> zeros(tryNew_GP<SpectrumBuffer>(n, int16_t(0), nullptr));
    for (auto& snapshot : snapshots_) {
        if (!snapshot)
            continue;
        if (zeros && zeros->isValid())
            snapshot->copyFrom(*zeros);
        else
            std::memset(snapshot->data(), 0, snapshot->capacityBytes());
    }
}

void VocoderBase::copySnapshot(SpectrumBuffer* const* targets, SpectrumBuffer** spectra, int32_t count)
{
    if (!spectra || count < 1 || count >= 3 || getDisplaySize() == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (targets[i] && spectra[i])
            targets[i]->copyFrom(*spectra[i]);
}

void VocoderBase::copyInputDisplay(SpectrumBuffer** spectra, int32_t count)
{
    copySnapshot(inputDisplaySpectra_, spectra, count);
}

void VocoderBase::copyOutputDisplay(SpectrumBuffer** spectra, int32_t count)
{
    copySnapshot(outputDisplaySpectra_, spectra, count);
}

void VocoderBase::copyVocodedSpectra(SpectrumBuffer** spectra, int32_t count)
{
    copySnapshot(vocodedSpectra_, spectra, count);
}
