#pragma once

#include <atomic>
#include <cstdint>

#include "Control Rate Modules/ControlRateMatrix.h"
#include "Kolm/SpectralProcessor.h"
#include "Synth/MidiReceiver.h"

class KolmApp;
class MemoryPool;
class PopupMenu_KGL;
class SibrantEditor;
class SpectrumBuffer;

// Base of every spectral module that works on the vocoder core's spectra after
// the transform (a "churn"): the fifteen effects of slots A and B, the bypass,
// the output compressor and the gain trim.
//
// A churn has four parameters (plain values 0..1 with names and display texts),
// a modulation destination with one target per parameter, and a MIDI receiver
// whose learnt controllers set those parameters. The vocoder core runs a churn
// only through processChurn, once per hop, which folds the modulation of the
// hop into the effective parameters and then calls process.
//
// Concrete churns derive from this class as a virtual base, so an effect holds
// exactly one ModulationChurn part, and construct it themselves.
//
// Threads: processChurn and process run on the audio thread. setParameter comes
// from the host's thread (automation), the GUI thread (editor) and the audio
// thread (learnt controllers) without a lock: every parameter is one relaxed
// atomic float, read by the effect only in its update at the start of a hop.
class ModulationChurn : public SpectralProcessor, public ControlRateMatrix, public MidiReceiver
{
public:
    static constexpr int parameterCount = 4;
    // Every text operation writes at most this many bytes, terminator included
    // (the editor hands 64-byte buffers).
    static constexpr int textCapacity = 64;

    ModulationChurn(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                    double sampleRate, int16_t channels);
    ~ModulationChurn() override;

    // ---- the SpectralProcessor part ----
    // Every churn answers 3 to this constant query.
    int32_t queryA() const override { return 3; }

    // ---- churn operations, in slot order after SpectralProcessor's ----
    virtual int32_t getType() const = 0;
    // The churn's own name (the automation model shows it for a slot's type).
    virtual void getName(char* out) const = 0;
    // Sets plain parameter `index` when channel is below the channel count and
    // index below 4; no clamping, no notification.
    virtual void setParameter(uint16_t channel, uint16_t index, float value);
    // Plain parameter 0..3 (the channel is not looked at); 0.0 otherwise.
    virtual float getParameter(uint16_t channel, uint16_t index) const;
    // One element of a parameter; the base ignores the element.
    virtual void setParameterAt(uint16_t channel, uint16_t element, uint16_t index, float value);
    virtual float getParameterAt(uint16_t channel, uint16_t element, uint16_t index) const;
    // Texts into the caller's buffer (at most textCapacity bytes).
    virtual void getParameterName(uint16_t channel, uint16_t index, char* out) const;    // "none"
    virtual void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const; // "none"
    virtual void getValueDisplay(uint16_t channel, uint16_t index, float value, char* out) const; // "nada"

    // The output panel's curve editor names the per-bin setter this way.
    void setBinValue(uint16_t channel, uint16_t bin, uint16_t curve, float value)
    {
        setParameterAt(channel, bin, curve, value);
    }

    // ---- static operations ----

    // The effect of type 1..15, or the bypass for any other type; null when the
    // object cannot be allocated.
    static ModulationChurn* createChurn(int32_t type, KolmApp* owner, MemoryPool* pool,
                                        int32_t fftSize, int32_t overlap, double sampleRate,
                                        int16_t channels);
    // Empties the menu and appends the sixteen list names in type order, so an
    // item's index is its effect type id. Nothing for a null menu.
    static void fillChurnNameList(PopupMenu_KGL* menu);

    // The only way the vocoder core runs a churn (once per hop): nothing while
    // not ready, or for more spectra than the churn has channels; otherwise the
    // modulation of this hop gives the effective parameters and process runs.
    void processChurn(SpectrumBuffer** spectra, int32_t count, int32_t hop);

    // ---- the MidiReceiver part ----
    int numParameters() const override { return parameterCount; }
    // The learn step first; then a learnt controller sets its parameter to
    // value / 127 and the editor is told for sources 4, 5 and 6 (a churn does
    // not know whether it sits in slot A, slot B or the output stage).
    bool controller(int number, int value) override;

    // ---- the ControlRateMatrix part: one target per parameter ----
    int numTargets() const override { return parameterCount; }
    void copyPlainParameters(ModulationRow* accumulator) override;
    int firstTarget() const override { return 0; }

    // The editor that learnt controllers report to; not owned, may be null
    // (then nothing is reported). Set by whoever installs the churn.
    void setEditor(SibrantEditor* editor) { editor_.store(editor, std::memory_order_release); }
    SibrantEditor* getEditor() const { return editor_.load(std::memory_order_acquire); }

    float getPlainParameter(int index) const;
    float getEffectiveParameter(int index) const;

protected:
    // vsnprintf into out with textCapacity bytes; nothing for a null out.
    static void writeText(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

    void setPlainParameter(int index, float value);

private:
    // Folds the current hop's modulation into the effective parameters.
    void updateEffectiveParameters();

    std::atomic<float> plainParameters_[parameterCount];
    std::atomic<float> effectiveParameters_[parameterCount];
    std::atomic<SibrantEditor*> editor_{nullptr};
};
