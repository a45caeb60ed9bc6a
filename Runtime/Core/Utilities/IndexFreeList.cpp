#include "Runtime/Core/Utilities/IndexFreeList.h"

#include "Runtime/Core/Memory/MemoryManager.h"

IndexFreeList::IndexFreeList() : m_Next(nullptr), m_Size(0), m_Capacity(0), m_FirstFree(1)
{
    Append(2);
}

IndexFreeList::~IndexFreeList()
{
    MemFree(m_Next, kMemDynamicArray);
}

bool IndexFreeList::Append(int value)
{
    if (m_Size == m_Capacity)
    {
        const size_t capacity = m_Capacity ? m_Capacity * 2 : 16;
        void* grown = MemRealloc(m_Next, capacity * sizeof(int), kDefaultMemoryAlignment, kMemDynamicArray);
        if (!grown)
            return false;
        m_Next = static_cast<int*>(grown);
        m_Capacity = capacity;
    }
    m_Next[m_Size++] = value;
    return true;
}

int IndexFreeList::Allocate()
{
    const int id = m_FirstFree;
    if (static_cast<size_t>(id) == m_Size && !Append(id + 1))
        return 0;
    m_FirstFree = m_Next[id];
    return id;
}

void IndexFreeList::Free(int id)
{
    m_Next[id] = m_FirstFree;
    m_FirstFree = id;
}
