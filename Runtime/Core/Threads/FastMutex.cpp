#include "Runtime/Core/Threads/FastMutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is the atomic itself");

void FutexWait(std::atomic<uint32_t>& word, uint32_t value)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void FutexWake(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
}

void FastMutex::LockContended()
{
    // The holder usually leaves within a few hundred cycles: spin on plain loads first.
    for (int spin = 0; spin < 100; ++spin)
    {
        if (m_State.load(std::memory_order_relaxed) == kUnlocked)
        {
            uint32_t expected = kUnlocked;
            if (m_State.compare_exchange_weak(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        CpuRelax();
    }
    // Marked contended while waiting, so that the holder's release wakes a sleeper. A thread that
    // takes the lock this way keeps the mark: another may still sleep on it.
    while (m_State.exchange(kContended, std::memory_order_acquire) != kUnlocked)
        FutexWait(m_State, kContended);
}

void FastMutex::WakeOne() { FutexWake(m_State); }
