/*
 * Adds the later VST 2 opcodes to the dispatcher and wraps further host requests in typed methods.
 * The base class's static entry reaches this dispatcher by virtual call, so exceptions and the
 * deletion on close are still handled there. Opcodes outside this switch continue to the base
 * dispatcher. The host wrappers use callHost and so yield zero, false or null without a callback,
 * except updateSampleRate and updateBlockSize, which then keep and return the stored value.
 */
#include "AudioEffectX.h"

#include "AEffEditor.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

AudioEffectX::~AudioEffectX() = default;

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    switch (opcode) {
    case effOpcode::processEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effOpcode::canBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effOpcode::string2Parameter:
        // A null ptr is passed on here, unlike in the neighbouring text cases, so an override must
        // cope with null text.
        return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effOpcode::getNumProgramCategories:
        return getNumCategories();
    case effOpcode::getProgramNameIndexed:
        // value is passed as the first argument and index as the second, the reverse of their
        // order in the host's call.
        return ptr && getProgramNameIndexed(static_cast<VstInt32>(value), index,
                                            static_cast<char*>(ptr))
                   ? 1
                   : 0;
    case effOpcode::copyProgram:
        return copyProgram(index) ? 1 : 0;
    case effOpcode::getInputProperties:
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effOpcode::getOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effOpcode::getPlugCategory:
        return getPlugCategory();
    case effOpcode::setBlockSizeAndSampleRate:
        // One opcode carries both settings, the size in value and the rate in opt. They go through
        // the same virtual setters as the separate opcodes, so overrides see either form.
        setBlockSize(static_cast<VstInt32>(value));
        setSampleRate(opt);
        return 0;
    case effOpcode::setBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effOpcode::getEffectName:
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effOpcode::getVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effOpcode::getProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effOpcode::getVendorVersion:
        return getVendorVersion();
    case effOpcode::vendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effOpcode::canDo:
        // 0 is the protocol's "don't know", so a missing question is neither confirmed nor denied.
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effOpcode::getTailSize:
        return getTailSize();
    case effOpcode::getParameterProperties:
        return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr))
                   ? 1
                   : 0;
    case effOpcode::getVstVersion:
        return getVstVersion();
    case effOpcode::editKeyDown:
    case effOpcode::editKeyUp: {
        if (!editor)
            return 0;
        // The key is spread over three arguments: character in index, virtual code in value,
        // modifier in opt, where 2.0 becomes 2. The record is a local, so a handler must not keep
        // its address after returning.
        VstKeyCode key{};
        key.character = index;
        key.virt = static_cast<unsigned char>(value);
        key.modifier = static_cast<unsigned char>(opt);
        const bool used =
            opcode == effOpcode::editKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
        return used ? 1 : 0;
    }
    case effOpcode::setEditKnobMode:
        return editor && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    case effOpcode::getMidiProgramName:
        return ptr ? getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)) : 0;
    case effOpcode::getCurrentMidiProgram:
        // -1 means no program; 0 would read as the first one.
        return ptr ? getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)) : -1;
    case effOpcode::getMidiProgramCategory:
        return ptr ? getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)) : 0;
    case effOpcode::hasMidiProgramsChanged:
        return hasMidiProgramsChanged(index) ? 1 : 0;
    case effOpcode::getMidiKeyName:
        return ptr && getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
    case effOpcode::beginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effOpcode::endSetProgram:
        return endSetProgram() ? 1 : 0;
    case effOpcode::startProcess:
        return startProcess();
    case effOpcode::stopProcess:
        return stopProcess();
    case effOpcode::setProcessPrecision:
        return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effOpcode::getNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effOpcode::getNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        // The base must get what is left, because open, close, programs, parameter texts and
        // chunks are handled only there.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstInt32 AudioEffectX::getPlugCategory()
{
    // Follows the flag, so isSynth(true) is enough to change the answer: with bit 256 set it is 2,
    // otherwise 0. Other categories need an override.
    return (cEffect.flags & effFlags::isSynth) ? vstPlugCategory::synth
                                               : vstPlugCategory::unknown;
}

void AudioEffectX::isSynth(bool state)
{
    setFlag(effFlags::isSynth, state);
}

void AudioEffectX::noTail(bool state)
{
    setFlag(effFlags::noSoundInStop, state);
}

bool AudioEffectX::wantEvents(VstInt32 filter)
{
    // The filter travels in value, with index left at 0.
    return callHost(audioMasterOpcode::wantMidi, 0, filter) != 0;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The host returns an address in an integer; 0 becomes a null pointer, so callers must test
    // the result before reading it. The record is the host's and must not be freed.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterOpcode::getTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    // Without a callback the 0 reads as vstProcessLevel::unknown.
    return static_cast<VstInt32>(callHost(audioMasterOpcode::getCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState()
{
    return static_cast<VstInt32>(callHost(audioMasterOpcode::getAutomationState));
}

VstInt32 AudioEffectX::canHostDo(char* text)
{
    return static_cast<VstInt32>(callHost(audioMasterOpcode::canDo, 0, 0, text));
}

bool AudioEffectX::getHostVendorString(char* text)
{
    // Terminated before the call, so text is a valid empty string even if the host writes nothing.
    // The caller must pass a non-null buffer with room for the host's text.
    text[0] = 0;
    return callHost(audioMasterOpcode::getVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    text[0] = 0;
    return callHost(audioMasterOpcode::getProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterOpcode::getVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 arg1, VstIntPtr arg2, void* ptrArg,
                                           float floatArg)
{
    return callHost(audioMasterOpcode::vendorSpecific, arg1, arg2, ptrArg, floatArg);
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    // A request for 800 by 600 goes out as index 800 and value 600.
    return callHost(audioMasterOpcode::sizeWindow, width, height) != 0;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterOpcode::ioChanged) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterOpcode::updateDisplay) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index)
{
    // Opens an edit gesture that endEdit must close with the same index; the setParameterAutomated
    // calls of one knob drag belong between the two.
    return callHost(audioMasterOpcode::beginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterOpcode::endEdit, index) != 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as success here, while the other yes-or-no requests
    // accept any non-zero value.
    return callHost(audioMasterOpcode::processEvents, 0, 0, events) == 1;
}

VstInt32 AudioEffectX::getInputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterOpcode::getInputLatency));
}

VstInt32 AudioEffectX::getOutputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterOpcode::getOutputLatency));
}

double AudioEffectX::updateSampleRate()
{
    // The rate arrives as a whole number: 48000 replaces the stored rate, while 0 or less leaves
    // it alone, 44100 if nothing has set it. The member is written directly, so an override of
    // setSampleRate is not called and must be informed separately.
    const VstIntPtr rate = callHost(audioMasterOpcode::getSampleRate);
    if (rate > 0)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    // Works like updateSampleRate: an answer of 512 is stored without calling setBlockSize, and 0
    // or less keeps the old size, initially 1024.
    const VstIntPtr frames = callHost(audioMasterOpcode::getBlockSize);
    if (frames > 0)
        blockSize = static_cast<VstInt32>(frames);
    return blockSize;
}
