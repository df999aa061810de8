#pragma once

#include <cstdint>

#include "Streams/MemoryStream_GP.h"
#include "vst/SibrantVSTPlugBase.h"

class KolmProductImpl;
class SibrantApp;
class Stream_GP;

// The instrument's plug-in: what the host knows as the effect. Unique ID
// 'BwOs', one program, 139 parameters (the automation model of the root),
// two outputs, and two inputs only in "Logic"; it is a synth whose programs
// are chunks: the host chunk is a byte-order byte, 'BwOs' and version 1
// around the whole-instrument preset.
//
// It owns the instrument root, the container (which owns the engine) and,
// through its base, the editor object.
//
// Threads: parameter calls on any host thread, straight to the automation
// model; chunks, names and canDo on the host's user-interface thread.
class SibrantVSTPlug : public SibrantVSTPlugBase
{
public:
    static constexpr VstInt32 parameterCount = 139;
    static constexpr VstInt32 uniqueId = fourCharCode('B', 'w', 'O', 's');
    static constexpr std::uint32_t chunkVersion = 1;
    // Byte-order byte, ID and version ahead of the preset.
    static constexpr VstInt32 chunkHeaderBytes = 9;
    // The texts' bounds, terminator included.
    static constexpr std::int32_t parameterTextBound = 32;
    static constexpr std::int32_t effectNameBound = 32;
    static constexpr std::int32_t vendorTextBound = 64;
    static constexpr std::int32_t programNameBound = 24;

    explicit SibrantVSTPlug(audioMasterCallback audioMaster);
    // Releases the instrument, then deletes the root and the container.
    ~SibrantVSTPlug() override;

    // Builds root, engine, units, sources and the editor object; false when
    // any of it cannot be made. The container must be linked already.
    bool init(ResourceManager_KGL* resources) override;
    void releaseClient() override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    VstInt32 getProgram() override { return 1; }
    void setProgram(VstInt32) override {}
    void setProgramName(char*) override {}
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    // The chunk's bytes stay the plug-in's until the next call; 0 when it
    // could not be written whole.
    VstInt32 getChunk(void** data, bool isPreset) override;
    // The bytes read, or 0 when the chunk was refused (also for one shorter
    // than its header, or one whose preset could not be read).
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    float getChannelParameter(VstInt32, VstInt32) override { return 0.0f; }
    bool copyProgram(VstInt32) override { return false; }
    bool getInputProperties(VstInt32, VstPinProperties*) override { return false; }
    bool getOutputProperties(VstInt32, VstPinProperties*) override { return false; }
    VstInt32 getPlugCategory() override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1; }
    VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) override { return 0; }
    VstInt32 canDo(char* text) override;
    bool getParameterProperties(VstInt32, VstParameterProperties*) override { return false; }
    VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* name) override;
    VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* name) override;
    VstInt32 getMidiProgramCategory(VstInt32, MidiProgramCategory*) override { return 0; }
    bool hasMidiProgramsChanged(VstInt32) override { return false; }
    bool getMidiKeyName(VstInt32, MidiKeyName*) override { return false; }

    // The host chunk from a stream over its bytes: the header checks, then
    // the preset. The bytes read, or 0 when refused.
    VstInt32 readHostChunk(Stream_GP& stream);
    // Writes the host chunk into the plug-in's chunk stream; its length, or
    // 0 when the stream could not take it whole.
    VstInt32 writeHostChunk();
    const std::uint8_t* getChunkBytes() const;

    SibrantApp* getApp() const { return app; }
    KolmProductImpl* getContainer() const { return container; }

private:
    SibrantApp* app = nullptr;
    KolmProductImpl* container = nullptr;
    MemoryStream_GP chunkStream;
};
