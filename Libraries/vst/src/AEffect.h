#pragma once

#include <cstdint>

#include "VstTimeInfo.h"

// Declarations of the VST 2 binary interface: the records a host and a
// plug-in exchange and the numbers of the calls between them. Layouts use the
// platform's natural alignment; every callback uses the C calling convention.

struct AEffect;

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

// Plug-in to host.
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);

// Host to plug-in.
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// A four-character code as the interface stores it: the first character in
// the most significant byte.
constexpr VstInt32 fourCharCode(char c0, char c1, char c2, char c3)
{
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<unsigned char>(c0)) << 24) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(c1)) << 16) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(c2)) << 8) |
                                 static_cast<uint32_t>(static_cast<unsigned char>(c3)));
}

constexpr VstInt32 kEffectMagic = fourCharCode('V', 's', 't', 'P');

struct AEffect
{
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;  // the old accumulating call
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr reserved1;
    VstIntPtr reserved2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;  // the plug-in object
    void* user;    // free for the host
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Bits of AEffect::flags.
namespace effFlags {
constexpr VstInt32 hasEditor = 1;
constexpr VstInt32 hasClip = 2;
constexpr VstInt32 hasVu = 4;
constexpr VstInt32 canMono = 8;
constexpr VstInt32 canReplacing = 16;
constexpr VstInt32 programChunks = 32;
constexpr VstInt32 isSynth = 256;
constexpr VstInt32 noSoundInStop = 512;
constexpr VstInt32 canDoubleReplacing = 4096;
} // namespace effFlags

// Host-to-plug-in opcodes (the dispatcher's).
namespace effOpcode {
constexpr VstInt32 open = 0, close = 1, setProgram = 2, getProgram = 3, setProgramName = 4,
    getProgramName = 5, getParamLabel = 6, getParamDisplay = 7, getParamName = 8, getVu = 9,
    setSampleRate = 10, setBlockSize = 11, mainsChanged = 12, editGetRect = 13, editOpen = 14,
    editClose = 15, editDraw = 16, editMouse = 17, editKey = 18, editIdle = 19, editTop = 20,
    editSleep = 21, identify = 22, getChunk = 23, setChunk = 24, processEvents = 25,
    canBeAutomated = 26, string2Parameter = 27, getNumProgramCategories = 28,
    getProgramNameIndexed = 29, copyProgram = 30, connectInput = 31, connectOutput = 32,
    getInputProperties = 33, getOutputProperties = 34, getPlugCategory = 35,
    offlineNotify = 38, offlinePrepare = 39, offlineRun = 40, processVarIo = 41,
    setSpeakerArrangement = 42, setBlockSizeAndSampleRate = 43, setBypass = 44,
    getEffectName = 45, getErrorText = 46, getVendorString = 47, getProductString = 48,
    getVendorVersion = 49, vendorSpecific = 50, canDo = 51, getTailSize = 52, idle = 53,
    getIcon = 54, setViewPosition = 55, getParameterProperties = 56, keysRequired = 57,
    getVstVersion = 58, editKeyDown = 59, editKeyUp = 60, setEditKnobMode = 61,
    getMidiProgramName = 62, getCurrentMidiProgram = 63, getMidiProgramCategory = 64,
    hasMidiProgramsChanged = 65, getMidiKeyName = 66, beginSetProgram = 67,
    endSetProgram = 68, getSpeakerArrangement = 69, shellGetNextPlugin = 70,
    startProcess = 71, stopProcess = 72, setTotalSampleToProcess = 73, setPanLaw = 74,
    beginLoadBank = 75, beginLoadProgram = 76, setProcessPrecision = 77,
    getNumMidiInputChannels = 78, getNumMidiOutputChannels = 79;
} // namespace effOpcode

// Plug-in-to-host opcodes (the host callback's).
namespace audioMasterOpcode {
constexpr VstInt32 automate = 0, version = 1, currentId = 2, idle = 3, pinConnected = 4,
    wantMidi = 6, getTime = 7, processEvents = 8, setTime = 9, tempoAt = 10,
    getNumAutomatableParameters = 11, getParameterQuantization = 12, ioChanged = 13,
    needIdle = 14, sizeWindow = 15, getSampleRate = 16, getBlockSize = 17,
    getInputLatency = 18, getOutputLatency = 19, getPreviousPlug = 20, getNextPlug = 21,
    willReplaceOrAccumulate = 22, getCurrentProcessLevel = 23, getAutomationState = 24,
    offlineStart = 25, offlineRead = 26, offlineWrite = 27, offlineGetCurrentPass = 28,
    offlineGetCurrentMetaPass = 29, setOutputSampleRate = 30,
    getOutputSpeakerArrangement = 31, getVendorString = 32, getProductString = 33,
    getVendorVersion = 34, vendorSpecific = 35, setIcon = 36, canDo = 37, getLanguage = 38,
    openWindow = 39, closeWindow = 40, getDirectory = 41, updateDisplay = 42, beginEdit = 43,
    endEdit = 44, openFileSelector = 45, closeFileSelector = 46, editFile = 47,
    getChunkFile = 48, getInputSpeakerArrangement = 49;
} // namespace audioMasterOpcode

// Answers of audioMasterGetCurrentProcessLevel.
namespace vstProcessLevel {
constexpr VstInt32 unknown = 0, user = 1, realtime = 2, prefetch = 3, offline = 4;
} // namespace vstProcessLevel

// Answers of effGetPlugCategory.
namespace vstPlugCategory {
constexpr VstInt32 unknown = 0, effect = 1, synth = 2, analysis = 3, mastering = 4,
    spatializer = 5, roomFx = 6, surroundFx = 7, restoration = 8, offlineProcess = 9,
    shell = 10, generator = 11;
} // namespace vstPlugCategory

// Text limits, terminating zero included.
namespace vstStringLength {
constexpr int programName = 24;
constexpr int paramText = 8;  // label, display and name
constexpr int vendorString = 64;
constexpr int productString = 64;
constexpr int effectName = 32;
} // namespace vstStringLength

constexpr VstInt32 kVstVersion = 2400;

struct VstEvent
{
    VstInt32 type;  // kVstMidiType, kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;  // offset into the current block
    VstInt32 flags;
    char data[16];
};

constexpr VstInt32 kVstMidiType = 1;
constexpr VstInt32 kVstSysExType = 6;

struct VstMidiEvent
{
    VstInt32 type;  // kVstMidiType
    VstInt32 byteSize;  // sizeof(VstMidiEvent)
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];  // status and up to two data bytes, the fourth is zero
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// The host allocates this record longer than declared: events has numEvents
// entries. Read them through firstEvent(): indexing the declared array past
// its two entries is out of bounds in C++ (and sanitizers say so).
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

// The host's entries of a list, numEvents of them from here on.
inline VstEvent* const* firstEvent(const VstEvents& list)
{
    return &list.events[0];
}

struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

struct VstKeyCode
{
    VstInt32 character;
    unsigned char virt;  // virtual key code
    unsigned char modifier;
};

struct VstPinProperties
{
    char label[64];
    VstInt32 flags;  // vstPinFlags
    VstInt32 arrangementType;
    char shortLabel[8];
    char future[48];
};

namespace vstPinFlags {
constexpr VstInt32 isActive = 1, isStereo = 2, useSpeaker = 4;
} // namespace vstPinFlags

struct MidiProgramName
{
    VstInt32 thisProgramIndex;
    char name[64];
    char midiProgram;  // -1 when none
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    VstInt32 parentCategoryIndex;  // -1 when none
    VstInt32 flags;
};

struct MidiProgramCategory
{
    VstInt32 thisCategoryIndex;
    char name[64];
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

struct MidiKeyName
{
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[64];
    VstInt32 reserved;
    VstInt32 flags;
};

// Passed through effGetParameterProperties; nothing here fills it in.
struct VstParameterProperties;

static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(sizeof(ERect) == 8);
