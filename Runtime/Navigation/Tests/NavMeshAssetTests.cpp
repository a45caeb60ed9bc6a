// The nav-mesh asset: building its run-time objects from written tile sets (and refusing damaged
// ones), its height query, its stored form, and the questions it answers.

#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cmath>
#include <limits>
#include <list>

using namespace navmodule;
using namespace navtest;

namespace
{
NavTileWriterInput Grid3x3()
{
    NavTileWriterInput grid = Grid(4.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            grid.tiles.push_back(GridTile(grid, x, y, 2, 2));
    return grid;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    PutU32(bytes, at, value);
    return bytes;
}

enum Expect
{
    kNoObjects,
    kFailed,
    kExtentsOne,
    kHeightQuery
};

struct AssetCreateCase
{
    const char* name;
    std::vector<uint8_t> (*blob)();
    Expect expect;
};

std::vector<uint8_t> EmptyBlob() { return {}; }
std::vector<uint8_t> NoTiles()
{
    StoredBytes b;
    NavTileSetHeader header = {};
    header.magic = kNavTileSetMagic;
    header.version = kNavTileSetVersion;
    header.params.tileWidth = header.params.tileHeight = 1.0f;
    header.params.maxTiles = 1;
    header.params.maxPolys = 1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&header);
    b.Raw(std::vector<uint8_t>(p, p + sizeof header));
    return b.data;
}
std::vector<uint8_t> BadMagic() { return Patched(WriteSet(Grid3x3()), 0, 0x12345678u); }
std::vector<uint8_t> BadVersion() { return Patched(WriteSet(Grid3x3()), 4, 99u); }
// Entry 0's reference cleared: slot 0 stays empty, tile 1 takes slot 1.
std::vector<uint8_t> FirstSlotEmpty()
{
    NavTileWriterInput grid = Grid(4.0f, 2);
    grid.tiles.push_back(GridTile(grid, 0, 0, 1, 1));
    grid.tiles.push_back(GridTile(grid, 1, 0, 1, 1));
    return Patched(WriteSet(grid), sizeof(NavTileSetHeader), 0u);
}
// Quads without detail triangles: the writer sets tile flag bit 0.
std::vector<uint8_t> FanTiles() { return WriteSet(Grid3x3()); }

class NavMeshCreate : public ::testing::TestWithParam<AssetCreateCase>
{
};

TEST_P(NavMeshCreate, BuildsOrRefusesTheRuntimeObjects)
{
    const AssetCreateCase& c = GetParam();
    LogRecorder log;
    Owned<NavMesh> asset(NewAsset(c.blob()));
    EXPECT_EQ(c.expect == kFailed ? 1u : 0u, log.CountExact("Creating NavMesh failed")) << c.name;
    if (c.expect != kFailed)
        EXPECT_TRUE(log.Empty()) << c.name << ": " << log.Text();
    const bool built = c.expect == kExtentsOne || c.expect == kHeightQuery;
    EXPECT_EQ(built, asset->GetTiledNavMesh() != nullptr) << c.name;
    EXPECT_EQ(built, asset->GetQuery() != nullptr) << c.name;
    EXPECT_EQ(c.expect == kHeightQuery, asset->GetHeightMeshQuery() != nullptr) << c.name;
    if (c.expect == kExtentsOne)
    {
        EXPECT_EQ(1.0f, asset->GetQueryExtents().x);
        EXPECT_EQ(1.0f, asset->GetQueryExtents().y);
        EXPECT_EQ(1.0f, asset->GetQueryExtents().z);
    }
    if (c.expect == kHeightQuery)
    {
        // Walkable radius, height, radius; offset 1.05 x climb.
        EXPECT_EQ(0.5f, asset->GetQueryExtents().x);
        EXPECT_EQ(2.0f, asset->GetQueryExtents().y);
        EXPECT_FLOAT_EQ(0.5f * 1.05f, asset->GetHeightMeshQuery()->GetVerticalOffset());
        EXPECT_EQ(asset->GetHeightMeshQuery(), asset->GetQuery()->GetHeightQuery());
    }
    if (!built)
    {
        // Every question answers nothing found.
        NavMeshPath path;
        NavMeshHit hit;
        const NavMeshQueryFilter filter = AllFilter();
        EXPECT_EQ(0, asset->CalculatePolygonPath(path, Vector3f(1, 0, 1), Vector3f(5, 0, 5), filter));
        EXPECT_EQ(NavMeshPath::kInvalid, path.status);
        EXPECT_FALSE(asset->SamplePosition(hit, Vector3f(1, 0, 1), filter, 10.0f));
        EXPECT_TRUE(std::isinf(hit.distance));
        EXPECT_FALSE(asset->Raycast(hit, Vector3f(1, 0, 1), Vector3f(5, 0, 5), filter));
        EXPECT_FALSE(asset->FindClosestEdge(hit, Vector3f(1, 0, 1), filter));
        Vector3f corners[4];
        EXPECT_EQ(0, asset->CalculatePathCorners(corners, 4, path));
        DynamicArray<int32_t> areas(kMemDynamicArray), indices(kMemDynamicArray);
        DynamicArray<Vector3f> vertices(kMemDynamicArray);
        asset->Triangulate(areas, indices, vertices);
        EXPECT_TRUE(indices.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NavMeshCreate,
                         ::testing::Values(AssetCreateCase{"empty data", &EmptyBlob, kNoObjects},
                                           AssetCreateCase{"no tiles", &NoTiles, kNoObjects},
                                           AssetCreateCase{"bad magic", &BadMagic, kFailed},
                                           AssetCreateCase{"bad version", &BadVersion, kFailed},
                                           AssetCreateCase{"first slot empty", &FirstSlotEmpty, kExtentsOne},
                                           AssetCreateCase{"fan tiles", &FanTiles, kHeightQuery}));

// One 4 x 4 quad at y 0 with its own detail triangles (tile flag bit 0 clear).
NavTileWriterInput DetailQuad()
{
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile tile;
    NavTileWriterPolygon quad = Quad(0, 0, 4, 4);
    quad.detailTriangles = {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4),
                            Vector3f(0, 0, 0), Vector3f(4, 0, 4), Vector3f(4, 0, 0)};
    tile.polygons.push_back(quad);
    grid.tiles.push_back(tile);
    return grid;
}

TEST(NavMeshCreate, DetailTrianglesWithoutHeightmapsGiveNoHeightQuery)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(DetailQuad())));
    ASSERT_NE(nullptr, asset->GetQuery());
    EXPECT_EQ(nullptr, asset->GetHeightMeshQuery());
    EXPECT_EQ(nullptr, asset->GetQuery()->GetHeightQuery());
}

// A terrain double: a flat terrain at a given height, for one terrain data object.
struct FlatTerrain : NavTerrainHeightSource
{
    Object* data = nullptr;
    float height = 0.0f;
    int calls = 0;
    bool GetInterpolatedHeight(Object* terrainData, const Vector3f&, const Vector3f&, float& h) override
    {
        ++calls;
        if (terrainData != data)
            return false;
        h = height;
        return true;
    }
};

struct TerrainSourceScope
{
    explicit TerrainSourceScope(NavTerrainHeightSource* source) { SetNavTerrainHeightSource(source); }
    ~TerrainSourceScope() { SetNavTerrainHeightSource(nullptr); }
};

struct HeightSampleCase
{
    const char* name;
    float terrainHeight;
    bool terrainKnown;
    float expected;
};

class HeightMeshSample : public ::testing::TestWithParam<HeightSampleCase>
{
};

// A flat quad at y 0, a probe at y 1 - offset, so the probe itself is at y 1.
TEST_P(HeightMeshSample, NearerOfDetailAndTerrainWinsAndATieGoesToTheTerrain)
{
    const HeightSampleCase& c = GetParam();
    Owned<NavMesh> terrainData(Produce<NavMesh>());  // any object stands for terrain data here
    Owned<NavMesh> asset(Produce<NavMesh>());
    const std::vector<uint8_t> blob = WriteSet(DetailQuad());
    asset->SetMeshData(blob.data(), blob.size());
    HeightmapData entry;
    entry.terrainData = PPtr<Object>(c.terrainKnown ? terrainData.object : nullptr);
    asset->GetHeightmaps().push_back(entry);
    asset->Create();
    ASSERT_NE(nullptr, asset->GetHeightMeshQuery());
    FlatTerrain terrain;
    terrain.data = terrainData.object;
    terrain.height = c.terrainHeight;
    TerrainSourceScope scope(&terrain);
    const float offset = asset->GetHeightMeshQuery()->GetVerticalOffset();
    const NavMeshPolyRef ref = PolyAt(*asset->GetQuery(), 1.0f, 1.0f);
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    ASSERT_EQ(kNavMeshSuccess, asset->GetTiledNavMesh()->ResolvePolygon(ref, &tile, &poly));
    const float pos[3] = {1.0f, 1.0f - offset, 1.0f};
    float height = -100.0f;
    EXPECT_EQ(kNavMeshSuccess, asset->GetHeightMeshQuery()->GetHeight(tile, poly, pos, &height)) << c.name;
    EXPECT_FLOAT_EQ(c.expected, height) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, HeightMeshSample,
                         ::testing::Values(HeightSampleCase{"tie", 2.0f, true, 2.0f}, HeightSampleCase{"terrain nearer", 1.5f, true, 1.5f},
                                           HeightSampleCase{"detail nearer", 2.5f, true, 0.0f},
                                           HeightSampleCase{"no terrain data", 1.0f, false, 0.0f}));

// The terrain module as the default source reaches it: one flat terrain data object.
struct FlatTerrainManager : ITerrainManager
{
    const Object* data = nullptr;
    float height = 0.0f;
    NxHeightField* GetHeightField(Heightmap*) override { return nullptr; }
    int GetMaterialIndex(Heightmap*) override { return 0; }
    Vector3f GetTerrainSize(Heightmap*) override { return Vector3f(0.0f, 0.0f, 0.0f); }
    bool GetInterpolatedHeight(const Object* object, const Vector3f&, const Vector3f&, float& h) override
    {
        if (object != data)
            return false;
        h = height;
        return true;
    }
    void CullAllTerrains(uint32_t) override {}
    void SetLightmapIndexOnAllTerrains(int) override {}
    void AddTerrain(NativeTerrain*) override {}
    void RemoveTerrain(NativeTerrain*) override {}
    NativeTerrain* GetActiveTerrain() override { return nullptr; }
    const std::list<NativeTerrain*>& GetTerrainList() override { return terrains; }
    void ReleaseTerrainVertexBuffers() override {}
    void RestoreTerrainVertexBuffers() override {}
    void CollectTreeRenderers(DynamicArray<SceneNode>&, DynamicArray<AABB>&) override {}
    std::list<NativeTerrain*> terrains;
};

// Without a source of its own the query asks the terrain module's manager; without a manager the
// terrain sample is skipped.
TEST(HeightMeshSample, TheDefaultSourceAsksTheTerrainManager)
{
    Owned<NavMesh> terrainData(Produce<NavMesh>());  // any object stands for terrain data here
    Owned<NavMesh> asset(Produce<NavMesh>());
    const std::vector<uint8_t> blob = WriteSet(DetailQuad());
    asset->SetMeshData(blob.data(), blob.size());
    HeightmapData entry;
    entry.terrainData = PPtr<Object>(terrainData.object);
    asset->GetHeightmaps().push_back(entry);
    asset->Create();
    ASSERT_NE(nullptr, asset->GetHeightMeshQuery());
    TerrainSourceScope defaultSource(nullptr);
    const float offset = asset->GetHeightMeshQuery()->GetVerticalOffset();
    const NavMeshPolyRef ref = PolyAt(*asset->GetQuery(), 1.0f, 1.0f);
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    ASSERT_EQ(kNavMeshSuccess, asset->GetTiledNavMesh()->ResolvePolygon(ref, &tile, &poly));
    const float pos[3] = {1.0f, 1.0f - offset, 1.0f};

    ITerrainManager* const registered = GetTerrainManager();
    SetTerrainManager(nullptr);
    float height = -100.0f;
    EXPECT_EQ(kNavMeshSuccess, asset->GetHeightMeshQuery()->GetHeight(tile, poly, pos, &height));
    EXPECT_FLOAT_EQ(0.0f, height);  // the detail quad alone

    FlatTerrainManager manager;
    manager.data = terrainData.object;
    manager.height = 1.5f;
    SetTerrainManager(&manager);
    height = -100.0f;
    EXPECT_EQ(kNavMeshSuccess, asset->GetHeightMeshQuery()->GetHeight(tile, poly, pos, &height));
    SetTerrainManager(registered);
    EXPECT_FLOAT_EQ(1.5f, height);  // the terrain, nearer the probe at 1
}

TEST(HeightMeshSample, WithoutAnySampleTheUnshiftedHeightAndFailure)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(Grid3x3())));
    ASSERT_NE(nullptr, asset->GetHeightMeshQuery());
    const NavMeshPolyRef ref = PolyAt(*asset->GetQuery(), 1.0f, 1.0f);
    const NavMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    ASSERT_EQ(kNavMeshSuccess, asset->GetTiledNavMesh()->ResolvePolygon(ref, &tile, &poly));
    // Outside the polygon in x/z: no detail triangle lies below or above the probe.
    const float pos[3] = {100.0f, 3.0f, 100.0f};
    float height = 0.0f;
    EXPECT_TRUE(NavMeshStatusFailed(asset->GetHeightMeshQuery()->GetHeight(tile, poly, pos, &height)));
    EXPECT_EQ(3.0f, height);
}

TEST(NavMeshQueries, PathAcrossNineTiles)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(Grid3x3())));
    NavMeshPath path;
    const int count = asset->CalculatePolygonPath(path, Vector3f(0.5f, 0, 0.5f), Vector3f(11.5f, 0, 11.5f), AllFilter());
    EXPECT_EQ(NavMeshPath::kComplete, path.status);
    EXPECT_GE(count, 5);
    EXPECT_EQ(count, path.polygonCount);
    EXPECT_EQ(PolyAt(*asset->GetQuery(), 0.5f, 0.5f), path.polygons[0]);
    EXPECT_EQ(PolyAt(*asset->GetQuery(), 11.5f, 11.5f), path.polygons[count - 1]);
    ExpectPoint(&path.source.x, 0.5f, 0.0f, 0.5f);
    ExpectPoint(&path.target.x, 11.5f, 0.0f, 11.5f);
    EXPECT_EQ(asset->GetTiledNavMesh()->GetChangeCounter(), path.timestamp);
    Vector3f corners[8];
    EXPECT_EQ(2, asset->CalculatePathCorners(corners, 8, path));
    // A corner array the straight path fills reports 0.
    EXPECT_EQ(0, asset->CalculatePathCorners(corners, 1, path));
}

TEST(NavMeshQueries, AGoalOnAnIslandGivesAPartialPathClampedToTheLastPolygon)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(SquareMap({"##..#"}, 5))));
    NavMeshPath path;
    const int count = asset->CalculatePolygonPath(path, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), AllFilter());
    EXPECT_EQ(NavMeshPath::kPartial, path.status);
    EXPECT_EQ(2, count);
    ExpectPoint(&path.target.x, 2.0f, 0.0f, 0.5f);
}

TEST(NavMeshQueries, SamplePositionAcceptsTheExactMaximumDistance)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(Grid3x3())));
    NavMeshHit hit;
    EXPECT_TRUE(asset->SamplePosition(hit, Vector3f(1, 2.0f, 1), AllFilter(), 2.0f));
    EXPECT_EQ(2.0f, hit.distance);
    EXPECT_EQ(1, hit.hit);
    EXPECT_EQ(1u, hit.mask);
    EXPECT_FALSE(asset->SamplePosition(hit, Vector3f(1, 2.0f, 1), AllFilter(), 1.999f));
    EXPECT_EQ(0, hit.hit);
}

TEST(NavMeshQueries, ARayThatReachesItsTargetIsNoHit)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(Grid3x3())));
    NavMeshHit hit;
    EXPECT_FALSE(asset->Raycast(hit, Vector3f(1, 0.3f, 1), Vector3f(4, 0.3f, 1), AllFilter()));
    EXPECT_EQ(0, hit.hit);
    ExpectPoint(&hit.position.x, 4.0f, 0.0f, 1.0f);
    // From the caller's source, not the point on the mesh.
    EXPECT_NEAR(std::sqrt(9.0f + 0.09f), hit.distance, 1e-5f);
    EXPECT_TRUE(asset->Raycast(hit, Vector3f(1, 0, 1), Vector3f(20, 0, 1), AllFilter()));
    ExpectPoint(&hit.position.x, 12.0f, 0.0f, 1.0f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-5f);
}

TEST(NavMeshQueries, ClosestEdgeInACorridorIsTheNearerWall)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(SquareMap({"#####", "#####"}, 5))));
    NavMeshHit hit;
    ASSERT_TRUE(asset->FindClosestEdge(hit, Vector3f(2.5f, 0, 1.5f), AllFilter()));
    EXPECT_NEAR(2.0f, hit.position.z, 1e-5f);
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-5f);
    EXPECT_NEAR(0.5f, hit.distance, 1e-5f);
}

TEST(NavMeshQueries, TriangulateEmitsGroundFansOnly)
{
    NavTileWriterInput grid = SquareMap({"##", "#3"}, 2);
    NavTileWriterConnection link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(1.5f, 0, 1.5f);
    grid.tiles[0].connections.push_back(link);
    Owned<NavMesh> asset(NewAsset(WriteSet(grid)));
    DynamicArray<int32_t> areas(kMemDynamicArray), indices(kMemDynamicArray);
    DynamicArray<Vector3f> vertices(kMemDynamicArray);
    asset->Triangulate(areas, indices, vertices);
    ASSERT_EQ(8u, areas.size());
    EXPECT_EQ(24u, indices.size());
    EXPECT_EQ(16u, vertices.size());
    int area3 = 0;
    for (int32_t area : areas)
        area3 += area == 3;
    EXPECT_EQ(2, area3);
    // Quad k's fan: (4k, 4k + 1, 4k + 2), (4k, 4k + 2, 4k + 3).
    EXPECT_EQ(4, indices[6]);
    EXPECT_EQ(6, indices[10]);
    EXPECT_EQ(7, indices[11]);
}

// m_Name, m_MeshData (count, bytes, alignment), m_Heightmaps (count, position, terrainData).
TEST(NavMeshForm, GoldenBytesRoundTripAndTheTypeTreeNamesTheFields)
{
    StoredBytes golden;
    golden.Str("Room").I32(5).U8(1).U8(2).U8(3).U8(4).U8(5).Align();
    golden.I32(1).F32(1.0f).F32(2.0f).F32(3.0f).Ref(0);
    Owned<NavMesh> asset(Produce<NavMesh>());
    LogRecorder log;
    ASSERT_TRUE(ReadObjectBytes(*asset, golden.data));
    ASSERT_EQ(5u, asset->GetMeshData().size());
    EXPECT_EQ(5, asset->GetMeshData()[4]);
    ASSERT_EQ(1u, asset->GetHeightmaps().size());
    EXPECT_EQ(2.0f, asset->GetHeightmaps()[0].position.y);
    EXPECT_EQ(golden.data, WriteObjectBytes(*asset));

    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    const char* const paths[][2] = {{"m_MeshData", "vector"}, {"m_MeshData.Array.data", "UInt8"},
                                    {"m_Heightmaps", "vector"}, {"m_Heightmaps.Array.data", "HeightmapData"},
                                    {"m_Heightmaps.Array.data.position", "Vector3f"},
                                    {"m_Heightmaps.Array.data.terrainData", "PPtr<Object>"}};
    for (const auto& p : paths)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, p[0]);
        ASSERT_NE(nullptr, node) << p[0];
        EXPECT_EQ(std::string(p[1]), node->type.c_str()) << p[0];
    }
}

TEST(NavMeshForm, DamagedBytesAreRefusedAndQueriesOnTheResultFindNothing)
{
    const std::vector<uint8_t> blob = WriteSet(Grid3x3());
    StoredBytes good;
    good.Str("Room").I32(int32_t(blob.size())).Raw(blob).Align().I32(0);
    for (size_t cut : {size_t(3), size_t(12), good.data.size() / 2, good.data.size() - 1})
    {
        Owned<NavMesh> asset(Produce<NavMesh>());
        std::vector<uint8_t> truncated(good.data.begin(), good.data.begin() + ptrdiff_t(cut));
        EXPECT_FALSE(ReadObjectBytes(*asset, truncated)) << cut;
        EXPECT_LE(asset->GetMeshData().size(), cut);
    }
    // A count beyond the bytes left, and a damaged blob (a count of the tile header cleared).
    StoredBytes beyond;
    beyond.Str("Room").U32(0x7FFFFFFFu).U8(1).Align();
    Owned<NavMesh> refused(Produce<NavMesh>());
    EXPECT_FALSE(ReadObjectBytes(*refused, beyond.data));
    EXPECT_TRUE(refused->GetMeshData().empty());

    std::vector<uint8_t> damaged = blob;
    const size_t firstTile = sizeof(NavTileSetHeader) + sizeof(NavTileSetEntryHeader);
    PutU32(damaged, firstTile + offsetof(NavTileHeader, polyCount), 0x7FFFFFFFu);
    LogRecorder log;
    Owned<NavMesh> asset(NewAsset(damaged));
    EXPECT_EQ(1u, log.CountExact("Creating NavMesh failed"));
    NavMeshHit hit;
    EXPECT_FALSE(asset->SamplePosition(hit, Vector3f(1, 0, 1), AllFilter(), 5.0f));
}

TEST(NavMeshCosts, ANegativeLayerCostIsSearchedAsTheMinimumWithOneWarning)
{
    // Area 3 is the direct route along the top row; the detour is area 0 below it.
    const std::vector<std::string> rows = {"#####", "#333#"};
    LayersInSlot slot;
    Owned<NavMesh> asset(NewAsset(WriteSet(SquareMap(rows, 5))));
    const NavMeshQueryFilter filter = AllFilter();
    auto pathWithCost = [&](float cost, size_t& warnings) {
        LogRecorder log;
        slot.layers->SetLayerCost(3, cost);
        NavMeshPath path;
        asset->CalculatePolygonPath(path, Vector3f(0.5f, 0, 1.5f), Vector3f(4.5f, 0, 1.5f), filter);
        warnings = log.Size();
        return std::vector<NavMeshPolyRef>(path.polygons, path.polygons + path.polygonCount);
    };
    size_t warnings = 0;
    const std::vector<NavMeshPolyRef> minimum = pathWithCost(0.0001f, warnings);
    EXPECT_EQ(0u, warnings);
    const std::vector<NavMeshPolyRef> negative = pathWithCost(-1.0f, warnings);
    EXPECT_EQ(1u, warnings);
    EXPECT_EQ(minimum, negative);
    EXPECT_EQ(-1.0f, slot.layers->GetLayerCost(3));
    EXPECT_EQ(5u, negative.size());
    // What the searches get: the stored cost raised to the minimum, the others as stored.
    float costs[kNavMaxAreas];
    slot.layers->GetSearchCosts(costs);
    EXPECT_EQ(NavMeshLayers::kMinimumSearchCost, costs[3]);
    EXPECT_EQ(2.0f, costs[2]);
}
} // namespace
