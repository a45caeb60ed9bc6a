// The polygon corridor, its merges and the wall cache.

#include <limits>
#include <vector>
#include "Runtime/Navigation/NavMesh/PolygonCorridor.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

namespace
{
using namespace navtest;

typedef std::vector<NavMeshPolyRef> Path;

struct MergeCase
{
    const char* name;
    int (*merge)(NavMeshPolyRef*, int, int, const NavMeshPolyRef*, int);
    Path path;
    Path visited;
    int capacity;
    Path expected;
};

class PathMerges : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(PathMerges, SpliceTheVisitedPolygons)
{
    const MergeCase& c = GetParam();
    Path buffer(size_t(c.capacity) + 2, 0xDEAD);
    std::copy(c.path.begin(), c.path.end(), buffer.begin());
    const int n = c.merge(buffer.data(), int(c.path.size()), c.capacity, c.visited.data(), int(c.visited.size()));
    EXPECT_EQ(0xDEADu, buffer[size_t(c.capacity)]) << "written beyond the capacity";
    buffer.resize(size_t(n));
    EXPECT_EQ(c.expected, buffer) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathMerges,
    ::testing::Values(
        // The start moved: visited runs from path[0] to where the agent stands now.
        MergeCase{"start, match in the middle", MergeStartMoved, {1, 2, 3, 4, 5}, {1, 2, 3, 9}, 10, {9, 3, 4, 5}},
        MergeCase{"start, match at the end", MergeStartMoved, {1, 2, 3}, {1, 7, 3}, 10, {3}},
        MergeCase{"start, none", MergeStartMoved, {1, 2, 3}, {7, 8}, 10, {1, 2, 3}},
        MergeCase{"start, first visited", MergeStartMoved, {1, 2, 3}, {1, 8}, 10, {8, 1, 2, 3}},
        MergeCase{"start, cut at capacity", MergeStartMoved, {1, 2, 3, 4}, {1, 8, 9}, 4, {9, 8, 1, 2}},
        // The end moved: visited runs from the last polygon to where the target is now.
        MergeCase{"end, match in the middle", MergeEndMoved, {1, 2, 3, 4, 5}, {3, 8, 9}, 10, {1, 2, 3, 8, 9}},
        MergeCase{"end, match at the end", MergeEndMoved, {1, 2, 3}, {3, 8}, 10, {1, 2, 3, 8}},
        MergeCase{"end, none", MergeEndMoved, {1, 2, 3}, {7, 8}, 10, {1, 2, 3}},
        MergeCase{"end, first visited", MergeEndMoved, {1, 2, 3}, {1, 8}, 10, {1, 8}},
        MergeCase{"end, cut at capacity", MergeEndMoved, {1, 2, 3}, {3, 7, 8, 9}, 5, {1, 2, 3, 7, 8}},
        // A shortcut: visited runs from path[0] to a later path polygon.
        MergeCase{"shortcut, match in the middle", MergeStartShortcut, {1, 2, 3, 4, 5}, {1, 9, 4}, 10, {1, 9, 4, 5}},
        MergeCase{"shortcut, match at the end", MergeStartShortcut, {1, 2, 3, 4}, {1, 8, 4}, 10, {1, 8, 4}},
        MergeCase{"shortcut, none", MergeStartShortcut, {1, 2, 3}, {7, 8}, 10, {1, 2, 3}},
        MergeCase{"shortcut, first visited", MergeStartShortcut, {1, 2, 3}, {1, 8}, 10, {1, 2, 3}},
        MergeCase{"shortcut, cut at capacity", MergeStartShortcut, {1, 2, 3, 4}, {1, 7, 8, 3}, 4,
                  {1, 7, 8, 3}}));

// A tile of rows of unit squares with a corridor over it.
struct CorridorFixture
{
    explicit CorridorFixture(const std::vector<std::string>& rows, int size = 16, float y = 0.0f)
        : fixture(Build(rows, size, y))
    {
        EXPECT_TRUE(corridor.Init(fixture.mesh.get(), 256));
    }
    static NavTileWriterInput Build(const std::vector<std::string>& rows, int size, float y)
    {
        NavTileWriterInput grid = SquareMap(rows, size);
        NavTileWriterTile& tile = grid.tiles[0];
        tile.polygons.clear();
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] == '#')
                {
                    NavTileWriterPolygon quad = Quad(float(c), float(r), float(c + 1), float(r + 1), y);
                    const std::vector<Vector3f>& v = quad.vertices;
                    quad.detailTriangles = {v[0], v[1], v[2], v[0], v[2], v[3]};
                    tile.polygons.push_back(quad);
                }
        return grid;
    }
    NavMeshPolyRef At(float x, float z) { return PolyAt(*fixture.query, x, z, height); }
    void Place(float x, float z, float tx, float tz, const Path& path)
    {
        const float p[3] = {x, height, z}, t[3] = {tx, height, tz};
        corridor.Reset(At(x, z), p);
        EXPECT_TRUE(corridor.SetCorridor(t, *fixture.query, path.data(), int(path.size()), false));
    }
    Path Squares(const std::vector<std::pair<int, int>>& cells)
    {
        Path out;
        for (const auto& c : cells)
            out.push_back(At(c.first + 0.5f, c.second + 0.5f));
        return out;
    }
    Path CurrentPath() const
    {
        return Path(corridor.GetPath(), corridor.GetPath() + corridor.GetPathCount());
    }
    QueryFixture fixture;
    PolygonCorridor corridor;
    float height = 0.0f;
};

TEST(PolygonCorridor, MoveToTheSameHorizontalPointChangesNothing)
{
    CorridorFixture f({"####"});
    const float p[3] = {0.5f, 0.25f, 0.5f};
    f.corridor.Reset(f.At(0.5f, 0.5f), p);
    const float up[3] = {0.5f, 5.0f, 0.5f};
    EXPECT_TRUE(f.corridor.MovePosition(up, *f.fixture.query, f.fixture.filter));
    ExpectPoint(f.corridor.GetPosition(), 0.5f, 0.25f, 0.5f, 0.0f);
    EXPECT_EQ(1, f.corridor.GetPathCount());
}

TEST(PolygonCorridor, ABlockedMoveStopsAtTheWallAtThePolygonsHeight)
{
    CorridorFixture f({"####"}, 16, 2.0f);
    f.height = 2.0f;
    const float p[3] = {1.5f, 0.0f, 0.5f};
    f.corridor.Reset(f.At(1.5f, 0.5f), p);
    const float out[3] = {1.5f, 0.0f, -3.0f};
    EXPECT_TRUE(f.corridor.MovePosition(out, *f.fixture.query, f.fixture.filter));
    ExpectPoint(f.corridor.GetPosition(), 1.5f, 2.0f, 0.0f, 1e-4f);
    EXPECT_EQ(f.At(1.5f, 0.5f), f.corridor.GetFirstPolygon());
    // Moving on along the strip drops the polygons behind.
    const float along[3] = {3.5f, 2.0f, 0.5f};
    f.Place(0.5f, 0.5f, 3.5f, 0.5f, f.Squares({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_TRUE(f.corridor.MovePosition(along, *f.fixture.query, f.fixture.filter));
    EXPECT_EQ(f.Squares({{3, 0}}), f.CurrentPath());
}

struct Corner
{
    std::vector<float> points;
    std::vector<uint8_t> flags;
    std::vector<NavMeshPolyRef> refs;
    NavMeshStatus status;
};

Corner FindCorners(const CorridorFixture& f, int max = 8)
{
    Corner c;
    c.points.resize(size_t(max) * 3);
    c.flags.resize(size_t(max));
    c.refs.resize(size_t(max));
    int n = -1;
    c.status = f.corridor.FindCorners(c.points.data(), c.flags.data(), c.refs.data(), &n, max, *f.fixture.query);
    c.points.resize(size_t(n) * 3);
    c.flags.resize(size_t(n));
    c.refs.resize(size_t(n));
    return c;
}

TEST(PolygonCorridor, TargetInTheFirstPolygonGivesOneEndCorner)
{
    CorridorFixture f({"##"});
    f.Place(0.2f, 0.2f, 0.8f, 0.7f, f.Squares({{0, 0}}));
    const Corner c = FindCorners(f);
    EXPECT_EQ(kNavMeshSuccess, c.status);
    ASSERT_EQ(1u, c.flags.size());
    EXPECT_NE(0, c.flags[0] & kStraightPathEnd);
    ExpectPoint(c.points.data(), 0.8f, 0.0f, 0.7f);
}

struct NearCornerCase
{
    float distance;
    size_t corners;
};

class CorridorNearCorner : public ::testing::TestWithParam<NearCornerCase>
{
};

// An L of squares (0,1) -> (0,0) -> (1,0); its inner corner is (1, 1).
TEST_P(CorridorNearCorner, ACornerUnderTheAgentIsDropped)
{
    CorridorFixture f({"##", "#."});
    const float d = GetParam().distance;
    f.Place(1.0f - d * 0.6f, 1.0f + d * 0.8f, 1.5f, 0.5f, f.Squares({{0, 1}, {0, 0}, {1, 0}}));
    const Corner c = FindCorners(f);
    ASSERT_EQ(GetParam().corners, c.flags.size());
    EXPECT_NE(0, c.flags.back() & kStraightPathEnd);
}

INSTANTIATE_TEST_SUITE_P(Distance, CorridorNearCorner,
                         ::testing::Values(NearCornerCase{0.005f, 1}, NearCornerCase{0.02f, 2}));

// Squares (0..2, 0) and a lone square (6, 0), joined by a run-time connection from (1.5, 0.5).
struct LinkFixture : CorridorFixture
{
    LinkFixture() : CorridorFixture({"###...#"})
    {
        link = AddRuntimeOffMeshConnection(fixture.mesh.get(), Vector3f(1.5f, 0, 0.5f), Vector3f(6.5f, 0, 0.5f), 0, 0,
                                           0);
        EXPECT_NE(0u, link);
    }
    NavMeshPolyRef link = 0;
};

TEST(PolygonCorridor, CornersStopAtTheFirstOffMeshConnectionWhichIsNeverDropped)
{
    LinkFixture f;
    const Path path = {f.At(0.5f, 0.5f), f.At(1.5f, 0.5f), f.link, f.At(6.5f, 0.5f)};
    f.Place(1.497f, 0.504f, 6.8f, 0.5f, Path(path.begin() + 1, path.end()));
    const Corner c = FindCorners(f);
    ASSERT_EQ(1u, c.flags.size()) << "0.005 from the connection's start";
    EXPECT_NE(0, c.flags[0] & kStraightPathOffMeshConnection);
    EXPECT_EQ(f.link, c.refs[0]);
    f.Place(0.5f, 0.5f, 6.8f, 0.5f, path);
    const Corner d = FindCorners(f);
    ASSERT_EQ(1u, d.flags.size());
    ExpectPoint(d.points.data(), 1.5f, 0.0f, 0.5f, 1e-4f);
}

TEST(PolygonCorridor, MoveOverOffMeshConnection)
{
    LinkFixture f;
    float start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
    // The link as the last polygon: refused, nothing changes.
    const Path last = {f.At(0.5f, 0.5f), f.At(1.5f, 0.5f), f.link};
    f.Place(0.5f, 0.5f, 1.5f, 0.5f, last);
    EXPECT_FALSE(f.corridor.MoveOverOffMeshConnection(f.link, start, end, *f.fixture.query));
    EXPECT_EQ(last, f.CurrentPath());
    EXPECT_FALSE(f.corridor.MoveOverOffMeshConnection(12345, start, end, *f.fixture.query));
    // The link at position 2.
    f.Place(0.5f, 0.5f, 6.5f, 0.5f, {f.At(0.5f, 0.5f), f.At(1.5f, 0.5f), f.link, f.At(6.5f, 0.5f)});
    EXPECT_TRUE(f.corridor.MoveOverOffMeshConnection(f.link, start, end, *f.fixture.query));
    EXPECT_EQ(Path{f.At(6.5f, 0.5f)}, f.CurrentPath());
    ExpectPoint(start, 1.5f, 0.0f, 0.5f, 1e-4f);
    ExpectPoint(end, 6.5f, 0.0f, 0.5f, 1e-4f);
    ExpectPoint(f.corridor.GetPosition(), 6.5f, 0.0f, 0.5f, 1e-4f);
}

TEST(PolygonCorridor, ALookaheadOnAConnectionItsPredecessorDoesNotReachIsInvalid)
{
    LinkFixture f;
    f.Place(1.5f, 0.5f, 6.5f, 0.5f, {f.At(1.5f, 0.5f), f.link, f.At(6.5f, 0.5f)});
    f.corridor.CheckValidity(*f.fixture.query, f.fixture.filter, 0);
    EXPECT_TRUE(f.corridor.IsValid());
    f.Place(0.5f, 0.5f, 6.5f, 0.5f, {f.At(0.5f, 0.5f), f.link, f.At(6.5f, 0.5f)});
    f.corridor.CheckValidity(*f.fixture.query, f.fixture.filter, 0);
    EXPECT_FALSE(f.corridor.IsValid());
}

TEST(WallSegmentCache, KeepsTheEightNearestInAscendingOrder)
{
    WallSegmentCache cache;
    const float distances[10] = {5, 9, 1, 7, 3, 10, 2, 8, 4, 6};
    for (float d : distances)
    {
        const float segment[6] = {d, 0, 0, d, 0, 1};
        cache.AddSegment(d, segment);
    }
    ASSERT_EQ(8, cache.GetSegmentCount());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(float(i + 1), cache.GetSegment(i).distanceSqr);
        EXPECT_EQ(float(i + 1), cache.GetSegment(i).start[0]);
    }
}

TEST(WallSegmentCache, UpdateCollectsTheWallsAroundThePosition)
{
    CorridorFixture f({"###", "###", "###"});
    WallSegmentCache cache;
    const float centre[3] = {1.5f, 0.0f, 1.5f};
    cache.Update(f.At(1.5f, 1.5f), centre, 1.2f, *f.fixture.query, f.fixture.filter);
    // The room's boundary is 12 unit edges, each 1.5 from the centre at its nearest: none within 1.2.
    EXPECT_EQ(0, cache.GetSegmentCount());
    cache.Update(f.At(1.5f, 1.5f), centre, 2.0f, *f.fixture.query, f.fixture.filter);
    ASSERT_EQ(8, cache.GetSegmentCount());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_LE(cache.GetSegment(i).distanceSqr, 4.0f);
        if (i > 0)
            EXPECT_LE(cache.GetSegment(i - 1).distanceSqr, cache.GetSegment(i).distanceSqr);
    }
    EXPECT_NEAR(2.25f, cache.GetSegment(0).distanceSqr, 1e-4f);
    // An excluded neighbour makes its shared edge a wall.
    NavMeshQueryFilter none = f.fixture.filter;
    none.includeMask = 0;
    cache.Update(f.At(1.5f, 1.5f), centre, 0.6f, *f.fixture.query, none);
    ASSERT_EQ(4, cache.GetSegmentCount()) << "the centre square's four edges";
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(0.25f, cache.GetSegment(i).distanceSqr, 1e-5f);
    cache.Update(0, centre, 2.0f, *f.fixture.query, f.fixture.filter);
    EXPECT_EQ(0, cache.GetSegmentCount());
    EXPECT_EQ(std::numeric_limits<float>::max(), cache.GetCentre()[0]);
}

TEST(PolygonCorridor, AReplacedTileInvalidatesAndTheCounterMakesStale)
{
    NavTileWriterInput grid = Grid(4.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 4, 4));
    grid.tiles.push_back(GridTile(grid, 1, 0, 4, 4));
    QueryFixture f(grid);
    PolygonCorridor corridor;
    ASSERT_TRUE(corridor.Init(f.mesh.get()));
    const float p[3] = {1.5f, 0, 1.5f}, t[3] = {6.5f, 0, 1.5f};
    const float start[3] = {1.5f, 0, 1.5f};
    PathResult path = SearchPath(*f.query, start, t, f.filter);
    ASSERT_GT(path.path.size(), 2u);
    corridor.Reset(path.path[0], p);
    corridor.SetCorridor(t, *f.query, path.path.data(), int(path.path.size()), false);
    corridor.CheckValidity(*f.query, f.filter, 0);
    EXPECT_TRUE(corridor.IsValid());
    EXPECT_FALSE(corridor.IsStale());

    uint8_t* data = nullptr;
    int size = 0;
    ASSERT_EQ(kNavMeshSuccess, f.mesh->DetachTile(path.path[0], &data, &size));
    NavMeshPolyRef result = 0;
    std::vector<uint8_t> tile = WriteTile(grid, grid.tiles[0]);
    uint8_t* copy = static_cast<uint8_t*>(NavMeshAlloc(tile.size()));
    std::memcpy(copy, tile.data(), tile.size());
    ASSERT_EQ(kNavMeshSuccess, f.mesh->AttachTile(copy, int(tile.size()), kNavTileFreeData, 0, &result));
    if (data != nullptr)
        NavMeshFree(data);
    corridor.CheckValidity(*f.query, f.filter, 0);
    EXPECT_FALSE(corridor.IsValid());
    // A move from a detached polygon fails and leaves the corridor invalid too.
    const float on[3] = {2.5f, 0, 1.5f};
    EXPECT_FALSE(corridor.MovePosition(on, *f.query, f.filter));
    const uint32_t before = corridor.GetMeshStamp();
    f.mesh->AdvanceChangeCounter();
    EXPECT_TRUE(corridor.IsStale());
    corridor.MarkStale(false);
    EXPECT_FALSE(corridor.IsStale());
    corridor.MarkStale(true);
    EXPECT_TRUE(corridor.IsStale());
    EXPECT_NE(0u, before);
}

TEST(PolygonCorridor, VisibilityShortensAWindingStraightCorridor)
{
    // Two rows of ten squares; the corridor zigzags through the upper row and comes back down.
    CorridorFixture f({"##########", "##########"});
    std::vector<std::pair<int, int>> winding = {{0, 0}};
    for (int x = 0; x < 10; ++x)
        winding.push_back({x, 1});
    winding.push_back({9, 0});
    f.Place(0.5f, 0.5f, 9.5f, 0.5f, f.Squares(winding));
    const float next[3] = {9.5f, 0, 0.5f};
    f.corridor.OptimizeVisibility(next, *f.fixture.query, f.fixture.filter);
    std::vector<std::pair<int, int>> straight;
    for (int x = 0; x < 10; ++x)
        straight.push_back({x, 0});
    EXPECT_EQ(f.Squares(straight), f.CurrentPath());
}

TEST(PolygonCorridor, TopologyMergesAShorterStart)
{
    CorridorFixture f({"##########", "##########"});
    std::vector<std::pair<int, int>> roundabout = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {3, 1},
                                                   {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
    const Path before = f.Squares(roundabout);
    f.Place(0.5f, 0.5f, 9.5f, 0.5f, before);
    EXPECT_TRUE(f.corridor.OptimizeTopology(*f.fixture.query, f.fixture.filter));
    const Path after = f.CurrentPath();
    EXPECT_LT(after.size(), before.size());
    EXPECT_EQ(before.front(), after.front());
    EXPECT_EQ(before.back(), after.back());
    EXPECT_EQ(f.At(1.5f, 0.5f), after[1]) << "the direct step replaces the detour";
    CorridorFixture g({"###"});
    g.Place(0.5f, 0.5f, 1.5f, 0.5f, g.Squares({{0, 0}, {1, 0}}));
    EXPECT_FALSE(g.corridor.OptimizeTopology(*g.fixture.query, g.fixture.filter));
}

TEST(PolygonCorridor, TheTargetFollowedAlongTheCorridor)
{
    CorridorFixture f({"##########"});
    f.Place(0.5f, 0.5f, 0.5f, 0.5f, f.Squares({{0, 0}}));
    for (int step = 1; step <= 50; ++step)
    {
        const float target[3] = {0.5f + step * 0.1f, 0, 0.5f};
        ASSERT_TRUE(f.corridor.MoveTargetPosition(target, *f.fixture.query, f.fixture.filter));
        ExpectPoint(f.corridor.GetTarget(), target[0], 0, 0.5f, 1e-4f);
        EXPECT_EQ(f.At(target[0], 0.5f), f.corridor.GetLastPolygon()) << step;
        EXPECT_EQ(f.At(0.5f, 0.5f), f.corridor.GetFirstPolygon());
    }
    EXPECT_EQ(6, f.corridor.GetPathCount());
    f.corridor.ArriveAtTarget();
    EXPECT_EQ(1, f.corridor.GetPathCount());
    ExpectPoint(f.corridor.GetPosition(), 5.5f, 0, 0.5f, 1e-4f);
}

TEST(PolygonCorridor, BadInput)
{
    CorridorFixture f({"####"});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Path longPath(257, f.At(0.5f, 0.5f));
    f.Place(0.5f, 0.5f, 0.5f, 0.5f, longPath);
    EXPECT_EQ(256, f.corridor.GetPathCount());
    f.Place(0.5f, 0.5f, 3.5f, 0.5f, f.Squares({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    const Path kept = f.CurrentPath();
    const float bad[3] = {nan, 0, 0};
    EXPECT_FALSE(f.corridor.SetCorridor(bad, *f.fixture.query, kept.data(), 2, false));
    EXPECT_FALSE(f.corridor.MovePosition(bad, *f.fixture.query, f.fixture.filter));
    EXPECT_FALSE(f.corridor.MoveTargetPosition(bad, *f.fixture.query, f.fixture.filter));
    EXPECT_EQ(kept, f.CurrentPath());
    ExpectPoint(f.corridor.GetTarget(), 3.5f, 0, 0.5f, 0.0f);
    EXPECT_TRUE(f.corridor.IsValid());
    const float t[3] = {1, 0, 1};
    EXPECT_TRUE(f.corridor.SetCorridor(t, *f.fixture.query, nullptr, 0, true));
    EXPECT_EQ(0, f.corridor.GetPathCount());
    EXPECT_FALSE(f.corridor.IsValid());
    EXPECT_TRUE(f.corridor.IsPartial());
    Corner c = FindCorners(f);
    EXPECT_TRUE(NavMeshStatusFailed(c.status));
    EXPECT_TRUE(c.flags.empty());
    EXPECT_FALSE(f.corridor.OptimizeTopology(*f.fixture.query, f.fixture.filter));
    float s[3], e[3];
    EXPECT_FALSE(f.corridor.MoveOverOffMeshConnection(1, s, e, *f.fixture.query));
    PolygonCorridor unset;
    EXPECT_FALSE(unset.Init(nullptr, 256));
    EXPECT_FALSE(unset.Init(f.fixture.mesh.get(), 0));
}
} // namespace
