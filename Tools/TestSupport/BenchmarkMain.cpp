// The main of every Google Benchmark executable: memory comes up as the player's start-up brings
// it up (main thread recorded, memory manager activated), so the benchmarks measure the production
// allocators, and is cleaned up on the main thread at the end.

#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

int main(int argc, char** argv)
{
    Thread::SetMainThread();
    ThreadInitializeMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ThreadCleanupMemory();
    return 0;
}
