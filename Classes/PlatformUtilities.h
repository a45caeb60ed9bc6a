#pragma once

// Platform utilities the engine calls.

// Seconds since the process started, from a monotonic clock.
double GetTimeSinceStartup();
