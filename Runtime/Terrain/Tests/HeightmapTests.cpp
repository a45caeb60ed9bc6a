#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

#include <array>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace HeightmapTestsDetail
{
// Counts the geometry rebuilds a registered collider is asked for.
struct CountingCollider : HeightmapCollider
{
    int rebuilds = 0;
    int lastFlags = -1;
    void RebuildHeightfieldGeometry(int flags) override
    {
        ++rebuilds;
        lastFlags = flags;
    }
    void HeightmapDestroyed() override { ++destroyed; }
    int destroyed = 0;
};

// The physics module with its height-field creation recorded (the description and its samples
// copied) and forwarded to the real module.
struct RecordingPhysics : PhysicsModule
{
    int creations = 0;
    NxHeightFieldDesc desc;
    std::vector<uint32_t> samples;
    void* CreateNxHeightField(const void* description) override
    {
        ++creations;
        desc = *static_cast<const NxHeightFieldDesc*>(description);
        const uint32_t* s = static_cast<const uint32_t*>(desc.samples);
        samples.assign(s, s + size_t(desc.nbRows) * desc.nbColumns);
        return PhysicsModule::CreateNxHeightField(description);
    }
};

// Reads the raw hill payload the build wrote: r x r values in [y, x] order as normalized heights
// in SetHeights' layout (element x + y * r), each the value of its rounded sample.
std::vector<float> ReadPayload(const std::string& path, int& r)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    r = int(std::lround(std::sqrt(double(bytes.size() / 2))));
    std::vector<float> values(size_t(r) * r);
    for (size_t i = 0; i < values.size(); ++i)
    {
        const unsigned v = unsigned(uint8_t(bytes[2 * i])) | unsigned(uint8_t(bytes[2 * i + 1])) << 8;
        values[i] = float(std::floor(double(v) * 32766.0 / 65535.0 + 0.5) / 32766.0);
    }
    return values;
}

struct Oracle
{
    int levels = -1;
    std::map<int, std::array<double, 3>> nodes;  // error, min, max
    std::vector<std::array<double, 3>> heights;  // x, y, height
};

Oracle ReadOracle(const std::string& path)
{
    Oracle oracle;
    std::ifstream in(path);
    std::string word;
    while (in >> word)
    {
        if (word == "levels")
            in >> oracle.levels;
        else if (word == "node")
        {
            int index;
            std::array<double, 3> v;
            in >> index >> v[0] >> v[1] >> v[2];
            oracle.nodes[index] = v;
        }
        else if (word == "height")
        {
            std::array<double, 3> v;
            in >> v[0] >> v[1] >> v[2];
            oracle.heights.push_back(v);
        }
    }
    return oracle;
}

// Every node's error and range against the oracle's, and the five heights.
void ExpectMatchesOracle(const Heightmap& heightmap, const Oracle& oracle)
{
    ASSERT_EQ(heightmap.GetLevels(), oracle.levels);
    ASSERT_EQ(size_t(heightmap.GetNodeCount()), oracle.nodes.size());
    int mismatches = 0;
    for (const auto& node : oracle.nodes)
    {
        const size_t i = size_t(node.first);
        if (std::fabs(heightmap.GetPrecomputedErrors()[i] - node.second[0]) > 1e-5 ||
            std::fabs(heightmap.GetMinMaxPatchHeights()[2 * i] - node.second[1]) > 1e-5 ||
            std::fabs(heightmap.GetMinMaxPatchHeights()[2 * i + 1] - node.second[2]) > 1e-5)
        {
            if (++mismatches < 5)
                ADD_FAILURE() << "node " << i << ": " << heightmap.GetPrecomputedErrors()[i] << " vs " << node.second[0];
        }
    }
    EXPECT_EQ(mismatches, 0);
    ASSERT_EQ(oracle.heights.size(), 5u);
    for (const auto& h : oracle.heights)
        EXPECT_NEAR(heightmap.GetInterpolatedHeight(float(h[0]), float(h[1])), h[2], 1e-4) << h[0] << ", " << h[1];
}

std::vector<float> Filled(size_t count, float value) { return std::vector<float>(count, value); }
} // namespace HeightmapTestsDetail

using namespace HeightmapTestsDetail;

class HeightmapTest : public TerrainTest
{
protected:
    Heightmap& MapOf(TerrainData* data) { return data->GetHeightmap(); }
    // A terrain data with a 33 x 33 map of scale (2, 10, 3).
    TerrainData* Small()
    {
        TerrainData* data = MakeTerrainData();
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(64, 10, 96));
        return data;
    }
    void SetSample(Heightmap& map, int x, int y, float normalized) { map.SetHeights(x, y, 1, 1, &normalized, false); }
};

TEST_F(HeightmapTest, AdjustedSizesAndResolutions)
{
    const std::pair<int, int> adjusted[] = {{50, 33}, {51, 65}, {300, 513}, {513, 513}, {1000, 1025}, {5000, 8193}, {0, 33}, {-7, 33}};
    for (const auto& row : adjusted)
        EXPECT_EQ(Heightmap::GetAdjustedSize(row.first), row.second) << row.first;
    struct Row
    {
        int asked, side, levels, nodes;
        bool warns;
    };
    const Row rows[] = {{50, 33, 1, 5, false}, {0, 33, 1, 5, false}, {513, 513, 5, 1365, false},
                        {4097, 4097, 8, 87381, false}, {1000000, 4097, 8, 87381, true}};
    for (const Row& row : rows)
    {
        TerrainData* data = MakeTerrainData();
        LogRecorder log;
        MapOf(data).SetResolution(row.asked);
        EXPECT_EQ(MapOf(data).GetWidth(), row.side) << row.asked;
        EXPECT_EQ(MapOf(data).GetHeight(), row.side) << row.asked;
        EXPECT_EQ(MapOf(data).GetLevels(), row.levels) << row.asked;
        EXPECT_EQ(MapOf(data).GetNodeCount(), row.nodes) << row.asked;
        EXPECT_EQ(MapOf(data).GetMinMaxPatchHeights().size(), size_t(row.nodes) * 2) << row.asked;
        EXPECT_EQ(log.Count("clamped to 4097"), row.warns ? 1u : 0u) << row.asked;
        DestroyTerrainData(data);
        terrainData.pop_back();
    }
}

TEST_F(HeightmapTest, HeightsAreClampedToTheSampleRangeAndReadBackNormalized)
{
    TerrainData* data = Small();
    Heightmap& map = MapOf(data);
    const float values[3] = {1.0f, 1.5f, -0.2f};
    map.SetHeights(4, 7, 1, 3, values, false);
    EXPECT_EQ(map.GetSamples()[4 * 33 + 7], 32766);
    EXPECT_EQ(map.GetSamples()[4 * 33 + 8], 32766);
    EXPECT_EQ(map.GetSamples()[4 * 33 + 9], 0);
    float out[3] = {-1, -1, -1};
    map.GetHeights(4, 7, 1, 3, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 0.0f);
    // The read index is clamped to the array's last element, not per axis.
    float past[2] = {-1, -1};
    map.GetHeights(32, 32, 2, 1, past);
    EXPECT_EQ(past[1], past[0]);
    // A block partly outside the grid writes only its part inside.
    const std::vector<float> block = Filled(16, 0.5f);
    map.SetHeights(31, -2, 4, 4, block.data(), false);
    EXPECT_EQ(map.GetSamples()[31 * 33 + 0], 16383);
    EXPECT_EQ(map.GetSamples()[32 * 33 + 1], 16383);
    EXPECT_EQ(map.GetSamples()[31 * 33 + 2], 0);
}

TEST_F(HeightmapTest, InterpolationSplitsEachCellAlongItsDiagonal)
{
    TerrainData* data = Small();
    Heightmap& map = MapOf(data);
    // Cell (3, 4): corners 0.1 (3, 4), 0.5 (4, 4), 0.3 (3, 5), 0.9 (4, 5); world heights x 10.
    SetSample(map, 3, 4, 0.1f);
    SetSample(map, 4, 4, 0.5f);
    SetSample(map, 3, 5, 0.3f);
    SetSample(map, 4, 5, 0.9f);
    SetSample(map, 32, 32, 0.7f);
    auto h = [&](int x, int y) { return map.GetHeight(x, y); };
    struct Row
    {
        float tx, ty, expected;
    };
    const Row rows[] = {
        {0.75f, 0.25f, h(3, 4) + 0.75f * (h(4, 4) - h(3, 4)) + 0.25f * (h(4, 5) - h(4, 4))},  // below the diagonal
        {0.25f, 0.75f, h(3, 4) + 0.75f * (h(3, 5) - h(3, 4)) + 0.25f * (h(4, 5) - h(3, 5))},  // above it
        {0.5f, 0.5f, h(3, 4) + 0.5f * (h(3, 5) - h(3, 4)) + 0.5f * (h(4, 5) - h(3, 5))},      // on it
    };
    for (const Row& row : rows)
        EXPECT_NEAR(map.GetInterpolatedHeight((3 + row.tx) / 32, (4 + row.ty) / 32), row.expected, 1e-5f) << row.tx << ", " << row.ty;
    EXPECT_NEAR(map.GetInterpolatedHeight(1, 1), h(32, 32), 1e-6f);
    EXPECT_NEAR(map.GetInterpolatedHeight(1, 1), 7, 1e-3f);
}

TEST_F(HeightmapTest, NormalsSteepnessSizeAndPatchBoundsFollowTheHeightsAndScale)
{
    TerrainData* data = Small();
    Heightmap& map = MapOf(data);
    for (float p : {0.0f, 0.3f, 1.0f})
    {
        EXPECT_EQ(map.GetInterpolatedNormal(p, 0.5f), Vector3f(0, 1, 0));
        EXPECT_EQ(map.GetSteepness(p, 0.5f), 0);
    }
    // A ramp along x: one sample unit (2 world units) rises by 0.04 of 10.
    std::vector<float> ramp(33 * 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            ramp[size_t(x) + size_t(y) * 33] = 0.004f * float(x);
    map.SetHeights(0, 0, 33, 33, ramp.data(), false);
    const float rise = map.GetHeight(11, 5) - map.GetHeight(10, 5);
    const Vector3f n = map.GetNormal(10, 5);
    EXPECT_NEAR(n.x, -std::sin(std::atan(rise / 2)), 1e-3f);
    EXPECT_NEAR(n.z, 0, 1e-6f);
    EXPECT_NEAR(map.GetSteepness(0.3f, 0.4f), std::atan(rise / 2) * 180 / 3.14159265f, 0.05f);
    EXPECT_EQ(map.GetSize(), Vector3f(64, 10, 96));
    // The root covers the whole map; a finest node (1, 0) covers x 32..64, z 0..48.
    const AABB root = map.GetPatchBounds(0, 0, 1);
    EXPECT_EQ(root.m_Center.x, 32);
    EXPECT_EQ(root.m_Extent.z, 48);
    EXPECT_NEAR(root.m_Center.y + root.m_Extent.y, map.GetHeight(32, 0), 1e-4f) << "the top of the highest level sample";
    const AABB node = map.GetPatchBounds(1, 0, 0);
    EXPECT_EQ(node.m_Center.x - node.m_Extent.x, 32);
    EXPECT_EQ(node.m_Center.x + node.m_Extent.x, 64);
    EXPECT_EQ(node.m_Center.z + node.m_Extent.z, 48);
}

TEST_F(HeightmapTest, NeighboursLendTheirSamplesOutsideTheGrid)
{
    // Four neighbours of constant heights 1..4 (scale y 10) around a flat centre.
    TerrainData* centre = Small();
    TerrainData* around[4];
    HeightmapNeighbors neighbors;
    int* slots[4] = {&neighbors.left, &neighbors.right, &neighbors.bottom, &neighbors.top};
    for (int i = 0; i < 4; ++i)
    {
        around[i] = Small();
        const std::vector<float> level = Filled(33 * 33, 0.1f * float(i + 1));
        around[i]->GetHeightmap().SetHeights(0, 0, 33, 33, level.data(), false);
        *slots[i] = around[i]->GetInstanceID();
    }
    SetSample(around[0]->GetHeightmap(), 31, 5, 0.9f);  // left: x = -1 is its x 31
    SetSample(around[3]->GetHeightmap(), 7, 2, 0.8f);   // top: y = 34 is its y 2
    const Heightmap& map = centre->GetHeightmap();
    struct Row
    {
        int x, y;
        float expected;
    };
    const Row rows[] = {{-1, 5, 9}, {-3, 5, 1}, {40, 5, 2}, {5, -1, 3}, {7, 34, 8}, {5, 40, 4},
                        // x first, then y from the centre's neighbour, clamped in the last one chosen
                        {-1, -4, 3}, {40, 34, 4}, {16, 16, 0}};
    for (const Row& row : rows)
        EXPECT_NEAR(map.GetHeightWithNeighbors(row.x, row.y, neighbors), row.expected, 1e-3f) << row.x << ", " << row.y;
    // A neighbour that is gone lends nothing: the centre clamps.
    const int leftID = neighbors.left;
    DestroyTerrainData(around[0]);
    EXPECT_EQ(InstanceIDToObjectNoLock(leftID), nullptr);
    EXPECT_NEAR(map.GetHeightWithNeighbors(-1, 5, neighbors), 0, 1e-6f);
    EXPECT_EQ(map.GetNormalWithNeighbors(16, 16, neighbors), Vector3f(0, 1, 0));
}

TEST_F(HeightmapTest, LevelOfDetailOfTheHillEqualsTheIndependentReference)
{
    int r = 0;
    const std::vector<float> values = ReadPayload(TerrainTestDataFolder() + "/source/Payloads/hills-257.r16", r);
    ASSERT_EQ(r, 257);
    TerrainData* data = MakeTerrainData();
    Heightmap& map = MapOf(data);
    map.SetResolution(r);
    map.SetHeights(0, 0, r, r, values.data(), false);
    map.SetSize(Vector3f(256, 20, 256));
    ExpectMatchesOracle(map, ReadOracle(TerrainTestDataFolder() + "/hills-oracle.txt"));
}

TEST_F(HeightmapTest, ADelayedEditMarksExactlyTheTouchedNodesAndCatchesUpToAnImmediateOne)
{
    int r = 0;
    const std::vector<float> hill = ReadPayload(TerrainTestDataFolder() + "/source/Payloads/hills-257.r16", r);
    TerrainData* delayed = MakeTerrainData("delayed");
    TerrainData* immediate = MakeTerrainData("immediate");
    GameObject* user = MakeUser();
    delayed->AddUser(user);
    immediate->AddUser(user);
    for (TerrainData* data : {delayed, immediate})
    {
        MapOf(data).SetResolution(r);
        MapOf(data).SetHeights(0, 0, r, r, hill.data(), false);
        MapOf(data).SetSize(Vector3f(256, 20, 256));
    }
    // A 20 x 9 block at (70, 100).
    const int x0 = 70, y0 = 100, w = 20, h = 9;
    std::vector<float> block(size_t(w) * h);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.2f + 0.01f * float(i % 17);
    TerrainNotices::Clear();
    MapOf(delayed).SetHeights(x0, y0, w, h, block.data(), true);
    MapOf(immediate).SetHeights(x0, y0, w, h, block.data(), false);
    EXPECT_EQ(TerrainNotices::All(), (std::vector<TerrainNotice>{{user->GetInstanceID(), 4}, {user->GetInstanceID(), 1}}));
    // The nodes whose samples [16 * 2^l * x, + 17 * 2^l] meet the block's [x0, x0 + w] (y likewise).
    const Heightmap& map = MapOf(delayed);
    std::set<int> touched, marked;
    for (int level = 0; level <= map.GetLevels(); ++level)
        for (int y = 0; y < (1 << (map.GetLevels() - level)); ++y)
            for (int x = 0; x < (1 << (map.GetLevels() - level)); ++x)
            {
                const int sx = x * (16 << level), sy = y * (16 << level), reach = 17 << level;
                if (sx <= x0 + w && sx + reach >= x0 && sy <= y0 + h && sy + reach >= y0)
                    touched.insert(map.GetNodeIndex(x, y, level));
            }
    for (int i = 0; i < map.GetNodeCount(); ++i)
        if (std::isinf(map.GetPrecomputedErrors()[size_t(i)]))
            marked.insert(i);
    EXPECT_EQ(marked, touched);
    EXPECT_GT(touched.size(), 5u);
    EXPECT_EQ(map.GetMinMaxPatchHeights(), MapOf(immediate).GetMinMaxPatchHeights()) << "ranges are current at once";
    std::vector<int> listed;
    MapOf(delayed).RecomputeDelayedLOD(listed);
    EXPECT_EQ(std::set<int>(listed.begin(), listed.end()), touched);
    EXPECT_EQ(listed.size(), touched.size());
    EXPECT_EQ(map.GetPrecomputedErrors(), MapOf(immediate).GetPrecomputedErrors());
    listed.clear();
    MapOf(delayed).RecomputeDelayedLOD(listed);
    EXPECT_TRUE(listed.empty());
}

TEST_F(HeightmapTest, EditsTellTheRegisteredCollidersAndTheUsers)
{
    TerrainData* data = Small();
    GameObject* user = MakeUser();
    data->AddUser(user);
    CountingCollider collider;
    MapOf(data).AddCollider(collider);
    MapOf(data).AddCollider(collider);
    TerrainNotices::Clear();
    MapOf(data).SetResolution(65);
    MapOf(data).SetSize(Vector3f(10, 10, 10));
    SetSample(MapOf(data), 1, 1, 0.5f);
    MapOf(data).SetDefaultPhysicMaterial(PPtr<PhysicMaterial>());
    EXPECT_EQ(collider.rebuilds, 4);
    EXPECT_EQ(collider.lastFlags, 0);
    EXPECT_EQ(TerrainNotices::All().size(), 3u);
    MapOf(data).RemoveCollider(collider);
    SetSample(MapOf(data), 1, 1, 0.25f);
    EXPECT_EQ(collider.rebuilds, 4);
}

// ---- the physics height field over the real kit --------------------------------------------

class HeightmapFieldTest : public HeightmapTest
{
protected:
    void SetUp() override
    {
        HeightmapTest::SetUp();
        m_Saved = GetPhysicsModule();
        ASSERT_NE(m_Saved, nullptr);
        ASSERT_NE(GetPhysicsSDK(), nullptr);
        SetPhysicsModule(&m_Recording);
        m_FieldsBefore = GetPhysicsSDK()->getNbHeightFields();
    }
    void TearDown() override
    {
        HeightmapTest::TearDown();
        SetPhysicsModule(m_Saved);
    }
    static PhysicMaterial* MakeMaterial()
    {
        PhysicMaterial* material =
            static_cast<PhysicMaterial*>(Object::Produce(ClassID::PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->AfterLoad(kAwakeDefault);
        return material;
    }
    static void ExpectFieldEqualsMap(const Heightmap& map, uint32_t material)
    {
        const NxHeightField* field = map.GetExistingHeightField();
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->getNbRows(), NxU32(map.GetWidth()));
        ASSERT_EQ(field->getNbColumns(), NxU32(map.GetHeight()));
        int wrong = 0;
        for (int x = 0; x < map.GetWidth(); ++x)
            for (int y = 0; y < map.GetHeight(); ++y)
            {
                const uint32_t expected = uint32_t(map.GetSamples()[size_t(x) * map.GetHeight() + y]) | material << 16 |
                                          1u << 23 | material << 24;
                wrong += field->getSample(NxU32(x), NxU32(y)) != expected;
            }
        EXPECT_EQ(wrong, 0);
    }

    IPhysics* m_Saved = nullptr;
    RecordingPhysics m_Recording;
    NxU32 m_FieldsBefore = 0;
};

TEST_F(HeightmapFieldTest, TheDescriptionIsRowsOfXWithTheMaterialBitsAndAnEditReachesTheFieldAsABlock)
{
    TerrainData* data = Small();
    Heightmap& map = MapOf(data);
    ASSERT_EQ(m_Recording.creations, 1) << "made by the first resolution";
    const NxHeightFieldDesc& d = m_Recording.desc;
    EXPECT_EQ(d.nbRows, 33u);
    EXPECT_EQ(d.nbColumns, 33u);
    EXPECT_EQ(d.format, NxU32(NX_HF_S16_TM));
    EXPECT_EQ(d.sampleStride, 4u);
    EXPECT_EQ(d.verticalExtent, 0);
    EXPECT_EQ(d.thickness, 0);
    EXPECT_EQ(d.convexEdgeThreshold, 4.0f);
    EXPECT_EQ(d.flags, 0u);
    ASSERT_EQ(m_Recording.samples.size(), 33u * 33u);
    EXPECT_EQ(m_Recording.samples[2 * 33 + 5], 1u << 23) << "a zero height, no material";
    EXPECT_EQ(GetPhysicsSDK()->getNbHeightFields(), m_FieldsBefore + 1);
    SetSample(map, 2, 5, 0.25f);
    EXPECT_EQ(map.GetExistingHeightField()->getSample(2, 5), uint32_t(8192) | 1u << 23) << "row x, column y";
    map.AfterLoad();
    EXPECT_EQ(m_Recording.creations, 1) << "an existing field is reloaded";

    // Reloaded, not re-created, for a new resolution.
    map.SetResolution(65);
    EXPECT_EQ(m_Recording.creations, 1);
    EXPECT_EQ(GetPhysicsSDK()->getNbHeightFields(), m_FieldsBefore + 1);
    ExpectFieldEqualsMap(map, 0);

    // A block edit, partly outside the grid too: every sample of the field equals the map's.
    std::vector<float> block(7 * 3);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.05f * float(i);
    map.SetHeights(10, 20, 7, 3, block.data(), false);
    ExpectFieldEqualsMap(map, 0);
    map.SetHeights(60, 63, 7, 3, block.data(), false);
    ExpectFieldEqualsMap(map, 0);

    // The default material's kit index lands in bits 16-22 and 24-30.
    PhysicMaterial* material = MakeMaterial();
    const uint32_t index = material->GetMaterialIndex() & 0x7F;
    ASSERT_NE(index, 0u);
    map.SetDefaultPhysicMaterial(PPtr<PhysicMaterial>(material));
    ExpectFieldEqualsMap(map, index);
    map.SetHeights(1, 1, 2, 2, block.data(), true);
    ExpectFieldEqualsMap(map, index);

    DestroyTerrainData(data);
    EXPECT_EQ(GetPhysicsSDK()->getNbHeightFields(), m_FieldsBefore) << "released with the terrain data";
    material->CleanupBeforeDestroy();
    DeleteObjectLocked(material);
}

TEST_F(HeightmapFieldTest, WithoutAPhysicsModuleNothingIsMadeAndEveryQueryWorks)
{
    SetPhysicsModule(nullptr);
    TerrainData* data = Small();
    Heightmap& map = MapOf(data);
    map.AfterLoad();
    SetSample(map, 3, 3, 0.5f);
    EXPECT_EQ(map.GetHeightField(), nullptr);
    EXPECT_EQ(GetPhysicsSDK()->getNbHeightFields(), m_FieldsBefore);
    EXPECT_NEAR(map.GetHeight(3, 3), 5, 1e-3f);
    EXPECT_GT(map.GetInterpolatedHeight(3.0f / 32, 3.0f / 32), 4.9f);
    EXPECT_GT(map.GetSteepness(3.0f / 32, 2.0f / 32), 0);
    SetPhysicsModule(&m_Recording);
    EXPECT_NE(map.GetHeightField(), nullptr) << "made on first use once a module exists";
    EXPECT_EQ(m_Recording.creations, 1);
}

// Requests near the top of the int range adjust in 64 bits: each clamps to the largest map with
// the one warning instead of overflowing 16 * n + 1.
TEST_F(HeightmapTest, ResolutionsNearTheTopOfTheIntRangeClampToTheLargestMapWithTheWarning)
{
    const int max = std::numeric_limits<int>::max();
    const std::pair<int, int> adjusted[] = {{max, max}, {max - 16, max}, {1 << 30, (1 << 30) + 1},
                                            {1000000000, (1 << 30) + 1}, {8193, 8193}};
    for (const auto& row : adjusted)
        EXPECT_EQ(Heightmap::GetAdjustedSize(row.first), row.second) << row.first;
    for (int asked : {max, max - 16, 1 << 30, 1 << 28, 1000000000, 69633})
    {
        TerrainData* data = Small();
        LogRecorder log;
        MapOf(data).SetResolution(asked);
        EXPECT_EQ(MapOf(data).GetWidth(), int(Heightmap::kMaxResolution)) << asked;
        EXPECT_EQ(MapOf(data).GetLevels(), int(Heightmap::kMaxLevels)) << asked;
        EXPECT_EQ(MapOf(data).GetSamples().size(), size_t(4097) * 4097) << asked;
        EXPECT_EQ(log.Count("clamped to 4097"), 1u) << asked;
        DestroyTerrainData(data);
        terrainData.pop_back();
    }
}

// Hostile query coordinates: a non-finite one answers 0 (height), up (normal) and 0 degrees; a
// finite one outside 0..1 answers as the clamped coordinate on the grid's edge. Every answer is
// finite and no conversion to int is undefined.
TEST_F(HeightmapTest, HostileQueryCoordinatesAnswerTheEdgeOrZero)
{
    TerrainData* data = Small();
    Heightmap& map = MapOf(data);
    std::vector<float> bumps(33 * 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            bumps[size_t(x) + size_t(y) * 33] = 0.5f + 0.4f * std::sin(0.7f * x) * std::cos(0.45f * y);
    map.SetHeights(0, 0, 33, 33, bumps.data(), false);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const float coordinates[] = {nan, inf, -inf, 1e30f, -1e30f, big, -big, 3e9f, -3e9f, 1.5f, -0.5f, 0.3f};
    int cases = 0;
    for (float x : coordinates)
        for (float y : coordinates)
        {
            const bool finite = std::isfinite(x) && std::isfinite(y);
            const float cx = std::min(std::max(x, 0.0f), 1.0f), cy = std::min(std::max(y, 0.0f), 1.0f);
            const float height = map.GetInterpolatedHeight(x, y);
            const Vector3f normal = map.GetInterpolatedNormal(x, y);
            const float steepness = map.GetSteepness(x, y);
            ASSERT_TRUE(std::isfinite(height) && std::isfinite(steepness)) << x << ", " << y;
            ASSERT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z)) << x << ", " << y;
            if (finite)
            {
                EXPECT_EQ(height, map.GetInterpolatedHeight(cx, cy)) << x << ", " << y;
                EXPECT_EQ(normal, map.GetInterpolatedNormal(cx, cy)) << x << ", " << y;
                EXPECT_EQ(steepness, map.GetSteepness(cx, cy)) << x << ", " << y;
            }
            else
            {
                EXPECT_EQ(height, 0) << x << ", " << y;
                EXPECT_EQ(normal, Vector3f(0, 1, 0)) << x << ", " << y;
                EXPECT_EQ(steepness, 0) << x << ", " << y;
            }
            ++cases;
        }
    EXPECT_EQ(cases, 144);
    // Corners of the grid are the samples themselves.
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(7, -2), map.GetHeight(32, 0));
}

// The interpolated normal reads the 4 x 4 samples around its cell once: the same normals as the
// four clamped Sobel normals blended, in the grid and along its edges.
TEST_F(HeightmapTest, TheInterpolatedNormalBlendsTheFourSobelNormalsOfItsCell)
{
    TerrainData* data = Small();
    Heightmap& map = MapOf(data);
    std::vector<float> bumps(33 * 33);
    for (size_t i = 0; i < bumps.size(); ++i)
        bumps[i] = float((i * 7919) % 1000) / 1000.0f;
    map.SetHeights(0, 0, 33, 33, bumps.data(), false);
    int checked = 0;
    for (float x : {0.0f, 0.01f, 0.37f, 0.5f, 0.97f, 1.0f})
        for (float y : {0.0f, 0.02f, 0.61f, 0.99f, 1.0f})
        {
            const float fx = x * 32, fy = y * 32;
            const int ix = int(fx), iy = int(fy);
            const float tx = fx - float(ix), ty = fy - float(iy);
            auto lerp = [](const Vector3f& a, const Vector3f& b, float t) {
                return Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
            };
            const Vector3f blend = lerp(lerp(map.GetNormal(ix, iy), map.GetNormal(ix + 1, iy), tx),
                                        lerp(map.GetNormal(ix, iy + 1), map.GetNormal(ix + 1, iy + 1), tx), ty);
            const float length = std::sqrt(blend.x * blend.x + blend.y * blend.y + blend.z * blend.z);
            const Vector3f n = map.GetInterpolatedNormal(x, y);
            EXPECT_NEAR(n.x, blend.x / length, 1e-6f) << x << ", " << y;
            EXPECT_NEAR(n.y, blend.y / length, 1e-6f) << x << ", " << y;
            EXPECT_NEAR(n.z, blend.z / length, 1e-6f) << x << ", " << y;
            ++checked;
        }
    EXPECT_EQ(checked, 30);
}

// Sizes and stored scales with zero or non-finite components keep the old value (one warning
// naming the terrain data); negative sizes are kept as given. Queries through such a terrain stay
// finite.
TEST_F(HeightmapTest, ZeroAndNonFiniteSizesAndStoredScalesKeepTheOldValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        Vector3f size, expected;
        bool warns;
    };
    const Row rows[] = {
        {Vector3f(0, 10, 96), Vector3f(64, 10, 96), true},         {Vector3f(128, 0, 96), Vector3f(128, 10, 96), true},
        {Vector3f(nan, nan, nan), Vector3f(64, 10, 96), true},     {Vector3f(inf, 5, -inf), Vector3f(64, 5, 96), true},
        {Vector3f(1e-44f, 10, 96), Vector3f(64, 10, 96), true},    {Vector3f(-64, -10, 96), Vector3f(-64, -10, 96), false},
        {Vector3f(3e38f, 1000, 1), Vector3f(3e38f, 1000, 1), false},
    };
    for (const Row& row : rows)
    {
        TerrainData* data = Small();
        data->SetName("Hostile");
        LogRecorder log;
        MapOf(data).SetSize(row.size);
        EXPECT_EQ(MapOf(data).GetSize(), row.expected) << row.size.x << ", " << row.size.y << ", " << row.size.z;
        EXPECT_EQ(log.Count("'Hostile'"), row.warns ? 1u : 0u) << row.size.x << ", " << row.size.y;
        const float h = MapOf(data).GetInterpolatedHeight(0.4f, 0.6f), s = MapOf(data).GetSteepness(0.4f, 0.6f);
        EXPECT_TRUE(std::isfinite(h) && std::isfinite(s)) << row.size.x << ", " << row.size.y;
        DestroyTerrainData(data);
        terrainData.pop_back();
    }

    // The stored scale is the last field of the stored terrain data: (2, 10, 3) patched per case.
    TerrainData* source = Small();
    source->SetName("Hostile");
    const std::vector<uint8_t> valid = WriteObjectBytes(*source);
    ASSERT_GE(valid.size(), 12u);
    float stored[3];
    std::memcpy(stored, valid.data() + valid.size() - 12, 12);
    ASSERT_EQ(Vector3f(stored[0], stored[1], stored[2]), Vector3f(2, 10, 3));
    const Row scales[] = {{Vector3f(0, 0, 0), Vector3f(1, 1, 1), true},
                          {Vector3f(nan, 10, inf), Vector3f(1, 10, 1), true},
                          {Vector3f(-2, -inf, 3), Vector3f(-2, 1, 3), true},
                          {Vector3f(-2, 10, 3), Vector3f(-2, 10, 3), false}};
    for (const Row& row : scales)
    {
        std::vector<uint8_t> patched = valid;
        std::memcpy(patched.data() + patched.size() - 12, &row.size.x, 12);
        TerrainData* copy = ProduceTerrainData();
        LogRecorder log;
        ASSERT_TRUE(ReadObjectBytes(*copy, patched));
        EXPECT_EQ(copy->GetHeightmap().GetScale(), row.expected) << row.size.x << ", " << row.size.y << ", " << row.size.z;
        EXPECT_EQ(log.Count("'Hostile'"), row.warns ? 1u : 0u) << row.size.x << ", " << row.size.y;
        for (float x : {0.0f, 0.5f, 1.0f})
            EXPECT_TRUE(std::isfinite(copy->GetHeightmap().GetInterpolatedHeight(x, x)) &&
                        std::isfinite(copy->GetHeightmap().GetSteepness(x, x)));
    }
}
