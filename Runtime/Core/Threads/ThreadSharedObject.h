#pragma once

// The engine's one thread-shared reference count: 1 at construction, changed atomically with full
// barriers from any thread; the last release deletes the object through its virtual destructor.

#include <atomic>

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    virtual ~ThreadSharedObject() {}
    ThreadSharedObject(const ThreadSharedObject&) : m_RefCount(1) {}
    ThreadSharedObject& operator=(const ThreadSharedObject&) { return *this; }

    int GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }

private:
    friend void ThreadSharedObjectRetain(ThreadSharedObject* object);
    friend void ThreadSharedObjectRelease(ThreadSharedObject* object);
    std::atomic<int> m_RefCount;
};

inline void ThreadSharedObjectRetain(ThreadSharedObject* object)
{
    object->m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

// Deletes the object when the count reaches 0; null is ignored.
inline void ThreadSharedObjectRelease(ThreadSharedObject* object)
{
    if (object && object->m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete object;
}
