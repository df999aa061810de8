/*
 * Holds what the effects share: two sets of four parameters, the per-hop entry point, the
 * controller input and the default texts. Writers change only the plain values; processChurn turns
 * them into effective values through the modulation accumulator and then calls the concrete
 * effect's process, which reads the effective ones. That order means a change made during a hop is
 * picked up by the next one. Without an accumulator the clamped plain values are used directly.
 */
#include "churns/ModulationChurn.h"

#include <cstdarg>
#include <cstdio>

#include "Kolm/SpectrumBuffer.h"
#include "Menus/PopupMenu_KGL.h"
#include "churns/ChurnFactory.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

// The editor's notification sources of the three places a churn can sit in:
// effect slot A, effect slot B and the output compressor.
constexpr int slotANotifySource = 4;
constexpr int slotBNotifySource = 5;
constexpr int outputNotifySource = 6;

// Both comparisons are false for a value that is not a number, so it comes back unchanged; an
// effect that turns a parameter into a count has to hold that case itself, as MiniPulses does.
float clampUnit(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

ModulationChurn::ModulationChurn(KolmApp* owner, MemoryPool* pool, int32_t fftSize,
                                 int32_t overlap, double sampleRate, int16_t channels)
    : SpectralProcessor(owner, pool, fftSize, overlap, sampleRate, channels)
{
    // The arrays have no initialisers in the class, and before C++20 a default-constructed
    // std::atomic holds no defined value, so each element is stored before anything can read it.
    for (int i = 0; i < parameterCount; ++i) {
        plainParameters_[i].store(0.0f, std::memory_order_relaxed);
        effectiveParameters_[i].store(0.0f, std::memory_order_relaxed);
    }
    // Without the accumulator the churn runs unmodulated (see
    // updateEffectiveParameters); nothing else depends on it.
    createAccumulatorRow();
}

ModulationChurn::~ModulationChurn()
{
    setReady(false);
}

void ModulationChurn::setParameter(uint16_t channel, uint16_t index, float value)
{
    if (channel < getChannelCount() && index < parameterCount)
        setPlainParameter(index, value);
}

float ModulationChurn::getParameter(uint16_t, uint16_t index) const
{
    return index < parameterCount ? getPlainParameter(index) : 0.0f;
}

void ModulationChurn::setParameterAt(uint16_t channel, uint16_t, uint16_t index, float value)
{
    // With the element dropped, writing several bins through setBinValue sets the same parameter
    // each time and the last value stays, unless an effect overrides this.
    setParameter(channel, index, value);
}

float ModulationChurn::getParameterAt(uint16_t channel, uint16_t, uint16_t index) const
{
    return getParameter(channel, index);
}

void ModulationChurn::getParameterName(uint16_t, uint16_t, char* out) const
{
    writeText(out, "none");
}

void ModulationChurn::getParameterDisplay(uint16_t, uint16_t, char* out) const
{
    writeText(out, "none");
}

void ModulationChurn::getValueDisplay(uint16_t, uint16_t, float, char* out) const
{
    writeText(out, "nada");
}

ModulationChurn* ModulationChurn::createChurn(int32_t type, KolmApp* owner, MemoryPool* pool,
                                              int32_t fftSize, int32_t overlap, double sampleRate,
                                              int16_t channels)
{
    return ChurnFactory::create(type, owner, pool, fftSize, overlap, sampleRate, channels);
}

void ModulationChurn::fillChurnNameList(PopupMenu_KGL* menu)
{
    if (!menu)
        return;
    menu->removeAllItems();
    for (int32_t type = 0; type < ChurnFactory::typeCount; ++type)
        menu->addItem(ChurnFactory::listName(type), nullptr, 0);
}

void ModulationChurn::processChurn(SpectrumBuffer** spectra, int32_t count, int32_t hop)
{
    if (!isReady() || count > getChannelCount())
        return;
    // With a count of 0 spectra may be null, yet the parameters are still updated and process is
    // still called.
    if (count > 0) {
        // Every effect reads and writes N elements of each spectrum.
        if (!spectra)
            return;
        // All spectra are checked before any is touched, so one null, invalid or short buffer
        // skips the whole hop and leaves the others unaltered.
        for (int32_t c = 0; c < count; ++c) {
            const SpectrumBuffer* s = spectra[c];
            if (!s || !s->isValid() || s->size() < getFftSize())
                return;
        }
    }
    // This has to precede process, which would otherwise work with the effective values of the
    // previous hop.
    updateEffectiveParameters();
    setProcessing(true);
    process(spectra, count, hop);
    setProcessing(false);
}

bool ModulationChurn::controller(int number, int value)
{
    // A true result means the learn step used up this message, so it must not also set a
    // parameter.
    if (MidiReceiver::controller(number, value))
        return true;
    const int p = getParameterForController(number);
    if (p < 0)
        return false;
    // Controller value 127 gives 1.0 and 64 gives about 0.504. The call is virtual, so an effect
    // that overrides setParameter sees controller changes too.
    setParameter(0, static_cast<uint16_t>(p), static_cast<float>(value) * MidiReceiver::controllerScale);
    if (SibrantEditor* editor = getEditor()) {
        editor->notifyParameterChanged(slotANotifySource, p, true);
        editor->notifyParameterChanged(slotBNotifySource, p, true);
        editor->notifyParameterChanged(outputNotifySource, p, true);
    }
    // False is returned even though a parameter was set; true is kept for the learn step.
    return false;
}

void ModulationChurn::copyPlainParameters(ModulationRow* accumulator)
{
    if (!accumulator)
        return;
    // Parameter i goes to target i, the same numbering updateEffectiveParameters uses to read the
    // amounts back.
    for (int i = 0; i < parameterCount; ++i)
        accumulator->setAmount(static_cast<uint32_t>(i), getPlainParameter(i));
}

float ModulationChurn::getPlainParameter(int index) const
{
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return plainParameters_[index].load(std::memory_order_relaxed);
}

float ModulationChurn::getEffectiveParameter(int index) const
{
    // Between hops this gives the values of the last update, and 0.0 before the first one, so a
    // display that uses it can lag behind a plain value just set.
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return effectiveParameters_[index].load(std::memory_order_relaxed);
}

void ModulationChurn::setPlainParameter(int index, float value)
{
    if (index >= 0 && index < parameterCount)
        plainParameters_[index].store(value, std::memory_order_relaxed);
}

void ModulationChurn::updateEffectiveParameters()
{
    const ModulationRow* accumulator = getAccumulator();
    if (accumulator) {
        // The modulation must run before the amounts are read back. Each value is stored on its
        // own, so a reader on another thread may see a mix of two hops.
        applyModulation(0);
        for (int i = 0; i < parameterCount; ++i)
            effectiveParameters_[i].store(accumulator->getAmount(static_cast<uint32_t>(i)),
                                          std::memory_order_relaxed);
    } else {
        // No accumulator (it could not be allocated): the plain values, as the
        // matrix would give them without sources.
        for (int i = 0; i < parameterCount; ++i)
            effectiveParameters_[i].store(clampUnit(getPlainParameter(i)), std::memory_order_relaxed);
    }
}

void ModulationChurn::writeText(char* out, const char* format, ...)
{
    if (!out)
        return;
    va_list args;
    va_start(args, format);
    // The size passed is the fixed capacity, not the real size of out, so the caller's buffer must
    // hold 64 bytes; longer text is cut to 63 characters and the terminator.
    std::vsnprintf(out, textCapacity, format, args);
    va_end(args);
}
