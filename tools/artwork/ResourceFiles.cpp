/*
 * Turns picture properties, font ids, fonts and forms into the bytes of resource files, and puts
 * such bytes on disk. The toolkit's own write() methods do the formatting: each encoder sets up
 * the object to be written, and written() runs its write() against a stream in memory and copies
 * out the result. The encoders keep no state between calls, and writeResource() takes finished
 * bytes without looking at their format.
 */
#include "ResourceFiles.h"

#include "Font_KGL.h"
#include "FontManager_KGL.h"
#include "Form_KGL.h"
#include "GDI/Picture_UIA.h"
#include "PictureManager_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <fstream>
#include <functional>
#include <stdexcept>

namespace artwork {

namespace {

// A failure comes as an exception, so a returned vector is a whole resource. The byte order is set
// before write runs, because numbers go out in the order the stream has at that moment.
Bytes written(const std::function<bool(Stream_GP&)>& write)
{
    MemoryStream_GP s;
    if (!s.create(Storage_GP::kModeReadWrite, 4096, 4096))
        throw std::runtime_error("no memory for a resource");
    s.setByteOrder(Stream_GP::kLittleEndian);
    if (!write(s))
        throw std::runtime_error("a resource could not be written");
    const auto* p = static_cast<const std::uint8_t*>(s.getMemoryStorage().getBuffer());
    // The position after the last write is the length of the data. The bytes are copied because
    // the storage belongs to s, which ends with this call.
    return Bytes(p, p + s.getMemoryStorage().tell());
}

// Managers that only hold entries: nothing is loaded, the map is written
// from the holders.
class MapOnlyPictureManager : public PictureManager_KGL
{
public:
    Picture_UIA* loadObject(PictureHolder&, std::uint32_t) override { return nullptr; }

protected:
    Stream_GP* openResource(std::uint32_t, const char*) override { return nullptr; }
};

class MapOnlyFontManager : public FontManager_KGL
{
public:
    MapOnlyFontManager() : FontManager_KGL(nullptr) {}
    Font_KGL* loadObject(FontHolder&, std::uint32_t) override { return nullptr; }

protected:
    Stream_GP* openResource(std::uint32_t, const char*) override { return nullptr; }
};

} // namespace

Bytes encodePictureMap(const std::vector<PictureEntry>& pictures)
{
    MapOnlyPictureManager map;
    for (const PictureEntry& e : pictures) {
        // get() is called for its side effect: it enters a holder for the id, which findHolder()
        // then hands back. It must come first, as h is used unchecked.
        map.get(e.id);
        PictureHolder* h = map.findHolder(e.id);
        // The entry only borrows its picture, which must not be null.
        const Picture_UIA& p = *e.picture;
        h->setAlpha(p.getAlpha());
        h->setFrameLayout(p.getFrameLayout());
        h->setFrameCount(p.getFrameCount());
        h->setTiledVertically((p.getTileFlags() & PictureProperties_UIA::tileVertical) != 0);
        h->setTiledHorizontally((p.getTileFlags() & PictureProperties_UIA::tileHorizontal) != 0);
        h->setTopBorder(p.getTopBorder());
        h->setBottomBorder(p.getBottomBorder());
        h->setLeftBorder(p.getLeftBorder());
        h->setRightBorder(p.getRightBorder());
    }
    return written([&](Stream_GP& s) { return map.write(s); });
}

Bytes encodeFontMap(const std::vector<std::uint32_t>& fontIds)
{
    MapOnlyFontManager map;
    for (std::uint32_t id : fontIds)
        map.get(id);
    return written([&](Stream_GP& s) { return map.write(s); });
}

Bytes encodeFont(std::uint32_t glyphPictureId, std::uint32_t altGlyphPictureId)
{
    Font_KGL font;
    font.setGlyphPictureId(glyphPictureId);
    font.setAltGlyphPictureId(altGlyphPictureId);
    return written([&](Stream_GP& s) { return font.write(s); });
}

Bytes encodeForm(Form_KGL& form)
{
    return written([&](Stream_GP& s) { return form.write(s); });
}

void writeResource(const std::filesystem::path& root, const std::string& type, std::uint32_t id,
                   const std::string& extension, const Bytes& data)
{
    const std::filesystem::path dir = root / type;
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (std::to_string(id) + "." + extension);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    // One check covers open, write and close: a stream that failed to open ignores the write and
    // stays failed, and close() flushes what is still buffered, so a full disk shows here at the
    // latest.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace artwork
