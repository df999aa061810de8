#pragma once

// The whole instrument as a host holds it, for the targets that reach it
// through the plug-in's own entries (dispatcher, parameters, processing) or
// through the root's file loaders: one instance made by the plug-in factory,
// set to 44.1 kHz and blocks of 128 frames and switched on, with a host
// that answers like an offline bounce (so the overload guard never mutes).
//
// Making an instance takes far longer than one input, so a target keeps
// one for the process and brings it back to a fresh instance's chunk before
// each input (what a chunk does not hold, delay lines and held notes, stays).
// The checks after an input: processing is not left suspended nor a preset
// read in progress, the instance renders finite audio, and the chunk it
// writes is accepted again and, once read back, comes back unchanged.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "AEffect.h"
#include "FuzzReader.h"
#include "InterfaceBase_AB.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/PlugInFactoryModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "vst/SibrantVSTPlug.h"

namespace fuzz {

// What the plug-in factory registers once per process: the toolkit's
// control types, the pitch table, the content file types.
inline void startInstrumentServices()
{
    static const bool started = [] {
        SibrantApp::registerStartupServices();
        return true;
    }();
    (void)started;
}

class Instrument
{
public:
    static constexpr float sampleRate = 44100.0f;
    static constexpr VstInt32 blockFrames = 128;

    Instrument()
    {
        startInstrumentServices();
        plugIn = PlugInFactoryModule::createInstance(&host, nullptr);
        if (!plugIn)
            fail("the factory made no instance");
        dispatch(effOpcode::setSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(effOpcode::setBlockSize, 0, blockFrames);
        dispatch(effOpcode::mainsChanged, 0, 1);
        fresh = chunk();
        for (std::size_t i = 0; i < toneA.size(); ++i) {
            toneA[i] = 0.3f * static_cast<float>(std::sin(0.031 * static_cast<double>(i)));
            toneB[i] = 0.3f * static_cast<float>(std::sin(0.007 * static_cast<double>(i)));
        }
    }
    ~Instrument()
    {
        dispatch(effOpcode::mainsChanged, 0, 0);
        dispatch(effOpcode::close); // the host's close deletes the plug-in
    }
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    AEffect* effect() const { return plugIn->getAeffect(); }
    SibrantApp& app() const { return *plugIn->getApp(); }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        AEffect* e = effect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    // effGetChunk; the bytes are the plug-in's until its next call, so they
    // are copied.
    Bytes chunk()
    {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effOpcode::getChunk, 0, 0, &data);
        expect(size > 0 && data, "the instance wrote no chunk");
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return Bytes(bytes, bytes + size);
    }

    // effSetChunk from a copy of the bytes, as a host hands its own buffer.
    VstIntPtr setChunk(const std::uint8_t* data, std::size_t size)
    {
        chunkCopy.assign(data, data + size);
        return dispatch(effOpcode::setChunk, 0, static_cast<VstIntPtr>(size),
                        chunkCopy.empty() ? nullptr : chunkCopy.data());
    }

    // Back to the chunk of the fresh instance, all notes released.
    void reset()
    {
        expect(setChunk(fresh.data(), fresh.size()) == static_cast<VstIntPtr>(fresh.size()),
               "a fresh instance's chunk is refused");
        for (std::uint8_t channel = 0; channel < 16; ++channel)
            midi(static_cast<std::uint8_t>(0xB0 | channel), 123, 0, 0);
    }

    // One MIDI event for the next block, at frame `at` of it.
    void midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, VstInt32 at)
    {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = at;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(data1);
        e.midiData[2] = static_cast<char>(data2);
        pending.push_back(e);
    }

    // One host block of `frames` frames (inputs: two quiet tones) with the
    // events given since the last; false when a sample is not finite.
    bool process(VstInt32 frames)
    {
        if (!pending.empty()) {
            list.assign(sizeof(VstEvents) + pending.size() * sizeof(VstEvent*), 0);
            auto* events = reinterpret_cast<VstEvents*>(list.data());
            events->numEvents = static_cast<VstInt32>(pending.size());
            // The entries run past the two the record declares.
            auto* entries = reinterpret_cast<VstEvent**>(list.data() + offsetof(VstEvents, events));
            for (std::size_t i = 0; i < pending.size(); ++i)
                entries[i] = reinterpret_cast<VstEvent*>(&pending[i]);
            dispatch(effOpcode::processEvents, 0, 0, events);
        }
        float* in[2] = {toneA.data(), toneB.data()};
        float* out[2] = {left.data(), right.data()};
        AEffect* e = effect();
        e->processReplacing(e, in, out, frames);
        pending.clear();
        for (VstInt32 i = 0; i < frames; ++i)
            if (!std::isfinite(left[static_cast<std::size_t>(i)]) || !std::isfinite(right[static_cast<std::size_t>(i)]))
                return false;
        return true;
    }

    // What every target checks after an input: the instance is left
    // running, renders finite audio for two blocks with notes, and writes a
    // chunk that it accepts whole and, read once, writes again unchanged.
    void expectSound()
    {
        SibrantApp& root = app();
        expect(!root.presetReadInProgress.load(), "a preset read is left in progress");
        expect(root.container->getInterface()->getSuspendCount() == 0, "processing is left suspended");
        midi(0x90, 60, 100, 0);
        midi(0x90, 67, 90, 17);
        expect(process(blockFrames), "a sample that is not finite");
        expect(process(blockFrames), "a sample that is not finite in the second block");
        midi(0xB0, 123, 0, 0);
        // The key programs take the ten shared parameters (tuning, routing,
        // volume) of the instance that reads them, not those the chunk
        // holds: the chunk settles after the first read of its own.
        const Bytes first = chunk();
        expect(setChunk(first.data(), first.size()) == static_cast<VstIntPtr>(first.size()),
               "the instance's own chunk is refused");
        const Bytes settled = chunk();
        expect(setChunk(settled.data(), settled.size()) == static_cast<VstIntPtr>(settled.size()),
               "the instance's own chunk is refused the second time");
        expectSame(settled, chunk(), "the instance's own chunk does not come back unchanged");
    }

private:
    static VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        switch (opcode) {
        case audioMasterOpcode::version:
            return kVstVersion;
        case audioMasterOpcode::getCurrentProcessLevel:
            return vstProcessLevel::offline;
        case audioMasterOpcode::wantMidi:
            return 1;
        default:
            return 0;
        }
    }

    SibrantVSTPlug* plugIn = nullptr;
    Bytes fresh;
    Bytes chunkCopy;
    std::vector<VstMidiEvent> pending;
    std::vector<std::uint8_t> list;
    std::vector<float> toneA = std::vector<float>(blockFrames), toneB = std::vector<float>(blockFrames);
    std::vector<float> left = std::vector<float>(blockFrames), right = std::vector<float>(blockFrames);
};

} // namespace fuzz
