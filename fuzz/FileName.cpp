// The stored form of a file name (FileName_GP::read), as the file player's
// chunk and the synthesizer's program chunk carry it.
#include "Files/FileName_GP.h"
#include "FuzzReader.h"

namespace {

struct FileName
{
    struct Object
    {
        FileName_GP name;
    };
    // A name stored on Windows loses its drive letter and gets slashes, and a
    // folder gets its trailing '/'; that form then comes back as it is.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::unique_ptr<Object> make() { return std::make_unique<Object>(); }
    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        std::vector<std::unique_ptr<Object>> objects;
        for (const char* path : {"", "/music/take.wav", "/music/my.take.wav", "/a/b.c.d.aif", "/home/me/.hidden",
                                 "/samples/", "/notes/trailing.", "/"}) {
            auto o = make();
            o->name = FileName_GP(path);
            objects.push_back(std::move(o));
        }
        return objects;
    }
    static bool read(Object& o, Stream_GP& s) { return o.name.read(s); }
    static void write(Object& o, Stream_GP& s) { o.name.write(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(FileName)
