/*
 * Keeps one shared volume list, which rescan refills through listVolumes_ and volumeChanged
 * prunes, both under volumesLock. init has to run first, because the other methods test
 * initialised before they touch the lock and do nothing without it.
 */
#include "Files/VolumeManager_GP.h"

#include "Threading/CriticalSectionLock_GP.h"
#include "Threading/CriticalSection_GP_DA.h"

namespace {

bool initialised = false;
std::vector<VolumeInfo_GP> volumes;
CriticalSection_GP_DA volumesLock;

} // namespace

bool VolumeManager_GP::init()
{
    if (!initialised) {
        volumesLock.init();
        initialised = true;
    }
    rescan();
    return true;
}

bool VolumeManager_GP::rescan()
{
    if (!initialised)
        return false;
    CriticalSectionLock_GP hold(volumesLock);
    volumes.clear();
    listVolumes_(volumes);
    return !volumes.empty();
}

void VolumeManager_GP::volumeChanged(int event, const VolumeInfo_GP& volume)
{
    if (!initialised)
        return;
    CriticalSectionLock_GP hold(volumesLock);
    if (event == 0) {
        // rescan enters volumesLock again on this thread, so the lock must let its holder enter
        // twice.
        rescan();
    } else if (event == 1) {
        for (auto it = volumes.begin(); it != volumes.end(); ++it) {
            const bool same = volume.driveLetter != 0 ? it->driveLetter == volume.driveLetter : it->root == volume.root;
            if (same) {
                volumes.erase(it);
                break;
            }
        }
    }
}

void VolumeManager_GP::exit()
{
    if (!initialised)
        return;
    {
        // The inner block ends the hold before the lock itself is released.
        CriticalSectionLock_GP hold(volumesLock);
        std::vector<VolumeInfo_GP>().swap(volumes);
    }
    volumesLock.release();
    initialised = false;
}

std::vector<VolumeInfo_GP> VolumeManager_GP::getVolumes()
{
    if (!initialised)
        return {};
    CriticalSectionLock_GP hold(volumesLock);
    return volumes;
}
