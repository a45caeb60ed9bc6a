#pragma once

// The object model for the animator benchmark rows, started once per process whichever rows run
// (an inline function: one static for every file of the target).

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorClasses.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

inline void StartAnimatorObjectModel()
{
    static const bool started = [] {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RegisterAnimationClipClasses();
        RegisterAnimatorClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        return true;
    }();
    (void)started;
}

// A workers row: each iteration times `passes` passes on the main thread alone (the reference) and
// with one worker beside it (the path) through timePasses(workers, passes) -> seconds, and reports
// both per pass and their ratio.
template<class TimePasses>
void RunOneWorkerAgainstMainThread(benchmark::State& state, int passes, TimePasses timePasses)
{
    double one = 0.0, two = 0.0;
    for (auto _ : state)
    {
        one += timePasses(0, passes);
        const double seconds = timePasses(1, passes);
        two += seconds;
        state.SetIterationTime(seconds);
    }
    const double iterations = double(state.iterations());
    state.counters["path_us"] = benchmark::Counter(two * 1e6 / iterations / passes);
    state.counters["reference_us"] = benchmark::Counter(one * 1e6 / iterations / passes);
    state.counters["ratio"] = benchmark::Counter(one > 0.0 ? two / one : 0.0);
}
