#include "Common/Region_GP.h"

#include "Allocators/RegularAllocator_GP_DA.h"
#include "Threading/CriticalSectionLock_GP.h"

#include <algorithm>
#include <new>

namespace {

// The node pool shared by every region, and the count of its users.
RegularAllocator_GP_DA nodePool;
int nodePoolUsers = 0;

constexpr std::int32_t kFirstPageNodes = 8192;

bool contains(const RegionRect_GP& outer, const RegionRect_GP& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool overlaps(const RegionRect_GP& a, const RegionRect_GP& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The first node after n's band (the next node with another top), or null.
const RegionNode_GP* bandEnd(const RegionNode_GP* n)
{
    const std::int32_t top = n->rect.top;
    for (n = n->next; n != nullptr && n->rect.top == top; n = n->next) {
    }
    return n;
}

} // namespace

Region_GP::Region_GP(const RegionRect_GP& rect)
{
    setRect(rect);
}

Region_GP::~Region_GP()
{
    freeNodes();
}

bool Region_GP::initPool()
{
    if (nodePoolUsers == 0 && !nodePool.init(sizeof(RegionNode_GP), kFirstPageNodes, 0, 0))
        return false;
    ++nodePoolUsers;
    return true;
}

void Region_GP::exitPool()
{
    if (nodePoolUsers == 0)
        return;
    if (--nodePoolUsers == 0)
        nodePool.release();
}

RegionNode_GP* Region_GP::allocNode()
{
    if (!nodePool.isInitialised())
        throw std::bad_alloc();
    CriticalSectionLock_GP hold(nodePool.lock());
    return new (nodePool.allocate(sizeof(RegionNode_GP))) RegionNode_GP();
}

void Region_GP::freeNode(RegionNode_GP* node)
{
    // Nodes of a pool that was released went with its pages.
    if (node == nullptr || !nodePool.isInitialised())
        return;
    CriticalSectionLock_GP hold(nodePool.lock());
    nodePool.free(node);
}

int Region_GP::getUsedNodeCount()
{
    if (!nodePool.isInitialised())
        return 0;
    CriticalSectionLock_GP hold(nodePool.lock());
    return nodePool.getUsedCount();
}

void Region_GP::freeNodes()
{
    RegionNode_GP* node = head;
    head = tail = nullptr;
    while (node != nullptr) {
        RegionNode_GP* next = node->next;
        freeNode(node);
        node = next;
    }
}

void Region_GP::append(const RegionRect_GP& rect)
{
    RegionNode_GP* node = allocNode();
    node->rect = rect;
    node->prev = tail;
    if (tail != nullptr)
        tail->next = node;
    else
        head = node;
    tail = node;
}

void Region_GP::clear()
{
    freeNodes();
    bounds = RegionRect_GP();
}

void Region_GP::setRect(const RegionRect_GP& rect)
{
    freeNodes();
    bounds = rect.isEmpty() ? RegionRect_GP() : rect;
}

void Region_GP::copyTo(Region_GP& dest) const
{
    if (&dest == this)
        return;
    if (isSimple()) {
        dest.setRect(bounds);
        return;
    }
    // The nodes dest lacks are taken first, so that a failing allocation
    // leaves dest as it was.
    int missing = 0;
    {
        const RegionNode_GP* d = dest.head;
        for (const RegionNode_GP* s = head; s != nullptr; s = s->next) {
            if (d != nullptr)
                d = d->next;
            else
                ++missing;
        }
    }
    RegionNode_GP* spare = nullptr;
    try {
        for (; missing > 0; --missing) {
            RegionNode_GP* node = allocNode();
            node->next = spare;
            spare = node;
        }
    } catch (...) {
        while (spare != nullptr) {
            RegionNode_GP* next = spare->next;
            freeNode(spare);
            spare = next;
        }
        throw;
    }
    // dest's nodes are reused in order, the spare ones appended at its tail.
    RegionNode_GP* d = dest.head;
    RegionNode_GP* last = nullptr;
    for (const RegionNode_GP* s = head; s != nullptr; s = s->next) {
        if (d == nullptr) {
            d = spare;
            spare = spare->next;
            d->prev = last;
            d->next = nullptr;
            if (last != nullptr)
                last->next = d;
            else
                dest.head = d;
        }
        d->rect = s->rect;
        last = d;
        d = d->next;
    }
    // The ones left over go back.
    last->next = nullptr;
    dest.tail = last;
    while (d != nullptr) {
        RegionNode_GP* next = d->next;
        freeNode(d);
        d = next;
    }
    dest.bounds = bounds;
}

void Region_GP::moveFrom(Region_GP& source)
{
    if (&source == this)
        return;
    freeNodes();
    if (!source.isSimple()) {
        head = source.head;
        tail = source.tail;
        bounds = source.bounds;
        source.head = source.tail = nullptr;
    } else {
        bounds = source.bounds.isEmpty() ? RegionRect_GP() : source.bounds;
        source.freeNodes();
    }
    source.bounds = RegionRect_GP();
}

void Region_GP::offset(std::int32_t dx, std::int32_t dy)
{
    if (isEmpty())
        return;
    bounds.left += dx;
    bounds.right += dx;
    bounds.top += dy;
    bounds.bottom += dy;
    for (RegionNode_GP* n = head; n != nullptr; n = n->next) {
        n->rect.left += dx;
        n->rect.right += dx;
        n->rect.top += dy;
        n->rect.bottom += dy;
    }
}

void Region_GP::recomputeBounds()
{
    if (head == nullptr) {
        if (bounds.isEmpty())
            bounds = RegionRect_GP();
        return;
    }
    bounds = head->rect;
    for (const RegionNode_GP* n = head->next; n != nullptr; n = n->next) {
        bounds.left = std::min(bounds.left, n->rect.left);
        bounds.top = std::min(bounds.top, n->rect.top);
        bounds.right = std::max(bounds.right, n->rect.right);
        bounds.bottom = std::max(bounds.bottom, n->rect.bottom);
    }
}

// ---------------------------------------------------------------------------
// The band walk
// ---------------------------------------------------------------------------

namespace {

// Appending to a region under construction, and merging its last band into
// the one before when they fit together.
struct BandSink
{
    Region_GP& dest;
    void (*appendRect)(Region_GP&, const RegionRect_GP&);

    void add(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        RegionRect_GP r;
        r.left = left;
        r.top = top;
        r.right = right;
        r.bottom = bottom;
        appendRect(dest, r);
    }

    // Every rectangle of the band [from, to) with its own left and right.
    void addBand(const RegionNode_GP* from, const RegionNode_GP* to, std::int32_t top, std::int32_t bottom)
    {
        for (const RegionNode_GP* n = from; n != to; n = n->next)
            add(n->rect.left, top, n->rect.right, bottom);
    }

    // The previous band [prevBand, curBand) and the current band [curBand,
    // end) merge when they touch vertically and have the same edges; the
    // current band's nodes then go back to the pool.
    RegionNode_GP* coalesce(RegionNode_GP* prevBand, RegionNode_GP* curBand)
    {
        if (prevBand->rect.bottom != curBand->rect.top)
            return curBand;
        RegionNode_GP* p = prevBand;
        RegionNode_GP* c = curBand;
        for (; p != curBand && c != nullptr; p = p->next, c = c->next) {
            if (p->rect.left != c->rect.left || p->rect.right != c->rect.right)
                return curBand;
        }
        if (p != curBand || c != nullptr)
            return curBand; // not the same number of rectangles
        const std::int32_t bottom = dest.tail->rect.bottom;
        for (p = prevBand; p != curBand; p = p->next)
            p->rect.bottom = bottom;
        dest.tail = curBand->prev;
        dest.tail->next = nullptr;
        while (curBand != nullptr) {
            RegionNode_GP* next = curBand->next;
            Region_GP::freeNode(curBand);
            curBand = next;
        }
        return prevBand;
    }
};

void intersectBands(BandSink& sink, const RegionNode_GP* r1, const RegionNode_GP* r1End, const RegionNode_GP* r2,
                    const RegionNode_GP* r2End, std::int32_t top, std::int32_t bottom)
{
    while (r1 != r1End && r2 != r2End) {
        const std::int32_t x1 = std::max(r1->rect.left, r2->rect.left);
        const std::int32_t x2 = std::min(r1->rect.right, r2->rect.right);
        if (x1 < x2)
            sink.add(x1, top, x2, bottom);
        const bool next1 = r1->rect.right == x2;
        const bool next2 = r2->rect.right == x2;
        if (next1)
            r1 = r1->next;
        if (next2)
            r2 = r2->next;
    }
}

void uniteBands(BandSink& sink, const RegionNode_GP* r1, const RegionNode_GP* r1End, const RegionNode_GP* r2,
                const RegionNode_GP* r2End, std::int32_t top, std::int32_t bottom)
{
    bool open = false;
    std::int32_t x1 = 0;
    std::int32_t x2 = 0;
    auto take = [&](const RegionRect_GP& r) {
        if (!open) {
            open = true;
            x1 = r.left;
            x2 = r.right;
        } else if (r.left > x2) {
            sink.add(x1, top, x2, bottom);
            x1 = r.left;
            x2 = r.right;
        } else {
            x2 = std::max(x2, r.right); // touching spans merge
        }
    };
    while (r1 != r1End || r2 != r2End) {
        if (r2 != r2End && (r1 == r1End || r2->rect.left <= r1->rect.left)) {
            take(r2->rect);
            r2 = r2->next;
        } else {
            take(r1->rect);
            r1 = r1->next;
        }
    }
    if (open)
        sink.add(x1, top, x2, bottom);
}

void subtractBands(BandSink& sink, const RegionNode_GP* r1, const RegionNode_GP* r1End, const RegionNode_GP* r2,
                   const RegionNode_GP* r2End, std::int32_t top, std::int32_t bottom)
{
    std::int32_t x1 = r1->rect.left;
    auto nextMinuend = [&] {
        r1 = r1->next;
        if (r1 != r1End)
            x1 = r1->rect.left;
    };
    while (r1 != r1End && r2 != r2End) {
        if (r2->rect.right <= x1) {
            r2 = r2->next; // wholly to the left: passed over
        } else if (r2->rect.left <= x1) {
            x1 = r2->rect.right; // covers the left part
            if (x1 >= r1->rect.right)
                nextMinuend();
            else
                r2 = r2->next;
        } else if (r2->rect.left < r1->rect.right) {
            sink.add(x1, top, r2->rect.left, bottom); // starts inside
            x1 = r2->rect.right;
            if (x1 >= r1->rect.right)
                nextMinuend();
            else
                r2 = r2->next;
        } else {
            if (r1->rect.right > x1) // starts to the right
                sink.add(x1, top, r1->rect.right, bottom);
            nextMinuend();
        }
    }
    while (r1 != r1End) {
        if (x1 < r1->rect.right)
            sink.add(x1, top, r1->rect.right, bottom);
        nextMinuend();
    }
}

} // namespace

void Region_GP::bandWalk(Region_GP& dest, const Region_GP& r1, const Region_GP& r2, BandOp op, bool keep1,
                         bool keep2)
{
    BandSink sink{dest, [](Region_GP& region, const RegionRect_GP& rect) { region.append(rect); }};

    // An operand without nodes takes part as a one-node list of its box.
    RegionNode_GP only1;
    RegionNode_GP only2;
    const RegionNode_GP* n1 = r1.head;
    const RegionNode_GP* n2 = r2.head;
    if (n1 == nullptr) {
        only1.rect = r1.bounds;
        n1 = &only1;
    }
    if (n2 == nullptr) {
        only2.rect = r2.bounds;
        n2 = &only2;
    }

    RegionNode_GP* prevBand = nullptr;
    // After each append: the new band is merged into the previous one when
    // they fit together.
    auto appended = [&](RegionNode_GP* oldTail) {
        RegionNode_GP* first = oldTail != nullptr ? oldTail->next : dest.head;
        if (first == nullptr)
            return; // nothing was appended
        prevBand = prevBand == nullptr ? first : sink.coalesce(prevBand, first);
    };

    std::int32_t ybot = std::min(n1->rect.top, n2->rect.top);
    while (n1 != nullptr && n2 != nullptr) {
        const RegionNode_GP* end1 = bandEnd(n1);
        const RegionNode_GP* end2 = bandEnd(n2);
        std::int32_t ytop;
        // The part of the band that starts higher, above the other band.
        if (n1->rect.top < n2->rect.top) {
            const std::int32_t top = std::max(n1->rect.top, ybot);
            const std::int32_t bottom = std::min(n1->rect.bottom, n2->rect.top);
            if (keep1 && top < bottom) {
                RegionNode_GP* oldTail = dest.tail;
                sink.addBand(n1, end1, top, bottom);
                appended(oldTail);
            }
            ytop = n2->rect.top;
        } else if (n2->rect.top < n1->rect.top) {
            const std::int32_t top = std::max(n2->rect.top, ybot);
            const std::int32_t bottom = std::min(n2->rect.bottom, n1->rect.top);
            if (keep2 && top < bottom) {
                RegionNode_GP* oldTail = dest.tail;
                sink.addBand(n2, end2, top, bottom);
                appended(oldTail);
            }
            ytop = n1->rect.top;
        } else {
            ytop = n1->rect.top;
        }
        // The rows both bands share.
        ybot = std::min(n1->rect.bottom, n2->rect.bottom);
        if (ybot > ytop) {
            RegionNode_GP* oldTail = dest.tail;
            switch (op) {
            case BandOp::Union: uniteBands(sink, n1, end1, n2, end2, ytop, ybot); break;
            case BandOp::Intersect: intersectBands(sink, n1, end1, n2, end2, ytop, ybot); break;
            case BandOp::Subtract: subtractBands(sink, n1, end1, n2, end2, ytop, ybot); break;
            }
            appended(oldTail);
        }
        if (n1->rect.bottom == ybot)
            n1 = end1;
        if (n2->rect.bottom == ybot)
            n2 = end2;
    }

    // What is left of one operand: the rest of its current band, then its
    // following bands unchanged.
    const RegionNode_GP* rest = nullptr;
    if (n1 != nullptr && keep1)
        rest = n1;
    else if (n2 != nullptr && keep2)
        rest = n2;
    if (rest != nullptr) {
        const RegionNode_GP* end = bandEnd(rest);
        const std::int32_t top = std::max(rest->rect.top, ybot);
        if (top < rest->rect.bottom) {
            RegionNode_GP* oldTail = dest.tail;
            sink.addBand(rest, end, top, rest->rect.bottom);
            appended(oldTail);
        }
        for (const RegionNode_GP* n = end; n != nullptr; n = n->next)
            dest.append(n->rect);
    }
}

// Every operation builds its result in a temporary region that dest then
// takes over, so dest may be one of the operands, and a failing node
// allocation leaves dest as it was (the temporary gives its nodes back).
void Region_GP::unite(Region_GP& dest, const Region_GP& a, const Region_GP& b)
{
    if (&a == &b || a.isEmpty()) {
        b.copyTo(dest);
        return;
    }
    if (b.isEmpty()) {
        a.copyTo(dest);
        return;
    }
    if (a.isSimple() && contains(a.bounds, b.bounds)) {
        a.copyTo(dest);
        return;
    }
    if (b.isSimple() && contains(b.bounds, a.bounds)) {
        b.copyTo(dest);
        return;
    }
    Region_GP result;
    bandWalk(result, a, b, BandOp::Union, true, true);
    result.recomputeBounds();
    dest.moveFrom(result);
}

void Region_GP::intersect(Region_GP& dest, const Region_GP& a, const Region_GP& b)
{
    if (a.isEmpty() || b.isEmpty() || !overlaps(a.bounds, b.bounds)) {
        dest.clear();
        return;
    }
    if (&a == &b) {
        a.copyTo(dest);
        return;
    }
    if (a.isSimple() && b.isSimple()) {
        RegionRect_GP r;
        r.left = std::max(a.bounds.left, b.bounds.left);
        r.top = std::max(a.bounds.top, b.bounds.top);
        r.right = std::min(a.bounds.right, b.bounds.right);
        r.bottom = std::min(a.bounds.bottom, b.bounds.bottom);
        dest.setRect(r);
        return;
    }
    if (a.isSimple() && contains(a.bounds, b.bounds)) {
        b.copyTo(dest);
        return;
    }
    if (b.isSimple() && contains(b.bounds, a.bounds)) {
        a.copyTo(dest);
        return;
    }
    Region_GP result;
    bandWalk(result, a, b, BandOp::Intersect, false, false);
    result.recomputeBounds();
    dest.moveFrom(result);
}

void Region_GP::subtract(Region_GP& dest, const Region_GP& a, const Region_GP& b)
{
    if (a.isEmpty() || b.isEmpty() || !overlaps(a.bounds, b.bounds)) {
        a.copyTo(dest);
        return;
    }
    Region_GP result;
    bandWalk(result, a, b, BandOp::Subtract, true, false);
    result.recomputeBounds();
    dest.moveFrom(result);
}

// ---------------------------------------------------------------------------

int Region_GP::testRect(const std::int32_t rect[4]) const
{
    RegionRect_GP r;
    r.left = rect[0];
    r.top = rect[1];
    r.right = rect[2];
    r.bottom = rect[3];
    return testRect(r);
}

int Region_GP::testRect(const RegionRect_GP& rect) const
{
    if (isEmpty() || rect.isEmpty() || !overlaps(bounds, rect))
        return kOutside;
    if (isSimple())
        return contains(bounds, rect) ? kInside : kPartly;

    // The bands are scanned top down. The rectangles of a band are as wide
    // as they can be (touching spans are merged), so the first one that
    // meets the rectangle without reaching its right edge leaves part of it
    // uncovered in that band.
    std::int32_t ry = rect.top;
    const std::int32_t rx = rect.left;
    bool partIn = false;
    bool partOut = false;
    for (const RegionNode_GP* n = head; n != nullptr; n = n->next) {
        const RegionRect_GP& box = n->rect;
        if (box.bottom <= ry)
            continue; // above the rows still to check
        if (box.top > ry) {
            partOut = true; // rows above this band are not covered
            if (partIn || box.top >= rect.bottom)
                break;
            ry = box.top;
        }
        if (box.right <= rx)
            continue; // left of the rectangle
        if (box.left > rx) {
            partOut = true; // columns left of this node are not covered
            if (partIn)
                break;
        }
        if (box.left < rect.right) {
            partIn = true;
            if (partOut)
                break;
        }
        if (box.right < rect.right)
            break; // the band leaves the rectangle's right part uncovered
        ry = box.bottom;
        if (ry >= rect.bottom)
            break;
    }
    if (!partIn)
        return kOutside;
    return ry >= rect.bottom ? kInside : kPartly;
}
