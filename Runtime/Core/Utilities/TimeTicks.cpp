#include "Runtime/Core/Utilities/TimeTicks.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

// File-local helpers (a named namespace: unity batches share translation units).
namespace TimeTicksDetail
{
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
        const uint64_t now = GetMonotonicNanoseconds();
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

// How ticks are read, chosen on the first read or conversion; the rate is written before the mode
// is published.
enum TickSource
{
    kTickSourceUnchosen,
    kTickSourceMonotonic,
    kTickSourceCounter,
};
std::atomic<int> g_TickSource{kTickSourceUnchosen};
// Nanoseconds per tick as a 32.32 fixed-point factor.
uint64_t g_NanosecondsPerTick = 1ull << 32;

__attribute__((noinline)) int ChooseTickSource()
{
    static const int source = [] {
#if defined(__x86_64__)
        if (KernelClockIsTheCounter())
        {
            g_NanosecondsPerTick = MeasureNanosecondsPerTick();
            return int(kTickSourceCounter);
        }
#endif
        return int(kTickSourceMonotonic);
    }();
    g_TickSource.store(source, std::memory_order_release);
    return source;
}

inline int GetTickSource()
{
    const int source = g_TickSource.load(std::memory_order_acquire);
    return source != kTickSourceUnchosen ? source : ChooseTickSource();
}
}  // namespace TimeTicksDetail

using namespace TimeTicksDetail;

uint64_t GetTimeTicks()
{
#if defined(__x86_64__)
    // Unordered against the code around it: a phase timer spans microseconds or more, and the
    // few cycles the read may move are below what it measures.
    if (GetTickSource() == kTickSourceCounter)
        return __rdtsc();
#endif
    return GetMonotonicNanoseconds();
}

uint64_t TimeTicksToNanoseconds(uint64_t ticks)
{
    GetTickSource();
    return uint64_t(((unsigned __int128)ticks * g_NanosecondsPerTick) >> 32);
}
