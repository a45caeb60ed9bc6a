#pragma once

// The monotonic clock in ticks (nanoseconds here) and the conversion of ticks to nanoseconds, for
// phase timings and time budgets. Any thread.

#include <cstdint>

uint64_t GetTimeTicks();
uint64_t TimeTicksToNanoseconds(uint64_t ticks);
