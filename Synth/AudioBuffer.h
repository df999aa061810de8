#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class AudioAnalysis;
class FileName_GP;
class FileStorage_GP;
class SampleRateSource;

// The in-memory sample: up to two channels of 32-bit float audio with its
// rate, length, root key and an optional table of pitch-period markers.
//
// `load` reads an AIFF or a WAV file. When the engine runs at another rate
// than the file, the file is converted to the engine's rate while it is read
// (4-point Lagrange interpolation), so a loaded sample always plays at its
// pitch when read one frame per output sample. After a successful load the
// marker analysis can run (setAnalyseAfterLoad).
//
// Each channel array holds paddedFrames floats (frames rounded up to a
// multiple of 4); the frames between `frames` and `paddedFrames` are 0.
//
// Threads. `load` runs on the loader's thread (a worker behind the progress
// dialog, or the caller's own); the owners keep the audio thread away from
// the sample meanwhile. `getProgress` and `isAnalysing` may be read from
// another thread during the load: the words they read are relaxed atomics.
class AudioBuffer
{
public:
    // Results of `load` (also shown to the user by the file-error message).
    static constexpr std::int32_t loadOk = 0;
    static constexpr std::int32_t loadCannotOpen = 1;
    static constexpr std::int32_t loadBadFormat = 2;   // not this format, or a variant we do not read
    static constexpr std::int32_t loadShortChunk = 3;  // a required chunk missing, or shorter than stated
    static constexpr std::int32_t loadNoMemory = -1;   // the sample memory cannot be allocated

    static constexpr int maxChannels = 2;

    // The sample rates a file may declare. A damaged file declaring a rate
    // of a few hertz would be converted to an enormous sample (each of its
    // frames becoming thousands), so a rate outside them is refused as a
    // format we do not read, before anything is allocated.
    static constexpr int minFileRate = 1000;
    static constexpr int maxFileRate = 768000;
    // The longest sample held, at the rate it is held at: no real sample of
    // a vocoder's sampler or file player comes near it, and a file that
    // would give a longer one is refused like a declared rate out of range.
    static constexpr int maxHeldSeconds = 600;

    AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    // Frees the channel arrays and the marker table.
    virtual ~AudioBuffer();

    // ---- owner's settings ----
    // The container whose current rate the engine runs at; not owned. Set
    // before the first load. Without one, files keep their own rate.
    void setRateSource(const SampleRateSource* source) { rateSource = source; }
    const SampleRateSource* getRateSource() const { return rateSource; }
    // Run the marker analysis after every load that leaves data (the wave
    // synth sets it).
    void setAnalyseAfterLoad(bool on) { analyseAfterLoad = on; }
    bool getAnalyseAfterLoad() const { return analyseAfterLoad; }

    // ---- loading ----
    // Releases what is held (the root key and the marker table too), then
    // tries the AIFF reader and, unless it loaded or ran out of memory, the
    // WAV reader. Answers one of the load results above. An AIFF whose audio
    // was read but whose instrument or marker chunk is short stays loaded
    // with result 3. A file declaring a rate outside minFileRate..maxFileRate
    // or giving a sample longer than maxHeldSeconds gives 2 without
    // allocating its sample.
    std::int32_t load(const FileName_GP& file);

    // 0..1: the analysis' progress while it runs, else the share of the
    // sample data read (0 before any load).
    float getProgress() const;
    bool isAnalysing() const { return analysing.load(std::memory_order_relaxed); }

    // ---- data ----
    // Releases held data, then makes one zeroed array of paddedFrames floats
    // per channel (none for more than two channels or no frames, which still
    // succeeds). 0, or -1 when an array cannot be made (the sample is then
    // left without data).
    std::int32_t allocate(int channels, int frames, int rate, int bits);
    // Frees both arrays; the sample is empty afterwards.
    void release();
    // The sample, or 0 outside the channels held or at or beyond paddedFrames.
    float getSample(std::uint32_t frame, int channel) const;
    // Its address, or null under the same conditions.
    float* getSamplePointer(std::uint32_t frame, int channel);
    const float* getSamplePointer(std::uint32_t frame, int channel) const;
    // Stores the value under the same conditions, else nothing.
    void setSample(std::uint32_t frame, float value, int channel);
    // Zeroes every channel array.
    void clear();

    // ---- marker table ----
    AudioAnalysis* getAnalysis() const { return analysis.get(); }
    bool hasAnalysis() const { return analysis != nullptr; }
    // Replaces the marker table with a new analysis of channel 0. A sample
    // without data, or one whose rate gives no analysis hop (below 200 Hz),
    // is left without a table.
    void analyse();
    // Written by the analysis while it runs.
    void setAnalysisProgress(float progress) { analysisProgress.store(progress, std::memory_order_relaxed); }

    // ---- what is held ----
    bool isLoaded() const { return loaded; }
    int getChannels() const { return channels; }
    // Frames per second of the data held: the engine's rate after a
    // converting load. (The marker table keeps its hop length here.)
    int getSampleRate() const { return sampleRate; }
    // The file's sample size: 8, 16, 24 or 32.
    int getBitsPerSample() const { return bitsPerSample; }
    int getFrames() const { return frames; }
    int getPaddedFrames() const { return paddedFrames; }
    // MIDI key of the recorded pitch from an AIFF instrument chunk; 0 = none.
    int getRootKey() const { return rootKey; }
    float getLengthMs() const { return lengthMs; }
    // File frames per held frame of the last load; 1.0 without conversion.
    double getStep() const { return step; }

private:
    std::int32_t readAiff(const FileName_GP& file);
    std::int32_t readWav(const FileName_GP& file);
    // Reads `bytes` of interleaved sample data from the storage's position
    // into freshly allocated channel arrays, converting to the engine's rate
    // when it differs from fileRate. 0, or -1 when memory runs out.
    std::int32_t readSampleData(FileStorage_GP& storage, std::int64_t bytes, bool bigEndian, int fileChannels,
                                std::int64_t fileFrames, int fileRate, int bits);
    // The engine's rate as a whole number, 0 when there is none.
    int engineRate() const;
    void updateLength();

    const SampleRateSource* rateSource = nullptr;
    std::atomic<std::int32_t> totalBytes{0};
    std::atomic<std::int32_t> remainingBytes{0};
    std::atomic<bool> analysing{false};
    std::atomic<float> analysisProgress{0.0f};
    bool loaded = false;
    bool analyseAfterLoad = false;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int frames = 0;
    int paddedFrames = 0;
    int rootKey = 0;
    float lengthMs = 0.0f;
    double step = 1.0;
    std::unique_ptr<AudioAnalysis> analysis;
    std::unique_ptr<float[]> data[maxChannels];
};
