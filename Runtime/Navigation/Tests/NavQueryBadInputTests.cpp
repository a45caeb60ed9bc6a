// Every query fed bad input: reference 0, a stale reference, one naming a slot beyond the mesh's
// tiles, non-finite positions and extents, negative extents, capacities of 0 and -1, and null
// outputs. Each answers a failure status, writes nothing outside the caller's arrays (ASan) and
// returns.

#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

using namespace navtest;

namespace
{
class QueryBadInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NavTileWriterInput grid = SquareMap({"###", "###"}, 3);
        grid.maxTiles = 3;
        m_Fixture.reset(new QueryFixture(grid));
        m_Good = PolyAt(*m_Fixture->query, 0.5f, 0.5f);
        const TiledNavMesh& mesh = *m_Fixture->mesh;
        m_Bad = {0, mesh.EncodePolyRef(mesh.DecodeSalt(m_Good) + 1, 0, mesh.DecodePolyIndex(m_Good)),
                 mesh.EncodePolyRef(1, 3, 0), mesh.EncodePolyRef(1, 1, 0), mesh.EncodePolyRef(1, 0, 100)};
        for (NavMeshPolyRef bad : m_Bad)
            ASSERT_FALSE(mesh.IsPolygonReferenceValid(bad)) << bad;
    }
    NavMeshQuery& Query() { return *m_Fixture->query; }
    const NavMeshQueryFilter* Filter() const { return &m_Fixture->filter; }

    std::unique_ptr<QueryFixture> m_Fixture;
    NavMeshPolyRef m_Good = 0;
    std::vector<NavMeshPolyRef> m_Bad;
};

const float kQueryInf = std::numeric_limits<float>::infinity();
const float kBadPoints[][3] = {{NAN, 0, 0.5f}, {0.5f, NAN, 0.5f}, {0.5f, 0, kQueryInf}, {-kQueryInf, 0, 0.5f}};

TEST_F(QueryBadInput, BadReferencesFail)
{
    const float p[3] = {0.5f, 0, 0.5f}, q[3] = {2.5f, 0, 1.5f};
    float out[16 * 6], h, t, normal[3], hit[3];
    uint32_t mask;
    NavMeshPolyRef refs[16];
    uint8_t flags[16];
    int count;
    for (NavMeshPolyRef bad : m_Bad)
    {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(NavMeshStatusFailed(Query().ClosestPointOnPolygon(bad, p, out)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().ClosestPointInPolygon2D(bad, p, out)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().PolygonHeight(bad, p, &h)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().PortalBetween(bad, m_Good, out, out + 3, nullptr, nullptr)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().PortalBetween(m_Good, bad, out, out + 3, nullptr, nullptr)));
        const NavMeshPolyRef path[2] = {bad, m_Good};
        count = 5;
        if (bad == 0)
            EXPECT_TRUE(NavMeshStatusFailed(Query().StraightenPath(p, q, path, 2, out, flags, refs, &count, 16)));
        else
            EXPECT_TRUE(IsQueryStatus(Query().StraightenPath(p, q, path, 2, out, flags, refs, &count, 16)));
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
                  Query().CastRayWithCost(bad, p, q, Filter(), &t, normal, &mask, nullptr, nullptr));
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
                  Query().CastRayThroughPolygons(bad, p, q, Filter(), &t, hit, normal, refs, &count, 16));
        EXPECT_EQ(0, count);
        EXPECT_FALSE(Query().PolygonEdge(bad, 0, out, out + 3));
        EXPECT_EQ(0xFFFFu, Query().PolygonFlags(bad));
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
                  Query().SlideAlongSurface(bad, p, q, Filter(), out, refs, &count, 16));
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
                  Query().CollectLocalPolygons(bad, p, 2.0f, Filter(), refs, nullptr, &count, 16));
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
                  Query().CollectWallSegments(bad, Filter(), out, refs, &count, 16));
        EXPECT_EQ(kNavMeshFailure, Query().FindNearestBoundaryEdge(bad, p, Filter(), &mask, normal, hit));
    }
}

TEST_F(QueryBadInput, NonFinitePointsAndExtentsFail)
{
    const float good[3] = {0.5f, 0, 0.5f}, extents[3] = {1, 1, 1};
    float out[16 * 3], h, t, normal[3], hit[3];
    uint32_t mask;
    NavMeshPolyRef refs[16];
    int count;
    for (const auto& bad : kBadPoints)
    {
        NavMeshPolyRef ref = 77;
        EXPECT_TRUE(NavMeshStatusFailed(Query().NearestPolygon(bad, extents, Filter(), &ref, out)));
        EXPECT_EQ(0u, ref);
        EXPECT_TRUE(NavMeshStatusFailed(Query().NearestPolygon(good, bad, Filter(), &ref, out)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().ClosestPointOnPolygon(m_Good, bad, out)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().PolygonHeight(m_Good, bad, &h)));
        const NavMeshPolyRef path[1] = {m_Good};
        EXPECT_TRUE(NavMeshStatusFailed(Query().StraightenPath(bad, good, path, 1, out, nullptr, nullptr, &count, 16)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().StraightenPath(good, bad, path, 1, out, nullptr, nullptr, &count, 16)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().CastRayWithCost(m_Good, good, bad, Filter(), &t, normal, &mask, nullptr, nullptr)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().CastRayThroughPolygons(m_Good, bad, good, Filter(), &t, hit, normal, refs, &count, 16)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().SlideAlongSurface(m_Good, good, bad, Filter(), out, refs, &count, 16)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().CollectLocalPolygons(m_Good, bad, 1.0f, Filter(), refs, nullptr, &count, 16)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().FindNearestBoundaryEdge(m_Good, bad, Filter(), &mask, normal, hit)));
        EXPECT_TRUE(NavMeshStatusFailed(Query().StartPathSearch(m_Good, m_Good, bad, good, Filter())));
    }
    EXPECT_TRUE(NavMeshStatusFailed(Query().CollectLocalPolygons(m_Good, good, NAN, Filter(), refs, nullptr, &count, 16)));
    const float negative[3] = {1, -1, 1};
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, Query().NearestPolygon(good, negative, Filter(), nullptr, nullptr));
    // Huge but finite boxes are answered.
    const float huge[3] = {1e30f, 1e30f, 1e30f};
    NavMeshPolyRef ref = 0;
    EXPECT_TRUE(IsQueryStatus(Query().NearestPolygon(good, huge, Filter(), &ref, out)));
}

TEST_F(QueryBadInput, CapacitiesOfZeroAndBelowWriteNothing)
{
    const float p[3] = {0.5f, 0, 0.5f}, q[3] = {2.5f, 0, 1.5f};
    const NavMeshPolyRef path[2] = {m_Good, PolyAt(Query(), 1.5f, 0.5f)};
    // Null arrays: nothing may be written into them.
    for (int capacity : {0, -1})
    {
        int count = 9;
        float t, hit[3], normal[3], pos[3];
        EXPECT_TRUE(NavMeshStatusFailed(Query().StraightenPath(p, q, path, 2, nullptr, nullptr, nullptr, &count, capacity)));
        EXPECT_EQ(0, count);
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
                  Query().StraightenPath(p, q, path, capacity, pos, nullptr, nullptr, &count, 4));
        EXPECT_TRUE(IsQueryStatus(Query().CastRayThroughPolygons(m_Good, p, q, Filter(), &t, hit, normal, nullptr, &count, capacity)));
        EXPECT_EQ(0, count);
        EXPECT_TRUE(IsQueryStatus(Query().SlideAlongSurface(m_Good, p, q, Filter(), pos, nullptr, &count, capacity)));
        EXPECT_EQ(0, count);
        EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
                  Query().CollectLocalPolygons(m_Good, p, 2.0f, Filter(), nullptr, nullptr, &count, capacity));
        EXPECT_EQ(0, count);
        EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
                  Query().CollectWallSegments(m_Good, Filter(), nullptr, nullptr, &count, capacity));
        EXPECT_EQ(0, count);
        ASSERT_EQ(kNavMeshInProgress, Query().StartPathSearch(path[0], path[1], p, q, Filter()));
        int done = 5;
        EXPECT_EQ(kNavMeshInProgress, Query().ContinuePathSearch(capacity, &done));
        EXPECT_EQ(0, done);
        EXPECT_TRUE(NavMeshStatusFailed(Query().FinishPathSearch(nullptr, &count, capacity)));
        EXPECT_EQ(0, count);
    }
}

TEST_F(QueryBadInput, NullOutputsFail)
{
    const float p[3] = {0.5f, 0, 0.5f}, q[3] = {2.5f, 0, 1.5f};
    float out[6], t;
    uint32_t mask;
    int count;
    NavMeshPolyRef refs[4];
    EXPECT_TRUE(NavMeshStatusFailed(Query().NearestPolygon(p, p, nullptr, nullptr, nullptr)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().ClosestPointOnPolygon(m_Good, p, nullptr)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().PortalBetween(m_Good, m_Good, nullptr, out, nullptr, nullptr)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().StraightenPath(p, q, refs, 1, out, nullptr, nullptr, nullptr, 2)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().StraightenPath(p, q, nullptr, 1, out, nullptr, nullptr, &count, 2)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().CastRayWithCost(m_Good, p, q, Filter(), nullptr, nullptr, &mask, nullptr, nullptr)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().CastRayWithCost(m_Good, p, q, nullptr, &t, nullptr, &mask, nullptr, nullptr)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().CastRayThroughPolygons(m_Good, p, q, Filter(), &t, nullptr, out, refs, &count, 4)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().SlideAlongSurface(m_Good, p, q, Filter(), nullptr, refs, &count, 4)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().SlideAlongSurface(m_Good, p, q, Filter(), out, refs, nullptr, 4)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().CollectLocalPolygons(m_Good, p, 1.0f, Filter(), nullptr, nullptr, &count, 4)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().CollectWallSegments(m_Good, Filter(), nullptr, nullptr, &count, 4)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().FindNearestBoundaryEdge(m_Good, p, Filter(), nullptr, out, out + 3)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().FinishPathSearch(refs, nullptr, 4)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().FinishPartialPathSearch(refs, 1, refs, nullptr, 4)));
    EXPECT_TRUE(NavMeshStatusFailed(Query().FinishPartialPathSearch(nullptr, 1, refs, &count, 4)));
}
}
