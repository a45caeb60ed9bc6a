#pragma once

// The engine's labelled growable array of trivially copyable elements. Growth doubles the
// capacity (1 when empty). The top bit of the capacity marks a borrowed buffer: the array never
// frees it and copies it into labelled storage of its own on the first growth. A growth the
// allocator refuses leaves the array as it was and answers false (the memory manager writes its
// out-of-memory report; TryReserve asks for none).

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

template <typename T>
class DynamicArray
{
    static_assert(std::is_trivially_copyable<T>::value, "DynamicArray holds trivially copyable elements");

public:
    static constexpr size_t kBorrowedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    explicit DynamicArray(MemoryLabel label = kMemDynamicArray) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    DynamicArray(const DynamicArray& other) : DynamicArray(other.m_Label) { assign(other.begin(), other.end()); }
    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    ~DynamicArray() { ClearAndFree(); }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kBorrowedBit; }
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemoryLabel label() const { return m_Label; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& back() { return m_Data[m_Size - 1]; }

    bool push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            const T copy = value; // value may live in the buffer being moved
            if (!Grow(m_Size == 0 ? 1 : m_Size * 2))
                return false;
            m_Data[m_Size++] = copy;
            return true;
        }
        m_Data[m_Size++] = value;
        return true;
    }
    void pop_back() { --m_Size; }
    // Grows an owned buffer to exactly the requested capacity; copies a borrowed one.
    bool Reserve(size_t newCapacity)
    {
        if (newCapacity > capacity() || (!owns_data() && newCapacity > 0))
            return Grow(newCapacity > capacity() ? newCapacity : capacity());
        return true;
    }
    // Reserve that reports a failed allocation: false, with the array as it was.
    bool TryReserve(size_t newCapacity)
    {
        if (newCapacity <= capacity())
            return true;
        return Grow(newCapacity, kAllocateOptionReturnNullIfOutOfMemory);
    }
    bool resize_uninitialized(size_t n)
    {
        if (n > capacity() && !Grow(n))
            return false;
        m_Size = n;
        return true;
    }
    bool resize(size_t n, const T& value = T())
    {
        const size_t old = m_Size;
        if (!resize_uninitialized(n))
            return false;
        for (size_t i = old; i < n; ++i)
            m_Data[i] = value;
        return true;
    }
    bool assign(const T* first, const T* last)
    {
        const size_t n = (size_t)(last - first);
        if (n > capacity() || !owns_data())
        {
            // first may point into the current buffer: build the new one before freeing it.
            T* fresh = nullptr;
            if (n && !(fresh = Allocate(n, kAllocateOptionNone)))
                return false;
            if (n)
                memcpy(fresh, first, n * sizeof(T));
            ClearAndFree();
            m_Data = fresh;
            m_Capacity = n;
        }
        else if (n)
            memmove(m_Data, first, n * sizeof(T));
        m_Size = n;
        return true;
    }
    // Uses a buffer the caller keeps: never freed here, copied on the first growth.
    void assign_external(T* first, T* last)
    {
        ClearAndFree();
        m_Data = first;
        m_Size = (size_t)(last - first);
        m_Capacity = m_Size | kBorrowedBit;
    }
    void clear() { m_Size = 0; }
    void ClearAndFree()
    {
        if (m_Data && owns_data())
            MemFree(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }
    // Exchanges contents and labels: each buffer goes on being freed under its own label.
    void swap(DynamicArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    // Null for a count whose size overflows, or a block the allocator refuses.
    T* Allocate(size_t count, int options)
    {
        if (count > SIZE_MAX / sizeof(T))
            return nullptr;
        return static_cast<T*>(MemAlloc(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, m_Label, options));
    }
    // Moves the elements into a block of newCapacity; false, with the array unchanged, when the
    // block cannot be had.
    bool Grow(size_t newCapacity, int options = kAllocateOptionNone)
    {
        T* fresh = Allocate(newCapacity, options);
        if (!fresh)
            return false;
        if (m_Size)
            memcpy(fresh, m_Data, m_Size * sizeof(T));
        if (m_Data && owns_data())
            MemFree(m_Data, m_Label);
        m_Data = fresh;
        m_Capacity = newCapacity;
        return true;
    }

    T* m_Data;
    MemoryLabel m_Label;
    size_t m_Size;
    size_t m_Capacity;
};
