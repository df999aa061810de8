/*
 * Moves spectrum values from one writer to any number of readers through atomics: take() and
 * clear() store the elements first and publish the size last, while copyTo() reads the size first
 * and then the elements.
 */
#include "Kolm/DisplaySpectrum.h"

#include <algorithm>
#include <new>

#include "Kolm/SpectrumBuffer.h"

DisplaySpectrum::DisplaySpectrum(int32_t capacity)
{
    if (capacity <= 0)
        return;
    elements_.reset(new (std::nothrow) std::atomic<float>[std::size_t(capacity)]);
    if (!elements_)
        return;
    // Set only once the storage exists, so after a failed allocation value() rejects every index
    // before it touches the null pointer.
    capacity_ = capacity;
    for (int32_t k = 0; k < capacity_; ++k)
        elements_[k].store(0.0f, std::memory_order_relaxed);
}

float DisplaySpectrum::value(int32_t k) const
{
    markRead();
    if (k < 0 || k >= capacity_)
        return 0.0f;
    return elements_[k].load(std::memory_order_relaxed);
}

int32_t DisplaySpectrum::copyTo(float* out, int32_t n) const
{
    if (!out)
        return 0;
    // The inner max keeps clamp's upper bound from falling below 0: n = -3 copies nothing. Calling
    // size() also sets the read mark.
    const int32_t count = std::clamp(size(), 0, std::max(n, 0));
    for (int32_t k = 0; k < count; ++k)
        out[k] = elements_[k].load(std::memory_order_relaxed);
    return count;
}

void DisplaySpectrum::take(const SpectrumBuffer& spectrum)
{
    if (!elements_ || !spectrum.isValid() || spectrum.sampleType() != 0 || !spectrum.data())
        return;
    const int32_t n = std::min(spectrum.size(), capacity_);
    const float* x = spectrum.floats();
    for (int32_t k = 0; k < n; ++k)
        elements_[k].store(x[k], std::memory_order_relaxed);
    // The release pairs with the acquire in size(), so a reader that sees this n also sees these
    // elements or newer ones.
    size_.store(n, std::memory_order_release);
}

void DisplaySpectrum::clear(int32_t n)
{
    if (!elements_)
        return;
    n = std::clamp(n, 0, capacity_);
    // Hide the snapshot while it is zeroed, so that no reader takes the old
    // size together with the new zeros for longer than it must.
    size_.store(0, std::memory_order_release);
    // Clears the whole capacity, not just n, because value() can reach elements beyond the shown
    // size.
    for (int32_t k = 0; k < capacity_; ++k)
        elements_[k].store(0.0f, std::memory_order_relaxed);
    size_.store(n, std::memory_order_release);
}
