// Allocation hot paths: label-0 pairs through the memory manager, temporary (stack allocator)
// pairs, pairs on a TLSF heap, global new/delete, with the system heap as the baseline. Each runs
// on one thread and on eight.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
const size_t kBenchmarkBlockSize = 64;

// Benchmark threads other than the main one are not engine threads: give them a stack allocator.
class EngineThreadScope
{
public:
    EngineThreadScope() : m_Owned(TLSAllocator::GetCurrentStackAllocator() == nullptr)
    {
        if (m_Owned)
            ThreadInitializeMemory();
    }
    ~EngineThreadScope()
    {
        if (m_Owned)
            ThreadCleanupMemory();
    }

private:
    bool m_Owned;
};

void BM_Label0AllocFree(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* block = MemAlloc(kBenchmarkBlockSize, 16, kMemDefault);
        benchmark::DoNotOptimize(block);
        MemFree(block, kMemDefault);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Label0AllocFree)->Threads(1)->Threads(8)->UseRealTime();

void BM_TempAllocFree(benchmark::State& state)
{
    EngineThreadScope scope;
    for (auto _ : state)
    {
        void* block = MemAlloc(kBenchmarkBlockSize, 16, kMemTempAlloc);
        benchmark::DoNotOptimize(block);
        MemFree(block, kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TempAllocFree)->Threads(1)->Threads(8)->UseRealTime();

DynamicHeapAllocator& BenchmarkHeap()
{
    static DynamicHeapAllocator* heap = new DynamicHeapAllocator(1 << 20, 0, true, "ALLOC_BENCHMARK");
    return *heap;
}

void BM_TlsfHeapAllocFree(benchmark::State& state)
{
    DynamicHeapAllocator& heap = BenchmarkHeap();
    // A long-lived block keeps the pool alive, as in steady use.
    void* resident = heap.Allocate(kBenchmarkBlockSize, 16);
    for (auto _ : state)
    {
        void* block = heap.Allocate(kBenchmarkBlockSize, 16);
        benchmark::DoNotOptimize(block);
        heap.Deallocate(block);
    }
    heap.Deallocate(resident);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TlsfHeapAllocFree)->Threads(1)->Threads(8)->UseRealTime();

void BM_GlobalNewDelete(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* block = new char[kBenchmarkBlockSize];
        benchmark::DoNotOptimize(block);
        delete[] block;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlobalNewDelete)->Threads(1)->Threads(8)->UseRealTime();

void BM_SystemMallocFree(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* block = std::malloc(kBenchmarkBlockSize);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemMallocFree)->Threads(1)->Threads(8)->UseRealTime();
}
