// Tile sets and tiles as the mesh reads them: the statuses of wrong identifiers, empty sets and
// placeholder entries, the reference widths, the slot and salt rules, the damaged blobs refused
// before use, internal links in edge order, border codes and tiles without a bounds tree.

#include "Runtime/Navigation/Tests/NavTestSupport.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

using namespace navtest;

namespace
{
const NavMeshStatus kInvalid = kNavMeshFailure | kNavMeshInvalidParam;

// Two tiles side by side, 2 x 2 quads each.
NavTileWriterInput TwoTiles()
{
    NavTileWriterInput grid = Grid(4.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 2, 2));
    grid.tiles.push_back(GridTile(grid, 1, 0, 2, 2));
    return grid;
}

StoredBytes SetHeader(int32_t count, int32_t maxTiles, int32_t maxPolys)
{
    StoredBytes set;
    set.U32(kNavTileSetMagic).U32(kNavTileSetVersion).I32(count);
    set.F32(0).F32(0).F32(0).F32(4.0f).F32(4.0f).I32(maxTiles).I32(maxPolys);
    return set;
}

struct IdentifierCase
{
    const char* name;
    size_t offset;
    NavMeshStatus expected;
};

class TileSetIdentifiers : public ::testing::TestWithParam<IdentifierCase>
{
};

TEST_P(TileSetIdentifiers, AWrongIdentifierGivesItsStatus)
{
    std::vector<uint8_t> set = WriteSet(TwoTiles());
    PutU32(set, GetParam().offset, 0x12345678u);
    NavMeshStatus status = 0;
    MeshPtr mesh = LoadSet(set, &status);
    EXPECT_EQ(GetParam().expected, status) << GetParam().name;
    EXPECT_EQ(0, mesh->GetTileCount());
}

// The first entry's tile data starts at 40 + 8.
INSTANTIATE_TEST_SUITE_P(NavMeshFormat, TileSetIdentifiers,
                         ::testing::Values(IdentifierCase{"SetMagic", 0, 0x80000001u},
                                           IdentifierCase{"SetVersion", 4, 0x80000002u},
                                           IdentifierCase{"TileMagic", 48, 0x80000001u},
                                           IdentifierCase{"TileVersion", 52, 0x80000002u}),
                         [](const ::testing::TestParamInfo<IdentifierCase>& info) { return info.param.name; });

TEST(NavMeshFormat, ASetOfNoTilesIsAnEmptyMeshEveryOperationTreatsAsEmpty)
{
    const std::vector<uint8_t> set = SetHeader(0, 1, 1).data;
    MeshPtr mesh = LoadSet(set);
    EXPECT_EQ(0, mesh->GetTileCount());
    const float centre[3] = {1, 0, 1}, extents[3] = {100, 100, 100};
    CollectVisitor visitor;
    EXPECT_EQ(kNavMeshSuccess, mesh->CollectPolygonsInBox(centre, extents, visitor));
    EXPECT_TRUE(visitor.refs.empty());
    EXPECT_EQ(nullptr, mesh->FindTile(0, 0, 0));
    EXPECT_EQ(nullptr, mesh->TileAtIndex(0));
    EXPECT_EQ(nullptr, mesh->ResolveTile(1u << 31));
    EXPECT_FALSE(mesh->IsPolygonReferenceValid(1u << 31));
    EXPECT_EQ(kInvalid, mesh->DetachTile(1u << 31, nullptr, nullptr));
    EXPECT_EQ(0u, AddRuntimeOffMeshConnection(mesh.get(), Vector3f(1, 0, 1), Vector3f(2, 0, 2), 0, 1, 0));
    EXPECT_EQ(kNavMeshFailure, mesh->ReloadTileFromSet(set.data(), set.size(), 0));
    ResetRuntimeOffMeshConnections(mesh.get());
    std::vector<uint8_t> tile = WriteTile(TwoTiles(), TwoTiles().tiles[0]);
    AlignedBlob blob(tile);
    EXPECT_EQ(kInvalid, mesh->AttachTile(blob.Data(), blob.Size(), 0, 0, nullptr));
}

TEST(NavMeshFormat, PlaceholderEntriesAreSkippedAndSteppedOver)
{
    const NavTileWriterInput grid = TwoTiles();
    const std::vector<uint8_t> a = WriteTile(grid, grid.tiles[0]);
    const std::vector<uint8_t> b = WriteTile(grid, grid.tiles[1]);
    // Three slots, 2 tile bits, 9 polygon bits: slot 2's reference with salt 1.
    const uint32_t slot2 = (1u << 11) | (2u << 9);
    StoredBytes set = SetHeader(3, 3, 300);
    set.U32(0).I32(int32_t(a.size())).Raw(a);  // reference 0, data present
    set.U32(slot2).I32(0);                     // size 0
    set.U32(slot2).I32(int32_t(b.size())).Raw(b);
    MeshPtr mesh = LoadSet(set.data);
    ASSERT_EQ(1, mesh->GetTileCount());
    EXPECT_EQ(nullptr, mesh->FindTile(0, 0, 0));
    const NavMeshTile* tile = mesh->FindTile(1, 0, 0);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(2, mesh->SlotIndex(tile));
    EXPECT_EQ(slot2, mesh->TileReference(tile));
}

struct BitsCase
{
    const char* name;
    int maxTiles, maxPolys, slots;
    NavMeshStatus status;
    uint32_t tileBits, polyBits, saltBits;
};

class GridBits : public ::testing::TestWithParam<BitsCase>
{
};

TEST_P(GridBits, ReferenceFieldsShareTheWord)
{
    const BitsCase& c = GetParam();
    NavGridParams params = {{0, 0, 0}, 4.0f, 4.0f, c.maxTiles, c.maxPolys};
    MeshPtr mesh = NewMesh();
    EXPECT_EQ(c.status, mesh->InitGrid(params, c.slots)) << c.name;
    if (c.status != kNavMeshSuccess)
    {
        EXPECT_EQ(0, mesh->GetMaxTiles()) << "a refused grid leaves the mesh unsized";
        return;
    }
    EXPECT_EQ(c.tileBits, mesh->GetTileBits());
    EXPECT_EQ(c.polyBits, mesh->GetPolyBits());
    EXPECT_EQ(c.saltBits, mesh->GetSaltBits());
    // Each field decodes back from a reference made of all of them.
    const uint32_t salt = (1u << c.saltBits) - 1, tile = c.tileBits ? (1u << c.tileBits) - 1 : 0,
                   poly = c.polyBits ? (1u << c.polyBits) - 2 : 0;
    const NavMeshPolyRef ref = mesh->EncodePolyRef(salt, tile, poly);
    EXPECT_EQ(salt, mesh->DecodeSalt(ref));
    EXPECT_EQ(tile, mesh->DecodeTileIndex(ref));
    EXPECT_EQ(poly, mesh->DecodePolyIndex(ref));
}

INSTANTIATE_TEST_SUITE_P(NavMeshFormat, GridBits,
                         ::testing::Values(BitsCase{"OneTileOnePolygon", 1, 1, 1, kNavMeshSuccess, 0, 0, 31},
                                           BitsCase{"Typical", 64, 1000, 64, kNavMeshSuccess, 6, 10, 16},
                                           BitsCase{"NineSaltBits", 1024, 8192, 4, kInvalid, 0, 0, 0},
                                           BitsCase{"WiderThan32Bits", 65536, 131072, 4, kInvalid, 0, 0, 0},
                                           BitsCase{"MoreSlotsThanTileIndices", 2, 16, 3, kInvalid, 0, 0, 0},
                                           BitsCase{"NoSlots", 4, 16, 0, kInvalid, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<BitsCase>& info) { return info.param.name; });

TEST(NavMeshFormat, ZeroOrNonFiniteTileSizesAreRefused)
{
    for (float size : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        NavGridParams params = {{0, 0, 0}, size, 4.0f, 4, 16};
        MeshPtr mesh = NewMesh();
        EXPECT_EQ(kInvalid, mesh->InitGrid(params, 4)) << size;
    }
}

TEST(NavMeshFormat, ASecondTileAtTheSameCellAndLayerChangesNothing)
{
    const NavTileWriterInput grid = TwoTiles();
    MeshPtr mesh = NewMesh();
    NavGridParams params = {{0, 0, 0}, 4.0f, 4.0f, 4, 64};
    ASSERT_EQ(kNavMeshSuccess, mesh->InitGrid(params, 4));
    AlignedBlob first(WriteTile(grid, grid.tiles[0]));
    ASSERT_EQ(kNavMeshSuccess, mesh->AttachTile(first.Data(), first.Size(), 0, 0, nullptr));
    NavTileWriterTile again = GridTile(grid, 0, 0, 1, 1);
    AlignedBlob blob(WriteTile(grid, again));
    NavMeshPolyRef result = 0x1234;
    EXPECT_EQ(kNavMeshFailure, mesh->AttachTile(blob.Data(), blob.Size(), 0, 0, &result));
    EXPECT_EQ(0x1234u, result);
    EXPECT_EQ(1, mesh->GetTileCount());
    EXPECT_EQ(4, mesh->FindTile(0, 0, 0)->header->polyCount) << "the tile in place is the original";
    // The refused attach took no slot: the next tile goes to slot 1; another layer of the cell is welcome.
    again.layer = 1;
    AlignedBlob layer(WriteTile(grid, again));
    ASSERT_EQ(kNavMeshSuccess, mesh->AttachTile(layer.Data(), layer.Size(), 0, 0, &result));
    EXPECT_EQ(1u, mesh->DecodeTileIndex(result));
    EXPECT_EQ(2, mesh->GetTileCount());
}

TEST(NavMeshFormat, ReloadingASlotGivesANewReferenceAndInvalidatesTheOldOnes)
{
    const std::vector<uint8_t> set = WriteSet(TwoTiles());
    MeshPtr mesh = LoadSet(set);
    const NavMeshTile* tile = mesh->TileAtIndex(1);
    const NavMeshPolyRef oldTile = mesh->TileReference(tile);
    const NavMeshPolyRef oldPoly = oldTile | 3;
    ASSERT_TRUE(mesh->IsPolygonReferenceValid(oldPoly));
    EXPECT_EQ(kNavMeshSuccess, mesh->ReloadTileFromSet(set.data(), set.size(), 1));
    EXPECT_EQ(tile, mesh->TileAtIndex(1));
    const NavMeshPolyRef newTile = mesh->TileReference(tile);
    EXPECT_NE(oldTile, newTile);
    EXPECT_EQ(mesh->DecodeTileIndex(oldTile), mesh->DecodeTileIndex(newTile));
    EXPECT_EQ(mesh->DecodeSalt(oldTile) + 1, mesh->DecodeSalt(newTile));
    EXPECT_FALSE(mesh->IsPolygonReferenceValid(oldPoly));
    EXPECT_TRUE(mesh->IsPolygonReferenceValid(newTile | 3));
    EXPECT_EQ(2, mesh->GetTileCount());
    // The border with tile 0 is linked again.
    const NavMeshTile* left = mesh->TileAtIndex(0);
    int towardsReloaded = 0;
    for (int p = 0; p < left->header->polyCount; ++p)
        for (const NavPolyLink& link : StaticLinks(left, p))
            towardsReloaded += mesh->DecodeTileIndex(link.ref) == 1 ? 1 : 0;
    EXPECT_EQ(2, towardsReloaded);
    EXPECT_EQ(kNavMeshFailure, mesh->ReloadTileFromSet(set.data(), set.size(), 2));
    EXPECT_EQ(kNavMeshFailure, mesh->ReloadTileFromSet(set.data(), set.size(), -1));
}

TEST(NavMeshFormat, ADamagedReloadLeavesTheSlotsTileInPlace)
{
    std::vector<uint8_t> set = WriteSet(TwoTiles());
    MeshPtr mesh = LoadSet(set);
    const NavMeshPolyRef before = mesh->TileReference(mesh->TileAtIndex(0));
    PutU32(set, 48 + 24, 0x7FFFFFFF);  // tile 0's polygon count
    EXPECT_EQ(kInvalid, mesh->ReloadTileFromSet(set.data(), set.size(), 0));
    EXPECT_EQ(before, mesh->TileReference(mesh->TileAtIndex(0)));
    EXPECT_TRUE(mesh->IsPolygonReferenceValid(before | 1));
}

TEST(NavMeshFormat, ASaltThatWouldWrapToZeroBecomesOne)
{
    NavTileWriterInput grid = Grid(4.0f, 1, 1);
    grid.tiles.push_back(GridTile(grid, 0, 0, 1, 1));
    MeshPtr mesh = NewMesh();
    NavGridParams params = {{0, 0, 0}, 4.0f, 4.0f, 1, 1};
    ASSERT_EQ(kNavMeshSuccess, mesh->InitGrid(params, 1));
    ASSERT_EQ(31u, mesh->GetSaltBits());
    AlignedBlob blob(WriteTile(grid, grid.tiles[0]));
    NavMeshPolyRef ref = 0;
    ASSERT_EQ(kNavMeshSuccess, mesh->AttachTile(blob.Data(), blob.Size(), 0, 0x7FFFFFFFu, &ref));
    EXPECT_EQ(0x7FFFFFFFu, ref) << "a wanted salt is taken as given";
    uint8_t* data = nullptr;
    int size = 0;
    ASSERT_EQ(kNavMeshSuccess, mesh->DetachTile(ref, &data, &size));
    EXPECT_EQ(blob.Data(), data) << "a blob the mesh does not own is handed back";
    EXPECT_EQ(blob.Size(), size);
    EXPECT_EQ(1u, mesh->TileAtIndex(0)->salt);
    EXPECT_EQ(kInvalid, mesh->DetachTile(ref, nullptr, nullptr)) << "the old reference no longer names the slot";
    EXPECT_EQ(kInvalid, mesh->AttachTile(blob.Data(), blob.Size(), 0, 0x80000000u, nullptr)) << "a wanted salt of 0";
}

TEST(NavMeshFormat, AQueryBoxInACellWithoutTilesVisitsNothing)
{
    MeshPtr mesh = LoadSet(WriteSet(TwoTiles()));
    const float centre[3] = {2, 0, 10}, extents[3] = {1, 1, 1};
    CollectVisitor visitor;
    EXPECT_EQ(kNavMeshSuccess, mesh->CollectPolygonsInBox(centre, extents, visitor));
    EXPECT_TRUE(visitor.refs.empty());
    const float bad[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    EXPECT_EQ(kInvalid, mesh->CollectPolygonsInBox(bad, extents, visitor));
}

TEST(NavMeshFormat, AHugeQueryBoxVisitsTheOccupiedCellsRowByRow)
{
    NavTileWriterInput grid = Grid(4.0f);
    grid.tiles.push_back(GridTile(grid, 5, 0, 1, 1));
    grid.tiles.push_back(GridTile(grid, -3, 0, 1, 1));
    grid.tiles.push_back(GridTile(grid, 0, -7, 1, 1));
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const float centre[3] = {0, 0, 0}, extents[3] = {1e30f, 1e30f, 1e30f};
    CollectVisitor visitor;
    EXPECT_EQ(kNavMeshSuccess, mesh->CollectPolygonsInBox(centre, extents, visitor));
    ASSERT_EQ(3u, visitor.refs.size());
    EXPECT_EQ(mesh->TileReference(mesh->FindTile(0, -7, 0)), visitor.refs[0]);
    EXPECT_EQ(mesh->TileReference(mesh->FindTile(-3, 0, 0)), visitor.refs[1]);
    EXPECT_EQ(mesh->TileReference(mesh->FindTile(5, 0, 0)), visitor.refs[2]);
}

TEST(NavMeshFormat, APolygonWithFiveInternalEdgesLinksInEdgeOrder)
{
    // A pentagon round (5, 5) with a triangle on each edge.
    NavTileWriterInput grid = Grid(10.0f);
    NavTileWriterTile tile;
    std::vector<Vector3f> pentagon;
    for (int k = 0; k < 5; ++k)
    {
        const float a = -2.0f * 3.14159265f * k / 5;
        pentagon.push_back(Vector3f(5 + 2 * std::cos(a), 0, 5 + 2 * std::sin(a)));
    }
    NavTileWriterPolygon centre;
    centre.vertices = pentagon;
    tile.polygons.push_back(centre);
    for (int k = 0; k < 5; ++k)
    {
        const Vector3f& a = pentagon[size_t(k)];
        const Vector3f& b = pentagon[size_t((k + 1) % 5)];
        const Vector3f out = Vector3f(5, 0, 5) + ((a + b) * 0.5f - Vector3f(5, 0, 5)) * 2.0f;
        NavTileWriterPolygon side;
        side.vertices = {b, a, out};
        tile.polygons.push_back(side);
    }
    grid.tiles.push_back(tile);
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const NavMeshTile* t = mesh->TileAtIndex(0);
    const NavPolygon& poly = t->polys[0];
    ASSERT_EQ(5, poly.vertCount);
    const std::vector<NavPolyLink> links = StaticLinks(t, 0);
    ASSERT_EQ(5u, links.size());
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ(j, links[size_t(j)].edge);
        EXPECT_EQ(0xFF, links[size_t(j)].side);
        // The target holds the edge's two vertices.
        const NavPolygon& other = t->polys[mesh->DecodePolyIndex(links[size_t(j)].ref)];
        int shared = 0;
        for (int k = 0; k < other.vertCount; ++k)
            shared += other.verts[k] == poly.verts[j] || other.verts[k] == poly.verts[(j + 1) % 5] ? 1 : 0;
        EXPECT_EQ(2, shared) << "edge " << j;
    }
}

TEST(NavMeshFormat, BorderCodesNameTheDirectionTheEdgeFaces)
{
    NavTileWriterInput grid = Grid(4.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 1, 1));
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const NavMeshTile* t = mesh->TileAtIndex(0);
    const NavPolygon& poly = t->polys[0];
    int seen = 0;
    for (int j = 0; j < 4; ++j)
    {
        const float* a = Vertex(t, poly, j);
        const float* b = Vertex(t, poly, (j + 1) % 4);
        ASSERT_TRUE(poly.neis[j] & kNavBorderEdge);
        switch (poly.neis[j])
        {
            case 0x8004: EXPECT_TRUE(a[0] == 0 && b[0] == 0) << "0x8004 faces -x"; break;
            case 0x8000: EXPECT_TRUE(a[0] == 4 && b[0] == 4); break;
            case 0x8002: EXPECT_TRUE(a[2] == 4 && b[2] == 4); break;
            case 0x8006: EXPECT_TRUE(a[2] == 0 && b[2] == 0); break;
            default: ADD_FAILURE() << "code " << poly.neis[j];
        }
        seen |= 1 << (poly.neis[j] & 7);
    }
    EXPECT_EQ(0x55, seen);
}

TEST(NavMeshFormat, ATileWithoutBoundsTreeTestsEveryPolygon)
{
    NavTileWriterInput grid = Grid(8.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 4, 4));
    grid.tiles.push_back(GridTile(grid, 1, 0, 4, 4));
    grid.tiles[1].boundsTree = false;
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const NavMeshTile* withTree = mesh->FindTile(0, 0, 0);
    const NavMeshTile* without = mesh->FindTile(1, 0, 0);
    ASSERT_NE(nullptr, withTree->bvTree);
    EXPECT_EQ(nullptr, without->bvTree);
    EXPECT_EQ(0, without->header->bvNodeCount);
    // The same box relative to each tile finds the same polygons.
    for (float x : {0.5f, 3.0f, 6.1f})
    {
        const float extents[3] = {1.2f, 0.5f, 0.9f};
        const float a[3] = {x, 0, 3.9f}, b[3] = {x + 8, 0, 3.9f};
        CollectVisitor va, vb;
        mesh->CollectPolygonsInTileBox(withTree, a, extents, va);
        mesh->CollectPolygonsInTileBox(without, b, extents, vb);
        ASSERT_EQ(va.refs.size(), vb.refs.size()) << x;
        EXPECT_FALSE(vb.refs.empty());
        std::vector<uint32_t> ia, ib;
        for (NavMeshPolyRef r : va.refs)
            ia.push_back(mesh->DecodePolyIndex(r));
        for (NavMeshPolyRef r : vb.refs)
            ib.push_back(mesh->DecodePolyIndex(r));
        std::sort(ia.begin(), ia.end());
        std::sort(ib.begin(), ib.end());
        EXPECT_EQ(ia, ib) << x;
    }
}

// A damaged field of a valid tile, patched at an offset within a section.
struct DamageCase
{
    const char* name;
    int section;  // 0 header, 1 vertices, 2 polygons, 3 detail meshes, 4 detail triangles, 5 tree, 6 off-mesh
    size_t offset;
    uint32_t value;
    int width;
};

class TileValidation : public ::testing::TestWithParam<DamageCase>
{
};

NavTileWriterInput DetailedTile()
{
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile tile = GridTile(grid, 0, 0, 2, 2);
    for (NavTileWriterPolygon& poly : tile.polygons)
    {
        Vector3f c(0, 0.1f, 0);
        for (const Vector3f& v : poly.vertices)
            c += Vector3f(v.x, 0, v.z) * 0.25f;
        for (size_t k = 0; k < 4; ++k)
        {
            poly.detailTriangles.push_back(poly.vertices[k]);
            poly.detailTriangles.push_back(poly.vertices[(k + 1) % 4]);
            poly.detailTriangles.push_back(c);
        }
    }
    NavTileWriterConnection con;
    con.start = Vector3f(0.5f, 0, 0.5f);
    con.end = Vector3f(3.5f, 0, 3.5f);
    tile.connections.push_back(con);
    grid.tiles.push_back(tile);
    return grid;
}

TEST_P(TileValidation, ADamagedTileIsRefusedAndNothingAttached)
{
    const DamageCase& c = GetParam();
    const NavTileWriterInput grid = DetailedTile();
    std::vector<uint8_t> bytes = WriteTile(grid, grid.tiles[0]);
    ASSERT_EQ(kNavMeshSuccess, ValidateNavTileData(AlignedBlob(bytes).Data(), bytes.size()));
    NavTileHeader header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    const NavTileSectionOffsets s = NavTileSections(header);
    const uint64_t starts[7] = {0, s.verts, s.polys, s.detailMeshes, s.detailTris, s.bvTree, s.offMeshCons};
    const size_t at = size_t(starts[c.section]) + c.offset;
    ASSERT_LE(at + size_t(c.width), bytes.size());
    for (int i = 0; i < c.width; ++i)
        bytes[at + size_t(i)] = uint8_t(c.value >> (8 * i));
    AlignedBlob blob(bytes);
    EXPECT_EQ(kInvalid, ValidateNavTileData(blob.Data(), bytes.size())) << c.name;
    MeshPtr mesh = NewMesh();
    NavGridParams params = {{0, 0, 0}, 4.0f, 4.0f, 4, 64};
    ASSERT_EQ(kNavMeshSuccess, mesh->InitGrid(params, 4));
    EXPECT_EQ(kInvalid, mesh->AttachTile(blob.Data(), blob.Size(), 0, 0, nullptr)) << c.name;
    EXPECT_EQ(0, mesh->GetTileCount());
    EXPECT_EQ(nullptr, mesh->FindTile(0, 0, 0));
}

// Polygon k lies at 36 k: vertices at +4, neighbour codes at +16, vertex count at +32, area at +33.
INSTANTIATE_TEST_SUITE_P(
    NavMeshFormat, TileValidation,
    ::testing::Values(DamageCase{"PolygonCountBeyondTheBlob", 0, 24, 0x7FFFFFFF, 4},
                      DamageCase{"NegativeVertexCount", 0, 28, 0xFFFFFFFF, 4},
                      DamageCase{"LinkCountOfTheBlobSize", 0, 32, 100000, 4},
                      DamageCase{"OffMeshBasePastThePolygons", 0, 56, 5, 4},
                      DamageCase{"NonFiniteClimb", 0, 72, 0x7FC00000, 4},
                      DamageCase{"NonFiniteVertex", 1, 4, 0x7F800000, 4},
                      DamageCase{"VertexIndexOutOfRange", 2, 4, 0xFFFF, 2},
                      DamageCase{"NeighbourPastThePolygons", 2, 16, 0x0100, 2},
                      DamageCase{"NeighbourIsTheOffMeshPolygon", 2, 16, 5, 2},
                      DamageCase{"BorderDirection8", 2, 18, 0x8008, 2},
                      DamageCase{"BorderCodeMiddleBits", 2, 18, 0x8104, 2},
                      DamageCase{"VertexCountZero", 2, 32, 0, 1},
                      DamageCase{"VertexCountSeven", 2, 32, 7, 1},
                      DamageCase{"VertexCount255", 2, 32, 255, 1},
                      DamageCase{"Area32", 2, 33, 32, 1},
                      DamageCase{"Area63", 2, 33, 63, 1},
                      DamageCase{"GroundPolygonMarkedOffMesh", 2, 33, 0x40, 1},
                      DamageCase{"OffMeshPolygonWithThreeVertices", 2, 4 * 36 + 32, 3, 1},
                      DamageCase{"DetailVerticesPastTheSection", 3, 0, 1000, 4},
                      DamageCase{"DetailTrianglesPastTheSection", 3, 4, 0x10000, 4},
                      DamageCase{"DetailIndexOutOfRange", 4, 2, 9, 2},
                      DamageCase{"TreeLeafPastThePolygons", 5, 12, 5, 4},
                      DamageCase{"TreeLeafNamesTheOffMeshPolygon", 5, 12, 4, 4},
                      DamageCase{"TreeEscapePastTheEnd", 5, 12, 0xFFFFFF00, 4},
                      DamageCase{"TreeEscapeMinimum", 5, 12, 0x80000000, 4},
                      DamageCase{"OffMeshRecordNamesAGroundPolygon", 6, 32, 1, 2},
                      DamageCase{"OffMeshSide9", 6, 35, 9, 1},
                      DamageCase{"OffMeshNegativeRadius", 6, 24, 0xBF800000, 4}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(NavMeshFormat, MisalignedShortAndOverfullTilesAreRefused)
{
    const NavTileWriterInput grid = DetailedTile();
    const std::vector<uint8_t> bytes = WriteTile(grid, grid.tiles[0]);
    std::vector<uint8_t> padded(bytes.size() + 4);
    AlignedBlob blob(padded);
    std::memcpy(blob.Data() + 2, bytes.data(), bytes.size());
    EXPECT_EQ(kInvalid, ValidateNavTileData(blob.Data() + 2, bytes.size())) << "misaligned";
    AlignedBlob exact(bytes);
    EXPECT_EQ(kInvalid, ValidateNavTileData(exact.Data(), bytes.size() - 1)) << "one byte short";
    EXPECT_EQ(kInvalid, ValidateNavTileData(exact.Data(), 7));
    EXPECT_EQ(kInvalid, ValidateNavTileData(nullptr, 104));
    // More polygons than the mesh's polygon field addresses.
    MeshPtr mesh = NewMesh();
    NavGridParams params = {{0, 0, 0}, 4.0f, 4.0f, 4, 4};
    ASSERT_EQ(kNavMeshSuccess, mesh->InitGrid(params, 4));
    EXPECT_EQ(kInvalid, mesh->AttachTile(exact.Data(), exact.Size(), 0, 0, nullptr)) << "5 polygons, 2 polygon bits";
}

TEST(NavMeshFormat, DestroyingNullDoesNothingAndOwnedBlobsAreFreed)
{
    DestroyTiledNavMesh(nullptr);
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemNavigation);
    {
        const std::vector<uint8_t> set = WriteSet(TwoTiles());
        MeshPtr mesh = LoadSet(set);
        ASSERT_NE(nullptr, mesh);
        const NavTileWriterInput grid = TwoTiles();
        NavTileWriterTile extra = GridTile(grid, 2, 0, 1, 1);
        AlignedBlob blob(WriteTile(grid, extra));
        EXPECT_EQ(kNavMeshFailure | kNavMeshOutOfMemory, mesh->AttachTile(blob.Data(), blob.Size(), kNavTileFreeData, 0, nullptr))
            << "both slots are taken";
        EXPECT_NE(0u, AddRuntimeOffMeshConnection(mesh.get(), Vector3f(1, 0, 1), Vector3f(6, 0, 1), 7, 1, 2));
    }
    EXPECT_EQ(before, GetMemoryManager().GetLiveAllocationCount(kMemNavigation));
    GetMemoryManager().SetLiveAllocationCounting(false);
}
}
