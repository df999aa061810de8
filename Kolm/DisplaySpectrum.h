#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class SpectrumBuffer;

// A spectrum snapshot that the audio thread writes once per hop and the
// editor's timer reads on the GUI thread, without a lock on either side.
//
// Every element and the size are relaxed atomics, so a reader and a writer may
// run at the same time without a data race: a drawing may mix the values of
// two hops (each value is one that was written), but never reads freed or
// half-written memory. The storage is made once, for the largest size the
// snapshot can show, and lives as long as the object, so a pointer the editor
// keeps stays valid across FFT-size changes.
//
// Elements are 32-bit floats in half-complex order, as in SpectrumBuffer
// (element k the real part of bin k, element N - k its imaginary part).
//
// Every read (size, value, copyTo) leaves a mark that the writer takes
// (takeReadMark): a writer that keeps its snapshots only for readers can
// leave them alone while no one reads. The mark is set from the start.
class DisplaySpectrum
{
public:
    static_assert(std::atomic<float>::is_always_lock_free, "the audio thread must not lock");
    static_assert(std::atomic<int32_t>::is_always_lock_free, "the audio thread must not lock");

    // Allocates capacity zeros from the heap; without them the snapshot stays
    // invalid, shows size 0 and takes nothing.
    explicit DisplaySpectrum(int32_t capacity);

    DisplaySpectrum(const DisplaySpectrum&) = delete;
    DisplaySpectrum& operator=(const DisplaySpectrum&) = delete;

    bool isValid() const { return elements_ != nullptr; }
    int32_t capacity() const { return capacity_; }

    // ---- reader side (any thread) ----
    // N of the snapshot shown (0 while none is).
    int32_t size() const
    {
        markRead();
        return size_.load(std::memory_order_acquire);
    }
    int32_t halfSize() const { return size() / 2; }
    // Element k; 0 for an index outside the storage, so a reader whose size
    // went stale while the FFT size changed stays in bounds.
    float value(int32_t k) const;
    // Copies the first min(n, size()) elements to out and answers how many.
    int32_t copyTo(float* out, int32_t n) const;

    // ---- writer side (the audio thread) ----
    // Takes the float elements of a spectrum, cut to the capacity; the size
    // follows what was taken. Allocates nothing; a spectrum of another sample
    // type or without storage is ignored.
    void take(const SpectrumBuffer& spectrum);
    // n zeros (cut to the capacity; 0 shows nothing).
    void clear(int32_t n);
    // Whether the snapshot was read since the last call; clears the mark.
    bool takeReadMark() { return read_.exchange(false, std::memory_order_relaxed); }

private:
    void markRead() const
    {
        // Loaded first, so that readers going element by element do not
        // keep writing the line the writer takes the mark from.
        if (!read_.load(std::memory_order_relaxed))
            read_.store(true, std::memory_order_relaxed);
    }

    int32_t capacity_ = 0;
    std::unique_ptr<std::atomic<float>[]> elements_;
    std::atomic<int32_t> size_{0};
    mutable std::atomic<bool> read_{true};
};
