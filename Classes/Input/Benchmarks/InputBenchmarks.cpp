// The per-event and per-frame input work: a batch of 16 moved touches, the frame's aging and mouse
// emulation with 16 touches down next to a plain copy of the 16 slots, and accelerometer samples
// appended while the main thread reads. The blocks the engine's allocators hold are compared
// before and after each run.

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchSlots.h"
#include "Classes/ScreenManager.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Platform/UIKit/GameController.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
// The blocks the memory manager's allocators hold: growth over a run means storage kept per event
// or per frame.
long LiveEngineAllocations()
{
    MemoryManager& memory = GetMemoryManager();
    long total = 0;
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        total += (long)memory.GetAllocator(i)->GetNumberOfAllocations();
    return total;
}
}

namespace
{
// The object model with the player managers, an input manager and a 640 x 960 screen.
struct InputBenchEnvironment
{
    InputBenchEnvironment()
    {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        input = static_cast<InputManager*>(
            Object::Produce(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::InputManager, input);
        InitializeScreenManager();
        GetIPhoneScreenState().currentWidth = 640;
        GetIPhoneScreenState().currentHeight = 960;
    }
    InputManager* input;
};

InputBenchEnvironment& Environment()
{
    static InputBenchEnvironment* environment = new InputBenchEnvironment();
    return *environment;
}

struct SixteenTouches
{
    UIWindow window{CGRect{0, 0, 320, 480}};
    UIView view{CGRect{0, 0, 320, 480}};
    UITouch touches[16];
    UITouchSet all;
    SixteenTouches()
    {
        window.AddSubview(&view);
        all.reserve(16);
        for (int i = 0; i < 16; ++i)
        {
            touches[i].view = &view;
            touches[i].phase = kUITouchPhaseBegan;
            touches[i].windowLocation = CGPoint{10.0f * i, 20.0f};
            touches[i].previousWindowLocation = touches[i].windowLocation;
            all.push_back(&touches[i]);
        }
        ResetTouchSlots();
        ProcessTouches(&all, &all);
        UpdateTouchSlots();
        for (UITouch& t : touches)
            t.phase = kUITouchPhaseMoved;
    }
    ~SixteenTouches() { view.RemoveFromSuperview(); }
    void Move(float dx)
    {
        for (UITouch& t : touches)
        {
            t.previousWindowLocation = t.windowLocation;
            t.windowLocation.x += dx;
            t.timestamp += 0.016;
        }
    }
};

void BM_ProcessTouches16Moved(benchmark::State& state)
{
    Environment();
    SixteenTouches s;
    float dx = 0.25f;
    const long before = LiveEngineAllocations();
    for (auto _ : state)
    {
        s.Move(dx);
        dx = -dx;
        ProcessTouches(&s.all, &s.all);
    }
    state.counters["blocks/iter"] =
        benchmark::Counter((double)(LiveEngineAllocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProcessTouches16Moved);

void BM_UpdateTouchSlotsMouse4Joysticks16Down(benchmark::State& state)
{
    InputBenchEnvironment& env = Environment();
    env.input->SetSimulateMouseWithTouches(true);
    // Four extended controllers polled every frame.
    GCController controllers[4];
    GCController::SetFrameworkAvailable(true);
    ResetGameControllers();
    LoadGameControllerFramework();
    for (GCController& c : controllers)
        GCController::Controllers().push_back(&c);
    SixteenTouches s;
    float dx = 0.25f;
    UpdateTouchSlots();
    GetInputEventQueue().Clear();
    const long before = LiveEngineAllocations();
    for (auto _ : state)
    {
        // One frame: the touches moved, the aging and mouse step, the GUI draining its queue.
        s.Move(dx);
        dx = -dx;
        ProcessTouches(&s.all, &s.all);
        UpdateTouchSlots();
        GetInputEventQueue().Clear();
        env.input->EndFrame();
    }
    state.counters["blocks/iter"] =
        benchmark::Counter((double)(LiveEngineAllocations() - before), benchmark::Counter::kAvgIterations);
    GCController::Controllers().clear();
    ResetGameControllers();
}
BENCHMARK(BM_UpdateTouchSlotsMouse4Joysticks16Down);

// The floor the frame step is compared with: a plain copy of the 16 slots.
void BM_CopySixteenTouchSlots(benchmark::State& state)
{
    Environment();
    SixteenTouches s;
    TouchSlot copy[kMaxTouchSlots];
    for (auto _ : state)
    {
        std::memcpy(copy, &GetTouchSlot(0), sizeof(copy));
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopySixteenTouchSlots);

void BM_AddAccelerationSampleWithReader(benchmark::State& state)
{
    Environment();
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        float a[3];
        while (!stop.load(std::memory_order_relaxed))
        {
            benchmark::DoNotOptimize(GetAccelerationEventCount());
            GetAcceleration(a);
        }
    });
    double t = 1.0;
    int n = 0;
    for (auto _ : state)
    {
        AddAccelerationSample(0.1f, 0.2f, 0.3f, t);
        t += 0.001;
        // A new frame every 64 samples empties the queue, as the frame step does.
        if (++n == 64)
        {
            n = 0;
            UpdateTouchSlots();
        }
    }
    stop = true;
    reader.join();
}
BENCHMARK(BM_AddAccelerationSampleWithReader);
}

