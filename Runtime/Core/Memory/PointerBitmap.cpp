#include "Runtime/Core/Memory/PointerBitmap.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

// Tables come zero-filled from the low-level allocator; an all-zero atomic is a valid null or 0.
static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t), "atomic words are plain words");

namespace
{
std::atomic<uint32_t> g_NextPointerBitmapSerial{1};
}

thread_local PointerBitmap::LeafCacheEntry PointerBitmap::t_LeafCache[PointerBitmap::kLeafCacheSlots]
    __attribute__((tls_model("initial-exec")));

PointerBitmap::PointerBitmap() : m_Root(nullptr), m_TableBytes(0)
{
    const uint32_t serial = g_NextPointerBitmapSerial.fetch_add(1, std::memory_order_relaxed);
    m_CacheTag = uint64_t(serial) << 32;
    m_CacheSlot = serial % kLeafCacheSlots;
}

PointerBitmap::~PointerBitmap()
{
    std::atomic<Level2*>* root = m_Root.load(std::memory_order_relaxed);
    if (root == nullptr)
        return;
    for (size_t i = 0; i < (size_t(1) << kRootBits); ++i)
    {
        Level2* level2 = root[i].load(std::memory_order_relaxed);
        if (level2 == nullptr)
            continue;
        for (std::atomic<Level3*>& slot : level2->tables)
        {
            Level3* level3 = slot.load(std::memory_order_relaxed);
            if (level3 == nullptr)
                continue;
            for (std::atomic<Leaf*>& leaf : level3->leaves)
                LowLevelAllocator::Free(leaf.load(std::memory_order_relaxed));
            LowLevelAllocator::Free(level3);
        }
        LowLevelAllocator::Free(level2);
    }
    LowLevelAllocator::Free(root);
}

PointerBitmap::Leaf* PointerBitmap::WalkToLeaf(uintptr_t address) const
{
    const std::atomic<Level2*>* root = m_Root.load(std::memory_order_acquire);
    if (root == nullptr)
        return nullptr;
    Level2* level2 = root[Index(address, kRootShift, kRootBits)].load(std::memory_order_acquire);
    if (level2 == nullptr)
        return nullptr;
    Level3* level3 = level2->tables[Index(address, kLevel2Shift, kLevel2Bits)].load(std::memory_order_acquire);
    if (level3 == nullptr)
        return nullptr;
    return level3->leaves[Index(address, kLevel3Shift, kLevel3Bits)].load(std::memory_order_acquire);
}

template<class Table>
Table* PointerBitmap::FindOrCreate(std::atomic<Table*>& slot)
{
    Table* table = slot.load(std::memory_order_acquire);
    if (table != nullptr)
        return table;
    Table* created = static_cast<Table*>(LowLevelAllocator::Calloc(1, sizeof(Table)));
    if (created == nullptr)
        return nullptr;
    if (slot.compare_exchange_strong(table, created, std::memory_order_acq_rel, std::memory_order_acquire))
    {
        m_TableBytes.fetch_add(sizeof(Table), std::memory_order_relaxed);
        return created;
    }
    LowLevelAllocator::Free(created);  // another thread installed one first
    return table;
}

std::atomic<uint64_t>* PointerBitmap::FindOrCreateWord(uintptr_t address, uint64_t& bit)
{
    std::atomic<Level2*>* root = m_Root.load(std::memory_order_acquire);
    if (root == nullptr)
    {
        const size_t rootBytes = (size_t(1) << kRootBits) * sizeof(std::atomic<Level2*>);
        std::atomic<Level2*>* created = static_cast<std::atomic<Level2*>*>(LowLevelAllocator::Calloc(1, rootBytes));
        if (created == nullptr)
            return nullptr;
        if (m_Root.compare_exchange_strong(root, created, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            m_TableBytes.fetch_add(rootBytes, std::memory_order_relaxed);
            root = created;
        }
        else
            LowLevelAllocator::Free(created);
    }
    Level2* level2 = FindOrCreate(root[Index(address, kRootShift, kRootBits)]);
    if (level2 == nullptr)
        return nullptr;
    Level3* level3 = FindOrCreate(level2->tables[Index(address, kLevel2Shift, kLevel2Bits)]);
    if (level3 == nullptr)
        return nullptr;
    Leaf* leaf = FindOrCreate(level3->leaves[Index(address, kLevel3Shift, kLevel3Bits)]);
    if (leaf == nullptr)
        return nullptr;
    const size_t granule = Index(address, kGranuleBits, kLeafBits);
    bit = uint64_t(1) << (granule & 63);
    return &leaf->words[granule >> 6];
}

