#include "Platform/Host/HostClock.h"
#include "Runtime/Core/Utilities/TimeTicks.h"

#include <atomic>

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
    return GetMonotonicNanoseconds();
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
