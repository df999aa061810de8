/*
 * Derives bin, frequency, level and timing figures from the transform settings that spectral
 * modules share. Conversions compute from the current fields at each call, so a setter takes
 * effect at once. The half size is the one stored derivative and must change together with the FFT
 * size.
 */
#include "Kolm/SpectralProcessor.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/MemoryPool.h"

SpectralProcessor::SpectralProcessor(KolmApp* owner, MemoryPool* pool, int32_t fftSize,
                                     int32_t overlap, double sampleRate, int16_t channelCount)
    : owner(owner), pool(pool), fftSize(fftSize), overlap(overlap), halfSize(fftSize / 2),
      sampleRate(sampleRate), channelCount(channelCount)
{
}

SpectralProcessor::~SpectralProcessor() = default;

void SpectralProcessor::process(SpectrumBuffer**, int32_t, int32_t)
{
}

void SpectralProcessor::setFftSize(int32_t n)
{
    fftSize = n;
    halfSize = n / 2;
}

void SpectralProcessor::setSampleRate(double rate)
{
    sampleRate = rate;
}

void SpectralProcessor::setOverlap(int32_t n)
{
    overlap = n;
}

double SpectralProcessor::binToHz(int16_t k) const
{
    // With N = 1024 at 44100 Hz, bin 10 gives 10 x 22050 / 512, about 430.7 Hz.
    return k * (sampleRate * 0.5) / halfSize;
}

int32_t SpectralProcessor::hzToBin(float hz) const
{
    // Adding 0.5 before truncating rounds non-negative frequencies to the nearest bin.
    return truncToInt32_GP(double(fftSize) * hz / sampleRate + 0.5);
}

double SpectralProcessor::binSpanHz(int16_t a, int16_t b) const
{
    return binToHz(b) - binToHz(a);
}

double SpectralProcessor::hopMs() const
{
    return double(fftSize) / (overlap * sampleRate) * 1000.0;
}

int32_t SpectralProcessor::ampToDb(float x) const
{
    // Truncation moves negative levels up: -6.9 dB comes back as -6.
    return truncToInt32_GP(20.0 * std::log10(double(x) / fftSize));
}

double SpectralProcessor::dbToGain(int32_t dB) const
{
    return std::pow(10.0, dB * 0.05);
}

void* SpectralProcessor::poolAlloc(std::size_t bytes)
{
    return pool ? pool->alloc(bytes) : nullptr;
}

void SpectralProcessor::poolReset()
{
    if (pool)
        pool->reset();
}
