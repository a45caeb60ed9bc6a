#include <benchmark/benchmark.h>

#include "Platform/PhysicsKit/KitBullet.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <memory>
#include <random>
#include <vector>

namespace
{
struct PhysicsAllocator : NxUserAllocator
{
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override { return MemAlloc(size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__); }
    void* realloc(void* p, size_t size) override { return MemRealloc(p, size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__); }
    void free(void* p) override { MemFree(p, kMemPhysics); }
};

struct QuietOutput : NxUserOutputStream
{
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

struct CountingContacts : NxUserContactReport
{
    size_t pairs = 0;
    void onContactNotify(NxContactPair& pair, NxU32) override { pairs += pair.patchCount; }
};

struct CountingTriggers : NxUserTriggerReport
{
    size_t events = 0;
    void onTrigger(NxShape&, NxShape&, NxTriggerFlag) override { ++events; }
};

// One SDK and scene per benchmark; actors are added by the benchmark.
struct World
{
    PhysicsAllocator allocator;
    QuietOutput output;
    NxPhysicsSDK* sdk;
    NxScene* scene;
    World()
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
        // Never sleep: each step of the benchmark does the same work.
        sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0);
        sdk->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0);
        NxSceneDesc d;
        d.gravity = NxVec3(0, -9.81f, 0);
        d.timeStepMethod = NX_TIMESTEP_VARIABLE;
        scene = sdk->createScene(d);
    }
    ~World() { sdk->release(); }
    NxActor* box(const NxVec3& at, const NxVec3& half, bool dynamic, NxU32 flags = 0)
    {
        NxBoxShapeDesc s;
        s.dimensions = half;
        s.shapeFlags = flags;
        return actor(s, at, dynamic);
    }
    // An actor of the one shape at `at`; a dynamic one has density 1.
    NxActor* actor(NxShapeDesc& shape, const NxVec3& at, bool dynamic)
    {
        NxActorDesc a;
        a.globalPose.t = at;
        a.shapes.push_back(&shape);
        NxBodyDesc body;
        if (dynamic)
        {
            a.body = &body;
            a.density = 1;
        }
        return scene->createActor(a);
    }
    btSoftRigidDynamicsWorld* raw() { return NxKitAccess::world(*scene); }
};

// 10,000 static boxes on a 100 x 100 grid; rays straight down at random points of it.
void FillGrid(World& w)
{
    for (int x = 0; x < 100; ++x)
        for (int z = 0; z < 100; ++z)
            w.box(NxVec3(x * 2.0f, 0, z * 2.0f), NxVec3(0.8f, 0.5f, 0.8f), false);
}

std::vector<NxVec3> GridRayOrigins()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 198);
    std::vector<NxVec3> o(1024);
    for (NxVec3& v : o)
        v = NxVec3(u(rng), 10, u(rng));
    return o;
}

void BM_ClosestRayLayer(benchmark::State& state)
{
    World w;
    FillGrid(w);
    std::vector<NxVec3> origins = GridRayOrigins();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        NxRaycastHit hit;
        hits += w.scene->raycastClosestShape(NxRay(origins[i++ & 1023], NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit, 0xffffffff, 20) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_ClosestRayLayer);

void BM_ClosestRayRaw(benchmark::State& state)
{
    World w;
    FillGrid(w);
    std::vector<NxVec3> origins = GridRayOrigins();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        btVector3 from = ToBt(origins[i++ & 1023]), to = from - btVector3(0, 20, 0);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        w.raw()->rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_ClosestRayRaw);

// A horizontal ray across a row of 100 boxes, every hit.
struct AllHits : NxUserRaycastReport
{
    size_t n = 0;
    bool onHit(const NxRaycastHit&) override { ++n; return true; }
};

void FillRow(World& w)
{
    for (int x = 0; x < 100; ++x)
        w.box(NxVec3(x * 2.0f, 0, 0), NxVec3(0.5f), false);
}

void BM_AllHitsRayLayer(benchmark::State& state)
{
    World w;
    FillRow(w);
    AllHits report;
    for (auto _ : state)
        w.scene->raycastAllShapes(NxRay(NxVec3(-5, 0.1f, 0.1f), NxVec3(1, 0, 0)), report, NX_ALL_SHAPES, 0xffffffff, 210);
    state.counters["hits"] = double(report.n) / double(state.iterations());
}
BENCHMARK(BM_AllHitsRayLayer);

void BM_AllHitsRayRaw(benchmark::State& state)
{
    World w;
    FillRow(w);
    size_t n = 0;
    btVector3 from(-5, 0.1f, 0.1f), to(205, 0.1f, 0.1f);
    for (auto _ : state)
    {
        btCollisionWorld::AllHitsRayResultCallback cb(from, to);
        w.raw()->rayTest(from, to, cb);
        n += size_t(cb.m_collisionObjects.size());
    }
    state.counters["hits"] = double(n) / double(state.iterations());
}
BENCHMARK(BM_AllHitsRayRaw);

// A pile of 1,000 boxes (10 x 10 x 10) on a floor, settled, then stepped by 0.02 s.
void FillPile(World& w)
{
    w.box(NxVec3(0, -0.5f, 0), NxVec3(50, 0.5f, 50), false);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            for (int z = 0; z < 10; ++z)
                w.box(NxVec3(x * 1.05f, 0.5f + y * 1.0f, z * 1.05f), NxVec3(0.5f), true);
    for (int i = 0; i < 50; ++i)
        w.scene->simulate(0.02f), w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
}

void BM_StepPileLayer(benchmark::State& state)
{
    World w;
    CountingContacts contacts;
    if (state.range(0))
    {
        w.scene->setUserContactReport(&contacts);
        w.scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    }
    FillPile(w);
    for (auto _ : state)
    {
        w.scene->simulate(0.02f);
        w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    }
    state.counters["patches"] = double(contacts.pairs) / double(state.iterations());
}
BENCHMARK(BM_StepPileLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StepPileRaw(benchmark::State& state)
{
    World w;
    FillPile(w);
    // Bullet alone: without the layer's tick work (its damping and trigger follow-up).
    w.raw()->setInternalTickCallback(nullptr, nullptr, true);
    w.raw()->setInternalTickCallback(nullptr, nullptr, false);
    for (auto _ : state)
        w.raw()->stepSimulation(0.02f, 0);
}
BENCHMARK(BM_StepPileRaw)->Unit(benchmark::kMillisecond);

// 1,000 bodies, boxes and spheres by turns, dropped onto a floor and stepped 300 times by 0.02 s:
// argument 0 drops a close lattice whose bodies land on each other, argument 1 bodies spread so
// far apart that each lands alone; arguments 2 and 3 are the same with every box turned by its own
// rotation, given as the box shape's local pose (the reference turns its box body the same). The
// reference steps the same bodies in a plain Bullet world with the layer's settings (split
// impulse without a threshold, the default skin as the margin, friction 0.5, no sleeping).
struct Drop
{
    NxVec3 at;
    bool sphere;
    NxQuat turn;
};

std::vector<Drop> DropLayout(int layout)
{
    const bool spread = (layout & 1) != 0, turned = (layout & 2) != 0;
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> jitter(-0.15f, 0.15f), wide(-60, 60), high(1, 40), unit(-1, 1), angle(0, 3.14159f);
    std::vector<Drop> drops;
    for (int i = 0; i < 1000; ++i)
    {
        const int x = i % 10, z = (i / 10) % 10, y = i / 100;
        const NxVec3 at = spread ? NxVec3(wide(rng), high(rng), wide(rng))
                                 : NxVec3(x * 1.15f + jitter(rng), 1.0f + y * 1.2f, z * 1.15f + jitter(rng));
        NxQuat turn;
        if (turned)
        {
            NxVec3 axis(unit(rng), unit(rng), unit(rng));
            axis = axis * (1 / std::max(axis.magnitude(), 1e-3f));
            turn = NxQuat::fromAngleAxis(angle(rng), axis);
        }
        drops.push_back({at, i % 2 == 1, turn});
    }
    return drops;
}

const int kDropSteps = 300;

// Every body came to rest on the floor or the bodies below it: above the floor's top and below
// where it started.
bool DropsRested(const std::vector<float>& heights, const std::vector<Drop>& drops)
{
    for (size_t i = 0; i < heights.size(); ++i)
        if (!(heights[i] > 0.3f && heights[i] < drops[i].at.y + 0.01f))
            return false;
    return true;
}

void BM_Drop1000Layer(benchmark::State& state)
{
    const std::vector<Drop> drops = DropLayout(int(state.range(0)));
    std::vector<float> heights;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        w->box(NxVec3(0, -0.5f, 0), NxVec3(100, 0.5f, 100), false);
        std::vector<NxActor*> bodies;
        for (const Drop& d : drops)
        {
            if (d.sphere)
            {
                NxSphereShapeDesc s;
                s.radius = 0.5f;
                bodies.push_back(w->actor(s, d.at, true));
            }
            else
            {
                NxBoxShapeDesc s;
                s.dimensions = NxVec3(0.5f);
                s.localPose.M.fromQuat(d.turn);
                bodies.push_back(w->actor(s, d.at, true));
            }
        }
        state.ResumeTiming();
        for (int k = 0; k < kDropSteps; ++k)
        {
            w->scene->simulate(0.02f);
            w->scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        state.PauseTiming();
        heights.clear();
        for (NxActor* a : bodies)
            heights.push_back(a->getGlobalPosition().y);
        w.reset();
        state.ResumeTiming();
    }
    if (!DropsRested(heights, drops))
        state.SkipWithError("the bodies did not come to rest on the floor");
}
BENCHMARK(BM_Drop1000Layer)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Drop1000Bullet(benchmark::State& state)
{
    const std::vector<Drop> drops = DropLayout(int(state.range(0)));
    std::vector<float> heights;
    const float margin = 0.025f;
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        world.getSolverInfo().m_restitutionVelocityThreshold = 2;
        btBoxShape floorShape(btVector3(100, 0.5f, 100)), boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btSphereShape sphereShape(0.5f);
        floorShape.setMargin(margin);
        boxShape.setMargin(margin);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        auto add = [&](btCollisionShape* shape, const btVector3& at, btScalar mass, const NxQuat& turn = NxQuat()) {
            btVector3 inertia(0, 0, 0);
            if (mass > 0)
                shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_startWorldTransform.setOrigin(at);
            info.m_startWorldTransform.setRotation(ToBt(turn));
            info.m_friction = 0.5f;
            info.m_restitution = 0;
            info.m_linearSleepingThreshold = info.m_angularSleepingThreshold = 0;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        };
        add(&floorShape, btVector3(0, -0.5f, 0), 0);
        for (const Drop& d : drops)
            add(d.sphere ? static_cast<btCollisionShape*>(&sphereShape) : &boxShape, ToBt(d.at),
                d.sphere ? float(4.0 / 3.0 * M_PI * 0.125) : 1.0f, d.turn);
        state.ResumeTiming();
        for (int k = 0; k < kDropSteps; ++k)
            world.stepSimulation(0.02f, 0);
        state.PauseTiming();
        heights.clear();
        for (size_t i = 1; i < bodies.size(); ++i)
            heights.push_back(bodies[i]->getWorldTransform().getOrigin().y());
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        bodies.clear();
        state.ResumeTiming();
    }
    if (!DropsRested(heights, drops))
        state.SkipWithError("the bodies did not come to rest on the floor");
}
BENCHMARK(BM_Drop1000Bullet)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(2)->Unit(benchmark::kMillisecond);

// 500 small dynamic boxes spread over 10 trigger boxes: the step's overlap walk and its reports.
void BM_TriggerWalk(benchmark::State& state)
{
    World w;
    CountingTriggers triggers;
    w.scene->setUserTriggerReport(&triggers);
    w.scene->setGravity(NxVec3(0, 0, 0));
    for (int t = 0; t < 10; ++t)
        w.box(NxVec3(t * 20.0f, 0, 0), NxVec3(5), false, NX_TRIGGER_ENABLE);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-4.5f, 4.5f);
    for (int i = 0; i < 500; ++i)
        w.box(NxVec3((i % 10) * 20.0f + u(rng), u(rng), u(rng)), NxVec3(0.2f), true);
    for (auto _ : state)
    {
        w.scene->simulate(0.02f);
        w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    }
    state.counters["events"] = double(triggers.events) / double(state.iterations());
}
BENCHMARK(BM_TriggerWalk)->Unit(benchmark::kMillisecond);
} // namespace

// ---- Triangle meshes: cooking and rays, each beside Bullet over the same arrays --------------

namespace
{
struct GrowingStream : NxStream
{
    std::vector<uint8_t> bytes;
    mutable size_t at = 0;
    void take(void* out, size_t n) const
    {
        std::memcpy(out, bytes.data() + at, n);
        at += n;
    }
    NxU8 readByte() const override { NxU8 v; take(&v, 1); return v; }
    NxU16 readWord() const override { NxU16 v; take(&v, 2); return v; }
    NxU32 readDword() const override { NxU32 v; take(&v, 4); return v; }
    NxF32 readFloat() const override { NxF32 v; take(&v, 4); return v; }
    NxF64 readDouble() const override { NxF64 v; take(&v, 8); return v; }
    void readBuffer(void* b, NxU32 n) const override { take(b, n); }
    NxStream& put(const void* p, size_t n)
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    NxStream& storeByte(NxU8 v) override { return put(&v, 1); }
    NxStream& storeWord(NxU16 v) override { return put(&v, 2); }
    NxStream& storeDword(NxU32 v) override { return put(&v, 4); }
    NxStream& storeFloat(NxF32 v) override { return put(&v, 4); }
    NxStream& storeDouble(NxF64 v) override { return put(&v, 8); }
    NxStream& storeBuffer(const void* b, NxU32 n) override { return put(b, n); }
    size_t bytesLeft() const override { return bytes.size() - at; }
};

// A bumpy 71 x 71 grid: 10,082 triangles.
struct TerrainArrays
{
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    TerrainArrays()
    {
        const int n = 71;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                points.insert(points.end(), {float(x), 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f), float(z)});
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
    }
    NxTriangleMeshDesc desc() const
    {
        NxTriangleMeshDesc d;
        d.numVertices = NxU32(points.size() / 3);
        d.numTriangles = NxU32(triangles.size() / 3);
        d.pointStrideBytes = 12;
        d.triangleStrideBytes = 12;
        d.points = points.data();
        d.triangles = triangles.data();
        return d;
    }
};
} // namespace

void BM_CookAndCreateTriangleMesh10000(benchmark::State& state)
{
    World w;
    TerrainArrays t;
    for (auto _ : state)
    {
        GrowingStream s;
        NxCookTriangleMesh(t.desc(), s);
        NxTriangleMesh* mesh = w.sdk->createTriangleMesh(s);
        benchmark::DoNotOptimize(mesh);
        w.sdk->releaseTriangleMesh(*mesh);
    }
}
BENCHMARK(BM_CookAndCreateTriangleMesh10000)->Unit(benchmark::kMicrosecond);

void BM_BulletBvhFromArrays10000(benchmark::State& state)
{
    World w; // the same allocator hook
    TerrainArrays t;
    for (auto _ : state)
    {
        btTriangleIndexVertexArray arrays(int(t.triangles.size() / 3), reinterpret_cast<int*>(t.triangles.data()), 12,
                                          int(t.points.size() / 3), t.points.data(), 12);
        btBvhTriangleMeshShape shape(&arrays, true, true);
        benchmark::DoNotOptimize(&shape);
    }
}
BENCHMARK(BM_BulletBvhFromArrays10000)->Unit(benchmark::kMicrosecond);

// The terrain cooked and placed as a static floor of the world.
struct MeshFloor
{
    World& w;
    NxTriangleMesh* mesh;
    NxActor* floor;
    explicit MeshFloor(World& world) : w(world)
    {
        TerrainArrays t;
        GrowingStream s;
        NxCookTriangleMesh(t.desc(), s);
        mesh = w.sdk->createTriangleMesh(s);
        NxTriangleMeshShapeDesc shape;
        shape.meshData = mesh;
        NxActorDesc a;
        a.shapes.push_back(&shape);
        floor = w.scene->createActor(a);
    }
    ~MeshFloor()
    {
        w.scene->releaseActor(*floor);
        w.sdk->releaseTriangleMesh(*mesh);
    }
};

void BM_KitClosestRayOnCookedMesh(benchmark::State& state)
{
    World w;
    MeshFloor floor(w);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(1, 70);
    std::vector<NxVec3> origins;
    for (int i = 0; i < 1024; ++i)
        origins.emplace_back(u(rng), 10, u(rng));
    size_t i = 0;
    for (auto _ : state)
    {
        NxRaycastHit hit;
        benchmark::DoNotOptimize(w.scene->raycastClosestShape(NxRay(origins[i++ & 1023], NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit, ~0u, 100));
    }
}
BENCHMARK(BM_KitClosestRayOnCookedMesh);

void BM_BulletRayTestOnSameMesh(benchmark::State& state)
{
    World w;
    MeshFloor floor(w);
    btSoftRigidDynamicsWorld* world = w.raw();
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(1, 70);
    std::vector<btVector3> origins;
    for (int i = 0; i < 1024; ++i)
        origins.emplace_back(u(rng), 10, u(rng));
    size_t i = 0;
    for (auto _ : state)
    {
        const btVector3& o = origins[i++ & 1023];
        btCollisionWorld::ClosestRayResultCallback cb(o, o - btVector3(0, 100, 0));
        world->rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
}
BENCHMARK(BM_BulletRayTestOnSameMesh);

namespace
{
// A chain of 100 boxes hanging from the world, each tied to the one above by a six-degree-of-
// freedom joint with the linear motions locked and the angular ones free, swinging sideways.
const int kChainLinks = 100;

void BuildChain(World& w)
{
    w.sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0);
    NxActor* above = nullptr;
    for (int i = 0; i < kChainLinks; ++i)
    {
        NxActor* link = w.box(NxVec3(0.3f * i, -0.5f * i, 0), NxVec3(0.1f, 0.2f, 0.1f), true);
        NxD6JointDesc d;
        d.actor[0] = link;
        d.actor[1] = above;
        d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
        d.setGlobalAnchor(NxVec3(0.3f * i, -0.5f * i + 0.25f, 0));
        d.setGlobalAxis(NxVec3(0, 1, 0));
        w.scene->createJoint(d);
        above = link;
    }
}

void BM_StepChainLayer(benchmark::State& state)
{
    World w;
    BuildChain(w);
    for (int i = 0; i < 10; ++i)
        w.scene->simulate(0.02f), w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    for (auto _ : state)
    {
        w.scene->simulate(0.02f);
        w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    }
}
BENCHMARK(BM_StepChainLayer)->Unit(benchmark::kMicrosecond);

// The same chain built directly from Bullet: box bodies and btGeneric6DofSpring2Constraints in a
// plain discrete world with the solver iterations the layer uses.
void BM_StepChainRaw(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = 4;
    btBoxShape shape(btVector3(0.1f, 0.2f, 0.1f));
    btVector3 inertia;
    shape.calculateLocalInertia(0.016f, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> joints;
    btRigidBody* above = nullptr;
    for (int i = 0; i < kChainLinks; ++i)
    {
        btRigidBody::btRigidBodyConstructionInfo info(0.016f, nullptr, &shape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(0.3f * i, -0.5f * i, 0));
        bodies.emplace_back(new btRigidBody(info));
        btRigidBody* link = bodies.back().get();
        link->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(link);
        const btVector3 anchor(0.3f * i, -0.5f * i + 0.25f, 0);
        btTransform inLink(btMatrix3x3::getIdentity(), anchor - link->getCenterOfMassPosition());
        btTransform inAbove(btMatrix3x3::getIdentity(), above ? anchor - above->getCenterOfMassPosition() : anchor);
        joints.emplace_back(new btGeneric6DofSpring2Constraint(*link, above ? *above : btTypedConstraint::getFixedBody(), inLink,
                                                               inAbove, RO_XYZ));
        btGeneric6DofSpring2Constraint* c = joints.back().get();
        for (int k = 0; k < 3; ++k)
            c->setLimit(k, 0, 0);
        for (int k = 3; k < 6; ++k)
            c->setLimit(k, 1, -1);
        world.addConstraint(c, true);
        above = link;
    }
    for (int i = 0; i < 10; ++i)
        world.stepSimulation(0.02f, 0);
    for (auto _ : state)
        world.stepSimulation(0.02f, 0);
    for (auto& c : joints)
        world.removeConstraint(c.get());
    for (auto& b : bodies)
        world.removeRigidBody(b.get());
}
BENCHMARK(BM_StepChainRaw)->Unit(benchmark::kMicrosecond);

// 1,000 breakable joints, each holding a box to the world: the step, and the break check alone.
void BuildBreakable(World& w)
{
    for (int i = 0; i < 1000; ++i)
    {
        NxActor* box = w.box(NxVec3(float(i % 40) * 2, 0, float(i / 40) * 2), NxVec3(0.25f), true);
        NxD6JointDesc d;
        d.actor[0] = box;
        d.xMotion = d.yMotion = d.zMotion = NX_D6JOINT_MOTION_LOCKED;
        d.setGlobalAnchor(NxVec3(float(i % 40) * 2, 0.5f, float(i / 40) * 2));
        d.maxForce = 1e6f;
        d.maxTorque = 1e6f;
        w.scene->createJoint(d);
    }
    for (int i = 0; i < 5; ++i)
        w.scene->simulate(0.02f), w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
}

void BM_StepBreakable1000(benchmark::State& state)
{
    World w;
    BuildBreakable(w);
    for (auto _ : state)
    {
        w.scene->simulate(0.02f);
        w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    }
}
BENCHMARK(BM_StepBreakable1000)->Unit(benchmark::kMicrosecond);

void BM_BreakCheck1000(benchmark::State& state)
{
    World w;
    BuildBreakable(w);
    NxSceneState& st = NxKitAccess::state(*w.scene);
    for (auto _ : state)
        KitJointsPostStep(st);
    benchmark::DoNotOptimize(st.pendingBreaks.size());
}
BENCHMARK(BM_BreakCheck1000)->Unit(benchmark::kMicrosecond);
} // namespace

// ---- Cloth: a 32 x 32 sheet over a floor, stepped by 1/60 s -------------------------------------

namespace
{
struct ClothSheet
{
    std::vector<NxVec3> points;
    std::vector<NxU16> triangles;
    std::vector<NxVec3> positions, normals;
    std::vector<NxU16> indices;
    NxU32 vertices = 0, indexCount = 0;
    NxClothMesh* mesh = nullptr;
    NxCloth* cloth = nullptr;

    explicit ClothSheet(World& w, int n = 32) : ClothSheet(*w.sdk, *w.scene, n) {}
    ClothSheet(NxPhysicsSDK& sdk, NxScene& scene, int n = 32)
    {
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                points.push_back(NxVec3(float(c) / (n - 1), 0.5f, float(r) / (n - 1)));
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c)
            {
                NxU16 a = NxU16(r * n + c), b = NxU16(a + 1), d = NxU16(a + n), e = NxU16(d + 1);
                triangles.insert(triangles.end(), {a, b, d, b, e, d});
            }
        NxClothMeshDesc md;
        md.numVertices = NxU32(points.size());
        md.numTriangles = NxU32(triangles.size() / 3);
        md.pointStrideBytes = 12;
        md.triangleStrideBytes = 6;
        md.points = points.data();
        md.triangles = triangles.data();
        md.flags = NX_CLOTH_MESH_16_BIT_INDICES;
        struct Bytes : NxStream
        {
            std::vector<uint8_t> b;
            mutable size_t at = 0;
            NxU8 readByte() const override { return b[at++]; }
            NxU16 readWord() const override { NxU16 v; readBuffer(&v, 2); return v; }
            NxU32 readDword() const override { NxU32 v; readBuffer(&v, 4); return v; }
            NxF32 readFloat() const override { NxF32 v; readBuffer(&v, 4); return v; }
            NxF64 readDouble() const override { NxF64 v; readBuffer(&v, 8); return v; }
            void readBuffer(void* out, NxU32 size) const override { std::memcpy(out, b.data() + at, size); at += size; }
            NxStream& put(const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); return *this; }
            NxStream& storeByte(NxU8 v) override { return put(&v, 1); }
            NxStream& storeWord(NxU16 v) override { return put(&v, 2); }
            NxStream& storeDword(NxU32 v) override { return put(&v, 4); }
            NxStream& storeFloat(NxF32 v) override { return put(&v, 4); }
            NxStream& storeDouble(NxF64 v) override { return put(&v, 8); }
            NxStream& storeBuffer(const void* p, NxU32 n) override { return put(p, n); }
            size_t bytesLeft() const override { return b.size() - at; }
        } stream;
        NxCookClothMesh(md, stream);
        mesh = sdk.createClothMesh(stream);
        positions.resize(points.size());
        normals.resize(points.size());
        indices.resize(triangles.size());
        NxClothDesc d;
        d.clothMesh = mesh;
        d.flags |= NX_CLF_BENDING;
        d.meshData.verticesPosBegin = positions.data();
        d.meshData.verticesNormalBegin = normals.data();
        d.meshData.verticesPosByteStride = d.meshData.verticesNormalByteStride = 12;
        d.meshData.maxVertices = NxU32(points.size());
        d.meshData.numVerticesPtr = &vertices;
        d.meshData.indicesBegin = indices.data();
        d.meshData.indicesByteStride = 2;
        d.meshData.maxIndices = NxU32(indices.size());
        d.meshData.numIndicesPtr = &indexCount;
        d.meshData.flags = NX_MDF_16_BIT_INDICES;
        cloth = scene.createCloth(d);
    }
};
} // namespace

void BM_ClothStepLayer(benchmark::State& state)
{
    World w;
    w.box(NxVec3(0.5f, 0, 0.5f), NxVec3(2, 0.1f, 2), false);
    ClothSheet sheet(w);
    for (auto _ : state)
    {
        w.scene->simulate(1.0f / 60);
        w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    }
    benchmark::DoNotOptimize(sheet.positions.data());
    w.scene->releaseCloth(*sheet.cloth);
    w.sdk->releaseClothMesh(*sheet.mesh);
}
BENCHMARK(BM_ClothStepLayer)->Unit(benchmark::kMicrosecond);

void BM_ClothStepRaw(benchmark::State& state)
{
    World w;
    w.box(NxVec3(0.5f, 0, 0.5f), NxVec3(2, 0.1f, 2), false);
    ClothSheet sheet(w);
    // The same soft body (links, masses, iterations) stepped by Bullet alone: no layer pass, no
    // receive buffers.
    w.raw()->setInternalTickCallback(nullptr, nullptr, true);
    w.raw()->setInternalTickCallback(nullptr, nullptr, false);
    for (auto _ : state)
        w.raw()->stepSimulation(1.0f / 60, 0);
    w.scene->releaseCloth(*sheet.cloth);
    w.sdk->releaseClothMesh(*sheet.mesh);
}
BENCHMARK(BM_ClothStepRaw)->Unit(benchmark::kMicrosecond);

// 16 scenes of one 32 x 32 cloth each, one frame: a job per scene as the cloth pool runs them, on
// no worker (the main thread alone) or on 4.
void BM_ClothPoolFrame(benchmark::State& state)
{
    World w;
    std::vector<NxScene*> scenes{w.scene};
    for (int i = 1; i < 16; ++i)
    {
        NxSceneDesc d;
        d.gravity = NxVec3(0, -9.81f, 0);
        d.timeStepMethod = NX_TIMESTEP_VARIABLE;
        scenes.push_back(w.sdk->createScene(d));
    }
    std::vector<std::unique_ptr<ClothSheet>> sheets;
    for (NxScene* s : scenes)
        sheets.emplace_back(new ClothSheet(*w.sdk, *s));
    JobScheduler scheduler(int(state.range(0)), 4, -1);
    auto step = [](void* scene) -> void* {
        NxScene* s = static_cast<NxScene*>(scene);
        s->simulate(1.0f / 60);
        s->fetchResults(NX_RIGID_BODY_FINISHED, true);
        return nullptr;
    };
    for (auto _ : state)
    {
        JobGroupID group = scheduler.BeginGroup(int(scenes.size()));
        for (NxScene* s : scenes)
            scheduler.SubmitJob(group, step, s, nullptr);
        scheduler.WaitForGroup(group);
    }
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        scenes[i]->releaseCloth(*sheets[i]->cloth);
        w.sdk->releaseClothMesh(*sheets[i]->mesh);
    }
}
BENCHMARK(BM_ClothPoolFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace
{
// points random points on a unit sphere.
std::vector<float> SpherePoints(int points)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> normal;
    std::vector<float> out;
    for (int i = 0; i < points; ++i)
    {
        btVector3 v(normal(rng), normal(rng), normal(rng));
        v.normalize();
        out.insert(out.end(), {v.x(), v.y(), v.z()});
    }
    return out;
}

// A step of a dynamic hull cooked from a sphere of state.range(0) points, resting on a box floor;
// the row of 70,000 points reads as a ratio to the row of 256 (the kit's reduced size).
void BM_StepHullOfSpherePoints(benchmark::State& state)
{
    World w;
    w.box(NxVec3(0, -0.5f, 0), NxVec3(20, 0.5f, 20), false);
    std::vector<float> points = SpherePoints(int(state.range(0)));
    NxConvexMeshDesc d;
    d.numVertices = NxU32(points.size() / 3);
    d.pointStrideBytes = 12;
    d.points = points.data();
    GrowingStream s;
    NxCookConvexMesh(d, s);
    NxConvexMesh* mesh = w.sdk->createConvexMesh(s);
    NxConvexShapeDesc shape;
    shape.meshData = mesh;
    NxActorDesc a;
    a.globalPose.t = NxVec3(0, 1.0f, 0);
    a.shapes.push_back(&shape);
    NxBodyDesc body;
    a.body = &body;
    a.density = 1;
    w.scene->createActor(a);
    for (int i = 0; i < 30; ++i)
        w.scene->simulate(0.02f), w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    for (auto _ : state)
    {
        w.scene->simulate(0.02f);
        w.scene->fetchResults(NX_RIGID_BODY_FINISHED);
    }
    state.counters["vertices"] = mesh->getNbVertices();
}
BENCHMARK(BM_StepHullOfSpherePoints)->Arg(256)->Arg(70000)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// A 513 x 513 rolling field of 1000 x 200 x 1000 (samples split from corner to corner, bit 23),
// rays straight down at random points of it: the kit's closest-hit ray against Bullet's own
// rayTest on a btHeightfieldTerrainShape made directly from the same heights.
const int kFieldSide = 513;
const float kFieldCell = 1000.0f / 512, kFieldScale = 200.0f / 32766;

std::vector<NxU32> FieldSamples()
{
    std::vector<NxU32> samples(size_t(kFieldSide) * kFieldSide);
    for (int r = 0; r < kFieldSide; ++r)
        for (int c = 0; c < kFieldSide; ++c)
        {
            const float v = 0.5f + 0.3f * std::sin(r * 0.05f) * std::cos(c * 0.037f);
            samples[size_t(r) * kFieldSide + c] = NxU32(int(v * 32766)) | 1u << 23;
        }
    return samples;
}

std::vector<NxVec3> FieldRayOrigins()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 999);
    std::vector<NxVec3> o(1024);
    for (NxVec3& v : o)
        v = NxVec3(u(rng), 500, u(rng));
    return o;
}

void BM_HeightFieldRayLayer(benchmark::State& state)
{
    World w;
    const std::vector<NxU32> samples = FieldSamples();
    NxHeightFieldDesc hd;
    hd.nbRows = hd.nbColumns = kFieldSide;
    hd.samples = samples.data();
    NxHeightFieldShapeDesc hs;
    hs.heightField = w.sdk->createHeightField(hd);
    hs.heightScale = kFieldScale;
    hs.rowScale = hs.columnScale = kFieldCell;
    NxActorDesc a;
    a.shapes.push_back(&hs);
    w.scene->createActor(a);
    const std::vector<NxVec3> origins = FieldRayOrigins();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        NxRaycastHit hit;
        hits += w.scene->raycastClosestShape(NxRay(origins[i++ & 1023], NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit, 0xffffffff, 1000) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_HeightFieldRayLayer);

void BM_HeightFieldRayRaw(benchmark::State& state)
{
    const std::vector<NxU32> samples = FieldSamples();
    // Bullet's layout: index row + column x rows, x along rows; centred on its bounds.
    std::vector<float> heights(samples.size());
    float lo = 1e30f, hi = -1e30f;
    for (int c = 0; c < kFieldSide; ++c)
        for (int r = 0; r < kFieldSide; ++r)
        {
            const float h = float(int16_t(samples[size_t(r) * kFieldSide + c] & 0xffff)) * kFieldScale;
            heights[size_t(c) * kFieldSide + r] = h;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    btHeightfieldTerrainShape field(kFieldSide, kFieldSide, heights.data(), 1, lo, hi, 1, PHY_FLOAT, true);
    field.setLocalScaling(btVector3(kFieldCell, 1, kFieldCell));
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(&field);
    object.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(500, (lo + hi) * 0.5f, 500)));
    world.addCollisionObject(&object);
    const std::vector<NxVec3> origins = FieldRayOrigins();
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        btVector3 from = ToBt(origins[i++ & 1023]), to = from - btVector3(0, 1000, 0);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    world.removeCollisionObject(&object);
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_HeightFieldRayRaw);
} // namespace
