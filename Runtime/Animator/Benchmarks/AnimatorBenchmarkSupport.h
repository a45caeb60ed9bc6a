#pragma once

// The object model for the animator benchmark rows: the target's one start-up, shared with the
// clip and binding rows (an inline function: one static for every file of the target).

#include "Runtime/Animation/Benchmarks/BenchmarkObjectModel.h"

#include <benchmark/benchmark.h>

inline void StartAnimatorObjectModel()
{
    StartAnimationBenchmarkObjectModel();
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
