#pragma once

// What a sample asks of the plug-in container while it loads: the rate the
// engine currently runs at. A file of another rate is converted to it, so
// that a loaded sample plays at its pitch when read one frame per output
// sample. The container answers its last set rate; 0 means "no rate", and the
// file is then kept at its own rate.
class SampleRateSource
{
public:
    SampleRateSource() = default;
    SampleRateSource(const SampleRateSource&) = delete;
    SampleRateSource& operator=(const SampleRateSource&) = delete;
    virtual ~SampleRateSource() = default;

    virtual float currentSampleRate() const = 0;
};
