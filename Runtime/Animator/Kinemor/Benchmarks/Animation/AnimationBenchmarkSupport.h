#pragma once

// Rows of the animation benchmarks: each iteration times the measured path and its reference once
// each, in alternating order, so that both see the same machine state. The row's time is the
// path's; its counters are the path's and the reference's time per iteration and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>

template<class Path, class Reference>
void RunAgainstReference(benchmark::State& state, Path path, Reference reference)
{
    typedef std::chrono::steady_clock Clock;
    double pathSeconds = 0.0, referenceSeconds = 0.0;
    bool pathFirst = true;
    for (auto _ : state)
    {
        double pathTime = 0.0;
        for (int run = 0; run < 2; ++run)
        {
            const bool runPath = (run == 0) == pathFirst;
            const Clock::time_point start = Clock::now();
            if (runPath)
                path();
            else
                reference();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (runPath)
                pathTime = seconds;
            else
                referenceSeconds += seconds;
        }
        pathSeconds += pathTime;
        state.SetIterationTime(pathTime);
        pathFirst = !pathFirst;
    }
    const double iterations = double(state.iterations());
    state.counters["path_us"] = benchmark::Counter(pathSeconds * 1e6 / iterations);
    state.counters["reference_us"] = benchmark::Counter(referenceSeconds * 1e6 / iterations);
    state.counters["ratio"] = benchmark::Counter(referenceSeconds > 0.0 ? pathSeconds / referenceSeconds : 0.0);
}
