#include "Runtime/Objects/Persistence/LockOrder.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Object.h"

#include <atomic>
#include <cstdlib>

namespace
{
thread_local int t_PersistentLocksHeld[kPersistentLockKindCount] = {0, 0, 0, 0};
std::atomic<LockOrder::ViolationHandler> s_LockOrderViolationHandler{nullptr};

void DefaultLockOrderViolation(PersistentLockKind taking, PersistentLockKind holding)
{
    VOREL_ERROR(FormatString("Lock order violation: taking the %s while holding the %s", LockOrder::LockName(taking),
                             LockOrder::LockName(holding)));
    std::abort();
}
}

namespace LockOrder
{
const char* LockName(PersistentLockKind kind)
{
    switch (kind)
    {
    case kLockManager: return "persistent manager mutex";
    case kLockIntegration: return "integration mutex";
    case kLockStreamPaths: return "stream paths mutex";
    case kLockObjectCreation: return "object creation lock";
    default: return "unknown lock";
    }
}

int LockRank(PersistentLockKind kind)
{
    switch (kind)
    {
    case kLockManager: return 0;
    case kLockIntegration:
    case kLockStreamPaths: return 1;
    default: return 2;
    }
}

void NoteAcquire(PersistentLockKind kind)
{
    if (t_PersistentLocksHeld[kind] == 0)
        for (int other = 0; other < kPersistentLockKindCount; ++other)
            if (other != kind && t_PersistentLocksHeld[other] > 0 && LockRank(PersistentLockKind(other)) >= LockRank(kind))
            {
                ViolationHandler handler = s_LockOrderViolationHandler.load(std::memory_order_acquire);
                (handler ? handler : &DefaultLockOrderViolation)(kind, PersistentLockKind(other));
                break;
            }
    ++t_PersistentLocksHeld[kind];
}

void NoteRelease(PersistentLockKind kind)
{
    if (t_PersistentLocksHeld[kind] > 0)
        --t_PersistentLocksHeld[kind];
}

int HeldCount(PersistentLockKind kind) { return t_PersistentLocksHeld[kind]; }

void SetViolationHandler(ViolationHandler handler) { s_LockOrderViolationHandler.store(handler, std::memory_order_release); }

bool IsEnabled() { return VOREL_LOCK_ORDER_CHECKS != 0; }
}

ObjectCreationLock::ObjectCreationLock()
{
#if VOREL_LOCK_ORDER_CHECKS
    LockOrder::NoteAcquire(kLockObjectCreation);
#endif
    LockObjectCreation();
}

ObjectCreationLock::~ObjectCreationLock()
{
#if VOREL_LOCK_ORDER_CHECKS
    LockOrder::NoteRelease(kLockObjectCreation);
#endif
    UnlockObjectCreation();
}
