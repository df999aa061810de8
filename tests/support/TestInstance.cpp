/*
 * Plays the host for one plug-in instance: makes it through the factory, drives it through its
 * effect record and answers its callbacks. start() gives the rate and block size before switching
 * processing on; render() then feeds MIDI and audio block by block. The frame position that
 * render() advances is what the time answer reports, so the transport moves only by rendering and
 * runs on from one render() to the next.
 */
#include "TestInstance.h"

#include <algorithm>
#include <cstring>

#include "Lumivant APP/PlugInFactoryModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/Synthesizer.h"
#include "VstTimeInfo.h"
#include "vst/SibrantVSTPlug.h"

namespace testsupport {

namespace {

// The instance being made on this thread: its constructor asks the host
// before the effect record carries the host's pointer.
thread_local TestInstance* making = nullptr;

} // namespace

TestInstance::TestInstance() : TestInstance(Host{}) {}

TestInstance::TestInstance(Host h) : host(std::move(h)), timeStorage(sizeof(VstTimeInfo)), calls(64, 0)
{
    Synthesizer::initPitchTable();
    making = this;
    plugIn = PlugInFactoryModule::createInstance(&TestInstance::callback, host.resources);
    // From here on callbacks find their object through the record's user pointer, set just below.
    making = nullptr;
    if (plugIn)
        plugIn->getAeffect()->user = this;
}

TestInstance::~TestInstance()
{
    if (plugIn) {
        // Processing is switched off before the close; the record must not be used after the
        // close.
        dispatch(effOpcode::mainsChanged, 0, 0);
        dispatch(effOpcode::close);
    }
}

SibrantApp& TestInstance::app() const
{
    return *plugIn->getApp();
}

AEffect* TestInstance::effect() const
{
    return plugIn ? plugIn->getAeffect() : nullptr;
}

VstIntPtr TestInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without an instance every dispatch does nothing and returns 0.
    AEffect* e = effect();
    return e ? e->dispatcher(e, opcode, index, value, ptr, opt) : 0;
}

void TestInstance::start(float sampleRate, int32_t block)
{
    // Kept for the time answer as well, so that the reported beats match the rate the instance
    // runs at.
    rate = sampleRate;
    dispatch(effOpcode::setSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effOpcode::setBlockSize, 0, block);
    dispatch(effOpcode::mainsChanged, 0, 1);
}

void TestInstance::render(int64_t frames, int32_t block, std::vector<float>& left, std::vector<float>& right,
                          const std::vector<Midi>& midi, const std::vector<float>* inputA,
                          const std::vector<float>* inputB)
{
    AEffect* e = effect();
    left.assign(static_cast<size_t>(frames), 0.0f);
    right.assign(static_cast<size_t>(frames), 0.0f);
    std::vector<float> inA(static_cast<size_t>(block)), inB(static_cast<size_t>(block));
    std::vector<VstMidiEvent> events;
    std::vector<VstIntPtr> list;
    for (int64_t done = 0; done < frames;) {
        // The last block may be shorter: 300 frames in blocks of 128 run as 128, 128 and 44.
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, frames - done));
        events.clear();
        // Event frames count from the start of this render() call, not from the running position.
        // With blocks of 128, an event at frame 130 falls in the second block with a delta of 2.
        for (const Midi& m : midi)
            if (m.frame >= done && m.frame < done + n) {
                VstMidiEvent ev{};
                ev.type = kVstMidiType;
                ev.byteSize = sizeof(VstMidiEvent);
                ev.deltaFrames = static_cast<VstInt32>(m.frame - done);
                for (int b = 0; b < 3; ++b)
                    ev.midiData[b] = static_cast<char>(m.bytes[b]);
                events.push_back(ev);
            }
        if (!events.empty()) {
            // Two pointer-sized cells cover the header of VstEvents (the count and the reserved
            // field), the event pointers follow, and two zero cells are left at the end. Using
            // VstIntPtr cells gives the block the alignment the pointers need.
            list.assign(2 + events.size() + 2, 0);
            auto* vstEvents = reinterpret_cast<VstEvents*>(list.data());
            vstEvents->numEvents = static_cast<VstInt32>(events.size());
            auto** slots = reinterpret_cast<VstEvent**>(list.data() + 2);
            // The addresses are taken only now, when the vector is complete; a later push_back
            // could move the events.
            for (size_t i = 0; i < events.size(); ++i)
                slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
            dispatch(effOpcode::processEvents, 0, 0, vstEvents);
        }
        for (int32_t i = 0; i < n; ++i) {
            // An input that is absent or shorter than the render is filled up with silence.
            inA[static_cast<size_t>(i)] = inputA && done + i < static_cast<int64_t>(inputA->size())
                                              ? (*inputA)[static_cast<size_t>(done + i)]
                                              : 0.0f;
            inB[static_cast<size_t>(i)] = inputB && done + i < static_cast<int64_t>(inputB->size())
                                              ? (*inputB)[static_cast<size_t>(done + i)]
                                              : 0.0f;
        }
        float* ins[2] = {inA.data(), inB.data()};
        // The instance writes straight into the result at this block's offset, so nothing is
        // copied afterwards.
        float* outs[2] = {left.data() + done, right.data() + done};
        e->processReplacing(e, ins, outs, n);
        // Advanced only after the block, so a time request made during processing gets the block's
        // first frame.
        position += n;
        done += n;
    }
}

std::vector<unsigned char> TestInstance::getChunk()
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(effOpcode::getChunk, 0, 0, &data);
    if (size <= 0 || !data)
        return {};
    // Copied out, so the result does not depend on how long the instance keeps its own buffer.
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

VstIntPtr TestInstance::setChunk(const std::vector<unsigned char>& bytes)
{
    // The copy in the member keeps the pointer handed over valid until the next setChunk(), even
    // when the caller's vector is a temporary.
    chunkKeep = bytes;
    return dispatch(effOpcode::setChunk, 0, static_cast<VstIntPtr>(chunkKeep.size()),
                    chunkKeep.empty() ? nullptr : chunkKeep.data());
}

int32_t TestInstance::hostCalls(VstInt32 opcode) const
{
    // Opcodes outside the counter table (negative, or 64 and above) are not counted and read as 0.
    return opcode >= 0 && opcode < static_cast<VstInt32>(calls.size()) ? calls[static_cast<size_t>(opcode)] : 0;
}

VstIntPtr TestInstance::callback(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt)
{
    // The user pointer is still unset while the constructor runs, so those calls go to the object
    // being made on this thread.
    TestInstance* self = e && e->user ? static_cast<TestInstance*>(e->user) : making;
    // With no object to ask, only the version question gets a real answer.
    if (!self)
        return opcode == audioMasterOpcode::version ? kVstVersion : 0;
    return self->answer(opcode, index, value, ptr, opt);
}

VstIntPtr TestInstance::answer(VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt)
{
    // Counted before the switch, so opcodes that get the default answer count too.
    if (opcode >= 0 && opcode < static_cast<VstInt32>(calls.size()))
        ++calls[static_cast<size_t>(opcode)];
    switch (opcode) {
    case audioMasterOpcode::automate:
        automations.push_back({index, opt});
        return 0;
    case audioMasterOpcode::version:
        return kVstVersion;
    case audioMasterOpcode::getProductString:
        if (ptr) {
            // The caller's buffer must hold 64 bytes: at most 63 characters are copied, and the
            // terminator is set by hand because strncpy adds none to a longer name.
            std::strncpy(static_cast<char*>(ptr), host.product.c_str(), 63);
            static_cast<char*>(ptr)[63] = 0;
        }
        return 1;
    case audioMasterOpcode::getCurrentProcessLevel:
        return host.realtime ? vstProcessLevel::realtime : vstProcessLevel::offline;
    case audioMasterOpcode::getTime: {
        if (!host.answerTime)
            return 0;
        // The record lives in a member because the instance receives its address; the next time
        // request overwrites it.
        auto* info = reinterpret_cast<VstTimeInfo*>(timeStorage.data());
        *info = VstTimeInfo{};
        info->samplePos = static_cast<double>(position);
        info->sampleRate = rate;
        info->tempo = host.tempo;
        // Seconds times beats per second: frame 44100 at 44100 Hz and tempo 120 gives 1 * 120 / 60
        // = 2 quarter notes.
        info->ppqPos = static_cast<double>(position) / rate * host.tempo / 60.0;
        info->timeSigNumerator = 4;
        info->timeSigDenominator = 4;
        info->flags = VstTimeInfoFlags::ppqPosValid | VstTimeInfoFlags::tempoValid |
                      VstTimeInfoFlags::timeSigValid | VstTimeInfoFlags::transportPlaying;
        return reinterpret_cast<VstIntPtr>(info);
    }
    case audioMasterOpcode::wantMidi:
        return 1;
    default:
        return 0;
    }
}

} // namespace testsupport
