// The file player's chunk "SibrantTape V1.3": its settings and the stored
// name of its file.
#include "Files/FileName_GP.h"
#include "FuzzReader.h"
#include "FuzzUnits.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SibrantTape.h"

namespace {

// Every stored file is found and "loads" as a short silence, without
// touching the file system, so that a name read comes back in the chunk.
class FindingRoot : public SibrantTape::RootLink
{
public:
    bool chooseAudioFile(FileName_GP*, bool) override { return false; }
    std::int32_t loadSample(const FileName_GP*, AudioBuffer* sample) override
    {
        return sample->allocate(2, 64, 44100, 16) == 0 ? AudioBuffer::loadOk : AudioBuffer::loadNoMemory;
    }
    bool findTapeFile(const FileName_GP& wanted, FileName_GP* found) override
    {
        *found = wanted;
        return true;
    }
    void showFileError(const FileName_GP&, std::int32_t) override {}
    bool isPresetReadInProgress() const override { return false; }
};

struct TapeChunk
{
    struct Object
    {
        Object()
        {
            unit.setRoot(&root);
            unit.setup(512, 44100.0f, 1);
        }
        FindingRoot root;
        SibrantTape unit;
    };
    // Parameters are clamped to 0..1 and the region follows the file held;
    // a stored name is written back as the file name reader rebuilt it.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            if (v == 0)
                return;
            o.unit.loadFile(FileName_GP(v == 1 ? "/music/loops/take.wav" : "/music/vocal take.aif"));
            for (int i = 0; i < SibrantTape::parameterCount; ++i)
                o.unit.setParameter(i, fuzz::spread(v * 23 + i));
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.unit.setChunk(s, Synthesizer::tapeChunk) != 0; }
    static void write(Object& o, Stream_GP& s) { o.unit.getChunk(s, Synthesizer::tapeChunk); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(TapeChunk)
