#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Form_KGL;
class Picture_UIA;

namespace artwork {

using Bytes = std::vector<std::uint8_t>;

// One picture map entry: the properties of the picture under id.
struct PictureEntry
{
    std::uint32_t id = 0;
    const Picture_UIA* picture = nullptr;
};

// The resource data, written through the toolkit's own writers.
Bytes encodePictureMap(const std::vector<PictureEntry>& pictures);
Bytes encodeFontMap(const std::vector<std::uint32_t>& fontIds);
Bytes encodeFont(std::uint32_t glyphPictureId, std::uint32_t altGlyphPictureId);
Bytes encodeForm(Form_KGL& form);

// resources/<type>/<id>.<extension> below root; throws when it cannot be
// written whole.
void writeResource(const std::filesystem::path& root, const std::string& type, std::uint32_t id,
                   const std::string& extension, const Bytes& data);

} // namespace artwork
