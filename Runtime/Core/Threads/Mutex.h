#pragma once

// Recursive lock: the thread holding it may lock it again and must unlock as often. Usable from
// static initialisation on; any thread.

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when acquired without waiting.
    bool TryLock();
    // Probes with a try-lock: true when another thread holds the mutex.
    bool IsHeldByOtherThread();

private:
    pthread_mutex_t m_Mutex;
};

// Holds a Mutex (or SemaphoreLock) for the lifetime of the scope.
template<class Lockable>
class ScopedLock
{
public:
    explicit ScopedLock(Lockable& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~ScopedLock() { m_Lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& m_Lock;
};

typedef ScopedLock<Mutex> MutexLock;
