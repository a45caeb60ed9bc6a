// The 2D manager's per-step write-back and per-frame interpolation over 1,000 awake bodies, each
// timed against a plain loop that calls Transform::SetPositionAndRotationFromPhysics with the same
// poses on the same transforms, in the same iteration. The "ratio" counter is engine / loop.

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DBenchmarkSupport.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <vector>

namespace
{
const int kBodies = 1000;

struct Scene2D
{
    std::vector<Rigidbody2D*> bodies;
    std::vector<Transform*> transforms;
    TimeManager* time = nullptr;
};

// The object model once, a time manager and settings in their slots, and 1,000 floating bodies in
// a grid, each with its own rotation and velocity, half of them interpolated.
Scene2D& Scene()
{
    static Scene2D scene;
    if (!scene.bodies.empty())
        return scene;
    scene.time = Physics2DBenchmarks::StartObjectModel();
    for (int i = 0; i < kBodies; ++i)
    {
        GameObject* go = CreateGameObjectWithComponents("Body", {"Transform"});
        go->QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 40), float(i / 40), 0));
        std::string error;
        Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponentToGameObjectByName(*go, "Rigidbody2D", error));
        body->SetGravityScale(0);
        body->SetSleepingMode(kSleepMode2DNeverSleep);
        body->SetVelocity(Vector2f(0.1f, 0.05f * float(i % 7)));
        body->SetAngularVelocity(float(i % 13));
        body->SetInterpolation(i % 2 ? kInterpolation2DInterpolate : kInterpolation2DExtrapolate);
        scene.bodies.push_back(body);
        scene.transforms.push_back(go->QueryComponent<Transform>());
    }
    // Two steps: the interpolation list is built and every previous pose recorded.
    GetPhysics2DManager()->FixedUpdate();
    GetPhysics2DManager()->FixedUpdate();
    return scene;
}

// The poses the write-back gives each transform, in the same order. The rigidbodies' own
// transform handler is off for the loop, so that it neither costs the loop a body sync nor
// disturbs the bodies' interpolation records: the reference is the bare transform write.
void PlainLoop(const Scene2D& scene)
{
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int message = Messages::OnTransformChanged.messageID;
    registry.SetMessageCallbackBit(ClassID::Rigidbody2D, message, false);
    for (size_t i = 0; i < scene.bodies.size(); ++i)
    {
        const b2Body* b = scene.bodies[i]->GetBody();
        const float half = b->GetAngle() * 0.5f;
        Transform& t = *scene.transforms[i];
        Vector3f p = t.GetPosition();
        p.x = b->GetPosition().x;
        p.y = b->GetPosition().y;
        t.SetPositionAndRotationFromPhysics(p, Quaternionf(0, 0, std::sin(half), std::cos(half)));
    }
    registry.SetMessageCallbackBit(ClassID::Rigidbody2D, message, true);
}

template<class Engine>
void RunAgainstLoop(benchmark::State& state, Engine&& engine)
{
    Scene2D& scene = Scene();
    using Clock = std::chrono::steady_clock;
    double engineSeconds = 0, loopSeconds = 0;
    for (auto _ : state)
    {
        const auto a = Clock::now();
        engine();
        const auto b = Clock::now();
        PlainLoop(scene);
        const auto c = Clock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engineSeconds += e;
        loopSeconds += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(e);
    }
    state.counters["ratio"] = loopSeconds > 0 ? engineSeconds / loopSeconds : 0;
    state.counters["loop_us"] = loopSeconds / double(state.iterations()) * 1e6;
}

void BM_WriteBack1000Bodies(benchmark::State& state)
{
    RunAgainstLoop(state, [] { GetPhysics2DManager()->WriteBack(); });
}
BENCHMARK(BM_WriteBack1000Bodies)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Interpolate1000Bodies(benchmark::State& state)
{
    Scene2D& scene = Scene();
    // A quarter of a step after the last one.
    scene.time->AdvanceFrameClockTo(scene.time->GetFixedTime() + 0.005);
    RunAgainstLoop(state, [] { GetPhysics2DManager()->InterpolateTransforms(); });
}
BENCHMARK(BM_Interpolate1000Bodies)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
