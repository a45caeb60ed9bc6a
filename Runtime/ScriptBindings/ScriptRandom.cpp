#include "Runtime/ScriptBindings/ScriptRandom.h"

#include "Platform/Host/HostClock.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"

#include <ctime>

namespace
{
ScriptRandomState s_ScriptRandom = {0, 1, 1812433254u, 1812433254u * 1812433253u + 1u};

bool s_ClockSeedPending = false;

constexpr float kUnitFloatScale = 1.0f / 8388607.0f;
}

// Under the host's virtual clock the seed is its whole seconds, so a headless run draws the same
// numbers every time.
void SeedScriptRandomFromClock()
{
    const uint64_t seconds =
        IsHostVirtualClockEnabled() ? HostAbsoluteTime() / 1000000000ull : uint64_t(std::time(nullptr));
    s_ClockSeedPending = false;
    SeedScriptRandom(s_ScriptRandom, uint32_t(seconds));
}

void SeedScriptRandomAtFirstDraw() { s_ClockSeedPending = true; }

ScriptRandomState& GetScriptRandomState()
{
    if (s_ClockSeedPending)
        SeedScriptRandomFromClock();
    return s_ScriptRandom;
}

void SeedScriptRandom(ScriptRandomState& state, uint32_t seed)
{
    state.x = seed;
    state.y = state.x * 1812433253u + 1u;
    state.z = state.y * 1812433253u + 1u;
    state.w = state.z * 1812433253u + 1u;
}

uint32_t StepScriptRandom(ScriptRandomState& state)
{
    const uint32_t t = state.x ^ (state.x << 11);
    state.x = state.y;
    state.y = state.z;
    state.z = state.w;
    state.w = state.w ^ (state.w >> 19) ^ t ^ (t >> 8);
    return state.w;
}

float ScriptRandomUnitFloat(ScriptRandomState& state) { return float(StepScriptRandom(state) & 0x7FFFFFu) * kUnitFloatScale; }

float ScriptRandomRange(ScriptRandomState& state, float min, float max)
{
    const float u = ScriptRandomUnitFloat(state);
    return min * u + max * (1.0f - u);
}

int32_t ScriptRandomRangeInt(ScriptRandomState& state, int32_t min, int32_t max)
{
    // The distance between the bounds and the offset are unsigned: the full int range fits.
    if (min < max)
    {
        const uint32_t offset = StepScriptRandom(state) % (uint32_t(max) - uint32_t(min));
        return int32_t(uint32_t(min) + offset);
    }
    if (min > max)
    {
        const uint32_t offset = StepScriptRandom(state) % (uint32_t(min) - uint32_t(max));
        return int32_t(uint32_t(min) - offset);
    }
    return min;
}

void RegisterScriptRandomStartupCallback()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddStaticInitCleanupCallbacks(&SeedScriptRandomAtFirstDraw, nullptr, 0);
}
