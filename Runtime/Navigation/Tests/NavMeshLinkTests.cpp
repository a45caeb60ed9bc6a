// Links the mesh builds when tiles come and go: border edges across a 3 x 3 grid of written tiles
// (partners both ways, portal bytes for full and half overlaps), detaching and re-attaching a tile,
// baked off-mesh connections inside a tile, into a neighbour (both orders of attaching) and
// between the layers of one cell.

#include "Runtime/Navigation/Tests/NavTestSupport.h"

#include <set>
#include <tuple>

using namespace navtest;

namespace
{
// (tile slot, polygon, edge, side, target slot, target polygon, portal min, portal max)
typedef std::tuple<int, int, int, int, int, int, int, int> LinkRow;

std::set<LinkRow> AllStaticLinks(const TiledNavMesh& mesh)
{
    std::set<LinkRow> rows;
    for (int s = 0; s < mesh.GetMaxTiles(); ++s)
    {
        const NavMeshTile* tile = mesh.TileAtIndex(s);
        if (tile->header == nullptr)
            continue;
        for (int p = 0; p < tile->header->polyCount; ++p)
            for (const NavPolyLink& l : StaticLinks(tile, p))
                rows.insert(LinkRow(s, p, l.edge, l.side, int(mesh.DecodeTileIndex(l.ref)), int(mesh.DecodePolyIndex(l.ref)),
                                    l.bmin, l.bmax));
    }
    return rows;
}

NavTileWriterInput ThreeByThree()
{
    NavTileWriterInput grid = Grid(4.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            grid.tiles.push_back(GridTile(grid, x, y, 2, 2));
    return grid;
}

TEST(NavMeshLinks, EveryBorderEdgeOfAGridLinksToItsPartnerAndBack)
{
    MeshPtr mesh = LoadSet(WriteSet(ThreeByThree()));
    int borderLinks = 0;
    for (int s = 0; s < 9; ++s)
    {
        const NavMeshTile* tile = mesh->TileAtIndex(s);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const NavPolygon& poly = tile->polys[p];
            for (int j = 0; j < poly.vertCount; ++j)
            {
                std::vector<NavPolyLink> across;
                for (const NavPolyLink& l : StaticLinks(tile, p))
                    if (l.edge == j)
                        across.push_back(l);
                if (!(poly.neis[j] & kNavBorderEdge))
                {
                    ASSERT_EQ(1u, across.size()) << "internal edge";
                    EXPECT_EQ(0xFF, across[0].side);
                    continue;
                }
                const int side = poly.neis[j] & 0xFF;
                const bool outerEdge = (side == 0 && tile->header->x == 2) || (side == 4 && tile->header->x == 0) ||
                                       (side == 2 && tile->header->y == 2) || (side == 6 && tile->header->y == 0);
                if (outerEdge)
                {
                    EXPECT_TRUE(across.empty()) << "an edge on the grid's outline has no partner";
                    continue;
                }
                ASSERT_EQ(1u, across.size()) << "slot " << s << " polygon " << p << " edge " << j;
                const NavPolyLink& link = across[0];
                ++borderLinks;
                EXPECT_EQ(side, link.side);
                EXPECT_EQ(0, link.bmin);
                EXPECT_EQ(255, link.bmax);
                const NavMeshTile* other = nullptr;
                const NavPolygon* partner = nullptr;
                ASSERT_EQ(kNavMeshSuccess, mesh->ResolvePolygon(link.ref, &other, &partner));
                EXPECT_EQ(tile->header->x + (side == 0 ? 1 : side == 4 ? -1 : 0), other->header->x);
                EXPECT_EQ(tile->header->y + (side == 2 ? 1 : side == 6 ? -1 : 0), other->header->y);
                // And back, through the partner's edge facing the opposite way.
                int back = 0;
                for (const NavPolyLink& l : StaticLinks(other, int(partner - other->polys)))
                    if (l.ref == (mesh->PolyRefBase(tile) | uint32_t(p)))
                    {
                        ++back;
                        EXPECT_EQ((side + 4) & 7, l.side);
                        EXPECT_EQ(kNavBorderEdge | ((side + 4) & 7), partner->neis[l.edge]);
                    }
                EXPECT_EQ(1, back);
            }
        }
    }
    // 12 shared tile borders, 2 polygon edges each, both ways.
    EXPECT_EQ(48, borderLinks);
}

TEST(NavMeshLinks, DetachingTheMiddleTileDropsItsLinksAndReattachingRestoresThem)
{
    const std::vector<uint8_t> set = WriteSet(ThreeByThree());
    MeshPtr mesh = LoadSet(set);
    const std::set<LinkRow> before = AllStaticLinks(*mesh);
    const NavMeshTile* middle = mesh->FindTile(1, 1, 0);
    const int slot = mesh->SlotIndex(middle);
    ASSERT_EQ(kNavMeshSuccess, mesh->DetachTile(mesh->TileReference(middle), nullptr, nullptr));
    for (const LinkRow& row : AllStaticLinks(*mesh))
        EXPECT_NE(slot, std::get<4>(row)) << "a link still points into the detached tile";
    EXPECT_LT(AllStaticLinks(*mesh).size(), before.size());
    ASSERT_EQ(kNavMeshSuccess, mesh->ReloadTileFromSet(set.data(), set.size(), slot));
    EXPECT_EQ(before, AllStaticLinks(*mesh));
}

TEST(NavMeshLinks, AHalfCoveredBorderEdgeGetsTruncatedPortalBytes)
{
    // Tile 0 is one quad; tile 1 two quads along z, each covering half of tile 0's +x edge.
    NavTileWriterInput grid = Grid(4.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 1, 1));
    grid.tiles.push_back(GridTile(grid, 1, 0, 1, 2));
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const NavMeshTile* left = mesh->FindTile(0, 0, 0);
    const NavMeshTile* right = mesh->FindTile(1, 0, 0);
    std::set<std::pair<int, int>> portals;
    int edge = -1;
    for (const NavPolyLink& l : StaticLinks(left, 0))
    {
        EXPECT_EQ(0, l.side);
        portals.insert(std::make_pair(int(l.bmin), int(l.bmax)));
        edge = l.edge;
    }
    // Half of the edge truncates 0.5 * 255 to 127, from whichever end the edge starts.
    EXPECT_EQ((std::set<std::pair<int, int>>{{0, 127}, {127, 255}}), portals);
    // The partner nearer the edge's first vertex has the portal starting at 0.
    for (const NavPolyLink& l : StaticLinks(left, 0))
    {
        const NavPolygon& target = right->polys[mesh->DecodePolyIndex(l.ref)];
        const float firstZ = Vertex(left, left->polys[0], edge)[2];
        float zmin = 1e9f;
        for (int k = 0; k < target.vertCount; ++k)
            zmin = std::min(zmin, Vertex(right, target, k)[2]);
        const bool nearFirst = (firstZ == 0) == (zmin == 0);
        EXPECT_EQ(nearFirst ? 0 : 127, l.bmin);
    }
    for (int p = 0; p < 2; ++p)
    {
        const std::vector<NavPolyLink> links = StaticLinks(right, p);
        int across = 0;
        for (const NavPolyLink& l : links)
            if (l.side == 4)
            {
                ++across;
                EXPECT_EQ(0, l.bmin);
                EXPECT_EQ(255, l.bmax);
            }
        EXPECT_EQ(1, across);
    }
}

// A tile of two quads with a gap between them: [0, 1] and [3, 4] along x.
NavTileWriterTile GapTile(const NavTileWriterInput& grid, int tx, int ty, float y = 0.0f)
{
    NavTileWriterTile tile;
    tile.x = tx;
    tile.y = ty;
    const float x0 = tx * grid.tileWidth, z0 = ty * grid.tileHeight;
    tile.polygons.push_back(Quad(x0, z0, x0 + 1, z0 + 4, y));
    tile.polygons.push_back(Quad(x0 + 3, z0, x0 + 4, z0 + 4, y));
    return tile;
}

class BakedConnectionInTile : public ::testing::TestWithParam<bool>
{
};

TEST_P(BakedConnectionInTile, LinksBothEndsAndMovesTheVerticesToTheLandingPoints)
{
    const bool bidirectional = GetParam();
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile tile = GapTile(grid, 0, 0);
    NavTileWriterConnection con;
    con.start = Vector3f(0.7f, 0.3f, 2.0f);
    con.end = Vector3f(3.2f, -0.2f, 2.5f);
    con.radius = 0.5f;
    con.bidirectional = bidirectional;
    tile.connections.push_back(con);
    // Starts in the gap, farther than its radius from either quad: not linked.
    NavTileWriterConnection far = con;
    far.start = Vector3f(2.0f, 0, 2.0f);
    far.end = Vector3f(2.2f, 0, 1.0f);
    tile.connections.push_back(far);
    grid.tiles.push_back(tile);
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const NavMeshTile* t = mesh->TileAtIndex(0);
    const NavMeshPolyRef base = mesh->PolyRefBase(t);
    const NavPolygon& poly = t->polys[2];
    ASSERT_EQ(kNavPolygonOffMeshConnection, poly.GetType());
    const std::vector<NavPolyLink> links = StaticLinks(t, 2);
    ASSERT_EQ(2u, links.size());
    // Pushed at the front: the end's link first.
    EXPECT_EQ(1, links[0].edge);
    EXPECT_EQ(base | 1, links[0].ref);
    EXPECT_EQ(0, links[1].edge);
    EXPECT_EQ(base | 0, links[1].ref);
    for (const NavPolyLink& l : links)
        EXPECT_EQ(0xFF, l.side);
    const float* start = Vertex(t, poly, 0);
    const float* end = Vertex(t, poly, 1);
    EXPECT_FLOAT_EQ(0.7f, start[0]);
    EXPECT_FLOAT_EQ(0.0f, start[1]) << "moved onto the surface";
    EXPECT_FLOAT_EQ(2.0f, start[2]);
    EXPECT_FLOAT_EQ(3.2f, end[0]);
    EXPECT_FLOAT_EQ(0.0f, end[1]);
    EXPECT_FLOAT_EQ(2.5f, end[2]);
    // The landing polygons' links towards the connection.
    auto backLinks = [&](int p) {
        int n = 0;
        for (const NavPolyLink& l : StaticLinks(t, p))
            if (l.ref == (base | 2))
            {
                ++n;
                EXPECT_EQ(0xFF, l.edge);
                EXPECT_EQ(0xFF, l.side);
            }
        return n;
    };
    EXPECT_EQ(1, backLinks(0));
    EXPECT_EQ(bidirectional ? 1 : 0, backLinks(1));
    EXPECT_TRUE(StaticLinks(t, 3).empty()) << "the far connection lands nowhere";
}

INSTANTIATE_TEST_SUITE_P(NavMeshLinks, BakedConnectionInTile, ::testing::Bool());

class BakedConnectionIntoNeighbour : public ::testing::TestWithParam<bool>
{
};

TEST_P(BakedConnectionIntoNeighbour, LinksWhenTheNeighbourAttachesInEitherOrder)
{
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile a = GapTile(grid, 0, 0);
    NavTileWriterConnection con;
    con.start = Vector3f(0.5f, 0, 1.0f);
    con.end = Vector3f(4.5f, 0, 1.0f);
    con.bidirectional = true;
    con.userId = 77;
    a.connections.push_back(con);
    const NavTileWriterTile b = GridTile(grid, 1, 0, 1, 1);
    AlignedBlob blobA(WriteTile(grid, a)), blobB(WriteTile(grid, b));
    MeshPtr mesh = NewMesh();
    NavGridParams params = {{0, 0, 0}, 4.0f, 4.0f, 4, 64};
    ASSERT_EQ(kNavMeshSuccess, mesh->InitGrid(params, 4));
    const bool aFirst = GetParam();
    NavMeshPolyRef refA = 0, refB = 0;
    if (aFirst)
    {
        ASSERT_EQ(kNavMeshSuccess, mesh->AttachTile(blobA.Data(), blobA.Size(), 0, 0, &refA));
        // Until the neighbour comes, only the start is linked.
        EXPECT_EQ(1u, StaticLinks(mesh->ResolveTile(refA), 2).size());
        ASSERT_EQ(kNavMeshSuccess, mesh->AttachTile(blobB.Data(), blobB.Size(), 0, 0, &refB));
    }
    else
    {
        ASSERT_EQ(kNavMeshSuccess, mesh->AttachTile(blobB.Data(), blobB.Size(), 0, 0, &refB));
        ASSERT_EQ(kNavMeshSuccess, mesh->AttachTile(blobA.Data(), blobA.Size(), 0, 0, &refA));
    }
    const NavMeshTile* ta = mesh->ResolveTile(refA);
    const NavMeshTile* tb = mesh->ResolveTile(refB);
    EXPECT_EQ(0, ta->offMeshCons[0].side) << "the writer classifies the end towards +x";
    const std::vector<NavPolyLink> links = StaticLinks(ta, 2);
    ASSERT_EQ(2u, links.size());
    const NavPolyLink& endLink = links[0].edge == 1 ? links[0] : links[1];
    EXPECT_EQ(1, endLink.edge);
    EXPECT_EQ(0, endLink.side);
    EXPECT_EQ(refB | 0, endLink.ref);
    EXPECT_FLOAT_EQ(4.5f, Vertex(ta, ta->polys[2], 1)[0]);
    // The way back, held by the neighbour's landing polygon.
    int back = 0;
    for (const NavPolyLink& l : StaticLinks(tb, 0))
        if (l.ref == (refA | 2))
        {
            ++back;
            EXPECT_EQ(0xFF, l.edge);
            EXPECT_EQ(4, l.side);
        }
    EXPECT_EQ(1, back);
    // Detaching the neighbour drops the end's link.
    ASSERT_EQ(kNavMeshSuccess, mesh->DetachTile(refB, nullptr, nullptr));
    EXPECT_EQ(1u, StaticLinks(ta, 2).size());
}

INSTANTIATE_TEST_SUITE_P(NavMeshLinks, BakedConnectionIntoNeighbour, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "StartTileFirst" : "EndTileFirst"; });

TEST(NavMeshLinks, ATwoLayerCellLinksOnlyItsSameCellConnections)
{
    NavTileWriterInput grid = Grid(4.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 1, 1, 0.0f, 0));
    NavTileWriterTile& ground = grid.tiles.back();
    ground.boundsTree = false;  // heights filter exactly
    NavTileWriterConnection up;
    up.start = Vector3f(1, 0, 1);
    up.end = Vector3f(2, 3, 2);  // over this cell, on the upper layer
    up.bidirectional = true;
    ground.connections.push_back(up);
    NavTileWriterConnection away = up;
    away.end = Vector3f(-1, 3, 5);  // towards -x +z (side 3)
    ground.connections.push_back(away);
    grid.tiles.push_back(GridTile(grid, 0, 0, 1, 1, 3.0f, 1));
    grid.tiles.back().boundsTree = false;
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const NavMeshTile* lower = mesh->FindTile(0, 0, 0);
    const NavMeshTile* upper = mesh->FindTile(0, 0, 1);
    ASSERT_EQ(0xFF, lower->offMeshCons[0].side);
    ASSERT_EQ(3, lower->offMeshCons[1].side);
    const uint32_t upperSlot = uint32_t(mesh->SlotIndex(upper));
    auto linksIntoUpper = [&](int p) {
        int n = 0;
        for (const NavPolyLink& l : StaticLinks(lower, p))
            if (mesh->DecodeTileIndex(l.ref) == upperSlot)
            {
                ++n;
                EXPECT_EQ(1, l.edge);
                EXPECT_EQ(0xFF, l.side);
            }
        return n;
    };
    EXPECT_EQ(1, linksIntoUpper(1)) << "the connection that stays in the cell reaches the upper layer";
    EXPECT_EQ(0, linksIntoUpper(2)) << "the one leaving towards -x +z does not";
    int back = 0;
    for (const NavPolyLink& l : StaticLinks(upper, 0))
        back += l.ref == (mesh->PolyRefBase(lower) | 1) ? 1 : 0;
    EXPECT_EQ(1, back);
    // Detaching the upper layer drops the link between the layers too.
    ASSERT_EQ(kNavMeshSuccess, mesh->DetachTile(mesh->TileReference(upper), nullptr, nullptr));
    EXPECT_EQ(0, linksIntoUpper(1));
}
}
