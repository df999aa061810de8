#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// The level of what a benchmark rendered, so that a benchmark reports only
// work that makes sound: a stretch passes when every sample is finite and
// its RMS lies above a floor.
class OutputLevel
{
public:
    void add(const float* samples, int count)
    {
        for (int i = 0; i < count; ++i) {
            const double x = samples[i];
            if (!std::isfinite(x))
                finite = false;
            else
                energy += x * x;
        }
        this->count += count;
    }

    double rms() const { return count > 0 ? std::sqrt(energy / double(count)) : 0.0; }

    // Empty when the stretch sounds; else why it does not, for
    // State::SkipWithError.
    std::string fault(const char* what, double floor = 1e-3) const
    {
        char text[160];
        if (!finite)
            std::snprintf(text, sizeof text, "%s: the output holds samples that are not finite", what);
        else if (rms() <= floor)
            std::snprintf(text, sizeof text, "%s: the output is silent (RMS %.3g, floor %.3g)", what, rms(), floor);
        else
            return {};
        return text;
    }

private:
    double energy = 0.0;
    long long count = 0;
    bool finite = true;
};
