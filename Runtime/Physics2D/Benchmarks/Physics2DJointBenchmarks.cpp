// 2D joints through the module's fixed step against Box2D alone, in the same iteration. "ratio" is
// engine / reference.
// - A chain of 100 bodies joined by hinges (the first to the ground), swinging under gravity,
//   stepped by Physics2DManager::FixedUpdate (write-back included) against b2World::Step of the
//   same bodies and joints built directly.
// - 100 pairs of bodies joined by 2 Hz springs: the fixed step with its per-step stiffness pass
//   against the directly built world stepped with the stiffness fixed at its first value.
// Other rigidbodies of the process are taken out of the simulation while a row runs.

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DBenchmarkSupport.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DSceneSupport.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using Physics2DBenchmarks::AddComponentOf;
using Physics2DBenchmarks::BodyDefinitionOf;
using Physics2DBenchmarks::OtherBodiesPaused;
using JointClock = std::chrono::steady_clock;

Rigidbody2D* MakeBody(const Vector3f& position)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Link", {"Transform"});
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    return AddComponentOf<Rigidbody2D>(*gameObject);
}

// The engine's bodies and joints rebuilt in a world of their own.
class ReferenceWorld
{
public:
    explicit ReferenceWorld(const b2Vec2& gravity) : m_World(gravity)
    {
        b2BodyDef ground;
        m_Bodies[GetPhysics2DGroundBody()] = m_World.CreateBody(&ground);
    }
    void AddBody(const b2Body& source)
    {
        const b2BodyDef def = BodyDefinitionOf(source);
        b2Body* body = m_World.CreateBody(&def);
        b2MassData mass;
        source.GetMassData(&mass);
        body->SetMassData(&mass);
        m_Bodies[&source] = body;
    }
    void AddJoint(b2Joint& source)
    {
        b2Body* a = m_Bodies.at(source.GetBodyA());
        b2Body* b = m_Bodies.at(source.GetBodyB());
        if (source.GetType() == e_revoluteJoint)
        {
            const b2RevoluteJoint& r = static_cast<const b2RevoluteJoint&>(source);
            b2RevoluteJointDef def;
            def.bodyA = a;
            def.bodyB = b;
            def.localAnchorA = r.GetLocalAnchorA();
            def.localAnchorB = r.GetLocalAnchorB();
            def.referenceAngle = r.GetReferenceAngle();
            m_World.CreateJoint(&def);
        }
        else if (source.GetType() == e_distanceJoint)
        {
            const b2DistanceJoint& d = static_cast<const b2DistanceJoint&>(source);
            b2DistanceJointDef def;
            def.bodyA = a;
            def.bodyB = b;
            def.localAnchorA = d.GetLocalAnchorA();
            def.localAnchorB = d.GetLocalAnchorB();
            def.length = d.GetLength();
            def.minLength = d.GetMinLength();
            def.maxLength = d.GetMaxLength();
            def.stiffness = d.GetStiffness();
            def.damping = d.GetDamping();
            m_World.CreateJoint(&def);
        }
    }
    b2World& World() { return m_World; }

private:
    b2World m_World;
    std::unordered_map<const b2Body*, b2Body*> m_Bodies;
};

void DestroyBodies(std::vector<Rigidbody2D*>& bodies)
{
    for (Rigidbody2D* body : bodies)
        DestroyGameObjectHierarchy(body->GetGameObject());
    bodies.clear();
}

// Steps both worlds once per iteration; the row fails when the engine's joints did not hold.
void RunAgainstReference(benchmark::State& state, ReferenceWorld& reference, const std::vector<Rigidbody2D*>& bodies)
{
    double engineSeconds = 0, referenceSeconds = 0;
    for (auto _ : state)
    {
        const auto a = JointClock::now();
        GetPhysics2DManager()->FixedUpdate();
        const auto b = JointClock::now();
        reference.World().Step(0.02f, 8, 3);
        const auto c = JointClock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engineSeconds += e;
        referenceSeconds += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(e);
    }
    state.counters["ratio"] = referenceSeconds > 0 ? engineSeconds / referenceSeconds : 0;
    state.counters["reference_us"] = referenceSeconds / double(state.iterations()) * 1e6;
    state.counters["joints"] = double(GetPhysics2DWorld()->GetJointCount());
    (void)bodies;
}

void BM_HingeChain100(benchmark::State& state)
{
    Physics2DBenchmarks::StartObjectModel();
    OtherBodiesPaused paused;
    std::vector<Rigidbody2D*> bodies;
    std::vector<HingeJoint2D*> hinges;
    for (int i = 0; i < 100; ++i)
    {
        Rigidbody2D* body = MakeBody(Vector3f(0.5f + float(i), 10, 0));
        HingeJoint2D* hinge = AddComponentOf<HingeJoint2D>(body->GetGameObject());
        hinge->SetAnchor(Vector2f(-0.5f, 0));
        if (i > 0)
        {
            hinge->SetConnectedBody(PPtr<Rigidbody2D>(bodies.back()));
            hinge->SetConnectedAnchor(Vector2f(0.5f, 0));
        }
        else
            hinge->SetConnectedAnchor(Vector2f(0, 10));
        bodies.push_back(body);
        hinges.push_back(hinge);
    }
    ReferenceWorld reference(GetPhysics2DWorld()->GetGravity());
    for (Rigidbody2D* body : bodies)
        reference.AddBody(*body->GetBody());
    int live = 0;
    for (HingeJoint2D* hinge : hinges)
        if (b2Joint* joint = hinge->GetJoint())
        {
            reference.AddJoint(*joint);
            ++live;
        }
    RunAgainstReference(state, reference, bodies);
    // The chain must hang from its hinges: the last link stays within the chain's length of the pin.
    const b2Vec2 end = bodies.back()->GetBody()->GetPosition();
    if (live != 100 || !(end.x * end.x + (end.y - 10) * (end.y - 10) <= 101.0f * 101.0f))
        state.SkipWithError("the chain lost its hinges");
    DestroyBodies(bodies);
}
BENCHMARK(BM_HingeChain100)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_SpringPairs100(benchmark::State& state)
{
    Physics2DBenchmarks::StartObjectModel();
    OtherBodiesPaused paused;
    std::vector<Rigidbody2D*> bodies;
    std::vector<SpringJoint2D*> springs;
    for (int i = 0; i < 100; ++i)
    {
        Rigidbody2D* top = MakeBody(Vector3f(float(i) * 3, 0, 0));
        Rigidbody2D* bottom = MakeBody(Vector3f(float(i) * 3, -1.5f, 0));
        top->SetGravityScale(0);
        SpringJoint2D* spring = AddComponentOf<SpringJoint2D>(bottom->GetGameObject());
        spring->SetConnectedBody(PPtr<Rigidbody2D>(top));
        spring->SetFrequency(2);
        spring->SetDampingRatio(0.1f);
        bodies.push_back(top);
        bodies.push_back(bottom);
        springs.push_back(spring);
    }
    ReferenceWorld reference(GetPhysics2DWorld()->GetGravity());
    for (Rigidbody2D* body : bodies)
        reference.AddBody(*body->GetBody());
    for (SpringJoint2D* spring : springs)
        if (b2Joint* joint = spring->GetJoint())
            reference.AddJoint(*joint);
    const size_t stepped = GetPhysics2DManager()->GetSteppedJointCount();
    RunAgainstReference(state, reference, bodies);
    state.counters["stepped_joints"] = double(stepped);
    if (stepped != 100 || reference.World().GetJointCount() != 100)
        state.SkipWithError("the springs are not on the stepped list");
    DestroyBodies(bodies);
}
BENCHMARK(BM_SpringPairs100)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);
}
