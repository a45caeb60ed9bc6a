#include "Runtime/Core/Utilities/TimeTicks.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace
{
uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

// How ticks are read and converted; chosen once per process.
struct TickClock
{
    bool useCounter = false;
    // Nanoseconds per counter tick as a 32.32 fixed-point factor.
    uint64_t nanosecondsPerTick = 1ull << 32;
};

#if defined(__x86_64__)
// The kernel times with the counter only while it is invariant and in step across cores; the
// counter is then exactly what the monotonic clock reads, without its fence and sequence lock.
bool KernelClockIsTheCounter()
{
    FILE* file = fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
    if (file == nullptr)
        return false;
    char name[32] = {};
    const bool read = fgets(name, sizeof(name), file) != nullptr;
    fclose(file);
    return read && strcmp(name, "tsc\n") == 0;
}

// One monotonic-clock reading and the counter at that moment: the clock is read between two
// counter readings, and of several tries the tightest pair is kept, so an interrupt or a cold
// cache between the readings does not shift it.
void ReadClockPair(uint64_t& counter, uint64_t& nanoseconds)
{
    uint64_t narrowest = UINT64_MAX;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const uint64_t before = __rdtsc();
        const uint64_t now = MonotonicNanoseconds();
        const uint64_t width = __rdtsc() - before;
        if (width < narrowest)
        {
            narrowest = width;
            counter = before + width / 2;
            nanoseconds = now;
        }
    }
}

// The counter's rate against the monotonic clock over two milliseconds; each end is off by half
// a pair's width, some tens of nanoseconds, a few parts in 10^5 of the span.
uint64_t MeasureNanosecondsPerTick()
{
    uint64_t counter0, nanoseconds0, counter1, nanoseconds1;
    ReadClockPair(counter0, nanoseconds0);
    do
        ReadClockPair(counter1, nanoseconds1);
    while (nanoseconds1 - nanoseconds0 < 2000000);
    const unsigned __int128 span = (unsigned __int128)(nanoseconds1 - nanoseconds0) << 32;
    return uint64_t(span / (counter1 - counter0));
}
#endif

TickClock ChooseTickClock()
{
    TickClock clock;
#if defined(__x86_64__)
    if (KernelClockIsTheCounter())
    {
        clock.useCounter = true;
        clock.nanosecondsPerTick = MeasureNanosecondsPerTick();
    }
#endif
    return clock;
}

const TickClock& GetTickClock()
{
    static const TickClock clock = ChooseTickClock();
    return clock;
}
}  // namespace

uint64_t GetTimeTicks()
{
#if defined(__x86_64__)
    // Unordered against the code around it: a phase timer spans microseconds or more, and the
    // few cycles the read may move are below what it measures.
    if (GetTickClock().useCounter)
        return __rdtsc();
#endif
    return MonotonicNanoseconds();
}

uint64_t TimeTicksToNanoseconds(uint64_t ticks)
{
    return uint64_t(((unsigned __int128)ticks * GetTickClock().nanosecondsPerTick) >> 32);
}
