#include "Platform/Host/HostClock.h"

#include <atomic>
#include <time.h>

namespace
{
const uint64_t kVirtualClockStart = 1000000000ull;
std::atomic<bool> gVirtualClock(false);
std::atomic<uint64_t> gVirtualTime(kVirtualClockStart);
}

uint64_t HostAbsoluteTime()
{
    if (gVirtualClock.load(std::memory_order_relaxed))
        return gVirtualTime.load(std::memory_order_acquire);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

bool HostTimebaseInfo(uint32_t& numerator, uint32_t& denominator)
{
    numerator = 1;
    denominator = 1;
    return true;
}

void SetHostVirtualClockEnabled(bool enabled)
{
    gVirtualTime.store(kVirtualClockStart, std::memory_order_release);
    gVirtualClock.store(enabled, std::memory_order_release);
}

bool IsHostVirtualClockEnabled()
{
    return gVirtualClock.load(std::memory_order_relaxed);
}

void AdvanceHostVirtualClock(uint64_t nanoseconds)
{
    gVirtualTime.fetch_add(nanoseconds, std::memory_order_acq_rel);
}
