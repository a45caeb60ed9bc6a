#pragma once

// The monotonic clock in ticks and the conversion of ticks to nanoseconds, for phase timings and
// time budgets. Any thread. A tick is the processor's time-stamp counter where the kernel keeps
// its own time with that counter, and a nanosecond of the monotonic clock elsewhere: only
// differences of ticks mean anything, and only through TimeTicksToNanoseconds.

#include <cstdint>

uint64_t GetTimeTicks();
uint64_t TimeTicksToNanoseconds(uint64_t ticks);
