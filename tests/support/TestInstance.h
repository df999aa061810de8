#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AEffect.h"

class ResourceManager_KGL;
class SibrantApp;
class SibrantVSTPlug;

namespace testsupport {

// One instrument instance made in this process the way the factory makes
// it, with a host callback of its own: VST 2.4, a product string, offline
// processing unless told otherwise, and a transport record (or none).
// Messages boxes of the instance go wherever the test's handler sends them.
class TestInstance
{
public:
    struct Host
    {
        std::string product = "testhost";
        bool realtime = false;
        bool answerTime = true;
        double tempo = 120.0;
        // The resource set the factory hands the instance (none: the
        // editor's forms have no artwork and are not made).
        ResourceManager_KGL* resources = nullptr;
    };

    TestInstance();
    explicit TestInstance(Host host);
    // Suspends and closes the effect (the host's close deletes it).
    ~TestInstance();
    TestInstance(const TestInstance&) = delete;
    TestInstance& operator=(const TestInstance&) = delete;

    bool ok() const { return plugIn != nullptr; }
    SibrantVSTPlug& plug() const { return *plugIn; }
    SibrantApp& app() const;
    AEffect* effect() const;
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    // effSetSampleRate and effSetBlockSize, then mains on.
    void start(float rate = 44100.0f, int32_t block = 128);
    // Renders frames into the two outputs (inputs silent unless given),
    // cutting them into host blocks of `block` frames; MIDI events at their
    // absolute frames.
    struct Midi
    {
        int64_t frame;
        unsigned char bytes[3];
    };
    void render(int64_t frames, int32_t block, std::vector<float>& left, std::vector<float>& right,
                const std::vector<Midi>& midi = {}, const std::vector<float>* inputA = nullptr,
                const std::vector<float>* inputB = nullptr);

    std::vector<unsigned char> getChunk();
    VstIntPtr setChunk(const std::vector<unsigned char>& bytes);

    int32_t hostCalls(VstInt32 opcode) const;

    // The automation notices the instance sent (audioMasterAutomate), in
    // order.
    struct Automation
    {
        int32_t index;
        float value;
    };
    std::vector<Automation> automations;

private:
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    Host host;
    SibrantVSTPlug* plugIn = nullptr;
    int64_t position = 0;
    float rate = 44100.0f;
    struct TimeRecord;
    std::vector<unsigned char> timeStorage;
    std::vector<int32_t> calls;
    std::vector<unsigned char> chunkKeep;
};

} // namespace testsupport
