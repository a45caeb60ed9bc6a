#include "Runtime/Core/Utilities/TimeTicks.h"

#include <ctime>

uint64_t GetTimeTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

uint64_t TimeTicksToNanoseconds(uint64_t ticks)
{
    // The monotonic clock counts nanoseconds: a 1/1 timebase.
    return ticks;
}
