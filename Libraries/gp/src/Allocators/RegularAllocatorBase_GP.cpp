/*
 * Hands out fixed-size blocks from pages kept in two linked lists: one of all pages in creation
 * order, and one of the open pages, those that still have a free block. allocate takes a block
 * from the first open page, or makes a page when none is open, and a page that becomes full leaves
 * the open list. free finds the page through the word in front of the element, reopens it if it
 * was full and releases it once empty, unless it is the first. Under AddressSanitizer, memory not
 * handed out is poisoned, so each access to a block's prefix is preceded by an unpoison.
 */
#include "Allocators/RegularAllocatorBase_GP.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
#define POOL_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
#else
#define POOL_POISON(addr, size) ((void)(addr), (void)(size))
#define POOL_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

// The pool's out-of-memory exception carries the library's own text.
class PoolBadAlloc : public std::bad_alloc
{
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// Works for any non-zero multiple, not just powers of two: roundUp(36, 16) is 51 / 16 * 16 = 48.
constexpr std::size_t roundUp(std::size_t value, std::size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

unsigned char* alignUp(unsigned char* p, std::size_t alignment)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<unsigned char*>(roundUp(address, alignment));
}

} // namespace

// The page header sits at the start of the page's raw memory; the blocks
// follow it.
struct RegularAllocatorBase_GP::Page
{
    Page* previous;
    Page* next;
    Page* previousOpen;
    Page* nextOpen;
    // Null exactly when every block of the page is handed out; such a page is not in the open
    // list.
    void* firstFree;
    int32_t used;
    int32_t count;
    unsigned char* blocks;
    std::size_t bytes;
};

namespace {

std::size_t alignmentFor(uint32_t options)
{
    return (options & RegularAllocatorBase_GP::optionAlign32) ? 32 : alignof(std::max_align_t);
}

// The link word is padded to a full alignment unit, so an element placed right after the prefix is
// as aligned as its block.
std::size_t prefixFor(uint32_t options)
{
    return roundUp(sizeof(void*), alignmentFor(options));
}

} // namespace

uint32_t RegularAllocatorBase_GP::strideFor(uint32_t elementSize, uint32_t options)
{
    // With 8-byte pointers and 16-byte default alignment, a 20-byte element takes 16 + 20 = 36
    // bytes, rounded up to a stride of 48; with optionAlign32 it is 32 + 20 = 52, rounded up to
    // 64.
    const std::size_t bytes = std::max<std::size_t>(std::size_t(elementSize) + prefixFor(options), sizeof(void*));
    return static_cast<uint32_t>(roundUp(bytes, alignmentFor(options)));
}

bool RegularAllocatorBase_GP::init(uint32_t elementSize, int32_t firstPageBlocks, int32_t maxPageBytes,
                                   uint32_t options)
{
    if (initialised_)
        return true;
    elementSize_ = elementSize;
    options_ = options;
    alignment_ = alignmentFor(options);
    prefix_ = prefixFor(options);
    stride_ = strideFor(elementSize, options);
    pageHeaderSize_ = roundUp(sizeof(Page), alignof(std::max_align_t));
    const std::size_t maxBytes = maxPageBytes > 0 ? static_cast<std::size_t>(maxPageBytes) : 0x10000000u;
    // The bound covers blocks only, with the page header on top: 1000 bytes at stride 48 give 20
    // blocks. At least one block is allowed even when the stride exceeds the bound.
    maxPageBlocks_ = static_cast<int32_t>(std::max<std::size_t>(maxBytes / stride_, 1));
    nextPageBlocks_ = largestPageBlocks_ = std::max<int32_t>(firstPageBlocks, 1);
    totalBytes_ = 0;
    firstPage_ = lastPage_ = firstOpen_ = lastOpen_ = nullptr;
    makePage();
    initialised_ = true;
    return true;
}

RegularAllocatorBase_GP::Page* RegularAllocatorBase_GP::makePage()
{
    // The option refuses growth only once a first page exists, so allocate can still make that
    // page if an earlier attempt failed.
    if ((options_ & optionNoGrowth) && firstPage_)
        return nullptr;
    const int32_t count = nextPageBlocks_;
    // Page memory is aligned to max_align_t; a stricter block alignment needs
    // room to move the first block up.
    const std::size_t slack = alignment_ > alignof(std::max_align_t) ? alignment_ - alignof(std::max_align_t) : 0;
    const std::size_t bytes = pageHeaderSize_ + slack + static_cast<std::size_t>(count) * stride_;
    void* raw = allocatePage(bytes);
    if (!raw)
        return nullptr;

    auto* page = static_cast<Page*>(raw);
    unsigned char* const base = static_cast<unsigned char*>(raw);
    page->previous = page->next = page->previousOpen = page->nextOpen = nullptr;
    page->used = 0;
    page->count = count;
    page->bytes = bytes;
    page->blocks = alignUp(base + pageHeaderSize_, alignment_);

    // Thread the blocks in address order, each linking to the one before it,
    // so the list starts at the last block and a fresh page hands out its
    // highest address first.
    void* link = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        unsigned char* block = page->blocks + static_cast<std::size_t>(i) * stride_;
        *reinterpret_cast<void**>(block) = link;
        link = block;
    }
    page->firstFree = link;
    // Everything after the header is off limits until handed out.
    POOL_POISON(base + sizeof(Page), bytes - sizeof(Page));

    // Counts the header and alignment slack too; releasePage subtracts the same stored figure.
    totalBytes_ += bytes;
    page->previous = lastPage_;
    if (lastPage_)
        lastPage_->next = page;
    else
        firstPage_ = page;
    lastPage_ = page;
    appendOpen(page);

    largestPageBlocks_ = std::max(largestPageBlocks_, count);
    // Doubles the size for the next page up to the maximum: starting from 16 with a maximum of 64,
    // pages hold 16, 32, 64, 64 blocks.
    if (nextPageBlocks_ >= largestPageBlocks_)
        nextPageBlocks_ = std::min(nextPageBlocks_ * 2, maxPageBlocks_);
    return page;
}

void* RegularAllocatorBase_GP::allocate(uint32_t /*size*/)
{
    Page* page = firstOpen_;
    if (!page)
        page = makePage();
    if (!page)
        throw PoolBadAlloc();

    auto* block = static_cast<unsigned char*>(page->firstFree);
    POOL_UNPOISON(block, stride_);
    // The link has to be read before the next store, which puts the page pointer into the same
    // word.
    page->firstFree = *reinterpret_cast<void**>(block);
    *reinterpret_cast<Page**>(block) = page;
    ++page->used;
    if (!page->firstFree)
        unlinkOpen(page);
    // The caller sees only its element; the prefix and the padding stay fenced.
    POOL_POISON(block, prefix_);
    POOL_POISON(block + prefix_ + elementSize_, stride_ - prefix_ - elementSize_);
    return block + prefix_;
}

void RegularAllocatorBase_GP::free(void* p)
{
    if (!p)
        return;
    // p must be a pointer that allocate of this pool returned and that is still handed out,
    // because the page is found from the word in front of it.
    unsigned char* block = static_cast<unsigned char*>(p) - prefix_;
    POOL_UNPOISON(block, stride_);
    Page* page = *reinterpret_cast<Page**>(block);
    // Taken before the block is pushed, since afterwards firstFree is never null.
    const bool wasFull = page->firstFree == nullptr;
    *reinterpret_cast<void**>(block) = page->firstFree;
    page->firstFree = block;
    POOL_POISON(block, stride_);
    // Reopening comes before the empty test because a page with a single block goes from full to
    // empty in one call, and releasePage then unlinks it again.
    if (wasFull)
        appendOpen(page);
    if (--page->used == 0 && page != firstPage_) {
        // Saved because releasePage frees the header. If the page was of the largest size so far,
        // the next one repeats that size instead of doubling: after pages of 16 and 32, releasing
        // the 32 sets the next size back from 64 to 32.
        const int32_t count = page->count;
        releasePage(page);
        if (count >= largestPageBlocks_)
            nextPageBlocks_ = largestPageBlocks_;
    }
}

void RegularAllocatorBase_GP::releasePage(Page* page)
{
    unlinkOpen(page);
    if (page->previous)
        page->previous->next = page->next;
    else
        firstPage_ = page->next;
    if (page->next)
        page->next->previous = page->previous;
    else
        lastPage_ = page->previous;
    totalBytes_ -= page->bytes;
    // The whole page is unfenced before its memory leaves the pool; the byte count must be read
    // while the header still exists.
    POOL_UNPOISON(page, page->bytes);
    freePage(page);
}

void RegularAllocatorBase_GP::release()
{
    if (!initialised_)
        return;
    Page* page = firstPage_;
    while (page) {
        // Read first, as the header goes away with the page.
        Page* next = page->next;
        POOL_UNPOISON(page, page->bytes);
        freePage(page);
        page = next;
    }
    firstPage_ = lastPage_ = firstOpen_ = lastOpen_ = nullptr;
    totalBytes_ = 0;
    initialised_ = false;
}

void RegularAllocatorBase_GP::unlinkOpen(Page* page)
{
    // A page alone in the list has two null links, so only the comparison with firstOpen_ tells it
    // from an unlinked one.
    const bool linked = page->previousOpen || page->nextOpen || firstOpen_ == page;
    if (!linked)
        return;
    if (page->previousOpen)
        page->previousOpen->nextOpen = page->nextOpen;
    else
        firstOpen_ = page->nextOpen;
    if (page->nextOpen)
        page->nextOpen->previousOpen = page->previousOpen;
    else
        lastOpen_ = page->previousOpen;
    page->previousOpen = page->nextOpen = nullptr;
}

// The page must not be in the list already. Joining at the tail lets allocate use up the pages
// opened earlier first.
void RegularAllocatorBase_GP::appendOpen(Page* page)
{
    page->nextOpen = nullptr;
    page->previousOpen = lastOpen_;
    if (lastOpen_)
        lastOpen_->nextOpen = page;
    else
        firstOpen_ = page;
    lastOpen_ = page;
}

const RegularAllocatorBase_GP::Page* RegularAllocatorBase_GP::pageAt(int index) const
{
    const Page* page = firstPage_;
    for (int i = 0; page && i < index; ++i)
        page = page->next;
    // A negative index skips the loop and would yield the first page, hence the test; an index
    // past the end has already run to null.
    return index >= 0 ? page : nullptr;
}

int RegularAllocatorBase_GP::getPageCount() const
{
    int n = 0;
    for (const Page* page = firstPage_; page; page = page->next)
        ++n;
    return n;
}

int32_t RegularAllocatorBase_GP::getPageBlockCount(int pageIndex) const
{
    const Page* page = pageAt(pageIndex);
    return page ? page->count : 0;
}

int32_t RegularAllocatorBase_GP::getPageUsedCount(int pageIndex) const
{
    const Page* page = pageAt(pageIndex);
    return page ? page->used : 0;
}

int32_t RegularAllocatorBase_GP::getUsedCount() const
{
    int32_t n = 0;
    for (const Page* page = firstPage_; page; page = page->next)
        n += page->used;
    return n;
}
