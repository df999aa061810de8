#pragma once

#include <cstddef>
#include <cstdint>

// A pool of equal-sized blocks handed out from pages that grow geometrically.
//
// Every block carries a one-word prefix: while the block is handed out it
// points to the block's page, while it is free it links to the next free
// block of that page. Blocks are aligned to alignof(std::max_align_t), or to
// 32 bytes with optionAlign32.
//
// A fresh page hands out its highest block first. The first page is never
// given back, so a pool that empties does not thrash; any other page is
// released as soon as its last block comes back.
//
// The pool takes no lock of its own: users that share it hold a lock around
// allocate and free (RegularAllocator_GP_DA carries one for them).
class RegularAllocatorBase_GP
{
public:
    enum Options : uint32_t
    {
        optionNoGrowth = 1u,  // never grow beyond the first page
        optionAlign32 = 4u,   // 32-byte aligned blocks
    };

    constexpr RegularAllocatorBase_GP() noexcept {}
    // Derived classes release the pool in their own destructors (the page
    // operations are theirs).
    virtual ~RegularAllocatorBase_GP() = default;
    RegularAllocatorBase_GP(const RegularAllocatorBase_GP&) = delete;
    RegularAllocatorBase_GP& operator=(const RegularAllocatorBase_GP&) = delete;

    // Sets the pool up and makes the first page; nothing when set up already.
    // maxPageBytes of 0 or less means no practical bound. True.
    bool init(uint32_t elementSize, int32_t firstPageBlocks, int32_t maxPageBytes, uint32_t options);

    // A block of the pool's element size (the size asked for is not looked
    // at). Throws std::bad_alloc ("bad allocation") when no page can be made;
    // the pool stays usable.
    void* allocate(uint32_t size);

    // Gives a block back; null does nothing.
    void free(void* p);

    // Gives every page back; blocks still handed out become invalid.
    void release();

    bool isInitialised() const { return initialised_; }

    // The distance between blocks that init gives a pool of this element
    // size and these options, so that a page bound can be set as a block
    // count times the real block size.
    static uint32_t strideFor(uint32_t elementSize, uint32_t options);

    uint32_t getElementSize() const { return elementSize_; }
    uint32_t getStride() const { return stride_; }
    int32_t getNextPageBlocks() const { return nextPageBlocks_; }
    int32_t getLargestPageBlocks() const { return largestPageBlocks_; }
    int32_t getMaxPageBlocks() const { return maxPageBlocks_; }
    std::size_t getTotalBytes() const { return totalBytes_; }
    // Pages in creation order; index 0 is the first page.
    int getPageCount() const;
    int32_t getPageBlockCount(int pageIndex) const;
    int32_t getPageUsedCount(int pageIndex) const;
    // Blocks handed out over all pages.
    int32_t getUsedCount() const;

protected:
    // Raw page memory, aligned to at least alignof(std::max_align_t); null
    // when none can be had.
    virtual void* allocatePage(std::size_t bytes) = 0;
    virtual void freePage(void* page) = 0;

private:
    struct Page;

    Page* makePage();
    void releasePage(Page* page);
    void unlinkOpen(Page* page);
    void appendOpen(Page* page);
    const Page* pageAt(int index) const;

    uint32_t elementSize_ = 0;
    uint32_t stride_ = 0;
    int32_t nextPageBlocks_ = 0;
    int32_t largestPageBlocks_ = 0;
    int32_t maxPageBlocks_ = 0;
    std::size_t totalBytes_ = 0;
    std::size_t pageHeaderSize_ = 0;
    std::size_t prefix_ = 0;
    std::size_t alignment_ = 0;
    uint32_t options_ = 0;
    bool initialised_ = false;
    Page* firstPage_ = nullptr;
    Page* lastPage_ = nullptr;
    Page* firstOpen_ = nullptr;
    Page* lastOpen_ = nullptr;
};
