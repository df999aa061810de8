/*
 * Connects the C record a host holds to a C++ object. The constructor fills the record with static
 * entries and a pointer back to the object; each entry recovers the object through fromEffect and
 * makes the virtual call inside a try block. Property setters later edit that same record, so its
 * flags and pointers must be changed together. Requests in the other direction go through
 * callHost, which hands the host the record as the caller's identity.
 */
#include "AudioEffect.h"

#include <cstring>

#include "AEffEditor.h"

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms,
                         VstInt32 numParams)
    : audioMaster(audioMaster),
      editor(nullptr),
      sampleRate(44100.0f),
      blockSize(1024),
      numPrograms(numPrograms),
      numParams(numParams),
      curProgram(0),
      cEffect{}
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffect::dispatchEntry;
    cEffect.process = &AudioEffect::processEntry;
    cEffect.setParameter = &AudioEffect::setParameterEntry;
    cEffect.getParameter = &AudioEffect::getParameterEntry;
    // These are copies for the host; the dispatcher checks program numbers against the member
    // numPrograms, so a change to one side does not reach the other.
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffect::processReplacingEntry;
    // Null until canDoubleReplacing(true) installs the entry, matching the cleared flag.
    cEffect.processDoubleReplacing = nullptr;
}

AudioEffect::~AudioEffect()
{
    // Runs after the derived destructor, so the editor's own destructor must not use anything of
    // the derived plug-in.
    delete editor;
}

AudioEffect* AudioEffect::fromEffect(AEffect* effect)
{
    // The magic would match other VST 2 plug-ins too; comparing the dispatcher ties the record to
    // this class, which makes the cast of object valid. Null is tested first because the other
    // tests read the record.
    if (!effect || effect->magic != kEffectMagic ||
        effect->dispatcher != &AudioEffect::dispatchEntry)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    switch (opcode) {
    case effOpcode::open:
        open();
        return 0;
    case effOpcode::close:
        close();
        return 1;  // the entry point deletes the object afterwards
    case effOpcode::setProgram:
        // With 3 programs, 0 to 2 pass while -1 and 3 are ignored. The test precedes the narrowing
        // cast, so a large value cannot wrap into range.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effOpcode::getProgram:
        return getProgram();
    case effOpcode::setProgramName:
        if (ptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effOpcode::getProgramName:
        if (ptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effOpcode::getParamLabel:
        // index is not range-checked here or in the next two cases; overrides must do that
        // themselves.
        if (ptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effOpcode::getParamDisplay:
        if (ptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effOpcode::getParamName:
        if (ptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effOpcode::getVu:
        // The cast drops the fraction: 0.5 gives 16383, 1.0 gives 32767.
        return static_cast<VstIntPtr>(getVu() * 32767.0f);
    case effOpcode::setSampleRate:
        setSampleRate(opt);
        return 0;
    case effOpcode::setBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effOpcode::mainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effOpcode::editGetRect:
        return editor && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effOpcode::editOpen:
        return editor && editor->open(ptr) ? 1 : 0;
    case effOpcode::editClose:
        if (editor)
            editor->close();
        return 0;
    case effOpcode::editIdle:
        if (editor)
            editor->idle();
        return 0;
    case effOpcode::identify:
        // The first character lands in the top byte, so the answer is 0x4E764566.
        return fourCharCode('N', 'v', 'E', 'f');
    case effOpcode::getChunk:
        if (!ptr)
            return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effOpcode::setChunk:
        // setChunk takes a 32-bit size. Without this test a 64-bit value of 4294967304 would be
        // cut to 8.
        if (value < 0 || value > INT32_MAX)
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

VstIntPtr AudioEffect::dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index,
                                     VstIntPtr value, void* ptr, float opt)
{
    AudioEffect* self = fromEffect(e);
    if (!self)
        return 0;
    VstIntPtr result = 0;
    try {
        result = self->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        result = 0;
    }
    // Stands outside the try block so that the object is deleted even when its close() threw. The
    // record is a member of self and goes with it, so neither may be used after the delete.
    if (opcode == effOpcode::close) {
        // Destructors do not throw; the host never touches the record again.
        delete self;
        return 1;
    }
    return result;
}

void AudioEffect::processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    // For a foreign record the outputs stay untouched; after an exception they hold whatever was
    // written before it.
    if (AudioEffect* self = fromEffect(e)) {
        try {
            self->process(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

void AudioEffect::processReplacingEntry(AEffect* e, float** inputs, float** outputs,
                                        VstInt32 frames)
{
    if (AudioEffect* self = fromEffect(e)) {
        try {
            self->processReplacing(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

void AudioEffect::processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 frames)
{
    if (AudioEffect* self = fromEffect(e)) {
        try {
            self->processDoubleReplacing(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

void AudioEffect::setParameterEntry(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* self = fromEffect(e)) {
        try {
            self->setParameter(index, value);
        } catch (...) {
        }
    }
}

float AudioEffect::getParameterEntry(AEffect* e, VstInt32 index)
{
    if (AudioEffect* self = fromEffect(e)) {
        try {
            return self->getParameter(index);
        } catch (...) {
        }
    }
    return 0.0f;
}

void AudioEffect::getProgramName(char* name)
{
    // Leaves a valid empty string in the host's buffer; the dispatcher has already ruled out a
    // null pointer.
    name[0] = 0;
}

void AudioEffect::getParameterLabel(VstInt32, char* label)
{
    label[0] = 0;
}

void AudioEffect::getParameterDisplay(VstInt32, char* text)
{
    text[0] = 0;
}

void AudioEffect::getParameterName(VstInt32, char* text)
{
    text[0] = 0;
}

// Clears the caller's pointer so that a length of 0 never comes with a stale address. data must
// not be null, which the dispatcher checks.
VstInt32 AudioEffect::getChunk(void** data, bool)
{
    *data = nullptr;
    return 0;
}

VstInt32 AudioEffect::setChunk(void*, VstInt32, bool)
{
    return 0;
}

void AudioEffect::process(float**, float**, VstInt32) {}

void AudioEffect::processDoubleReplacing(double**, double**, VstInt32) {}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    // Other bits are kept: setting 1 in 16 gives 17, and clearing 16 from 17 leaves 1.
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::canProcessReplacing(bool state)
{
    setFlag(effFlags::canReplacing, state);
}

void AudioEffect::canDoubleReplacing(bool state)
{
    // The flag and the function pointer must agree, or a host could see the capability announced
    // and call through null.
    setFlag(effFlags::canDoubleReplacing, state);
    cEffect.processDoubleReplacing = state ? &AudioEffect::processDoubleReplacingEntry : nullptr;
}

void AudioEffect::programsAreChunks(bool state)
{
    setFlag(effFlags::programChunks, state);
}

void AudioEffect::hasVu(bool state)
{
    setFlag(effFlags::hasVu, state);
}

void AudioEffect::hasClip(bool state)
{
    setFlag(effFlags::hasClip, state);
}

void AudioEffect::canMono(bool state)
{
    setFlag(effFlags::canMono, state);
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    // The previous editor is not deleted; whoever replaces it must dispose of it.
    editor = newEditor;
    setFlag(effFlags::hasEditor, newEditor != nullptr);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion()
{
    const VstIntPtr version = callHost(audioMasterOpcode::version);
    // A host that answers 0 is taken as version 1, which keeps 0 for the case of no callback; 2400
    // passes through unchanged.
    return version ? static_cast<VstInt32>(version) : (audioMaster ? 1 : 0);
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return static_cast<VstInt32>(callHost(audioMasterOpcode::currentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterOpcode::idle);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // Set first, so a host that reads the parameter back during the automate call gets the new
    // value.
    setParameter(index, value);
    callHost(audioMasterOpcode::automate, index, 0, nullptr, value);
}
