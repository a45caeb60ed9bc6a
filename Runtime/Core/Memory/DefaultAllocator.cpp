#include "Runtime/Core/Memory/DefaultAllocator.h"

#include <cstring>
#include <pthread.h>
#include "Runtime/Core/Memory/AllocationHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

namespace
{
// Statistics slots are handed to threads once and shared by all default allocators: slot i of
// every allocator belongs to the thread holding index i. A slot's owner updates it with a plain
// load and store; a locked read-modify-write on every allocation and release would cost more than
// the rest of the bookkeeping together. Slot 0 is for the threads that found no free index (or are
// past their release at exit): they share it with atomic read-modify-writes.
const unsigned kSharedStatSlot = 0;
const unsigned kNoStatSlot = ~0u;
// Regions up to this size keep their address when a block shrinks.
const size_t kShrinkInPlaceBytes = 256;
// Header bit of a block that sits in a thread cache (sizes never reach it).
const size_t kCachedBlockFlag = size_t(1) << 63;
// A block of the default alignment lies this far after the start of its region (the system heap
// hands out 16-byte aligned regions: padding word, then size word).
const size_t kDefaultAlignment = 16;
const size_t kCacheableUserOffset = 2 * AllocationHeader::kWordSize;
// The region size that holds a block of a cache class.
inline size_t CacheClassRegionSize(unsigned sizeClass)
{
    return AllocationHeader::RawSizeFor(SmallBlockCache::ClassSize(sizeClass), kDefaultAlignment);
}
std::atomic<bool> g_StatSlotTaken[VorelDefaultAllocator::kStatSlots];
// One past the highest index ever handed out: the sums read only the slots below it (the others
// were never written), a few cache lines instead of all 64 in a program with a few threads.
std::atomic<unsigned> g_StatSlotsInUse{kSharedStatSlot + 1};
pthread_key_t g_StatSlotKey;
thread_local unsigned t_StatSlot __attribute__((tls_model("initial-exec"))) = kNoStatSlot;

// Runs when a thread that holds an index exits: the index goes back for a later thread. Whatever
// the exiting thread still frees afterwards is counted in the shared slot.
void ReleaseStatSlot(void*)
{
    const unsigned slot = t_StatSlot;
    t_StatSlot = kSharedStatSlot;
    if (slot != kSharedStatSlot && slot != kNoStatSlot)
        g_StatSlotTaken[slot].store(false, std::memory_order_release);
}

unsigned ClaimStatSlot()
{
    // The key's destructor is what gives the index back, so without a key no index is taken.
    static const bool haveKey = pthread_key_create(&g_StatSlotKey, ReleaseStatSlot) == 0;
    unsigned slot = kSharedStatSlot;
    for (unsigned i = 1; haveKey && i < VorelDefaultAllocator::kStatSlots; ++i)
    {
        // Acquire: the previous owner's last counts happened before it released the index.
        if (!g_StatSlotTaken[i].load(std::memory_order_relaxed) &&
            !g_StatSlotTaken[i].exchange(true, std::memory_order_acquire))
        {
            slot = i;
            break;
        }
    }
    if (slot != kSharedStatSlot && pthread_setspecific(g_StatSlotKey, reinterpret_cast<void*>(1)) != 0)
    {
        g_StatSlotTaken[slot].store(false, std::memory_order_release);
        slot = kSharedStatSlot;
    }
    // Raised before the thread counts anything in its slot.
    unsigned inUse = g_StatSlotsInUse.load(std::memory_order_relaxed);
    while (slot >= inUse && !g_StatSlotsInUse.compare_exchange_weak(inUse, slot + 1, std::memory_order_release))
    {
    }
    t_StatSlot = slot;
    return slot;
}

inline unsigned StatSlotsInUse()
{
    return g_StatSlotsInUse.load(std::memory_order_acquire);
}

inline unsigned CurrentStatSlot()
{
    const unsigned slot = t_StatSlot;
    return slot != kNoStatSlot ? slot : ClaimStatSlot();
}

// Adds to a slot's counters and returns its new byte count.
inline int64_t AddToStatSlot(std::atomic<int64_t>& bytes, std::atomic<int64_t>& count, unsigned slot,
                             int64_t bytesDelta, int64_t countDelta)
{
    if (slot == kSharedStatSlot)
    {
        count.fetch_add(countDelta, std::memory_order_relaxed);
        return bytes.fetch_add(bytesDelta, std::memory_order_relaxed) + bytesDelta;
    }
    // Only this thread writes the slot; readers see the old or the new value, never a torn one.
    const int64_t total = bytes.load(std::memory_order_relaxed) + bytesDelta;
    bytes.store(total, std::memory_order_relaxed);
    count.store(count.load(std::memory_order_relaxed) + countDelta, std::memory_order_relaxed);
    return total;
}
}

VorelDefaultAllocator::VorelDefaultAllocator(const char* name, bool threadCache)
    : BaseAllocator(name)
    , m_Cache(threadCache ? this : nullptr, &VorelDefaultAllocator::ReleaseCachedBlock)
    , m_PeakBytes(0)
{
    for (StatSlot& slot : m_Slots)
    {
        slot.bytes.store(0, std::memory_order_relaxed);
        slot.count.store(0, std::memory_order_relaxed);
        slot.bytesAtLastSample.store(0, std::memory_order_relaxed);
    }
}

VorelDefaultAllocator::~VorelDefaultAllocator()
{
}

bool VorelDefaultAllocator::RegisterBlock(void* user, size_t size)
{
    if (!m_Bitmap.Set(user))
        return false;
    CountBlock(size);
    return true;
}

void VorelDefaultAllocator::CountBlock(size_t size)
{
    const unsigned index = CurrentStatSlot();
    StatSlot& slot = m_Slots[index];
    const int64_t bytes = AddToStatSlot(slot.bytes, slot.count, index, static_cast<int64_t>(size), 1);
    if (bytes - slot.bytesAtLastSample.load(std::memory_order_relaxed) >= kPeakSampleBytes)
    {
        slot.bytesAtLastSample.store(bytes, std::memory_order_relaxed);
        SamplePeak();
    }
}

void VorelDefaultAllocator::UnregisterBlock(size_t size)
{
    const unsigned index = CurrentStatSlot();
    StatSlot& slot = m_Slots[index];
    const int64_t bytes = AddToStatSlot(slot.bytes, slot.count, index, -static_cast<int64_t>(size), -1);
    if (bytes < slot.bytesAtLastSample.load(std::memory_order_relaxed))
        slot.bytesAtLastSample.store(bytes, std::memory_order_relaxed);
}

void VorelDefaultAllocator::SamplePeak()
{
    const size_t live = GetAllocatedBytes();
    size_t peak = m_PeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !m_PeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    {
    }
}

size_t VorelDefaultAllocator::GetAllocatedBytes()
{
    int64_t total = 0;
    for (unsigned i = 0, n = StatSlotsInUse(); i < n; ++i)
        total += m_Slots[i].bytes.load(std::memory_order_relaxed);
    return total > 0 ? static_cast<size_t>(total) : 0;
}

size_t VorelDefaultAllocator::GetNumberOfAllocations()
{
    int64_t total = 0;
    for (unsigned i = 0, n = StatSlotsInUse(); i < n; ++i)
        total += m_Slots[i].count.load(std::memory_order_relaxed);
    return total > 0 ? static_cast<size_t>(total) : 0;
}

size_t VorelDefaultAllocator::GetPeakAllocatedBytes()
{
    SamplePeak();
    return m_PeakBytes.load(std::memory_order_relaxed);
}

void VorelDefaultAllocator::ResetPeakAllocatedBytes()
{
    for (unsigned i = 0, n = StatSlotsInUse(); i < n; ++i)
        m_Slots[i].bytesAtLastSample.store(m_Slots[i].bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_PeakBytes.store(GetAllocatedBytes(), std::memory_order_relaxed);
}

size_t VorelDefaultAllocator::GetAllocatedBytesWithOverhead()
{
    return GetAllocatedBytes() + GetNumberOfAllocations() * AllocationHeader::kBlockOverhead + m_Bitmap.GetTableBytes();
}

size_t VorelDefaultAllocator::GetReservedBytes()
{
    return GetAllocatedBytes() + GetNumberOfAllocations() * AllocationHeader::kBlockOverhead;
}

bool VorelDefaultAllocator::Contains(const void* block)
{
    return m_Bitmap.Test(block) && (AllocationHeader::ReadWord(static_cast<const char*>(block) - AllocationHeader::kWordSize) &
                                    kCachedBlockFlag) == 0;
}

bool VorelDefaultAllocator::CacheBlock(void* user)
{
    if (!m_Cache.Enabled())
        return false;
    // Only regions of a class size holding the block at the default alignment can serve a later
    // request of their class.
    char* raw = static_cast<char*>(AllocationHeader::GetRaw(user));
    const size_t regionSize = LowLevelAllocator::GetSize(raw);
    if (raw + kCacheableUserOffset != user || regionSize > CacheClassRegionSize(SmallBlockCache::kClassCount - 1) ||
        regionSize < CacheClassRegionSize(0) || regionSize % SmallBlockCache::kGranule != 0)
        return false;
    const unsigned sizeClass = SmallBlockCache::ClassFor(regionSize - AllocationHeader::RawSizeFor(0, kDefaultAlignment));
    char* header = static_cast<char*>(user) - AllocationHeader::kWordSize;
    const size_t word = AllocationHeader::ReadWord(header);
    AllocationHeader::WriteWord(header, word | kCachedBlockFlag);
    if (m_Cache.Push(sizeClass, user))
        return true;
    AllocationHeader::WriteWord(header, word);
    return false;
}

void VorelDefaultAllocator::ReleaseCachedBlock(void* owner, void* user)
{
    VorelDefaultAllocator* allocator = static_cast<VorelDefaultAllocator*>(owner);
    allocator->m_Bitmap.Clear(user);
    LowLevelAllocator::Free(AllocationHeader::GetRaw(user));
}

void* VorelDefaultAllocator::Allocate(size_t size, size_t alignment)
{
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    size_t regionSize = AllocationHeader::RawSizeFor(size, alignment);
    if (alignment == kDefaultAlignment && size <= SmallBlockCache::kMaxSize && m_Cache.Enabled())
    {
        const unsigned sizeClass = SmallBlockCache::ClassFor(size);
        if (void* user = m_Cache.Pop(sizeClass))
        {
            // Still marked: only the header is new.
            AllocationHeader::Write(static_cast<char*>(user) - kCacheableUserOffset,
                                    kCacheableUserOffset - AllocationHeader::kWordSize, size);
            CountBlock(size);
            return user;
        }
        regionSize = CacheClassRegionSize(sizeClass);
    }
    void* raw = LowLevelAllocator::Malloc(regionSize);
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Place(raw, alignment, size);
    if (!RegisterBlock(user, size))
    {
        LowLevelAllocator::Free(raw);
        return nullptr;
    }
    return user;
}

void* VorelDefaultAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!CheckAllocationRequest(size, alignment, m_Name))
        return nullptr;
    const size_t oldSize = AllocationHeader::GetSize(block);
    char* raw = static_cast<char*>(AllocationHeader::GetRaw(block));
    const size_t kept = oldSize < size ? oldSize : size;
    const size_t rawSize = AllocationHeader::RawSizeFor(size, alignment);
    const size_t capacity = LowLevelAllocator::GetCapacity(raw);

    // A block that outgrows its region, or shrinks to well below it, moves. The new block is
    // marked before the old one goes, so a failed move leaves the old block valid and marked.
    const bool outgrows = rawSize > capacity;
    if (outgrows || (capacity > kShrinkInPlaceBytes && rawSize < capacity / 2))
    {
        if (void* moved = Allocate(size, alignment))
        {
            std::memcpy(moved, block, kept);
            Deallocate(block);
            return moved;
        }
        if (outgrows)
            return nullptr;
        // A shrink that found no new region stays in place.
    }

    // In place: the region keeps its address; only a new alignment moves the bytes inside it.
    const size_t padding = AllocationHeader::PaddingFor(reinterpret_cast<uintptr_t>(raw), alignment);
    char* user = raw + padding + AllocationHeader::kWordSize;
    if (user != block)
    {
        if (!m_Bitmap.Set(user))
            return nullptr;
        std::memmove(user, block, kept);
        m_Bitmap.Clear(block);
    }
    UnregisterBlock(oldSize);
    // The mark is already there, so registering cannot fail.
    RegisterBlock(user, size);
    return AllocationHeader::Write(raw, padding, size);
}

void VorelDefaultAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    const size_t word = AllocationHeader::ReadWord(static_cast<char*>(block) - AllocationHeader::kWordSize);
    if ((word & kCachedBlockFlag) != 0)
        return;  // released already, and kept by a thread cache
    const size_t size = word >> 1;
    if (!CacheBlock(block))
    {
        m_Bitmap.Clear(block);
        LowLevelAllocator::Free(AllocationHeader::GetRaw(block));
    }
    UnregisterBlock(size);
}

bool VorelDefaultAllocator::TryDeallocate(void* block)
{
    // A marked block is this allocator's, so its header may be read.
    if (!m_Bitmap.Test(block))
        return false;
    const size_t word = AllocationHeader::ReadWord(static_cast<char*>(block) - AllocationHeader::kWordSize);
    if ((word & kCachedBlockFlag) != 0)
        return false;
    const size_t size = word >> 1;
    if (!CacheBlock(block))
    {
        if (!m_Bitmap.Clear(block))
            return false;
        LowLevelAllocator::Free(AllocationHeader::GetRaw(block));
    }
    UnregisterBlock(size);
    return true;
}

size_t VorelDefaultAllocator::GetPointerSize(const void* block)
{
    return AllocationHeader::GetSize(block);
}
