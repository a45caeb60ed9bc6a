// The point queries, portals, straight paths and ray walks over written meshes: a table of the
// documented results, exact corners in an L corridor, the crossing of 3 x 3 tiles with partial
// border portals, perfect mazes and pillared rooms against a visibility-graph shortest path, and
// a damaged link cycle that must not hang the ray walks.

#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

using namespace navtest;

namespace
{
// Tile (0, 0): 2 x 2 quads of size 2 at y = 0 with a baked connection from (1, 0, 1) to (5, 0.5, 1);
// tile (1, 0): the same quads on the slope y = 0.1 x. Neither has detail triangles (tile flag bit 0).
NavTileWriterInput PointGrid()
{
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile flat = GridTile(grid, 0, 0, 2, 2);
    NavTileWriterConnection con;
    con.start = Vector3f(1, 0, 1);
    con.end = Vector3f(5, 0.5f, 1);
    flat.connections.push_back(con);
    grid.tiles.push_back(flat);
    NavTileWriterTile slope = GridTile(grid, 1, 0, 2, 2);
    for (NavTileWriterPolygon& poly : slope.polygons)
        for (Vector3f& v : poly.vertices)
            v.y = 0.1f * v.x;
    grid.tiles.push_back(slope);
    return grid;
}

// 2 x 2 quads of size 2 on the slope y = 0.1 z, with detail triangles.
NavTileWriterInput WallGrid()
{
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile tile = GridTile(grid, 0, 0, 2, 2);
    for (NavTileWriterPolygon& poly : tile.polygons)
    {
        for (Vector3f& v : poly.vertices)
            v.y = 0.1f * v.z;
        const std::vector<Vector3f>& v = poly.vertices;
        poly.detailTriangles = {v[0], v[1], v[2], v[0], v[2], v[3]};
    }
    grid.tiles.push_back(tile);
    return grid;
}

struct FixedHeight : NavHeightQuery
{
    NavMeshStatus GetHeight(const NavMeshTile*, const NavPolygon*, const float*, float* height) const override
    {
        *height = 7.5f;
        return kNavMeshSuccess;
    }
};

struct PointCase
{
    const char* name;
    void (*run)();
};

const PointCase kPointCases[] = {
    {"NearestPolygonInAnEmptyArea",
     [] {
         QueryFixture f(PointGrid());
         const float centre[3] = {2.0f, 0.0f, 30.0f}, extents[3] = {1.0f, 1.0f, 1.0f};
         NavMeshPolyRef ref = 123;
         float point[3] = {9, 9, 9};
         EXPECT_EQ(kNavMeshSuccess, f.query->NearestPolygon(centre, extents, &f.filter, &ref, point));
         EXPECT_EQ(0u, ref);
         ExpectPoint(point, 0, 0, 0, 0);
     }},
    {"ClosestPointOnAConnectionIsItsNearerVertex",
     [] {
         QueryFixture f(PointGrid());
         const NavMeshPolyRef con = OffMeshConnectionReference(f.mesh.get(), 0, 0);
         ASSERT_NE(0u, con);
         const float nearStart[3] = {1.2f, 0, 1.1f}, nearEnd[3] = {4.8f, 0, 1.2f}, tie[3] = {3, 0.25f, 1};
         float out[3];
         ASSERT_EQ(kNavMeshSuccess, f.query->ClosestPointOnPolygon(con, nearStart, out));
         ExpectPoint(out, 1, 0, 1, 0);
         ASSERT_EQ(kNavMeshSuccess, f.query->ClosestPointOnPolygon(con, nearEnd, out));
         ExpectPoint(out, 5, 0.5f, 1, 0);
         ASSERT_EQ(kNavMeshSuccess, f.query->ClosestPointOnPolygon(con, tie, out));
         ExpectPoint(out, 5, 0.5f, 1, 0);
     }},
    {"ConnectionHeightAtItsVertices",
     [] {
         QueryFixture f(PointGrid());
         const NavMeshPolyRef con = OffMeshConnectionReference(f.mesh.get(), 0, 0);
         const float atStart[3] = {1, 0, 1}, atEnd[3] = {5, 0.5f, 1}, middle[3] = {3, 0.25f, 1};
         float h = -1;
         ASSERT_EQ(kNavMeshSuccess, f.query->PolygonHeight(con, atStart, &h));
         EXPECT_EQ(0.0f, h);
         ASSERT_EQ(kNavMeshSuccess, f.query->PolygonHeight(con, atEnd, &h));
         EXPECT_FLOAT_EQ(0.5f, h);
         ASSERT_EQ(kNavMeshSuccess, f.query->PolygonHeight(con, middle, &h));
         EXPECT_FLOAT_EQ(0.25f, h);
         EXPECT_EQ(kNavMeshSuccess, f.query->PolygonHeight(con, middle, nullptr));
     }},
    {"FanTileWithoutHeightQueryTakesTheFanHeight",
     [] {
         QueryFixture f(PointGrid());
         const NavMeshPolyRef ref = PolyAt(*f.query, 5.3f, 1.7f, 0.5f);
         const float pos[3] = {5.3f, 3.0f, 1.7f};
         float h = -1;
         EXPECT_EQ(kNavMeshFailure, f.query->PolygonHeight(ref, pos, &h));
         EXPECT_EQ(-1.0f, h);
         float out[3];
         ASSERT_EQ(kNavMeshSuccess, f.query->ClosestPointOnPolygon(ref, pos, out));
         ExpectPoint(out, 5.3f, 0.53f, 1.7f);
         // Outside the polygon: clamped to its edge, then lifted onto the surface there.
         const NavMeshPolyRef corner = PolyAt(*f.query, 4.5f, 0.5f, 0.45f);
         const float outside[3] = {3.0f, 0.0f, 1.0f};
         ASSERT_EQ(kNavMeshSuccess, f.query->ClosestPointOnPolygon(corner, outside, out));
         ExpectPoint(out, 4.0f, 0.4f, 1.0f);
     }},
    {"AnInstalledHeightQueryAnswersForGroundPolygons",
     [] {
         QueryFixture f(PointGrid());
         FixedHeight heights;
         f.query->SetHeightQuery(&heights);
         const NavMeshPolyRef ref = PolyAt(*f.query, 1.0f, 3.0f);
         const float pos[3] = {1.0f, 0.0f, 3.0f};
         float h = 0;
         EXPECT_EQ(kNavMeshSuccess, f.query->PolygonHeight(ref, pos, &h));
         EXPECT_EQ(7.5f, h);
         float out[3];
         ASSERT_EQ(kNavMeshSuccess, f.query->ClosestPointOnPolygon(ref, pos, out));
         ExpectPoint(out, 1.0f, 7.5f, 3.0f, 0);
     }},
    {"StraightPathOfOnePolygon",
     [] {
         QueryFixture f(PointGrid());
         const float start[3] = {0.5f, 0, 0.5f}, end[3] = {1.5f, 0, 1.5f};
         const NavMeshPolyRef a = PolyAt(*f.query, 0.5f, 0.5f);
         const Corners c = Straighten(*f.query, start, end, {a});
         EXPECT_EQ(kNavMeshSuccess, c.status);
         ASSERT_EQ(2, c.Count());
         ExpectPoint(c.At(0), 0.5f, 0, 0.5f, 0);
         ExpectPoint(c.At(1), 1.5f, 0, 1.5f, 0);
         EXPECT_EQ((std::vector<uint8_t>{kStraightPathStart, kStraightPathEnd}), c.flags);
         EXPECT_EQ((std::vector<NavMeshPolyRef>{a, 0}), c.refs);
     }},
    {"StraightPathWithStartAtTheEnd",
     [] {
         QueryFixture f(PointGrid());
         const float start[3] = {0.5f, 0, 0.5f};
         const Corners c = Straighten(*f.query, start, start, {PolyAt(*f.query, 0.5f, 0.5f)});
         EXPECT_EQ(kNavMeshSuccess, c.status);
         ASSERT_EQ(1, c.Count());
         EXPECT_EQ(kStraightPathEnd, c.flags[0]);
         EXPECT_EQ(0u, c.refs[0]);
     }},
    {"AFirstPortalAtTheStartIsSkipped",
     [] {
         QueryFixture f(PointGrid());
         const NavMeshPolyRef a = PolyAt(*f.query, 1, 1), b = PolyAt(*f.query, 3, 1);
         const float start[3] = {1.9995f, 0, 1.0f}, end[3] = {3.0f, 0, 0.2f};
         const Corners c = Straighten(*f.query, start, end, {a, b});
         EXPECT_EQ(kNavMeshSuccess, c.status);
         ASSERT_EQ(2, c.Count());
         EXPECT_EQ((std::vector<uint8_t>{kStraightPathStart, kStraightPathEnd}), c.flags);
     }},
    {"ACornerArrayThatFillsUp",
     [] {
         QueryFixture f(SquareMap({"###", "..#", "..#"}, 4));
         const float start[3] = {0.5f, 0, 0.5f}, end[3] = {2.5f, 0, 2.5f};
         const PathResult p = SearchPath(*f.query, start, end, f.filter);
         ASSERT_EQ(5u, p.path.size());
         const Corners c = Straighten(*f.query, start, end, p.path, 2);
         EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, c.status);
         ASSERT_EQ(2, c.Count());
         ExpectPoint(c.At(1), 2, 0, 1);
     }},
    {"APortalLookupThatFailsMidPath",
     [] {
         QueryFixture f(PointGrid());
         // b and c touch at one corner only: there is no portal between them.
         const NavMeshPolyRef a = PolyAt(*f.query, 1, 1), b = PolyAt(*f.query, 3, 1), c = PolyAt(*f.query, 1, 3);
         const float start[3] = {1, 0, 1}, end[3] = {1, 0, 3.5f};
         const Corners r = Straighten(*f.query, start, end, {a, b, c});
         EXPECT_EQ(kNavMeshSuccess | kNavMeshPartialResult, r.status);
         ASSERT_EQ(2, r.Count());
         ExpectPoint(r.At(1), 2, 0, 2);
         EXPECT_EQ(0, r.flags[1]);
         EXPECT_EQ(b, r.refs[1]);
     }},
    {"CastRayWithCostFromStartToStart",
     [] {
         QueryFixture f(PointGrid());
         const float start[3] = {1, 0, 1};
         float t = -1, normal[3] = {9, 9, 9}, cost = -1;
         uint32_t mask = 0;
         EXPECT_EQ(kNavMeshSuccess, f.query->CastRayWithCost(PolyAt(*f.query, 1, 1), start, start, &f.filter, &t,
                                                             normal, &mask, &cost, nullptr));
         EXPECT_EQ(1.0f, t);
         ExpectPoint(normal, 0, 0, 0, 0);
         EXPECT_EQ(0.0f, cost);
         EXPECT_EQ(1u, mask);
     }},
    {"CastRayThroughPolygonsEndingInItsStart",
     [] {
         QueryFixture f(PointGrid());
         const float start[3] = {0.5f, 0, 0.5f}, end[3] = {1.5f, 0, 1.0f};
         float t = 0, hit[3] = {9, 9, 9}, normal[3] = {9, 9, 9};
         NavMeshPolyRef path[8];
         int count = 0;
         EXPECT_EQ(kNavMeshSuccess, f.query->CastRayThroughPolygons(PolyAt(*f.query, 0.5f, 0.5f), start, end, &f.filter,
                                                                    &t, hit, normal, path, &count, 8));
         EXPECT_EQ(FLT_MAX, t);
         EXPECT_EQ(1, count);
         ExpectPoint(normal, 0, 0, 0, 0);
         ExpectPoint(hit, 9, 9, 9, 0);
     }},
    {"ARayIntoAWall",
     [] {
         QueryFixture f(WallGrid());
         const float start[3] = {1, 0.1f, 1}, end[3] = {6, 0.3f, 3};
         const NavMeshPolyRef a = PolyAt(*f.query, 1, 1, 0.1f);
         float t = 0, hit[3], normal[3];
         NavMeshPolyRef path[8];
         int count = 0;
         EXPECT_EQ(kNavMeshSuccess,
                   f.query->CastRayThroughPolygons(a, start, end, &f.filter, &t, hit, normal, path, &count, 8));
         EXPECT_NEAR(0.6f, t, 1e-5f);
         ExpectPoint(normal, -1, 0, 0);
         ExpectPoint(hit, 4.0f, 0.22f, 2.2f);
         EXPECT_EQ((std::vector<NavMeshPolyRef>{a, PolyAt(*f.query, 3, 1, 0.1f), PolyAt(*f.query, 3, 3, 0.3f)}),
                   std::vector<NavMeshPolyRef>(path, path + count));

         float cost = 0, height = 0;
         uint32_t mask = 7;
         EXPECT_EQ(kNavMeshSuccess,
                   f.query->CastRayWithCost(a, start, end, &f.filter, &t, normal, &mask, &cost, &height));
         EXPECT_NEAR(0.6f, t, 1e-5f);
         ExpectPoint(normal, -1, 0, 0);
         EXPECT_EQ(0u, mask);
         EXPECT_NEAR(std::sqrt(29.0f) * 0.6f, cost, 1e-4f);
         EXPECT_NEAR(0.22f, height, 1e-5f);
     }},
};

class PointQueries : public ::testing::TestWithParam<PointCase>
{
};

TEST_P(PointQueries, AnswerAsDocumented) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Cases, PointQueries, ::testing::ValuesIn(kPointCases),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

TEST(StraightPath, CornersOfAnLCorridorAreExact)
{
    QueryFixture f(SquareMap({"###", "..#", "..#"}, 4));
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {2.5f, 0, 2.5f};
    const PathResult p = SearchPath(*f.query, start, end, f.filter);
    ASSERT_EQ(5u, p.path.size());
    const Corners c = Straighten(*f.query, start, end, p.path);
    EXPECT_EQ(kNavMeshSuccess, c.status);
    ASSERT_EQ(3, c.Count());
    ExpectPoint(c.At(1), 2, 0, 1);
    EXPECT_EQ((std::vector<uint8_t>{kStraightPathStart, 0, kStraightPathEnd}), c.flags);
    // The corner belongs to the polygon the path enters there.
    EXPECT_EQ(PolyAt(*f.query, 2.5f, 1.5f), c.refs[1]);
}

// True when the polyline crosses the segment l -> r (x/z, with a small tolerance).
bool PolylineCrosses(const Corners& c, const float* l, const float* r)
{
    for (int k = 1; k < c.Count(); ++k)
    {
        const float* p = c.At(k - 1);
        const float* q = c.At(k);
        const float d1x = q[0] - p[0], d1z = q[2] - p[2], d2x = r[0] - l[0], d2z = r[2] - l[2];
        const float denom = d1x * d2z - d1z * d2x;
        if (std::fabs(denom) < 1e-9f)
            continue;
        const float s = ((l[0] - p[0]) * d2z - (l[2] - p[2]) * d2x) / denom;
        const float u = ((l[0] - p[0]) * d1z - (l[2] - p[2]) * d1x) / denom;
        if (s >= -1e-4f && s <= 1 + 1e-4f && u >= -1e-4f && u <= 1 + 1e-4f)
            return true;
    }
    return false;
}

TEST(StraightPath, CrossesEveryTileBorderThroughItsPartialPortal)
{
    // Tiles cut into 1, 2 and 3 strips, so neighbouring edges overlap only in part.
    NavTileWriterInput grid = Grid(3.0f);
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx)
            grid.tiles.push_back(GridTile(grid, tx, ty, 1 + (tx + ty) % 3, 1 + (tx + 2 * ty) % 3));
    QueryFixture f(grid);
    const float start[3] = {0.3f, 0, 0.2f}, end[3] = {8.7f, 0, 8.9f};
    const PathResult p = SearchPath(*f.query, start, end, f.filter);
    ASSERT_EQ(kNavMeshSuccess, p.status);
    const Corners c = Straighten(*f.query, start, end, p.path);
    ASSERT_EQ(kNavMeshSuccess, c.status);
    int borders = 0;
    for (size_t k = 0; k + 1 < p.path.size(); ++k)
    {
        float left[3], right[3];
        uint8_t fromType = 9, toType = 9;
        ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(p.path[k], p.path[k + 1], left, right, &fromType, &toType));
        EXPECT_EQ(0, fromType);
        EXPECT_EQ(0, toType);
        EXPECT_TRUE(PolylineCrosses(c, left, right)) << "portal " << k;
        if (f.mesh->DecodeTileIndex(p.path[k]) != f.mesh->DecodeTileIndex(p.path[k + 1]))
            ++borders;
    }
    EXPECT_GE(borders, 4);
    // The polygon path need not hold the straight line; its funnel is no shorter and not much longer.
    EXPECT_GE(c.Length(), std::hypot(8.4f, 8.7f) - 1e-4f);
    EXPECT_LE(c.Length(), std::hypot(8.4f, 8.7f) * 1.05f);
}

// A perfect maze of 10 x 10 cells on a 19 x 19 map: cells at even positions, the passages the
// randomised depth-first walk opened between them.
std::vector<std::string> Maze(std::mt19937& random)
{
    std::vector<std::string> rows(19, std::string(19, '.'));
    std::vector<bool> seen(100, false);
    std::vector<int> stack = {0};
    seen[0] = true;
    rows[0][0] = '#';
    while (!stack.empty())
    {
        const int cell = stack.back();
        const int cx = cell % 10, cz = cell / 10;
        int options[4], count = 0;
        const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; ++d)
        {
            const int nx = cx + dx[d], nz = cz + dz[d];
            if (nx >= 0 && nx < 10 && nz >= 0 && nz < 10 && !seen[size_t(nz * 10 + nx)])
                options[count++] = d;
        }
        if (count == 0)
        {
            stack.pop_back();
            continue;
        }
        const int d = options[random() % uint32_t(count)];
        const int nx = cx + dx[d], nz = cz + dz[d];
        seen[size_t(nz * 10 + nx)] = true;
        rows[size_t(cz * 2 + dz[d])][size_t(cx * 2 + dx[d])] = '#';
        rows[size_t(nz * 2)][size_t(nx * 2)] = '#';
        stack.push_back(nz * 10 + nx);
    }
    return rows;
}

// The squares of the unique corridor from a to b in a map whose open squares form a tree.
std::vector<Square> Corridor(const std::vector<std::string>& rows, Square a, Square b)
{
    const int n = int(rows.size());
    std::vector<int> parent(size_t(n * n), -2);
    std::vector<int> queue = {a.z * n + a.x};
    parent[size_t(a.z * n + a.x)] = -1;
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const int cur = queue[head], x = cur % n, z = cur / n;
        const int dx[4] = {1, -1, 0, 0}, dz[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; ++d)
        {
            const int nx = x + dx[d], nz = z + dz[d];
            if (nx < 0 || nz < 0 || nx >= n || nz >= n || rows[size_t(nz)][size_t(nx)] != '#' ||
                parent[size_t(nz * n + nx)] != -2)
                continue;
            parent[size_t(nz * n + nx)] = cur;
            queue.push_back(nz * n + nx);
        }
    }
    std::vector<Square> out;
    for (int cur = b.z * n + b.x; cur >= 0; cur = parent[size_t(cur)])
        out.push_back(Square{cur % n, cur / n});
    std::reverse(out.begin(), out.end());
    return out;
}

TEST(StraightPath, PerfectMazesFollowTheCorridorAtItsShortestLength)
{
    std::mt19937 random(2025);
    std::uniform_real_distribution<float> jitter(0.1f, 0.9f);
    for (int maze = 0; maze < 50; ++maze)
    {
        const std::vector<std::string> rows = Maze(random);
        QueryFixture f(SquareMap(rows, 19));
        const Square a{int(random() % 10) * 2, int(random() % 10) * 2};
        Square b{int(random() % 10) * 2, int(random() % 10) * 2};
        if (b.x == a.x && b.z == a.z)
            b.x = (b.x + 2) % 20;
        const float start[3] = {a.x + jitter(random), 0, a.z + jitter(random)};
        const float end[3] = {b.x + jitter(random), 0, b.z + jitter(random)};
        const std::vector<Square> corridor = Corridor(rows, a, b);
        const PathResult p = SearchPath(*f.query, start, end, f.filter);
        ASSERT_EQ(kNavMeshSuccess, p.status) << "maze " << maze;
        std::vector<NavMeshPolyRef> expected;
        for (const Square& s : corridor)
            expected.push_back(PolyAt(*f.query, s.x + 0.5f, s.z + 0.5f));
        ASSERT_EQ(expected, p.path) << "maze " << maze;
        const Corners c = Straighten(*f.query, start, end, p.path);
        ASSERT_EQ(kNavMeshSuccess, c.status);
        EXPECT_NEAR(ShortestPathInSquares(start, end, corridor), c.Length(), 1e-3) << "maze " << maze;
    }
}

TEST(StraightPath, PillaredRoomsStayNearTheShortestPath)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> jitter(0.1f, 0.9f);
    for (int room = 0; room < 40; ++room)
    {
        std::vector<std::string> rows(20, std::string(20, '#'));
        std::vector<Square> pillars;
        while (pillars.size() < 20)
        {
            const int x = 1 + int(random() % 18), z = 1 + int(random() % 18);
            if (rows[size_t(z)][size_t(x)] == '.')
                continue;
            rows[size_t(z)][size_t(x)] = '.';
            pillars.push_back(Square{x, z});
        }
        std::vector<Square> open;
        QueryFixture f(SquareMap(rows, 20, &open));
        const Square a = open[random() % open.size()], b = open[random() % open.size()];
        const float start[3] = {a.x + jitter(random), 0, a.z + jitter(random)};
        const float end[3] = {b.x + jitter(random), 0, b.z + jitter(random)};
        const PathResult p = SearchPath(*f.query, start, end, f.filter);
        ASSERT_EQ(kNavMeshSuccess, p.status);
        const Corners c = Straighten(*f.query, start, end, p.path);
        ASSERT_EQ(kNavMeshSuccess, c.status);
        const double shortest = ShortestPathInSquares(start, end, open, &pillars);
        EXPECT_GE(c.Length(), shortest - 1e-3) << "room " << room;
        // The polygon search picks its corridor by points on the portals, so a few rooms come out a
        // little above 5 % (the worst of these 40 at 5.3 %).
        EXPECT_LE(c.Length(), shortest * 1.06 + 1e-3) << "room " << room;
    }
}

TEST(Portals, MatchTheLinksOfEveryKind)
{
    // Tile (0, 0) whole, tile (1, 0) in two strips: each of its polygons covers half the border.
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile left = GridTile(grid, 0, 0, 2, 1);
    NavTileWriterConnection con;
    con.start = Vector3f(1, 0, 1);
    con.end = Vector3f(3, 0, 3);
    left.connections.push_back(con);
    grid.tiles.push_back(left);
    grid.tiles.push_back(GridTile(grid, 1, 0, 1, 2));
    QueryFixture f(grid);
    const NavMeshPolyRef a = PolyAt(*f.query, 1, 2), b = PolyAt(*f.query, 3, 2), c = PolyAt(*f.query, 6, 1),
                         d = PolyAt(*f.query, 6, 3);
    float l[3], r[3];
    uint8_t fromType = 9, toType = 9;

    // Internal edge: the shared edge x = 2, whole.
    ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(a, b, l, r, &fromType, &toType));
    EXPECT_EQ(0, fromType);
    EXPECT_EQ(0, toType);
    EXPECT_FLOAT_EQ(2, l[0]);
    EXPECT_FLOAT_EQ(2, r[0]);
    EXPECT_FLOAT_EQ(4, std::fabs(l[2] - r[2]));

    // Partial border portals: the halves z in [0, 2] and [2, 4] of the edge x = 4, within a byte.
    for (NavMeshPolyRef target : {c, d})
    {
        ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(b, target, l, r, nullptr, nullptr));
        const float lo = std::min(l[2], r[2]), hi = std::max(l[2], r[2]);
        const float expectedLo = target == c ? 0.0f : 2.0f;
        EXPECT_FLOAT_EQ(4, l[0]);
        EXPECT_NEAR(expectedLo, lo, 4.0f / 255);
        EXPECT_NEAR(expectedLo + 2, hi, 4.0f / 255);
        // The way back is the same stretch.
        float l2[3], r2[3];
        ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(target, b, l2, r2, nullptr, nullptr));
        EXPECT_NEAR(lo, std::min(l2[2], r2[2]), 4.0f / 255);
        EXPECT_NEAR(hi, std::max(l2[2], r2[2]), 4.0f / 255);
    }
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, f.query->PortalBetween(a, c, l, r, nullptr, nullptr));

    // Baked connection: both ends of the portal are the connection's end on that side.
    const NavMeshPolyRef baked = OffMeshConnectionReference(f.mesh.get(), 0, 0);
    const NavMeshPolyRef landing = PolyAt(*f.query, 1, 1);
    ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(landing, baked, l, r, &fromType, &toType));
    EXPECT_EQ(kNavPolygonOffMeshConnection, toType);
    ExpectPoint(l, 1, 0, 1, 0);
    ExpectPoint(r, 1, 0, 1, 0);
    ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(baked, b, l, r, &fromType, &toType));
    EXPECT_EQ(kNavPolygonOffMeshConnection, fromType);
    ExpectPoint(l, 3, 0, 3, 0);
    ExpectPoint(r, 3, 0, 3, 0);

    // Run-time connection (bidirectional): its landing points, both ways.
    const NavMeshPolyRef runtime =
        AddRuntimeOffMeshConnection(f.mesh.get(), Vector3f(3.5f, 0, 0.5f), Vector3f(6.5f, 0, 3.5f), 0, 1, 0);
    ASSERT_NE(0u, runtime);
    ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(b, runtime, l, r, &fromType, &toType));
    EXPECT_EQ(0, fromType);
    EXPECT_EQ(kNavPolygonOffMeshConnection, toType);
    ExpectPoint(l, 3.5f, 0, 0.5f);
    ExpectPoint(r, 3.5f, 0, 0.5f);
    ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(runtime, d, l, r, &fromType, &toType));
    EXPECT_EQ(kNavPolygonOffMeshConnection, fromType);
    ExpectPoint(l, 6.5f, 0, 3.5f);
    ASSERT_EQ(kNavMeshSuccess, f.query->PortalBetween(d, runtime, l, r, nullptr, nullptr));
    ExpectPoint(l, 6.5f, 0, 3.5f);
    // A polygon the connection does not land on has no portal to it.
    EXPECT_EQ(kNavMeshFailure, f.query->PortalBetween(a, runtime, l, r, nullptr, nullptr));
}

TEST(RayWalks, ALinkCycleStopsTheWalk)
{
    // Three quads in a row; the middle one's link towards the last is bent back to the first.
    QueryFixture f(SquareMap({"###"}, 3));
    const NavMeshPolyRef a = PolyAt(*f.query, 0.5f, 0.5f), b = PolyAt(*f.query, 1.5f, 0.5f),
                         c = PolyAt(*f.query, 2.5f, 0.5f);
    NavMeshTile* tile = f.mesh->TileAtIndex(0);
    const int bIndex = int(f.mesh->DecodePolyIndex(b));
    bool bent = false;
    for (uint32_t l = tile->polys[bIndex].firstLink; l != kNavNullLink; l = tile->links[l].next)
        if (tile->links[l].ref == c)
        {
            tile->links[l].ref = a;
            bent = true;
        }
    ASSERT_TRUE(bent);
    const float start[3] = {0.5f, 0, 0.5f}, end[3] = {2.5f, 0, 0.6f};
    float t = 0, hit[3], normal[3];
    NavMeshPolyRef path[16];
    int count = 0;
    const NavMeshStatus status = f.query->CastRayThroughPolygons(a, start, end, &f.filter, &t, hit, normal, path, &count, 16);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshPartialResult | kNavMeshBufferTooSmall, status);
    EXPECT_EQ(16, count);
    EXPECT_LT(t, 1.0f);

    float cost = 0;
    uint32_t mask = 0;
    EXPECT_EQ(kNavMeshSuccess, f.query->CastRayWithCost(a, start, end, &f.filter, &t, normal, &mask, &cost, nullptr));
    EXPECT_LT(t, 1.0f);
}
}
