// Generates the library's artwork: every picture (TGA), the picture map,
// the twelve picture fonts with their glyph strips and font map, and every
// form from its text description. The output is the same on every run for
// the same sources and fonts.
//
//   ostrune-artwork <output folder> <form descriptions folder> <font folder>

#include "FormDescription.h"
#include "Form_KGL.h"
#include "GDI/Picture_UIA.h"
#include "GlyphStrips.h"
#include "PanelBackground.h"
#include "Pictures.h"
#include "ResourceFiles.h"
#include "TgaFile.h"

#include "Common/Region_GP.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace artwork;

namespace {

// The resource types written; each is emptied first so that nothing of an
// earlier run is left over.
const char* const resourceTypes[] = {"PICTURE", "PM", "FM", "FNT", "FRM"};

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void run(const fs::path& out, const fs::path& forms, const fs::path& fonts)
{
    for (const char* type : resourceTypes)
        fs::remove_all(out / type);

    const DrawContext context{fonts.string()};
    std::map<std::uint32_t, std::unique_ptr<Picture_UIA>> pictures;
    const auto keep = [&](std::uint32_t id, std::unique_ptr<Picture_UIA> picture) {
        if (!pictures.emplace(id, std::move(picture)).second)
            throw std::runtime_error("picture id " + std::to_string(id) + " is drawn twice");
    };
    for (const PictureSpec& spec : pictureSpecs())
        keep(spec.id, renderPicture(spec, context));

    // The forms first: a panel's own background is a picture of its form.
    std::vector<fs::path> descriptions;
    for (const fs::directory_entry& e : fs::directory_iterator(forms))
        if (e.is_regular_file() && e.path().extension() == ".form")
            descriptions.push_back(e.path());
    std::sort(descriptions.begin(), descriptions.end());
    std::set<std::int32_t> formIds;
    std::vector<FormDescription> parsed;
    for (const fs::path& file : descriptions) {
        FormDescription d = parseFormDescription(readText(file), file.filename().string());
        if (!formIds.insert(d.id).second)
            throw std::runtime_error(file.filename().string() + ": form " + std::to_string(d.id) +
                                     " is described twice");
        if (d.panelPicture)
            keep(d.panelPicture, renderPanelBackground(d, context));
        parsed.push_back(std::move(d));
    }

    std::vector<std::uint32_t> fontIds;
    for (const FontSpec& font : fontSpecs()) {
        const std::string file = (fonts / font.file).string();
        keep(glyphPictureId(font), renderGlyphStrip(file, font.pixelSize, font.colour));
        if (font.altColour)
            keep(altGlyphPictureId(font), renderGlyphStrip(file, font.pixelSize, font.altColour));
        writeResource(out, "FNT", font.id, "fnt", encodeFont(glyphPictureId(font), altGlyphPictureId(font)));
        fontIds.push_back(font.id);
    }

    std::vector<PictureEntry> entries;
    for (const auto& [id, picture] : pictures) {
        writeResource(out, "PICTURE", id, "tga", encodeTga(*picture));
        entries.push_back({id, picture.get()});
    }
    writeResource(out, "PM", 1, "pm", encodePictureMap(entries));
    writeResource(out, "FM", 1, "fm", encodeFontMap(fontIds));
    for (FormDescription& d : parsed)
        writeResource(out, "FRM", static_cast<std::uint32_t>(d.id), "frm", encodeForm(*d.form));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> <form descriptions folder> <font folder>\n", argv[0]);
        return 2;
    }
    // Forms keep their update area as a region.
    Region_GP::initPool();
    int status = 0;
    try {
        run(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrune-artwork: %s\n", e.what());
        status = 1;
    }
    Region_GP::exitPool();
    return status;
}
