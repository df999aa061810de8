#pragma once

#include "Synth/AudioBuffer.h"

#include <cstdint>

// The pitch-period marker table of a sample, so that the sample voices can
// start their grains at period boundaries.
//
// The analysis walks through channel 0 in hops of H = 5 ms and, hop after
// hop, picks the position within 30 ms of the previous marker whose segment
// correlates best with the segment at that marker: the chain of these
// positions is the marker list (0 = m0 < m1 < ...; consecutive markers lie
// H to W - 1 frames apart, W = 30 ms). The list is stored with one entry per
// hop, so that any position snaps to a marker in constant time.
//
// The table is an AudioBuffer used in its own way: one channel whose storage
// holds C = trunc(F / H) + 2 signed 32-bit entries (not floats), the sample
// rate field holds H, the frame field C. Entry k is the last marker that
// begins before frame (k + 1) x H; the entries after the last hop inside the
// sample hold F - 1 (F = the sample's frame count).
//
// The table is built on the loader's thread and read by the sample voices on
// the audio thread once the load is over.
class AudioAnalysis : public AudioBuffer
{
public:
    AudioAnalysis() = default;
    ~AudioAnalysis() override;

    // Fills the table from channel 0 of the sample, writing the sample's
    // analysis progress as it goes. False (and the table empty) when the
    // sample has no data, its rate gives no hop (below 200 Hz), or the table
    // cannot be allocated.
    bool build(AudioBuffer& sample);

    // Snaps *position to its hop's marker and answers the entry index: below
    // 1 gives 0 (position 0); at or beyond the last entry (F - 1) gives the
    // last index with position F - 1.
    int snapToMarker(int* position) const;

    // Snaps *position (as snapToMarker, whose index it answers) and finds the
    // marker *length frames ahead (direction > 0) or back (otherwise); when
    // that is the same marker, the next different one in that direction.
    // *length becomes the distance when it is at least 1, else stays.
    int markerSpan(int* position, float* length, int direction) const;

    // Hop length H in frames, entry count C, entry k (0 outside the table).
    int getHop() const { return getSampleRate(); }
    int getEntryCount() const { return getFrames(); }
    std::int32_t getEntry(int k) const;

private:
    void setEntry(int k, std::int32_t value);
};
