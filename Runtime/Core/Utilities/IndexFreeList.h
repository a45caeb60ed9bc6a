#pragma once

#include <cstddef>

// Hands out small positive identifiers (1, 2, 3, ...) and reuses released ones last-in first-out;
// 0 is never handed out and can mean "none". Used by one owner on one thread (the mesh code keeps
// one process-wide list on the main thread). The array lives under the "DynamicArray" label.
class IndexFreeList
{
public:
    IndexFreeList();
    ~IndexFreeList();
    IndexFreeList(const IndexFreeList&) = delete;
    IndexFreeList& operator=(const IndexFreeList&) = delete;

    // 0 only when the array cannot grow (out of memory, already reported).
    int Allocate();
    // id must have come from Allocate and not be released yet.
    void Free(int id);

private:
    bool Append(int value);

    // Entry i of a released identifier holds the next free one; slot 0 is reserved.
    int* m_Next;
    size_t m_Size;
    size_t m_Capacity;
    int m_FirstFree;
};
