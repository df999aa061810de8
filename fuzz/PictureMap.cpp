// The picture manager's "PM" map: ids with their pictures' properties.
#include "FuzzMaps.h"
#include "PictureManager_KGL.h"

namespace {

struct PictureMap : fuzz::ResourceMap<PictureManager_KGL>
{
    struct Object
    {
        PictureManager_KGL manager;
    };
    static std::unique_ptr<Object> make() { return std::make_unique<Object>(); }
    // Holders made by use (the module has no such pictures: nothing loads),
    // with properties set as the map would give them.
    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        std::vector<std::unique_ptr<Object>> objects;
        for (std::uint32_t v = 0; v < 3; ++v) {
            auto o = make();
            for (std::uint32_t id = 1; id <= v * 2; ++id) {
                o->manager.get(id * 10);
                PictureHolder* h = o->manager.findHolder(id * 10);
                h->setFrameCount(id);
                h->setFramesSideBySide(id % 2 == 1);
                h->setTopBorder(static_cast<std::int32_t>(id));
                h->setRightBorder(-1);
                h->setAlpha(true);
                o->manager.release(id * 10);
            }
            objects.push_back(std::move(o));
        }
        return objects;
    }
    static bool read(Object& o, Stream_GP& s) { return ResourceMap::read(o.manager, s); }
    static void write(Object& o, Stream_GP& s) { ResourceMap::write(o.manager, s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(PictureMap)
