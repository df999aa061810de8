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
    static std::unique_ptr<Object> make() { return std::make_unique<Object>(); }
    // Holders made by use (the module has no such fonts: nothing loads).
    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        std::vector<std::unique_ptr<Object>> objects;
        for (std::uint32_t v = 0; v < 3; ++v) {
            auto o = make();
            for (std::uint32_t id = 1; id <= v * 2; ++id) {
                o->manager.get(id * 7);
                o->manager.release(id * 7);
            }
            objects.push_back(std::move(o));
        }
        return objects;
    }
    static bool read(Object& o, Stream_GP& s) { return ResourceMap::read(o.manager, s); }
    static void write(Object& o, Stream_GP& s) { ResourceMap::write(o.manager, s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(FontMap)
