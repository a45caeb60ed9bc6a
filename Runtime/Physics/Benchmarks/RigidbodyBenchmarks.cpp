// The rigid body hot paths against references in the same run: the manager's fixed step of a
// resting pile of 1,000 bodies with touch reports beside the kit stepping the same bodies alone;
// the interpolation of 1,000 records beside a plain lerp and slerp over an array of poses; the
// delivery of 1,000 contact records to game objects without receivers beside 1,000 plain sends.

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Benchmarks/PhysicsBenchmarkSupport.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/TimeManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const float kPileX = 5000; // apart from the query benchmarks' boxes

TimeManager& StartTime()
{
    static TimeManager* time = nullptr;
    if (!time)
    {
        StartPhysics();
        time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, time);
        time->Reset();
        time->AfterLoad(kAwakeDefault);
    }
    return *time;
}

// 1,000 unit boxes (10 x 10 x 10) on a floor, settled; every body asks for touch reports.
std::vector<Rigidbody*>& Pile()
{
    static std::vector<Rigidbody*> bodies;
    if (!bodies.empty())
        return bodies;
    PhysicsManager& manager = StartPhysics();
    StartTime();
    GameObject* floor = CreateGameObjectWithComponents("Floor", {"Transform", "BoxCollider"});
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(kPileX, -0.5f, 0));
    static_cast<BoxCollider*>(floor->QueryComponentByDerivedClass(ClassID::BoxCollider))->SetSize(Vector3f(100, 1, 100));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            for (int z = 0; z < 10; ++z)
            {
                GameObject* box = CreateGameObjectWithComponents("Box", {"Transform", "BoxCollider"});
                box->QueryComponent<Transform>()->SetPosition(Vector3f(kPileX + x * 1.05f, 0.5f + y * 1.0f, z * 1.05f));
                std::string error;
                Rigidbody* body = static_cast<Rigidbody*>(AddComponentToGameObjectByName(*box, "Rigidbody", error));
                body->MessageMaskChanged(kCollisionStayMask);
                bodies.push_back(body);
            }
    for (int i = 0; i < 50; ++i)
        manager.FixedUpdate();
    return bodies;
}

// The row measured a pile only if every box is still above the floor's top (at 0) and below the
// pile's height: shapeless bodies fall through, which a row must not time as a step. After
// thousands of steps the columns lean and topple, and a box that lands sinks into the floor for a
// step (its centre seen as low as 0.26), so the bound is the floor's top, not a resting height.
void CheckPileRests(benchmark::State& state, const std::vector<Rigidbody*>& bodies)
{
    for (Rigidbody* body : bodies)
    {
        const float y = body->GetTransformPtr()->GetPosition().y;
        if (!(y > 0.0f && y < 11.0f))
        {
            state.SkipWithError("the pile does not rest on its floor: the step simulated no contacts");
            return;
        }
    }
}

// Argument 1: every body is woken before each step (the pile otherwise sleeps once it rests).
void WakeWhenAsked(const benchmark::State& state, std::vector<Rigidbody*>& bodies)
{
    if (state.range(0))
        for (Rigidbody* body : bodies)
            body->WakeUp();
}

void BM_FixedUpdatePile(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    std::vector<Rigidbody*>& bodies = Pile();
    for (auto _ : state)
    {
        WakeWhenAsked(state, bodies);
        manager.FixedUpdate();
    }
    CheckPileRests(state, bodies);
}
BENCHMARK(BM_FixedUpdatePile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same bodies stepped by the kit alone: simulate and fetch of the active scene with the same
// report flags (the report objects record nothing outside the manager's step), no write-back and
// no delivery.
void BM_FixedUpdatePileKitReference(benchmark::State& state)
{
    StartPhysics();
    std::vector<Rigidbody*>& bodies = Pile();
    NxScene* scene = GetPhysicsScene();
    for (auto _ : state)
    {
        WakeWhenAsked(state, bodies);
        scene->simulate(0.02f);
        scene->flushStream();
        scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
}
BENCHMARK(BM_FixedUpdatePileKitReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1,000 interpolated bodies half a step after their last step.
void BM_Interpolate(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    TimeManager& time = StartTime();
    std::vector<Rigidbody*>& bodies = Pile();
    for (Rigidbody* body : bodies)
        body->SetInterpolation(Rigidbody::kInterpolate);
    for (Rigidbody* body : bodies)
        body->WakeUp();
    manager.FixedUpdate();
    time.AdvanceFrameClockTo(time.GetFixedTime() + 0.01);
    for (auto _ : state)
        manager.Interpolate();
    for (Rigidbody* body : bodies)
        body->SetInterpolation(Rigidbody::kInterpolateNone);
    CheckPileRests(state, bodies);
}
BENCHMARK(BM_Interpolate)->Unit(benchmark::kMicrosecond);

struct Pose
{
    Vector3f position;
    Quaternionf rotation;
};

void BM_InterpolateLoopReference(benchmark::State& state)
{
    std::vector<Pose> previous(1000), current(1000), out(1000);
    for (size_t i = 0; i < previous.size(); ++i)
    {
        previous[i] = {Vector3f(float(i), 1, 2), Quaternionf(0, 0, 0, 1)};
        current[i] = {Vector3f(float(i), 1.1f, 2), Normalize(Quaternionf(0.01f, 0.02f, 0, 1))};
    }
    const float t = 0.5f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < out.size(); ++i)
        {
            out[i].position = current[i].position * t + previous[i].position * (1 - t);
            out[i].rotation = QuaternionSlerp(previous[i].rotation, current[i].rotation, t);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InterpolateLoopReference)->Unit(benchmark::kMicrosecond);

// The same lerp and slerp with each result written to one of 1,000 transforms through the same
// physics write the manager makes: the reference for the manager's own share of the row.
void BM_InterpolateWriteReference(benchmark::State& state)
{
    StartPhysics();
    static std::vector<Transform*> transforms;
    if (transforms.empty())
        for (int i = 0; i < 1000; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents("Pose", {"Transform"});
            transforms.push_back(go->QueryComponent<Transform>());
        }
    std::vector<Pose> previous(1000), current(1000);
    for (size_t i = 0; i < previous.size(); ++i)
    {
        previous[i] = {Vector3f(float(i), 1, 2), Quaternionf(0, 0, 0, 1)};
        current[i] = {Vector3f(float(i), 1.1f, 2), Normalize(Quaternionf(0.01f, 0.02f, 0, 1))};
    }
    const float t = 0.5f;
    for (auto _ : state)
        for (size_t i = 0; i < transforms.size(); ++i)
            transforms[i]->SetPositionAndRotationFromPhysics(current[i].position * t + previous[i].position * (1 - t),
                                                             QuaternionSlerp(previous[i].rotation, current[i].rotation, t));
    if (!(transforms[1]->GetPosition().y > 1.04f))
        state.SkipWithError("the transforms were not written");
}
BENCHMARK(BM_InterpolateWriteReference)->Unit(benchmark::kMicrosecond);

// 1,000 enter records, each naming one body of the pile (no receivers in this process).
void BM_SendQueuedMessages(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    std::vector<Rigidbody*>& bodies = Pile();
    for (auto _ : state)
    {
        state.PauseTiming();
        ContactQueue& queue = manager.GetContactQueue();
        for (Rigidbody* body : bodies)
        {
            queue.records.emplace_back();
            ContactRecord& record = queue.records.back();
            record.events = NX_NOTIFY_ON_START_TOUCH;
            record.side = 0;
            record.rigidbodyA = body;
            record.rigidbodyB = nullptr;
            record.colliderA = nullptr;
            record.colliderB = nullptr;
            record.firstPoint = 0;
            record.points = ContactPointSpan();
        }
        state.ResumeTiming();
        manager.SendQueuedMessages();
    }
}
BENCHMARK(BM_SendQueuedMessages)->Unit(benchmark::kMicrosecond);

void BM_SendMessageReference(benchmark::State& state)
{
    std::vector<Rigidbody*>& bodies = Pile();
    std::vector<GameObject*> objects;
    for (Rigidbody* body : bodies)
        objects.push_back(body->GetGameObjectPtr());
    for (auto _ : state)
    {
        state.PauseTiming();
        state.ResumeTiming();
        for (GameObject* object : objects)
        {
            MessageData data;
            object->SendMessage(Messages::OnCollisionEnter, data);
        }
    }
}
BENCHMARK(BM_SendMessageReference)->Unit(benchmark::kMicrosecond);
}
