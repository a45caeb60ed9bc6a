// The 2D fixed step with colliders and contact reports against Box2D alone, and the sensor pass
// against one world step, each in the same iteration. "ratio" is engine / reference.
// - A pyramid of 496 boxes (31 rows) on a ground box, stepped by Physics2DManager::FixedUpdate
//   (write-back and reports included) against b2World::Step of the same world built directly: once
//   with a native handler receiving every message, once with nobody listening.
// - 500 boxes and circles dropped from a lattice onto the ground box, landing on each other over
//   the row's 400 steps, against the same world built directly (nobody listening).
// - 100 kinematic sensors moving over 1,000 static boxes: the sensor pass against one step of the
//   module's world.
// Other rigidbodies of the process (the write-back rows' scene) are taken out of the simulation
// while a row runs.

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DBenchmarkSupport.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DSceneSupport.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
using Physics2DBenchmarks::AddComponentOf;
using Physics2DBenchmarks::BodyDefinitionOf;
using Physics2DBenchmarks::OtherBodiesPaused;
using Clock = std::chrono::steady_clock;

BoxCollider2D* MakeBox(const Vector3f& position, const Vector2f& size, bool rigidbody)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Box", {"Transform"});
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    if (rigidbody)
        AddComponentOf<Rigidbody2D>(*gameObject);
    BoxCollider2D* box = AddComponentOf<BoxCollider2D>(*gameObject);
    box->SetSize(size);
    return box;
}

CircleCollider2D* MakeCircle(const Vector3f& position, float radius)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Circle", {"Transform"});
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    AddComponentOf<Rigidbody2D>(*gameObject);
    CircleCollider2D* circle = AddComponentOf<CircleCollider2D>(*gameObject);
    circle->SetRadius(radius);
    return circle;
}

void Destroy(std::vector<Collider2D*>& colliders)
{
    for (Collider2D* collider : colliders)
        DestroyGameObjectHierarchy(collider->GetGameObject());
    colliders.clear();
}

// The same fixture and body as the engine made, in a directly built world.
b2Body* CopyBody(b2World& world, const b2Body& source)
{
    const b2BodyDef def = BodyDefinitionOf(source);
    b2Body* body = world.CreateBody(&def);
    for (const b2Fixture* fixture = source.GetFixtureList(); fixture; fixture = fixture->GetNext())
    {
        b2FixtureDef fixtureDef;
        fixtureDef.shape = fixture->GetShape();
        fixtureDef.friction = fixture->GetFriction();
        fixtureDef.restitution = fixture->GetRestitution();
        fixtureDef.restitutionThreshold = fixture->GetRestitutionThreshold();
        fixtureDef.isSensor = fixture->IsSensor();
        fixtureDef.density = 0;
        body->CreateFixture(&fixtureDef)->SetDensity(fixture->GetDensity());
    }
    if (source.GetType() == b2_dynamicBody)
    {
        b2MassData mass;
        source.GetMassData(&mass);
        body->SetMassData(&mass);
    }
    return body;
}

enum class Scene2D { kPyramid, kDrop };

void RunAgainstBox2D(benchmark::State& state, Scene2D scene, bool reports)
{
    Physics2DBenchmarks::StartObjectModel();
    OtherBodiesPaused paused;
    std::vector<Collider2D*> colliders;
    colliders.push_back(MakeBox(Vector3f(0, -0.5f, 0), Vector2f(80, 1), false));
    if (scene == Scene2D::kPyramid)
    {
        const int rows = 31;
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < rows - row; ++i)
                colliders.push_back(MakeBox(Vector3f(-0.55f * (rows - row - 1) + 1.1f * i, 0.5f + row, 0), Vector2f(1, 1), true));
    }
    else
        for (int i = 0; i < 500; ++i)
        {
            // 25 columns of 20, each row shifted by a quarter so that bodies land on edges.
            const Vector3f at(-18 + 1.5f * float(i % 25) + 0.4f * float((i / 25) % 4), 2 + 1.6f * float(i / 25), 0);
            if (i % 2)
                colliders.push_back(MakeCircle(at, 0.5f));
            else
                colliders.push_back(MakeBox(at, Vector2f(1, 1), true));
        }
    b2World reference(GetPhysics2DWorld()->GetGravity());
    b2World& world = *GetPhysics2DWorld();
    for (Collider2D* collider : colliders)
        CopyBody(reference, *collider->GetFixtures().front()->GetBody());
    Physics2DBenchmarks::SetContactHandlerEnabled(reports);
    Physics2DBenchmarks::ContactMessages() = 0;
    double engineSeconds = 0, referenceSeconds = 0;
    for (auto _ : state)
    {
        const auto a = Clock::now();
        GetPhysics2DManager()->FixedUpdate();
        const auto b = Clock::now();
        reference.Step(0.02f, 8, 3);
        const auto c = Clock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engineSeconds += e;
        referenceSeconds += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(e);
    }
    Physics2DBenchmarks::SetContactHandlerEnabled(false);
    state.counters["ratio"] = referenceSeconds > 0 ? engineSeconds / referenceSeconds : 0;
    state.counters["reference_us"] = referenceSeconds / double(state.iterations()) * 1e6;
    state.counters["messages_per_step"] = double(Physics2DBenchmarks::ContactMessages()) / double(state.iterations());
    // The pile must rest in contact (and, with reports, have sent its messages) for the row to count;
    // the dropped bodies must have come down from the lattice onto the ground or each other.
    if (world.GetContactCount() == 0 || (reports && Physics2DBenchmarks::ContactMessages() == 0))
        state.SkipWithError("the scene made no contacts or sent no messages");
    if (scene == Scene2D::kDrop)
    {
        const float highest = 2 + 1.6f * 19;
        int landed = 0;
        for (size_t i = 1; i < colliders.size(); ++i)
        {
            const float y = colliders[i]->GetFixtures().front()->GetBody()->GetPosition().y;
            landed += y > 0.3f && y < highest - 1;
        }
        state.counters["landed"] = double(landed);
        if (landed < 400)
            state.SkipWithError("the dropped bodies did not come down onto the ground");
    }
    Destroy(colliders);
}

void BM_Pyramid496WithReports(benchmark::State& state) { RunAgainstBox2D(state, Scene2D::kPyramid, true); }
BENCHMARK(BM_Pyramid496WithReports)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_Pyramid496WithoutListeners(benchmark::State& state) { RunAgainstBox2D(state, Scene2D::kPyramid, false); }
BENCHMARK(BM_Pyramid496WithoutListeners)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_Drop500BoxesAndCircles(benchmark::State& state) { RunAgainstBox2D(state, Scene2D::kDrop, false); }
BENCHMARK(BM_Drop500BoxesAndCircles)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_SensorPass100Over1000(benchmark::State& state)
{
    Physics2DBenchmarks::StartObjectModel();
    OtherBodiesPaused paused;
    std::vector<Collider2D*> colliders;
    for (int i = 0; i < 1000; ++i)
        colliders.push_back(MakeBox(Vector3f(float(i % 50) * 1.5f, float(i / 50) * 1.5f, 0), Vector2f(1, 1), false));
    std::vector<Rigidbody2D*> sensors;
    for (int i = 0; i < 100; ++i)
    {
        BoxCollider2D* sensor = MakeBox(Vector3f(float(i % 10) * 7.3f, float(i / 10) * 2.9f, 0), Vector2f(0.8f, 0.8f), true);
        sensor->SetIsTrigger(true);
        Rigidbody2D* body = sensor->GetAttachedRigidbody();
        body->SetIsKinematic(true);
        body->SetVelocity(Vector2f(1.5f, 0.7f));
        sensors.push_back(body);
        colliders.push_back(sensor);
    }
    b2World& world = *GetPhysics2DWorld();
    CollisionListener2D& listener = *GetCollisionListener2D();
    double passSeconds = 0, stepSeconds = 0;
    size_t pairs = 0;
    for (auto _ : state)
    {
        const auto a = Clock::now();
        world.Step(0.02f, 8, 3);
        const auto b = Clock::now();
        listener.RunSensorPass(world);
        const auto c = Clock::now();
        stepSeconds += std::chrono::duration<double>(b - a).count();
        const double p = std::chrono::duration<double>(c - b).count();
        passSeconds += p;
        pairs += listener.GetSensorPairCount();
        state.SetIterationTime(p);
    }
    // The records the pass began are reported and dropped with the scene.
    listener.ReportContacts();
    state.counters["ratio"] = stepSeconds > 0 ? passSeconds / stepSeconds : 0;
    state.counters["step_us"] = stepSeconds / double(state.iterations()) * 1e6;
    state.counters["pairs"] = double(pairs) / double(state.iterations());
    if (pairs == 0)
        state.SkipWithError("the sensor pass found no pairs");
    Destroy(colliders);
}
BENCHMARK(BM_SensorPass100Over1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
}
