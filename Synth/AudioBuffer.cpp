#include "Synth/AudioBuffer.h"

#include "Allocators/TryNew_GP.h"
#include "Files/FileName_GP.h"
#include "Streams/FileStorage_GP.h"
#include "Synth/AudioAnalysis.h"
#include "Synth/SampleRateSource.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The sample data is read in pieces of this size: a multiple of every frame
// size (1, 2, 3, 4, 6 and 8 bytes), so a piece never splits a frame.
constexpr std::int64_t pieceBytes = 98304;
// While converting, each piece is framed by this many bytes of its
// neighbours so that the interpolation can look one frame back and two ahead.
constexpr std::int64_t marginBytes = 48;
constexpr std::int64_t workBytes = marginBytes + pieceBytes + marginBytes;

constexpr std::int64_t maxInt32 = std::numeric_limits<std::int32_t>::max();
// The largest frame count whose padded length still fits an int.
constexpr std::int64_t maxFrames = maxInt32 - 3;

std::uint32_t read32(const std::uint8_t* p, bool bigEndian)
{
    if (bigEndian)
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::uint16_t read16(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}

bool isId(const std::uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Where a chunk's data lies in the file.
struct ChunkPlace
{
    std::int64_t start = 0; // position of the first data byte
    std::int64_t size = 0;  // size as stored
};

std::int64_t roundUp(std::int64_t size, int align)
{
    return align > 0 ? (size + align - 1) / align * align : size;
}

// Skips `n` bytes from the position; false when that reaches or passes the
// end of the file (no further header could be read there).
bool skipAhead(FileStorage_GP& storage, std::int64_t n)
{
    const std::int64_t left = storage.getBytesLeft();
    if (left <= 0 || n >= left || n > maxInt32)
        return false;
    storage.seek(static_cast<std::int32_t>(n), Storage_GP::kSeekCurrent);
    return storage.getState() != Storage_GP::kStateError;
}

// Reads 12-byte form headers (identifier, size, form type) from the current
// position until one matches; other forms are skipped by their size.
bool findForm(FileStorage_GP& storage, const char* id, const char* type, bool bigEndian, int align,
              ChunkPlace& place)
{
    for (;;) {
        std::uint8_t header[12];
        if (storage.read(header, sizeof header) != sizeof header)
            return false;
        const auto size = static_cast<std::int32_t>(read32(header + 4, bigEndian));
        if (size < 0)
            return false;
        if (isId(header, id) && isId(header + 8, type)) {
            const std::int32_t here = storage.tell();
            if (here < 0)
                return false;
            place.start = here;
            place.size = size;
            return true;
        }
        if (!skipAhead(storage, roundUp(size, align)))
            return false;
    }
}

// Searches the parent's content from its start for a chunk, wherever it lies
// among its siblings. The parent's own size bounds the search, and so does
// the end of the file, whichever comes first.
bool findChunk(FileStorage_GP& storage, const char* id, const ChunkPlace& parent, bool bigEndian, int align,
               ChunkPlace& place)
{
    storage.seek(static_cast<std::int32_t>(parent.start), Storage_GP::kSeekStart);
    if (storage.getState() == Storage_GP::kStateError)
        return false;
    const std::int64_t end = parent.start + parent.size;
    std::int64_t position = parent.start;
    while (position < end) {
        std::uint8_t header[8];
        if (storage.read(header, sizeof header) != sizeof header)
            return false;
        const auto size = static_cast<std::int32_t>(read32(header + 4, bigEndian));
        if (size < 0)
            return false;
        position += sizeof header;
        if (isId(header, id)) {
            place.start = position;
            place.size = size;
            return true;
        }
        const std::int64_t skip = roundUp(size, align);
        if (!skipAhead(storage, skip))
            return false;
        position += skip;
    }
    return false;
}

// The AIFF sample rate: an 80-bit extended float, big-endian. No special
// treatment of infinities or NaNs; the caller refuses rates it cannot use.
double extendedToDouble(const std::uint8_t* p)
{
    const std::uint16_t signExponent = read16(p, true);
    const bool negative = (signExponent & 0x8000) != 0;
    const int exponent = signExponent & 0x7FFF;
    const std::uint32_t high = read32(p + 2, true);
    const std::uint32_t low = read32(p + 6, true);
    if (!negative && exponent == 0 && high == 0 && low == 0)
        return 0.0;
    const double value = std::ldexp(double(low), exponent - 16383 - 63) + std::ldexp(double(high), exponent - 16383 - 31);
    return negative ? -value : value;
}

// One decoder per stored sample format. AIFF data is big-endian with signed
// 8-bit samples, WAV data little-endian with unsigned 8-bit samples.
struct DecodeUnsigned8
{
    static constexpr int bytes = 1;
    static constexpr std::uint8_t silence = 0x80;
    static float at(const std::uint8_t* p) { return float(int(p[0]) - 128) * (1.0f / 128.0f); }
};

struct DecodeSigned8
{
    static constexpr int bytes = 1;
    static constexpr std::uint8_t silence = 0;
    static float at(const std::uint8_t* p) { return float(std::int8_t(p[0])) * (1.0f / 128.0f); }
};

template <bool BigEndian>
struct Decode16
{
    static constexpr int bytes = 2;
    static constexpr std::uint8_t silence = 0;
    static float at(const std::uint8_t* p) { return float(std::int16_t(read16(p, BigEndian))) * (1.0f / 32768.0f); }
};

template <bool BigEndian>
struct Decode24
{
    static constexpr int bytes = 3;
    static constexpr std::uint8_t silence = 0;
    static float at(const std::uint8_t* p)
    {
        const std::int32_t u = BigEndian ? (p[0] << 16 | p[1] << 8 | p[2]) : (p[2] << 16 | p[1] << 8 | p[0]);
        return float((u ^ 0x800000) - 0x800000) * (1.0f / 8388608.0f);
    }
};

struct DecodeFloat32
{
    static constexpr int bytes = 4;
    static constexpr std::uint8_t silence = 0;
    // A damaged file may hold NaN or infinite words: they would stay in every
    // filter and delay the sample passes through, so they read as silence.
    static float at(const std::uint8_t* p)
    {
        const float x = std::bit_cast<float>(read32(p, false));
        return std::isfinite(x) ? x : 0.0f;
    }
};

// Calls f with the decoder for the sample size and byte order.
template <typename F>
void withDecoder(int bits, bool bigEndian, F&& f)
{
    switch (bits) {
    case 8:
        if (bigEndian)
            f(DecodeSigned8{});
        else
            f(DecodeUnsigned8{});
        break;
    case 16:
        if (bigEndian)
            f(Decode16<true>{});
        else
            f(Decode16<false>{});
        break;
    case 24:
        if (bigEndian)
            f(Decode24<true>{});
        else
            f(Decode24<false>{});
        break;
    default:
        f(DecodeFloat32{});
        break;
    }
}

// Copies `count` interleaved frames into the channel arrays from frame `at` on.
template <typename D>
void convertFrames(const std::uint8_t* source, std::int64_t count, int channels, float* const out[2], std::int64_t at)
{
    const int frameBytes = D::bytes * channels;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* frame = source + i * frameBytes;
        out[0][at + i] = D::at(frame);
        if (channels == 2)
            out[1][at + i] = D::at(frame + D::bytes);
    }
}

// Produces output frames at file positions t = k x step (k = written, ...)
// from the piece whose first frame is file frame pieceStart, until the
// position leaves the piece or the output is full. Each output is the
// 4-point Lagrange interpolation through the frames n - 1 .. n + 2. The
// position is formed from the output index each time, so a step above 1 (a
// file faster than the engine) carries its whole overshoot into the next
// piece and no input frame is skipped at a piece boundary. Answers the new
// count of frames written.
template <typename D>
std::int64_t convertResampled(const std::uint8_t* piece, std::int64_t pieceFrames, std::int64_t pieceStart,
                              int channels, float* const out[2], std::int64_t written, std::int64_t outFrames,
                              double step)
{
    const int frameBytes = D::bytes * channels;
    while (written < outFrames) {
        const double t = std::max(0.0, double(written) * step - double(pieceStart));
        const auto n = static_cast<std::int64_t>(t);
        if (n >= pieceFrames)
            break;
        const double f = t - double(n);
        const double wBefore = -f * (f - 1.0) * (f - 2.0) / 6.0;
        const double wAt = (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0;
        const double wNext = -(f + 1.0) * f * (f - 2.0) / 2.0;
        const double wAfter = (f + 1.0) * f * (f - 1.0) / 6.0;
        const std::uint8_t* at = piece + n * frameBytes;
        for (int c = 0; c < channels; ++c) {
            const std::uint8_t* s = at + c * D::bytes;
            const double y = wBefore * D::at(s - frameBytes) + wAt * D::at(s) + wNext * D::at(s + frameBytes) +
                             wAfter * D::at(s + 2 * frameBytes);
            out[c][written] = float(y);
        }
        ++written;
    }
    return written;
}

} // namespace

AudioBuffer::AudioBuffer() = default;

AudioBuffer::~AudioBuffer() = default;

// ---- loading ----

std::int32_t AudioBuffer::load(const FileName_GP& file)
{
    analysing.store(false, std::memory_order_relaxed);
    release();
    rootKey = 0;
    // A marker table describes the data it was made from; it goes with it.
    analysis.reset();
    totalBytes.store(0, std::memory_order_relaxed);
    remainingBytes.store(0, std::memory_order_relaxed);

    std::int32_t result = readAiff(file);
    if (result == loadNoMemory)
        return result;
    // An AIFF whose audio was read before its instrument or marker chunk
    // failed keeps that audio and its result; anything else gets the WAV
    // reader's answer.
    if (result != loadOk && !loaded)
        result = readWav(file);
    if (result == loadNoMemory)
        return result;

    if (loaded) {
        updateLength();
        if (analyseAfterLoad) {
            analysing.store(true, std::memory_order_relaxed);
            analyse();
            analysing.store(false, std::memory_order_relaxed);
        }
    }
    return result;
}

std::int32_t AudioBuffer::readAiff(const FileName_GP& file)
{
    FileStorage_GP storage;
    if (!storage.open(file, Storage_GP::kModeRead))
        return loadCannotOpen;

    ChunkPlace form;
    if (!findForm(storage, "FORM", "AIFF", true, 2, form))
        return loadBadFormat;

    ChunkPlace comm;
    if (!findChunk(storage, "COMM", form, true, 2, comm))
        return loadShortChunk;
    // A shorter COMM would leave the rate (or more) unread.
    std::uint8_t common[18];
    if (comm.size < std::int64_t(sizeof common) || storage.read(common, sizeof common) != sizeof common)
        return loadShortChunk;
    const int fileChannels = read16(common, true);
    const std::int64_t fileFrames = read32(common + 2, true);
    const int bits = read16(common + 6, true);
    const double rate = extendedToDouble(common + 8);
    if (fileChannels != 1 && fileChannels != 2)
        return loadBadFormat;
    if (bits != 8 && bits != 16 && bits != 24)
        return loadBadFormat;
    // Truncated toward zero like every rate; not a number, or a rate outside
    // the ones we read, is refused before it is converted.
    if (!(rate >= minFileRate && rate < maxFileRate + 1.0))
        return loadBadFormat;
    const int fileRate = static_cast<int>(rate);

    ChunkPlace ssnd;
    if (!findChunk(storage, "SSND", form, true, 2, ssnd))
        return loadShortChunk;
    std::uint8_t soundHeader[8];
    if (ssnd.size < std::int64_t(sizeof soundHeader) ||
        storage.read(soundHeader, sizeof soundHeader) != sizeof soundHeader)
        return loadShortChunk;
    const std::int64_t offset = read32(soundHeader, true);
    const std::int64_t frameBytes = std::int64_t(bits / 8) * fileChannels;
    std::int64_t bytes = frameBytes * fileFrames;
    if (bytes < 1)
        return loadShortChunk;
    // The stated data can only be as long as what the file still holds.
    std::int64_t left = storage.getBytesLeft();
    if (offset >= left)
        return loadShortChunk;
    if (offset > 0 && !skipAhead(storage, offset))
        return loadShortChunk;
    left -= offset;
    bytes = std::min({bytes, left, maxInt32});
    const std::int64_t framesHeld = std::min(fileFrames, bytes / frameBytes);
    if (framesHeld < 1)
        return loadShortChunk;
    const std::int32_t result = readSampleData(storage, bytes, true, fileChannels, framesHeld, fileRate, bits);
    if (result != loadOk)
        return result;

    ChunkPlace inst;
    if (findChunk(storage, "INST", form, true, 2, inst)) {
        std::uint8_t instrument[20];
        const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(inst.size, sizeof instrument));
        if (want < 1 || storage.read(instrument, want) != want)
            return loadShortChunk;
        rootKey = std::int8_t(instrument[0]);

        // The markers are walked through (at most 8) but none is kept.
        ChunkPlace mark;
        if (findChunk(storage, "MARK", form, true, 2, mark)) {
            std::uint8_t count[2];
            if (mark.size < std::int64_t(sizeof count) || storage.read(count, sizeof count) != sizeof count)
                return loadShortChunk;
            const int markers = std::min(8, int(read16(count, true)));
            const std::int64_t end = mark.start + mark.size;
            std::int64_t position = mark.start + 2;
            for (int i = 0; i < markers && position < end; ++i) {
                // id (2), position (4), name length (1)
                std::uint8_t record[7];
                if (storage.read(record, sizeof record) != sizeof record)
                    return loadShortChunk;
                // The name's count byte and text are padded to an even length.
                const std::int64_t name = record[6] + ((record[6] + 1) & 1);
                position += sizeof record + name;
                if (position < end && !skipAhead(storage, name))
                    return loadShortChunk;
            }
        }
    }
    return loadOk;
}

std::int32_t AudioBuffer::readWav(const FileName_GP& file)
{
    FileStorage_GP storage;
    if (!storage.open(file, Storage_GP::kModeRead))
        return loadCannotOpen;

    ChunkPlace riff;
    if (!findForm(storage, "RIFF", "WAVE", false, 2, riff))
        return loadBadFormat;

    ChunkPlace fmt;
    if (!findChunk(storage, "fmt ", riff, false, 2, fmt))
        return loadShortChunk;
    // Fields up to the sample size (offset 14) must be there.
    std::uint8_t format[2048];
    const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(fmt.size, sizeof format));
    if (want < 16 || storage.read(format, want) != want)
        return loadShortChunk;
    const int tag = read16(format, false);
    const int fileChannels = read16(format + 2, false);
    const std::uint32_t rate = read32(format + 4, false);
    const int bits = read16(format + 14, false);
    if (fileChannels != 1 && fileChannels != 2)
        return loadBadFormat;
    if (bits == 32 && tag != 3)
        return loadBadFormat;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return loadBadFormat;
    if (bits != 32 && tag != 1)
        return loadBadFormat;
    if (rate < std::uint32_t(minFileRate) || rate > std::uint32_t(maxFileRate))
        return loadBadFormat;

    ChunkPlace dataChunk;
    if (!findChunk(storage, "data", riff, false, 2, dataChunk) || dataChunk.size == 0)
        return loadShortChunk;
    // A data chunk longer than the file keeps the frames that are there.
    const std::int64_t bytes = std::min({dataChunk.size, storage.getBytesLeft(), maxInt32});
    const std::int64_t fileFrames = (bytes / fileChannels) / (bits / 8);
    if (fileFrames < 1)
        return loadShortChunk;
    return readSampleData(storage, bytes, false, fileChannels, fileFrames, int(rate), bits);
}

std::int32_t AudioBuffer::readSampleData(FileStorage_GP& storage, std::int64_t bytes, bool bigEndian,
                                         int fileChannels, std::int64_t fileFrames, int fileRate, int bits)
{
    step = 1.0;
    const int engine = engineRate();
    const bool convert = engine > 0 && fileRate > 0 && engine != fileRate;
    std::int64_t outFrames = fileFrames;
    int rate = fileRate;
    if (convert) {
        rate = engine;
        // trunc(frames / step), in whole numbers so that no rounding loses a frame
        outFrames = fileFrames * engine / fileRate;
    }
    // Checked before anything is allocated or read.
    if (outFrames > std::int64_t(maxHeldSeconds) * rate)
        return loadBadFormat;

    totalBytes.store(std::int32_t(bytes), std::memory_order_relaxed);
    remainingBytes.store(std::int32_t(bytes), std::memory_order_relaxed);
    if (convert)
        step = double(fileRate) / double(engine);
    // More frames than an array can index cannot be held.
    if (outFrames > maxFrames) {
        release();
        return loadNoMemory;
    }
    if (allocate(fileChannels, int(outFrames), rate, bits) != 0)
        return loadNoMemory;

    std::unique_ptr<std::uint8_t[]> work(tryNewArray_GP<std::uint8_t>(workBytes));
    if (!work) {
        release();
        return loadNoMemory;
    }
    std::uint8_t* buffer = work.get();
    float* const out[2] = {data[0].get(), data[1].get()};
    const std::int64_t frameBytes = std::int64_t(bits / 8) * fileChannels;
    std::int64_t written = 0;

    withDecoder(bits, bigEndian, [&](auto decoder) {
        using D = decltype(decoder);
        if (!convert) {
            for (std::int64_t consumed = 0; consumed < bytes && written < outFrames; consumed += pieceBytes) {
                remainingBytes.store(std::int32_t(bytes - consumed), std::memory_order_relaxed);
                const std::int64_t piece = std::min(pieceBytes, bytes - consumed);
                const std::uint32_t got = storage.read(buffer, std::uint32_t(piece));
                if (got == 0)
                    break;
                // Only the frames delivered are converted.
                const std::int64_t count = std::min<std::int64_t>(got / frameBytes, outFrames - written);
                convertFrames<D>(buffer, count, fileChannels, out, written);
                written += count;
                if (got < piece)
                    break;
            }
            return;
        }

        // The buffer holds [48 bytes before the piece][the piece][48 bytes
        // after it]. Bytes before the data's start, after its end, or not
        // delivered by a short read are the format's silence (0x80 for
        // unsigned 8-bit), so the first and last frames interpolate toward
        // silence and nothing beyond the file repeats earlier data.
        std::fill_n(buffer, workBytes, D::silence);
        std::int64_t loadedEnd = 0; // data bytes read so far
        for (std::int64_t start = 0; start < bytes && written < outFrames; start += pieceBytes) {
            remainingBytes.store(std::int32_t(bytes - start), std::memory_order_relaxed);
            const std::int64_t piece = std::min(pieceBytes, bytes - start);
            // The last 48 bytes of the previous (full) piece and the 48 read
            // after it become this piece's margin and first bytes.
            if (start > 0)
                std::memmove(buffer, buffer + pieceBytes, 2 * marginBytes);
            const std::int64_t wantEnd = std::min(start + piece + marginBytes, bytes);
            const std::int64_t want = std::max<std::int64_t>(0, wantEnd - loadedEnd);
            std::uint8_t* destination = buffer + marginBytes + (loadedEnd - start);
            const std::uint32_t got = want > 0 ? storage.read(destination, std::uint32_t(want)) : 0;
            loadedEnd += got;
            std::uint8_t* filled = buffer + marginBytes + (loadedEnd - start);
            std::fill(filled, buffer + workBytes, D::silence);
            written = convertResampled<D>(buffer + marginBytes, piece / frameBytes, start / frameBytes,
                                          fileChannels, out, written, outFrames, step);
            if (got < want)
                break;
        }
    });

    if (written < frames)
        frames = int(written);
    remainingBytes.store(0, std::memory_order_relaxed);
    return loadOk;
}

int AudioBuffer::engineRate() const
{
    if (!rateSource)
        return 0;
    const float rate = rateSource->currentSampleRate();
    if (!(rate >= 1.0f) || rate >= 2147483648.0f)
        return 0;
    return static_cast<int>(rate);
}

void AudioBuffer::updateLength()
{
    lengthMs = sampleRate > 0 ? float(double(frames) / (double(sampleRate) * 0.001)) : 0.0f;
}

float AudioBuffer::getProgress() const
{
    float progress;
    if (analysing.load(std::memory_order_relaxed)) {
        progress = analysisProgress.load(std::memory_order_relaxed);
    } else {
        const std::int32_t total = totalBytes.load(std::memory_order_relaxed);
        if (total == 0)
            return 0.0f;
        progress = 1.0f - float(remainingBytes.load(std::memory_order_relaxed)) / float(total);
    }
    return std::clamp(progress, 0.0f, 1.0f);
}

// ---- data ----

std::int32_t AudioBuffer::allocate(int newChannels, int newFrames, int rate, int bits)
{
    release();
    const int count = std::max(0, newFrames);
    const std::int64_t padded = (std::int64_t(count) + 3) & ~std::int64_t(3);
    if (padded > maxInt32)
        return loadNoMemory;
    if (newChannels <= maxChannels && count > 0) {
        for (int c = 0; c < newChannels; ++c) {
            data[c].reset(tryNewArray_GP<float>(std::size_t(padded)));
            if (!data[c]) {
                release();
                return loadNoMemory;
            }
            std::fill_n(data[c].get(), padded, 0.0f);
        }
    }
    loaded = true;
    channels = newChannels;
    sampleRate = rate;
    bitsPerSample = bits;
    frames = count;
    paddedFrames = int(padded);
    updateLength();
    return 0;
}

void AudioBuffer::release()
{
    for (auto& channel : data)
        channel.reset();
    loaded = false;
    channels = 0;
    sampleRate = 0;
    frames = 0;
    paddedFrames = 0;
    lengthMs = 0.0f;
}

const float* AudioBuffer::getSamplePointer(std::uint32_t frame, int channel) const
{
    if (channel < 0 || channel >= channels || channel >= maxChannels || !data[channel] ||
        frame >= std::uint32_t(paddedFrames))
        return nullptr;
    return data[channel].get() + frame;
}

float* AudioBuffer::getSamplePointer(std::uint32_t frame, int channel)
{
    return const_cast<float*>(static_cast<const AudioBuffer*>(this)->getSamplePointer(frame, channel));
}

float AudioBuffer::getSample(std::uint32_t frame, int channel) const
{
    const float* p = getSamplePointer(frame, channel);
    return p ? *p : 0.0f;
}

void AudioBuffer::setSample(std::uint32_t frame, float value, int channel)
{
    if (float* p = getSamplePointer(frame, channel))
        *p = value;
}

void AudioBuffer::clear()
{
    for (auto& channel : data)
        if (channel)
            std::fill_n(channel.get(), paddedFrames, 0.0f);
}

// ---- marker table ----

void AudioBuffer::analyse()
{
    analysis.reset();
    setAnalysisProgress(0.0f);
    std::unique_ptr<AudioAnalysis> table(tryNew_GP<AudioAnalysis>());
    if (table && table->build(*this))
        analysis = std::move(table);
}
