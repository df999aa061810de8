#pragma once

#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

#include <cstdint>
#include <map>
#include <memory>

// The common base of the picture and font managers: one holder per id, read
// from a map resource ("PM", "FM") or made on first use; the object behind a
// holder is loaded on the first get and deleted when its last reference is
// released, so that many controls share one object.
//
// Map format (in the stream's byte order): u32 version (3 when written; an
// older map is accepted without reading further), i32 count, then per entry
// u32 id and the holder's record, ids ascending when written.
//
// A Holder offers: Object* object; std::uint32_t refCount; attach(Object*),
// deleteObject(), readRecord(Stream_GP&), writeRecord(Stream_GP&).
template <class Object, class Holder>
class ResourceMapManager_KGL
{
public:
    static constexpr std::uint32_t mapVersion = 3;

    ResourceMapManager_KGL() = default;
    // Deletes every holder, loaded or not, so that holders made by get before
    // any map was loaded do not leak.
    virtual ~ResourceMapManager_KGL() { deleteHolders(); }
    ResourceMapManager_KGL(const ResourceMapManager_KGL&) = delete;
    ResourceMapManager_KGL& operator=(const ResourceMapManager_KGL&) = delete;

    // Map id 0 means no map and counts as loaded.
    virtual bool load(std::uint32_t mapId)
    {
        if (mapId == 0)
        {
            loaded = true;
            return true;
        }
        std::unique_ptr<Stream_GP> stream(openResource(mapId, mapResourceType()));
        loaded = stream && read(*stream);
        return loaded;
    }

    virtual void clear()
    {
        if (!loaded)
            return;
        deleteHolders();
        loaded = false;
    }

    virtual Object* get(std::uint32_t id)
    {
        Holder* holder = findHolder(id);
        if (!holder)
        {
            holder = createHolder();
            if (!holder)
                return nullptr;
            holders[id] = holder;
        }
        if (!holder->object)
        {
            if (Object* object = loadObject(*holder, id))
                holder->attach(object);
        }
        // Counted even when nothing could be loaded: every get is matched by
        // one release.
        ++holder->refCount;
        return holder->object;
    }

    virtual bool release(std::uint32_t id)
    {
        Holder* holder = findHolder(id);
        if (!holder)
            return true;
        if (holder->refCount > 0)
            --holder->refCount;
        if (holder->refCount == 0)
            holder->deleteObject();
        return holder->refCount == 0;
    }

    // A damaged map (a failing record) drops every holder read; the answer
    // is true either way. Holders whose objects are in use (made by get
    // before any map was loaded) are kept, so that no control is left
    // holding a deleted object.
    virtual bool read(Stream_GP& stream)
    {
        const std::uint32_t version = stream.readUInt32();
        if (good(stream) && version >= mapVersion)
        {
            const std::int32_t count = stream.readInt32();
            clear();
            for (std::int32_t i = 0; i < count && good(stream); ++i)
            {
                const std::uint32_t id = stream.readUInt32();
                Holder* holder = good(stream) ? findOrCreateHolder(id) : nullptr;
                if (!holder || !holder->readRecord(stream))
                {
                    dropUnusedHolders();
                    break;
                }
            }
        }
        loaded = true;
        return true;
    }

    virtual bool write(Stream_GP& stream)
    {
        stream.writeUInt32(mapVersion);
        stream.writeInt32(static_cast<std::int32_t>(holders.size()));
        for (auto& [id, holder] : holders)
        {
            stream.writeUInt32(id);
            holder->writeRecord(stream);
        }
        return good(stream);
    }

    virtual Holder* createHolder() = 0;
    virtual Object* loadObject(Holder& holder, std::uint32_t id) = 0;
    virtual const char* mapResourceType() const = 0;

    bool isLoaded() const { return loaded; }
    std::size_t getHolderCount() const { return holders.size(); }
    Holder* findHolder(std::uint32_t id) const
    {
        auto it = holders.find(id);
        return it == holders.end() ? nullptr : it->second;
    }

protected:
    // A stream over the module's resource (byte order 1) or null; the caller
    // deletes it.
    virtual Stream_GP* openResource(std::uint32_t id, const char* type) = 0;

    static bool good(const Stream_GP& stream)
    {
        const Storage_GP* storage = stream.getStorage();
        if (!storage)
            return false;
        const std::uint32_t state = storage->getState();
        return state != Storage_GP::kStateClosed && state != Storage_GP::kStateError;
    }

private:
    Holder* findOrCreateHolder(std::uint32_t id)
    {
        if (Holder* holder = findHolder(id))
            return holder;
        Holder* holder = createHolder();
        if (holder)
            holders[id] = holder;
        return holder;
    }

    void dropUnusedHolders()
    {
        for (auto it = holders.begin(); it != holders.end();)
        {
            if (it->second->object || it->second->refCount > 0)
            {
                ++it;
                continue;
            }
            delete it->second;
            it = holders.erase(it);
        }
    }

    void deleteHolders()
    {
        for (auto& entry : holders)
            delete entry.second;
        holders.clear();
    }

    bool loaded = false;
    std::map<std::uint32_t, Holder*> holders;
};
