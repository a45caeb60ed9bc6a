// Character controllers and wheels against their references in the same run: a controller's move
// among 1,000 boxes against three raw Bullet sweeps of the same capsule (the passes a move makes),
// and a fixed step of a body on four wheels against the same body's step with four closest-hit
// ray casts done by hand.

#include <benchmark/benchmark.h>

#include "Platform/PhysicsKit/KitBullet.h"

#include <cmath>
#include <cstdlib>

namespace
{
struct HeapAllocator : NxUserAllocator
{
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        void* p = nullptr;
        return posix_memalign(&p, 16, size) == 0 ? p : nullptr;
    }
    void* realloc(void* p, size_t size) override { return std::realloc(p, size); }
    void free(void* p) override { std::free(p); }
};

struct Quiet : NxUserOutputStream
{
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

struct Scene
{
    HeapAllocator allocator;
    Quiet output;
    NxPhysicsSDK* sdk;
    NxScene* scene;
    Scene()
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
        sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0);
        sdk->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0);
        NxSceneDesc d;
        d.gravity = NxVec3(0, -9.81f, 0);
        d.timeStepMethod = NX_TIMESTEP_VARIABLE;
        scene = sdk->createScene(d);
    }
    ~Scene() { sdk->release(); }
    NxActor* box(const NxVec3& at, const NxVec3& half)
    {
        NxBoxShapeDesc s;
        s.dimensions = half;
        NxActorDesc a;
        a.globalPose.t = at;
        a.shapes.push_back(&s);
        return scene->createActor(a);
    }
    // A floor and 1,000 boxes on it in a 40 x 25 grid, 2 m apart, with lanes between them.
    void boxes()
    {
        box(NxVec3(0, -0.5f, 0), NxVec3(100, 0.5f, 100));
        for (int x = 0; x < 40; ++x)
            for (int z = 0; z < 25; ++z)
                box(NxVec3(x * 2.0f - 40, 0.5f, z * 2.0f - 25), NxVec3(0.5f, 0.5f, 0.5f));
    }
};

const float kRadius = 0.3f, kHeight = 1.4f, kSkin = 0.08f;
// A walk along a lane, back and forth, with gravity's pull.
NxVec3 Step(size_t i) { return NxVec3((i / 200) % 2 ? -0.05f : 0.05f, -0.05f, 0.01f * std::sin(i * 0.1f)); }

void BM_ControllerMoveAmongBoxes(benchmark::State& state)
{
    Scene s;
    s.boxes();
    NxControllerManager* manager = NxCreateControllerManager(&s.allocator);
    NxCapsuleControllerDesc d;
    d.position = NxExtendedVec3(-39, kHeight * 0.5f + kRadius + kSkin, -24);
    d.radius = kRadius;
    d.height = kHeight;
    d.skinWidth = kSkin;
    d.stepOffset = 0.3f;
    NxController* c = manager->createController(s.scene, d);
    size_t i = 0;
    NxU32 flags = 0, all = 0;
    for (auto _ : state)
    {
        c->move(Step(i++), 0xffffffffu, 0, flags);
        all |= flags;
    }
    benchmark::DoNotOptimize(all);
    NxReleaseControllerManager(manager);
}
BENCHMARK(BM_ControllerMoveAmongBoxes);

void BM_ThreeRawCapsuleSweepsAmongBoxes(benchmark::State& state)
{
    Scene s;
    s.boxes();
    btSoftRigidDynamicsWorld* world = NxKitAccess::world(*s.scene);
    btCapsuleShape capsule(kRadius, kHeight);
    btVector3 at(-39, kHeight * 0.5f + kRadius + kSkin, -24);
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        // The move's passes: up by the step offset less the skin, sideways, down by the step and
        // the motion's fall, each reaching a skin width further and stopping a skin width short.
        const NxVec3 step = Step(i++);
        const btVector3 side(step.x, 0, step.z);
        const btScalar sideLength = side.length();
        const btVector3 passes[3] = {btVector3(0, 0.22f + kSkin, 0), side * ((sideLength + kSkin) / sideLength),
                                     btVector3(0, -(0.22f - step.y + kSkin), 0)};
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
}
BENCHMARK(BM_ThreeRawCapsuleSweepsAmongBoxes);

// A 1,000 kg box, with four wheels or without, resting on a floor.
NxActor* Car(Scene& s, bool wheels)
{
    s.box(NxVec3(0, -0.5f, 0), NxVec3(50, 0.5f, 50));
    NxBoxShapeDesc chassis;
    chassis.dimensions = NxVec3(1, 0.25f, 2);
    // The rays by hand leave the chassis out by its group, as the wheels leave out their actor.
    chassis.group = 1;
    NxWheelShapeDesc w[4];
    NxActorDesc a;
    a.globalPose.t = NxVec3(0, 0.83f, 0);
    a.shapes.push_back(&chassis);
    const NxReal x[4] = {-0.9f, 0.9f, -0.9f, 0.9f}, z[4] = {-1.6f, -1.6f, 1.6f, 1.6f};
    for (int i = 0; wheels && i < 4; ++i)
    {
        w[i].localPose.t = NxVec3(x[i], -0.2f, z[i]);
        w[i].radius = 0.4f;
        w[i].suspensionTravel = 0.3f;
        w[i].suspension = NxSpringDesc(35000, 4500, 0);
        w[i].inverseWheelMass = 1.0f / 20;
        a.shapes.push_back(&w[i]);
    }
    NxBodyDesc body;
    body.mass = 1000;
    // Without wheels the body floats where the wheels hold the other: the same step, no contact.
    if (!wheels)
        body.flags = NX_BF_DISABLE_GRAVITY;
    a.body = &body;
    return s.scene->createActor(a);
}

void BM_StepBodyOnFourWheels(benchmark::State& state)
{
    Scene s;
    NxActor* car = Car(s, true);
    for (auto _ : state)
    {
        s.scene->simulate(0.02f);
        s.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
    // Every wheel stays on the ground and the body awake: each step does the same work.
    NxU32 grounded = 0;
    for (NxU32 i = 0; i < car->getNbShapes(); ++i)
        if (NxWheelShape* w = car->getShapes()[i]->isWheel())
        {
            NxWheelContactData contact;
            grounded += w->getContact(contact) != nullptr;
        }
    state.counters["grounded"] = grounded;
    state.counters["asleep"] = car->isSleeping();
}
BENCHMARK(BM_StepBodyOnFourWheels);

void BM_StepBodyAndFourRays(benchmark::State& state)
{
    Scene s;
    NxActor* car = Car(s, false);
    size_t hits = 0;
    for (auto _ : state)
    {
        s.scene->simulate(0.02f);
        s.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        const NxMat34 pose = car->getGlobalPose();
        for (int i = 0; i < 4; ++i)
        {
            NxRaycastHit hit;
            const NxVec3 origin = pose * NxVec3(i & 1 ? 0.9f : -0.9f, -0.2f, i & 2 ? 1.6f : -1.6f);
            hits += s.scene->raycastClosestShape(NxRay(origin, NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit, ~2u, 0.7f) != nullptr;
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_StepBodyAndFourRays);
} // namespace
