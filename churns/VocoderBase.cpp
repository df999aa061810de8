/*
 * Allocates the six display snapshots once and gates copying into them by a size that is 0 while
 * they are being cleared. setFftSize closes that gate, zeroes the buffers and opens it again with
 * the new size; the three public copy methods share copySnapshot, which tests the gate first.
 * Copying does not consult takeSnapshotsWanted, so that decision stays with the caller.
 */
#include "churns/VocoderBase.h"

#include "Allocators/TryNew_GP.h"
#include "Kolm/DisplaySpectrum.h"
#include "Kolm/SpectrumBuffer.h"

VocoderBase::VocoderBase(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                         double sampleRate, int16_t channelCount)
    : SpectralProcessor(owner, pool, fftSize, overlap, sampleRate, channelCount)
{
    DisplaySpectrum** pairs[3] = {vocodedSpectra_, inputDisplaySpectra_, outputDisplaySpectra_};
    for (int i = 0; i < snapshotCount; ++i) {
        // From the heap, never from a pool: a pool is reset on re-configuration
        // while the editor may be drawing.
        std::unique_ptr<DisplaySpectrum> buffer(tryNew_GP<DisplaySpectrum>(displayCapacity));
        if (buffer && buffer->isValid()) {
            // Two consecutive indices fill one pair: i = 3 gives pair 1, channel 1, which is
            // inputDisplaySpectra_[1].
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
    // No snapshots while they are cleared, nor for sizes they cannot hold.
    displaySize_.store(0, std::memory_order_release);
    if (n <= 0 || n > displayCapacity) {
        clearSnapshots(0); // nothing stale is left on show
        return;
    }
    clearSnapshots(n);
    displaySize_.store(n, std::memory_order_release);
}

void VocoderBase::clearSnapshots(int32_t n)
{
    for (auto& snapshot : snapshots_)
        if (snapshot)
            snapshot->clear(n);
}

void VocoderBase::copySnapshot(DisplaySpectrum* const* targets, SpectrumBuffer** spectra, int32_t count)
{
    // A pair has two entries, so a count of 3 would index past it; a count of 1 leaves entry 1 as
    // it was.
    if (!spectra || count < 1 || count >= 3 || getDisplaySize() == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (targets[i] && spectra[i])
            targets[i]->take(*spectra[i]);
}

bool VocoderBase::takeSnapshotsWanted()
{
    bool read = false;
    // No early exit: a mark left standing here would make a later call answer true for an old
    // read.
    for (auto& snapshot : snapshots_)
        if (snapshot && snapshot->takeReadMark())
            read = true;
    return read || areDisplaysShown();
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
