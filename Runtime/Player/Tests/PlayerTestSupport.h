#pragma once

// Shared by the player tests: a manual system clock for the time manager, managers put into their
// context slots for one test, and a little-endian byte builder for stored managers (written and
// read back with StoredBytesTestSupport.h).

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The time manager reads this clock while a ManualClock exists.
class ManualClock
{
public:
    explicit ManualClock(double start = 1000.0);
    ~ManualClock();
    void Advance(double seconds) { s_Now += seconds; }
    static double Now() { return s_Now; }

private:
    static double s_Now;
};

// Produces a manager of the class and puts it into the slot; deletes it at the end of the scope.
template<class T>
class ScopedManager
{
public:
    explicit ScopedManager(int slot) : m_Slot(slot)
    {
        m_Manager = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(slot, m_Manager);
    }
    ~ScopedManager()
    {
        DeleteObjectLocked(m_Manager);
        SetManagerPtrInContext(m_Slot, nullptr);
    }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;
    T* operator->() const { return m_Manager; }
    T& operator*() const { return *m_Manager; }
    T* Get() const { return m_Manager; }

private:
    int m_Slot;
    T* m_Manager;
};

// Builds stored data byte by byte: little-endian values, strings as a length, the characters and
// alignment to 4.
class StoredBytes
{
public:
    StoredBytes& U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_Data.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    StoredBytes& I32(int32_t value) { return U32(uint32_t(value)); }
    StoredBytes& F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return U32(bits);
    }
    StoredBytes& U8(uint8_t value)
    {
        m_Data.push_back(value);
        return *this;
    }
    StoredBytes& Align()
    {
        while (m_Data.size() & 3)
            m_Data.push_back(0);
        return *this;
    }
    StoredBytes& Str(const std::string& text)
    {
        U32(uint32_t(text.size()));
        m_Data.insert(m_Data.end(), text.begin(), text.end());
        return Align();
    }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
};

struct TypeTree;
// One line per node, depth first: two spaces per depth, then "name type meta" (meta in hex).
std::vector<std::string> FlattenTypeTree(const TypeTree& tree);

struct InputAxis;
// Every field of the axes against the fifteen default axes (InputManagerTests.cpp).
void ExpectDefaultAxes(const std::vector<InputAxis>& axes);
