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
// The count is held under the id it was taken for. An id changed without a
// manager (an item read from a stream while its owner is attached) leaves
// that count in place: the next release hands it back under its own id, and
// the next attach swaps it for the object of the new id. So every get is
// matched by exactly one release of the same id, in whatever order attach,
// setId and release come.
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

    // Loads the object for a non-zero id when it is not loaded yet: false
    // without a manager. A count still held for an earlier id goes back
    // first (false without a manager: it cannot). True otherwise, also when
    // the manager has no such object (the reference is counted all the same
    // and released later).
    bool attach(Manager* manager, bool /*flag*/)
    {
        if (isLoaded())
            return true;
        if (!manager)
            return id == 0 && !loaded;
        release(manager);
        if (id == 0)
            return true;
        object = manager->get(id);
        heldId = id;
        loaded = true;
        return true;
    }

    // Hands the count back to the manager, under the id it was taken for.
    void release(Manager* manager)
    {
        if (!manager || !loaded)
            return;
        manager->release(heldId);
        object = nullptr;
        heldId = 0;
        loaded = false;
    }

    // A different id first hands the loaded object back (without a manager
    // only the id changes). Then, with a manager and the object of the id
    // not loaded, a count left from an earlier id goes back and the object
    // of a non-zero id is loaded: the answer is true. False otherwise.
    bool setId(std::uint32_t newId, Manager* manager, bool flag)
    {
        if (newId != id) {
            release(manager);
            id = newId;
        }
        if (!manager || isLoaded())
            return false;
        release(manager);
        return id != 0 && attach(manager, flag);
    }

    std::uint32_t getId() const { return id; }
    // The object of the current id; null while it is not loaded (also while
    // the count of an earlier id waits to be handed back).
    Object* get() const { return isLoaded() ? object : nullptr; }
    // A count of the current id is held in the manager (the object itself
    // may be missing).
    bool isLoaded() const { return loaded && heldId == id; }

private:
    std::uint32_t id = 0;
    Object* object = nullptr;
    // Set from the get to the release, also when the manager answered null:
    // every get is matched by exactly one release, of heldId.
    bool loaded = false;
    std::uint32_t heldId = 0;
};

using PictureRef = ResourceRef<Picture_UIA, PictureManager_KGL>;
using FontRef = ResourceRef<Font_KGL, FontManager_KGL>;
