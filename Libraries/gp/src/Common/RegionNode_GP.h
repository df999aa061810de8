#pragma once

#include "Common/RegionRect_GP.h"

// One rectangle of a region's node list. Nodes come from the region node
// pool and go back to it one by one (Region_GP::freeNode).
struct RegionNode_GP
{
    RegionNode_GP* prev = nullptr;
    RegionNode_GP* next = nullptr;
    RegionRect_GP rect;
};
