#pragma once

// Non-recursive lock for short critical sections: one atomic operation to take it and one to
// release it while nobody waits; a contended waiter spins briefly, then sleeps on a futex. The
// holder must not lock it again. Usable from static initialisation on; any thread.

#include <atomic>
#include <cstdint>

class FastMutex
{
public:
    FastMutex() : m_State(kUnlocked) {}
    FastMutex(const FastMutex&) = delete;
    FastMutex& operator=(const FastMutex&) = delete;

    void Lock()
    {
        uint32_t expected = kUnlocked;
        if (!m_State.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
    }
    void Unlock()
    {
        if (m_State.exchange(kUnlocked, std::memory_order_release) == kContended)
            WakeOne();
    }
    // True when acquired without waiting.
    bool TryLock()
    {
        uint32_t expected = kUnlocked;
        return m_State.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed);
    }

private:
    // kContended: held, and a thread may sleep on it (the release wakes one).
    enum : uint32_t
    {
        kUnlocked = 0,
        kLocked = 1,
        kContended = 2
    };
    void LockContended();
    void WakeOne();

    std::atomic<uint32_t> m_State;
};
