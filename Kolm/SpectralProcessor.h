#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class KolmApp;
class MemoryPool;
class SpectrumBuffer;

// Base of every object that processes spectra (the vocoder core and every
// spectral module). It carries the FFT size, overlap, sample rate, working
// pool and channel count, and offers the bin/Hz and level/dB conversions.
// Spectra are unnormalised half-complex buffers of N elements; bins are
// 0..N/2-1.
class SpectralProcessor
{
public:
    SpectralProcessor(KolmApp* owner, MemoryPool* pool, int32_t fftSize,
                      int32_t overlap, double sampleRate, int16_t channelCount);
    virtual ~SpectralProcessor();

    SpectralProcessor(const SpectralProcessor&) = delete;
    SpectralProcessor& operator=(const SpectralProcessor&) = delete;

    // One hop's spectra, one per channel. Empty here.
    virtual void process(SpectrumBuffer** spectra, int32_t count, int32_t hop);
    virtual void hookA(int32_t) {}
    virtual void hookB(int32_t) {}
    // Stores N and N / 2.
    virtual void setFftSize(int32_t n);
    virtual void setSampleRate(double rate);
    virtual void hookC(int32_t, int32_t, int32_t) {}
    virtual int32_t queryA() const { return 0; }
    virtual void setOverlap(int32_t n);

    // k x (rate / 2) / (N / 2).
    double binToHz(int16_t k) const;
    // N x hz / rate + 0.5, truncated toward zero.
    int32_t hzToBin(float hz) const;
    // binToHz(b) - binToHz(a).
    double binSpanHz(int16_t a, int16_t b) const;
    // Duration of one hop in ms: N / (overlap x rate) x 1000.
    double hopMs() const;
    // 20 log10(x / N), truncated toward zero; x / N undoes the transform gain.
    int32_t ampToDb(float x) const;
    // 10 ^ (dB x 0.05).
    double dbToGain(int32_t dB) const;
    // Zero-filled memory from the pool, or null (no pool, or it is exhausted).
    void* poolAlloc(std::size_t bytes);
    // Gives back everything taken from the pool.
    void poolReset();

    KolmApp* getOwner() const { return owner; }
    MemoryPool* getPool() const { return pool; }
    int32_t getFftSize() const { return fftSize; }
    int32_t getHalfSize() const { return halfSize; }
    int32_t getOverlap() const { return overlap; }
    double getSampleRate() const { return sampleRate; }
    int16_t getChannelCount() const { return channelCount; }
    bool isProcessing() const { return processing.load(std::memory_order_relaxed); }
    bool isReady() const { return ready.load(std::memory_order_relaxed); }

protected:
    void setProcessing(bool on) { processing.store(on, std::memory_order_relaxed); }
    void setReady(bool on) { ready.store(on, std::memory_order_relaxed); }

    KolmApp* owner;
    MemoryPool* pool;
    int32_t fftSize;
    int32_t overlap;
    int32_t halfSize;
    double sampleRate;
    int16_t channelCount;
    // Set while the process operation runs (by the derived classes' wrappers).
    std::atomic<bool> processing{false};
    // The derived class has its tables; a processor that is not ready is skipped.
    std::atomic<bool> ready{false};
};
