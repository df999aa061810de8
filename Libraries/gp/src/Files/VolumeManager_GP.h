#pragma once

#include "Files/VolumeInfo_GP.h"

#include <vector>

// The process-wide list of the machine's volumes, built at start-up. The
// window layer may report arrivals and removals; this platform has no such
// events, so the list normally stays as built. The list is changed and read
// only under its lock.
class VolumeManager_GP
{
public:
    VolumeManager_GP() = delete;

    // On the first call makes the lock; then builds the list. True.
    static bool init();
    // Rebuilds the list; true when it holds at least one volume. False
    // before init.
    static bool rescan();
    // Nothing before init. Event 0 (arrival) rebuilds the list; event 1
    // (removal) drops the entry of that volume (its drive letter, or its
    // root when it has no letter).
    static void volumeChanged(int event, const VolumeInfo_GP& volume);
    // Only when initialised: frees the list and the lock.
    static void exit();

    // A copy of the list, in the order the system gave the volumes; empty
    // before init.
    static std::vector<VolumeInfo_GP> getVolumes();

private:
    // The operating-system side (VolumeManager_GP_POSIX.cpp).
    static void listVolumes_(std::vector<VolumeInfo_GP>& out);
};
