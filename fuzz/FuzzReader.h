#pragma once

// The shared harness of the fuzz targets: one libFuzzer binary per reader of
// outside bytes (chunks, records, files, host data), each a small file under
// fuzz/ that describes its reader and ends in one macro.
//
// A reader over a Stream_GP describes itself like this:
//
//   struct MixerChunk
//   {
//       struct Object { ... };   // everything the reader needs, fresh as a host has it
//       static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::exact;
//       // Objects set up differently (fuzz::variants), whose chunks seed the corpus.
//       static std::vector<std::unique_ptr<Object>> seedObjects();
//       static bool read(Object&, Stream_GP&);           // true: taken as good
//       static void write(Object&, Stream_GP&);
//   };
//   OSTRUNE_FUZZ_STREAM_READER(MixerChunk)
//
// and the harness checks, beside the sanitizers, on every input:
// - a refused read leaves the object writing exactly what it wrote before
//   (or, for a reader that keeps what it read before the fault and says so
//   with `static constexpr fuzz::OnFailure onFailure = fuzz::OnFailure::usable;`,
//   the object still writes a chunk that reads back and writes unchanged);
// - a good read writes back byte for byte what it consumed (RoundTrip::exact),
//   or, for a reader that legitimately normalises (clamps values, repairs a
//   damaged map: the target says why), what it writes reads back as good
//   and writes again unchanged (RoundTrip::normalised, checked for exact
//   readers too);
// - the chunks the seed objects write come back byte for byte (but for
//   RoundTrip::partial, a reader that takes only part of its chunk).
// The first input byte picks the byte order (even: as stored, little-endian;
// odd: swapped, as a big-endian writer leaves it), the rest is the chunk.
// The seed corpus is what the seed objects write, in both byte orders.
//
// Readers of another shape (files, host records) give the harness
// `static void seeds(std::vector<fuzz::Bytes>&)` and
// `static void test(const std::uint8_t*, std::size_t)` and end in
// OSTRUNE_FUZZ_TARGET(TheirType), using the checks below.
//
// `<binary> --write-seeds DIR` writes the seed corpus into DIR and exits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Init_GP.h"
#include "System/Message_GP.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Ends the run with a finding; libFuzzer keeps the input that caused it.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void expect(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

// A file of this process for readers that take a file (leaf: what it is
// called after), below OSTRUNE_FUZZ_TMP (the system's temporary folder
// without it), and writing the input into it.
inline std::string scratchFile(const std::string& leaf)
{
    const char* folder = std::getenv("OSTRUNE_FUZZ_TMP");
    return std::string(folder ? folder : "/tmp") + "/" + leaf + "-" + std::to_string(::getpid());
}

inline void writeScratchFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        fail("cannot write the scratch file");
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written)
        fail("cannot write the scratch file");
}

// What a file holds; nothing for a file that cannot be read.
inline Bytes readScratchFile(const std::string& path)
{
    Bytes b;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t part[4096];
        std::size_t n;
        while ((n = std::fread(part, 1, sizeof part, f)) > 0)
            b.insert(b.end(), part, part + n);
        std::fclose(f);
    }
    return b;
}

// Reports the first byte where the two differ, with a little context.
inline void expectSame(const Bytes& expected, const Bytes& actual, const char* what)
{
    if (expected == actual)
        return;
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    std::fprintf(stderr, "%zu bytes expected, %zu written; first difference at %zu:\n", expected.size(),
                 actual.size(), at);
    for (const Bytes* b : {&expected, &actual}) {
        std::fprintf(stderr, "  %s", b == &expected ? "expected" : "written ");
        for (std::size_t i = at > 8 ? at - 8 : 0; i < b->size() && i < at + 16; ++i)
            std::fprintf(stderr, i == at ? " [%02x]" : " %02x", (*b)[i]);
        std::fprintf(stderr, "\n");
    }
    fail(what);
}

// How a good read comes back from the writer.
enum class RoundTrip
{
    exact,      // byte for byte what was consumed
    normalised, // after one round, stable (the target says why it normalises);
                // what an object writes itself still comes back exactly
    partial,    // as normalised, but the reader takes only part of what the
                // writer writes (the target says which), so an object's own
                // chunk does not come back exactly in a fresh object either
};

// What a refused read leaves.
enum class OnFailure
{
    unchanged, // the object as it was (the default)
    usable,    // what was read before the fault may stay (the target says why)
};

template <class T, class = void>
struct FailurePolicy
{
    static constexpr OnFailure value = OnFailure::unchanged;
};
template <class T>
struct FailurePolicy<T, std::void_t<decltype(T::onFailure)>>
{
    static constexpr OnFailure value = T::onFailure;
};

// The bytes written so far into a memory stream.
inline Bytes written(MemoryStream_GP& stream)
{
    MemoryStorage_GP& storage = stream.getMemoryStorage();
    const std::int32_t n = storage.tell();
    const std::uint8_t* data = storage.getBuffer();
    if (n <= 0 || !data)
        return {};
    return Bytes(data, data + n);
}

// Reads through a stream over constant bytes: passes it to `read` and
// answers its answer; `consumed` gets the bytes the reader took.
template <class Read>
bool readFrom(const std::uint8_t* data, std::size_t size, std::uint32_t order, std::size_t* consumed, Read&& read)
{
    static const std::uint8_t nothing = 0;
    MemoryStream_GP stream;
    if (!stream.open(Storage_GP::kModeRead, size ? data : &nothing, static_cast<std::uint32_t>(size)))
        fail("a memory stream did not open");
    stream.setByteOrder(order);
    const bool good = read(static_cast<Stream_GP&>(stream));
    const std::int32_t at = stream.getMemoryStorage().tell();
    if (consumed)
        *consumed = at > 0 ? std::min(static_cast<std::size_t>(at), size) : 0;
    return good;
}

// Writes through a growing memory stream and answers the bytes.
template <class Write>
Bytes writeWith(std::uint32_t order, Write&& write)
{
    MemoryStream_GP stream;
    if (!stream.create(Storage_GP::kModeReadWrite, 0, 4096))
        fail("a memory stream could not be made");
    stream.setByteOrder(order);
    write(static_cast<Stream_GP&>(stream));
    return written(stream);
}

// `count` fresh objects, object v given to vary(object, v); object 0 is
// usually left as it is made.
template <class Object, class Vary>
std::vector<std::unique_ptr<Object>> variants(int count, Vary&& vary)
{
    std::vector<std::unique_ptr<Object>> objects;
    for (int v = 0; v < count; ++v) {
        auto object = std::make_unique<Object>();
        vary(*object, v);
        objects.push_back(std::move(object));
    }
    return objects;
}

template <class T>
struct StreamReader
{
    using Object = typename T::Object;

    static std::unique_ptr<Object> make() { return std::make_unique<Object>(); }

    static Bytes writeOf(Object& object, std::uint32_t order)
    {
        return writeWith(order, [&](Stream_GP& s) { T::write(object, s); });
    }

    static bool readInto(Object& object, const std::uint8_t* data, std::size_t size, std::uint32_t order,
                         std::size_t* consumed)
    {
        return readFrom(data, size, order, consumed, [&](Stream_GP& s) { return T::read(object, s); });
    }

    static void seeds(std::vector<Bytes>& out)
    {
        for (const auto& object : T::seedObjects())
            for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
                Bytes seed{static_cast<std::uint8_t>(order == Stream_GP::kLittleEndian ? 0 : 1)};
                const Bytes chunk = writeOf(*object, order);
                // What the object writes itself comes back exactly, normalising
                // reader or not.
                std::unique_ptr<Object> copy = make();
                expect(readInto(*copy, chunk.data(), chunk.size(), order, nullptr),
                       "a seed object's own chunk does not read back");
                if (T::roundTrip != RoundTrip::partial)
                    expectSame(chunk, writeOf(*copy, order),
                               "a seed object's own chunk does not write back byte for byte");
                seed.insert(seed.end(), chunk.begin(), chunk.end());
                out.push_back(std::move(seed));
            }
    }

    static void test(const std::uint8_t* data, std::size_t size)
    {
        if (size == 0)
            return;
        const std::uint32_t order = (data[0] & 1) ? Stream_GP::kBigEndian : Stream_GP::kLittleEndian;
        ++data;
        --size;

        std::unique_ptr<Object> object = make();
        const Bytes before = writeOf(*object, order);
        std::size_t consumed = 0;
        const bool good = readInto(*object, data, size, order, &consumed);
        const Bytes after = writeOf(*object, order);
        if (!good && FailurePolicy<T>::value == OnFailure::unchanged) {
            expectSame(before, after, "a refused read changed what the object writes");
            return;
        }
        if (good && T::roundTrip == RoundTrip::exact)
            expectSame(Bytes(data, data + consumed), after, "a good read does not write back byte for byte");

        std::unique_ptr<Object> again = make();
        expect(readInto(*again, after.data(), after.size(), order, nullptr),
               "what the object wrote after a good read does not read back");
        expectSame(after, writeOf(*again, order), "what the object wrote does not write back unchanged");
    }
};

// Start-up of every target, as the plug-in's library start-up does it, with
// message boxes answered at once; or, asked for, the seed corpus.
template <class Harness>
int initialize(int* argc, char*** argv)
{
    if (!Init_GP())
        fail("the foundation library did not start");
    Message_GP::setHandler([](const Message_GP::Box&) { return static_cast<int>(Message_GP::answerOk); });
    for (int i = 1; i + 1 < *argc; ++i) {
        if (std::strcmp((*argv)[i], "--write-seeds") != 0)
            continue;
        std::vector<Bytes> seeds;
        Harness::seeds(seeds);
        const std::string folder = (*argv)[i + 1];
        for (std::size_t k = 0; k < seeds.size(); ++k) {
            const std::string path = folder + "/seed-" + std::to_string(k);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(seeds[k].data(), 1, seeds[k].size(), f) != seeds[k].size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::exit(1);
            }
        }
        std::printf("%zu seeds written to %s\n", seeds.size(), folder.c_str());
        std::exit(seeds.empty() ? 1 : 0);
    }
    return 0;
}

} // namespace fuzz

// Variadic, so that a template with several arguments can be named.
#define OSTRUNE_FUZZ_TARGET(...)                                                                                \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                                \
    {                                                                                                           \
        return fuzz::initialize<__VA_ARGS__>(argc, argv);                                                       \
    }                                                                                                           \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                          \
    {                                                                                                           \
        __VA_ARGS__::test(data, size);                                                                          \
        return 0;                                                                                               \
    }

#define OSTRUNE_FUZZ_STREAM_READER(...) OSTRUNE_FUZZ_TARGET(fuzz::StreamReader<__VA_ARGS__>)
