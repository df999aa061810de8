/*
 * Scales the bins above 0 by random gains, in place and afresh on every hop. Bin k has its real
 * part in x[k] and its imaginary part in x[n - k]; both take the same factor, so a bin that stays
 * audible keeps its phase. process refreshes amount_ first, even when it then returns early, and
 * getAmount reads it back.
 */
#include "churns/PhaseBlaster.h"

#include "Kolm/KolmApp.h"
#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

PhaseBlaster::PhaseBlaster(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                           double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setReady(true);
}

PhaseBlaster::~PhaseBlaster()
{
    setReady(false);
}

void PhaseBlaster::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    amount_ = getEffectiveParameter(amountParameter);
    if (amount_ == 0.0f || !spectra)
        return;
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    // The limit in double, as the draw is compared with amount - 0.1.
    const double limit = double(amount_) - 0.1;
    KolmApp* engine = getOwner();
    for (int32_t c = 0; c < count; ++c) {
        SpectrumBuffer* s = spectra[c];
        // A missing or short buffer is passed over before the noise source is asked, so it uses up
        // no draws.
        if (!s || s->size() < n)
            continue;
        float* x = s->floats();
        for (int32_t k = 1; k < h; ++k) {
            // Without an engine there is no noise source: every draw is 0, as
            // the engine answers when its source could not be made.
            const float r = engine ? engine->noiseUnit() : 0.0f;
            // The draw is both the test and the gain. With amount 0.4 the limit is about 0.3: a
            // draw of 0.35 scales the bin by 0.35, a draw of 0.2 silences it.
            const float g = double(r) > limit ? r : 0.0f;
            x[k] *= g;
            x[n - k] *= g;
        }
    }
}

void PhaseBlaster::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(phaseBlasterType));
}

void PhaseBlaster::getParameterName(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    writeText(out, "%s", index == amountParameter ? "phase magic" : "none");
}

void PhaseBlaster::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    if (index == amountParameter)
        writeText(out, " %1.0f %%", double(getPlainParameter(amountParameter)) * 100.0);
    else
        writeText(out, "none");
}
