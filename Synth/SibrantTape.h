#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Files/FileName_GP.h"
#include "Synth/Synthesizer.h"

class AudioBuffer;

// The file player ("tape"): plays one audio file from memory into input A of
// the vocoder, in place of the live signal. It is registered with the engine
// as a generator writing output index 0, so the file's audio then passes
// input A's live unit like any live signal.
//
// It plays a region of the file, once or looped, started and stopped by the
// play switch (parameter 13) or, in MIDI mode (parameter 16), by notes. The
// file is played one frame per output sample: the loader has already
// converted it to the engine's rate. Only channel 0 of a stereo file plays.
//
// Parameters (local indices, values 0..1):
//   0..9  common keyboard parameters; 0 above 0.5 switches the unit off
//   10 region start, 11 region end (shares of the file's frames),
//   12 loop, 13 play, 14 pause, 15 stored only, 16 MIDI mode.
//
// The matrix part answers 17 targets, but the unit is never modulated: its
// plain-value copy is empty and process() never asks the matrix.
//
// Threads. process(), voiceOn() and voiceOff() run on the audio thread. The
// parameter setters come from the GUI and the host's threads without a lock;
// every word they share with the audio thread is a relaxed atomic. Loads run
// on the GUI thread or in the host's chunk call: the root's loader suspends
// processing meanwhile, and `loading` keeps process() silent while a load is
// under way.
class SibrantTape : public Synthesizer
{
public:
    static constexpr int parameterCount = 17;
    static constexpr const char* chunkHeader = "SibrantTape V1.3";
    // What getChunkSize(5) answers: strlen of the header + 17 floats. Neither
    // the header's length byte nor the stored file name is counted.
    static constexpr int chunkSize = 16 + parameterCount * 4;
    // The editor's notification source of the file player.
    static constexpr int notifySource = 8;
    // A collapsed region (end not above start) is this long.
    static constexpr std::uint32_t minimumRegion = 64;
    // getLengthText and getPositionText write at most this many bytes.
    static constexpr int timeTextCapacity = 32;
    // getFileName writes at most this many bytes, terminator included.
    static constexpr int fileNameCapacity = 256;

    enum Parameter
    {
        regionStartParameter = 10,
        regionEndParameter = 11,
        loopParameter = 12,
        playParameter = 13,
        pauseParameter = 14,
        spareParameter = 15,
        midiModeParameter = 16
    };

    // What the player asks of the instrument root: its file dialog, its
    // sample loader (which suspends processing, with a progress dialog while
    // the editor is open), the search of its content folders, its file-error
    // message, and whether it is reading a whole-instrument preset.
    class RootLink
    {
    public:
        virtual ~RootLink() = default;
        // The open dialog for audio files; true with *file set on OK.
        virtual bool chooseAudioFile(FileName_GP* file, bool filePlayer) = 0;
        // Loads the file into the sample; a load result of AudioBuffer.
        virtual std::int32_t loadSample(const FileName_GP* file, AudioBuffer* sample) = 0;
        // A file of that name in the tapedeck folder, else the samples folder.
        virtual bool findTapeFile(const FileName_GP& wanted, FileName_GP* found) = 0;
        virtual void showFileError(const FileName_GP& file, std::int32_t code) = 0;
        virtual bool isPresetReadInProgress() const = 0;
    };

    SibrantTape();
    ~SibrantTape() override;

    // ---- MidiReceiver / ControlRateMatrix ----
    int numParameters() const override { return parameterCount; }
    // Stops playback (the play switch goes to 0).
    void reset() override;
    void pitchBend(int lsb, int msb) override;
    int numTargets() const override { return parameterCount; }
    // Copies nothing: the unit takes no modulation.
    void copyPlainParameters(ModulationRow* accumulator) override;

    // ---- unit interface ----
    void transport(int running) override;
    // Makes the sample (false when out of memory), gives it the container as
    // its rate source, and sets the region to the whole file with looping on.
    bool init() override;
    // Writes buffers[outputIndex]; `second` is not used. Nothing at all
    // happens while the unit is off (the buffer keeps the live input).
    void process(float** buffers, float** second, int frames) override;
    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    // setParameter, then the editor hears of it as source 8.
    void setParameterNotify(int index, float value, bool notify) override;
    // "Kolm" for every index 0..16; false for others.
    bool getParameterDisplay(int index, char* text) override;
    int getChunkSize(int type) override;
    int getChunk(Stream_GP& stream, int type) override;
    // 0 for other types, for a wrong header (with a message box) and for a
    // chunk cut short; in those cases nothing changes. Else chunkSize. A
    // file that cannot be had becomes the missing file (isFileMissing). A
    // chunk naming no file keeps the current one, except inside the reading
    // of a whole-instrument record, which leaves the unit without a file.
    int setChunk(Stream_GP& stream, int type) override;
    // In MIDI mode a note starts playback from the region start.
    void voiceOn(int voice, int key, int velocity) override;
    // In MIDI mode releasing the playing note stops playback.
    void voiceOff(int voice, int key) override;
    // Reloads the file so that it is converted to the new rate (not while
    // the root reads a whole-instrument preset, which loads it itself).
    void sampleRateChanged() override;
    void tempoChanged() override;

    // ---- files ----
    void setRoot(RootLink* link) { root = link; }
    RootLink* getRoot() const { return root; }
    // Asks the root for a file and loads it; a failure is shown to the user
    // and the name kept as the missing file.
    void chooseFile();
    // Loads the file; on failure the previous file is loaded again and the
    // name kept as the missing file. Answers the load result.
    std::int32_t loadFile(const FileName_GP& name);
    // The name of the file without folder and extension, or "file not
    // found". `text` holds fileNameCapacity bytes.
    void getFileName(char* text) const;
    // The file a chunk named could be neither found nor loaded. The unit
    // keeps its name as its file (getFile), writes it into its chunk and
    // plays nothing, until a file loads (one the user chooses, or the same
    // one at a later reading of the chunk). The file player's display shows
    // that name as missing.
    bool isFileMissing() const { return fileMissing.load(std::memory_order_relaxed); }

    // ---- display ----
    // The sample's frame count; 0 while a load runs.
    int getFrameCount() const;
    // 0..1 through the file: 0 when off or stopped; outside MIDI mode also 0
    // while the play switch is below 0.5.
    float getPlayPosition() const;
    // Channel 0's waveform in `columns` columns of `height` pixels: per
    // column the largest and the smallest sample (both starting at 0) of its
    // frames, as pixel rows mid x value + mid. Nothing is written for 0
    // columns.
    void getOverview(std::int32_t* top, std::int32_t* bottom, std::uint32_t columns, std::uint32_t height) const;
    // The sample's length and the play position as minutes:seconds.digit;
    // `text` holds timeTextCapacity bytes.
    void getLengthText(char* text) const;
    void getPositionText(char* text) const;
    // ms as "mm:ss.d". The digit is the leading digit of the milliseconds
    // past the second, not the tenths: 2056 ms gives 00:02.5, but 2005 ms
    // gives 00:02.5 as well. `text` holds timeTextCapacity bytes.
    static void formatTime(double ms, char* text);

    // ---- queries ----
    bool isPlaying() const { return playing.load(std::memory_order_relaxed); }
    bool isLoaded() const { return loaded.load(std::memory_order_relaxed); }
    bool isLoading() const { return loading.load(std::memory_order_relaxed); }
    bool isLooping() const { return looping.load(std::memory_order_relaxed); }
    bool isMidiMode() const { return midiMode.load(std::memory_order_relaxed); }
    std::int32_t getLoadError() const { return loadError; }
    int getNoteKey() const { return noteKey.load(std::memory_order_relaxed); }
    std::uint32_t getRegionStart() const { return regionStart.load(std::memory_order_relaxed); }
    std::uint32_t getRegionEnd() const { return regionEnd.load(std::memory_order_relaxed); }
    std::uint32_t getPosition() const { return position.load(std::memory_order_relaxed); }
    const FileName_GP& getFile() const { return file; }
    const FileName_GP& getMissingFile() const { return missingFile; }
    const AudioBuffer* getSample() const { return sample.get(); }

private:
    // The load shared by the file operations, the chunk and the rate change:
    // clears the region, loads through the root (or directly, inside a
    // suspension of the container), and sets the region up on success.
    std::int32_t load(const FileName_GP& name);
    // Empties the sample, inside a suspension of the container.
    void releaseSample();
    // The chunk's file could not be had: its name stays, nothing plays.
    void keepMissing(const FileName_GP& stored);
    void setUpRegion();
    // Channel 0 at `frame`, 0 past the data.
    static float sampleAt(const float* data, std::uint32_t padded, std::uint32_t frame)
    {
        return data && frame < padded ? data[frame] : 0.0f;
    }

    std::atomic<float> parameters[parameterCount] = {};
    std::atomic<int> noteKey{-1};
    std::int32_t loadError = 0;
    std::atomic<bool> loaded{false};
    std::atomic<bool> playing{false};
    std::atomic<bool> looping{true};
    std::atomic<bool> midiMode{false};
    std::atomic<bool> loading{false};
    std::atomic<bool> fileMissing{false};
    std::unique_ptr<AudioBuffer> sample;
    std::atomic<std::uint32_t> regionStart{0};
    std::atomic<std::uint32_t> regionEnd{0};
    std::atomic<std::uint32_t> position{0};
    FileName_GP file;
    FileName_GP missingFile;
    RootLink* root = nullptr;
};
