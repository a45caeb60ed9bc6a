// The per-frame work of the time and input managers: InputManager::Update over the fifteen default
// axes with four joysticks reporting, GetAxis by name, and TimeManager::Update with its fixed-step
// loop for one frame.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"

#include <benchmark/benchmark.h>

namespace
{
void EnsurePlayerManagersForBenchmarks()
{
    RegisterPlayerManagerClasses();
    EnsureObjectModelForBenchmarks();
}

// Live blocks and bytes over every allocator of the memory manager, the fallback heap included.
struct AllocationTotals
{
    size_t blocks = 0;
    size_t bytes = 0;
};

AllocationTotals CountAllocations()
{
    MemoryManager& manager = GetMemoryManager();
    AllocationTotals totals;
    auto add = [&totals](BaseAllocator* allocator) {
        totals.blocks += allocator->GetNumberOfAllocations();
        totals.bytes += allocator->GetAllocatedBytes();
    };
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        if (manager.GetAllocator(i) != manager.GetFallbackAllocator())
            add(manager.GetAllocator(i));
    if (manager.GetFallbackAllocator())
        add(manager.GetFallbackAllocator());
    return totals;
}

InputManager* MakeInputManager()
{
    EnsurePlayerManagersForBenchmarks();
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(ClassID::InputManager, 0, kMemBaseObject, kCreateObjectDefault));
    for (int joystick = 1; joystick <= 4; ++joystick)
        for (int column = 0; column < 8; ++column)
            input->SetJoystickAxis(joystick, column, 0.1f * float(joystick) - 0.05f * float(column));
    input->SetKeyState(StringToKeyCode("right"), true);
    input->SetKeyState(StringToKeyCode("mouse 0"), true);
    return input;
}

double s_BenchmarkClock = 0.0;
double BenchmarkClock() { return s_BenchmarkClock; }
}

static void BM_InputManagerUpdate(benchmark::State& state)
{
    InputManager* input = MakeInputManager();
    const AllocationTotals before = CountAllocations();
    for (auto _ : state)
    {
        input->SetMouseDelta(1.0f, -2.0f, 0.0f);
        input->Update(0.016f);
        input->EndFrame();
        benchmark::DoNotOptimize(input->GetAxes().data());
    }
    const AllocationTotals after = CountAllocations();
    state.counters["liveBlocksAdded"] = double(after.blocks) - double(before.blocks);
    state.counters["bytesAdded"] = double(after.bytes) - double(before.bytes);
    DeleteObjectLocked(input);
}
BENCHMARK(BM_InputManagerUpdate);

static void BM_InputManagerGetAxisByName(benchmark::State& state)
{
    InputManager* input = MakeInputManager();
    input->Update(0.016f);
    // "Jump" is the last axis of the list; "Horizontal" the first of two.
    const std::string name = state.range(0) ? "Jump" : "Horizontal";
    for (auto _ : state)
        benchmark::DoNotOptimize(input->GetAxis(name));
    DeleteObjectLocked(input);
}
BENCHMARK(BM_InputManagerGetAxisByName)->Arg(0)->Arg(1);

static void BM_TimeManagerUpdateAndFixedSteps(benchmark::State& state)
{
    EnsurePlayerManagersForBenchmarks();
    SetTimeManagerClock(&BenchmarkClock);
    TimeManager* time =
        static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    int steps = 0;
    for (auto _ : state)
    {
        s_BenchmarkClock += 1.0 / 60.0;
        time->Update();
        while (time->NextFixedStep())
            ++steps;
    }
    state.counters["fixedStepsPerFrame"] = benchmark::Counter(double(steps) / double(state.iterations()));
    DeleteObjectLocked(time);
    SetTimeManagerClock(nullptr);
}
BENCHMARK(BM_TimeManagerUpdateAndFixedSteps);
