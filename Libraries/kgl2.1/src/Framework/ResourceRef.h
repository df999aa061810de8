#pragma once

#include <cstdint>

class Font_KGL;
class FontManager_KGL;
class Picture_UIA;
class PictureManager_KGL;

// A picture or a font held by id. The object is loaded from its manager when
// the owner attaches and handed back when the owner lets go; while loaded the
// reference holds one count in the manager, so objects shared by many
// controls stay loaded as long as one of them uses them.
//
// The flag of attach and setId is the owner's loading flag; the managers of
// this toolkit load the same way whatever it says.
template <class Object, class Manager>
class ResourceRef
{
public:
    ResourceRef() = default;
    explicit ResourceRef(std::uint32_t id) : id(id) {}
    // Does not release: a reference has no manager of its own, its owner
    // releases it while the manager is still there.
    virtual ~ResourceRef() = default;
    ResourceRef(const ResourceRef&) = delete;
    ResourceRef& operator=(const ResourceRef&) = delete;

    // Loads the object for a non-zero id when nothing is loaded yet: false
    // without a manager. True otherwise, also when the manager has no such
    // object (the reference is counted all the same and released later).
    bool attach(Manager* manager, bool /*flag*/)
    {
        if (id == 0 || loaded)
            return true;
        if (!manager)
            return false;
        object = manager->get(id);
        loaded = true;
        return true;
    }

    // Hands the loaded object back to the manager.
    void release(Manager* manager)
    {
        if (!manager || !loaded)
            return;
        manager->release(id);
        object = nullptr;
        loaded = false;
    }

    // A different id first hands the loaded object back (without a manager
    // only the id changes). Then, with a manager and nothing loaded, the
    // object of a non-zero id is loaded and the answer is true; false
    // otherwise.
    bool setId(std::uint32_t newId, Manager* manager, bool flag)
    {
        if (newId != id) {
            release(manager);
            id = newId;
        }
        if (manager && !loaded && id != 0)
            return attach(manager, flag);
        return false;
    }

    std::uint32_t getId() const { return id; }
    Object* get() const { return object; }
    // A count is held in the manager (the object itself may be missing).
    bool isLoaded() const { return loaded; }

private:
    std::uint32_t id = 0;
    Object* object = nullptr;
    // Set from the get to the release, also when the manager answered null:
    // every get is matched by exactly one release.
    bool loaded = false;
};

using PictureRef = ResourceRef<Picture_UIA, PictureManager_KGL>;
using FontRef = ResourceRef<Font_KGL, FontManager_KGL>;
