#pragma once

// One bit per 16-byte granule of the 48-bit user address space, marking the live blocks an
// allocator handed out, so that "is this block mine?" is a fixed four-level lookup that never
// touches the block itself. Lock-free: tables are installed with a compare-and-swap and stay until
// the bitmap is destroyed (a leaf covers 64 KB of address space with 520 bytes), bits are set and
// cleared atomically. Any thread may call it; marking and clearing one address is the owner's
// business (a block is freed once).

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
    bool Set(const void* pointer);
    // Clears a mark; false when the address was not marked.
    bool Clear(const void* pointer);
    bool Test(const void* pointer) const;

    // Bytes of all tables currently held (bookkeeping overhead of the owner).
    size_t GetTableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }

    static bool CanRepresent(const void* pointer);

private:
    struct Leaf;
    struct Level3;
    struct Level2;

    std::atomic<uint64_t>* FindWord(uintptr_t address, uint64_t& bit) const;
    std::atomic<uint64_t>* FindOrCreateWord(uintptr_t address, uint64_t& bit);
    template<class Table>
    Table* FindOrCreate(std::atomic<Table*>& slot);

    std::atomic<std::atomic<Level2*>*> m_Root;
    std::atomic<size_t> m_TableBytes;
};
