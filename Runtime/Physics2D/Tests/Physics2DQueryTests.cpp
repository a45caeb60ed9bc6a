// The 2D world's queries: one table of small worlds (rays, casts, 3D rays, overlaps, filters and
// depth ranges), a table of bad inputs the process must survive with no hits, and a differential
// check of RaycastAll and the overlaps against brute force over every fixture.

#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Tests/SweepReference.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Physics2DQueryTestsFile
{
const float kQueryInf = std::numeric_limits<float>::infinity();
const float kQueryNaN = std::numeric_limits<float>::quiet_NaN();
const uint32_t kAll = 0xFFFFFFFFu;
const float kLow = -kQueryInf, kHigh = kQueryInf;

typedef void (*QueryCaseFunction)(Physics2DTest& t);
struct QueryCase
{
    const char* name;
    QueryCaseFunction run;
};
std::ostream& operator<<(std::ostream& os, const QueryCase& c) { return os << c.name; }

std::vector<Raycast2DHit> RayAll(Physics2DTest& t, Vector2f origin, Vector2f direction, float distance = kQueryInf,
                                 float minDepth = kLow, float maxDepth = kHigh)
{
    std::vector<Raycast2DHit> hits;
    t.Manager().RaycastAll(origin, direction, distance, kAll, minDepth, maxDepth, hits);
    return hits;
}
std::string NameOf(const Collider2D* c) { return c ? c->GetGameObjectPtr()->GetName() : "-"; }
std::string Names(const std::vector<Raycast2DHit>& hits)
{
    std::string s;
    for (const Raycast2DHit& h : hits)
        s += (s.empty() ? "" : " ") + NameOf(h.collider);
    return s;
}
std::string Names(const std::vector<Collider2D*>& colliders)
{
    std::string s;
    for (const Collider2D* c : colliders)
        s += (s.empty() ? "" : " ") + NameOf(c);
    return s;
}

void InfiniteDistanceGivesDistance(Physics2DTest& t)
{
    t.Box("A", Vector3f(8, 0, 0), Vector2f(1, 1), false); // face at x = 7.5
    std::vector<Raycast2DHit> hits = RayAll(t, Vector2f(0, 0), Vector2f(2, 0));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].fraction, 7.5f, 1e-3f);
    EXPECT_NEAR(hits[0].point.x, 7.5f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);
}
void FiniteDistanceGivesFraction(Physics2DTest& t)
{
    t.Box("A", Vector3f(8, 0, 0), Vector2f(1, 1), false);
    std::vector<Raycast2DHit> hits = RayAll(t, Vector2f(0, 0), Vector2f(1, 0), 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].fraction, 0.75f, 1e-5f);
    EXPECT_TRUE(RayAll(t, Vector2f(0, 0), Vector2f(1, 0), 7).empty());
}
void StartInsideComesFirst(Physics2DTest& t)
{
    t.Box("Inside", Vector3f(0, 0, 0), Vector2f(2, 2), false);
    t.Box("Far", Vector3f(5, 0, 0), Vector2f(1, 1), false);
    std::vector<Raycast2DHit> hits = RayAll(t, Vector2f(0.25f, 0), Vector2f(3, 0), 10);
    ASSERT_EQ(Names(hits), "Inside Far");
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].point.x, 0.25f);
    EXPECT_EQ(hits[0].normal.x, -1.0f);
    EXPECT_EQ(hits[0].normal.y, 0.0f);
}
void ThreeInARowNearestFirstOnce(Physics2DTest& t)
{
    t.Box("C", Vector3f(9, 0, 0), Vector2f(1, 1), false);
    t.Box("A", Vector3f(3, 0, 0), Vector2f(1, 1), false);
    t.Box("B", Vector3f(6, 0, 0), Vector2f(1, 1), false);
    std::vector<Raycast2DHit> hits = RayAll(t, Vector2f(0, 0), Vector2f(1, 0), 20);
    EXPECT_EQ(Names(hits), "A B C");
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_LT(hits[i - 1].fraction, hits[i].fraction);
}
void LinecastCounts(Physics2DTest& t)
{
    t.Box("A", Vector3f(3, 0, 0), Vector2f(1, 1), false);
    t.Box("B", Vector3f(6, 0, 0), Vector2f(1, 1), false);
    Raycast2DHit hits[4];
    EXPECT_EQ(t.Manager().Linecast(Vector2f(0, 0), Vector2f(10, 0), kAll, kLow, kHigh, hits, 1), 1);
    EXPECT_EQ(NameOf(hits[0].collider), "A");
    const int before = t.Manager().GetWorldQueryCountForTests();
    EXPECT_EQ(t.Manager().Linecast(Vector2f(0, 0), Vector2f(10, 0), kAll, kLow, kHigh, hits, 0), 0);
    EXPECT_EQ(t.Manager().GetWorldQueryCountForTests(), before);
    EXPECT_EQ(t.Manager().Linecast(Vector2f(0, 0), Vector2f(10, 0), kAll, kLow, kHigh, hits, 4), 2);
}
void TriggersFollowTheSetting(Physics2DTest& t)
{
    t.Box("T", Vector3f(3, 0, 0), Vector2f(1, 1), false)->SetIsTrigger(true);
    t.m_Settings->RaycastsHitTriggers() = false;
    EXPECT_EQ(Names(RayAll(t, Vector2f(0, 0), Vector2f(1, 0))), "");
    t.m_Settings->RaycastsHitTriggers() = true;
    EXPECT_EQ(Names(RayAll(t, Vector2f(0, 0), Vector2f(1, 0))), "T");
}
void LayerMask(Physics2DTest& t)
{
    t.Box("L5", Vector3f(3, 0, 0), Vector2f(1, 1), false)->GetGameObjectPtr()->SetLayer(5);
    std::vector<Raycast2DHit> hits;
    EXPECT_EQ(t.Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), kQueryInf, ~(1u << 5), kLow, kHigh, hits), 0);
    EXPECT_EQ(t.Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), kQueryInf, 1u << 5, kLow, kHigh, hits), 1);
}
void DepthRanges(Physics2DTest& t)
{
    t.Box("D5", Vector3f(3, 0, 5), Vector2f(1, 1), false);
    EXPECT_EQ(Names(RayAll(t, Vector2f(0, 0), Vector2f(1, 0), kQueryInf, 0, 4)), "");
    EXPECT_EQ(Names(RayAll(t, Vector2f(0, 0), Vector2f(1, 0), kQueryInf, 0, 5)), "D5");
    EXPECT_EQ(Names(RayAll(t, Vector2f(0, 0), Vector2f(1, 0), kQueryInf, 10, -10)), "D5");
    EXPECT_EQ(Names(RayAll(t, Vector2f(0, 0), Vector2f(1, 0), kQueryInf, -10, 10)), "D5");
}
void CircleCastRules(Physics2DTest& t)
{
    t.Box("Wall", Vector3f(3.5f, 0, 0), Vector2f(1, 10), false); // face at x = 3
    std::vector<Raycast2DHit> hits;
    EXPECT_EQ(t.Manager().CircleCastAll(Vector2f(0, 0), 0.0001f, Vector2f(1, 0), kQueryInf, kAll, kLow, kHigh, hits), 0);
    ASSERT_EQ(t.Manager().CircleCastAll(Vector2f(0, 0), 0.5f, Vector2f(1, 0), kQueryInf, kAll, kLow, kHigh, hits), 1);
    EXPECT_NEAR(hits[0].centroid.x, 2.5f, 0.01f);
    EXPECT_NEAR(hits[0].centroid.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hits[0].point.x, 3.0f, 0.02f);
    EXPECT_NEAR(hits[0].fraction, 2.5f, 0.01f);
}
void BoxCastRules(Physics2DTest& t)
{
    t.Box("Start", Vector3f(0, 0, 0), Vector2f(2, 2), false);
    t.Box("Ahead", Vector3f(5, 0, 0), Vector2f(1, 1), false);
    std::vector<Raycast2DHit> hits;
    t.Manager().BoxCastAll(Vector2f(0, 0), Vector2f(1, 1), 0, Vector2f(1, 0), 10, kAll, kLow, kHigh, hits);
    EXPECT_EQ(Names(hits), "Ahead");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].centroid.x, 4.0f, 0.02f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(t.Manager().BoxCastAll(Vector2f(0, 3), Vector2f(1, 0.00005f), 0, Vector2f(1, 0), 10, kAll, kLow, kHigh, hits), 0);
    // A box turned by 45 degrees meets the face with its corner, half a diagonal ahead of its centre.
    ASSERT_EQ(t.Manager().BoxCastAll(Vector2f(2, 0), Vector2f(1, 1), 45, Vector2f(1, 0), 10, kAll, kLow, kHigh, hits), 1);
    EXPECT_NEAR(hits[0].centroid.x, 4.5f - std::sqrt(0.5f), 0.02f);
}
void OverlapCircleOfRadiusZeroIsAPoint(Physics2DTest& t)
{
    t.Box("A", Vector3f(0, 0, 0), Vector2f(2, 2), false);
    t.Box("B", Vector3f(1.5f, 0, 0), Vector2f(1, 1), false);
    for (Vector2f p : {Vector2f(0, 0), Vector2f(1.25f, 0), Vector2f(3, 3)})
        EXPECT_EQ(t.Manager().OverlapCircle(p, 0, kAll, kLow, kHigh), t.Manager().OverlapPoint(p, kAll, kLow, kHigh));
    std::vector<Collider2D*> found;
    EXPECT_EQ(t.Manager().OverlapCircleAll(Vector2f(0.75f, 0), 0.5f, kAll, kLow, kHigh, found), 2);
}
void OverlapAreaCornerOrders(Physics2DTest& t)
{
    t.Box("A", Vector3f(0, 0, 0), Vector2f(1, 1), false);
    t.Box("B", Vector3f(3, 3, 0), Vector2f(1, 1), false);
    t.Box("Out", Vector3f(9, 0, 0), Vector2f(1, 1), false);
    std::vector<Collider2D*> found;
    const Vector2f corners[4][2] = {{Vector2f(0, 0), Vector2f(3, 3)}, {Vector2f(3, 3), Vector2f(0, 0)},
                                    {Vector2f(0, 3), Vector2f(3, 0)}, {Vector2f(3, 0), Vector2f(0, 3)}};
    for (const auto& c : corners)
    {
        t.Manager().OverlapAreaAll(c[0], c[1], kAll, kLow, kHigh, found);
        std::vector<std::string> names;
        for (Collider2D* f : found)
            names.push_back(NameOf(f));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    }
    EXPECT_EQ(t.Manager().OverlapAreaAll(Vector2f(0, 0), Vector2f(kQueryInf, 3), kAll, kLow, kHigh, found), 0);
    EXPECT_EQ(t.Manager().OverlapArea(Vector2f(-kQueryInf, 0), Vector2f(3, 3), kAll, kLow, kHigh), nullptr);
}
void OverlapPointDepthOrder(Physics2DTest& t)
{
    t.Box("Z3", Vector3f(0, 0, 3), Vector2f(1, 1), false);
    t.Box("Z1", Vector3f(0, 0, 1), Vector2f(1, 1), false);
    t.Box("Z2", Vector3f(0, 0, 2), Vector2f(1, 1), false);
    std::vector<Collider2D*> found;
    EXPECT_EQ(t.Manager().OverlapPointAll(Vector2f(0, 0), kAll, kLow, kHigh, found), 3);
    EXPECT_EQ(Names(found), "Z1 Z2 Z3");
    EXPECT_EQ(NameOf(t.Manager().OverlapPoint(Vector2f(0, 0), kAll, kLow, kHigh)), "Z1");
    EXPECT_EQ(NameOf(t.Manager().OverlapPoint(Vector2f(0, 0), kAll, 1.5f, 9)), "Z2");
}
void RayIntersectionDepthOrder(Physics2DTest& t)
{
    t.Box("Z0", Vector3f(0, 0, 0), Vector2f(1, 1), false);
    t.Box("Z1", Vector3f(0, 0, 1), Vector2f(1, 1), false);
    t.Box("Z2", Vector3f(0, 0, 2), Vector2f(1, 1), false);
    std::vector<Raycast2DHit> hits;
    t.Manager().GetRayIntersectionAll(Ray(Vector3f(0.1f, 0.1f, -10), Vector3f(0, 0, 1)), kQueryInf, kAll, hits);
    EXPECT_EQ(Names(hits), "Z0 Z1 Z2");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[1].fraction, 11.0f, 1e-4f);
    EXPECT_NEAR(hits[1].point.x, 0.1f, 1e-6f);
    t.Manager().GetRayIntersectionAll(Ray(Vector3f(0.1f, 0.1f, 10), Vector3f(0, 0, -1)), 20, kAll, hits);
    EXPECT_EQ(Names(hits), "Z2 Z1 Z0");
    EXPECT_EQ(t.Manager().GetRayIntersectionAll(Ray(Vector3f(-5, 0, 1), Vector3f(1, 0, 0)), kQueryInf, kAll, hits), 0);
    // A slanted ray crosses each plane at its own point: only the colliders holding that point count.
    t.Manager().GetRayIntersectionAll(Ray(Vector3f(0, 0, -0.5f), Vector3f(1, 0, 1)), kQueryInf, kAll, hits);
    EXPECT_EQ(Names(hits), "Z0");
}
void CompoundReportedOnceNearest(Physics2DTest& t)
{
    // A zigzag edge crosses the ray three times (on both of its chains): one hit, the nearest.
    EdgeCollider2D* edge = t.Add<EdgeCollider2D>(t.Make(Vector3f(0, 0, 0), false, "Zig"));
    const Vector2f points[4] = {Vector2f(1, -5), Vector2f(2, 5), Vector2f(3, -5), Vector2f(4, 5)};
    ASSERT_TRUE(edge->SetPoints(points, 4));
    std::vector<Raycast2DHit> hits = RayAll(t, Vector2f(0, 0), Vector2f(1, 0), 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.x, 1.5f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 0.15f, 1e-5f);
}
void EdgeFromBothSides(Physics2DTest& t)
{
    t.Floor();
    for (float side : {1.0f, -1.0f})
    {
        std::vector<Raycast2DHit> hits = RayAll(t, Vector2f(0, 3 * side), Vector2f(0, -side), 10);
        ASSERT_EQ(hits.size(), 1u) << side;
        EXPECT_NEAR(hits[0].normal.y, side, 1e-5f);
        std::vector<Raycast2DHit> cast;
        ASSERT_EQ(t.Manager().CircleCastAll(Vector2f(0, 3 * side), 0.5f, Vector2f(0, -side), 10, kAll, kLow, kHigh, cast), 1)
            << side;
        EXPECT_NEAR(cast[0].normal.y, side, 1e-4f);
        EXPECT_NEAR(cast[0].centroid.y, 0.5f * side, 0.02f);
        ASSERT_EQ(t.Manager().BoxCastAll(Vector2f(0, 3 * side), Vector2f(1, 1), 0, Vector2f(0, -side), 10, kAll, kLow, kHigh, cast), 1)
            << side;
        EXPECT_NEAR(cast[0].normal.y, side, 1e-4f);
    }
}

const QueryCase kQueryCases[] = {
    {"InfiniteDistanceGivesDistance", InfiniteDistanceGivesDistance},
    {"FiniteDistanceGivesFraction", FiniteDistanceGivesFraction},
    {"StartInsideComesFirst", StartInsideComesFirst},
    {"ThreeInARowNearestFirstOnce", ThreeInARowNearestFirstOnce},
    {"LinecastCounts", LinecastCounts},
    {"TriggersFollowTheSetting", TriggersFollowTheSetting},
    {"LayerMask", LayerMask},
    {"DepthRanges", DepthRanges},
    {"CircleCastRules", CircleCastRules},
    {"BoxCastRules", BoxCastRules},
    {"OverlapCircleOfRadiusZeroIsAPoint", OverlapCircleOfRadiusZeroIsAPoint},
    {"OverlapAreaCornerOrders", OverlapAreaCornerOrders},
    {"OverlapPointDepthOrder", OverlapPointDepthOrder},
    {"RayIntersectionDepthOrder", RayIntersectionDepthOrder},
    {"CompoundReportedOnceNearest", CompoundReportedOnceNearest},
    {"EdgeFromBothSides", EdgeFromBothSides},
};
} // namespace Physics2DQueryTestsFile
using namespace Physics2DQueryTestsFile;

class Query2D : public Physics2DTest, public ::testing::WithParamInterface<QueryCase>
{
};
TEST_P(Query2D, Answers) { GetParam().run(*this); }
INSTANTIATE_TEST_SUITE_P(Cases, Query2D, ::testing::ValuesIn(kQueryCases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// Bad input: every query answers nothing and Box2D never sees the value.
struct BadQueryInput
{
    const char* name;
    Vector2f origin;
    Vector2f direction;
    float distance;
    float size; // radius, box side, circle radius
    float angle;
    float depth;
};
std::ostream& operator<<(std::ostream& os, const BadQueryInput& c) { return os << c.name; }

class BadQuery2D : public Physics2DTest, public ::testing::WithParamInterface<BadQueryInput>
{
};
TEST_P(BadQuery2D, FindsNothingAndSurvives)
{
    Box("A", Vector3f(3, 0, 0), Vector2f(1, 1), false);
    Box("Origin", Vector3f(-30, 0, 0), Vector2f(1, 1), false);
    const BadQueryInput& c = GetParam();
    Physics2DManager& m = Manager();
    std::vector<Raycast2DHit> hits;
    std::vector<Collider2D*> found;
    EXPECT_EQ(m.RaycastAll(c.origin, c.direction, c.distance, kAll, -c.depth, c.depth, hits), 0);
    EXPECT_EQ(m.CircleCastAll(c.origin, c.size, c.direction, c.distance, kAll, -c.depth, c.depth, hits), 0);
    EXPECT_EQ(m.BoxCastAll(c.origin, Vector2f(c.size, c.size), c.angle, c.direction, c.distance, kAll, -c.depth, c.depth, hits), 0);
    EXPECT_EQ(m.LinecastAll(c.origin, Vector2f(c.origin.x + c.direction.x, c.origin.y + c.direction.y), kAll, -c.depth,
                            c.depth, hits), 0);
    EXPECT_EQ(m.GetRayIntersectionAll(Ray(Vector3f(c.origin.x, c.origin.y, -c.depth), Vector3f(c.direction.x, c.direction.y, 1)),
                                      c.distance, kAll, hits), 0);
    EXPECT_EQ(m.OverlapPointAll(c.origin, kAll, -c.depth, c.depth, found), 0);
    EXPECT_EQ(m.OverlapCircleAll(c.origin, c.size, kAll, -c.depth, c.depth, found), 0);
    EXPECT_EQ(m.OverlapAreaAll(c.origin, Vector2f(c.origin.x + c.size, c.origin.y + c.size), kAll, -c.depth, c.depth, found), 0);
}
// Each row breaks at least the inputs every query reads (origin, depth), or each query's own.
const BadQueryInput kBadQueryInputs[] = {
    {"NaNOrigin", Vector2f(kQueryNaN, 0), Vector2f(1, 0), 10, 1, 0, 10},
    {"InfiniteOrigin", Vector2f(0, -kQueryInf), Vector2f(1, 0), 10, 1, 0, 10},
    {"FarOrigin", Vector2f(1e30f, 0), Vector2f(-1, 0), kQueryInf, 1, 0, 10},
    {"NaNDepth", Vector2f(0, 0), Vector2f(1, 0), 10, 1, 0, kQueryNaN},
};
INSTANTIATE_TEST_SUITE_P(Inputs, BadQuery2D, ::testing::ValuesIn(kBadQueryInputs),
                         [](const ::testing::TestParamInfo<BadQueryInput>& info) { return std::string(info.param.name); });

// The inputs of one kind each, with the rest sound: nothing is cast, nothing aborts.
TEST_F(Physics2DTest, QueryRefusesBadDirectionDistanceSizeAndAngle)
{
    Box("A", Vector3f(3, 0, 0), Vector2f(1, 1), false);
    Physics2DManager& m = Manager();
    std::vector<Raycast2DHit> hits;
    const Vector2f o(0, 0), right(1, 0);
    for (Vector2f d : {Vector2f(kQueryNaN, 0), Vector2f(kQueryInf, 0), Vector2f(0, 0)})
    {
        EXPECT_EQ(m.RaycastAll(o, d, 10, kAll, kLow, kHigh, hits), 0);
        EXPECT_EQ(m.CircleCastAll(o, 0.5f, d, 10, kAll, kLow, kHigh, hits), 0);
        EXPECT_EQ(m.BoxCastAll(o, Vector2f(1, 1), 0, d, 10, kAll, kLow, kHigh, hits), 0);
    }
    for (float distance : {kQueryNaN, -1.0f, 1e30f})
    {
        EXPECT_EQ(m.RaycastAll(o, right, distance, kAll, kLow, kHigh, hits), 0) << distance;
        EXPECT_EQ(m.CircleCastAll(o, 0.5f, right, distance, kAll, kLow, kHigh, hits), 0) << distance;
    }
    for (float size : {kQueryNaN, kQueryInf, -1.0f, 0.0f})
    {
        EXPECT_EQ(m.CircleCastAll(o, size, right, 10, kAll, kLow, kHigh, hits), 0) << size;
        EXPECT_EQ(m.BoxCastAll(o, Vector2f(size, 1), 0, right, 10, kAll, kLow, kHigh, hits), 0) << size;
    }
    for (float angle : {kQueryNaN, kQueryInf})
        EXPECT_EQ(m.BoxCastAll(o, Vector2f(1, 1), angle, right, 10, kAll, kLow, kHigh, hits), 0);
    // A zero direction still finds what holds the start.
    Box("Here", Vector3f(0, 0, 0), Vector2f(1, 1), false);
    EXPECT_EQ(Names(RayAll(*this, o, Vector2f(0, 0), 10)), "Here");
    // Sound input after all of that still answers.
    EXPECT_EQ(m.CircleCastAll(Vector2f(0, -3), 0.25f, Vector2f(0, 1), 10, kAll, kLow, kHigh, hits), 1);
}

// Differential: RaycastAll and the overlaps against brute force over every fixture child.
TEST_F(Physics2DTest, QueriesEqualBruteForceOverRandomWorlds)
{
    std::mt19937 random(2093);
    std::uniform_real_distribution<float> coordinate(-20, 20), unit(0, 1);
    std::vector<Collider2D*> colliders;
    for (int i = 0; i < 300; ++i)
    {
        GameObject* go = Make(Vector3f(coordinate(random), coordinate(random), std::floor(unit(random) * 6)), false, "R");
        go->SetLayer(uint32_t(random() % 4));
        Collider2D* c = nullptr;
        switch (i % 4)
        {
        case 0:
        {
            BoxCollider2D* box = Add<BoxCollider2D>(go);
            box->SetSize(Vector2f(0.2f + 3 * unit(random), 0.2f + 3 * unit(random)));
            c = box;
            break;
        }
        case 1:
        {
            CircleCollider2D* circle = Add<CircleCollider2D>(go);
            circle->SetRadius(0.1f + 2 * unit(random));
            c = circle;
            break;
        }
        case 2:
        {
            // A concave path of 5 to 9 points around the origin: a compound collider of pieces.
            PolygonCollider2D* polygon = Add<PolygonCollider2D>(go);
            std::vector<Vector2f> path;
            const int n = 5 + int(random() % 5);
            for (int k = 0; k < n; ++k)
            {
                const float a = 6.2831853f * (float(k) + 0.2f + 0.6f * unit(random)) / float(n), r = 0.5f + 2 * unit(random);
                path.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
            }
            polygon->GetPoly().SetPoints(path.data(), int(path.size()));
            polygon->RefreshShapes();
            c = polygon;
            break;
        }
        default:
        {
            EdgeCollider2D* edge = Add<EdgeCollider2D>(go);
            const Vector2f points[3] = {Vector2f(0, 0), Vector2f(4 * unit(random) - 2, 4 * unit(random) - 2),
                                        Vector2f(4 * unit(random) - 2, 4 * unit(random) - 2)};
            edge->SetPoints(points, 3);
            c = edge;
            break;
        }
        }
        if (i % 7 == 0)
            c->GetTransformPtr()->SetRotation(EulerToQuaternion(Vector3f(0, 0, unit(random) * 6.0f)));
        colliders.push_back(c);
    }
    auto depthOf = [](const Collider2D* c) { return c->GetTransformPtr()->GetPosition().z; };
    auto accepted = [&](const Collider2D* c, uint32_t mask, float lo, float hi) {
        const float z = depthOf(c);
        return (mask & (1u << c->GetGameObjectPtr()->GetLayer())) && z >= lo && z <= hi;
    };
    Physics2DManager& m = Manager();
    for (int ray = 0; ray < 10000; ++ray)
    {
        const Vector2f a(coordinate(random), coordinate(random)), b(coordinate(random), coordinate(random));
        const uint32_t mask = uint32_t(random() % 16);
        const float lo = std::floor(unit(random) * 6), hi = lo + std::floor(unit(random) * 4);
        std::vector<Raycast2DHit> hits;
        m.LinecastAll(a, b, mask, lo, hi, hits);
        // Brute force: start-inside colliders at 0 facing back along the ray, then each collider's
        // smallest child fraction with that child's normal.
        struct BruteHit
        {
            float fraction;
            b2Vec2 normal;
            bool tied; // another child met the ray at the same fraction with another normal
            Collider2D* collider;
        };
        std::vector<BruteHit> expected;
        b2RayCastInput input;
        input.p1.Set(a.x, a.y);
        input.p2.Set(b.x, b.y);
        input.maxFraction = 1;
        b2Vec2 back = input.p1 - input.p2;
        back.Normalize();
        for (Collider2D* c : colliders)
        {
            if (!accepted(c, mask, lo, hi))
                continue;
            BruteHit best{2, b2Vec2(0, 0), false, c};
            bool inside = false;
            for (b2Fixture* f : c->GetFixtures())
            {
                const b2Transform& xf = f->GetBody()->GetTransform();
                inside = inside || f->GetShape()->TestPoint(xf, input.p1);
                for (int child = 0; child < f->GetShape()->GetChildCount(); ++child)
                {
                    b2RayCastOutput out;
                    if (!f->GetShape()->RayCast(&out, input, xf, child))
                        continue;
                    if (std::fabs(out.fraction - best.fraction) <= 1e-6f)
                        best.tied = best.tied || (out.normal - best.normal).Length() > 1e-4f;
                    else if (out.fraction < best.fraction)
                        best = BruteHit{out.fraction, out.normal, false, c};
                }
            }
            if (inside)
                best = BruteHit{0, back, false, c};
            if (best.fraction <= 1)
                expected.push_back(best);
        }
        std::sort(expected.begin(), expected.end(), [](const BruteHit& x, const BruteHit& y) { return x.fraction < y.fraction; });
        ASSERT_EQ(hits.size(), expected.size()) << "ray " << ray;
        for (size_t i = 0; i < hits.size(); ++i)
            EXPECT_NEAR(hits[i].fraction, expected[i].fraction, 1e-5f) << "ray " << ray << " hit " << i;
        std::vector<Collider2D*> engineSet, bruteSet;
        for (const Raycast2DHit& h : hits)
            engineSet.push_back(h.collider);
        for (const BruteHit& e : expected)
            bruteSet.push_back(e.collider);
        std::sort(engineSet.begin(), engineSet.end());
        std::sort(bruteSet.begin(), bruteSet.end());
        ASSERT_EQ(engineSet, bruteSet) << "ray " << ray;
        // Each collider's hit carries the normal of the child met first.
        for (const Raycast2DHit& h : hits)
        {
            const BruteHit& e = *std::find_if(expected.begin(), expected.end(), [&](const BruteHit& x) { return x.collider == h.collider; });
            if (e.tied)
                continue;
            EXPECT_NEAR(h.normal.x, e.normal.x, 1e-4f) << "ray " << ray << " " << NameOf(h.collider);
            EXPECT_NEAR(h.normal.y, e.normal.y, 1e-4f) << "ray " << ray << " " << NameOf(h.collider);
        }

        if (ray % 10 != 0)
            continue;
        // Overlaps at the ray's start: point, circle and area, against TestPoint and b2TestOverlap.
        const float radius = 0.1f + 2 * unit(random);
        b2CircleShape circle;
        circle.m_p.Set(a.x, a.y);
        circle.m_radius = radius;
        b2PolygonShape area;
        area.SetAsBox(0.5f * std::fabs(b.x - a.x) / 4, 0.5f * std::fabs(b.y - a.y) / 4,
                      b2Vec2(0.5f * (a.x + a.x + (b.x - a.x) / 4), 0.5f * (a.y + a.y + (b.y - a.y) / 4)), 0);
        area.m_radius = Collider2D::kPolygonRadius;
        b2Transform identity;
        identity.SetIdentity();
        std::vector<Collider2D*> points, circles, areas;
        for (Collider2D* c : colliders)
        {
            if (!accepted(c, mask, lo, hi))
                continue;
            bool inPoint = false, inCircle = false, inArea = false;
            for (b2Fixture* f : c->GetFixtures())
            {
                const b2Transform& xf = f->GetBody()->GetTransform();
                inPoint = inPoint || f->GetShape()->TestPoint(xf, input.p1);
                for (int child = 0; child < f->GetShape()->GetChildCount(); ++child)
                {
                    inCircle = inCircle || b2TestOverlap(&circle, 0, f->GetShape(), child, identity, xf);
                    inArea = inArea || b2TestOverlap(&area, 0, f->GetShape(), child, identity, xf);
                }
            }
            if (inPoint)
                points.push_back(c);
            if (inCircle)
                circles.push_back(c);
            if (inArea)
                areas.push_back(c);
        }
        std::vector<Collider2D*> found;
        const std::vector<Collider2D*>* brute[3] = {&points, &circles, &areas};
        for (int kind = 0; kind < 3; ++kind)
        {
            if (kind == 0)
                m.OverlapPointAll(a, mask, lo, hi, found);
            else if (kind == 1)
                m.OverlapCircleAll(a, radius, mask, lo, hi, found);
            else
                m.OverlapAreaAll(a, Vector2f(a.x + (b.x - a.x) / 4, a.y + (b.y - a.y) / 4), mask, lo, hi, found);
            for (size_t i = 1; i < found.size(); ++i)
                EXPECT_LE(depthOf(found[i - 1]), depthOf(found[i]));
            std::vector<Collider2D*> sortedFound = found, sortedBrute = *brute[kind];
            std::sort(sortedFound.begin(), sortedFound.end());
            std::sort(sortedBrute.begin(), sortedBrute.end());
            ASSERT_EQ(sortedFound, sortedBrute) << "ray " << ray << " overlap kind " << kind;
        }
    }
}

// Circle and box casts over a random scene: each reported collider is hit at its own smallest time
// of impact along the path, the centroid is the cast shape there, the point lies on the collider.
TEST_F(Physics2DTest, CastsReportEachColliderAtItsEarliestImpact)
{
    std::mt19937 random(1033);
    std::uniform_real_distribution<float> coordinate(-15, 15), unit(0, 1);
    for (int i = 0; i < 120; ++i)
    {
        GameObject* go = Make(Vector3f(coordinate(random), coordinate(random), 0), false, "R");
        if (i % 2)
            Add<BoxCollider2D>(go)->SetSize(Vector2f(0.3f + 2 * unit(random), 0.3f + 2 * unit(random)));
        else
            Add<CircleCollider2D>(go)->SetRadius(0.2f + unit(random));
    }
    Physics2DManager& m = Manager();
    for (int cast = 0; cast < 300; ++cast)
    {
        const Vector2f a(coordinate(random), coordinate(random)), b(coordinate(random), coordinate(random));
        const Vector2f dir(b.x - a.x, b.y - a.y);
        const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        const bool box = cast % 2 == 1;
        std::vector<Raycast2DHit> hits;
        if (box)
            m.BoxCastAll(a, Vector2f(0.5f, 0.8f), 30, dir, length, kAll, kLow, kHigh, hits);
        else
            m.CircleCastAll(a, 0.4f, dir, length, kAll, kLow, kHigh, hits);
        b2CircleShape circle;
        circle.m_p.SetZero();
        circle.m_radius = 0.4f;
        b2PolygonShape polygon;
        polygon.SetAsBox(0.25f, 0.4f);
        polygon.m_radius = Collider2D::kPolygonRadius;
        const b2Shape* shape = box ? static_cast<const b2Shape*>(&polygon) : &circle;
        const float angle = box ? 30 * 0.017453292f : 0;
        for (size_t i = 0; i < hits.size(); ++i)
        {
            SCOPED_TRACE(::testing::Message() << "cast " << cast << " hit " << i);
            if (i > 0)
                EXPECT_LE(hits[i - 1].fraction, hits[i].fraction);
            b2Fixture* fixture = hits[i].collider->GetFixtures().front();
            const b2Body* body = fixture->GetBody();
            const b2TOIOutput out = SweepTimeOfImpact(*shape, angle, b2Vec2(a.x, a.y), b2Vec2(b.x, b.y), *fixture);
            ASSERT_EQ(out.state, b2TOIOutput::e_touching);
            EXPECT_NEAR(hits[i].fraction, out.t, 1e-5f);
            EXPECT_NEAR(hits[i].centroid.x, a.x + out.t * dir.x, 1e-3f);
            EXPECT_NEAR(hits[i].centroid.y, a.y + out.t * dir.y, 1e-3f);
            // The contact point lies on the hit collider: within 0.02 of its outline or inside it.
            b2CircleShape probe;
            probe.m_p.Set(hits[i].point.x, hits[i].point.y);
            probe.m_radius = 0.02f;
            b2Transform identity;
            identity.SetIdentity();
            EXPECT_TRUE(b2TestOverlap(&probe, 0, fixture->GetShape(), 0, identity, body->GetTransform()));
            // Facing the caster: met on the way, the normal points back against the motion (a shape
            // starting within the skin of the collider is met at 0 and pushed out along the skin).
            if (out.t > 0)
                EXPECT_LE(hits[i].normal.x * dir.x + hits[i].normal.y * dir.y, 1e-4f * length);
        }
        // Every collider the brute force touches along the path (not overlapping at the start) is reported.
        int expected = 0;
        for (b2Body* body = GetPhysics2DWorld()->GetBodyList(); body; body = body->GetNext())
            for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            {
                if (!f->GetUserData().pointer)
                    continue;
                const b2TOIOutput out = SweepTimeOfImpact(*shape, angle, b2Vec2(a.x, a.y), b2Vec2(b.x, b.y), *f);
                expected += out.state == b2TOIOutput::e_touching;
            }
        EXPECT_EQ(int(hits.size()), expected) << "cast " << cast;
    }
}
