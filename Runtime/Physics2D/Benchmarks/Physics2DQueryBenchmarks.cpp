// The 2D queries against plain Box2D calls on the same world, in the same iteration ("ratio" is
// engine / reference). The world: 1,000 static boxes of which 100 lie on the x axis.
// - RaycastAll along the axis against b2World::RayCast with a callback that collects every fixture.
// - OverlapCircleAll against QueryAABB plus b2TestOverlap written plainly for the same circle.
// - CircleCastAll along the axis against b2TimeOfImpact and b2Distance for the same candidates.

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Benchmarks/Physics2DBenchmarkSupport.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Tests/SweepReference.h"

#include <benchmark/benchmark.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace Physics2DQueryBenchmarksFile
{
using QueryClock = std::chrono::steady_clock;

// The 1,000 boxes for the scope of a row.
class QueryWorld
{
public:
    QueryWorld()
    {
        Physics2DBenchmarks::StartObjectModel();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(-200, 200), y(5, 200);
        for (int i = 0; i < 1000; ++i)
        {
            const Vector3f position = i < 100 ? Vector3f(-200 + 4.0f * i, 0, 0) : Vector3f(x(random), (i % 2 ? 1 : -1) * y(random), 0);
            GameObject* gameObject = CreateGameObjectWithComponents("Box", {"Transform"});
            gameObject->QueryComponent<Transform>()->SetPosition(position);
            std::string error;
            static_cast<BoxCollider2D*>(AddComponentToGameObjectByName(*gameObject, "BoxCollider2D", error))->SetSize(Vector2f(1, 1));
            m_Objects.push_back(gameObject);
        }
    }
    ~QueryWorld()
    {
        for (GameObject* gameObject : m_Objects)
            DestroyGameObjectHierarchy(*gameObject);
    }

private:
    std::vector<GameObject*> m_Objects;
};

class CollectAll : public b2RayCastCallback
{
public:
    std::vector<b2Fixture*> fixtures;
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override
    {
        fixtures.push_back(fixture);
        return 1.0f;
    }
};

class OverlapPlain : public b2QueryCallback
{
public:
    const b2Shape* shape = nullptr;
    b2Transform identity;
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (b2TestOverlap(shape, 0, fixture->GetShape(), 0, identity, fixture->GetBody()->GetTransform()))
            fixtures.push_back(fixture);
        return true;
    }
};

class Candidates : public b2QueryCallback
{
public:
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        return true;
    }
};

// The row's ratio, or an error when the engine's work found nothing (or, given the plain
// reference's count, not what the reference found): a row that measures an empty query must not
// read as met.
void Report(benchmark::State& state, double engine, double reference, size_t found, long referenceFound = -1)
{
    state.counters["ratio"] = reference > 0 ? engine / reference : 0;
    state.counters["reference_us"] = reference / double(state.iterations()) * 1e6;
    state.counters["found"] = double(found);
    if (referenceFound >= 0)
        state.counters["reference_found"] = double(referenceFound);
    if (found == 0 || (referenceFound >= 0 && found != size_t(referenceFound)))
        state.SkipWithError("the engine did not find what the reference found");
}
} // namespace Physics2DQueryBenchmarksFile
using namespace Physics2DQueryBenchmarksFile;

static void BM_RaycastAll1000Colliders100OnTheRay(benchmark::State& state)
{
    QueryWorld scene;
    Physics2DManager& manager = *GetPhysics2DManager();
    b2World& world = *GetPhysics2DWorld();
    std::vector<Raycast2DHit> hits;
    CollectAll reference;
    double engine = 0, plain = 0;
    for (auto _ : state)
    {
        hits.clear();
        reference.fixtures.clear();
        const auto a = QueryClock::now();
        manager.RaycastAll(Vector2f(-250, 0), Vector2f(1, 0), 500, 0xFFFFFFFFu, -1e30f, 1e30f, hits);
        const auto b = QueryClock::now();
        world.RayCast(&reference, b2Vec2(-250, 0), b2Vec2(250, 0));
        const auto c = QueryClock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engine += e;
        plain += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(e);
    }
    Report(state, engine, plain, hits.size(), long(reference.fixtures.size()));
}
BENCHMARK(BM_RaycastAll1000Colliders100OnTheRay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

static void BM_OverlapCircleAll1000Colliders(benchmark::State& state)
{
    QueryWorld scene;
    Physics2DManager& manager = *GetPhysics2DManager();
    b2World& world = *GetPhysics2DWorld();
    std::vector<Collider2D*> found;
    b2CircleShape circle;
    circle.m_p.Set(0, 0);
    circle.m_radius = 40;
    OverlapPlain reference;
    reference.shape = &circle;
    reference.identity.SetIdentity();
    b2AABB box;
    circle.ComputeAABB(&box, reference.identity, 0);
    double engine = 0, plain = 0;
    for (auto _ : state)
    {
        reference.fixtures.clear();
        const auto a = QueryClock::now();
        manager.OverlapCircleAll(Vector2f(0, 0), 40, 0xFFFFFFFFu, -1e30f, 1e30f, found);
        const auto b = QueryClock::now();
        world.QueryAABB(&reference, box);
        const auto c = QueryClock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engine += e;
        plain += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(e);
    }
    Report(state, engine, plain, found.size(), long(reference.fixtures.size()));
}
BENCHMARK(BM_OverlapCircleAll1000Colliders)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

static void BM_CircleCastAll1000Colliders(benchmark::State& state)
{
    QueryWorld scene;
    Physics2DManager& manager = *GetPhysics2DManager();
    b2World& world = *GetPhysics2DWorld();
    std::vector<Raycast2DHit> hits;
    b2CircleShape circle;
    circle.m_p.SetZero();
    circle.m_radius = 0.5f;
    const b2Vec2 start(-250, 0.7f), end(250, 0.7f);
    b2AABB swept;
    swept.lowerBound = b2Vec2(start.x - 0.5f, start.y - 0.5f);
    swept.upperBound = b2Vec2(end.x + 0.5f, end.y + 0.5f);
    Candidates candidates;
    double engine = 0, plain = 0;
    size_t touching = 0;
    for (auto _ : state)
    {
        candidates.fixtures.clear();
        const auto a = QueryClock::now();
        manager.CircleCastAll(Vector2f(start.x, start.y), 0.5f, Vector2f(1, 0), 500, 0xFFFFFFFFu, -1e30f, 1e30f, hits);
        const auto b = QueryClock::now();
        world.QueryAABB(&candidates, swept);
        touching = 0;
        for (b2Fixture* fixture : candidates.fixtures)
        {
            const b2TOIOutput out = SweepTimeOfImpact(circle, 0, start, end, *fixture);
            const b2Body* body = fixture->GetBody();
            if (out.state != b2TOIOutput::e_touching)
                continue;
            b2DistanceInput input;
            input.proxyA.Set(&circle, 0);
            input.proxyB.Set(fixture->GetShape(), 0);
            input.transformA = b2Transform((1 - out.t) * start + out.t * end, b2Rot(0));
            input.transformB = body->GetTransform();
            input.useRadii = true;
            b2SimplexCache cache;
            cache.count = 0;
            b2DistanceOutput output;
            b2Distance(&output, &cache, &input);
            ++touching;
        }
        const auto c = QueryClock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engine += e;
        plain += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(e);
    }
    Report(state, engine, plain, hits.size(), long(touching));
}
BENCHMARK(BM_CircleCastAll1000Colliders)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The fixtures of a 200-vertex concave path (a star) against tessellating the same path into
// triangles alone.
#include "Platform/Tess2/Tesselator.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <cmath>

static void BM_PolygonColliderFixturesOf200VertexPath(benchmark::State& state)
{
    Physics2DBenchmarks::StartObjectModel();
    std::vector<Vector2f> star;
    for (int i = 0; i < 200; ++i)
    {
        const float a = 6.2831853f * float(i) / 200.0f, r = i % 2 ? 2.0f : 5.0f;
        star.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    GameObject* gameObject = CreateGameObjectWithComponents("Polygon", {"Transform"});
    std::string error;
    PolygonCollider2D* collider =
        static_cast<PolygonCollider2D*>(AddComponentToGameObjectByName(*gameObject, "PolygonCollider2D", error));
    collider->GetPoly().SetPoints(star.data(), int(star.size()));
    double engine = 0, plain = 0, merged = 0;
    int triangles = 0;
    for (auto _ : state)
    {
        const auto a = QueryClock::now();
        collider->RefreshShapes();
        const auto b = QueryClock::now();
        TESStesselator* tess = tessNewTess(nullptr);
        tessAddContour(tess, 2, star.data(), int(sizeof(Vector2f)), int(star.size()));
        tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr);
        triangles = tessGetElementCount(tess);
        tessDeleteTess(tess);
        const auto c = QueryClock::now();
        // The split of the engine's time: the same tessellation into merged polygons alone.
        TESStesselator* merging = tessNewTess(nullptr);
        tessAddContour(merging, 2, star.data(), int(sizeof(Vector2f)), int(star.size()));
        tessTesselate(merging, TESS_WINDING_ODD, TESS_POLYGONS, 8, 2, nullptr);
        tessDeleteTess(merging);
        const auto d = QueryClock::now();
        const double e = std::chrono::duration<double>(b - a).count();
        engine += e;
        plain += std::chrono::duration<double>(c - b).count();
        merged += std::chrono::duration<double>(d - c).count();
        state.SetIterationTime(e);
        // The player steps the world between two edits, which empties Box2D's buffer of moved
        // proxies; unstepped, every destroyed proxy would search all those made since the start.
        GetPhysics2DWorld()->Step(0, 1, 1);
    }
    Report(state, engine, plain, size_t(collider->GetShapeCount()));
    state.counters["triangles"] = triangles;
    state.counters["merged_us"] = 1e6 * merged / double(state.iterations());
    DestroyGameObjectHierarchy(*gameObject);
}
BENCHMARK(BM_PolygonColliderFixturesOf200VertexPath)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
