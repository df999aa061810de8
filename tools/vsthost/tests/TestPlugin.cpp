// A gain plug-in for the host's tests: two inputs, two outputs, one
// parameter (the gain factor itself, 0..1), the gain as its chunk, and every
// MIDI note-on added as an impulse of velocity / 127 on the left output at
// the event's frame. vendorSpecific answers what it saw of the host.

#include <cstdio>
#include <cstring>
#include <new>

#include "AudioEffectX.h"

namespace {

// Serves as the first four bytes of the chunk and is spelled like the unique id, but the two are
// set separately.
constexpr VstInt32 kChunkTag = fourCharCode('G', 'T', 's', 't');
// A fixed limit keeps allocation out of the event and audio calls; note-ons beyond the 64th in one
// list are dropped.
constexpr int kMaxPending = 64;

// Cuts the text to capacity - 1 characters and terminates it; capacity must be the real size of
// out.
void copyLimited(char* out, const char* text, size_t capacity)
{
    std::snprintf(out, capacity, "%s", text);
}

// Events and audio work in pairs: processEvents stores the note-ons of the coming block, and
// processReplacing adds them to the output and empties the store. The values read from the host
// during a block are kept for vendorSpecific.
class GainTestPlugin : public AudioEffectX
{
public:
    explicit GainTestPlugin(audioMasterCallback master) : AudioEffectX(master, 1, 1)
    {
        setUniqueID(fourCharCode('G', 'T', 's', 't'));
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        // Calls the host from within the constructor, so the host must be able to answer before
        // its call to the entry has returned.
        getHostProductString(hostProduct);
    }

    void setParameter(VstInt32 index, float value) override
    {
        // The value is stored as given, without a clamp to 0..1; other indexes are ignored.
        if (index == 0)
            gain = value;
    }
    float getParameter(VstInt32 index) override { return index == 0 ? gain : 0.0f; }
    void getParameterName(VstInt32, char* text) override
    {
        copyLimited(text, "Gain", vstStringLength::paramText);
    }
    void getParameterDisplay(VstInt32, char* text) override
    {
        std::snprintf(text, vstStringLength::paramText, "%.3f", static_cast<double>(gain));
    }
    bool getEffectName(char* text) override
    {
        copyLimited(text, "Gain Test", vstStringLength::effectName);
        return true;
    }
    bool getVendorString(char* text) override
    {
        copyLimited(text, "Ostrune Tests", vstStringLength::vendorString);
        return true;
    }
    bool getProductString(char* text) override
    {
        copyLimited(text, "Gain Test Plugin", vstStringLength::productString);
        return true;
    }
    VstInt32 canDo(char* text) override
    {
        return std::strcmp(text, "receiveVstEvents") == 0 ||
                       std::strcmp(text, "receiveVstMidiEvent") == 0
                   ? 1
                   : -1;
    }

    // The 12 bytes are tag, version and gain at offsets 0, 4 and 8, in the machine's byte order.
    // The host gets a pointer into this object: it ends with the plug-in, and the next call
    // overwrites its contents. Bank and program give the same chunk.
    VstInt32 getChunk(void** data, bool) override
    {
        const VstInt32 version = 1;
        std::memcpy(chunk, &kChunkTag, 4);
        std::memcpy(chunk + 4, &version, 4);
        std::memcpy(chunk + 8, &gain, 4);
        *data = chunk;
        return sizeof chunk;
    }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool) override
    {
        // Size, tag and version are all checked before the gain is touched, so a refused chunk
        // leaves the sound as it was. The 0 returned is what loadChunk reports as a failure.
        if (!data || byteSize != static_cast<VstInt32>(sizeof chunk))
            return 0;
        VstInt32 tag = 0, version = 0;
        std::memcpy(&tag, data, 4);
        std::memcpy(&version, static_cast<char*>(data) + 4, 4);
        if (tag != kChunkTag || version != 1)
            return 0;
        std::memcpy(&gain, static_cast<char*>(data) + 8, 4);
        return byteSize;
    }

    void resume() override
    {
        ++resumes;
        wantEvents();
    }

    VstInt32 processEvents(VstEvents* events) override
    {
        // A new list replaces what is still waiting, so events must be followed by their own block
        // before the next list comes.
        pending = 0;
        VstEvent* const* list = firstEvent(*events);
        for (VstInt32 i = 0; i < events->numEvents && pending < kMaxPending; ++i) {
            const VstEvent* e = list[i];
            // The type decides whether the cast below is valid; other kinds of event have a
            // different layout.
            if (e->type != kVstMidiType)
                continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            // The mask removes the channel, so 0x93 counts as 0x90. A note-on with velocity 0
            // means note-off in MIDI and adds no impulse.
            if ((m->midiData[0] & 0xF0) == 0x90 && m->midiData[2] != 0)
                pendingNotes[pending++] = *m;
        }
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override
    {
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i] * gain;
        // Runs after the gain loop, which assigns the outputs and would erase the impulses. They
        // are not scaled by the gain: velocity 127 adds 1.0 and velocity 64 about 0.504.
        for (int n = 0; n < pending; ++n) {
            const VstInt32 at = pendingNotes[n].deltaFrames;
            // An event placed outside this block is dropped, not carried over to the next.
            if (at >= 0 && at < frames)
                outputs[0][at] += static_cast<float>(pendingNotes[n].midiData[2]) / 127.0f;
        }
        // Without this, a following block that comes with no event list would repeat the impulses.
        pending = 0;
        processLevel = getCurrentProcessLevel();
        // The host may answer with no time record, as it does under timeNullEvery; the position of
        // an earlier block then stays.
        if (const VstTimeInfo* t = getTimeInfo(VstTimeInfoFlags::ppqPosValid))
            lastSamplePos = t->samplePos;
    }

    // 1: process level of the last block; 2: host product into ptr (64 bytes);
    // 3: transport position of the last block; 4: resume count.
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr, void* ptr, float) override
    {
        switch (index) {
        case 1:
            return processLevel;
        case 2:
            copyLimited(static_cast<char*>(ptr), hostProduct, 64);
            return 1;
        case 3:
            return static_cast<VstIntPtr>(lastSamplePos);
        case 4:
            return resumes;
        default:
            return 0;
        }
    }

private:
    float gain = 0.5f;
    char chunk[12] = {};
    char hostProduct[64] = {};
    VstMidiEvent pendingNotes[kMaxPending] = {};
    int pending = 0;
    VstInt32 processLevel = 0;
    // Stays at -1 until a block has received a time record, which tells "none yet" from position
    // 0.
    double lastSamplePos = -1.0;
    VstIntPtr resumes = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master)
{
    // A version of 0 means there is no usable host; the effect argument is null because the
    // plug-in is not built yet.
    if (!master || master(nullptr, audioMasterOpcode::version, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* plugin = new (std::nothrow) GainTestPlugin(master);
    return plugin ? plugin->getAeffect() : nullptr;
}

// Older hosts look for "main"; C++ keeps that name for the program entry.
extern "C" __attribute__((visibility("default"))) AEffect* testPluginMain(
    audioMasterCallback master) __asm__("main");
// The assembler label above exports this function under the symbol main, so both entries lead to
// the same construction.
extern "C" AEffect* testPluginMain(audioMasterCallback master)
{
    return VSTPluginMain(master);
}
