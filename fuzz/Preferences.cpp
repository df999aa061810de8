// The preferences file (Registry_GP over <config>/Brimwell/<name>.conf), as
// any other process may leave it: the store reads it afresh on every getter
// and merges it on every write.
//
// The configuration folder is one below the fuzz build's own folder, never
// the user's. Checks: what the getters found before a write is found the
// same after it (the merge loses nothing it could read), and a file the store
// wrote itself comes back byte for byte when the same value is written again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FuzzReader.h"
#include "System/Registry_GP_POSIX.h"

namespace {

using fuzz::Bytes;

const char* const names[] = {"presets dir", "PRESETS DIR", "isolate volume", "pitchbend range",
                             "name = with \\ escapes", "tab\tand\nnewline", "\xC3\xBCnicode",
                             "bad \xFF utf", "a", ""};

// A configuration folder of this process's own.
std::string configFolder(const char* purpose)
{
    const char* base = std::getenv("OSTRUNE_FUZZ_TMP");
    const std::string folder = std::string(base ? base : "/tmp") + "/prefs-" + purpose + "-" +
                               std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0700);
    ::mkdir((folder + "/Brimwell").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder + "/Brimwell/Fuzz.conf";
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        fuzz::fail("cannot write the preferences file");
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written)
        fuzz::fail("cannot write the preferences file");
}

// What every getter finds under every name.
std::string lookups(Registry_GP& store)
{
    std::string seen;
    for (const char* name : names) {
        std::int32_t i = -1;
        std::string s;
        const bool isInt = store.getInt(name, -1, &i);
        const bool isString = store.getString(name, "", &s);
        seen += std::string(name) + (isInt ? "=i" + std::to_string(i) : "") + (isString ? "=s" + s : "") + "\n";
    }
    return seen;
}

struct Preferences
{
    static void seeds(std::vector<Bytes>& out)
    {
        const std::string file = configFolder("seeds");
        for (int v = 0; v < 3; ++v) {
            std::remove(file.c_str());
            Registry_GP_POSIX store;
            store.open("Fuzz");
            store.setString("presets dir", v == 0 ? "/home/me/Ostrune" : "/tmp/a=b\\c\nd");
            store.setFloat("pitchbend range", 2.0f + float(v));
            store.setBool("isolate volume", v == 1);
            store.setInt(names[4 + v], -v);
            store.setString(names[7 - v], std::string("x\x01\x7F\xFF", 4));
            out.push_back(fuzz::readScratchFile(file));
        }
    }

    static void test(const std::uint8_t* data, std::size_t size)
    {
        static const std::string file = configFolder("run");
        writeFile(file, Bytes(data, data + size));
        Registry_GP_POSIX store;
        store.open("Fuzz");
        const std::string before = lookups(store);
        fuzz::expect(store.setInt("fuzz probe", 7), "the store cannot write its file");
        const Bytes first = fuzz::readScratchFile(file);
        fuzz::expect(lookups(store) == before, "writing one value lost or changed another");
        std::int32_t probe = 0;
        fuzz::expect(store.getInt("fuzz probe", 0, &probe) && probe == 7, "the value written is not read back");
        fuzz::expect(store.setInt("fuzz probe", 7), "the store cannot write its file again");
        fuzz::expectSame(first, fuzz::readScratchFile(file), "the store's own file does not come back byte for byte");
    }
};

} // namespace

OSTRUNE_FUZZ_TARGET(Preferences)
