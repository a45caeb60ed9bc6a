// Precompiled prelude of every Google Benchmark executable: the engine prelude, the standard headers
// benchmark sources use most, and Google Benchmark. Benchmarks compile at the tree's optimisation
// level, not the tests' -O0, so they have their own prelude. Engine headers stay out, so a header
// change rebuilds only the benchmarks that include it.
#pragma once

#include "Runtime/Prelude.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

#include <benchmark/benchmark.h>
