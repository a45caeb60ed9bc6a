// The sliced polygon search: one-polygon paths, unreachable goals, full paths and pools,
// references that go bad, slices against one call, partial finishing, area and connection
// costs, the open list's order, and the node limits of a query.

#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

using namespace navtest;

namespace
{
std::string Row(int length, char c = '#') { return std::string(size_t(length), c); }

TEST(PathSearch, StartAndEndInOnePolygon)
{
    QueryFixture f(SquareMap({"###"}, 3));
    const float start[3] = {0.2f, 0, 0.2f}, end[3] = {0.8f, 0, 0.7f};
    const NavMeshPolyRef a = PolyAt(*f.query, 0.5f, 0.5f);
    EXPECT_EQ(kNavMeshSuccess, f.query->StartPathSearch(a, a, start, end, &f.filter));
    int done = -1;
    EXPECT_EQ(kNavMeshSuccess, f.query->ContinuePathSearch(100, &done));
    EXPECT_EQ(0, done);
    NavMeshPolyRef path[4];
    int count = 0;
    EXPECT_EQ(kNavMeshSuccess, f.query->FinishPathSearch(path, &count, 4));
    ASSERT_EQ(1, count);
    EXPECT_EQ(a, path[0]);
}

TEST(PathSearch, AnUnreachableGoalEndsAtTheNearestPolygon)
{
    // The island at the right touches nothing.
    QueryFixture f(SquareMap({"####..#", "####..#", "####..."}, 7));
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {6.5f, 0, 1.5f};
    int iterations = 0;
    const NavMeshPolyRef startRef = PolyAt(*f.query, 0.5f, 0.5f), endRef = PolyAt(*f.query, 6.5f, 1.5f);
    NavMeshStatus status = f.query->StartPathSearch(startRef, endRef, start, end, &f.filter);
    while (NavMeshStatusInProgress(status))
    {
        int done = 0;
        status = f.query->ContinuePathSearch(1, &done);
        iterations += done;
    }
    EXPECT_EQ(kNavMeshSuccess, status);
    // The open list emptied: every polygon of the start's area was expanded once.
    EXPECT_GE(iterations, 12);
    NavMeshPolyRef path[32];
    int count = 0;
    EXPECT_EQ(kNavMeshSuccess | kNavMeshPartialResult, f.query->FinishPathSearch(path, &count, 32));
    ASSERT_GE(count, 1);
    EXPECT_EQ(startRef, path[0]);
    EXPECT_EQ(PolyAt(*f.query, 3.5f, 1.5f), path[count - 1]);
}

TEST(PathSearch, FullPathsAndSmallPools)
{
    QueryFixture f(SquareMap({Row(12)}, 12));
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {11.5f, 0, 0.5f};
    const PathResult exact = SearchPath(*f.query, start, end, f.filter, 1 << 30, 12);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, exact.status);
    EXPECT_EQ(12u, exact.path.size());
    const PathResult roomy = SearchPath(*f.query, start, end, f.filter, 1 << 30, 13);
    EXPECT_EQ(kNavMeshSuccess, roomy.status);
    EXPECT_EQ(exact.path, roomy.path);
    const PathResult cut = SearchPath(*f.query, start, end, f.filter, 1 << 30, 5);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, cut.status);
    EXPECT_EQ(std::vector<NavMeshPolyRef>(exact.path.begin(), exact.path.begin() + 5), cut.path);

    // Six nodes for twelve polygons: the search runs out, goes on with what it has and ends partial.
    QueryPtr small = NewQuery(f.mesh.get(), 6);
    ASSERT_NE(nullptr, small);
    const NavMeshPolyRef startRef = exact.path.front(), endRef = exact.path.back();
    NavMeshStatus status = small->StartPathSearch(startRef, endRef, start, end, &f.filter);
    int slices = 0;
    while (NavMeshStatusInProgress(status) && slices < 100)
    {
        status = small->ContinuePathSearch(1, nullptr);
        ++slices;
    }
    EXPECT_EQ(kNavMeshSuccess | kNavMeshOutOfNodes, status);
    EXPECT_GT(slices, 1);
    NavMeshPolyRef path[16];
    int count = 0;
    EXPECT_EQ(kNavMeshSuccess | kNavMeshOutOfNodes | kNavMeshPartialResult, small->FinishPathSearch(path, &count, 16));
    EXPECT_EQ(6, count);
    EXPECT_EQ(std::vector<NavMeshPolyRef>(exact.path.begin(), exact.path.begin() + 6),
              std::vector<NavMeshPolyRef>(path, path + count));
}

TEST(PathSearch, BadReferences)
{
    // Three slots: the tile field (2 bits) also names a fourth slot that does not exist.
    NavTileWriterInput grid = SquareMap({"###"}, 3);
    grid.maxTiles = 3;
    QueryFixture f(grid);
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {2.5f, 0, 0.5f};
    const NavMeshPolyRef a = PolyAt(*f.query, 0.5f, 0.5f), c = PolyAt(*f.query, 2.5f, 0.5f);
    const NavMeshPolyRef stale = f.mesh->EncodePolyRef(f.mesh->DecodeSalt(a) + 1, 0, f.mesh->DecodePolyIndex(a));
    const NavMeshPolyRef beyondSlots = f.mesh->EncodePolyRef(1, uint32_t(f.mesh->GetMaxTiles()), 0);
    const NavMeshPolyRef beyondPolys = f.mesh->EncodePolyRef(1, 0, 200);
    for (NavMeshPolyRef bad : {NavMeshPolyRef(0), stale, beyondSlots, beyondPolys})
    {
        ASSERT_FALSE(f.mesh->IsPolygonReferenceValid(bad));
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, f.query->StartPathSearch(bad, c, start, end, &f.filter)) << bad;
        EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, f.query->StartPathSearch(a, bad, start, end, &f.filter)) << bad;
        EXPECT_EQ(kNavMeshFailure, f.query->ContinuePathSearch(10, nullptr));
        NavMeshPolyRef path[4];
        int count = 9;
        EXPECT_EQ(kNavMeshFailure, f.query->FinishPathSearch(path, &count, 4));
        EXPECT_EQ(0, count);
    }
    NavMeshQueryFilter none = f.filter;
    none.includeMask = 0;
    EXPECT_EQ(kNavMeshFailure, f.query->StartPathSearch(a, c, start, end, &none));
    const float nan[3] = {NAN, 0, 0};
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, f.query->StartPathSearch(a, c, nan, end, &f.filter));
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, f.query->StartPathSearch(a, c, start, end, nullptr));
}

TEST(PathSearch, AnEndWhoseTileLeavesFailsAtTheNextSlice)
{
    NavTileWriterInput grid = Grid(2.0f);
    for (int tx = 0; tx < 3; ++tx)
        grid.tiles.push_back(GridTile(grid, tx, 0, 2, 1));
    for (int leaving : {0, 2})
    {
        QueryFixture f(grid);
        const float start[3] = {0.5f, 0, 1}, end[3] = {5.5f, 0, 1};
        ASSERT_EQ(kNavMeshInProgress, f.query->StartPathSearch(PolyAt(*f.query, 0.5f, 1), PolyAt(*f.query, 5.5f, 1),
                                                               start, end, &f.filter));
        EXPECT_EQ(kNavMeshInProgress, f.query->ContinuePathSearch(1, nullptr));
        uint8_t* data = nullptr;
        int size = 0;
        ASSERT_EQ(kNavMeshSuccess, f.mesh->DetachTile(f.mesh->TileReference(f.mesh->TileAtIndex(leaving)), &data, &size));
        EXPECT_EQ(kNavMeshFailure, f.query->ContinuePathSearch(10, nullptr));
        NavMeshPolyRef path[8];
        int count = 0;
        EXPECT_EQ(kNavMeshFailure, f.query->FinishPathSearch(path, &count, 8));
    }
}

class SlicedSearch : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(SlicedSearch, SlicesGiveTheOneCallResult)
{
    QueryFixture f(RandomGrid(GetParam()));
    std::mt19937 random(GetParam());
    std::uniform_real_distribution<float> coord(0.5f, 23.5f);
    for (int trial = 0; trial < 10; ++trial)
    {
        const float start[3] = {coord(random), 0.3f, coord(random)}, end[3] = {coord(random), 0.3f, coord(random)};
        const PathResult whole = SearchPath(*f.query, start, end, f.filter);
        ASSERT_TRUE(NavMeshStatusSucceeded(whole.status));
        for (int slice : {1, 10, 1000})
        {
            const PathResult sliced = SearchPath(*f.query, start, end, f.filter, slice);
            EXPECT_EQ(whole.status, sliced.status) << slice;
            EXPECT_EQ(whole.path, sliced.path) << slice;
            EXPECT_EQ(whole.iterations, sliced.iterations) << slice;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SlicedSearch, ::testing::Values(3u, 11u, 29u));

TEST(PathSearch, FinishingFromAnExistingPath)
{
    QueryFixture f(SquareMap({Row(8)}, 8));
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {7.5f, 0, 0.5f};
    const PathResult whole = SearchPath(*f.query, start, end, f.filter);
    ASSERT_EQ(8u, whole.path.size());
    // Searched three iterations: the nodes reach polygon 3; polygon 6 has none yet.
    ASSERT_EQ(kNavMeshInProgress,
              f.query->StartPathSearch(whole.path[0], whole.path[7], start, end, &f.filter));
    f.query->ContinuePathSearch(3, nullptr);
    const NavMeshPolyRef existing[3] = {whole.path[1], whole.path[3], whole.path[6]};
    NavMeshPolyRef path[8];
    int count = 0;
    EXPECT_EQ(kNavMeshSuccess, f.query->FinishPartialPathSearch(existing, 3, path, &count, 8));
    EXPECT_EQ(std::vector<NavMeshPolyRef>(whole.path.begin(), whole.path.begin() + 4),
              std::vector<NavMeshPolyRef>(path, path + count));
    // Nothing of the existing path has a node: failure, and the search is kept.
    ASSERT_EQ(kNavMeshInProgress, f.query->StartPathSearch(whole.path[0], whole.path[7], start, end, &f.filter));
    f.query->ContinuePathSearch(1, nullptr);
    const NavMeshPolyRef far[1] = {whole.path[6]};
    EXPECT_EQ(kNavMeshFailure, f.query->FinishPartialPathSearch(far, 1, path, &count, 8));
    EXPECT_EQ(kNavMeshFailure, f.query->FinishPartialPathSearch(far, 0, path, &count, 8));
    EXPECT_EQ(kNavMeshInProgress, f.query->GetSearchStatus());
}

bool Crosses(const NavMeshQuery& query, const std::vector<NavMeshPolyRef>& path, float x, float z)
{
    return std::find(path.begin(), path.end(), PolyAt(query, x, z)) != path.end();
}

TEST(PathSearch, AreaCostsDecideBetweenCrossingAndGoingRound)
{
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {8.5f, 0, 0.5f};
    // A band of area 1 in column 4 with a way round above it: short (one row) or long (nine rows).
    const std::vector<std::string> shortBand = {"####1####", "####1####", "#########"};
    std::vector<std::string> longBand(10, "####1####");
    longBand.push_back("#########");
    const std::vector<std::string>* maps[2] = {&shortBand, &longBand};
    for (int m = 0; m < 2; ++m)
    {
        const std::vector<std::string>& map = *maps[m];
        QueryFixture f(SquareMap(map, int(map.size()) > 9 ? int(map.size()) : 9));
        const PathResult cheap = SearchPath(*f.query, start, end, f.filter);
        EXPECT_TRUE(Crosses(*f.query, cheap.path, 4.5f, 0.5f));
        f.filter.areaCost[1] = 10.0f;
        const PathResult dear = SearchPath(*f.query, start, end, f.filter);
        ASSERT_EQ(kNavMeshSuccess, dear.status);
        // Round the short band is 2 x sqrt(4^2 + 2^2) - 8 ~ 0.9 longer, less than the 9 extra of crossing.
        // Round the long band is about 11.7 longer: crossing it is cheaper.
        EXPECT_EQ(m == 1, Crosses(*f.query, dear.path, 4.5f, 0.5f)) << map.size();
    }
}

enum ConnectionChange
{
    kNoChange,
    kDeactivated,
    kExcluded
};

struct ConnectionCase
{
    bool runtime;
    ConnectionChange change;
    bool taken;
};

class ConnectionCosts : public ::testing::TestWithParam<ConnectionCase>
{
};

TEST_P(ConnectionCosts, ACheapConnectionIsTakenUnlessItMayNotBe)
{
    const ConnectionCase& c = GetParam();
    // Two strips joined at the far end; the connection jumps the gap near the start.
    std::vector<std::string> rows = {Row(10), ".........#", ".........#", Row(10)};
    NavTileWriterInput grid = SquareMap(rows, 10);
    const Vector3f from(0.5f, 0, 0.5f), to(0.5f, 0, 3.5f);
    if (!c.runtime)
    {
        NavTileWriterConnection con;
        con.start = from;
        con.end = to;
        con.area = 2;
        con.costOverride = 0.5f;
        grid.tiles[0].connections.push_back(con);
    }
    QueryFixture f(grid);
    NavMeshPolyRef con = OffMeshConnectionReference(f.mesh.get(), 0, 0);
    if (c.runtime)
    {
        con = AddRuntimeOffMeshConnection(f.mesh.get(), from, to, 0, 0, 2);
        ASSERT_NE(0u, con);
        ASSERT_EQ(kNavMeshSuccess, SetOffMeshConnectionCostOverride(f.mesh.get(), con, 0.5f));
    }
    ASSERT_NE(0u, con);
    EXPECT_FLOAT_EQ(0.5f, PolygonCost(*f.mesh, f.filter, con));
    if (c.change == kDeactivated)
        ASSERT_EQ(kNavMeshSuccess, SetOffMeshConnectionActive(f.mesh.get(), con, false));
    if (c.change == kExcluded)
        f.filter.includeMask = c.runtime ? ~(1u << 2) : 1u;
    const float start[3] = {0.5f, 0, 0.6f}, end[3] = {0.5f, 0, 3.4f};
    const PathResult p = SearchPath(*f.query, start, end, f.filter);
    ASSERT_EQ(kNavMeshSuccess, p.status);
    EXPECT_EQ(c.taken, std::find(p.path.begin(), p.path.end(), con) != p.path.end());
    EXPECT_EQ(c.taken ? 3u : 22u, p.path.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionCosts,
                         ::testing::Values(ConnectionCase{true, kNoChange, true}, ConnectionCase{true, kExcluded, false},
                                           ConnectionCase{false, kNoChange, true},
                                           ConnectionCase{false, kDeactivated, false},
                                           ConnectionCase{false, kExcluded, false}));

TEST(SearchNodeQueue, EqualTotalsKeepTheirOrderAndRaisingAStrangerChangesNothing)
{
    SearchNodeQueue* queue = SearchNodeQueue::Create(8);
    ASSERT_NE(nullptr, queue);
    SearchNode nodes[6] = {};
    for (int i = 0; i < 5; ++i)
    {
        nodes[i].total = 1.0f;
        nodes[i].ref = NavMeshPolyRef(i + 1);
        queue->PushNode(&nodes[i]);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(&nodes[i], queue->At(i));
    nodes[5].total = 0.0f;
    queue->RaiseNode(&nodes[5]);
    EXPECT_EQ(5, queue->Size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(&nodes[i], queue->At(i));
    // A raised member moves up; pops come in order of totals.
    nodes[4].total = 0.5f;
    queue->RaiseNode(&nodes[4]);
    EXPECT_EQ(&nodes[4], queue->Top());
    EXPECT_EQ(&nodes[4], queue->PopNode());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1.0f, queue->PopNode()->total);
    EXPECT_EQ(nullptr, queue->PopNode());
    SearchNodeQueue::Destroy(queue);
}

TEST(NavMeshQueryLimits, NodeCountsAndQueriesWithoutAPool)
{
    QueryFixture f(SquareMap({"###"}, 3));
    EXPECT_EQ(nullptr, CreateNavMeshQuery(f.mesh.get(), 65536));
    EXPECT_EQ(nullptr, CreateNavMeshQuery(f.mesh.get(), -1));
    EXPECT_EQ(nullptr, CreateNavMeshQuery(nullptr, 16));
    QueryPtr most = NewQuery(f.mesh.get(), 65535);
    ASSERT_NE(nullptr, most);
    EXPECT_EQ(65535, most->GetNodePool()->GetMaxNodes());

    QueryPtr none = NewQuery(f.mesh.get(), 0);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(nullptr, none->GetNodePool());
    const NavMeshPolyRef a = PolyAt(*none, 0.5f, 0.5f), c = PolyAt(*none, 2.5f, 0.5f);
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {2.5f, 0, 0.5f};
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, none->StartPathSearch(a, c, start, end, &f.filter));
    EXPECT_EQ(kNavMeshFailure, none->ContinuePathSearch(10, nullptr));
    uint32_t mask = 0;
    float normal[3], hit[3];
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam,
              none->FindNearestBoundaryEdge(a, start, &f.filter, &mask, normal, hit));
    // The walks on the small pool still work.
    float result[3];
    NavMeshPolyRef visited[8];
    int count = 0;
    EXPECT_EQ(kNavMeshSuccess, none->SlideAlongSurface(a, start, end, &f.filter, result, visited, &count, 8));
    EXPECT_EQ(3, count);
}

TEST(NavMeshQueryLimits, AllocationFailuresGiveNoQuery)
{
    QueryFixture f(SquareMap({"###"}, 3));
    // The query, the small pool (four blocks), the node pool (four) and the open list (two).
    for (int failAt = 0; failAt < 12; ++failAt)
    {
        static int remaining;
        remaining = failAt;
        SetNavMeshAllocationHook([](size_t) { return remaining-- > 0; });
        NavMeshQuery* query = CreateNavMeshQuery(f.mesh.get(), 64);
        SetNavMeshAllocationHook(nullptr);
        if (failAt < 11)
            EXPECT_EQ(nullptr, query) << failAt;
        else
            EXPECT_NE(nullptr, query);
        DestroyNavMeshQuery(query);
    }
}
}
