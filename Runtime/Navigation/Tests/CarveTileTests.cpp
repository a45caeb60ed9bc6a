// The carving kernel: hulls from obstacle boxes, the cut of one tile and its new blob, coverage of
// random carves checked by point sampling and clipped areas, paths over carved tiles, and the
// replacement keeping the old tile when memory or the attach fails.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include "Runtime/Navigation/NavMesh/NavMeshQuery.h"
#include "Runtime/Navigation/NavMesh/TileCarving.h"
#include "Runtime/Navigation/Tests/CarveTestSupport.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

using namespace navtest;
using namespace carvetest;

namespace
{
const float kCarveNaN = std::numeric_limits<float>::quiet_NaN();
const float kCarveInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Hulls

struct HullCase
{
    const char* name;
    CarveObstacle obstacle;
    bool built;
    int planes;
    // Bevel normals expected along world x and z (planes 6.. in order X, Y, Z).
    bool bevelX, bevelY, bevelZ;
};

CarveObstacle Damaged(CarveObstacle o, int field, float value)
{
    if (field < 16)
        o.matrix[field] = value;
    else if (field == 16)
        o.halfExtents.y = value;
    else
        o.boundsMax.x = value;
    return o;
}

CarveObstacle Flattened(CarveObstacle o)
{
    // The x axis scaled to a length of 1e-5 (squared 1e-10).
    o.matrix[0] = 1e-5f;
    o.matrix[1] = o.matrix[2] = 0.0f;
    return o;
}

class CarveHullTest : public ::testing::TestWithParam<HullCase>
{
};

TEST_P(CarveHullTest, PlanesAndBevelsFollowTheBoxOrientation)
{
    const HullCase& c = GetParam();
    CarveHull hull;
    EXPECT_EQ(c.built, BuildCarveHull(c.obstacle, Vector3f(5, 0, 5), 0.5f, 2.0f, hull));
    EXPECT_EQ(c.planes, hull.planeCount);
    if (!c.built)
        return;
    int k = 6;
    const bool expected[3] = {c.bevelX, c.bevelY, c.bevelZ};
    for (int w = 0; w < 3; ++w)
    {
        if (!expected[w])
            continue;
        ASSERT_LT(k + 1, hull.planeCount);
        EXPECT_FLOAT_EQ(-1.0f, hull.planes[k].normal[w]);
        EXPECT_FLOAT_EQ(1.0f, hull.planes[k + 1].normal[w]);
        k += 2;
    }
    // Every hull contains the obstacle's centre and leaves out a point far away.
    const Vector3f centre = Vector3f(c.obstacle.matrix[12], c.obstacle.matrix[13], c.obstacle.matrix[14]) - Vector3f(5, 0, 5);
    for (int i = 0; i < hull.planeCount; ++i)
        EXPECT_LT(Dot(hull.planes[i].normal, centre) + hull.planes[i].offset, 0.0f) << i;
    bool outside = false;
    for (int i = 0; i < hull.planeCount; ++i)
        outside = outside || Dot(hull.planes[i].normal, centre + Vector3f(50, 0, 0)) + hull.planes[i].offset > 0.0f;
    EXPECT_TRUE(outside);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CarveHullTest,
    ::testing::Values(HullCase{"AxisAligned", Box(5, 0, 5, 1, 1, 1), true, 6, false, false, false},
                      HullCase{"TurnedFiveDegreesStaysUnbevelled", Box(5, 0, 5, 1, 1, 1, 5.0f), true, 6, false, false, false},
                      HullCase{"TurnedFortyFiveDegrees", Box(5, 0, 5, 1, 1, 2, 45.0f), true, 10, true, false, true},
                      HullCase{"TinyAxis", Flattened(Box(5, 0, 5, 1, 1, 1)), false, 0, false, false, false},
                      HullCase{"NaNMatrix", Damaged(Box(5, 0, 5, 1, 1, 1), 12, kCarveNaN), false, 0, false, false, false},
                      HullCase{"InfiniteAxis", Damaged(Box(5, 0, 5, 1, 1, 1), 5, kCarveInf), false, 0, false, false, false},
                      HullCase{"NaNHalfExtent", Damaged(Box(5, 0, 5, 1, 1, 1), 16, kCarveNaN), false, 0, false, false, false},
                      HullCase{"InfiniteBounds", Damaged(Box(5, 0, 5, 1, 1, 1), 17, kCarveInf), false, 0, false, false, false}),
    [](const ::testing::TestParamInfo<HullCase>& info) { return std::string(info.param.name); });

TEST(CarveHull, FacePlanesAreGrownByTheAgentBox)
{
    CarveHull hull;
    ASSERT_TRUE(BuildCarveHull(Box(5, 0, 5, 1, 1, 1), Vector3f(5, 0, 5), 0.5f, 2.0f, hull));
    // x faces at -1.5 / +1.5, y faces at -3 (grown down by the height) / +1, z faces at -1.5 / +1.5.
    const float expected[6] = {-1.5f, 1.5f, -3.0f, 1.0f, -1.5f, 1.5f};
    for (int i = 0; i < 6; ++i)
    {
        const int axis = i / 2;
        const float sign = i % 2 ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(sign, hull.planes[i].normal[axis]) << i;
        // The plane passes through the face: normal . (face point) + offset = 0.
        Vector3f face(0, 0, 0);
        face[axis] = expected[i];
        EXPECT_NEAR(0.0f, Dot(hull.planes[i].normal, face) + hull.planes[i].offset, 1e-6f) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Loops

CarveLoop LoopOf(std::initializer_list<Vector3f> points)
{
    CarveLoop loop;
    for (const Vector3f& p : points)
        loop.Add(p);
    return loop;
}

TEST(CarveLoops, MergesStopAtSixVerticesAndAtConcaveJunctions)
{
    // Two unit squares (runtime winding: positive x/z cross) sharing the edge x = 1.
    const CarveLoop left = LoopOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    const CarveLoop right = LoopOf({{1, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}});
    CarveLoop merged;
    // The joined rectangle keeps the collinear junction points, which are not strictly convex.
    EXPECT_FALSE(TryMergePolygons(left, right, merged));
    // A square and a triangle under it make a convex pentagon.
    const CarveLoop roof = LoopOf({{1, 0, 0}, {1, 0, 1}, {1.5f, 0, 0.5f}});
    ASSERT_TRUE(TryMergePolygons(left, roof, merged));
    EXPECT_EQ(5, merged.count);
    // A hexagon and a square sharing an edge would need 8 vertices: they stay split.
    const CarveLoop hexagon = LoopOf({{0, 0, 0}, {-0.5f, 0, 0.5f}, {0, 0, 1}, {1, 0, 1}, {1.5f, 0, 0.5f}, {1, 0, 0}});
    const CarveLoop below = LoopOf({{1, 0, 0}, {0, 0, 0}, {0, 0, -1}, {1, 0, -1}});
    EXPECT_FALSE(TryMergePolygons(hexagon, below, merged));
    std::vector<CarveLoop> loops = {hexagon, below};
    MergePolygons(loops);
    EXPECT_EQ(2u, loops.size());
}

TEST(CarveLoops, ClippingKeepsTheInsideAndTheDegeneracyTestRefusesSlivers)
{
    const CarveLoop square = LoopOf({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}});
    CarveLoop out;
    ClipPolygonByPlane(square, CarvePlane{Vector3f(1, 0, 0), -1.0f}, out);
    ASSERT_EQ(4, out.count);
    for (int i = 0; i < out.count; ++i)
        EXPECT_LE(out.points[i].x, 1.0f);
    // Wholly inside, wholly outside.
    ClipPolygonByPlane(square, CarvePlane{Vector3f(1, 0, 0), -5.0f}, out);
    EXPECT_EQ(4, out.count);
    ClipPolygonByPlane(square, CarvePlane{Vector3f(1, 0, 0), 5.0f}, out);
    EXPECT_EQ(0, out.count);
    EXPECT_FALSE(IsCarveLoopDegenerate(square.points, 4));
    const Vector3f reversed[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    EXPECT_TRUE(IsCarveLoopDegenerate(reversed, 4));
    const Vector3f sliver[3] = {{0, 0, 0}, {0, 0, 100}, {1e-5f, 0, 50}};
    EXPECT_TRUE(IsCarveLoopDegenerate(sliver, 3));
    EXPECT_FLOAT_EQ(0.01f, QuantizeCarveValue(0.005f));
    EXPECT_FLOAT_EQ(-0.0f, QuantizeCarveValue(-0.005f));
}

TEST(CarveLoops, SplittingAroundAHoleCoversTheRingExactly)
{
    const CarveLoop outer = LoopOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}});
    const CarveLoop inner = LoopOf({{1, 0, 1}, {1, 0, 3}, {3, 0, 3}, {3, 0, 1}});
    std::vector<CarveLoop> pieces;
    SplitPolygonByHull(outer, inner, pieces);
    double area = 0.0;
    for (const CarveLoop& piece : pieces)
    {
        Polygon2 p;
        for (int i = 0; i < piece.count; ++i)
            p.push_back(Point2{piece.points[i].x, piece.points[i].z});
        area += Area(p);
        EXPECT_FALSE(IsCarveLoopDegenerate(piece.points, piece.count));
    }
    EXPECT_NEAR(12.0, area, 1e-5);
    MergePolygons(pieces);
    EXPECT_LT(pieces.size(), 8u);
}

// ---------------------------------------------------------------------------------------------
// One tile

struct CarvedTile
{
    explicit CarvedTile(const NavTileWriterInput& input) : grid(input), baked(WriteSet(input)), mesh(LoadSet(baked)) {}
    NavMeshTile* Tile() { return mesh->TileAtIndex(0); }
    CarveTileResult Carve(const std::vector<CarveObstacle>& obstacles)
    {
        return CarveTile(*mesh, 0, obstacles.data(), int(obstacles.size()));
    }
    NavTileWriterInput grid;
    std::vector<uint8_t> baked;
    MeshPtr mesh;
};

// Ten by ten unit quads (tile 10 x 10), agent radius 0.5, height 2.
NavTileWriterInput QuadTile(bool boundsTree = true)
{
    NavTileWriterInput grid = Grid(10.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 10, 10));
    grid.tiles[0].boundsTree = boundsTree;
    return grid;
}

int PolygonsAt(const NavMeshTile* tile, double x, double z)
{
    int hits = 0;
    for (int i = 0; i < GroundPolygonCount(tile); ++i)
        hits += InsideConvex(TilePolygon(tile, tile->polys[i]), x, z, 1e-4) ? 1 : 0;
    return hits;
}

TEST(CarveTile, AnObstacleMissingEveryPolygonLeavesTheSameBlob)
{
    CarvedTile t(QuadTile());
    const uint8_t* before = t.Tile()->data;
    const NavMeshPolyRef reference = t.mesh->TileReference(t.Tile());
    // Beside the tile, and above it out of the agent's height.
    EXPECT_EQ(kCarveTileUnchanged, t.Carve({Box(20, 0, 5, 1, 1, 1)}));
    EXPECT_EQ(kCarveTileUnchanged, t.Carve({Box(5, 5, 5, 1, 1, 1)}));
    EXPECT_EQ(kCarveTileUnchanged, t.Carve({Flattened(Box(5, 0, 5, 1, 1, 1))}));
    EXPECT_EQ(kCarveTileUnchanged, t.Carve({}));
    EXPECT_EQ(before, t.Tile()->data);
    EXPECT_EQ(reference, t.mesh->TileReference(t.Tile()));
}

TEST(CarveTile, APolygonInsideTheHullGoesAndTheCarvedTileKeepsItsReferenceWithoutTree)
{
    CarvedTile t(QuadTile());
    const NavMeshPolyRef reference = t.mesh->TileReference(t.Tile());
    ASSERT_NE(nullptr, t.Tile()->bvTree);
    // Grown by 0.5 the box covers [3.5, 6.5]^2: the quads [4, 6]^2 lie inside it.
    ASSERT_EQ(kCarveTileReplaced, t.Carve({Box(5, 0, 5, 1, 1, 1)}));
    const NavMeshTile* tile = t.Tile();
    EXPECT_EQ(reference, t.mesh->TileReference(tile));
    EXPECT_EQ(nullptr, tile->bvTree);
    EXPECT_EQ(0, tile->header->bvNodeCount);
    EXPECT_EQ(kNavMeshSuccess, ValidateNavTileData(tile->data, size_t(tile->dataSize)));
    for (double x = 4.1; x < 6.0; x += 0.4)
        for (double z = 4.1; z < 6.0; z += 0.4)
            EXPECT_EQ(0, PolygonsAt(tile, x, z)) << x << ", " << z;
    EXPECT_EQ(1, PolygonsAt(tile, 3.25, 5.5));
    EXPECT_EQ(1, PolygonsAt(tile, 1.5, 1.5));
    // The quads fully inside left nothing with their source index.
    for (int i = 0; i < GroundPolygonCount(tile); ++i)
    {
        const Polygon2 p = TilePolygon(tile, tile->polys[i]);
        double cx = 0, cz = 0;
        for (const Point2& q : p)
            cx += q.x / double(p.size()), cz += q.z / double(p.size());
        EXPECT_FALSE(cx > 3.5 && cx < 6.5 && cz > 3.5 && cz < 6.5) << i;
    }
}

TEST(CarveTile, AnObstacleLargerThanTheTileLeavesAnEmptyTileThatStillAttaches)
{
    CarvedTile t(QuadTile());
    ASSERT_EQ(kCarveTileReplaced, t.Carve({Box(5, 0, 5, 20, 1, 20)}));
    const NavMeshTile* tile = t.Tile();
    ASSERT_NE(nullptr, tile->header);
    EXPECT_EQ(0, tile->header->polyCount);
    // A box query finds nothing, and nearest-polygon queries fail cleanly.
    QueryPtr query = NewQuery(t.mesh.get());
    const NavMeshQueryFilter filter = AllFilter();
    const float centre[3] = {5, 0, 5}, extents[3] = {2, 2, 2};
    NavMeshPolyRef ref = 1;
    float nearest[3];
    query->NearestPolygon(centre, extents, &filter, &ref, nearest);
    EXPECT_EQ(0u, ref);
}

TEST(CarveTile, OffMeshConnectionsSurviveWithTheirEndPointsAndRelink)
{
    NavTileWriterInput grid = QuadTile();
    NavTileWriterConnection con;
    con.start = Vector3f(1.5f, 0, 1.5f);
    con.end = Vector3f(8.5f, 0, 8.5f);
    con.userId = 77;
    con.bidirectional = true;
    grid.tiles[0].connections.push_back(con);
    CarvedTile t(grid);
    ASSERT_EQ(kCarveTileReplaced, t.Carve({Box(5, 0, 5, 1, 1, 1)}));
    const NavMeshTile* tile = t.Tile();
    ASSERT_EQ(1, tile->header->offMeshConCount);
    const int base = tile->header->offMeshBase;
    EXPECT_EQ(GroundPolygonCount(tile), base);
    const NavOffMeshConnection& c = tile->offMeshCons[0];
    EXPECT_EQ(77u, c.userId);
    EXPECT_EQ(uint16_t(base), c.poly);
    const NavPolygon& poly = tile->polys[base];
    EXPECT_EQ(kNavPolygonOffMeshConnection, poly.GetType());
    ExpectPoint(&tile->verts[poly.verts[0] * 3], 1.5f, 0, 1.5f);
    ExpectPoint(&tile->verts[poly.verts[1] * 3], 8.5f, 0, 8.5f);
    // Linked at both ends again: a path from one corner to the other through the connection.
    const std::vector<NavPolyLink> links = StaticLinks(tile, base);
    EXPECT_EQ(2u, links.size());
}

TEST(CarveTile, PolygonFanTilesKeepTheSourceHeightTrianglesAndDetailTilesGetFans)
{
    // A tile with detail triangles, flagged afterwards as a polygon-fan tile.
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile tileIn;
    NavTileWriterPolygon quad = Quad(0, 0, 4, 4);
    quad.detailTriangles = {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(2, 0.3f, 2), Vector3f(0, 0, 4), Vector3f(4, 0, 4),
                            Vector3f(2, 0.3f, 2), Vector3f(4, 0, 4), Vector3f(4, 0, 0), Vector3f(2, 0.3f, 2),
                            Vector3f(4, 0, 0), Vector3f(0, 0, 0), Vector3f(2, 0.3f, 2)};
    tileIn.polygons.push_back(quad);
    grid.tiles.push_back(tileIn);
    for (const bool fans : {false, true})
    {
        SCOPED_TRACE(fans);
        std::vector<uint8_t> set = WriteSet(grid);
        // The flag word of the only tile (after the 40-byte set head and 8-byte entry head).
        uint32_t& flags = *reinterpret_cast<uint32_t*>(&set[40 + 8 + 60]);
        ASSERT_EQ(0u, flags);
        flags = fans ? kNavTileFlagPolygonFans : 0u;
        MeshPtr mesh = LoadSet(set);
        const NavMeshTile* before = mesh->TileAtIndex(0);
        const NavDetailMesh source = before->detailMeshes[0];
        std::vector<float> sourceVerts(before->detailVerts + source.vertBase * 3,
                                       before->detailVerts + (source.vertBase + source.vertCount) * 3);
        const CarveObstacle corner = Box(0, 0, 0, 0.5f, 1, 0.5f);
        ASSERT_EQ(kCarveTileReplaced, CarveTile(*mesh, 0, &corner, 1));
        const NavMeshTile* tile = mesh->TileAtIndex(0);
        ASSERT_GT(GroundPolygonCount(tile), 1);
        for (int i = 0; i < GroundPolygonCount(tile); ++i)
        {
            const NavDetailMesh& dm = tile->detailMeshes[i];
            if (fans)
            {
                ASSERT_EQ(source.vertCount, dm.vertCount) << i;
                EXPECT_EQ(source.triCount, dm.triCount) << i;
                for (int k = 0; k < int(sourceVerts.size()); ++k)
                    EXPECT_EQ(sourceVerts[size_t(k)], tile->detailVerts[dm.vertBase * 3 + uint32_t(k)]);
                for (int k = 0; k < dm.triCount; ++k)
                    EXPECT_EQ(0, tile->detailTris[dm.triBase + uint32_t(k)].unused);
            }
            else
            {
                const int n = tile->polys[i].vertCount;
                EXPECT_EQ(0, dm.vertCount);
                ASSERT_EQ(n - 2, dm.triCount);
                EXPECT_EQ(n == 3 ? 21 : 5, tile->detailTris[dm.triBase].unused);
                EXPECT_EQ(n == 3 ? 21 : 20, tile->detailTris[dm.triBase + uint32_t(n - 3)].unused);
            }
        }
    }
}

TEST(CarveTile, IndicesBeyondSixteenBitsAreRefusedBeforeWriting)
{
    CarvedTile t(QuadTile());
    CarveMesh mesh;
    ASSERT_TRUE(BuildCarveMeshFromTile(*t.Tile(), mesh, Vector3f(5, 0, 5)));
    while (mesh.vertices.size() < 0xFFFF)
        mesh.vertices.push_back(Vector3f(1e6f, float(mesh.vertices.size()), 0));
    mesh.AddPolygon(LoopOf({{0.25f, 0, 0.25f}, {0.25f, 0, 0.75f}, {0.75f, 0, 0.25f}}), 0, 1);
    EXPECT_FALSE(mesh.FitsIndices());
    int size = -1;
    EXPECT_EQ(nullptr, BuildCarvedTileData(mesh, *t.Tile(), Vector3f(5, 0, 5), size));
    EXPECT_EQ(0, size);
}

// ---------------------------------------------------------------------------------------------
// Coverage of random carves

TEST(CarveTileCoverage, RandomObstaclesLeaveConvexLinkedPolygonsCoveringExactlyTheRest)
{
    const NavTileWriterInput grid = TriangleTile(15, 10);
    const std::vector<uint8_t> baked = WriteSet(grid);
    std::mt19937 random(218);
    std::uniform_real_distribution<float> px(-1.0f, 16.0f), pz(-1.0f, 11.0f), half(0.1f, 2.5f), yaw(0.0f, 180.0f),
        height(-0.5f, 0.5f);
    const double r = grid.tiles[0].walkableRadius;
    int carvedCases = 0;
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        MeshPtr mesh = LoadSet(baked);
        ASSERT_EQ(300, GroundPolygonCount(mesh->TileAtIndex(0)));
        std::vector<CarveObstacle> obstacles;
        const int count = 1 + int(random() % 5);
        for (int i = 0; i < count; ++i)
            obstacles.push_back(Box(px(random), height(random), pz(random), half(random), 0.5f + half(random), half(random),
                                    yaw(random)));
        const CarveTileResult result = CarveTile(*mesh, 0, obstacles.data(), count);
        ASSERT_NE(kCarveTileFailed, result);
        carvedCases += result == kCarveTileReplaced;
        const NavMeshTile* tile = mesh->TileAtIndex(0);
        const int polys = GroundPolygonCount(tile);

        // Convex, 3 to 6 vertices, symmetric links over the same edge.
        for (int i = 0; i < polys; ++i)
        {
            const NavPolygon& poly = tile->polys[i];
            ASSERT_GE(poly.vertCount, 3);
            ASSERT_LE(poly.vertCount, 6);
            const Polygon2 p = TilePolygon(tile, poly);
            for (int k = 0; k < poly.vertCount; ++k)
            {
                const Point2& a = p[size_t(k)];
                const Point2& b = p[size_t((k + 1) % poly.vertCount)];
                const Point2& c = p[size_t((k + 2) % poly.vertCount)];
                EXPECT_GE((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z), -1e-6) << i;
                const uint16_t nei = poly.neis[k];
                if (nei == 0 || (nei & kNavBorderEdge))
                    continue;
                const NavPolygon& other = tile->polys[nei - 1];
                bool back = false;
                for (int e = 0; e < other.vertCount; ++e)
                    back = back || (other.neis[e] == i + 1 && other.verts[e] == poly.verts[(k + 1) % poly.vertCount] &&
                                    other.verts[(e + 1) % other.vertCount] == poly.verts[k]);
                EXPECT_TRUE(back) << i << " edge " << k;
            }
        }

        // Sample points: inside a grown section on no polygon, elsewhere on exactly one.
        std::vector<Section> sections;
        for (const CarveObstacle& o : obstacles)
            sections.push_back(GrownSection(o, r));
        std::vector<Polygon2> carved;
        std::vector<std::array<double, 4>> boxes;
        for (int i = 0; i < polys; ++i)
        {
            carved.push_back(TilePolygon(tile, tile->polys[i]));
            std::array<double, 4> box = {1e30, 1e30, -1e30, -1e30};
            for (const Point2& p : carved.back())
                box = {std::min(box[0], p.x), std::min(box[1], p.z), std::max(box[2], p.x), std::max(box[3], p.z)};
            boxes.push_back(box);
        }
        for (double x = 0.05; x < 15.0; x += 0.29)
            for (double z = 0.05; z < 10.0; z += 0.29)
            {
                bool inside = false, near = false;
                for (const Section& s : sections)
                {
                    inside = inside || s.Contains(x, z, 0.02);
                    near = near || (s.Contains(x, z, -0.02) && !s.Contains(x, z, 0.02));
                }
                int hits = 0;
                for (size_t i = 0; i < carved.size(); ++i)
                {
                    const std::array<double, 4>& box = boxes[i];
                    if (x < box[0] - 0.02 || z < box[1] - 0.02 || x > box[2] + 0.02 || z > box[3] + 0.02)
                        continue;
                    near = near || DistanceToEdges(carved[i], x, z) < 0.02;
                    hits += InsideConvex(carved[i], x, z, 0.0) ? 1 : 0;
                }
                // The diagonals and cell edges of the baked triangles.
                const double fx = x - std::floor(x), fz = z - std::floor(z);
                near = near || std::fabs(fx - fz) < 0.03 || fx < 0.02 || fx > 0.98 || fz < 0.02 || fz > 0.98;
                if (near)
                    continue;
                ASSERT_EQ(inside ? 0 : 1, hits) << x << ", " << z;
            }

        // Removed area against the union of the grown sections within the tile (inclusion-exclusion).
        double before = 150.0, after = 0.0, expected = 0.0, perimeter = 0.0;
        for (const Polygon2& p : carved)
            after += Area(p);
        const Polygon2 tileSquare = {{0, 0}, {15, 0}, {15, 10}, {0, 10}};
        for (int subset = 1; subset < (1 << count); ++subset)
        {
            Polygon2 piece = tileSquare;
            int bits = 0;
            for (int i = 0; i < count && !piece.empty(); ++i)
                if (subset & (1 << i))
                {
                    piece = sections[size_t(i)].Clip(piece);
                    ++bits;
                }
            if (piece.size() >= 3)
                expected += (bits % 2 ? 1.0 : -1.0) * Area(piece);
        }
        for (const Section& s : sections)
        {
            const Polygon2 p = s.Clip(tileSquare);
            for (size_t i = 0; p.size() >= 3 && i < p.size(); ++i)
                perimeter += std::hypot(p[(i + 1) % p.size()].x - p[i].x, p[(i + 1) % p.size()].z - p[i].z);
        }
        // The cut's points lie on the 0.01 grid: each boundary point moves at most 0.005 x sqrt(2).
        EXPECT_NEAR(expected, before - after, 1e-3 + perimeter * 0.0071);
    }
    EXPECT_GT(carvedCases, 150);
}

// ---------------------------------------------------------------------------------------------
// Paths and failures

NavTileWriterInput WideTile()
{
    NavTileWriterInput grid = Grid(20.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 10, 10));
    return grid;
}

TEST(CarveTilePaths, PathsGoRoundTheHoleAndAFullyCutStartFails)
{
    CarvedTile t(WideTile());
    // A wall across the middle with a gap at the top: x in [9, 11] grown to [8.5, 11.5], z up to 16.5.
    ASSERT_EQ(kCarveTileReplaced, t.Carve({Box(10, 0, 8, 1, 1, 8)}));
    QueryPtr query = NewQuery(t.mesh.get());
    const NavMeshQueryFilter filter = AllFilter();
    const float start[3] = {3, 0, 3}, end[3] = {17, 0, 3};
    const PathResult path = SearchPath(*query, start, end, filter);
    ASSERT_EQ(kNavMeshSuccess, path.status);
    const Corners corners = Straighten(*query, start, end, path.path);
    ASSERT_GE(corners.Count(), 3);
    float highest = 0.0f;
    for (int k = 0; k < corners.Count(); ++k)
        highest = std::max(highest, corners.At(k)[2]);
    EXPECT_GE(highest, 16.4f);
    // Round the wall's top: at least twice the way from the start up to (8.5, 16.5).
    EXPECT_GT(corners.Length(), 2.0f * std::hypot(5.5f, 13.5f));

    // From inside the cut: no polygon to start on, and a search from a reference that does not
    // name a polygon of the new tile fails.
    const float inside[3] = {10, 0, 5}, extents[3] = {0.2f, 1.0f, 0.2f};
    NavMeshPolyRef ref = 1;
    float nearest[3];
    query->NearestPolygon(inside, extents, &filter, &ref, nearest);
    EXPECT_EQ(0u, ref);
    const NavMeshPolyRef endRef = PolyAt(*query, end[0], end[2]);
    EXPECT_TRUE(NavMeshStatusFailed(query->StartPathSearch(0, endRef, inside, end, &filter)));
    const NavMeshPolyRef stale = t.mesh->TileReference(t.Tile()) | uint32_t(t.Tile()->header->polyCount + 300);
    EXPECT_TRUE(NavMeshStatusFailed(query->StartPathSearch(stale, endRef, inside, end, &filter)));
}

int g_AllocationsLeft = -1;
bool FailAfterCount(size_t)
{
    if (g_AllocationsLeft < 0)
        return true;
    return g_AllocationsLeft-- > 0;
}

class CarveTileAllocationFailure : public ::testing::TestWithParam<int>
{
protected:
    void TearDown() override
    {
        SetNavMeshAllocationHook(nullptr);
        g_AllocationsLeft = -1;
    }
};

// 0: the new blob cannot be had; 1: the attach of the new blob runs out of memory (the old tile
// then goes back, which needs the next allocation).
TEST_P(CarveTileAllocationFailure, LeavesTheBakedTileInPlaceAndPathsAcrossIt)
{
    CarvedTile t(WideTile());
    MeshPtr reference = LoadSet(t.baked);
    const NavMeshPolyRef tileRef = t.mesh->TileReference(t.Tile());
    const int polys = t.Tile()->header->polyCount;
    g_AllocationsLeft = GetParam();
    SetNavMeshAllocationHook(&FailAfterCount);
    const CarveTileResult result = t.Carve({Box(10, 0, 8, 1, 1, 8)});
    SetNavMeshAllocationHook(nullptr);
    EXPECT_EQ(kCarveTileFailed, result);
    const NavMeshTile* tile = t.Tile();
    ASSERT_NE(nullptr, tile->header);
    EXPECT_EQ(tileRef, t.mesh->TileReference(tile));
    EXPECT_EQ(polys, tile->header->polyCount);
    const NavMeshTile* fresh = reference->TileAtIndex(0);
    ASSERT_EQ(fresh->dataSize, tile->dataSize);
    EXPECT_EQ(0, std::memcmp(fresh->data, tile->data, size_t(tile->dataSize)));
    QueryPtr query = NewQuery(t.mesh.get());
    const float start[3] = {3, 0, 3}, end[3] = {17, 0, 3};
    const PathResult path = SearchPath(*query, start, end, AllFilter());
    EXPECT_EQ(kNavMeshSuccess, path.status);
    const Corners corners = Straighten(*query, start, end, path.path);
    EXPECT_EQ(2, corners.Count());
}

INSTANTIATE_TEST_SUITE_P(AtTheBlobAndAtTheAttach, CarveTileAllocationFailure, ::testing::Values(0, 1));
} // namespace
