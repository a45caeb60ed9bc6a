// The local walks: sliding along the surface, the neighbourhood within a radius (overlapping
// layers rejected), wall and portal segments, and the nearest boundary edge.

#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

using namespace navtest;

namespace
{
struct WalkCase
{
    const char* name;
    void (*run)();
};

struct Slide
{
    NavMeshStatus status;
    float pos[3];
    std::vector<NavMeshPolyRef> visited;
};

Slide SlideTo(QueryFixture& f, float sx, float sz, float ex, float ez, int capacity = 16)
{
    Slide out;
    const float start[3] = {sx, 0, sz}, end[3] = {ex, 0, ez};
    out.visited.resize(size_t(capacity));
    int count = 0;
    out.status = f.query->SlideAlongSurface(PolyAt(*f.query, sx, sz), start, end, &f.filter, out.pos,
                                            out.visited.data(), &count, capacity);
    out.visited.resize(size_t(count));
    return out;
}

std::vector<float> Segment(const std::vector<float>& segments, int k)
{
    return std::vector<float>(segments.begin() + k * 6, segments.begin() + k * 6 + 6);
}

// A polygon's segments: all of them with references when withRefs, else the walls alone.
struct Walls
{
    NavMeshStatus status;
    std::vector<float> segments;
    std::vector<NavMeshPolyRef> refs;
    int count;
};

Walls WallsOf(QueryFixture& f, NavMeshPolyRef ref, bool withRefs, int capacity = 32)
{
    Walls out;
    out.segments.resize(size_t(capacity) * 6);
    out.refs.resize(size_t(capacity));
    out.status = f.query->CollectWallSegments(ref, &f.filter, out.segments.data(), withRefs ? out.refs.data() : nullptr,
                                              &out.count, capacity);
    return out;
}

struct Boundary
{
    NavMeshStatus status;
    uint32_t mask = 99;
    float normal[3] = {9, 9, 9};
    float hit[3] = {9, 9, 9};
};

Boundary BoundaryFrom(QueryFixture& f, float x, float z)
{
    Boundary out;
    const float centre[3] = {x, 0, z};
    // A start on the mesh's rim belongs to the polygon inside.
    const NavMeshPolyRef start = PolyAt(*f.query, x < 0.5f ? 0.5f : x, z);
    out.status = f.query->FindNearestBoundaryEdge(start, centre, &f.filter, &out.mask, out.normal, out.hit);
    return out;
}

// A strip of four squares; a second layer of the same cell holds one square over the first.
NavTileWriterInput LayeredStrip()
{
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile ground;
    for (int i = 0; i < 4; ++i)
        ground.polygons.push_back(Quad(float(i), 0, float(i + 1), 1));
    grid.tiles.push_back(ground);
    NavTileWriterTile upper;
    upper.layer = 1;
    upper.polygons.push_back(Quad(0.1f, 0.1f, 0.9f, 0.9f, 2.0f));
    grid.tiles.push_back(upper);
    return grid;
}

const WalkCase kWalkCases[] = {
    {"SlideEndingInsideTheStart",
     [] {
         QueryFixture f(SquareMap({"##"}, 2));
         const Slide s = SlideTo(f, 0.2f, 0.2f, 0.7f, 0.9f);
         EXPECT_EQ(kNavMeshSuccess, s.status);
         ExpectPoint(s.pos, 0.7f, 0, 0.9f, 0);
         EXPECT_EQ((std::vector<NavMeshPolyRef>{PolyAt(*f.query, 0.5f, 0.5f)}), s.visited);
     }},
    {"SlideTowardsAWall",
     [] {
         QueryFixture f(SquareMap({"##.", "#.."}, 3));
         const Slide s = SlideTo(f, 0.5f, 0.5f, 2.5f, 0.7f);
         EXPECT_EQ(kNavMeshSuccess, s.status);
         ExpectPoint(s.pos, 2.0f, 0, 0.7f);
         EXPECT_EQ((std::vector<NavMeshPolyRef>{PolyAt(*f.query, 0.5f, 0.5f), PolyAt(*f.query, 1.5f, 0.5f)}),
                   s.visited);
         // A visited list that fills up.
         const Slide cut = SlideTo(f, 0.5f, 0.5f, 2.5f, 0.7f, 1);
         EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, cut.status);
         EXPECT_EQ(1u, cut.visited.size());
     }},
    {"CollectWithCapacityZero",
     [] {
         QueryFixture f(SquareMap({"##"}, 2));
         const float centre[3] = {0.5f, 0, 0.5f};
         int count = 7;
         EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
                   f.query->CollectLocalPolygons(PolyAt(*f.query, 0.5f, 0.5f), centre, 5.0f, &f.filter, nullptr,
                                                 nullptr, &count, 0));
         EXPECT_EQ(0, count);
     }},
    {"CollectOverOverlappingLayers",
     [] {
         QueryFixture f(LayeredStrip());
         const NavMeshPolyRef a = PolyAt(*f.query, 0.5f, 0.5f), b = PolyAt(*f.query, 1.5f, 0.5f),
                              c = PolyAt(*f.query, 2.5f, 0.5f), d = PolyAt(*f.query, 3.5f, 0.5f);
         const NavMeshPolyRef upper = PolyAt(*f.query, 0.5f, 0.5f, 2.0f);
         ASSERT_NE(a, upper);
         const float centre[3] = {0.5f, 0, 0.5f};
         NavMeshPolyRef refs[8], parents[8];
         int count = 0;
         ASSERT_EQ(kNavMeshSuccess,
                   f.query->CollectLocalPolygons(a, centre, 10.0f, &f.filter, refs, parents, &count, 8));
         EXPECT_EQ((std::vector<NavMeshPolyRef>{a, b, c, d}), std::vector<NavMeshPolyRef>(refs, refs + count));
         EXPECT_EQ((std::vector<NavMeshPolyRef>{0, a, b, c}), std::vector<NavMeshPolyRef>(parents, parents + count));
         // The third square's way on now leads up to the square over the first: it overlaps the
         // first, which the third is not linked to, so it is left out.
         NavMeshTile* tile = f.mesh->TileAtIndex(int(f.mesh->DecodeTileIndex(c)));
         for (uint32_t l = tile->polys[f.mesh->DecodePolyIndex(c)].firstLink; l != kNavNullLink; l = tile->links[l].next)
             if (tile->links[l].ref == d)
                 tile->links[l].ref = upper;
         ASSERT_EQ(kNavMeshSuccess,
                   f.query->CollectLocalPolygons(a, centre, 10.0f, &f.filter, refs, parents, &count, 8));
         EXPECT_EQ((std::vector<NavMeshPolyRef>{a, b, c}), std::vector<NavMeshPolyRef>(refs, refs + count));
         // A radius that reaches only the first portal.
         ASSERT_EQ(kNavMeshSuccess, f.query->CollectLocalPolygons(a, centre, 0.6f, &f.filter, refs, nullptr, &count, 8));
         EXPECT_EQ((std::vector<NavMeshPolyRef>{a, b}), std::vector<NavMeshPolyRef>(refs, refs + count));
     }},
    {"WallsOfAnIsolatedPolygon",
     [] {
         // Inside its tile (solid edges) and filling its tile (border edges without neighbours).
         for (int size : {3, 1})
         {
             QueryFixture f(SquareMap(size == 3 ? std::vector<std::string>{"...", ".#.", "..."}
                                                : std::vector<std::string>{"#"},
                                      size));
             const NavMeshPolyRef ref = PolyAt(*f.query, size == 3 ? 1.5f : 0.5f, size == 3 ? 1.5f : 0.5f);
             for (bool withRefs : {false, true})
             {
                 const Walls w = WallsOf(f, ref, withRefs);
                 EXPECT_EQ(kNavMeshSuccess, w.status);
                 ASSERT_EQ(4, w.count) << size;
                 float perimeter = 0;
                 for (int k = 0; k < 4; ++k)
                 {
                     const std::vector<float> s = Segment(w.segments, k);
                     perimeter += std::hypot(s[3] - s[0], s[5] - s[2]);
                     if (withRefs)
                         EXPECT_EQ(0u, w.refs[size_t(k)]);
                 }
                 EXPECT_NEAR(4.0f, perimeter, 1e-5f);
             }
             const Walls few = WallsOf(f, ref, false, 2);
             EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, few.status);
             EXPECT_EQ(2, few.count);
         }
     }},
    {"ABorderEdgeHalfCovered",
     [] {
         NavTileWriterInput grid = Grid(2.0f);
         NavTileWriterTile left;
         left.polygons.push_back(Quad(0, 0, 2, 2));
         grid.tiles.push_back(left);
         NavTileWriterTile right;
         right.x = 1;
         right.polygons.push_back(Quad(2, 0, 4, 1));
         grid.tiles.push_back(right);
         QueryFixture f(grid);
         const NavMeshPolyRef a = PolyAt(*f.query, 1, 1), b = PolyAt(*f.query, 3, 0.5f);
         const Walls w = WallsOf(f, a, true);
         EXPECT_EQ(kNavMeshSuccess, w.status);
         ASSERT_EQ(5, w.count);
         int portals = 0, halfWalls = 0;
         for (int k = 0; k < w.count; ++k)
         {
             const std::vector<float> s = Segment(w.segments, k);
             if (s[0] != 2.0f || s[3] != 2.0f)
             {
                 EXPECT_EQ(0u, w.refs[size_t(k)]);
                 continue;
             }
             const float lo = std::min(s[2], s[5]), hi = std::max(s[2], s[5]);
             if (w.refs[size_t(k)] == b)
             {
                 ++portals;
                 EXPECT_NEAR(0.0f, lo, 2.0f / 255);
                 EXPECT_NEAR(1.0f, hi, 2.0f / 255);
             }
             else
             {
                 ++halfWalls;
                 EXPECT_EQ(0u, w.refs[size_t(k)]);
                 EXPECT_NEAR(1.0f, lo, 2.0f / 255);
                 EXPECT_NEAR(2.0f, hi, 2.0f / 255);
             }
         }
         EXPECT_EQ(1, portals);
         EXPECT_EQ(1, halfWalls);
         // Without references only the walls: three whole edges and the uncovered half.
         EXPECT_EQ(4, WallsOf(f, a, false).count);
         // A neighbour the filter refuses is wall along the whole edge.
         f.filter.includeMask = 0;
         const Walls refused = WallsOf(f, a, true);
         EXPECT_EQ(4, refused.count);
     }},
    {"NearestBoundaryAmongPassingNeighbours",
     [] {
         QueryFixture f(SquareMap({"#####", "#####", "#####", "#####", "#####"}, 5));
         const Boundary b = BoundaryFrom(f, 1.2f, 2.5f);
         EXPECT_EQ(kNavMeshSuccess, b.status);
         EXPECT_EQ(0u, b.mask);
         ExpectPoint(b.hit, 0, 0, 2.5f);
         EXPECT_NEAR(1.0f, std::fabs(b.normal[0]), 1e-6f);
         EXPECT_EQ(0.0f, b.normal[2]);
         // A polygon the filter refuses is nearer: its flags and its edge.
         NavMeshTile* tile = f.mesh->TileAtIndex(0);
         const NavMeshPolyRef refused = PolyAt(*f.query, 3.5f, 2.5f);
         tile->polys[f.mesh->DecodePolyIndex(refused)].flags = 2;
         f.filter.includeMask = 1;
         const Boundary inner = BoundaryFrom(f, 2.5f, 2.5f);
         EXPECT_EQ(kNavMeshSuccess, inner.status);
         EXPECT_EQ(2u, inner.mask);
         ExpectPoint(inner.hit, 3.0f, 0, 2.5f);
     }},
    {"NearestBoundaryFromACentreOnAnEdge",
     [] {
         QueryFixture f(SquareMap({"###", "###", "###"}, 3));
         const Boundary b = BoundaryFrom(f, 0.0f, 1.5f);
         EXPECT_EQ(kNavMeshSuccess, b.status);
         ExpectPoint(b.hit, 0.0f, 0, 1.5f, 0);
         EXPECT_EQ(0u, b.mask);
     }},
    {"NearestBoundaryFromAStartThatDoesNotPass",
     [] {
         QueryFixture f(SquareMap({"###", "###", "###"}, 3));
         f.filter.includeMask = 2;
         const Boundary b = BoundaryFrom(f, 1.5f, 1.2f);
         EXPECT_EQ(kNavMeshSuccess, b.status);
         EXPECT_EQ(1u, b.mask);
         ExpectPoint(b.hit, 1.5f, 0, 1.2f, 0);
         ExpectPoint(b.normal, 0, 0, 0, 0);
     }},
};

class LocalWalks : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(LocalWalks, AnswerAsDocumented) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Cases, LocalWalks, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });
}
