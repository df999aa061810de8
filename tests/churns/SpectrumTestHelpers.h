#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Kolm/SpectrumBuffer.h"

// Half-complex spectra for the churn tests: bin k has its real part at k and,
// for 0 < k < N/2, its imaginary part at N - k.
namespace churntest {

inline std::unique_ptr<SpectrumBuffer> makeSpectrum(int32_t n)
{
    return std::make_unique<SpectrumBuffer>(n, int16_t(0), nullptr);
}

// Bin k gets magnitude `mag` at phase `phase`.
inline void setBin(SpectrumBuffer& s, int32_t k, double mag, double phase = 0.7)
{
    float* x = s.floats();
    const int32_t n = s.size();
    if (k == 0) {
        x[0] = static_cast<float>(mag);
        return;
    }
    x[k] = static_cast<float>(mag * std::cos(phase));
    x[n - k] = static_cast<float>(mag * std::sin(phase));
}

inline double binMagnitude(const SpectrumBuffer& s, int32_t k)
{
    const float* x = s.floats();
    const int32_t n = s.size();
    if (k == 0 || k >= n / 2)
        return std::fabs(x[k]);
    return std::hypot(double(x[k]), double(x[n - k]));
}

// Every bin 0..N/2-1 with a magnitude and a phase that varies with k.
inline void fillSpectrum(SpectrumBuffer& s, double mag)
{
    for (int32_t k = 0; k < s.size() / 2; ++k)
        setBin(s, k, mag, 0.1 + 0.37 * k);
}

inline std::vector<float> snapshot(const SpectrumBuffer& s)
{
    return std::vector<float>(s.floats(), s.floats() + s.size());
}

} // namespace churntest
