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
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DBenchmarkSupport.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DSceneSupport.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
const int kBodies = 1000;

// The object model once; per row, 1,000 floating bodies in a grid, each with its own rotation and
// velocity, half of them interpolated and half extrapolated, while every other body of the process
// is out of the simulation. Each row builds and destroys its own scene, so that what earlier rows
// left (bodies taken out of the simulation, a rebuilt interpolation list) does not change it.
struct Scene2D
{
    std::vector<Rigidbody2D*> bodies;
    std::vector<Transform*> transforms;
    TimeManager* time = Physics2DBenchmarks::StartObjectModel(); // before the pause: it makes the world
    Physics2DBenchmarks::OtherBodiesPaused paused;

    Scene2D()
    {
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents("Body", {"Transform"});
            go->QueryComponent<Transform>()->SetPosition(Vector3f(float(i % 40), float(i / 40), 0));
            Rigidbody2D* body = Physics2DBenchmarks::AddComponentOf<Rigidbody2D>(*go);
            body->SetGravityScale(0);
            body->SetSleepingMode(kSleepMode2DNeverSleep);
            body->SetVelocity(Vector2f(0.1f, 0.05f * float(i % 7)));
            body->SetAngularVelocity(float(i % 13));
            body->SetInterpolation(i % 2 ? kInterpolation2DInterpolate : kInterpolation2DExtrapolate);
            bodies.push_back(body);
            transforms.push_back(go->QueryComponent<Transform>());
        }
        // Two steps: the bodies joined, so the first rebuilds the interpolation list; the second
        // records every previous pose.
        GetPhysics2DManager()->FixedUpdate();
        GetPhysics2DManager()->FixedUpdate();
    }

    ~Scene2D()
    {
        for (Transform* transform : transforms)
            DestroyGameObjectHierarchy(transform->GetGameObject());
    }

    Scene2D(const Scene2D&) = delete;
    Scene2D& operator=(const Scene2D&) = delete;

    // How many transforms are off their body's pose (x, y) by more than the tolerance.
    int CountOffTheirBodies(float tolerance) const
    {
        int off = 0;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const b2Vec2 p = bodies[i]->GetBody()->GetPosition();
            const Vector3f t = transforms[i]->GetPosition();
            off += std::fabs(t.x - p.x) > tolerance || std::fabs(t.y - p.y) > tolerance;
        }
        return off;
    }

    // Every body simulated, awake and (for the interpolation row) in the manager's list with a
    // previous pose.
    bool Simulated(bool interpolated) const
    {
        for (Rigidbody2D* body : bodies)
            if (!body->IsSimulatedAndAwake() || (interpolated && !body->GetInterpolationInfo().previousPoseValid))
                return false;
        return !interpolated || GetPhysics2DManager()->GetInterpolatedCount() == bodies.size();
    }
};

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
void RunAgainstLoop(benchmark::State& state, const Scene2D& scene, Engine&& engine)
{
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
    Scene2D scene;
    if (!scene.Simulated(false))
    {
        state.SkipWithError("the scene's bodies are not simulated and awake");
        return;
    }
    RunAgainstLoop(state, scene, [] { GetPhysics2DManager()->WriteBack(); });
    // The check: after a step of the world alone every transform is behind its body, and the
    // write-back puts each on its body's pose.
    GetPhysics2DWorld()->Step(0.02f, 8, 3);
    const int behind = scene.CountOffTheirBodies(1e-3f);
    GetPhysics2DManager()->WriteBack();
    if (behind != kBodies || scene.CountOffTheirBodies(1e-5f) != 0)
        state.SkipWithError("the write-back left transforms off their bodies' poses");
}
BENCHMARK(BM_WriteBack1000Bodies)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Interpolate1000Bodies(benchmark::State& state)
{
    Scene2D scene;
    if (!scene.Simulated(true))
    {
        state.SkipWithError("the scene's bodies are not simulated and interpolated");
        return;
    }
    // A quarter of a step after the last one.
    scene.time->AdvanceFrameClockTo(scene.time->GetFixedTime() + 0.005);
    RunAgainstLoop(state, scene, [] { GetPhysics2DManager()->InterpolateTransforms(); });
    // The check: from their bodies' poses (where the loop left them) every transform is moved a
    // share of a step back (interpolated) or ahead (extrapolated); every body moves by at least
    // 0.1 x 0.005 in x over that share.
    PlainLoop(scene);
    GetPhysics2DManager()->InterpolateTransforms();
    const int unmoved = kBodies - scene.CountOffTheirBodies(2e-4f);
    state.counters["unmoved"] = double(unmoved);
    if (unmoved != 0 || !scene.Simulated(true))
        state.SkipWithError("the interpolation did not move every transform off its body's pose");
}
BENCHMARK(BM_Interpolate1000Bodies)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
