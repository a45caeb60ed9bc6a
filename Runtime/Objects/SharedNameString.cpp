#include "Runtime/Objects/SharedNameString.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cstring>

namespace
{
// A growable array of owned character pointers; capacity doubles from 1.
struct NameTable
{
    char** entries = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

NameTable* s_NameTable = nullptr;
std::atomic<int> s_LiveBlocks(0);

void AddTableEntry(NameTable& table, const char* text)
{
    if (table.count == table.capacity)
    {
        const size_t capacity = table.capacity ? table.capacity * 2 : 1;
        table.entries = static_cast<char**>(VOREL_REALLOC(kMemStaticString, table.entries, capacity * sizeof(char*)));
        table.capacity = capacity;
    }
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(VOREL_MALLOC(kMemStaticString, length + 1));
    std::memcpy(copy, text, length + 1);
    table.entries[table.count++] = copy;
}

NameTable& Table()
{
    if (!s_NameTable)
        CreateSharedNameTable();
    return *s_NameTable;
}

uint32_t* HeaderOf(uintptr_t word) { return reinterpret_cast<uint32_t*>((word & ~uintptr_t(1)) - 4); }
}

void CreateSharedNameTable()
{
    if (s_NameTable)
        return;
    s_NameTable = new NameTable();
    AddTableEntry(*s_NameTable, "");
    AddTableEntry(*s_NameTable, "TextMesh");
}

void DestroySharedNameTable()
{
    if (!s_NameTable)
        return;
    for (size_t i = 0; i < s_NameTable->count; ++i)
        MemFree(s_NameTable->entries[i], kMemStaticString);
    MemFree(s_NameTable->entries, kMemStaticString);
    delete s_NameTable;
    s_NameTable = nullptr;
}

SharedNameString::SharedNameString() : m_Word(reinterpret_cast<uintptr_t>(Table().entries[0])) {}

SharedNameString::SharedNameString(const SharedNameString& other) : m_Word(0) { Assign(other); }

SharedNameString& SharedNameString::operator=(const SharedNameString& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void SharedNameString::InitEmpty()
{
    Release();
    m_Word = reinterpret_cast<uintptr_t>(Table().entries[0]);
}

uintptr_t SharedNameString::MakeBlock(const char* text, size_t length, MemoryLabel label)
{
    char* block = static_cast<char*>(VOREL_MALLOC_NULL(label, length + 5));
    if (!block)
    {
        // Without memory the name stays empty rather than pointing nowhere.
        VOREL_ERROR(FormatString("A name of %zu characters couldn't be stored: out of memory", length));
        return reinterpret_cast<uintptr_t>(Table().entries[0]);
    }
    const uint32_t header = 1u | (uint32_t(label & 0xFFFF) << 16);
    std::memcpy(block, &header, sizeof(header));
    std::memcpy(block + 4, text, length);
    block[4 + length] = 0;
    s_LiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<uintptr_t>(block + 4) | 1;
}

void SharedNameString::Set(const char* text, MemoryLabel label)
{
    if (!text)
        text = "";
    // The new word is made before the old one is released: the text may live in the old block.
    uintptr_t word = 0;
    const NameTable& table = Table();
    for (size_t i = 0; i < table.count && !word; ++i)
        if (std::strcmp(table.entries[i], text) == 0)
            word = reinterpret_cast<uintptr_t>(table.entries[i]);
    if (!word)
        word = MakeBlock(text, std::strlen(text), label);
    Release();
    m_Word = word;
}

void SharedNameString::Assign(const SharedNameString& other)
{
    if (this == &other)
        return;
    const uintptr_t word = other.m_Word;
    if (word == m_Word)
        return;
    Release();
    if (!(word & 1))
    {
        m_Word = word;
        return;
    }
    uint32_t* header = HeaderOf(word);
    uint32_t current = __atomic_load_n(header, __ATOMIC_RELAXED);
    while ((current & 0xFFFF) < kMaxShares)
    {
        if (__atomic_compare_exchange_n(header, &current, current + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
        {
            m_Word = word;
            return;
        }
    }
    // The block is shared by as many names as its count can hold: this name gets its own copy.
    const char* text = reinterpret_cast<const char*>(word & ~uintptr_t(1));
    m_Word = MakeBlock(text, std::strlen(text), MemoryLabel(current >> 16));
}

void SharedNameString::Release()
{
    const uintptr_t word = m_Word;
    m_Word = 0;
    if (!(word & 1))
        return;
    uint32_t* header = HeaderOf(word);
    const uint32_t result = __atomic_sub_fetch(header, 1, __ATOMIC_SEQ_CST);
    if ((result & 0xFFFF) == 0)
    {
        s_LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
        MemFree(header, MemoryLabel(result >> 16));
    }
}

uint32_t SharedNameString::GetShareCount() const
{
    return IsHeapBlock() ? (__atomic_load_n(HeaderOf(m_Word), __ATOMIC_ACQUIRE) & 0xFFFF) : 0;
}

MemoryLabel SharedNameString::GetBlockLabel() const
{
    return IsHeapBlock() ? MemoryLabel(__atomic_load_n(HeaderOf(m_Word), __ATOMIC_RELAXED) >> 16) : -1;
}

int SharedNameString::GetLiveBlockCount() { return s_LiveBlocks.load(std::memory_order_relaxed); }
