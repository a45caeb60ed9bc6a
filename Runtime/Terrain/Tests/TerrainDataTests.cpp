#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace TerrainDataTestsDetail
{
// The hand-written stored form of a small terrain data, field by field from the stored layout:
// two splat layers, one detail patch of 3 layers (S = 9), two detail prototypes, three trees of
// two prototypes, and a 33 x 33 heightmap (1 level, 5 nodes) of which 9 samples are non-zero.
struct SmallTerrainBytes : StoredBytesOf<SmallTerrainBytes>
{
    static const int kSide = 33;
    struct Shown
    {
        int x, y, sample;
    };
    static constexpr Shown kShown[9] = {{0, 0, 1},     {32, 32, 32766}, {16, 16, 20000}, {1, 0, 7},  {0, 1, 9},
                                        {5, 30, 1234}, {30, 5, 4321},   {31, 31, 100},   {2, 3, 555}};

    size_t heightsAt = 0, errorsAt = 0, treesAt = 0, patchLayersAt = 0;

    SmallTerrainBytes& Splat(int texture, int normal, float tx, float ty, float ox, float oy)
    {
        return Ref(texture).Ref(normal).F32(tx).F32(ty).F32(ox).F32(oy);
    }
    SmallTerrainBytes& DetailPrototype(int mesh, int texture, float base)
    {
        Ref(mesh).Ref(texture);
        for (int i = 0; i < 6; ++i)
            F32(base + float(i));
        F32(0.1f).F32(0.2f).F32(0.3f).F32(1);  // healthy
        F32(0.4f).F32(0.5f).F32(0.6f).F32(1);  // dry
        return F32(0.75f).I32(1).I32(1);
    }
    SmallTerrainBytes& Tree(float x, float y, float z, uint32_t color, int index)
    {
        return F32(x).F32(y).F32(z).F32(1.5f).F32(2.5f).U32(color).U32(0xFF808080u).I32(index);
    }

    SmallTerrainBytes()
    {
        Str("Small");
        // Splat database.
        U32(2).Splat(1001, 0, 15, 15, 0, 0).Splat(1002, 1003, 7.5f, 9, 0.25f, 0.5f);
        U32(1).Ref(1004).I32(512).I32(256);
        // Detail database: one patch with the layer indices 0, 1 and 3 (3 has no prototype).
        U32(1).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
        patchLayersAt = data.size();
        U32(3).U8(0).U8(1).U8(3).Align();
        U32(3 * 81);
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 81; ++c)
                U8(uint8_t(k * 81 + c == 0 ? 0 : (k * 50 + c) % 256));
        Align();
        U32(2).DetailPrototype(2001, 0, 1).DetailPrototype(0, 2002, 10);
        I32(1).I32(9);
        U32(1).F32(0.1f).F32(0.2f).F32(0.3f);
        F32(0.7f).F32(0.6f).F32(0.5f).F32(0);
        F32(0.5f).F32(0.25f).F32(0.125f);
        treesAt = data.size();
        U32(3).Tree(0.1f, 0.2f, 0.3f, 0x11223344u, 0).Tree(0.5f, 0, 0.5f, 0xFFFFFFFFu, 1).Tree(1, 1, 1, 0, 1);
        U32(2).Ref(3001).F32(1).Ref(3002).F32(0.5f);
        U32(0);
        // Heightmap.
        heightsAt = data.size();
        U32(kSide * kSide);
        std::vector<uint16_t> samples(size_t(kSide) * kSide, 0);
        for (const Shown& s : kShown)
            samples[size_t(s.x) * kSide + s.y] = uint16_t(s.sample);
        for (uint16_t s : samples)
            U16(s);
        Align();
        errorsAt = data.size();
        U32(5).F32(0).F32(0).F32(0).F32(0).F32(0.5f);
        U32(10);
        for (int i = 0; i < 10; ++i)
            F32(float(i) / 10);
        Ref(4001).I32(kSide).I32(kSide).I32(1).F32(2).F32(100).F32(3);
    }
};
constexpr SmallTerrainBytes::Shown SmallTerrainBytes::kShown[9];

// Records every reference the remapper visits with its meta flags.
struct RecordingRemap : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, uint32_t>> visits;
    int32_t GenerateInstanceID(int32_t id, uint32_t metaFlags) override
    {
        visits.emplace_back(id, metaFlags);
        return id;
    }
};
} // namespace TerrainDataTestsDetail

using namespace TerrainDataTestsDetail;

class TerrainDataStoredForm : public TerrainTest
{
};

TEST_F(TerrainDataStoredForm, HandWrittenBytesReadToTheirValuesAndWriteBackByteForByte)
{
    const SmallTerrainBytes bytes;
    // The records' stored sizes and the paddings the layout asks for.
    EXPECT_EQ(bytes.heightsAt + 4 + 33 * 33 * 2 + 2, bytes.errorsAt) << "an odd sample count is followed by two zero bytes";
    EXPECT_EQ(bytes.data[bytes.errorsAt - 1], 0);
    EXPECT_EQ(bytes.data[bytes.errorsAt - 2], 0);
    TerrainData* data = ProduceTerrainData();
    ASSERT_TRUE(ReadObjectBytes(*data, bytes.data));
    EXPECT_STREQ(data->GetName(), "Small");

    const SplatDatabase& splats = data->GetSplatDatabase();
    ASSERT_EQ(splats.GetSplatPrototypes().size(), 2u);
    EXPECT_EQ(splats.GetSplatPrototypes()[1].texture.GetInstanceID(), 1002);
    EXPECT_EQ(splats.GetSplatPrototypes()[1].normalMap.GetInstanceID(), 1003);
    EXPECT_EQ(splats.GetSplatPrototypes()[1].tileSize.x, 7.5f);
    EXPECT_EQ(splats.GetSplatPrototypes()[1].tileOffset.y, 0.5f);
    ASSERT_EQ(splats.GetAlphaTextures().size(), 1u);
    EXPECT_EQ(splats.GetAlphaTextures()[0].GetInstanceID(), 1004);
    EXPECT_EQ(splats.GetAlphamapResolution(), 512);
    EXPECT_EQ(splats.GetBaseMapResolution(), 256);

    DetailDatabase& details = data->GetDetailDatabase();
    EXPECT_EQ(details.GetPatchCount(), 1);
    EXPECT_EQ(details.GetPatchSamples(), 9);
    const DetailPatch& patch = details.GetPatch(0, 0);
    EXPECT_EQ(patch.bounds.m_Extent.z, 6);
    EXPECT_EQ(patch.layerIndices, (std::vector<uint8_t>{0, 1, 3}));
    ASSERT_EQ(patch.numberOfObjects.size(), 243u);
    EXPECT_EQ(patch.numberOfObjects[81 + 2], 52);
    ASSERT_EQ(details.GetDetailPrototypes().size(), 2u);
    const DetailPrototype& second = details.GetDetailPrototypes()[1];
    EXPECT_EQ(second.prototypeTexture.GetInstanceID(), 2002);
    EXPECT_EQ(second.minWidth, 10);
    EXPECT_EQ(second.bendFactor, 15);
    EXPECT_EQ(second.dryColor.g, 0.5f);
    EXPECT_EQ(second.lightmapFactor, 0.75f);
    EXPECT_EQ(second.renderMode, 1);
    EXPECT_EQ(details.GetRandomRotations().size(), 1u);
    EXPECT_EQ(details.GetWavingGrassSpeed(), 0.125f);
    int layers[4] = {};
    EXPECT_EQ(details.GetSupportedLayers(0, 0, 9, 9, layers), 2) << "layer 3 has no prototype: readers skip it";

    const TreeDatabase& trees = data->GetTreeDatabase();
    ASSERT_EQ(trees.GetInstances().size(), 3u);
    EXPECT_EQ(trees.GetInstances()[0].color.r, 0x44);
    EXPECT_EQ(trees.GetInstances()[0].color.a, 0x11);
    EXPECT_EQ(trees.GetInstances()[2].index, 1);
    EXPECT_EQ(trees.GetInstances()[0].heightScale, 2.5f);
    ASSERT_EQ(trees.GetTreePrototypes().size(), 2u);
    EXPECT_EQ(trees.GetTreePrototypes()[1].prefab.GetInstanceID(), 3002);
    EXPECT_EQ(trees.GetTreePrototypes()[1].bendFactor, 0.5f);

    const Heightmap& heights = data->GetHeightmap();
    EXPECT_EQ(heights.GetWidth(), 33);
    EXPECT_EQ(heights.GetLevels(), 1);
    for (const SmallTerrainBytes::Shown& s : SmallTerrainBytes::kShown)
        EXPECT_FLOAT_EQ(heights.GetHeight(s.x, s.y), float(s.sample) * 100 / 32766) << s.x << ", " << s.y;
    EXPECT_EQ(heights.GetPrecomputedErrors()[4], 0.5f) << "stored errors of the right length are kept";
    EXPECT_EQ(heights.GetMinMaxPatchHeights()[9], 0.9f);
    EXPECT_EQ(heights.GetDefaultPhysicMaterial().GetInstanceID(), 4001);
    EXPECT_EQ(heights.GetScale().y, 100);

    EXPECT_EQ(WriteObjectBytes(*data), bytes.data);
}

TEST_F(TerrainDataStoredForm, RecordsTakeTheirStoredSizes)
{
    // One more element of each record array grows the stream by the record's stored size.
    struct Row
    {
        const char* what;
        std::function<void(TerrainData&)> add;
        size_t bytes;
    };
    const Row rows[] = {
        {"TreeInstance", [](TerrainData& d) { d.GetTreeDatabase().GetInstances().push_back(TreeInstance()); }, 32},
        {"SplatPrototype", [](TerrainData& d) { d.GetSplatDatabase().GetSplatPrototypesForWriting().push_back(SplatPrototype()); }, 32},
        {"DetailPrototype", [](TerrainData& d) { d.GetDetailDatabase().GetDetailPrototypesForWriting().push_back(DetailPrototype()); }, 84},
        {"TreePrototype", [](TerrainData& d) { d.GetTreeDatabase().GetTreePrototypes().push_back(TreePrototype()); }, 12},
    };
    for (const Row& row : rows)
    {
        TerrainData* data = ProduceTerrainData();
        const size_t before = WriteObjectBytes(*data).size();
        row.add(*data);
        EXPECT_EQ(WriteObjectBytes(*data).size(), before + row.bytes) << row.what;
    }
}

TEST_F(TerrainDataStoredForm, NewRecordsAndNewDataTakeTheirDefaults)
{
    const SplatPrototype splat;
    EXPECT_EQ(splat.tileSize.x, 15);
    EXPECT_EQ(splat.tileSize.y, 15);
    EXPECT_EQ(splat.tileOffset.x, 0);
    const DetailPrototype detail;
    const float expected[] = {1, 2, 1, 2, 10, 1};
    const float got[] = {detail.minWidth, detail.maxWidth, detail.minHeight, detail.maxHeight, detail.noiseSpread, detail.bendFactor};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(detail.healthyColor.g, 249 / 255.0f);
    EXPECT_FLOAT_EQ(detail.dryColor.r, 205 / 255.0f);
    EXPECT_EQ(detail.lightmapFactor, 1);
    EXPECT_EQ(detail.renderMode, 2);
    EXPECT_EQ(detail.usePrototypeMesh, 0);
    EXPECT_EQ(TreePrototype().bendFactor, 1);
    const TreeInstance tree;
    EXPECT_EQ(std::memcmp(&tree.color, "\0\0\0\0", 4), 0);
    EXPECT_EQ(tree.index, 0);

    TerrainData* data = MakeTerrainData();
    DetailDatabase& details = data->GetDetailDatabase();
    EXPECT_EQ(details.GetPatchCount(), 0);
    EXPECT_EQ(details.GetPatchSamples(), 8);
    EXPECT_EQ(details.GetWavingGrassTint(), ColorRGBA(0.7f, 0.6f, 0.5f, 0));
    EXPECT_EQ(details.GetWavingGrassAmount(), 0.5f);
    EXPECT_EQ(details.GetRandomState()[2], 0x6C078966u);
    EXPECT_EQ(details.GetRandomState()[3], 0x714ACB3Fu);
    EXPECT_EQ(data->GetSplatDatabase().GetAlphamapResolution(), 512);
    EXPECT_EQ(data->GetHeightmap().GetScale(), Vector3f(1, 1, 1));
    EXPECT_EQ(data->GetHeightmap().GetWidth(), 0);
}

TEST_F(TerrainDataStoredForm, TypeTreeHasTheNamesTypesSizesFlagsAndVersions)
{
    TerrainData* data = ProduceTerrainData();
    TypeTree tree;
    GenerateTypeTree(*data, tree, 0);
    EXPECT_STREQ(tree.type.c_str(), "TerrainData");
    struct Row
    {
        const char* path;
        const char* type;
        int size;      // -2: not checked
        uint32_t meta; // without the align bits and the hide flag every part passes to its fields
        int version;
        bool aligns;   // the field is followed by alignment
    };
    const Row rows[] = {
        {"m_SplatDatabase", "SplatDatabase", -2, 0, 1, false},
        {"m_SplatDatabase.m_Splats.Array.data", "SplatPrototype", 32, 0, 1, false},
        {"m_SplatDatabase.m_Splats.Array.data.texture", "PPtr<Texture2D>", 8, 0, 1, false},
        {"m_SplatDatabase.m_Splats.Array.data.tileSize", "Vector2f", 8, 0x200000, 1, false},
        {"m_SplatDatabase.m_Splats.Array.data.tileOffset", "Vector2f", 8, 0x200000, 1, false},
        {"m_SplatDatabase.m_AlphaTextures.Array.data", "PPtr<Texture2D>", 8, 0, 1, false},
        {"m_SplatDatabase.m_AlphamapResolution", "int", 4, 0, 1, false},
        {"m_SplatDatabase.m_BaseMapResolution", "int", 4, 0, 1, false},
        {"m_DetailDatabase", "DetailDatabase", -2, 0, 1, false},
        {"m_DetailDatabase.m_Patches.Array.data", "DetailPatch", -1, 0, 1, false},
        {"m_DetailDatabase.m_Patches.Array.data.bounds", "AABB", 24, 0, 1, false},
        {"m_DetailDatabase.m_Patches.Array.data.layerIndices", "vector", -1, 0, 1, true},
        {"m_DetailDatabase.m_Patches.Array.data.layerIndices.Array.data", "UInt8", 1, 0, 1, false},
        {"m_DetailDatabase.m_Patches.Array.data.numberOfObjects", "vector", -1, 0, 1, true},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data", "DetailPrototype", 84, 0, 2, false},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.prototype", "PPtr<GameObject>", 8, 0, 1, false},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.healthyColor", "ColorRGBA", 16, 0x200000, 1, false},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.dryColor", "ColorRGBA", 16, 0x200000, 1, false},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.renderMode", "int", 4, 0, 1, false},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.usePrototypeMesh", "int", 4, 0, 1, false},
        {"m_DetailDatabase.m_PatchCount", "int", 4, 0, 1, false},
        {"m_DetailDatabase.m_PatchSamples", "int", 4, 0, 1, false},
        {"m_DetailDatabase.m_RandomRotations.Array.data", "Vector3f", 12, 0, 1, false},
        {"m_DetailDatabase.WavingGrassTint", "ColorRGBA", 16, 0x200000, 1, false},
        {"m_DetailDatabase.m_WavingGrassStrength", "float", 4, 0, 1, false},
        {"m_DetailDatabase.m_WavingGrassSpeed", "float", 4, 0, 1, false},
        {"m_DetailDatabase.m_TreeInstances.Array.data", "TreeInstance", 32, 0, 1, false},
        {"m_DetailDatabase.m_TreeInstances.Array.data.position", "Vector3f", 12, 0x200000, 1, false},
        {"m_DetailDatabase.m_TreeInstances.Array.data.color", "ColorRGBA", 4, 0, 2, false},
        {"m_DetailDatabase.m_TreeInstances.Array.data.color.rgba", "unsigned int", 4, 0, 1, false},
        {"m_DetailDatabase.m_TreeInstances.Array.data.lightmapColor", "ColorRGBA", 4, 0, 2, false},
        {"m_DetailDatabase.m_TreeInstances.Array.data.index", "int", 4, 0, 1, false},
        {"m_DetailDatabase.m_TreePrototypes.Array.data", "TreePrototype", 12, 0, 1, false},
        {"m_DetailDatabase.m_TreePrototypes.Array.data.bendFactor", "float", 4, 0, 1, false},
        {"m_DetailDatabase.m_PreloadTextureAtlasData.Array.data", "PPtr<Texture2D>", 8, 0, 1, false},
        {"m_Heightmap", "Heightmap", -1, 0, 1, false},
        {"m_Heightmap.m_Heights", "vector", -1, 0, 1, true},
        {"m_Heightmap.m_Heights.Array.data", "SInt16", 2, 0, 1, false},
        {"m_Heightmap.m_PrecomputedError.Array.data", "float", 4, 0, 1, false},
        {"m_Heightmap.m_MinMaxPatchHeights.Array.data", "float", 4, 0, 1, false},
        {"m_Heightmap.m_DefaultPhysicMaterial", "PPtr<PhysicMaterial>", 8, 0, 1, false},
        {"m_Heightmap.m_Width", "int", 4, 0, 1, false},
        {"m_Heightmap.m_Levels", "int", 4, 0, 1, false},
        {"m_Heightmap.m_Scale", "Vector3f", 12, 0x200000, 1, false},
    };
    for (const Row& row : rows)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, row.path);
        ASSERT_NE(node, nullptr) << row.path;
        EXPECT_STREQ(node->type.c_str(), row.type) << row.path;
        if (row.size != -2)
            EXPECT_EQ(node->byteSize, row.size) << row.path;
        EXPECT_EQ(node->metaFlags & ~0xC001u, row.meta) << row.path;
        EXPECT_TRUE(node->metaFlags & 1u) << "under a part with meta flag 1: " << row.path;
        EXPECT_EQ(node->version, row.version) << row.path;
        EXPECT_EQ((node->metaFlags & 0x4000u) != 0, row.aligns) << row.path;
    }
    // Field order of the three parts and of the detail database.
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
        names.push_back(child.name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_SplatDatabase", "m_DetailDatabase", "m_Heightmap"}));
    names.clear();
    for (const TypeTree& child : FindTypeTreeByPath(tree, "m_DetailDatabase")->children)
        names.push_back(child.name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Patches", "m_DetailPrototypes", "m_PatchCount", "m_PatchSamples",
                                               "m_RandomRotations", "WavingGrassTint", "m_WavingGrassStrength",
                                               "m_WavingGrassAmount", "m_WavingGrassSpeed", "m_TreeInstances",
                                               "m_TreePrototypes", "m_PreloadTextureAtlasData"}));
}

TEST_F(TerrainDataStoredForm, TheRemapperVisitsTheReferencesInStoredOrderUnderMetaFlagOne)
{
    TerrainData* data = ProduceTerrainData();
    ASSERT_TRUE(ReadObjectBytes(*data, SmallTerrainBytes().data));
    RecordingRemap recorder;
    PPtrRemapTransfer remap(0, false);
    remap.SetFunctor(&recorder);
    data->TransferRemap(remap);
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {1001, 1}, {0, 1},    {1002, 1}, {1003, 1},  // splat textures and normal maps
        {1004, 1},                                    // alpha textures
        {2001, 1}, {0, 1},    {0, 1},    {2002, 1},  // detail prototypes' meshes and textures
        {3001, 1}, {3002, 1},                         // tree prefabs (no atlas textures)
        {4001, 1}};                                   // the default physic material
    EXPECT_EQ(recorder.visits, expected);
}

// ---- the user set and its notices ----------------------------------------------------------

class TerrainDataUsers : public TerrainTest
{
};

TEST_F(TerrainDataUsers, TheSetKeepsOneEntryPerGameObjectInAscendingOrder)
{
    TerrainData* data = MakeTerrainData();
    GameObject* a = MakeUser("a");
    GameObject* b = MakeUser("b");
    data->AddUser(b);
    data->AddUser(a);
    data->AddUser(b);
    EXPECT_EQ(data->GetUsers().size(), 2u);
    EXPECT_LT(*data->GetUsers().begin(), *data->GetUsers().rbegin());
    data->RemoveUser(a);
    data->RemoveUser(a);
    EXPECT_FALSE(data->HasUser(a));
    EXPECT_TRUE(data->HasUser(b));
    data->AddUser(nullptr);
    EXPECT_TRUE(data->GetUsers().count(0));
}

TEST_F(TerrainDataUsers, DestructionSendsDataDestroyedOnceAndWithoutUsersNothing)
{
    TerrainData* lonely = MakeTerrainData("lonely");
    DestroyTerrainData(lonely);
    EXPECT_TRUE(TerrainNotices::All().empty());

    TerrainData* data = MakeTerrainData();
    GameObject* a = MakeUser();
    data->AddUser(a);
    TerrainNotices::Clear();
    DestroyTerrainData(data);
    EXPECT_EQ(TerrainNotices::All(), (std::vector<TerrainNotice>{{a->GetInstanceID(), 256}}));
}

TEST_F(TerrainDataUsers, AfterALoadEveryLiveUserHearsReloadAllTwiceAndAGoneOneIsSkippedButKept)
{
    TerrainData* data = MakeTerrainData();
    GameObject* a = MakeUser("a");
    GameObject* gone = MakeUser("gone");
    GameObject* b = MakeUser("b");
    data->AddUser(a);
    data->AddUser(gone);
    data->AddUser(b);
    const int goneID = gone->GetInstanceID();
    DestroyGameObjectHierarchy(*gone);
    TerrainNotices::Clear();
    data->AfterLoad(kAwakeDidLoadFromDisk);
    const int first = std::min(a->GetInstanceID(), b->GetInstanceID()), second = std::max(a->GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(TerrainNotices::All(), (std::vector<TerrainNotice>{{first, 8}, {second, 8}, {first, 8}, {second, 8}}));
    EXPECT_TRUE(data->GetUsers().count(goneID)) << "a user whose game object is gone stays in the set";
}

TEST_F(TerrainDataUsers, AHandlerThatAddsAndRemovesUsersDuringTheWalkBreaksNothing)
{
    TerrainData* data = MakeTerrainData();
    GameObject* users[4];
    for (GameObject*& user : users)
    {
        user = MakeUser();
        data->AddUser(user);
    }
    std::sort(std::begin(users), std::end(users), [](GameObject* a, GameObject* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    GameObject* late = MakeUser("late");
    // The first user's handler removes every other user, adds a new one, and adds itself again.
    const int firstID = users[0]->GetInstanceID();
    TerrainNotices::OnNotice = [&](const TerrainNotice& notice) {
        if (notice.gameObject != firstID)
            return;
        for (int i = 2; i < 4; ++i)
            data->RemoveUser(users[i]);
        data->AddUser(late);
        data->AddUser(users[0]);
    };
    data->UpdateUsers(TerrainChangedFlags::TreesChanged);
    EXPECT_EQ(TerrainNotices::All(),
              (std::vector<TerrainNotice>{{firstID, 2}, {users[1]->GetInstanceID(), 2}}));
    EXPECT_TRUE(data->HasUser(late));
    TerrainNotices::OnNotice = nullptr;
    TerrainNotices::Clear();
    data->UpdateUsers(TerrainChangedFlags::TreesChanged);
    EXPECT_EQ(TerrainNotices::All().size(), 3u) << "the user added meanwhile hears the next notice";
}

// ---- refused and inconsistent stored data --------------------------------------------------

class TerrainDataBadInput : public TerrainTest
{
};

TEST_F(TerrainDataBadInput, EveryPrefixAndFlipEitherLoadsOrFailsWithoutCrashing)
{
    const std::vector<uint8_t> good = SmallTerrainBytes().data;
    LogRecorder log;
    for (size_t length = 0; length < good.size(); length += (length < 400 ? 1 : 7))
    {
        TerrainData* data = ProduceTerrainData();
        const std::vector<uint8_t> prefix(good.begin(), good.begin() + ptrdiff_t(length));
        EXPECT_FALSE(ReadObjectBytes(*data, prefix)) << length;
        DestroyTerrainData(data);
        terrainData.pop_back();
    }
    std::mt19937 random(192);
    for (int flip = 0; flip < 10000; ++flip)
    {
        std::vector<uint8_t> bytes = good;
        bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        TerrainData* data = ProduceTerrainData();
        ReadObjectBytes(*data, bytes);
        data->CheckConsistency();
        // Whatever was accepted is consistent: every query and edit runs within its arrays.
        const Heightmap& h = data->GetHeightmap();
        ASSERT_EQ(h.GetSamples().size(), size_t(h.GetWidth()) * size_t(h.GetHeight()));
        ASSERT_EQ(h.GetPrecomputedErrors().size(), h.GetWidth() ? size_t(Heightmap::GetNodeCountForLevels(h.GetLevels())) : 0u);
        h.GetInterpolatedHeight(0.3f, 0.7f);
        DetailDatabase& d = data->GetDetailDatabase();
        ASSERT_EQ(d.GetPatches().size(), size_t(d.GetPatchCount()) * size_t(d.GetPatchCount()));
        if (d.GetPatchCount() > 0)
        {
            std::vector<int> out(size_t(d.GetResolution()) * d.GetResolution(), 0);
            int layers[256];
            d.GetSupportedLayers(0, 0, d.GetResolution(), d.GetResolution(), layers);
            d.GetDetailLayer(0, 0, d.GetResolution(), d.GetResolution(), 1, out.data());
        }
        for (const TreeInstance& tree : data->GetTreeDatabase().GetInstances())
            ASSERT_TRUE(tree.index >= 0 && tree.index < int(data->GetTreeDatabase().GetTreePrototypes().size()));
        DestroyTerrainData(data);
        terrainData.pop_back();
    }
}

TEST_F(TerrainDataBadInput, HugeCountsAreRefusedBeforeAnythingIsAllocated)
{
    const SmallTerrainBytes good;
    const size_t counts[] = {good.heightsAt, good.errorsAt, good.treesAt, good.patchLayersAt};
    for (size_t at : counts)
        for (uint32_t count : {0x80000000u, 0xFFFFFFFFu})
        {
            std::vector<uint8_t> bytes = good.data;
            PutU32(bytes, at, count);
            TerrainData* data = ProduceTerrainData();
            LogRecorder log;
            EXPECT_FALSE(ReadObjectBytes(*data, bytes)) << at << " " << count;
            EXPECT_LE(data->GetHeightmap().GetSamples().size(), size_t(33 * 33));
            EXPECT_LE(data->GetTreeDatabase().GetInstances().size(), 3u);
        }
}

TEST_F(TerrainDataBadInput, InconsistentSizesAreMadeConsistentOnceWithOneError)
{
    struct Row
    {
        const char* what;
        std::function<void(SmallTerrainBytes&)> damage;
        const char* error;  // null: repaired without a message
        std::function<void(TerrainData&)> check;
    };
    const Row rows[] = {
        {"a width that is not 16 x 2^levels + 1",
         [](SmallTerrainBytes& b) { PutU32(b.data, b.data.size() - 24, 34); }, "inconsistent size",
         [](TerrainData& d) {
             EXPECT_EQ(d.GetHeightmap().GetWidth(), 0);
             EXPECT_EQ(d.GetHeightmap().GetLevels(), 0);
             EXPECT_TRUE(d.GetHeightmap().GetSamples().empty());
             EXPECT_EQ(d.GetHeightmap().GetInterpolatedHeight(0.5f, 0.5f), 0);
         }},
        {"levels above 8",
         [](SmallTerrainBytes& b) { PutU32(b.data, b.data.size() - 16, 9); }, "inconsistent size",
         [](TerrainData& d) { EXPECT_EQ(d.GetHeightmap().GetWidth(), 0); }},
        {"error array of the wrong length",
         [](SmallTerrainBytes& b) {
             // Four errors instead of five: drop the last one.
             PutU32(b.data, b.errorsAt, 4);
             b.data.erase(b.data.begin() + ptrdiff_t(b.errorsAt + 4 * 5), b.data.begin() + ptrdiff_t(b.errorsAt + 4 * 6));
         },
         nullptr,
         [](TerrainData& d) {
             ASSERT_EQ(d.GetHeightmap().GetPrecomputedErrors().size(), 5u);
             // Recomputed from the heights: the root's range covers the highest sample.
             EXPECT_FLOAT_EQ(d.GetHeightmap().GetMinMaxPatchHeights()[9], 1.0f);
             EXPECT_GT(d.GetHeightmap().GetPrecomputedErrors()[4], 0);
         }},
        {"a patch count whose square is not the patch array",
         [](SmallTerrainBytes& b) {
             const size_t at = b.treesAt - 52;  // m_PatchCount: before the samples, rotations, tint and three floats
             PutU32(b.data, at, 2);
         },
         "detail resolution is set to zero",
         [](TerrainData& d) {
             EXPECT_EQ(d.GetDetailDatabase().GetPatchCount(), 0);
             EXPECT_TRUE(d.GetDetailDatabase().GetPatches().empty());
         }},
    };
    for (const Row& row : rows)
    {
        SmallTerrainBytes bytes;
        row.damage(bytes);
        TerrainData* data = ProduceTerrainData();
        LogRecorder log;
        EXPECT_TRUE(ReadObjectBytes(*data, bytes.data)) << row.what;
        if (row.error)
        {
            EXPECT_EQ(log.Count(row.error), 1u) << row.what << ": " << log.Text();
            EXPECT_EQ(log.Count("'Small'"), 1u) << "names the terrain data: " << row.what;
        }
        else
            EXPECT_TRUE(log.Empty()) << row.what << ": " << log.Text();
        row.check(*data);
    }
}

TEST_F(TerrainDataBadInput, TheConsistencyCheckRemovesTreesOfInvalidPrototypes)
{
    SmallTerrainBytes bytes;
    PutU32(bytes.data, bytes.treesAt + 4 + 32 + 28, 7);  // the second tree's prototype index
    TerrainData* data = ProduceTerrainData();
    ASSERT_TRUE(ReadObjectBytes(*data, bytes.data));
    LogRecorder log;
    data->CheckConsistency();
    EXPECT_EQ(data->GetTreeDatabase().GetInstances().size(), 2u);
    EXPECT_EQ(log.CountExact("Tree removed: invalid prototype index 7"), 1u) << log.Text();
}
