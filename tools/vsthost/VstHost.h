#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AEffect.h"
#include "PluginLibrary.h"

// A minimal VST 2 host: loads one plug-in through its exported entry, drives
// it with audio files and MIDI events, and keeps its chunks in files.
class VstHost
{
public:
    struct Options
    {
        double sampleRate = 44100.0;
        int32_t blockSize = 512;
        bool realtime = false;  // process level 2 instead of 4 (offline)
        double tempo = 120.0;
        std::string productString = "vsthost";
        std::string vendorString = "Ostrune";
        int32_t vendorVersion = 1;
        // Every n-th transport query is answered with no record (0: never),
        // as some hosts do while their transport is not set up.
        int32_t timeNullEvery = 0;
    };

    // A short MIDI message at an absolute frame of the run.
    struct MidiEvent
    {
        int64_t frame = 0;
        unsigned char bytes[3] = {0, 0, 0};
    };

    explicit VstHost(Options options);
    ~VstHost();  // suspends and closes the effect, then unloads the library
    VstHost(const VstHost&) = delete;
    VstHost& operator=(const VstHost&) = delete;

    // Loads the library, calls its entry and opens the effect with the
    // sample rate and block size of the options. False (and nothing held)
    // with a message in error when any step fails, also when the entry
    // answers null or a record without the VST magic.
    bool load(const std::string& path, std::string& error);
    AEffect* effect() const { return aeffect; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    void setParameter(VstInt32 index, float value);
    float getParameter(VstInt32 index);
    std::string getEffectString(VstInt32 opcode, size_t bufferSize, VstInt32 index = 0);

    void resume();   // mainsChanged on, then startProcess
    void suspend();  // stopProcess, then mainsChanged off

    // Hands the events of [position, position + frames) to the plug-in, then
    // runs one block (processReplacing when offered, else the accumulating
    // call onto zeroed outputs). inputs has numInputs channels, outputs
    // numOutputs, each of frames samples, frames at most the block size.
    void processBlock(float** inputs, float** outputs, int32_t frames,
                      const std::vector<MidiEvent>& events);

    // Runs inputPath (empty: silence of lengthFrames) through the plug-in
    // and writes outputPath, tailFrames longer than the input. The input's
    // channels go to the plug-in's inputs in order (a mono file feeds every
    // input). Resumes the effect first and suspends it at the end.
    bool processFile(const std::string& inputPath, const std::string& outputPath,
                     std::vector<MidiEvent> events, int64_t lengthFrames, int64_t tailFrames,
                     std::string& error);

    // effGetChunk into a file; isPreset picks the program chunk over the bank.
    bool saveChunk(const std::string& path, bool isPreset, std::string& error);
    // effSetChunk from a file; false when the plug-in answered 0.
    bool loadChunk(const std::string& path, bool isPreset, std::string& error);
    std::vector<unsigned char> getChunk(bool isPreset);
    VstIntPtr setChunk(const std::vector<unsigned char>& data, bool isPreset);

    // Lines "frame status data1 data2" (decimal or 0x hex; '#' starts a
    // comment), sorted by frame on return.
    static bool readMidiEventFile(const std::string& path, std::vector<MidiEvent>& events,
                                  std::string& error);

    // Answers audioMasterSizeWindow (width, height) while an editor is shown;
    // without one the host cannot resize. An empty function removes it.
    void setSizeWindowHandler(std::function<bool(int32_t, int32_t)> handler);

    // What the plug-in asked of the host, for checks.
    int32_t hostCallCount(VstInt32 opcode) const;
    // The parameters the plug-in reported as changed (audioMasterAutomate),
    // in order; the list can be emptied between checks. The callback may
    // come from any thread: the list is guarded.
    struct AutomationNotice
    {
        int32_t index;
        float value;
    };
    std::vector<AutomationNotice> automationNotices() const;
    void clearAutomationNotices();
    int64_t samplePosition() const { return position; }

    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                  VstIntPtr value, void* ptr, float opt);

private:
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void updateTimeInfo();
    void unload();

    Options options;
    PluginLibrary library;
    AEffect* aeffect = nullptr;
    bool resumed = false;
    int64_t position = 0;
    VstTimeInfo timeInfo{};
    std::string directory;
    std::vector<unsigned char> chunkBytes;  // kept alive after effSetChunk
    std::vector<int32_t> callCounts;
    mutable std::mutex noticesLock;
    std::vector<AutomationNotice> notices;
    int32_t timeQueries = 0;
    std::function<bool(int32_t, int32_t)> sizeWindowHandler;
    // Storage for one block's event list, sized once per run.
    std::vector<VstMidiEvent> midiEvents;
    std::vector<VstIntPtr> eventListStorage;
};
