#pragma once

// Debug check of the persistent manager's lock order: manager mutex, then integration mutex, then
// the object-creation lock; manager mutex, then stream-paths mutex. Every tracked acquisition
// records itself per thread; taking a lock while holding one of the same or a later rank (other
// than re-entering the same lock) is a violation, reported to the handler (default: error, abort).
// Compiled in for debug and sanitizer builds; release builds only forward to the mutexes.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/RawCallGuard.h"

#if !defined(NDEBUG) || defined(VOREL_SANITIZER_BUILD)
#define VOREL_LOCK_ORDER_CHECKS 1
#else
#define VOREL_LOCK_ORDER_CHECKS 0
#endif

enum PersistentLockKind
{
    kLockManager = 0,
    kLockIntegration = 1,
    kLockStreamPaths = 2,
    kLockObjectCreation = 3,
    kPersistentLockKindCount = 4
};

namespace LockOrder
{
// (lock being taken, lock already held that forbids it).
typedef void (*ViolationHandler)(PersistentLockKind taking, PersistentLockKind holding);

const char* LockName(PersistentLockKind kind);
int LockRank(PersistentLockKind kind);
// Checks and records one acquisition / release by the calling thread.
void NoteAcquire(PersistentLockKind kind);
void NoteRelease(PersistentLockKind kind);
// How often the calling thread holds the lock right now.
int HeldCount(PersistentLockKind kind);
// Null restores the default.
void SetViolationHandler(ViolationHandler handler);
bool IsEnabled();
}

// A recursive mutex whose acquisitions take part in the order check.
class OrderedMutex
{
public:
    explicit OrderedMutex(PersistentLockKind kind) : m_Kind(kind) {}
    OrderedMutex(const OrderedMutex&) = delete;
    OrderedMutex& operator=(const OrderedMutex&) = delete;

    void Lock()
    {
        CheckNotInsideRawCall("the persistent manager's mutex");
#if VOREL_LOCK_ORDER_CHECKS
        LockOrder::NoteAcquire(m_Kind);
#endif
        m_Mutex.Lock();
    }
    bool TryLock()
    {
        if (!m_Mutex.TryLock())
            return false;
#if VOREL_LOCK_ORDER_CHECKS
        LockOrder::NoteAcquire(m_Kind);
#endif
        return true;
    }
    void Unlock()
    {
#if VOREL_LOCK_ORDER_CHECKS
        LockOrder::NoteRelease(m_Kind);
#endif
        m_Mutex.Unlock();
    }

private:
    Mutex m_Mutex;
    PersistentLockKind m_Kind;
};

typedef ScopedLock<OrderedMutex> OrderedLock;

// The object registry's lock, taken through the order check.
class ObjectCreationLock
{
public:
    ObjectCreationLock();
    ~ObjectCreationLock();
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};
