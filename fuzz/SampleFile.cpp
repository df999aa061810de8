// Sample files (AudioBuffer::load): AIFF with its instrument and marker
// chunks, and WAV, read from a file as the synthesizer and the file player
// read them.
//
// The sample object has no writer, so the seeds are laid out here from a
// generated signal, and the round trip goes through a 32-bit float WAV (which
// holds every loaded sample exactly): a loaded sample written that way loads
// again to the same frames, bit for bit.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Files/FileName_GP.h"
#include "FuzzReader.h"
#include "Synth/AudioBuffer.h"

namespace {

using fuzz::Bytes;

// Appends the low bytes of v and drops the rest in the cast, so a negative sample passed as
// unsigned keeps its two's complement form at any width. put(b, 0x1234, 2, true) appends 12 34 and
// the same call with false appends 34 12.
void put(Bytes& b, std::uint32_t v, int bytes, bool bigEndian)
{
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void putText(Bytes& b, const char* four)
{
    b.insert(b.end(), four, four + 4);
}

// A sample's value as a file of that many bits stores it.
std::uint32_t quantised(float x, int bits)
{
    // A 32-bit sample is stored as the float's own bits, not scaled, which is what keeps the round
    // trip exact.
    if (bits == 32) {
        std::uint32_t u;
        std::memcpy(&u, &x, 4);
        return u;
    }
    // Full scale is the largest positive value, so 1.0 cannot overflow: with 16 bits the scale is
    // 32767 and 0.8 becomes 26214. Eight-bit values are moved up by 128 because WAV stores them
    // unsigned, with silence at 128.
    const double scale = double(1u << (bits - 1)) - 1.0;
    const auto v = static_cast<std::int32_t>(std::lround(double(x) * scale));
    return bits == 8 ? static_cast<std::uint32_t>(v + 128) : static_cast<std::uint32_t>(v);
}

// Each channel has its own frequency, so exchanged channels would show, and the 0.8 peak stays
// inside the range of quantised.
float tone(int frame, int channel)
{
    return 0.8f * static_cast<float>(std::sin(0.05 * frame * (channel + 1)));
}

// Builds a WAV from the samples of `from`, or from the tone when it is null. The sample data is
// laid out first because its size is needed in two headers that come before it.
Bytes wav(int channels, int bits, int frames, std::uint32_t rate, const AudioBuffer* from = nullptr)
{
    Bytes data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            put(data, quantised(from ? from->getSample(std::uint32_t(f), c) : tone(f, c), bits), bits / 8, false);
    Bytes b;
    putText(b, "RIFF");
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the whole fmt chunk, 8 for the
    // data chunk's header and then the samples. 300 mono frames of 16 bits give 36 + 600 = 636.
    put(b, static_cast<std::uint32_t>(4 + 24 + 8 + data.size()), 4, false);
    putText(b, "WAVE");
    putText(b, "fmt ");
    put(b, 16, 4, false);
    // Format tag 3 means IEEE float and 1 means integer PCM, matching the two ways quantised
    // encodes a sample.
    put(b, bits == 32 ? 3 : 1, 2, false);
    put(b, static_cast<std::uint32_t>(channels), 2, false);
    put(b, rate, 4, false);
    // Bytes per second, then bytes per frame: 48000 Hz with two 24-bit channels gives 288000 and
    // 6.
    put(b, rate * static_cast<std::uint32_t>(channels * bits / 8), 4, false);
    put(b, static_cast<std::uint32_t>(channels * bits / 8), 2, false);
    put(b, static_cast<std::uint32_t>(bits), 2, false);
    putText(b, "data");
    put(b, static_cast<std::uint32_t>(data.size()), 4, false);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Builds a big-endian AIFF with COMM first, then INST and MARK if asked for, and the sound last.
// The loop in INST names its ends by marker id, so the two chunks are written together and their
// ids must agree.
Bytes aiff(int channels, int bits, int frames, bool instrument)
{
    Bytes body;
    putText(body, "AIFF");
    putText(body, "COMM");
    put(body, 18, 4, true);
    put(body, static_cast<std::uint32_t>(channels), 2, true);
    put(body, static_cast<std::uint32_t>(frames), 4, true);
    put(body, static_cast<std::uint32_t>(bits), 2, true);
    // 44100 as an 80-bit extended float.
    for (std::uint8_t x : {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})
        body.push_back(x);
    if (instrument) {
        putText(body, "INST");
        // 20 bytes: six single bytes, the gain word and two loops of three words each. The second
        // loop is left all zero.
        put(body, 20, 4, true);
        for (std::uint8_t x : {60, 0, 0, 127, 1, 127})
            body.push_back(x);
        put(body, 0, 2, true);                 // gain
        for (std::uint32_t w : {1u, 1u, 2u}) // sustain loop: forward, markers 1 and 2
            put(body, w, 2, true);
        for (std::uint32_t w : {0u, 0u, 0u})
            put(body, w, 2, true);
        putText(body, "MARK");
        // The marker count takes 2 bytes and each marker 12: an id of 2, a position of 4 and a
        // name of 6.
        put(body, 2 + 2 * 12, 4, true);
        put(body, 2, 2, true);
        for (std::uint32_t id : {1u, 2u}) {
            put(body, id, 2, true);
            // The markers sit at one and two thirds of the sound: frames 80 and 160 of 240.
            put(body, id * static_cast<std::uint32_t>(frames) / 3, 4, true);
            // A length byte and five characters make an even six bytes, so the name needs no
            // padding.
            const char name[] = {5, 'l', 'o', 'o', 'p', static_cast<char>('0' + id)};
            body.insert(body.end(), name, name + sizeof name);
        }
    }
    Bytes sound;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            std::uint32_t v = quantised(tone(f, c), bits);
            if (bits == 8)
                v -= 128; // AIFF bytes are signed
            put(sound, v, bits / 8, true);
        }
    putText(body, "SSND");
    // The extra 8 bytes are the offset and block size words, both written as zero below.
    put(body, static_cast<std::uint32_t>(8 + sound.size()), 4, true);
    put(body, 0, 4, true);
    put(body, 0, 4, true);
    body.insert(body.end(), sound.begin(), sound.end());
    Bytes b;
    putText(b, "FORM");
    put(b, static_cast<std::uint32_t>(body.size()), 4, true);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The file the current input is written to, below the fuzz build's folder.
const std::string& scratchFile()
{
    // Built on the first call and kept, so every input of a run overwrites the same file.
    static const std::string path = fuzz::scratchFile("sample");
    return path;
}

void expectSameSample(const AudioBuffer& a, const AudioBuffer& b, const char* what)
{
    fuzz::expect(a.isLoaded() == b.isLoaded() && a.getChannels() == b.getChannels() &&
                     a.getFrames() == b.getFrames() && a.getSampleRate() == b.getSampleRate(),
                 what);
    // The bounds come from a alone, which is enough once the shapes have been compared. Values are
    // compared as bits, so 0.0 and -0.0 count as different.
    for (int c = 0; c < a.getChannels(); ++c)
        for (int f = 0; f < a.getFrames(); ++f) {
            const float x = a.getSample(std::uint32_t(f), c);
            const float y = b.getSample(std::uint32_t(f), c);
            fuzz::expect(std::memcmp(&x, &y, sizeof x) == 0, what);
        }
}

struct SampleFile
{
    static void seeds(std::vector<Bytes>& out)
    {
        // The sample data of each seed has an even size, so neither writer has to add the pad byte
        // that an odd chunk needs. A new seed should keep to that.
        out.push_back(wav(1, 16, 300, 44100));
        out.push_back(wav(2, 24, 200, 48000));
        out.push_back(wav(2, 32, 100, 22050));
        out.push_back(wav(1, 8, 150, 44100));
        out.push_back(aiff(2, 16, 240, true));
        out.push_back(aiff(1, 8, 120, false));
        out.push_back(aiff(1, 24, 90, true));
    }

    // Writes the input to the scratch file, loads it and checks the result code against what the
    // sample then holds. A loaded sample must load the same way twice and survive being rewritten
    // as a float WAV.
    static void test(const std::uint8_t* data, std::size_t size)
    {
        const std::string& path = scratchFile();
        fuzz::writeScratchFile(path, data, size);
        AudioBuffer sample;
        const std::int32_t code = sample.load(FileName_GP(path));
        fuzz::expect(code == AudioBuffer::loadOk || code == AudioBuffer::loadBadFormat ||
                         code == AudioBuffer::loadShortChunk || code == AudioBuffer::loadNoMemory,
                     "an unknown load result");
        // Only an AIFF whose instrument or marker chunk is short stays loaded
        // after a failure.
        if (code != AudioBuffer::loadOk && code != AudioBuffer::loadShortChunk)
            fuzz::expect(!sample.isLoaded() && sample.getSamplePointer(0, 0) == nullptr,
                         "a refused file left sample data");
        if (!sample.isLoaded())
            return;
        fuzz::expect(sample.getChannels() >= 1 && sample.getChannels() <= AudioBuffer::maxChannels &&
                         sample.getFrames() >= 1 && sample.getPaddedFrames() >= sample.getFrames(),
                     "a loaded sample with an impossible shape");
        for (int c = 0; c < sample.getChannels(); ++c)
            for (int f = 0; f < sample.getFrames(); ++f)
                fuzz::expect(std::isfinite(sample.getSample(std::uint32_t(f), c)),
                             "a loaded sample holds a value that is not a number");

        // This second load has to come before the copy below overwrites the file.
        AudioBuffer again;
        again.load(FileName_GP(path));
        expectSameSample(sample, again, "the same file loads differently the second time");

        // The rate goes into the WAV header as an unsigned number, so a sample without a positive
        // rate skips the round trip.
        if (sample.getSampleRate() <= 0)
            return;
        const Bytes copy = wav(sample.getChannels(), 32, sample.getFrames(),
                               static_cast<std::uint32_t>(sample.getSampleRate()), &sample);
        fuzz::writeScratchFile(path, copy.data(), copy.size());
        AudioBuffer reloaded;
        // The copy has no instrument or marker chunk, so loadOk is required even where the first
        // load gave loadShortChunk.
        fuzz::expect(reloaded.load(FileName_GP(path)) == AudioBuffer::loadOk,
                     "a loaded sample written as a float WAV does not load");
        expectSameSample(sample, reloaded, "a loaded sample written as a float WAV loads differently");
    }
};

} // namespace

OSTRUNE_FUZZ_TARGET(SampleFile)
