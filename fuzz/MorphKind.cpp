// The head of a morph file as the morph lists read it to sort the file into
// the synth or the sampler list (SibrantApp::readMorphKind): the tag, the
// program-data header, the name and the kind byte, from a file.
#include <cstring>
#include <string>

#include "Files/FileName_GP.h"
#include "FuzzReader.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppFiles.h"

namespace {

using fuzz::Bytes;

Bytes head(const char* header, int kind, bool swapped)
{
    const std::uint8_t* tag = swapped ? kSwappedByteOrderTag : kNativeByteOrderTag;
    Bytes b(tag, tag + kByteOrderTagLength);
    b.push_back(static_cast<std::uint8_t>(std::strlen(header)));
    b.insert(b.end(), header, header + std::strlen(header));
    if (std::strcmp(header, SibrantSynthesizer::programHeader16) == 0) {
        const char name[] = "Morph";
        b.push_back(static_cast<std::uint8_t>(sizeof name - 1));
        b.insert(b.end(), name, name + sizeof name - 1);
    }
    if (kind >= 0)
        b.push_back(static_cast<std::uint8_t>(kind));
    return b;
}

bool startsWithATag(const std::uint8_t* data, std::size_t size)
{
    return size >= kByteOrderTagLength && (std::memcmp(data, kNativeByteOrderTag, kByteOrderTagLength) == 0 ||
                                           std::memcmp(data, kSwappedByteOrderTag, kByteOrderTagLength) == 0);
}

struct MorphKind
{
    static void seeds(std::vector<Bytes>& out)
    {
        for (bool swapped : {false, true}) {
            out.push_back(head(SibrantSynthesizer::programHeader16, 0, swapped));
            out.push_back(head(SibrantSynthesizer::programHeader16, 1, swapped));
            out.push_back(head(SibrantSynthesizer::programHeader15, 1, swapped));
            out.push_back(head(SibrantSynthesizer::programHeader12, -1, swapped));
        }
    }

    static void test(const std::uint8_t* data, std::size_t size)
    {
        static SibrantApp app; // the query reads nothing of the instrument
        static const std::string path = fuzz::scratchFile("morph") + ".krm";
        fuzz::writeScratchFile(path, data, size);
        const FileName_GP file(path);
        const std::int32_t kind = app.readMorphKind(&file);
        fuzz::expect(kind >= -2 && kind <= 255, "a kind outside the kind byte's range");
        if (kind != -1)
            fuzz::expect(startsWithATag(data, size), "a kind for a file without a tag");
        fuzz::expect(app.readMorphKind(&file) == kind, "the same file gives another kind the second time");
    }
};

} // namespace

OSTRUNE_FUZZ_TARGET(MorphKind)
