#pragma once

#include <cstdint>

// The host's monotonic clock, in the shape of the platform's absolute time: ticks of
// CLOCK_MONOTONIC in nanoseconds with a 1/1 timebase. With the virtual clock (the "-virtual-clock"
// host option) the time stands still except when the run loop advances it by one display-link
// interval per tick, so headless runs repeat exactly. Any thread may read.

uint64_t HostAbsoluteTime();
// Nanoseconds per tick as numerator / denominator; true when known (always here).
bool HostTimebaseInfo(uint32_t& numerator, uint32_t& denominator);

// Switches the virtual clock on (starting at one second) or off. Start-up only.
void SetHostVirtualClockEnabled(bool enabled);
bool IsHostVirtualClockEnabled();
void AdvanceHostVirtualClock(uint64_t nanoseconds);
