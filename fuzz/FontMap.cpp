// The font manager's "FM" map: the ids of the module's fonts.
#include "FontManager_KGL.h"
#include "FuzzMaps.h"
#include "PictureManager_KGL.h"

namespace {

struct FontMap : fuzz::ResourceMap<FontManager_KGL>
{
    struct Object
    {
        PictureManager_KGL pictures;
        FontManager_KGL manager{&pictures};
    };
    // Holders made by use (the module has no such fonts: nothing loads).
    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            for (std::uint32_t id = 7; id <= 14u * std::uint32_t(v); id += 7) {
                o.manager.get(id);
                o.manager.release(id);
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return ResourceMap::read(o.manager, s); }
    static void write(Object& o, Stream_GP& s) { ResourceMap::write(o.manager, s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(FontMap)
