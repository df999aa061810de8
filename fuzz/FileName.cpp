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

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        static const char* const paths[] = {"",         "/music/take.wav",  "/music/my.take.wav", "/a/b.c.d.aif",
                                            "/home/me/.hidden", "/samples/", "/notes/trailing.", "/"};
        return fuzz::variants<Object>(int(std::size(paths)), [](Object& o, int v) { o.name = FileName_GP(paths[v]); });
    }
    static bool read(Object& o, Stream_GP& s) { return o.name.read(s); }
    static void write(Object& o, Stream_GP& s) { o.name.write(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(FileName)
