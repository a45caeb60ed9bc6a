// One player-loop frame: with no hook row or callback slot filled and the landed managers in their
// slots (delayed calls, build and player settings, time and input managers), and with every row and
// slot set to a function that does nothing. Each also counts the live allocations of every
// allocator but the per-thread stack allocator across the frames; the last one runs exactly 1,000
// frames of each kind and reports the difference.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
size_t CountLoopBenchmarkAllocations()
{
    MemoryManager& manager = GetMemoryManager();
    size_t blocks = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager.GetAllocator(i);
        if (allocator != manager.GetFallbackAllocator() && dynamic_cast<TLSAllocator*>(allocator) == nullptr)
            blocks += allocator->GetNumberOfAllocations();
    }
    if (manager.GetFallbackAllocator())
        blocks += manager.GetFallbackAllocator()->GetNumberOfAllocations();
    return blocks;
}

// The landed managers in their context slots for the benchmark's scope.
class LoopBenchmarkWorld
{
public:
    LoopBenchmarkWorld()
    {
        RegisterPlayerManagerClasses();
        EnsureObjectModelForBenchmarks();
        const int slots[] = {ManagerSlot::DelayedCallManager, ManagerSlot::BuildSettings, ManagerSlot::PlayerSettings,
                             ManagerSlot::TimeManager, ManagerSlot::InputManager};
        const int classes[] = {ClassID::DelayedCallManager, ClassID::BuildSettings, ClassID::PlayerSettings,
                               ClassID::TimeManager, ClassID::InputManager};
        for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        {
            Object* manager = Object::Produce(classes[i], 0, kMemBaseObject, kCreateObjectDefault);
            SetManagerPtrInContext(slots[i], manager);
            m_Slots.push_back(slots[i]);
            m_Managers.push_back(manager);
        }
        ClearPlayerLoopHooks();
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks();
        ResetPlayerLoopState();
    }
    ~LoopBenchmarkWorld()
    {
        ClearPlayerLoopHooks();
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks();
        ResetPlayerLoopState();
        for (size_t i = 0; i < m_Slots.size(); ++i)
        {
            SetManagerPtrInContext(m_Slots[i], nullptr);
            DeleteObjectLocked(m_Managers[i]);
        }
    }
    LoopBenchmarkWorld(const LoopBenchmarkWorld&) = delete;
    LoopBenchmarkWorld& operator=(const LoopBenchmarkWorld&) = delete;

private:
    std::vector<int> m_Slots;
    std::vector<Object*> m_Managers;
};

// Functions that do nothing and answer each row's empty answer.
#define VOREL_NO_OP_HOOK(group, name, result, parameters, arguments, whenEmpty) \
    result NoOpHook##name parameters { return whenEmpty; }
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
VOREL_PLAYER_HOOK_LIST(VOREL_NO_OP_HOOK)
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#undef VOREL_NO_OP_HOOK

void NoOpLoopCallback() {}

void FillEveryRowWithNoOps()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
#define VOREL_INSTALL_NO_OP_HOOK(group, name, result, parameters, arguments, whenEmpty) hooks.name = &NoOpHook##name;
    VOREL_PLAYER_HOOK_LIST(VOREL_INSTALL_NO_OP_HOOK)
#undef VOREL_INSTALL_NO_OP_HOOK
    for (int slot = 0; slot < kPlayerLoopCallbackCount; ++slot)
        GetPlayerLoopCallbackSlot(slot) = &NoOpLoopCallback;
}

void RunLoopFrames(benchmark::State& state, bool allHooks)
{
    LoopBenchmarkWorld world;
    if (allHooks)
        FillEveryRowWithNoOps();
    PlayerLoop();  // first-use work outside the measurement
    const size_t before = CountLoopBenchmarkAllocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop());
    state.counters["liveAllocationsAdded"] = double(CountLoopBenchmarkAllocations()) - double(before);
}
}  // namespace

static void BM_PlayerLoopEmptyFrame(benchmark::State& state)
{
    RunLoopFrames(state, false);
}
BENCHMARK(BM_PlayerLoopEmptyFrame);

static void BM_PlayerLoopAllHooksNoOpFrame(benchmark::State& state)
{
    RunLoopFrames(state, true);
}
BENCHMARK(BM_PlayerLoopAllHooksNoOpFrame);

// Exactly 1,000 frames per iteration; the counter is the change of the live allocation count.
static void BM_PlayerLoopAllocationsOver1000Frames(benchmark::State& state)
{
    LoopBenchmarkWorld world;
    if (state.range(0))
        FillEveryRowWithNoOps();
    PlayerLoop();
    const size_t before = CountLoopBenchmarkAllocations();
    for (auto _ : state)
        for (int frame = 0; frame < 1000; ++frame)
            benchmark::DoNotOptimize(PlayerLoop());
    state.counters["liveAllocationsAdded"] = double(CountLoopBenchmarkAllocations()) - double(before);
}
BENCHMARK(BM_PlayerLoopAllocationsOver1000Frames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMicrosecond);
