#include "Runtime/Core/Memory/PointerBitmap.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

// Address bits: 47-37 root index, 36-26 level 2, 25-16 level 3, 15-10 leaf word, 9-4 bit.
namespace
{
const unsigned kGranuleBits = 4;
const unsigned kLeafBits = 12;     // 4096 granules: 64 KB of address space per leaf
const unsigned kLevel3Bits = 10;
const unsigned kLevel2Bits = 11;
const unsigned kRootBits = 11;
const unsigned kAddressBits = kGranuleBits + kLeafBits + kLevel3Bits + kLevel2Bits + kRootBits;
static_assert(kAddressBits == 48, "the bitmap covers the 48-bit user address space");

const size_t kLeafWords = (size_t(1) << kLeafBits) / 64;
const unsigned kLevel3Shift = kGranuleBits + kLeafBits;
const unsigned kLevel2Shift = kLevel3Shift + kLevel3Bits;
const unsigned kRootShift = kLevel2Shift + kLevel2Bits;

inline size_t BitmapIndex(uintptr_t address, unsigned shift, unsigned bits)
{
    return (address >> shift) & ((uintptr_t(1) << bits) - 1);
}
}

struct PointerBitmap::Leaf
{
    std::atomic<uint64_t> words[kLeafWords];
};

struct PointerBitmap::Level3
{
    std::atomic<Leaf*> leaves[size_t(1) << kLevel3Bits];
};

struct PointerBitmap::Level2
{
    std::atomic<Level3*> tables[size_t(1) << kLevel2Bits];
};

// Tables come zero-filled from the low-level allocator; an all-zero atomic is a valid null or 0.
static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t), "atomic words are plain words");

PointerBitmap::PointerBitmap() : m_Root(nullptr), m_TableBytes(0)
{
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

bool PointerBitmap::CanRepresent(const void* pointer)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    return (address >> kAddressBits) == 0 && (address & ((1u << kGranuleBits) - 1)) == 0;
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

std::atomic<uint64_t>* PointerBitmap::FindWord(uintptr_t address, uint64_t& bit) const
{
    const std::atomic<Level2*>* root = m_Root.load(std::memory_order_acquire);
    if (root == nullptr || (address >> kAddressBits) != 0)
        return nullptr;
    Level2* level2 = root[BitmapIndex(address, kRootShift, kRootBits)].load(std::memory_order_acquire);
    if (level2 == nullptr)
        return nullptr;
    Level3* level3 = level2->tables[BitmapIndex(address, kLevel2Shift, kLevel2Bits)].load(std::memory_order_acquire);
    if (level3 == nullptr)
        return nullptr;
    Leaf* leaf = level3->leaves[BitmapIndex(address, kLevel3Shift, kLevel3Bits)].load(std::memory_order_acquire);
    if (leaf == nullptr)
        return nullptr;
    const size_t granule = BitmapIndex(address, kGranuleBits, kLeafBits);
    bit = uint64_t(1) << (granule & 63);
    return &leaf->words[granule >> 6];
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
    Level2* level2 = FindOrCreate(root[BitmapIndex(address, kRootShift, kRootBits)]);
    if (level2 == nullptr)
        return nullptr;
    Level3* level3 = FindOrCreate(level2->tables[BitmapIndex(address, kLevel2Shift, kLevel2Bits)]);
    if (level3 == nullptr)
        return nullptr;
    Leaf* leaf = FindOrCreate(level3->leaves[BitmapIndex(address, kLevel3Shift, kLevel3Bits)]);
    if (leaf == nullptr)
        return nullptr;
    const size_t granule = BitmapIndex(address, kGranuleBits, kLeafBits);
    bit = uint64_t(1) << (granule & 63);
    return &leaf->words[granule >> 6];
}

bool PointerBitmap::Set(const void* pointer)
{
    if (!CanRepresent(pointer))
        return false;
    uint64_t bit;
    std::atomic<uint64_t>* word = FindOrCreateWord(reinterpret_cast<uintptr_t>(pointer), bit);
    if (word == nullptr)
        return false;
    word->fetch_or(bit, std::memory_order_release);
    return true;
}

bool PointerBitmap::Clear(const void* pointer)
{
    if (!CanRepresent(pointer))
        return false;
    uint64_t bit;
    std::atomic<uint64_t>* word = FindWord(reinterpret_cast<uintptr_t>(pointer), bit);
    if (word == nullptr || (word->load(std::memory_order_relaxed) & bit) == 0)
        return false;
    return (word->fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
}

bool PointerBitmap::Test(const void* pointer) const
{
    if (!CanRepresent(pointer))
        return false;
    uint64_t bit;
    const std::atomic<uint64_t>* word = FindWord(reinterpret_cast<uintptr_t>(pointer), bit);
    return word != nullptr && (word->load(std::memory_order_acquire) & bit) != 0;
}
