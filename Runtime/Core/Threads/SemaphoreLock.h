#pragma once

// Non-recursive lock that stays in user space until two threads contend for it; then waiters
// sleep on a semaphore and each unlock wakes one of them.

#include <atomic>
#include "Runtime/Core/Threads/Semaphore.h"

class SemaphoreLock
{
public:
    SemaphoreLock() : m_Count(0) {}

    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acq_rel) + 1 != 1)
            m_Semaphore.WaitForSignal();
    }

    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
            m_Semaphore.Signal();
    }

private:
    std::atomic<int> m_Count;   // threads holding or waiting
    Semaphore m_Semaphore;
};
