#pragma once

// The script API's one random-number generator: xorshift128 over four process-wide words, seeded
// from the clock's seconds at the first draw after start-up (the engine starts before the host reads
// its options, so a virtual clock is in force by then). Main thread; the state is not locked.

#include <cstdint>

struct ScriptRandomState
{
    uint32_t x, y, z, w;
};

// The process-wide state, seeded first when a clock seed is pending.
ScriptRandomState& GetScriptRandomState();
// x = seed, then each word the previous one times 1812433253 plus 1.
void SeedScriptRandom(ScriptRandomState& state, uint32_t seed);
// One xorshift128 step; the result is the new w.
uint32_t StepScriptRandom(ScriptRandomState& state);
// The low 23 bits of one step, scaled into [0, 1] (both ends reachable).
float ScriptRandomUnitFloat(ScriptRandomState& state);
// min * u + max * (1 - u) for one unit float u.
float ScriptRandomRange(ScriptRandomState& state, float min, float max);
// [min, max) for min < max, (max, min] for min > max, min without a step for min == max.
int32_t ScriptRandomRangeInt(ScriptRandomState& state, int32_t min, int32_t max);

// Seeds the process-wide generator with the wall clock's whole seconds since 1970 (low 32 bits), or
// with the virtual clock's whole seconds while the host runs on it.
void SeedScriptRandomFromClock();
// Leaves the clock seed to the next GetScriptRandomState (the start-up callback).
void SeedScriptRandomAtFirstDraw();
// Adds the start-up callback that seeds the generator; called with the player's hook registration.
void RegisterScriptRandomStartupCallback();
