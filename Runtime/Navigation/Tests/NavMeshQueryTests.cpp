// The polygon queries against brute force over the writer's random meshes (fixed seeds): box
// collection (exactly the boxes that overlap, in batches of at most 32), the nearest polygon and
// the closest point on a polygon (over detail triangles, or triangle fans for tiles with flag
// bit 0).

#include "Runtime/Navigation/Tests/NavTestSupport.h"

#include <cfloat>
#include <set>
#include "Runtime/Navigation/NavMesh/NavMeshGeometry.h"

using namespace navtest;

namespace
{
float DistanceSqr(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

bool BoxesOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return amin[0] <= bmax[0] && amax[0] >= bmin[0] && amin[1] <= bmax[1] && amax[1] >= bmin[1] && amin[2] <= bmax[2] &&
           amax[2] >= bmin[2];
}

// Whether the polygon's vertex bounds overlap the box qmin..qmax.
bool PolygonOverlapsBox(const NavMeshTile* tile, const NavPolygon& poly, const float* qmin, const float* qmax)
{
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int k = 0; k < poly.vertCount; ++k)
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], Vertex(tile, poly, k)[a]);
            hi[a] = std::max(hi[a], Vertex(tile, poly, k)[a]);
        }
    return BoxesOverlap(qmin, qmax, lo, hi);
}

class NavMeshQueries : public ::testing::TestWithParam<uint32_t>
{
protected:
    void SetUp() override
    {
        m_Input = RandomGrid(GetParam());
        m_Mesh = LoadSet(WriteSet(m_Input));
        ASSERT_EQ(9, m_Mesh->GetTileCount());
        m_Random.seed(GetParam() * 7919u + 1);
    }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Random); }
    void RandomBox(float* centre, float* extents)
    {
        centre[0] = Uniform(-2, 26);
        centre[1] = Uniform(-0.5f, 1.0f);
        centre[2] = Uniform(-2, 26);
        extents[0] = Uniform(0.05f, 3);
        extents[1] = Uniform(0.05f, 0.6f);
        extents[2] = Uniform(0.05f, 3);
    }
    // The input polygon the tile's polygon p came from (ground polygons keep their order).
    const NavTileWriterPolygon& InputPolygon(const NavMeshTile* tile, int p) const
    {
        for (const NavTileWriterTile& t : m_Input.tiles)
            if (t.x == tile->header->x && t.y == tile->header->y)
                return t.polygons[size_t(p)];
        static NavTileWriterPolygon none;
        ADD_FAILURE();
        return none;
    }
    // The polygon's point nearest to pos by a scan of its surface triangles: the input's detail
    // triangles, or the fan of its stored vertices for tiles with flag bit 0.
    float BruteClosest(const NavMeshTile* tile, int p, const float* pos, float* out) const
    {
        float best = FLT_MAX;
        auto consider = [&](const float* a, const float* b, const float* c) {
            float pt[3];
            ClosestPointOnTriangle(pt, pos, a, b, c);
            const float d = DistanceSqr(pos, pt);
            if (d < best)
            {
                best = d;
                std::memcpy(out, pt, sizeof(pt));
            }
        };
        const NavPolygon& poly = tile->polys[p];
        if (tile->header->flags & kNavTileFlagPolygonFans)
        {
            for (int i = 1; i + 1 < poly.vertCount; ++i)
                consider(Vertex(tile, poly, 0), Vertex(tile, poly, i), Vertex(tile, poly, i + 1));
        }
        else
        {
            const std::vector<Vector3f>& tris = InputPolygon(tile, p).detailTriangles;
            EXPECT_FALSE(tris.empty());
            for (size_t i = 0; i + 2 < tris.size(); i += 3)
                consider(&tris[i].x, &tris[i + 1].x, &tris[i + 2].x);
        }
        return best;
    }
    // The polygons of a tile whose boxes overlap the query: vertex boxes without a tree, the
    // tree's leaf boxes against the quantised query with one.
    std::set<NavMeshPolyRef> BruteCollect(const NavMeshTile* tile, const float* centre, const float* extents) const
    {
        const NavTileHeader& h = *tile->header;
        const float qmin[3] = {centre[0] - extents[0], centre[1] - extents[1], centre[2] - extents[2]};
        const float qmax[3] = {centre[0] + extents[0], centre[1] + extents[1], centre[2] + extents[2]};
        std::set<NavMeshPolyRef> found;
        const NavMeshPolyRef base = m_Mesh->PolyRefBase(tile);
        if (tile->bvTree == nullptr)
        {
            for (int p = 0; p < h.offMeshBase; ++p)
            {
                if (PolygonOverlapsBox(tile, tile->polys[p], qmin, qmax))
                    found.insert(base | uint32_t(p));
            }
            return found;
        }
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
        {
            const float l = std::min(std::max(qmin[a], h.bmin[a]), h.bmax[a]) - h.bmin[a];
            const float u = std::min(std::max(qmax[a], h.bmin[a]), h.bmax[a]) - h.bmin[a];
            lo[a] = float(int(l * h.bvQuantFactor) & 0xFFFE);
            hi[a] = float(int(u * h.bvQuantFactor + 1) | 1);
        }
        for (int n = 0; n < h.bvNodeCount; ++n)
        {
            const NavBoundsNode& node = tile->bvTree[n];
            if (node.index < 0)
                continue;
            const float nlo[3] = {float(node.bmin[0]), float(node.bmin[1]), float(node.bmin[2])};
            const float nhi[3] = {float(node.bmax[0]), float(node.bmax[1]), float(node.bmax[2])};
            if (BoxesOverlap(lo, hi, nlo, nhi))
                found.insert(base | uint32_t(node.index));
        }
        return found;
    }

    NavTileWriterInput m_Input;
    MeshPtr m_Mesh;
    std::mt19937 m_Random;
};

TEST_P(NavMeshQueries, CollectVisitsExactlyTheOverlappingPolygonsInSmallBatches)
{
    int visited = 0;
    for (int i = 0; i < 300; ++i)
    {
        float centre[3], extents[3];
        RandomBox(centre, extents);
        std::set<NavMeshPolyRef> expected;
        for (int s = 0; s < 9; ++s)
        {
            const NavMeshTile* tile = m_Mesh->TileAtIndex(s);
            const std::set<NavMeshPolyRef> inTile = BruteCollect(tile, centre, extents);
            // Only tiles whose cell the box touches take part.
            const float cellMin[2] = {tile->header->bmin[0], tile->header->bmin[2]};
            const bool touched = centre[0] + extents[0] >= cellMin[0] && centre[0] - extents[0] < cellMin[0] + 8 &&
                                 centre[2] + extents[2] >= cellMin[1] && centre[2] - extents[2] < cellMin[1] + 8;
            if (touched)
                expected.insert(inTile.begin(), inTile.end());
        }
        CollectVisitor visitor;
        ASSERT_EQ(kNavMeshSuccess, m_Mesh->CollectPolygonsInBox(centre, extents, visitor));
        const std::set<NavMeshPolyRef> got(visitor.refs.begin(), visitor.refs.end());
        EXPECT_EQ(visitor.refs.size(), got.size()) << "a polygon visited twice, box " << i;
        EXPECT_EQ(expected, got) << "box " << i;
        for (int batch : visitor.batches)
        {
            EXPECT_GE(batch, 1);
            EXPECT_LE(batch, 32);
        }
        visited += int(got.size());
    }
    EXPECT_GT(visited, 300);
}

TEST_P(NavMeshQueries, TheTreeMissesNoPolygonWhoseVertexBoxOverlaps)
{
    for (int i = 0; i < 300; ++i)
    {
        float centre[3], extents[3];
        RandomBox(centre, extents);
        for (int s = 0; s < 9; ++s)
        {
            const NavMeshTile* tile = m_Mesh->TileAtIndex(s);
            CollectVisitor visitor;
            m_Mesh->CollectPolygonsInTileBox(tile, centre, extents, visitor);
            const std::set<NavMeshPolyRef> got(visitor.refs.begin(), visitor.refs.end());
            const float qmin[3] = {centre[0] - extents[0], centre[1] - extents[1], centre[2] - extents[2]};
            const float qmax[3] = {centre[0] + extents[0], centre[1] + extents[1], centre[2] + extents[2]};
            for (int p = 0; p < tile->header->offMeshBase; ++p)
            {
                if (PolygonOverlapsBox(tile, tile->polys[p], qmin, qmax))
                    EXPECT_EQ(1u, got.count(m_Mesh->PolyRefBase(tile) | uint32_t(p))) << "box " << i << " polygon " << p;
            }
        }
    }
}

TEST_P(NavMeshQueries, NearestPolygonAndClosestPointEqualABruteForceScan)
{
    int found = 0;
    for (int i = 0; i < 300; ++i)
    {
        float centre[3], extents[3];
        RandomBox(centre, extents);
        for (int s = 0; s < 9; ++s)
        {
            const NavMeshTile* tile = m_Mesh->TileAtIndex(s);
            NavMeshPolyRef expected = 0;
            float expectedPoint[3] = {0, 0, 0}, best = FLT_MAX;
            for (NavMeshPolyRef ref : BruteCollect(tile, centre, extents))
            {
                float pt[3];
                const float d = BruteClosest(tile, int(m_Mesh->DecodePolyIndex(ref)), centre, pt);
                // Ties go to the polygon visited first; the brute force visits in index order too
                // only without a tree, so ties are left out.
                if (d < best)
                {
                    best = d;
                    expected = ref;
                    std::memcpy(expectedPoint, pt, sizeof(pt));
                }
            }
            float point[3] = {-1, -1, -1};
            const NavMeshPolyRef got = m_Mesh->NearestPolygonInTile(tile, centre, extents, point);
            if (expected == 0)
            {
                EXPECT_EQ(0u, got);
                continue;
            }
            ++found;
            float gotPoint[3];
            ASSERT_NE(0u, got);
            EXPECT_EQ(best, BruteClosest(tile, int(m_Mesh->DecodePolyIndex(got)), centre, gotPoint)) << "box " << i;
            EXPECT_EQ(best, DistanceSqr(centre, point)) << "box " << i;
        }
    }
    EXPECT_GT(found, 100);
}

TEST_P(NavMeshQueries, ClosestPointOnEveryPolygonEqualsTheScanOfItsTriangles)
{
    for (int s = 0; s < 9; ++s)
    {
        const NavMeshTile* tile = m_Mesh->TileAtIndex(s);
        for (int p = 0; p < tile->header->offMeshBase; ++p)
            for (int i = 0; i < 5; ++i)
            {
                const float pos[3] = {tile->header->bmin[0] + Uniform(-1, 9), Uniform(-1, 2), tile->header->bmin[2] + Uniform(-1, 9)};
                float expected[3], got[3];
                BruteClosest(tile, p, pos, expected);
                m_Mesh->ClosestPointOnPolygonInTile(tile, &tile->polys[p], pos, got);
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(expected[a], got[a]) << "slot " << s << " polygon " << p;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(NavMesh, NavMeshQueries, ::testing::Values(1u, 2u, 3u));

TEST(NavMeshQueryBatches, ALargeBoxArrivesInBatchesOf32)
{
    NavTileWriterInput grid = Grid(16.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 13, 5));  // 65 quads
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const float centre[3] = {8, 0, 8}, extents[3] = {8, 1, 8};
    CollectVisitor visitor;
    ASSERT_EQ(kNavMeshSuccess, mesh->CollectPolygonsInBox(centre, extents, visitor));
    EXPECT_EQ((std::vector<int>{32, 32, 1}), visitor.batches);
    EXPECT_EQ(65u, std::set<NavMeshPolyRef>(visitor.refs.begin(), visitor.refs.end()).size());
}
}
