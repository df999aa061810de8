/*
 * Checks set operations on regions made of rectangles. A region is either simple, with its one box
 * in bounds and no nodes, or a linked list of rectangles sorted into horizontal bands, with bounds
 * as their common box. Helpers turn a region into a rectangle list, text or a pixel bitmap, and
 * isWellFormed checks the structure itself. Tables pin exact results, and a random run compares
 * the same operations with plain per-pixel logic. The nodes come from a shared, counted pool that
 * must be opened with initPool before a region needs nodes.
 */
#include "Common/Region_GP.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Right and bottom are exclusive: R(0, 0, 10, 10) covers 10 by 10 pixels and R(5, 5, 5, 9) covers
// none.
RegionRect_GP R(int l, int t, int r, int b)
{
    RegionRect_GP rect;
    rect.left = l;
    rect.top = t;
    rect.right = r;
    rect.bottom = b;
    return rect;
}

// Lists just the nodes, so a simple region gives an empty list even when its box covers something;
// rectsOf handles that case.
std::vector<RegionRect_GP> nodesOf(const Region_GP& region)
{
    std::vector<RegionRect_GP> out;
    for (const RegionNode_GP* n = region.head; n != nullptr; n = n->next)
        out.push_back(n->rect);
    return out;
}

// The rectangles a region stands for: its nodes, or its box when simple.
std::vector<RegionRect_GP> rectsOf(const Region_GP& region)
{
    if (region.head == nullptr)
        return region.bounds.isEmpty() ? std::vector<RegionRect_GP>{} : std::vector<RegionRect_GP>{region.bounds};
    return nodesOf(region);
}

// Tests compare these texts instead of the rectangles, so a mismatch prints both lists and a
// different order counts as a difference.
std::string describe(const std::vector<RegionRect_GP>& rects)
{
    std::ostringstream s;
    for (const RegionRect_GP& r : rects)
        s << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ") ";
    return s.str();
}

// The structural rules of the banded form.
::testing::AssertionResult isWellFormed(const Region_GP& region)
{
    const std::vector<RegionRect_GP> nodes = nodesOf(region);
    const RegionNode_GP* prev = nullptr;
    for (const RegionNode_GP* n = region.head; n != nullptr; n = n->next) {
        if (n->prev != prev)
            return ::testing::AssertionFailure() << "broken prev link";
        prev = n;
    }
    // For a list without nodes prev is still null, so tail must be null as well.
    if (region.tail != prev)
        return ::testing::AssertionFailure() << "tail is not the last node";
    if (nodes.empty()) {
        // An empty region must have all-zero bounds. Bounds such as (5, 5, 5, 9) cover nothing
        // either but are rejected here.
        if (region.bounds.isEmpty() && !(region.bounds == RegionRect_GP()))
            return ::testing::AssertionFailure() << "empty region with non-zero bounds";
        return ::testing::AssertionSuccess();
    }
    RegionRect_GP box = nodes[0];
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const RegionRect_GP& r = nodes[i];
        if (r.isEmpty())
            return ::testing::AssertionFailure() << "empty node " << describe({r});
        // Grows to the common box of the nodes, which must equal bounds at the end.
        box = R(std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                std::max(box.bottom, r.bottom));
        if (i == 0)
            continue;
        // Nodes are sorted, so comparing each with the one before it is enough. An equal top means
        // both belong to the same band.
        const RegionRect_GP& p = nodes[i - 1];
        if (p.top == r.top) {
            if (p.bottom != r.bottom)
                return ::testing::AssertionFailure() << "band with two bottoms " << describe(nodes);
            // Spans in a band need a gap between them: 0..10 followed by 10..20 should have been
            // stored as 0..20.
            if (r.left <= p.right)
                return ::testing::AssertionFailure() << "overlapping or touching in a band " << describe(nodes);
        } else if (r.top < p.bottom) {
            return ::testing::AssertionFailure() << "bands out of order or overlapping " << describe(nodes);
        }
    }
    if (!(box == region.bounds))
        return ::testing::AssertionFailure() << "bounds are not the box of the nodes";
    // Coalescing: two bands that touch never have the same edges.
    std::size_t bandStart = 0;
    // SIZE_MAX marks that there is no earlier band to compare with yet.
    std::size_t prevStart = SIZE_MAX;
    // Runs one past the last node so that the last band is closed and compared too; the size test
    // comes first and guards the index.
    for (std::size_t i = 1; i <= nodes.size(); ++i) {
        if (i < nodes.size() && nodes[i].top == nodes[bandStart].top)
            continue;
        // Two bands are compared when the upper one ends where the lower one starts and both have
        // the same number of spans. (0, 0, 10, 10) above (0, 10, 10, 20) fails, since (0, 0, 10,
        // 20) says the same with one node.
        if (prevStart != SIZE_MAX && nodes[prevStart].bottom == nodes[bandStart].top &&
            bandStart - prevStart == i - bandStart) {
            bool same = true;
            for (std::size_t k = 0; k < i - bandStart; ++k)
                same = same && nodes[prevStart + k].left == nodes[bandStart + k].left &&
                       nodes[prevStart + k].right == nodes[bandStart + k].right;
            if (same)
                return ::testing::AssertionFailure() << "bands not coalesced " << describe(nodes);
        }
        // The band just closed becomes the upper one, and node i starts the next.
        prevStart = bandStart;
        bandStart = i;
    }
    return ::testing::AssertionSuccess();
}

class RegionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Region_GP::initPool());
        // Taken as a baseline, so that nodes in use before the test are not held against it.
        usedBefore = Region_GP::getUsedNodeCount();
    }
    // Regions local to a test body are destroyed before this runs, so a higher count than before
    // means that nodes were lost.
    void TearDown() override
    {
        // Every node went back to the pool.
        EXPECT_EQ(Region_GP::getUsedNodeCount(), usedBefore);
        Region_GP::exitPool();
    }
    // A region built as the union of the rectangles.
    static void build(Region_GP& region, const std::vector<RegionRect_GP>& rects)
    {
        region.clear();
        for (const RegionRect_GP& r : rects) {
            Region_GP one(r);
            // The region is operand and destination at once, so building relies on unite allowing
            // that. Touching or overlapping input is merged on the way.
            Region_GP::unite(region, region, one);
        }
    }
    int usedBefore = 0;
};

} // namespace

TEST_F(RegionTest, OperationTable)
{
    enum Op { Unite, Intersect, Subtract };
    // In "a hole" the edges at y = 2 and y = 8 cut the square into three bands, the middle one
    // with a span on each side of the gap. In "overlapping bands" the cuts are at 5 and 10, and
    // the middle band joins 0..10 and 5..15 into 0..15.
    const struct {
        const char* what;
        Op op;
        std::vector<RegionRect_GP> a, b;
        std::vector<RegionRect_GP> expected; // the rectangles, or the one box
        // True when the result needs no nodes, which covers a single box as well as an empty
        // region.
        bool simple;
    } cases[] = {
        {"touching spans merge", Unite, {R(0, 0, 10, 10)}, {R(10, 0, 20, 10)}, {R(0, 0, 20, 10)}, true},
        {"bands coalesce", Unite, {R(0, 0, 10, 10)}, {R(0, 10, 10, 20)}, {R(0, 0, 10, 20)}, true},
        {"a hole", Subtract, {R(0, 0, 10, 10)}, {R(2, 2, 8, 8)},
         {R(0, 0, 10, 2), R(0, 2, 2, 8), R(8, 2, 10, 8), R(0, 8, 10, 10)}, false},
        {"simple overlap", Intersect, {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)}, {R(5, 5, 10, 10)}, true},
        {"touching only", Intersect, {R(0, 0, 10, 10)}, {R(10, 0, 20, 10)}, {}, true},
        {"cut in half", Subtract, {R(0, 0, 10, 10)}, {R(5, 0, 10, 10)}, {R(0, 0, 5, 10)}, true},
        {"two in a band", Unite, {R(0, 0, 10, 10)}, {R(20, 0, 30, 10)}, {R(0, 0, 10, 10), R(20, 0, 30, 10)}, false},
        {"overlapping bands", Unite, {R(0, 0, 10, 10)}, {R(5, 5, 15, 15)},
         {R(0, 0, 10, 5), R(0, 5, 15, 10), R(5, 10, 15, 15)}, false},
        {"contained", Unite, {R(0, 0, 10, 10)}, {R(2, 2, 4, 4), R(6, 6, 8, 8)}, {R(0, 0, 10, 10)}, true},
        {"with empty", Unite, {}, {R(1, 2, 3, 4)}, {R(1, 2, 3, 4)}, true},
        {"minus everything", Subtract, {R(2, 2, 4, 4), R(6, 6, 8, 8)}, {R(0, 0, 10, 10)}, {}, true},
        {"minus nothing", Subtract, {R(0, 0, 10, 10)}, {}, {R(0, 0, 10, 10)}, true},
        {"two bands in one", Intersect, {R(0, 0, 10, 10), R(20, 0, 30, 10)}, {R(5, 2, 25, 4)},
         {R(5, 2, 10, 4), R(20, 2, 25, 4)}, false},
        {"disjoint", Intersect, {R(0, 0, 10, 10), R(20, 0, 30, 10)}, {R(12, 2, 18, 4)}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Region_GP a, b, dest;
        build(a, c.a);
        build(b, c.b);
        build(dest, {R(100, 100, 110, 110), R(120, 120, 130, 130)}); // nodes to replace
        switch (c.op) {
        case Unite: Region_GP::unite(dest, a, b); break;
        case Intersect: Region_GP::intersect(dest, a, b); break;
        case Subtract: Region_GP::subtract(dest, a, b); break;
        }
        EXPECT_TRUE(isWellFormed(dest));
        // The order matters here: bands from top to bottom, and within a band from left to right.
        EXPECT_EQ(describe(rectsOf(dest)), describe(c.expected));
        EXPECT_EQ(dest.isSimple(), c.simple);
        if (c.expected.empty()) {
            EXPECT_TRUE(dest.isEmpty());
        }
    }
}

TEST_F(RegionTest, TestRectTable)
{
    Region_GP half;
    Region_GP whole(R(0, 0, 10, 10));
    Region_GP right(R(5, 0, 10, 10));
    // Leaves the left half, x from 0 to 5.
    Region_GP::subtract(half, whole, right);
    Region_GP pair;
    build(pair, {R(0, 0, 10, 10), R(20, 0, 30, 10)});
    Region_GP hole;
    Region_GP::subtract(hole, whole, Region_GP(R(2, 2, 8, 8)));
    Region_GP empty;

    // A rectangle is judged by the covered area, not by the bounds: (3, 3, 7, 7) lies within the
    // bounds of hole but wholly in its gap, so it is outside. (0, 0, 2, 10) crosses all three
    // bands of hole and is still inside, because each band covers x from 0 to 2.
    const struct {
        const Region_GP* region;
        RegionRect_GP rect;
        int expected;
    } cases[] = {
        {&half, R(2, 2, 4, 4), Region_GP::kInside},
        {&half, R(4, 2, 6, 4), Region_GP::kPartly},
        {&half, R(6, 2, 8, 4), Region_GP::kOutside},
        {&pair, R(5, 2, 25, 4), Region_GP::kPartly},
        {&pair, R(22, 2, 28, 4), Region_GP::kInside},
        {&pair, R(12, 2, 18, 4), Region_GP::kOutside},
        {&hole, R(3, 3, 7, 7), Region_GP::kOutside},
        {&hole, R(0, 0, 10, 2), Region_GP::kInside},
        {&hole, R(0, 0, 10, 10), Region_GP::kPartly},
        {&hole, R(0, 0, 2, 10), Region_GP::kInside},
        {&hole, R(1, 1, 3, 3), Region_GP::kPartly},
        {&whole, R(3, 3, 3, 7), Region_GP::kOutside}, // an empty rectangle
        {&empty, R(0, 0, 1, 1), Region_GP::kOutside},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.region->testRect(c.rect), c.expected) << describe({c.rect});
        // The array form takes the same order, left, top, right, bottom, and must agree with the
        // rectangle form.
        const std::int32_t asArray[4] = {c.rect.left, c.rect.top, c.rect.right, c.rect.bottom};
        EXPECT_EQ(c.region->testRect(asArray), c.expected);
    }
}

TEST_F(RegionTest, CopyMoveAndOffset)
{
    Region_GP hole;
    Region_GP::subtract(hole, Region_GP(R(0, 0, 10, 10)), Region_GP(R(2, 2, 8, 8)));
    ASSERT_EQ(nodesOf(hole).size(), 4u);

    // Copies reuse the destination's nodes, whatever their number.
    for (const std::vector<RegionRect_GP>& before :
         {std::vector<RegionRect_GP>{}, {R(50, 0, 60, 5), R(70, 0, 80, 5)},
          {R(0, 50, 1, 51), R(3, 50, 4, 51), R(6, 50, 7, 51), R(9, 50, 10, 51), R(12, 50, 13, 51),
           R(15, 50, 16, 51)}}) {
        // The source has 4 nodes; the destinations start with 0, 2 and 6, so the copy has to add
        // nodes in some rounds and drop them in another.
        Region_GP copy;
        build(copy, before);
        hole.copyTo(copy);
        EXPECT_TRUE(isWellFormed(copy));
        EXPECT_EQ(describe(nodesOf(copy)), describe(nodesOf(hole)));
        Region_GP(R(1, 1, 2, 2)).copyTo(copy); // simple source: no nodes left
        EXPECT_EQ(copy.head, nullptr);
        EXPECT_TRUE(copy.bounds == R(1, 1, 2, 2));
    }
    // Copying a region onto itself must not clear the list it is reading from.
    hole.copyTo(hole);
    EXPECT_EQ(nodesOf(hole).size(), 4u);

    Region_GP moved;
    moved.moveFrom(hole);
    EXPECT_EQ(nodesOf(moved).size(), 4u);
    // The source of a move ends up as a proper empty region, without nodes and with zero bounds.
    EXPECT_TRUE(hole.isEmpty());
    EXPECT_EQ(hole.head, nullptr);
    EXPECT_TRUE(hole.bounds == RegionRect_GP());
    moved.moveFrom(moved); // nothing
    EXPECT_EQ(nodesOf(moved).size(), 4u);

    // Bounds and nodes shift together: the second node of the hole, (0, 2, 2, 8), becomes (5, -1,
    // 7, 5).
    moved.offset(5, -3);
    EXPECT_TRUE(moved.bounds == R(5, -3, 15, 7));
    EXPECT_TRUE(nodesOf(moved)[1] == R(5, -1, 7, 5));
    EXPECT_TRUE(isWellFormed(moved));

    Region_GP empty;
    // An empty region has to keep its zero bounds; shifted to (4, 4, 4, 4) they would break the
    // rule in isWellFormed.
    empty.offset(4, 4);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.bounds == RegionRect_GP());
    // The constructor replaces a rectangle that covers nothing with zero bounds.
    Region_GP emptyRect(R(5, 5, 5, 9));
    EXPECT_TRUE(emptyRect.isEmpty());
    EXPECT_TRUE(emptyRect.bounds == RegionRect_GP());
}

TEST_F(RegionTest, ExitPoolIsCounted)
{
    // SetUp has already opened the pool once, so the count is now two and the exit below brings it
    // back to one.
    ASSERT_TRUE(Region_GP::initPool()); // a second user
    Region_GP::exitPool();
    Region_GP a;
    build(a, {R(0, 0, 1, 1), R(5, 5, 6, 6)}); // the first user still has the pool
    // The two squares do not touch, so the region needs one node for each.
    EXPECT_EQ(Region_GP::getUsedNodeCount(), usedBefore + 2);
}

namespace {

// Side of the pixel grid. Random coordinates run from 0 to 24, where 24 serves as an exclusive
// edge.
constexpr int kSize = 24;

// A plain model of a region, one flag for each pixel, indexed by y and then x.
struct Bitmap
{
    bool px[kSize][kSize] = {};

    static Bitmap of(const Region_GP& region)
    {
        Bitmap b;
        for (const RegionRect_GP& r : rectsOf(region))
            b.fill(r, true);
        return b;
    }
    // Cuts the rectangle to the grid, so parts outside are dropped silently; an empty or inverted
    // rectangle changes nothing.
    void fill(const RegionRect_GP& r, bool on)
    {
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, kSize); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, kSize); ++x)
                px[y][x] = on;
    }
    bool operator==(const Bitmap& o) const
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (px[y][x] != o.px[y][x])
                    return false;
        return true;
    }
    // Unlike fill this does not cut to the grid, so a non-empty rectangle must lie within it.
    int test(const RegionRect_GP& r) const
    {
        int in = 0;
        int all = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                ++all;
                in += px[y][x] ? 1 : 0;
            }
        // The zero test comes first, so a rectangle without pixels, where in and all are both 0,
        // counts as outside.
        return in == 0 ? Region_GP::kOutside : in == all ? Region_GP::kInside : Region_GP::kPartly;
    }
};

} // namespace

TEST_F(RegionTest, RandomOperationsMatchABitmapOfPixels)
{
    // The fixed seed repeats the same sequence in each run, so a reported round and step can be
    // reproduced.
    std::mt19937 random(12345);
    auto coordinate = [&] { return static_cast<int>(random() % (kSize + 1)); };
    auto rect = [&] {
        // Separate declarators are evaluated from left to right, which keeps the order of the
        // draws fixed.
        int l = coordinate(), r = coordinate(), t = coordinate(), b = coordinate();
        if (random() % 8 != 0) { // now and then an empty one
            if (l > r)
                std::swap(l, r);
            if (t > b)
                std::swap(t, b);
        }
        return R(l, t, r, b);
    };

    for (int round = 0; round < 200; ++round) {
        // The region carries over through the 12 steps, so later operations work on shapes that
        // earlier ones produced.
        Region_GP region;
        Bitmap expected;
        for (int step = 0; step < 12; ++step) {
            // The other operand: a few rectangles united.
            Region_GP other;
            Bitmap otherBits;
            const int parts = 1 + static_cast<int>(random() % 4);
            for (int k = 0; k < parts; ++k) {
                const RegionRect_GP r = rect();
                Region_GP one(r);
                Region_GP::unite(other, other, one);
                if (!r.isEmpty())
                    otherBits.fill(r, true);
            }
            ASSERT_TRUE(isWellFormed(other));
            // The operand is checked before it is used, so a later mismatch points to the
            // operation under test.
            ASSERT_TRUE(Bitmap::of(other) == otherBits);

            const int op = static_cast<int>(random() % 3);
            const int alias = static_cast<int>(random() % 3); // dest separate, dest = a, dest = b
            Region_GP separate;
            Region_GP* dest = alias == 0 ? &separate : &region;
            // The order counts for subtract: with dest as b the result is other minus region, and
            // the bitmaps are swapped to match.
            const bool swapped = alias == 2; // dest is b: compute other op region
            const Region_GP& a = swapped ? other : region;
            const Region_GP& b = swapped ? region : other;
            const Bitmap& aBits = swapped ? otherBits : expected;
            const Bitmap& bBits = swapped ? expected : otherBits;
            Bitmap result;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const bool p = aBits.px[y][x], q = bBits.px[y][x];
                    // Op 0 is union, 1 is intersection, and 2 keeps the pixels of a that are not
                    // in b.
                    result.px[y][x] = op == 0 ? (p || q) : op == 1 ? (p && q) : (p && !q);
                }
            switch (op) {
            case 0: Region_GP::unite(*dest, a, b); break;
            case 1: Region_GP::intersect(*dest, a, b); break;
            default: Region_GP::subtract(*dest, a, b); break;
            }
            // With a separate destination the result still has to become the region for the next
            // step.
            if (dest != &region)
                region.moveFrom(*dest);
            expected = result;

            ASSERT_TRUE(isWellFormed(region)) << "round " << round << " step " << step;
            ASSERT_TRUE(Bitmap::of(region) == expected) << "round " << round << " step " << step << ": "
                                                         << describe(rectsOf(region));
            for (int probe = 0; probe < 8; ++probe) {
                const RegionRect_GP r = rect();
                // Inverted rectangles count as empty too, so the expected answer is fixed here
                // without asking the bitmap.
                const int want = r.isEmpty() ? Region_GP::kOutside : expected.test(r);
                ASSERT_EQ(region.testRect(r), want) << describe({r}) << " in " << describe(rectsOf(region));
            }
        }
        // Offsetting there and back changes nothing.
        region.offset(7, -5);
        // The bitmap is compared after the way back, since the shifted region may leave the grid
        // and fill would cut it.
        region.offset(-7, 5);
        ASSERT_TRUE(Bitmap::of(region) == expected);
    }
}

TEST_F(RegionTest, SelfOperations)
{
    Region_GP r;
    // Gives four nodes in three bands: 0..10 and 20..30 for y from 0 to 5, 0..30 down to 10, and
    // 5..25 down to 15.
    build(r, {R(0, 0, 10, 10), R(20, 0, 30, 10), R(5, 5, 25, 15)});
    const std::string before = describe(nodesOf(r));
    Region_GP::unite(r, r, r);
    EXPECT_EQ(describe(nodesOf(r)), before);
    Region_GP::intersect(r, r, r);
    EXPECT_EQ(describe(nodesOf(r)), before);
    // Both operands and the destination are the same object, so the nodes being read are also the
    // ones to be replaced.
    Region_GP::subtract(r, r, r);
    EXPECT_TRUE(r.isEmpty());
}
