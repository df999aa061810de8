#pragma once

#include "Common/RegionNode_GP.h"
#include "Common/RegionRect_GP.h"

#include <cstdint>

// An area of the plane made of integer rectangles, kept as bands: the node
// list is sorted by top, then by left; a band is a run of nodes with the same
// top and bottom that do not overlap, and bands do not overlap vertically.
//
// A region with no node or exactly one node is simple: its bounds is the
// whole region (a simple region with empty bounds is the empty region). With
// two or more nodes the region is their union and bounds their bounding box.
// A single rectangle therefore carries no node at all.
//
// The fields are open for reading: the GUI walks the node list and the box.
// Nodes come from one shared pool (initPool/exitPool), locked per node.
// A region itself is not locked; it belongs to the thread that draws.
class Region_GP
{
public:
    Region_GP() = default;
    explicit Region_GP(const RegionRect_GP& rect);
    // Gives the nodes back to the pool.
    ~Region_GP();
    Region_GP(const Region_GP&) = delete;
    Region_GP& operator=(const Region_GP&) = delete;

    // The empty region: nodes freed, bounds zeroed.
    void clear();
    // The single rectangle (the empty region when the rectangle is empty).
    void setRect(const RegionRect_GP& rect);
    bool isSimple() const { return head == tail; }
    bool isEmpty() const { return isSimple() && bounds.isEmpty(); }

    // dest becomes a copy; nothing when dest is this region.
    void copyTo(Region_GP& dest) const;
    // This region takes the source's rectangles and box, the source is left
    // empty. Nothing when the source is this region.
    void moveFrom(Region_GP& source);

    // dest = a united with, intersected with, or minus b. dest may be a or
    // b. The pools throw std::bad_alloc when no node can be had; dest is then
    // left as it was.
    static void unite(Region_GP& dest, const Region_GP& a, const Region_GP& b);
    static void intersect(Region_GP& dest, const Region_GP& a, const Region_GP& b);
    static void subtract(Region_GP& dest, const Region_GP& a, const Region_GP& b);

    // Moves box and rectangles; nothing for the empty region.
    void offset(std::int32_t dx, std::int32_t dy);

    enum TestResult : int { kInside = 0, kOutside = 1, kPartly = 2 };
    // Whether the rectangle {left, top, right, bottom} lies wholly inside
    // the region (0), wholly outside (1, also when either is empty) or
    // partly inside (2).
    int testRect(const std::int32_t rect[4]) const;
    int testRect(const RegionRect_GP& rect) const;

    // The bounds after the node list changed: kept (or zeroed when empty)
    // without nodes, the one node's rectangle, or the box of all nodes.
    void recomputeBounds();

    // Counted start and stop of the shared node pool: the first init sets
    // it up, the last exit releases it.
    static bool initPool();
    static void exitPool();
    // Gives one unlinked node back to the pool.
    static void freeNode(RegionNode_GP* node);
    // Nodes handed out by the pool and not yet given back (0 without pool).
    static int getUsedNodeCount();

    RegionNode_GP* head = nullptr;
    RegionNode_GP* tail = nullptr;
    RegionRect_GP bounds;

private:
    enum class BandOp { Union, Intersect, Subtract };

    static RegionNode_GP* allocNode();
    void freeNodes();
    void append(const RegionRect_GP& rect);
    static void bandWalk(Region_GP& dest, const Region_GP& r1, const Region_GP& r2, BandOp op, bool keep1,
                         bool keep2);
};
