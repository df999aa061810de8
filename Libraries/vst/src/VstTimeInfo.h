#pragma once

#include <cstdint>

// The host's transport record of the VST 2 binary interface, as the host
// hands it back for audioMasterGetTime (field order and widths are those of
// the published interface; the record uses the platform's natural alignment).
struct VstTimeInfo
{
    double samplePos;       // position of the block's first sample, in samples
    double sampleRate;
    double nanoSeconds;
    double ppqPos;          // position in quarter notes
    double tempo;           // beats per minute
    double barStartPos;     // quarter-note position of the last bar start
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;          // the bits below
};

// Bits of VstTimeInfo::flags.
namespace VstTimeInfoFlags {
constexpr int32_t transportChanged = 1;
constexpr int32_t transportPlaying = 2;
constexpr int32_t cycleActive = 4;
constexpr int32_t recording = 8;
constexpr int32_t automationWriting = 64;
constexpr int32_t automationReading = 128;
constexpr int32_t nanoSecondsValid = 256;
constexpr int32_t ppqPosValid = 512;
constexpr int32_t tempoValid = 1024;
constexpr int32_t barsValid = 2048;
constexpr int32_t cyclePosValid = 4096;
constexpr int32_t timeSigValid = 8192;
constexpr int32_t smpteValid = 16384;
constexpr int32_t clockValid = 32768;
} // namespace VstTimeInfoFlags
