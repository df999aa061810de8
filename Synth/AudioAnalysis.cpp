#include "Synth/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A float length taken as a whole frame count, toward zero; NaN counts as 0
// and anything beyond an int as the largest int.
std::int64_t wholeFrames(float length)
{
    if (!(std::fabs(length) < 2147483648.0f))
        return std::isnan(length) ? 0 : (length > 0 ? std::numeric_limits<std::int32_t>::max()
                                                    : std::numeric_limits<std::int32_t>::min());
    return static_cast<std::int64_t>(length);
}

int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

} // namespace

AudioAnalysis::~AudioAnalysis() = default;

std::int32_t AudioAnalysis::getEntry(int k) const
{
    const float* p = k >= 0 ? getSamplePointer(std::uint32_t(k), 0) : nullptr;
    if (!p || k >= getEntryCount())
        return 0;
    std::int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void AudioAnalysis::setEntry(int k, std::int32_t value)
{
    if (float* p = getSamplePointer(std::uint32_t(k), 0))
        std::memcpy(p, &value, sizeof value);
}

bool AudioAnalysis::build(AudioBuffer& sample)
{
    release();
    const float* x = sample.getSamplePointer(0, 0);
    const std::int64_t rate = sample.getSampleRate();
    const std::int64_t length = sample.getFrames();
    // 5 ms hops searched over a 30 ms window: 220 and 1323 frames at 44100 Hz.
    const auto hop = static_cast<std::int64_t>(double(rate) * 0.005);
    const auto window = static_cast<std::int64_t>(double(rate) * 0.03);
    // Below 200 Hz there is no hop to divide by.
    if (!x || length < 1 || hop < 1)
        return false;
    const std::int64_t count = length / hop + 2;
    if (allocate(1, int(count), int(hop), 32) != 0 || !getSamplePointer(0, 0))
        return false;

    std::int64_t previous = 0; // the previous marker
    std::int64_t last = 0;
    std::int64_t k = 0;        // next entry to fill
    std::int64_t p = hop;      // start of the search
    while (p < length) {
        sample.setAnalysisProgress(float(p) / float(length));

        // The segment at the previous marker, cut where the sample ends
        // (frames beyond the end count as 0).
        const std::int64_t segment = std::min(hop, length - previous);
        const float* reference = x + previous;
        double best = 0.0;
        std::int64_t bestPosition = p;
        const std::int64_t lastCandidate = std::min(previous + window - 1, length - 1);
        for (std::int64_t c = p; c <= lastCandidate; ++c) {
            const std::int64_t n = std::min(segment, length - c);
            const float* candidate = x + c;
            double s = 0.0;
            for (std::int64_t j = 0; j < n; ++j)
                s += double(reference[j]) * double(candidate[j]);
            // Strictly larger: the earliest candidate wins a tie, and without
            // any positive correlation the search start stays.
            if (s > best) {
                best = s;
                bestPosition = c;
            }
        }

        for (const std::int64_t upTo = std::min(bestPosition / hop, count); k < upTo; ++k)
            setEntry(int(k), std::int32_t(last));
        last = previous = bestPosition;
        p = bestPosition + hop;
    }
    for (; k < count && k * hop < length; ++k)
        setEntry(int(k), std::int32_t(last));
    for (; k < count; ++k)
        setEntry(int(k), std::int32_t(length - 1));
    return true;
}

int AudioAnalysis::snapToMarker(int* position) const
{
    const int count = getEntryCount();
    const int hop = getHop();
    if (count < 1 || hop < 1 || !getSamplePointer(0, 0))
        return 0;
    if (*position < 1) {
        *position = 0;
        return 0;
    }
    const std::int32_t lastEntry = getEntry(count - 1);
    if (*position < lastEntry) {
        const int k = std::min(*position / hop, count - 1);
        *position = getEntry(k);
        return k;
    }
    *position = lastEntry;
    return count - 1;
}

int AudioAnalysis::markerSpan(int* position, float* length, int direction) const
{
    const int count = getEntryCount();
    const std::int64_t n = wholeFrames(*length);
    const bool forward = direction > 0;
    int target = clampToInt(forward ? std::int64_t(*position) + n : std::int64_t(*position) - n);
    const int result = snapToMarker(position);
    const int t = snapToMarker(&target);
    // The same marker: take the next different one in the direction of play.
    if (target == *position) {
        if (forward) {
            for (int i = t + 1; i < count; ++i)
                if (getEntry(i) != *position) {
                    target = getEntry(i);
                    break;
                }
        } else {
            for (int i = t - 1; i >= 0; --i)
                if (getEntry(i) != *position) {
                    target = getEntry(i);
                    break;
                }
        }
    }
    const std::int64_t distance = forward ? std::int64_t(target) - *position : std::int64_t(*position) - target;
    if (distance >= 1)
        *length = float(distance);
    return result;
}
