// The neighbour grid and the path request queue.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Navigation/NavMesh/NeighbourGrid.h"
#include "Runtime/Navigation/NavMesh/PathRequestQueue.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

namespace
{
using namespace navtest;

std::vector<uint16_t> Query(const NeighbourGrid& grid, float x0, float z0, float x1, float z1, int flags = 0,
                            int maxIds = 64)
{
    std::vector<uint16_t> ids(size_t(maxIds) + 4, 0xBEEF);
    const int n = grid.QueryItems(x0, z0, x1, z1, ids.data(), maxIds, flags);
    for (size_t i = size_t(n); i < ids.size(); ++i)
        EXPECT_EQ(0xBEEF, ids[i]) << "written beyond the count";
    ids.resize(size_t(n));
    return ids;
}

TEST(NeighbourGrid, AnItemOverSixCellsTakesSixItemsAndIsFoundOnce)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Init(64));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(7, 0.5f, 0.5f, 2.5f, 1.5f);
    EXPECT_EQ(6, grid.GetPoolHead());
    EXPECT_EQ(std::vector<uint16_t>{7}, Query(grid, -5, -5, 5, 5));
    EXPECT_EQ(std::vector<uint16_t>{7}, Query(grid, 2.2f, 1.2f, 2.3f, 1.3f)); // a single cell
    EXPECT_TRUE(Query(grid, 10, 10, 12, 12).empty());
    EXPECT_TRUE(Query(grid, -3, -3, -2, -2).empty());
}

struct OrderCase
{
    int flags;
    std::vector<uint16_t> ids;
};

class NeighbourGridOrder : public ::testing::TestWithParam<OrderCase>
{
};

// Ids 1..4 at cells (0,0), (1,0), (0,1), (1,1).
TEST_P(NeighbourGridOrder, FlagsVisitTheCellsAheadFirst)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Init(16));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(1, 0.5f, 0.5f, 0.5f, 0.5f);
    grid.AddItem(2, 1.5f, 0.5f, 1.5f, 0.5f);
    grid.AddItem(3, 0.5f, 1.5f, 0.5f, 1.5f);
    grid.AddItem(4, 1.5f, 1.5f, 1.5f, 1.5f);
    EXPECT_EQ(GetParam().ids, Query(grid, 0, 0, 1.9f, 1.9f, GetParam().flags));
}

INSTANTIATE_TEST_SUITE_P(Flags, NeighbourGridOrder,
                         ::testing::Values(OrderCase{0, {1, 2, 3, 4}}, OrderCase{1, {2, 1, 4, 3}},
                                           OrderCase{2, {3, 4, 1, 2}}, OrderCase{3, {4, 3, 2, 1}}));

TEST(NeighbourGrid, AnExhaustedPoolDropsTheRest)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Init(4));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(1, 0.5f, 0.5f, 2.5f, 1.5f); // 6 cells, 4 fit
    grid.AddItem(2, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(4, grid.GetPoolHead());
    EXPECT_EQ(std::vector<uint16_t>{1}, Query(grid, 0, 0, 3, 2));
    EXPECT_TRUE(Query(grid, 0.5f, 1.5f, 0.5f, 1.5f).size() <= 1);
    EXPECT_TRUE(Query(grid, 2.5f, 1.5f, 2.5f, 1.5f).empty()) << "the dropped cells hold nothing";
    // The query stops at max ids.
    grid.Clear(1.0f, 1.0f);
    for (uint16_t id = 0; id < 4; ++id)
        grid.AddItem(id, id + 0.5f, 0.5f, id + 0.5f, 0.5f);
    EXPECT_EQ(2u, Query(grid, 0, 0, 5, 1, 0, 2).size());
}

// Cells of 10 in a world 10^6 wide: cells beyond 32,767 must not wrap onto cells 65,536 away.
TEST(NeighbourGrid, FarCellsKeepTheirTrueCoordinates)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Init(64));
    grid.Clear(10.0f, 10.0f);
    const float x1 = 400005.0f, x2 = 400005.0f - 655360.0f;
    grid.AddItem(1, x1, 5.0f, x1, 5.0f);
    grid.AddItem(2, x2, 5.0f, x2, 5.0f);
    grid.AddItem(3, 5.0f, -490005.0f, 5.0f, -490005.0f);
    EXPECT_EQ(std::vector<uint16_t>{1}, Query(grid, x1 - 1, 4, x1 + 1, 6));
    EXPECT_EQ(std::vector<uint16_t>{2}, Query(grid, x2 - 1, 4, x2 + 1, 6));
    EXPECT_EQ(std::vector<uint16_t>{3}, Query(grid, 4, -490006.0f, 6, -490004.0f));
    EXPECT_TRUE(Query(grid, 4, 490004.0f, 6, 490006.0f).empty());
}

TEST(NeighbourGrid, BadBoxesAndSizes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Init(100));
    grid.Clear(1.0f, 1.0f);
    const float bad[] = {nan, inf, -inf};
    for (float b : bad)
    {
        grid.AddItem(1, b, 0, 1, 1);
        grid.AddItem(1, 0, 0, 1, b);
        EXPECT_TRUE(Query(grid, b, b, 1, 1).empty());
    }
    EXPECT_EQ(0, grid.GetPoolHead());
    grid.AddItem(2, 0.0f, 0.0f, 1.0e6f, 0.5f); // 10^6 cells: bounded by the pool
    EXPECT_EQ(100, grid.GetPoolHead());
    EXPECT_EQ(std::vector<uint16_t>{2}, Query(grid, -1, -1, 1.0e6f, 1));

    ASSERT_TRUE(grid.Init(0));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(1, 0, 0, 1, 1);
    EXPECT_EQ(0, grid.GetPoolHead());
    EXPECT_TRUE(Query(grid, 0, 0, 1, 1).empty());
    ASSERT_TRUE(grid.Init(100000));
    EXPECT_EQ(65535, grid.GetPoolSize());
    EXPECT_EQ(65536, grid.GetBucketCount());
}

// The grid's answer restated over the entered boxes: the cells of the query box row by row in the
// flags' order, in each cell the ids entered there the latest first, each id once, at most maxIds.
struct EnteredBox
{
    uint16_t id;
    float box[4];
};

std::vector<uint16_t> CellWalkReference(const std::vector<EnteredBox>& entered, float cell, const float* q, int flags,
                                        int maxIds)
{
    const auto cellOf = [cell](float v) { return int64_t(std::floor(double(v) / double(cell))); };
    struct Entry
    {
        int64_t x, z;
        uint16_t id;
    };
    std::vector<Entry> entries;
    for (const EnteredBox& e : entered)
        for (int64_t z = cellOf(e.box[1]); z <= cellOf(e.box[3]); ++z)
            for (int64_t x = cellOf(e.box[0]); x <= cellOf(e.box[2]); ++x)
                entries.push_back(Entry{x, z, e.id});
    const int64_t x0 = cellOf(q[0]), z0 = cellOf(q[1]), x1 = cellOf(q[2]), z1 = cellOf(q[3]);
    std::vector<uint16_t> ids;
    for (int64_t zi = 0; zi <= z1 - z0; ++zi)
        for (int64_t xi = 0; xi <= x1 - x0; ++xi)
        {
            const int64_t z = (flags & 2) ? z1 - zi : z0 + zi, x = (flags & 1) ? x1 - xi : x0 + xi;
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if (it->x == x && it->z == z && std::find(ids.begin(), ids.end(), it->id) == ids.end())
                {
                    if (int(ids.size()) == maxIds)
                        return ids;
                    ids.push_back(it->id);
                }
        }
    return ids;
}

// Small crowds (seeded): boxes of one to a few cells, some ids entered twice, and query boxes
// from one cell to far more cells than the grid holds items, in every order and with few and
// many ids: the grid answers what the cell walk over the entered boxes gives.
TEST(NeighbourGrid, SmallCrowdsGiveTheCellWalksNeighboursForEveryBoxSize)
{
    uint32_t seed = 12345u;
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    int large = 0, cases = 0;
    for (int crowd = 0; crowd < 40; ++crowd)
    {
        const float cell = crowd % 3 == 0 ? 1.0f : 2.5f;
        const int count = 1 + crowd % 12;
        std::vector<EnteredBox> entered;
        NeighbourGrid grid;
        ASSERT_TRUE(grid.Init(256));
        grid.Clear(cell, cell);
        for (int k = 0; k < count; ++k)
        {
            const float x = next(-8, 8), z = next(-8, 8), r = next(0.1f, 1.6f);
            const uint16_t id = uint16_t(k % 5 == 4 ? k - 1 : k);
            entered.push_back(EnteredBox{id, {x - r, z - r, x + r, z + r}});
            grid.AddItem(id, x - r, z - r, x + r, z + r);
        }
        for (int k = 0; k < 12; ++k)
        {
            const float x = next(-8, 8), z = next(-8, 8), r = k < 4 ? next(0.1f, 2) : k < 8 ? next(2, 8) : next(8, 25);
            const float q[4] = {x - r, z - r, x + r * 0.7f, z + r * 1.3f};
            for (int flags = 0; flags < 4; ++flags)
            {
                const std::vector<uint16_t> all = CellWalkReference(entered, cell, q, flags, 64);
                for (int maxIds : {1, 3, 64})
                {
                    const int64_t cells = (int64_t(std::floor(q[2] / cell)) - int64_t(std::floor(q[0] / cell)) + 1) *
                                          (int64_t(std::floor(q[3] / cell)) - int64_t(std::floor(q[1] / cell)) + 1);
                    large += cells > grid.GetPoolHead();
                    ++cases;
                    const std::vector<uint16_t> expected(all.begin(), all.begin() + std::min<long>(maxIds, long(all.size())));
                    EXPECT_EQ(expected, Query(grid, q[0], q[1], q[2], q[3], flags, maxIds))
                        << "crowd " << crowd << " box " << k << " flags " << flags << " max " << maxIds;
                }
            }
        }
    }
    EXPECT_GT(large, cases / 4) << "boxes over more cells than items";
    EXPECT_GT(cases - large, cases / 4);
}

// One item over a box of 10^9 x 10^9 cells (clamped), entered after a small one far from it: the
// bounds span 10^9 rows, and a query over all of it answers at once.
TEST(NeighbourGrid, AHugeBoxAnswersByTheItemsItHolds)
{
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Init(64));
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(1, 2.5f, 3.5f, 2.5f, 3.5f);
    const float huge = 3.4e38f;
    grid.AddItem(2, -huge, -huge, huge, huge);
    EXPECT_EQ(64, grid.GetPoolHead());
    EXPECT_EQ((std::vector<uint16_t>{2, 1}), Query(grid, -huge, -huge, huge, huge));
    EXPECT_EQ((std::vector<uint16_t>{1, 2}), Query(grid, -huge, -huge, huge, huge, 2));
    EXPECT_EQ((std::vector<uint16_t>{1}), Query(grid, -huge, 0.0f, huge, huge));
}

// A long strip of unit squares: a search along it takes about one iteration per square.
struct QueueFixture
{
    QueueFixture() : fixture(SquareMap({std::string(150, '#'), std::string(150, '#')}, 160)) {}
    NavMeshPolyRef At(float x, float z) { return PolyAt(*fixture.query, x, z); }
    uint32_t Ask(float x0, float x1)
    {
        const float a[3] = {x0, 0, 0.5f}, b[3] = {x1, 0, 0.5f};
        return queue.Request(At(a[0], a[2]), At(b[0], b[2]), a, b, fixture.filter);
    }
    QueryFixture fixture;
    PathRequestQueue queue;
};

TEST(PathRequestQueue, HandlesAndFullQueue)
{
    QueueFixture f;
    ASSERT_TRUE(f.queue.Init(256, 4096, f.fixture.mesh.get()));
    for (uint32_t i = 1; i <= 8; ++i)
        EXPECT_EQ(i, f.Ask(0.5f, 3.5f));
    EXPECT_EQ(0u, f.Ask(0.5f, 3.5f));
    uint32_t stamp = 0;
    int count = 0;
    NavMeshPolyRef path[4];
    EXPECT_EQ(kNavMeshSuccess, f.queue.GetResult(3, path, &count, &stamp, 4));
    f.queue.SetNextHandle(0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, f.Ask(0.5f, 3.5f));
    EXPECT_EQ(1u, f.queue.GetNextHandle());
}

TEST(PathRequestQueue, AnUnfetchedResultIsFreedByTheThirdUpdateAfter)
{
    QueueFixture f;
    ASSERT_TRUE(f.queue.Init(256, 4096, f.fixture.mesh.get()));
    const uint32_t h = f.Ask(0.5f, 5.5f);
    f.queue.Update(100);
    EXPECT_EQ(kNavMeshSuccess, f.queue.GetStatus(h) & kNavMeshSuccess);
    f.queue.Update(100);
    f.queue.Update(100);
    EXPECT_TRUE(NavMeshStatusSucceeded(f.queue.GetStatus(h)));
    f.queue.Update(100);
    EXPECT_EQ(kNavMeshFailure, f.queue.GetStatus(h));
    NavMeshPolyRef path[8];
    int count = -1;
    EXPECT_EQ(kNavMeshFailure, f.queue.GetResult(h, path, &count, nullptr, 8));
}

TEST(PathRequestQueue, ASearchThatUsesTheBudgetContinuesFirst)
{
    QueueFixture f;
    ASSERT_TRUE(f.queue.Init(256, 4096, f.fixture.mesh.get()));
    const uint32_t slow = f.Ask(0.5f, 149.5f), quick = f.Ask(0.5f, 2.5f);
    f.queue.Update(100);
    EXPECT_TRUE(NavMeshStatusInProgress(f.queue.GetStatus(slow)));
    EXPECT_EQ(0u, f.queue.GetStatus(quick)) << "not started while the budget was used up";
    EXPECT_EQ(0, f.queue.GetQueueHead());
    f.queue.MarkStale(slow);
    for (int guard = 0; guard < 100 && NavMeshStatusInProgress(f.queue.GetStatus(slow)); ++guard)
    {
        f.queue.Update(100);
        if (NavMeshStatusInProgress(f.queue.GetStatus(slow)))
            EXPECT_EQ(0u, f.queue.GetStatus(quick)) << guard;
    }
    EXPECT_TRUE(NavMeshStatusSucceeded(f.queue.GetStatus(slow)));
    std::vector<NavMeshPolyRef> path(256);
    int count = 0;
    uint32_t stamp = 7;
    EXPECT_EQ(kNavMeshSuccess, f.queue.GetResult(slow, path.data(), &count, &stamp, 256));
    EXPECT_EQ(0u, stamp) << "marked stale while in progress";
    EXPECT_EQ(f.At(149.5f, 0.5f), path[size_t(count) - 1]);
    while (!NavMeshStatusSucceeded(f.queue.GetStatus(quick)))
        f.queue.Update(100);
    // The stamp is the mesh counter at the start; MarkStale of a finished search changes nothing.
    const uint32_t counter = f.fixture.mesh->GetChangeCounter();
    f.fixture.mesh->AdvanceChangeCounter();
    f.queue.MarkStale(quick);
    EXPECT_EQ(kNavMeshSuccess, f.queue.GetResult(quick, path.data(), &count, &stamp, 256));
    EXPECT_EQ(counter, stamp);
}

TEST(PathRequestQueue, ResultsEqualDirectSearches)
{
    std::vector<Square> squares;
    QueryFixture maze(SquareMap({"##########", "#...#....#", "#.#.#.##.#", "#.#...#..#", "#.#####.##",
                                 "#.......#.", "###.####.#", "..#....#.#", "#.####.#.#", "##########"},
                                10, &squares));
    PathRequestQueue queue;
    ASSERT_TRUE(queue.Init(256, 4096, maze.mesh.get()));
    float points[8][3];
    for (int i = 0; i < 8; ++i)
    {
        const Square& sq = squares[size_t(i) * 7 % squares.size()];
        points[i][0] = sq.x + 0.5f;
        points[i][1] = 0.0f;
        points[i][2] = sq.z + 0.5f;
    }
    std::vector<uint32_t> handles;
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < 8; ++a)
    {
        const int b = (a * 3 + 1) % 8;
        pairs.push_back({a, b});
        handles.push_back(queue.Request(PolyAt(*maze.query, points[a][0], points[a][2]),
                                        PolyAt(*maze.query, points[b][0], points[b][2]), points[a], points[b],
                                        maze.filter));
    }
    // Each result is fetched in the update it finishes (an unfetched one is freed three updates later).
    std::vector<std::vector<NavMeshPolyRef>> results(handles.size());
    std::vector<bool> fetched(handles.size(), false);
    for (int step = 0; step < 1000 && std::count(fetched.begin(), fetched.end(), false) > 0; ++step)
    {
        queue.Update(7);
        for (size_t i = 0; i < handles.size(); ++i)
        {
            const NavMeshStatus status = queue.GetStatus(handles[i]);
            if (fetched[i] || NavMeshStatusInProgress(status) || status == 0)
                continue;
            EXPECT_TRUE(NavMeshStatusSucceeded(status)) << i;
            results[i].resize(256);
            int count = 0;
            ASSERT_EQ(kNavMeshSuccess, queue.GetResult(handles[i], results[i].data(), &count, nullptr, 256));
            results[i].resize(size_t(count));
            fetched[i] = true;
        }
    }
    auto direct = NewQuery(maze.mesh.get(), 4096);
    for (size_t i = 0; i < handles.size(); ++i)
    {
        ASSERT_TRUE(fetched[i]) << i;
        const PathResult expected = SearchPath(*direct, points[pairs[i].first], points[pairs[i].second], maze.filter);
        EXPECT_EQ(expected.path, results[i]) << i;
        EXPECT_GT(results[i].size(), 0u);
    }
}

TEST(PathRequestQueue, BadInput)
{
    QueueFixture f;
    PathRequestQueue idle;
    EXPECT_FALSE(idle.Init(0, 4096, f.fixture.mesh.get()));
    EXPECT_FALSE(idle.Init(256, 4096, nullptr));
    EXPECT_FALSE(idle.Init(256, 70000, f.fixture.mesh.get()));
    ASSERT_TRUE(f.queue.Init(256, 4096, f.fixture.mesh.get()));
    const float a[3] = {0.5f, 0, 0.5f}, b[3] = {3.5f, 0, 0.5f};
    const uint32_t bad = f.queue.Request(0, 0x12345678u, a, b, f.fixture.filter);
    const uint32_t good = f.Ask(0.5f, 3.5f);
    f.queue.Update(100);
    EXPECT_TRUE(NavMeshStatusFailed(f.queue.GetStatus(bad)));
    EXPECT_EQ(kNavMeshFailure, f.queue.GetStatus(0));
    EXPECT_EQ(kNavMeshFailure, f.queue.GetStatus(999));
    NavMeshPolyRef path[1] = {0};
    int count = -1;
    EXPECT_EQ(kNavMeshFailure, f.queue.GetResult(0, path, &count, nullptr, 1));
    EXPECT_EQ(kNavMeshSuccess, f.queue.GetResult(good, path, &count, nullptr, 0));
    EXPECT_EQ(0, count);
    EXPECT_EQ(0u, path[0]);
    EXPECT_EQ(kNavMeshFailure, f.queue.GetStatus(good)) << "fetched";
}
} // namespace
