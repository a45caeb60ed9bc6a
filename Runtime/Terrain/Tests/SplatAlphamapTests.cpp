// Splat layers and their alpha maps: made, destroyed, resized, read and written, and what an
// asset with missing or mis-sized maps reads as.

#include "Runtime/Terrain/SplatPrototypeScripting.h"
#include "Runtime/Terrain/Tests/SplatTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>

class SplatAlphamapTest;

namespace
{
bool AllPixels(const std::vector<ColorRGBA32>& pixels, ColorRGBA32 c)
{
    if (pixels.empty())
        return false;
    for (const ColorRGBA32& p : pixels)
        if (p.r != c.r || p.g != c.g || p.b != c.b || p.a != c.a)
            return false;
    return true;
}

const ColorRGBA32 kRed{255, 0, 0, 0};
const ColorRGBA32 kBlack{0, 0, 0, 0};

struct AlphamapCase
{
    const char* name;
    std::function<void(SplatAlphamapTest&, TerrainData&, LogRecorder&)> run;
};
} // namespace

class SplatAlphamapTest : public SplatTest, public ::testing::WithParamInterface<AlphamapCase>
{
public:
    SplatDatabase& Splats(TerrainData& data) { return data.GetSplatDatabase(); }
    void SetLayerCount(TerrainData& data, int count)
    {
        Splats(data).SetSplatPrototypes(std::vector<SplatPrototype>(size_t(count)));
    }
};

TEST_P(SplatAlphamapTest, Case)
{
    TerrainData* data = MakeTerrainData();
    Splats(*data).SetAlphamapResolution(32);
    LogRecorder log;
    GetParam().run(*this, *data, log);
}

// Only layers' counts and the maps' contents matter here: layers have no textures (the base-map
// build reports each once; those lines are not what the cases look at).
const AlphamapCase kAlphamapCases[] = {
    {"FiveLayersOnAnEmptyDatabaseMakeARedAndABlackMap",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder&) {
         t.SetLayerCount(data, 5);
         SplatDatabase& s = data.GetSplatDatabase();
         ASSERT_EQ(s.GetAlphamapCount(), 2);
         for (int i = 0; i < 2; ++i)
         {
             Texture2D* map = s.GetAlphamapTexture(i);
             ASSERT_NE(map, nullptr);
             EXPECT_EQ(std::string(map->GetName()), "SplatAlpha " + std::to_string(i));
             EXPECT_EQ(map->GetTextureFormat(), kTexFormatARGB32);
             EXPECT_TRUE(map->HasMipMap());
             EXPECT_EQ(map->GetWrapMode(), int(kTexWrapClamp));
             EXPECT_EQ(map->GetDataWidth(), 32);
             EXPECT_TRUE(AllPixels(SplatTest::Pixels(*map), i == 0 ? kRed : kBlack)) << i;
         }
         EXPECT_EQ(s.GetAlphamapTexture(2), nullptr);
         EXPECT_EQ(s.GetAlphamapTexture(-1), nullptr);
     }},
    {"ShrinkingDestroysTheSurplusMapsAndGrowingAddsBlackOnes",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder&) {
         t.SetLayerCount(data, 9);
         SplatDatabase& s = data.GetSplatDatabase();
         ASSERT_EQ(s.GetAlphamapCount(), 3);
         const int first = s.GetAlphaTextures()[0].GetInstanceID();
         const int second = s.GetAlphaTextures()[1].GetInstanceID(), third = s.GetAlphaTextures()[2].GetInstanceID();
         t.SetLayerCount(data, 4);
         EXPECT_EQ(s.GetAlphamapCount(), 1);
         EXPECT_EQ(InstanceIDToObjectNoLock(second), nullptr);
         EXPECT_EQ(InstanceIDToObjectNoLock(third), nullptr);
         EXPECT_EQ(s.GetAlphaTextures()[0].GetInstanceID(), first);
         t.SetLayerCount(data, 9);
         ASSERT_EQ(s.GetAlphamapCount(), 3);
         EXPECT_TRUE(AllPixels(SplatTest::Pixels(*s.GetAlphamapTexture(0)), kRed));
         EXPECT_TRUE(AllPixels(SplatTest::Pixels(*s.GetAlphamapTexture(1)), kBlack));
         EXPECT_TRUE(AllPixels(SplatTest::Pixels(*s.GetAlphamapTexture(2)), kBlack));
     }},
    {"ResolutionIsClampedAndEveryPaintedWeightReset",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder&) {
         t.SetLayerCount(data, 6);
         SplatDatabase& s = data.GetSplatDatabase();
         std::vector<float> paint(4 * 4 * 6, 0.0f);
         for (size_t p = 0; p < 16; ++p)
             paint[p * 6 + 5] = 1.0f;
         s.SetAlphamaps(2, 2, 4, 4, paint.data());
         for (int request : {4096, 3})
         {
             s.SetAlphamapResolution(request);
             const int expected = request > 2048 ? 2048 : 16;
             EXPECT_EQ(s.GetAlphamapResolution(), expected);
             EXPECT_EQ(s.GetAlphamapTexture(0)->GetDataWidth(), expected);
             EXPECT_TRUE(AllPixels(SplatTest::Pixels(*s.GetAlphamapTexture(0)), kRed));
             EXPECT_TRUE(AllPixels(SplatTest::Pixels(*s.GetAlphamapTexture(1)), kBlack));
         }
     }},
    {"SixLayersReadFourChannelsOfTheFirstMapAndTwoOfTheSecond",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder&) {
         t.SetLayerCount(data, 6);
         SplatDatabase& s = data.GetSplatDatabase();
         // Channel values that tell every layer apart, in the second map also in blue and alpha.
         std::vector<ColorRGBAf> second(4), first(4);
         for (int p = 0; p < 4; ++p)
         {
             first[p] = ColorRGBAf{0.1f * p, 0.2f, 0.4f, 0.6f};
             second[p] = ColorRGBAf{0.8f, 1.0f, 0.3f, 0.5f};
         }
         s.GetAlphamapTexture(0)->SetPixels(1, 1, 2, 2, 4, first.data());
         s.GetAlphamapTexture(1)->SetPixels(1, 1, 2, 2, 4, second.data());
         std::vector<float> out(2 * 2 * 6, -1.0f);
         s.GetAlphamaps(1, 1, 2, 2, out.data());
         for (int p = 0; p < 4; ++p)
         {
             const float expected[6] = {first[p].r, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
             for (int l = 0; l < 6; ++l)
                 EXPECT_NEAR(out[p * 6 + l], expected[l], 0.51f / 255.0f) << "pixel " << p << " layer " << l;
         }
     }},
    {"WeightsAreStoredAsWrittenNotNormalized",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder&) {
         t.SetLayerCount(data, 3);
         SplatDatabase& s = data.GetSplatDatabase();
         s.SetBasemapDirty(false);
         const float values[3] = {0.9f, 0.5f, 0.3f}; // 1.7 together
         s.SetAlphamaps(5, 7, 1, 1, values);
         EXPECT_TRUE(s.IsBasemapDirty());
         float back[3] = {};
         s.GetAlphamaps(5, 7, 1, 1, back);
         for (int l = 0; l < 3; ++l)
             EXPECT_NEAR(back[l], std::floor(values[l] * 255.0f + 0.5f) / 255.0f, 1e-6f) << l;
     }},
    {"AnUnresolvableMapIsReportedReadsZerosAndIsNotWritten",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder& log) {
         t.SetLayerCount(data, 5);
         SplatDatabase& s = data.GetSplatDatabase();
         DeleteObjectAndUnpersist(s.GetAlphamapTexture(1));
         log.Clear();
         std::vector<float> out(5, 7.0f);
         s.GetAlphamaps(0, 0, 1, 1, out.data());
         EXPECT_EQ(out, (std::vector<float>{1, 0, 0, 0, 0}));
         const float values[5] = {0.5f, 0, 0, 0, 1};
         s.SetAlphamaps(0, 0, 1, 1, values);
         ASSERT_EQ(log.CountExact("splatdatabase alphamap 1 is null"), 2u) << log.Text();
         for (const auto& e : log.Entries())
         {
             EXPECT_EQ(e.instanceID, data.GetInstanceID());
             EXPECT_EQ(e.type, kLogTypeError);
         }
         s.GetAlphamaps(0, 0, 1, 1, out.data());
         EXPECT_NEAR(out[0], 0.5f, 0.51f / 255.0f);
         EXPECT_EQ(out[4], 0.0f);
     }},
    {"AFirstMapOfAnotherSizeBecomesTheResolutionWithAWarning",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder& log) {
         t.SetLayerCount(data, 2);
         SplatDatabase& s = data.GetSplatDatabase();
         s.GetAlphamapTexture(0)->Resize(16, 16, kTexFormatARGB32, true);
         log.Clear();
         std::vector<uint8_t> weights;
         s.GetAlphamapWeights(weights);
         ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
         EXPECT_EQ(log.Entries()[0].message, "splatdatabase alphamap 0 texture size doesn't match alphamap resolution "
                                             "setting: please resave the terrain asset.");
         EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
         EXPECT_EQ(log.Entries()[0].instanceID, data.GetInstanceID());
         EXPECT_EQ(s.GetAlphamapResolution(), 16);
         EXPECT_EQ(weights.size(), 16u * 16u * 2u);
     }},
    // A first map 2049 pixels wide makes the resolution 2049: its 16 layers' weights would take
    // more than the budget, so none are read.
    {"AFirstMapTooWideForTheWeightBudgetReadsNoWeights",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder& log) {
         t.SetLayerCount(data, 16);
         SplatDatabase& s = data.GetSplatDatabase();
         s.GetAlphamapTexture(0)->Resize(2049, 1, kTexFormatARGB32, false);
         log.Clear();
         std::vector<uint8_t> weights(3, 1);
         s.GetAlphamapWeights(weights);
         EXPECT_EQ(s.GetAlphamapResolution(), 2049);
         EXPECT_TRUE(weights.empty()) << weights.size();
         EXPECT_EQ(log.Count("splatdatabase: 16 layers at an alpha map resolution of 2049 need more than"), 1u)
             << log.Text();
     }},
    {"ALaterMapOfAnotherSizeIsReportedAndReadsZeros",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder& log) {
         t.SetLayerCount(data, 5);
         SplatDatabase& s = data.GetSplatDatabase();
         Texture2D* second = s.GetAlphamapTexture(1);
         second->Resize(16, 16, kTexFormatARGB32, true);
         SplatDatabase::FillAlphamapTexture(*second, ColorRGBAf{1, 1, 1, 1});
         log.Clear();
         std::vector<uint8_t> weights;
         s.GetAlphamapWeights(weights);
         EXPECT_EQ(log.Messages(),
                   (std::vector<std::string>{"splatdatabase alphamap 1 texture size doesn't match to other alphamap "
                                             "textures.",
                                             "splatdatabase alphamap 1 is invalid"}));
         ASSERT_EQ(weights.size(), 32u * 32u * 5u);
         for (size_t p = 0; p < 32u * 32u; ++p)
             ASSERT_EQ(weights[p * 5 + 4], 0) << p;
         EXPECT_EQ(weights[0], 255);
     }},
    {"AFailedImageReferenceKeepsTheTexturesContent",
     [](SplatAlphamapTest& t, TerrainData&, LogRecorder& log) {
         // A block-compressed texture has no pixel view.
         Texture2D* texture = NewTexture2DObject(0);
         t.Track(texture);
         ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, 0, 1));
         std::memset(texture->GetRawImageData(), 0x5A, size_t(texture->GetCompleteImageSize()));
         SplatDatabase::FillAlphamapTexture(*texture, ColorRGBAf{1, 0, 0, 0});
         EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unable to retrieve image reference"}));
         for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
             ASSERT_EQ(texture->GetRawImageData()[i], 0x5A) << i;
     }},
    {"BlocksOutsideTheMapReadZerosNotTheScratchAndWriteNothing",
     [](SplatAlphamapTest& t, TerrainData& data, LogRecorder& log) {
         t.SetLayerCount(data, 2);
         SplatDatabase& s = data.GetSplatDatabase();
         log.Clear();
         std::vector<float> out(4 * 4 * 2, 42.0f); // a sentinel the read must not leave behind
         s.GetAlphamaps(30, 30, 4, 4, out.data());
         EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
         EXPECT_EQ(log.Entries().size(), 1u) << log.Text();
         log.Clear();
         const std::vector<float> values(out.size(), 0.25f);
         s.SetAlphamaps(30, 30, 4, 4, values.data());
         EXPECT_EQ(log.CountExact("Texture rectangle is out of bounds"), 1u) << log.Text();
         EXPECT_TRUE(AllPixels(SplatTest::Pixels(*s.GetAlphamapTexture(0)), kRed));
     }},
};

INSTANTIATE_TEST_SUITE_P(Alphamaps, SplatAlphamapTest, ::testing::ValuesIn(kAlphamapCases),
                         [](const ::testing::TestParamInfo<AlphamapCase>& info) { return info.param.name; });

class SplatAfterLoadTest : public SplatTest
{
};

// A loaded database: nothing on the loading thread's mode; otherwise maps that do not resolve are
// replaced, a list shorter than the layers need is completed, and the base map is marked dirty.
TEST_F(SplatAfterLoadTest, ReplacesMissingMapsExceptOnTheLoadingThread)
{
    TerrainData* data = MakeTerrainData();
    SplatDatabase& s = data->GetSplatDatabase();
    s.SetAlphamapResolution(16);
    s.SetSplatPrototypes(std::vector<SplatPrototype>(9));
    const int kept = s.GetAlphaTextures()[1].GetInstanceID();
    DeleteObjectAndUnpersist(s.GetAlphamapTexture(0));
    s.SetBasemapDirty(false);

    s.AfterLoad(kAwakeDidLoadThreaded | kAwakeDidLoadFromDisk);
    EXPECT_EQ(s.GetAlphamapTexture(0), nullptr);
    EXPECT_FALSE(s.IsBasemapDirty());

    s.AfterLoad(kAwakeDidLoadFromDisk);
    ASSERT_NE(s.GetAlphamapTexture(0), nullptr);
    EXPECT_TRUE(AllPixels(Pixels(*s.GetAlphamapTexture(0)), kRed));
    EXPECT_EQ(s.GetAlphaTextures()[1].GetInstanceID(), kept);
    EXPECT_TRUE(s.IsBasemapDirty());

    // An asset listing one map for nine layers gets the two missing ones, black.
    s.SetSplatPrototypes(std::vector<SplatPrototype>(4));
    s.GetSplatPrototypesForWriting().resize(9);
    s.AfterLoad(kAwakeDidLoadFromDisk);
    ASSERT_EQ(s.GetAlphamapCount(), 3);
    EXPECT_TRUE(AllPixels(Pixels(*s.GetAlphamapTexture(2)), kBlack));
}

// Patched copies of a terrain data of 17 layers at a 16 x 16 alpha map whose stored resolution
// says 2048 or 1024: at 2048 the weights of 16 layers fill the budget, so the copy keeps the first
// 16 with one error naming the terrain data; at 1024 every layer stays.
TEST_F(SplatAfterLoadTest, StoredLayersPastTheWeightBudgetAreDroppedAfterTheRead)
{
    TerrainData* data = MakeTerrainData("Layered");
    SplatDatabase& s = data->GetSplatDatabase();
    s.SetAlphamapResolution(16);
    std::vector<SplatPrototype> layers(17);
    for (size_t i = 0; i < layers.size(); ++i)
        layers[i].tileSize = Vector2f(float(i + 1), 1);
    s.SetSplatPrototypes(layers);
    const std::vector<uint8_t> valid = WriteObjectBytes(*data);
    // Where the resolution is stored: the first word that changes when only it changes.
    s.SetAlphamapResolution(32);
    const std::vector<uint8_t> resized = WriteObjectBytes(*data);
    ASSERT_EQ(valid.size(), resized.size());
    const size_t at = size_t(std::mismatch(valid.begin(), valid.end(), resized.begin()).first - valid.begin()) & ~size_t(3);
    ASSERT_LT(at + 4, valid.size());

    const struct
    {
        uint32_t stored;
        int kept;
        size_t errors;
    } rows[] = {{2048, 16, 1}, {1024, 17, 0}};
    for (const auto& row : rows)
    {
        std::vector<uint8_t> patched = valid;
        PutU32(patched, at, row.stored);
        TerrainData* copy = ProduceTerrainData();
        LogRecorder log;
        ASSERT_TRUE(ReadObjectBytes(*copy, patched)) << row.stored;
        const SplatDatabase& read = copy->GetSplatDatabase();
        EXPECT_EQ(read.GetAlphamapResolution(), int(row.stored));
        ASSERT_EQ(read.GetSplatCount(), row.kept) << row.stored;
        for (int i = 0; i < row.kept; ++i)
            EXPECT_EQ(read.GetSplatPrototypes()[size_t(i)].tileSize, Vector2f(float(i + 1), 1)) << i;
        EXPECT_EQ(log.Count("'Layered' stores 17 splat layers, more than 16"), row.errors) << log.Text();
    }
}

// The script form of a layer: a Texture2D handle's object becomes its instance ID, any other
// object 0; null handles stay null both ways and the tiling is carried over.
TEST_F(SplatAfterLoadTest, ScriptLayersKeepOnlyTexture2DReferences)
{
    Texture2D* texture = MakeSolidTexture(4, 4, kRed);
    TerrainData* other = MakeTerrainData("Not a texture");
    EXPECT_EQ(SplatTextureInstanceID(texture), texture->GetInstanceID());
    EXPECT_EQ(SplatTextureInstanceID(other), 0);
    EXPECT_EQ(SplatTextureInstanceID(nullptr), 0);

    ScriptSplatPrototype script{nullptr, nullptr, Vector2f(3, 4), Vector2f(5, 6)};
    SplatPrototype layer;
    layer.texture = PPtr<Texture2D>(texture);
    SplatPrototypeFromScript(script, layer);
    EXPECT_EQ(layer.texture.GetInstanceID(), 0);
    EXPECT_EQ(layer.tileSize, Vector2f(3, 4));
    EXPECT_EQ(layer.tileOffset, Vector2f(5, 6));

    // A reference that resolves to nothing (a destroyed texture) gives a null handle.
    Texture2D* gone = MakeSolidTexture(4, 4, kRed);
    layer.texture = PPtr<Texture2D>(gone);
    DeleteObjectAndUnpersist(gone);
    ScriptSplatPrototype back{};
    SplatPrototypeToScript(layer, back);
    EXPECT_EQ(back.texture, nullptr);
    EXPECT_EQ(back.normalMap, nullptr);
    EXPECT_EQ(back.tileSize, Vector2f(3, 4));
}
