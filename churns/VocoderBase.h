#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Control Rate Modules/ControlRateMatrix.h"
#include "Kolm/SpectralProcessor.h"
#include "Synth/MidiReceiver.h"

class KolmApp;
class MemoryPool;
class SpectrumBuffer;
class DisplaySpectrum;

// Base of the vocoder core: a spectral processor run once per hop, a
// modulation destination and a MIDI receiver in one object. It owns the three
// pairs of spectrum snapshots the editor draws (input spectra after the effect
// slots, vocoded spectra before the output stages, final output spectra) and a
// set of plain flags and constant queries the core inherits unchanged.
//
// The snapshots are written on the audio thread once per hop (by the core,
// while they are shown or were read since its last run of hops) and read by
// the editor's timer on the GUI thread without a lock, also while the engine
// changes the FFT size. So they are DisplaySpectrum objects (relaxed atomic
// elements and size: no data race, a drawing may only mix two hops), made
// once, at construction, for the largest FFT size (displayCapacity elements),
// and live as long as this object: a reader never sees freed memory.
class VocoderBase : public SpectralProcessor, public ControlRateMatrix, public MidiReceiver
{
public:
    // Elements of each snapshot buffer: the largest FFT size the engine
    // reaches with a frame of at most 8182 samples.
    static constexpr int32_t displayCapacity = 8192;
    static constexpr int displayChannels = 2;

    VocoderBase(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                double sampleRate, int16_t channelCount);
    ~VocoderBase() override;

    // ---- the SpectralProcessor part ----
    // Stores N and N/2; the snapshots start again as N zeros.
    void setFftSize(int32_t n) override;

    // ---- own virtual operations, in slot order ----
    // Six plain flags; nothing in the processing reads them.
    virtual bool getFlag0() const { return flag0_.load(std::memory_order_relaxed); }
    virtual void setFlag0(bool on) { flag0_.store(on, std::memory_order_relaxed); }
    virtual bool getFlag1() const { return flag1_.load(std::memory_order_relaxed); }
    virtual void setFlag1(bool on) { flag1_.store(on, std::memory_order_relaxed); }
    virtual bool getFlag2() const { return flag2_.load(std::memory_order_relaxed); }
    virtual void setFlag2(bool on) { flag2_.store(on, std::memory_order_relaxed); }
    virtual bool getFlag3() const { return flag3_.load(std::memory_order_relaxed); }
    virtual void setFlag3(bool on) { flag3_.store(on, std::memory_order_relaxed); }
    virtual bool getFlag4() const { return flag4_.load(std::memory_order_relaxed); }
    virtual void setFlag4(bool on) { flag4_.store(on, std::memory_order_relaxed); }
    virtual bool getFlag5() const { return flag5_.load(std::memory_order_relaxed); }
    virtual void setFlag5(bool on) { flag5_.store(on, std::memory_order_relaxed); }
    // Constant queries and empty hooks the core keeps in place.
    virtual int32_t queryB() const { return 0; }
    virtual void hookD(int32_t) {}
    virtual int32_t queryC() const { return 0; }
    virtual void hookE(int32_t) {}
    virtual float queryD() const { return 1.0f; }
    virtual void hookF(float) {}
    virtual float queryE() const { return 0.0f; }
    virtual void hookG(float) {}
    virtual float queryF() const { return 144.0f; }
    // The engine calls it on every tempo change; nothing to do here.
    virtual void setTempo(float) {}
    virtual int32_t queryG() const { return 0; }
    virtual void hookH(int32_t) {}
    virtual int16_t getValue16() const { return value16_.load(std::memory_order_relaxed); }
    virtual void setValue16(int16_t value) { value16_.store(value, std::memory_order_relaxed); }
    virtual void hookI(int32_t, int32_t, int32_t) {}
    virtual float queryH() const { return 0.0f; }
    // Forgets what the hops carry from one to the next (level smoothing,
    // dynamics), as after set-up. Audio thread, between hops: the engine
    // calls it when its output was not a finite number, so that the next
    // block starts clean.
    virtual void resetSignalState() {}

    // ---- snapshots ----
    // Each copies spectra[i] into the pair's buffer i for i < count; nothing
    // for a count of 3 or more (or below 1), a null array, or while no
    // snapshot can be taken (getDisplaySize() 0).
    void copyInputDisplay(SpectrumBuffer** spectra, int32_t count);
    void copyOutputDisplay(SpectrumBuffer** spectra, int32_t count);
    void copyVocodedSpectra(SpectrumBuffer** spectra, int32_t count);

    // The pairs as the editor's displays take them (index 0 channel A or
    // left, 1 channel B or right). The pointers never change; an entry is
    // null only when its storage could not be allocated.
    const DisplaySpectrum* const* getInputDisplaySpectra() const { return inputDisplaySpectra_; }
    const DisplaySpectrum* const* getOutputDisplaySpectra() const { return outputDisplaySpectra_; }
    const DisplaySpectrum* const* getVocodedSpectra() const { return vocodedSpectra_; }
    // Elements of the current snapshots (N), 0 when none are taken.
    int32_t getDisplaySize() const { return displaySize_.load(std::memory_order_acquire); }

    // Whether an editor shows the snapshots. The plug-in's editor glue
    // clears it while no editor window is open and sets it while one is;
    // true from the start, for every other owner of a core.
    void setDisplaysShown(bool shown) { displaysShown_.store(shown, std::memory_order_relaxed); }
    bool areDisplaysShown() const { return displaysShown_.load(std::memory_order_relaxed); }
    // Audio thread, once per run of hops: whether the core should take its
    // snapshots, i.e. they are shown or one was read since the last call
    // (the read marks are taken).
    bool takeSnapshotsWanted();

private:
    void copySnapshot(DisplaySpectrum* const* targets, SpectrumBuffer** spectra, int32_t count);
    // Every snapshot becomes n zeros.
    void clearSnapshots(int32_t n);

    static constexpr int snapshotCount = 3 * displayChannels;

    std::atomic<bool> flag0_{false};
    std::atomic<bool> flag1_{false};
    std::atomic<bool> flag2_{false};
    std::atomic<bool> flag5_{false};
    std::atomic<bool> flag3_{false};
    std::atomic<bool> flag4_{false};
    std::atomic<int16_t> value16_{-1};
    // The six snapshots; the three pairs below point into them.
    std::unique_ptr<DisplaySpectrum> snapshots_[snapshotCount];
    DisplaySpectrum* vocodedSpectra_[displayChannels] = {};
    DisplaySpectrum* inputDisplaySpectra_[displayChannels] = {};
    DisplaySpectrum* outputDisplaySpectra_[displayChannels] = {};
    std::atomic<int32_t> displaySize_{0};
    std::atomic<bool> displaysShown_{true};
};
