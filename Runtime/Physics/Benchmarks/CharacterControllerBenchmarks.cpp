// The character controller's move among 1,000 boxes against three raw Bullet sweeps of the same
// capsule on the same world (the up, side and down passes a move makes), in the same run.

#include "Platform/PhysicsKit/KitBullet.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Benchmarks/PhysicsBenchmarkSupport.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PrimitiveColliders.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
const float kFieldZ = 6000; // apart from the other benchmarks' bodies
const float kRadius = 0.3f, kHeight = 2, kSkin = 0.08f, kStep = 0.3f;

// A game object placed first, its component added there.
Component* Place(const char* name, const char* component, const Vector3f& position)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, {"Transform"});
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    std::string error;
    return AddComponentToGameObjectByName(*gameObject, component, error);
}

// A floor and 1,000 unit boxes on it in a 40 x 25 grid, 2 m apart, and a controller in a lane.
CharacterController& Field()
{
    static CharacterController* controller = nullptr;
    if (controller)
        return *controller;
    StartPhysics();
    static_cast<BoxCollider*>(Place("Floor", "BoxCollider", Vector3f(0, -0.5f, kFieldZ)))->SetSize(Vector3f(200, 1, 200));
    for (int x = 0; x < 40; ++x)
        for (int z = 0; z < 25; ++z)
            Place("Box", "BoxCollider", Vector3f(x * 2.0f - 40, 0.5f, kFieldZ + z * 2.0f - 25));
    controller = static_cast<CharacterController*>(
        Place("Character", "CharacterController", Vector3f(-39, kHeight * 0.5f + kSkin, kFieldZ - 24)));
    controller->SetRadius(kRadius);
    controller->SetHeight(kHeight);
    return *controller;
}

// A walk along the lane, back and forth, with gravity's pull.
Vector3f Step(size_t i) { return Vector3f((i / 200) % 2 ? -0.05f : 0.05f, -0.05f, 0.01f * std::sin(i * 0.1f)); }

void BM_CharacterControllerMove(benchmark::State& state)
{
    CharacterController& c = Field();
    size_t i = 0;
    int flags = 0;
    for (auto _ : state)
        flags |= c.Move(Step(i++));
    benchmark::DoNotOptimize(flags);
    // The walk stays on the floor and meets the boxes' sides.
    state.counters["flags"] = flags;
    const float y = c.GetTransformPtr()->GetPosition().y;
    state.counters["y"] = y;
    // Standing on the floor the centre is half the height (plus the skin) above it.
    if (!(y > kHeight * 0.25f && y < kHeight))
        state.SkipWithError("the character does not stand on the floor");
}
BENCHMARK(BM_CharacterControllerMove);

void BM_CharacterControllerThreeRawSweeps(benchmark::State& state)
{
    Field();
    btCollisionWorld* world = NxKitAccess::world(*GetPhysicsScene());
    btCapsuleShape capsule(kRadius, kHeight - 2 * kRadius);
    btVector3 at(-39, kHeight * 0.5f + kSkin, kFieldZ - 24);
    const float rise = kStep - kSkin;
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        // The move's passes, each reaching a skin width further and stopping a skin width short.
        const Vector3f step = Step(i++);
        const btVector3 side(step.x, 0, step.z);
        const btScalar sideLength = side.length();
        const btVector3 passes[3] = {btVector3(0, rise + kSkin, 0), side * ((sideLength + kSkin) / sideLength),
                                     btVector3(0, -(rise - step.y + kSkin), 0)};
        for (const btVector3& motion : passes)
        {
            const btVector3 to = at + motion;
            btCollisionWorld::ClosestConvexResultCallback cb(at, to);
            world->convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), at),
                                   btTransform(btQuaternion::getIdentity(), to), cb);
            hits += cb.hasHit();
            const btScalar reach = motion.length();
            const btScalar moved = cb.hasHit() ? btMax(btScalar(0), cb.m_closestHitFraction * reach - kSkin) : reach - kSkin;
            at += motion * (moved / reach);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = double(hits) / double(i);
}
BENCHMARK(BM_CharacterControllerThreeRawSweeps);
} // namespace
