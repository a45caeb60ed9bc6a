#pragma once

// Shared by the player tests: a manual system clock for the time manager and managers put into
// their context slots for one test (stored managers are built, written and read back with
// StoredBytesTestSupport.h).

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cstdint>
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

struct TypeTree;
// One line per node, depth first: two spaces per depth, then "name type meta" (meta in hex).
std::vector<std::string> FlattenTypeTree(const TypeTree& tree);

struct InputAxis;
// Every field of the axes against the fifteen default axes (InputManagerTests.cpp).
void ExpectDefaultAxes(const std::vector<InputAxis>& axes);
