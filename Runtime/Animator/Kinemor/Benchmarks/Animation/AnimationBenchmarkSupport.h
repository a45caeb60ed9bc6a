#pragma once

// Rows of the animation benchmarks: each iteration times the measured path and its reference once
// each, in alternating order, so that both see the same machine state. The row's time is the
// path's; its counters are the path's and the reference's time per iteration and their ratio.
//
// Every row checks its work. When the path and the reference each return their answer (a count, a
// checksum), the two are compared after each iteration; a row whose two sides do different work
// passes a check instead, called after each iteration outside the timing, which answers what went
// wrong ("" when nothing did). A difference ends the row with SkipWithError. Where both sides write
// the same targets, a check after the pair sees the later side's writes over a side that did
// nothing: such a row wraps its check in CheckEachSide, which calls it after each side instead
// (outside the timing), and its check clears what it looked at.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <type_traits>

namespace animation_benchmarks
{
// Answers agree when equal, or for floating values within a relative 1e-4 (the reference may
// round differently).
template<class T>
bool SameAnswer(const T& a, const T& b)
{
    if constexpr (std::is_floating_point<T>::value)
        return a == b || std::fabs(double(a) - double(b)) <= 1e-4 * std::max(std::fabs(double(a)), std::fabs(double(b)));
    else
        return a == b;
}

template<class T>
std::string DifferentAnswers(const T& path, const T& reference)
{
    std::ostringstream out;
    out << "the path's answer " << path << " differs from the reference's " << reference;
    return out.str();
}

struct NoCheck
{
    std::string operator()() const { return std::string(); }
};

template<class F>
struct EachSide
{
    F check;
};
template<class F>
EachSide<F> CheckEachSide(F check)
{
    return EachSide<F>{check};
}
template<class T>
struct IsEachSide : std::false_type
{
};
template<class F>
struct IsEachSide<EachSide<F>> : std::true_type
{
};
} // namespace animation_benchmarks

template<class Path, class Reference, class Check = animation_benchmarks::NoCheck>
void RunAgainstReference(benchmark::State& state, Path path, Reference reference, Check check = Check())
{
    typedef std::chrono::steady_clock Clock;
    typedef decltype(path()) Answer;
    static_assert(std::is_same<Answer, decltype(reference())>::value, "the path and the reference answer alike");
    double pathSeconds = 0.0, referenceSeconds = 0.0;
    bool pathFirst = true;
    for (auto _ : state)
    {
        double pathTime = 0.0;
        std::string error;
        if constexpr (std::is_void<Answer>::value)
        {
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
                if constexpr (animation_benchmarks::IsEachSide<Check>::value)
                    if (error.empty() && !(error = check.check()).empty())
                        error = (runPath ? "the path: " : "the reference: ") + error;
            }
        }
        else
        {
            Answer answers[2] = {};
            for (int run = 0; run < 2; ++run)
            {
                const bool runPath = (run == 0) == pathFirst;
                const Clock::time_point start = Clock::now();
                answers[runPath ? 0 : 1] = runPath ? path() : reference();
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                if (runPath)
                    pathTime = seconds;
                else
                    referenceSeconds += seconds;
                if constexpr (animation_benchmarks::IsEachSide<Check>::value)
                    if (error.empty() && !(error = check.check()).empty())
                        error = (runPath ? "the path: " : "the reference: ") + error;
            }
            if (error.empty() && !animation_benchmarks::SameAnswer(answers[0], answers[1]))
                error = animation_benchmarks::DifferentAnswers(answers[0], answers[1]);
        }
        pathSeconds += pathTime;
        state.SetIterationTime(pathTime);
        pathFirst = !pathFirst;
        if constexpr (!animation_benchmarks::IsEachSide<Check>::value)
            if (error.empty())
                error = check();
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    const double iterations = double(state.iterations());
    if (iterations <= 0.0)
        return;
    state.counters["path_us"] = benchmark::Counter(pathSeconds * 1e6 / iterations);
    state.counters["reference_us"] = benchmark::Counter(referenceSeconds * 1e6 / iterations);
    state.counters["ratio"] = benchmark::Counter(referenceSeconds > 0.0 ? pathSeconds / referenceSeconds : 0.0);
}
