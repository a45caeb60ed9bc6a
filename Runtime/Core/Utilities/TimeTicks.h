#pragma once

// The monotonic clock in ticks and the conversion of ticks to nanoseconds, for phase timings and
// time budgets. Any thread. A tick is the processor's time-stamp counter where the kernel keeps
// its own time with that counter, and a nanosecond of the monotonic clock elsewhere: only
// differences of ticks mean anything, and only through TimeTicksToNanoseconds.

#include <cstdint>
#include <ctime>

uint64_t GetTimeTicks();
uint64_t TimeTicksToNanoseconds(uint64_t ticks);
// CLOCK_MONOTONIC in nanoseconds (the host clock's real time, and the ticks' fallback).
inline uint64_t GetMonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}
