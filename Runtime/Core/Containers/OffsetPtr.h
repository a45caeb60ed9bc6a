#pragma once

// Self-relative pointers for relocatable blobs: records that refer to each other only through these
// can be copied anywhere as one byte block and used in place, by any number of readers at once
// (resolving never writes). The blob builder (Runtime/Objects/Serialize/BlobBuilder.h) lays them
// out; the animator runtime's constants are made of them.

#include <cstddef>
#include <cstdint>

// A self-relative pointer: the distance in bytes from the pointer's own address to its target, 0
// for null. The same type serves the source graph (any distance: records in separate allocations
// lie far more than 2^31 bytes apart) and the finished blob, whose running-platform layout stores
// the same 64-bit distance. There is no cached-address word: resolving never writes.
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete; // a copy would point elsewhere
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    void Set(T* target) { m_Offset = target ? reinterpret_cast<char*>(target) - reinterpret_cast<char*>(this) : 0; }
    bool IsNull() const { return m_Offset == 0; }
    T* Get() { return m_Offset ? reinterpret_cast<T*>(reinterpret_cast<char*>(this) + m_Offset) : nullptr; }
    const T* Get() const
    {
        return m_Offset ? reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + m_Offset) : nullptr;
    }
    T* operator->() { return Get(); }
    const T* operator->() const { return Get(); }
    T& operator[](size_t index) { return Get()[index]; }
    const T& operator[](size_t index) const { return Get()[index]; }

private:
    int64_t m_Offset = 0;
};
