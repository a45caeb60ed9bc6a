#include "Runtime/Animation/CurveID.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

namespace CurveIDDetail
{
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p; ++p)
    {
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// The smallest power of two, at least 32, whose half exceeds needed.
size_t SlotsForEntries(size_t needed)
{
    size_t count = CurveIDLookup::kMinSlots;
    while (count / 2 <= needed)
        count *= 2;
    return count;
}
// A key whose hash was not computed (below 2) is hashed here.
uint32_t HashOf(const CurveID& key) { return key.hash >= 2 ? key.hash : CurveID::ComputeHash(key.path, key.attribute); }
} // namespace CurveIDDetail

using namespace CurveIDDetail;

uint32_t CurveID::ComputeHash(const char* path, const char* attribute)
{
    const uint32_t hash = (ElfHash(path) ^ 4u) ^ ElfHash(attribute);
    return hash < 2 ? 2 : hash;
}

CurveIDLookup::CurveIDLookup() : m_Slots(nullptr), m_SlotCount(0), m_Live(0), m_Erased(0) { Init(); }

CurveIDLookup::~CurveIDLookup() { Release(); }

void CurveIDLookup::Allocate(size_t slotCount)
{
    m_Slots = static_cast<Entry*>(VOREL_MALLOC(kMemTempAlloc, slotCount * sizeof(Entry)));
    for (size_t i = 0; i < slotCount; ++i)
        new (&m_Slots[i]) Entry{CurveID(), -1};
    m_SlotCount = slotCount;
    m_Live = 0;
    m_Erased = 0;
}

void CurveIDLookup::Release()
{
    if (!m_Slots)
        return;
    for (size_t i = 0; i < m_SlotCount; ++i)
        m_Slots[i].~Entry();
    VOREL_FREE(kMemTempAlloc, m_Slots);
    m_Slots = nullptr;
    m_SlotCount = 0;
    m_Live = 0;
    m_Erased = 0;
}

void CurveIDLookup::Init()
{
    Release();
    Allocate(kInitialSlots);
}

void CurveIDLookup::Clear()
{
    // Slots never used (hash 0) are already empty.
    for (size_t i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i].key.hash != 0)
            m_Slots[i] = Entry{CurveID(), -1};
    m_Live = 0;
    m_Erased = 0;
}

size_t CurveIDLookup::Probe(const CurveID& key, bool& found) const
{
    const size_t mask = m_SlotCount - 1;
    size_t slot = HashOf(key) & mask;
    size_t firstErased = size_t(-1);
    // Triangular steps visit every slot of a power-of-two table once within m_SlotCount probes.
    for (size_t i = 1; i <= m_SlotCount; ++i)
    {
        const Entry& entry = m_Slots[slot];
        if (entry.key.hash == 0)
        {
            found = false;
            return firstErased != size_t(-1) ? firstErased : slot;
        }
        if (entry.key.hash == 1)
        {
            if (firstErased == size_t(-1))
                firstErased = slot;
        }
        else if (entry.key.hash == HashOf(key) && entry.key.classID == key.classID && entry.key.script == key.script &&
                 entry.key.path == key.path && entry.key.attribute == key.attribute)
        {
            found = true;
            return slot;
        }
        slot = (slot + i) & mask;
    }
    found = false;
    return firstErased;
}

void CurveIDLookup::Rehash(size_t slotCount)
{
    Entry* old = m_Slots;
    const size_t oldCount = m_SlotCount;
    Allocate(slotCount);
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].key.hash > 1)
        {
            bool found = false;
            const size_t slot = Probe(old[i].key, found);
            m_Slots[slot] = std::move(old[i]);
            ++m_Live;
        }
        old[i].~Entry();
    }
    VOREL_FREE(kMemTempAlloc, old);
}

int CurveIDLookup::Insert(const CurveID& key)
{
    bool found = false;
    size_t slot = Probe(key, found);
    if (found)
        return m_Slots[slot].index;
    // Erased slots count as used: they lengthen the probe chains until the next rehash drops them.
    if ((m_Live + m_Erased + 1) * 2 >= m_SlotCount)
    {
        Rehash(SlotsForEntries(m_Live + 1));
        slot = Probe(key, found);
    }
    Entry& entry = m_Slots[slot];
    if (entry.key.hash == 1)
        --m_Erased;
    entry.key = key;
    entry.key.hash = HashOf(key);
    entry.index = int(m_Live);
    ++m_Live;
    return entry.index;
}

int CurveIDLookup::Find(const CurveID& key) const
{
    bool found = false;
    const size_t slot = Probe(key, found);
    return found ? m_Slots[slot].index : -1;
}

bool CurveIDLookup::Erase(const CurveID& key)
{
    bool found = false;
    const size_t slot = Probe(key, found);
    if (!found)
        return false;
    m_Slots[slot] = Entry{CurveID(), -1};
    m_Slots[slot].key.hash = 1;
    --m_Live;
    ++m_Erased;
    if (m_SlotCount > kMinSlots && m_Live * 5 < m_SlotCount)
    {
        size_t count = m_SlotCount / 2;
        while (count / 2 >= kMinSlots && m_Live * 5 < count / 2)
            count /= 2;
        Rehash(count);
    }
    return true;
}
