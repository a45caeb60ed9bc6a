#include "Runtime/Core/Memory/Tlsf.h"
#include "Runtime/Core/Utilities/Align.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
const unsigned kAlignSizeLog2 = 3;
const size_t kAlignSize = size_t(1) << kAlignSizeLog2;
const unsigned kSlIndexCountLog2 = 5;
const unsigned kSlIndexCount = 1u << kSlIndexCountLog2;
const unsigned kFlIndexMax = 30;
const unsigned kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
// One class more than the block-size limit needs, so that a block of exactly 2^30 bytes (a pool at
// its largest) has a list of its own.
const unsigned kFlIndexCount = kFlIndexMax - kFlIndexShift + 2;
const size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

// The list and block steps are inlined into tlsf_malloc and tlsf_free: as calls they cost about as
// much as the steps themselves.
#define VOREL_TLSF_INLINE __attribute__((always_inline)) inline

const size_t kBlockFreeBit = 1;
const size_t kBlockPrevFreeBit = 2;
}

// A block header. prevPhysical lies in the last word of the previous block and is valid only while
// that block is free; the payload of a used block starts at nextFree.
struct TlsfBlock
{
    TlsfBlock* prevPhysical;
    size_t size;
    TlsfBlock* nextFree;
    TlsfBlock* prevFree;
};

struct TlsfPool
{
    TlsfBlock nullBlock;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    TlsfBlock* blocks[kFlIndexCount][kSlIndexCount];
};

namespace
{
const size_t kBlockHeaderOverhead = sizeof(size_t);
const size_t kBlockStartOffset = offsetof(TlsfBlock, size) + sizeof(size_t);
const size_t kBlockSizeMin = sizeof(TlsfBlock) - sizeof(TlsfBlock*);
const size_t kControlSize = AlignUp(sizeof(TlsfPool), kAlignSize);
const size_t kPoolOverhead = kControlSize + 2 * kBlockHeaderOverhead;

inline int TlsfHighBit(size_t value) { return 63 - __builtin_clzll(value); }
inline int TlsfLowBit(uint32_t value) { return __builtin_ctz(value); }

inline size_t BlockSize(const TlsfBlock* block) { return block->size & ~(kBlockFreeBit | kBlockPrevFreeBit); }
inline void BlockSetSize(TlsfBlock* block, size_t size)
{
    block->size = size | (block->size & (kBlockFreeBit | kBlockPrevFreeBit));
}
inline bool BlockIsLast(const TlsfBlock* block) { return BlockSize(block) == 0; }
inline bool BlockIsFree(const TlsfBlock* block) { return (block->size & kBlockFreeBit) != 0; }
inline void BlockSetFree(TlsfBlock* block) { block->size |= kBlockFreeBit; }
inline void BlockSetUsed(TlsfBlock* block) { block->size &= ~kBlockFreeBit; }
inline bool BlockIsPrevFree(const TlsfBlock* block) { return (block->size & kBlockPrevFreeBit) != 0; }
inline void BlockSetPrevFree(TlsfBlock* block) { block->size |= kBlockPrevFreeBit; }
inline void BlockSetPrevUsed(TlsfBlock* block) { block->size &= ~kBlockPrevFreeBit; }

inline TlsfBlock* BlockFromPayload(const void* payload)
{
    return reinterpret_cast<TlsfBlock*>(const_cast<char*>(static_cast<const char*>(payload)) - kBlockStartOffset);
}
inline void* BlockPayload(const TlsfBlock* block)
{
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + kBlockStartOffset;
}
inline TlsfBlock* OffsetToBlock(const void* at, ptrdiff_t offset)
{
    return reinterpret_cast<TlsfBlock*>(const_cast<char*>(static_cast<const char*>(at)) + offset);
}
inline TlsfBlock* BlockNext(const TlsfBlock* block)
{
    return OffsetToBlock(BlockPayload(block), static_cast<ptrdiff_t>(BlockSize(block) - kBlockHeaderOverhead));
}
inline TlsfBlock* BlockLinkNext(TlsfBlock* block)
{
    TlsfBlock* next = BlockNext(block);
    next->prevPhysical = block;
    return next;
}
inline void BlockMarkAsFree(TlsfBlock* block)
{
    TlsfBlock* next = BlockLinkNext(block);
    BlockSetPrevFree(next);
    BlockSetFree(block);
}
inline void BlockMarkAsUsed(TlsfBlock* block)
{
    BlockSetPrevUsed(BlockNext(block));
    BlockSetUsed(block);
}

// The payload size a request needs; 0 when it cannot be served.
inline size_t AdjustRequestSize(size_t size)
{
    if (size == 0 || size >= Tlsf::kMaxBlockSize)
        return 0;
    const size_t aligned = AlignUp(size, kAlignSize);
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

inline void MappingInsert(size_t size, int& fl, int& sl)
{
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = static_cast<int>(size / (kSmallBlockSize / kSlIndexCount));
    }
    else
    {
        const int high = TlsfHighBit(size);
        sl = static_cast<int>(size >> (high - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
        fl = high - (kFlIndexShift - 1);
    }
}

// Rounds the size up to the next list boundary, so that any block of the list found fits.
inline void MappingSearch(size_t size, int& fl, int& sl)
{
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (TlsfHighBit(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

VOREL_TLSF_INLINE TlsfBlock* SearchSuitableBlock(TlsfPool* pool, int& fl, int& sl)
{
    uint32_t slMap = pool->slBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        const uint32_t flMap = fl + 1 < 32 ? pool->flBitmap & (~0u << (fl + 1)) : 0;
        if (flMap == 0)
            return nullptr;
        fl = TlsfLowBit(flMap);
        slMap = pool->slBitmap[fl];
    }
    sl = TlsfLowBit(slMap);
    return pool->blocks[fl][sl];
}

VOREL_TLSF_INLINE void RemoveFreeBlock(TlsfPool* pool, TlsfBlock* block, int fl, int sl)
{
    TlsfBlock* prev = block->prevFree;
    TlsfBlock* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (pool->blocks[fl][sl] == block)
    {
        pool->blocks[fl][sl] = next;
        if (next == &pool->nullBlock)
        {
            pool->slBitmap[fl] &= ~(1u << sl);
            if (pool->slBitmap[fl] == 0)
                pool->flBitmap &= ~(1u << fl);
        }
    }
}

VOREL_TLSF_INLINE void InsertFreeBlock(TlsfPool* pool, TlsfBlock* block, int fl, int sl)
{
    TlsfBlock* current = pool->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &pool->nullBlock;
    current->prevFree = block;
    pool->blocks[fl][sl] = block;
    pool->flBitmap |= 1u << fl;
    pool->slBitmap[fl] |= 1u << sl;
}

VOREL_TLSF_INLINE void BlockRemove(TlsfPool* pool, TlsfBlock* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), fl, sl);
    RemoveFreeBlock(pool, block, fl, sl);
}

VOREL_TLSF_INLINE void BlockInsert(TlsfPool* pool, TlsfBlock* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), fl, sl);
    InsertFreeBlock(pool, block, fl, sl);
}

inline bool BlockCanSplit(const TlsfBlock* block, size_t size)
{
    return BlockSize(block) >= sizeof(TlsfBlock) + size;
}

VOREL_TLSF_INLINE TlsfBlock* BlockSplit(TlsfBlock* block, size_t size)
{
    TlsfBlock* remaining = OffsetToBlock(BlockPayload(block), static_cast<ptrdiff_t>(size - kBlockHeaderOverhead));
    const size_t remainingSize = BlockSize(block) - (size + kBlockHeaderOverhead);
    remaining->size = 0;
    BlockSetSize(remaining, remainingSize);
    BlockSetSize(block, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

VOREL_TLSF_INLINE TlsfBlock* BlockAbsorb(TlsfBlock* prev, TlsfBlock* block)
{
    prev->size += BlockSize(block) + kBlockHeaderOverhead;
    BlockLinkNext(prev);
    return prev;
}

VOREL_TLSF_INLINE TlsfBlock* BlockMergePrev(TlsfPool* pool, TlsfBlock* block)
{
    if (BlockIsPrevFree(block))
    {
        TlsfBlock* prev = block->prevPhysical;
        BlockRemove(pool, prev);
        block = BlockAbsorb(prev, block);
    }
    return block;
}

VOREL_TLSF_INLINE TlsfBlock* BlockMergeNext(TlsfPool* pool, TlsfBlock* block)
{
    TlsfBlock* next = BlockNext(block);
    if (BlockIsFree(next))
    {
        BlockRemove(pool, next);
        block = BlockAbsorb(block, next);
    }
    return block;
}

VOREL_TLSF_INLINE void BlockTrimFree(TlsfPool* pool, TlsfBlock* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        TlsfBlock* remaining = BlockSplit(block, size);
        BlockLinkNext(block);
        BlockSetPrevFree(remaining);
        BlockInsert(pool, remaining);
    }
}

VOREL_TLSF_INLINE void BlockTrimUsed(TlsfPool* pool, TlsfBlock* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        TlsfBlock* remaining = BlockSplit(block, size);
        BlockSetPrevUsed(remaining);
        remaining = BlockMergeNext(pool, remaining);
        BlockInsert(pool, remaining);
    }
}

VOREL_TLSF_INLINE TlsfBlock* BlockLocateFree(TlsfPool* pool, size_t size)
{
    int fl, sl;
    MappingSearch(size, fl, sl);
    if (fl >= static_cast<int>(kFlIndexCount))
        return nullptr;
    TlsfBlock* block = SearchSuitableBlock(pool, fl, sl);
    if (block != nullptr)
        RemoveFreeBlock(pool, block, fl, sl);
    return block;
}
}

namespace Tlsf
{
size_t PoolOverhead() { return kPoolOverhead; }
size_t MinPoolBytes() { return kPoolOverhead + kBlockSizeMin; }
size_t MaxPoolBytes() { return kPoolOverhead + kMaxBlockSize; }
}

TlsfPool* tlsf_create(void* region, size_t bytes)
{
    const size_t usable = (bytes & ~(kAlignSize - 1)) - (bytes >= kPoolOverhead ? kPoolOverhead : bytes);
    if (bytes < Tlsf::MinPoolBytes() || bytes > Tlsf::MaxPoolBytes() || usable < kBlockSizeMin)
    {
        std::printf("tlsf_create: Pool size must be between %zu and %zu bytes.\n", Tlsf::MinPoolBytes(),
                    Tlsf::MaxPoolBytes());
        return nullptr;
    }
    TlsfPool* pool = static_cast<TlsfPool*>(region);
    pool->nullBlock.prevPhysical = nullptr;
    pool->nullBlock.size = 0;
    pool->nullBlock.nextFree = &pool->nullBlock;
    pool->nullBlock.prevFree = &pool->nullBlock;
    pool->flBitmap = 0;
    for (unsigned fl = 0; fl < kFlIndexCount; ++fl)
    {
        pool->slBitmap[fl] = 0;
        for (unsigned sl = 0; sl < kSlIndexCount; ++sl)
            pool->blocks[fl][sl] = &pool->nullBlock;
    }

    // The first block's prevPhysical word lies just before the memory: it is never read, since
    // the first block's previous-free bit is clear.
    char* memory = static_cast<char*>(region) + kControlSize;
    TlsfBlock* block = OffsetToBlock(memory, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    block->size = 0;
    BlockSetSize(block, usable);
    BlockSetFree(block);
    BlockSetPrevUsed(block);
    BlockInsert(pool, block);

    TlsfBlock* sentinel = BlockLinkNext(block);
    sentinel->size = 0;
    BlockSetUsed(sentinel);
    BlockSetPrevFree(sentinel);
    return pool;
}

void* tlsf_malloc(TlsfPool* pool, size_t size)
{
    const size_t adjusted = AdjustRequestSize(size);
    if (adjusted == 0)
        return nullptr;
    TlsfBlock* block = BlockLocateFree(pool, adjusted);
    if (block == nullptr)
        return nullptr;
    BlockTrimFree(pool, block, adjusted);
    BlockMarkAsUsed(block);
    return BlockPayload(block);
}

void tlsf_free(TlsfPool* pool, void* payload)
{
    if (payload == nullptr)
        return;
    TlsfBlock* block = BlockFromPayload(payload);
    BlockMarkAsFree(block);
    block = BlockMergePrev(pool, block);
    block = BlockMergeNext(pool, block);
    BlockInsert(pool, block);
}

void* tlsf_realloc(TlsfPool* pool, void* payload, size_t size)
{
    if (payload != nullptr && size == 0)
    {
        tlsf_free(pool, payload);
        return nullptr;
    }
    if (payload == nullptr)
        return tlsf_malloc(pool, size);

    TlsfBlock* block = BlockFromPayload(payload);
    TlsfBlock* next = BlockNext(block);
    const size_t current = BlockSize(block);
    const size_t combined = current + BlockSize(next) + kBlockHeaderOverhead;
    const size_t adjusted = AdjustRequestSize(size);
    if (adjusted == 0)
        return nullptr;

    if (adjusted > current && (!BlockIsFree(next) || adjusted > combined))
    {
        void* moved = tlsf_malloc(pool, size);
        if (moved != nullptr)
        {
            std::memcpy(moved, payload, current < size ? current : size);
            tlsf_free(pool, payload);
        }
        return moved;
    }
    if (adjusted > current)
    {
        BlockMergeNext(pool, block);
        BlockMarkAsUsed(block);
    }
    BlockTrimUsed(pool, block, adjusted);
    return payload;
}

size_t tlsf_block_size(const void* payload)
{
    return payload ? BlockSize(BlockFromPayload(payload)) : 0;
}

int tlsf_check(TlsfPool* pool)
{
    int faults = 0;
    for (unsigned fl = 0; fl < kFlIndexCount; ++fl)
    {
        for (unsigned sl = 0; sl < kSlIndexCount; ++sl)
        {
            const bool flBit = (pool->flBitmap & (1u << fl)) != 0;
            const uint32_t slList = pool->slBitmap[fl];
            const bool slBit = (slList & (1u << sl)) != 0;
            TlsfBlock* block = pool->blocks[fl][sl];

            if (!flBit && slList != 0)
                ++faults;  // second-level bits without a first-level bit
            if (!slBit)
            {
                if (block != &pool->nullBlock)
                    ++faults;  // a list without its bitmap bit
                continue;
            }
            if (block == &pool->nullBlock)
                ++faults;  // a bitmap bit without a list
            for (; block != &pool->nullBlock; block = block->nextFree)
            {
                if (!BlockIsFree(block))
                    ++faults;
                if (BlockIsPrevFree(block))
                    ++faults;  // two free neighbours should have merged
                TlsfBlock* next = BlockNext(block);
                if (BlockIsFree(next))
                    ++faults;
                if (!BlockIsPrevFree(next))
                    ++faults;
                if (BlockSize(block) < kBlockSizeMin)
                    ++faults;
                int blockFl, blockSl;
                MappingInsert(BlockSize(block), blockFl, blockSl);
                if (blockFl != static_cast<int>(fl) || blockSl != static_cast<int>(sl))
                    ++faults;
            }
        }
    }

    // Physical order: every previous-free bit matches its neighbour, a free block's successor
    // links back to it, and no two free blocks touch.
    const char* memory = reinterpret_cast<const char*>(pool) + kControlSize;
    TlsfBlock* block = OffsetToBlock(memory, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    bool previousFree = false;
    while (!BlockIsLast(block))
    {
        if (BlockIsPrevFree(block) != previousFree)
            ++faults;
        if (BlockSize(block) < kBlockSizeMin)
            ++faults;
        TlsfBlock* next = BlockNext(block);
        if (BlockIsFree(block) && (previousFree || next->prevPhysical != block))
            ++faults;
        previousFree = BlockIsFree(block);
        block = next;
    }
    if (BlockIsPrevFree(block) != previousFree)
        ++faults;
    return -faults;
}

void tlsf_walk_pool(TlsfPool* pool, TlsfWalker walker, void* user)
{
    if (walker == nullptr)
        walker = tlsf_default_walker;
    const char* memory = reinterpret_cast<const char*>(pool) + kControlSize;
    TlsfBlock* block = OffsetToBlock(memory, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    while (block != nullptr && !BlockIsLast(block))
    {
        walker(BlockPayload(block), BlockSize(block), !BlockIsFree(block), user);
        block = BlockNext(block);
    }
}

void tlsf_default_walker(void* payload, size_t size, bool used, void* user)
{
    std::printf("\t%p %s size: %zx (%p)\n", payload, used ? "used" : "free", size,
                static_cast<void*>(BlockFromPayload(payload)));
}
