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
    // Holders made by use (the module has no such pictures: nothing loads),
    // with properties set as the map would give them.
    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            for (std::uint32_t k = 1; k <= 2u * std::uint32_t(v); ++k) {
                o.manager.get(k * 10);
                PictureHolder* h = o.manager.findHolder(k * 10);
                h->setFrameCount(k);
                h->setFramesSideBySide(k % 2 == 1);
                h->setTopBorder(static_cast<std::int32_t>(k));
                h->setRightBorder(-1);
                h->setAlpha(true);
                o.manager.release(k * 10);
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return ResourceMap::read(o.manager, s); }
    static void write(Object& o, Stream_GP& s) { ResourceMap::write(o.manager, s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(PictureMap)
