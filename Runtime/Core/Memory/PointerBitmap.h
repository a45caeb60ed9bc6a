#pragma once

// One bit per 16-byte granule of the 48-bit user address space, marking the live blocks an
// allocator handed out, so that "is this block mine?" is a fixed four-level lookup that never
// touches the block itself. Lock-free: tables are installed with a compare-and-swap and stay until
// the bitmap is destroyed (a leaf covers 64 KB of address space with 512 bytes), bits are set and
// cleared atomically. Any thread may call it; marking and clearing one address is the owner's
// business (a block is freed once).
//
// The lookups are inline: they run on every allocation and release of the engine, and a call into
// the shared library would cost more than the lookup itself. Each thread remembers the leaf it
// last reached per bitmap, so consecutive lookups in one 64 KB stretch skip the upper tables.

#include <atomic>
#include <cstddef>
#include <cstdint>

class PointerBitmap
{
public:
    PointerBitmap();
    ~PointerBitmap();
    PointerBitmap(const PointerBitmap&) = delete;
    PointerBitmap& operator=(const PointerBitmap&) = delete;

    // Marks a 16-byte aligned address below 2^48. False when the address cannot be represented
    // or a table could not be had (nothing is marked then).
    __attribute__((always_inline)) bool Set(const void* pointer)
    {
        if (!CanRepresent(pointer))
            return false;
        uint64_t bit;
        std::atomic<uint64_t>* word = FindWord(reinterpret_cast<uintptr_t>(pointer), bit);
        if (word == nullptr)
            word = FindOrCreateWord(reinterpret_cast<uintptr_t>(pointer), bit);
        if (word == nullptr)
            return false;
        // Read-modify-write: neighbouring granules of the word may belong to blocks that other
        // threads mark or clear at the same time.
        word->fetch_or(bit, std::memory_order_release);
        return true;
    }

    // Clears a mark; false when the address was not marked.
    __attribute__((always_inline)) bool Clear(const void* pointer)
    {
        if (!CanRepresent(pointer))
            return false;
        uint64_t bit;
        std::atomic<uint64_t>* word = FindWord(reinterpret_cast<uintptr_t>(pointer), bit);
        if (word == nullptr || (word->load(std::memory_order_relaxed) & bit) == 0)
            return false;
        return (word->fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
    }

    __attribute__((always_inline)) bool Test(const void* pointer) const
    {
        if (!CanRepresent(pointer))
            return false;
        uint64_t bit;
        const std::atomic<uint64_t>* word = FindWord(reinterpret_cast<uintptr_t>(pointer), bit);
        return word != nullptr && (word->load(std::memory_order_acquire) & bit) != 0;
    }

    // Bytes of all tables currently held (bookkeeping overhead of the owner).
    size_t GetTableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }

    static bool CanRepresent(const void* pointer)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
        return (address >> kAddressBits) == 0 && (address & ((uintptr_t(1) << kGranuleBits) - 1)) == 0;
    }

private:
    // Address bits: 47-37 root index, 36-26 level 2, 25-16 level 3, 15-10 leaf word, 9-4 bit.
    static constexpr unsigned kGranuleBits = 4;
    static constexpr unsigned kLeafBits = 12;  // 4096 granules: 64 KB of address space per leaf
    static constexpr unsigned kLevel3Bits = 10;
    static constexpr unsigned kLevel2Bits = 11;
    static constexpr unsigned kRootBits = 11;
    static constexpr unsigned kAddressBits = kGranuleBits + kLeafBits + kLevel3Bits + kLevel2Bits + kRootBits;
    static_assert(kAddressBits == 48, "the bitmap covers the 48-bit user address space");
    static constexpr unsigned kLevel3Shift = kGranuleBits + kLeafBits;
    static constexpr unsigned kLevel2Shift = kLevel3Shift + kLevel3Bits;
    static constexpr unsigned kRootShift = kLevel2Shift + kLevel2Bits;

    struct Leaf
    {
        std::atomic<uint64_t> words[(size_t(1) << kLeafBits) / 64];
    };
    struct Level3
    {
        std::atomic<Leaf*> leaves[size_t(1) << kLevel3Bits];
    };
    struct Level2
    {
        std::atomic<Level3*> tables[size_t(1) << kLevel2Bits];
    };

    static size_t Index(uintptr_t address, unsigned shift, unsigned bits)
    {
        return (address >> shift) & ((uintptr_t(1) << bits) - 1);
    }

    // The word and bit of a representable address; null when a table on the way is missing.
    __attribute__((always_inline)) std::atomic<uint64_t>* FindWord(uintptr_t address, uint64_t& bit) const
    {
        Leaf* leaf = FindLeaf(address);
        if (leaf == nullptr)
            return nullptr;
        const size_t granule = Index(address, kGranuleBits, kLeafBits);
        bit = uint64_t(1) << (granule & 63);
        return &leaf->words[granule >> 6];
    }

    // The leaf covering a representable address, through the calling thread's cache entry for
    // this bitmap; null when a table on the way is missing.
    __attribute__((always_inline)) Leaf* FindLeaf(uintptr_t address) const
    {
        const uint64_t key = m_CacheTag | (address >> kLevel3Shift);
        LeafCacheEntry& entry = t_LeafCache[m_CacheSlot];
        if (entry.key == key)
            return entry.leaf;
        Leaf* leaf = WalkToLeaf(address);
        if (leaf != nullptr)
        {
            entry.key = key;
            entry.leaf = leaf;
        }
        return leaf;
    }

    // The leaf by the four-level walk (out of line: the cache misses once per 64 KB stretch).
    Leaf* WalkToLeaf(uintptr_t address) const;

    // Creates the missing tables on the way to the address (out of line: rare).
    std::atomic<uint64_t>* FindOrCreateWord(uintptr_t address, uint64_t& bit);
    template<class Table>
    Table* FindOrCreate(std::atomic<Table*>& slot);

    // A thread's remembered leaf: key is the bitmap's tag with the address bits above the leaf.
    // Leaves live as long as their bitmap and tags are never reused, so an entry is either right
    // or does not match.
    struct LeafCacheEntry
    {
        uint64_t key;
        Leaf* leaf;
    };
    static constexpr unsigned kLeafCacheSlots = 8;
    static thread_local LeafCacheEntry t_LeafCache[kLeafCacheSlots] __attribute__((tls_model("initial-exec")));

    std::atomic<std::atomic<Level2*>*> m_Root;
    std::atomic<size_t> m_TableBytes;
    // The bitmap's serial number in the upper half; never 0, so a zeroed entry matches nothing.
    uint64_t m_CacheTag;
    unsigned m_CacheSlot;
};
