#pragma once

// Script-made animation events: their records are released on the main thread by the
// deferred-release drain, whichever thread finalized the event. The counters are for tests.

#include <cstdint>

// Records released so far, and how many of those releases ran off the main thread.
uint32_t GetReleasedScriptEventCount();
uint32_t GetScriptEventReleasesOffMainThread();
