// Shadow maps on the recording device: splits, sizes, formats and the memory budget as tables,
// the cascade tiles and the single cascade's inset, the stable snapping of directional maps, and
// the sorted, batched caster draws.

#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
class ShadowMapTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.npotRT = 2;
        caps.maxRenderTextureSize = 4096;
        caps.maxCubeMapSize = 4096;
        caps.videoMemoryMB = 512.0f;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        MaterialsTestDevice().SetRenderer(kGfxRendererNull);
    }
    void TearDown() override
    {
        for (RenderTexture* texture : taken)
            GetRenderBufferManager().ReleaseTempBuffer(texture);
        GetRenderBufferManager().ReleaseAll();
        EffectsTest::TearDown();
    }

    // The light's shadow map for receivers around the origin's forward view.
    RenderTexture* Render(Light& light, Matrix4x4f matrices[4], ShadowCascadeInfo& info,
                          const MinMaxAABB& receivers = MinMaxAABB(Vector3f(-10, -1, 0), Vector3f(10, 0, 40)))
    {
        data = MakeCullData();
        ActiveLight active;
        active.light = &light;
        active.screenRect = Rectf(0, 0, 1, 1);
        RenderTexture* texture = RenderShadowMaps(data, info, active, receivers, matrices);
        if (texture)
            taken.push_back(texture);
        return texture;
    }
    std::vector<std::string> Calls(const char* name, size_t from = 0)
    {
        std::vector<std::string> out;
        const std::vector<std::string>& log = MaterialsTestDevice().Log();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].compare(0, std::strlen(name), name) == 0)
                out.push_back(log[i]);
        return out;
    }

    ShadowCullData data;
    std::vector<RenderTexture*> taken;
    float texelSize = 0.0f;
};

TEST_F(ShadowMapTest, CascadeSplitsFollowTheTableAndCountsAreMadeValid)
{
    struct Row
    {
        int asked, used;
        float distances[5];
    };
    const Row rows[] = {
        {4, 4, {0.3f, 10.28f, 30.24f, 70.16f, 150.0f}},
        {2, 2, {0.3f, 50.2f, 150.0f, 165.0f, 181.5f}},
        {1, 1, {0.3f, 150.0f, 165.0f, 181.5f, 199.65f}},
        // Three has no table and is used as two; more than four as four; below one as one.
        {3, 2, {0.3f, 50.2f, 150.0f, 165.0f, 181.5f}},
        {9, 4, {0.3f, 10.28f, 30.24f, 70.16f, 150.0f}},
        {0, 1, {0.3f, 150.0f, 165.0f, 181.5f, 199.65f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.asked);
        float d[5], p[5];
        EXPECT_EQ(row.used, CalculateCascadeSplits(0.3f, 150.0f, row.asked, d, p));
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(row.distances[i], d[i], 1e-3f) << i;
        EXPECT_EQ(0.0f, p[0]);
        EXPECT_EQ(1.0f, p[row.used]);
    }
    float d[5], p[5];
    CalculateCascadeSplits(0.3f, 150.0f, 2, d, p);
    EXPECT_FLOAT_EQ(0.33333334f, p[1]);
    EXPECT_FLOAT_EQ(1.1f, p[3]);
    EXPECT_FLOAT_EQ(1.21f, p[4]);

    Quality().cascades = 4;
    EXPECT_EQ(4, GetShadowCascadeCount(kGfxRendererNull));
    for (int kind : {8, 11, 12})
        EXPECT_EQ(1, GetShadowCascadeCount(kind)) << "OpenGL ES kind " << kind;
    Quality().cascades = 3;
    EXPECT_EQ(2, GetShadowCascadeCount(kGfxRendererNull));
}

TEST_F(ShadowMapTest, MapSizesFormatsAndTheMemoryBudgetFollowTheirRules)
{
    struct SizeRow
    {
        const char* what;
        int lightType;
        float rectW, rectH;
        int shift, cascades;
        float videoMemory;
        int width, height;
    };
    const SizeRow sizes[] = {
        {"directional 960 x 640, resolution 3", kLightTypeDirectional, 1, 1, 0, 1, 512, 4096, 4096},
        {"below 480 MB", kLightTypeDirectional, 1, 1, 0, 1, 479, 2048, 2048},
        {"resolution 1", kLightTypeDirectional, 1, 1, 2, 1, 512, 1024, 1024},
        {"resolution 0 divides by 8", kLightTypeDirectional, 1, 1, 3, 1, 512, 512, 512},
        {"two cascades halve the height", kLightTypeDirectional, 1, 1, 2, 2, 512, 1024, 512},
        {"spot over a quarter", kLightSpot, 0.25f, 0.5f, 0, 1, 512, 1024, 1024},
        {"spot small, below the minimum", kLightSpot, 0.001f, 0.001f, 3, 1, 512, 16, 16},
        {"spot large, below 480 MB", kLightSpot, 1, 1, 0, 1, 100, 1024, 1024},
        {"point over half", kLightPoint, 0.5f, 0.5f, 0, 1, 512, 512, 512},
        {"point full, below 480 MB", kLightPoint, 1, 1, 0, 1, 100, 512, 512},
    };
    GraphicsCaps caps = GetGraphicsCaps();
    for (const SizeRow& row : sizes)
    {
        SCOPED_TRACE(row.what);
        caps.videoMemoryMB = row.videoMemory;
        int w = 0, h = 0;
        CalculateShadowMapSize(row.lightType, 960, 640, row.rectW, row.rectH, row.shift, row.cascades, caps, w, h);
        EXPECT_EQ(row.width, w);
        EXPECT_EQ(row.height, h);
    }
    caps.maxRenderTextureSize = 1024;
    int w, h;
    CalculateShadowMapSize(kLightTypeDirectional, 960, 640, 1, 1, 0, 1, caps, w, h);
    EXPECT_EQ(1024, w) << "the device's render-texture limit";

    struct FormatRow
    {
        const char* what;
        int lightType;
        bool native, noSpotNative, cube;
        int format;
    };
    const FormatRow formats[] = {
        {"ES 2.0: depth", kLightTypeDirectional, false, false, true, kRTFormatDepth},
        {"ES 3.0: native", kLightTypeDirectional, true, false, true, kRTFormatShadowMap},
        {"spot native", kLightSpot, true, false, true, kRTFormatShadowMap},
        {"spot flagged against native", kLightSpot, true, true, true, kRTFormatDepth},
        {"point: colour cube", kLightPoint, true, false, true, kRTFormatARGB32},
        {"point without cube targets", kLightPoint, false, false, false, -1},
    };
    for (const FormatRow& row : formats)
    {
        SCOPED_TRACE(row.what);
        caps.hasNativeShadowMap = row.native;
        caps.noSpotNativeShadowMap = row.noSpotNative;
        caps.hasRenderToCubemap = row.cube;
        EXPECT_EQ(row.format, GetShadowMapFormat(row.lightType, caps));
    }

    struct BudgetRow
    {
        const char* what;
        float videoMemory;
        int64_t usedBytes;
        int size;
        bool fits;
        int fitted;
    };
    // A 1024 x 1024 ARGB32 map with 16-bit depth takes 6144 KB.
    const BudgetRow budgets[] = {
        {"fits", 512, 0, 1024, true, 1024},
        {"halved until it fits: 30 % of 16 MB is 4915 KB", 16, 0, 1024, true, 512},
        {"40 KB left: a 32 x 32 map", 16, int64_t(16 * 1024 - 40) * 1024, 1024, true, 32},
        {"2 KB left: halved below 5 pixels", 16, int64_t(16 * 1024 - 2) * 1024, 1024, false, 4},
        {"unknown video memory counts as 256 MB", 0, 0, 1024, true, 1024},
    };
    for (const BudgetRow& row : budgets)
    {
        SCOPED_TRACE(row.what);
        caps.videoMemoryMB = row.videoMemory;
        caps.hasNativeDepthTexture = false;
        int width = row.size, height = row.size;
        EXPECT_EQ(row.fits, FitShadowMapToMemory(width, height, kRTFormatARGB32, false, caps, row.usedBytes));
        EXPECT_EQ(row.fitted, width);
    }
}

TEST_F(ShadowMapTest, EmptyReceiversAndPointLightsWithoutCubeTargetsGiveNoMap)
{
    Light* directional = MakeLight(kLightTypeDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
    directional->SetShadows(1);
    AddCaster(Vector3f(0, 0, 10), {casterMaterial});
    Matrix4x4f matrices[4];
    ShadowCascadeInfo info;
    MaterialsTestDevice().ClearLog();
    EXPECT_EQ(nullptr, Render(*directional, matrices, info, MinMaxAABB()));
    EXPECT_TRUE(MaterialsTestDevice().Log().empty()) << "no device call";

    Light* point = MakeLight(kLightPoint, Vector3f(0, 5, 10));
    point->SetShadows(1);
    GetGraphicsCaps().hasRenderToCubemap = false;
    EXPECT_EQ(nullptr, Render(*point, matrices, info));
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    GetGraphicsCaps().hasRenderToCubemap = true;
    RenderTexture* cube = Render(*point, matrices, info);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
    EXPECT_EQ(6u, Calls("SetRenderTargets").size()) << "one target per face";

    // No caster in range: the texture goes back to the pool.
    nodes.clear();
    bounds.clear();
    const size_t before = GetRenderBufferManager().GetTakenCount();
    EXPECT_EQ(nullptr, Render(*directional, matrices, info));
    EXPECT_EQ(before, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ShadowMapTest, CascadesAreTiledAndASingleCascadeIsInsetByOnePixel)
{
    Light* light = MakeLight(kLightTypeDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
    light->SetShadows(1);
    AddCaster(Vector3f(0, 0, 5), {casterMaterial});
    AddCaster(Vector3f(2, 0, 30), {casterMaterial});
    Quality().distance = 40.0f;
    struct Row
    {
        int cascades;
        int width, height;
        std::vector<std::string> viewports;
    };
    // 640 x 480: int(640 x 3.8) = 2432 -> 4096, shifted by 3 - 2 = 1 to 2048.
    const Row rows[] = {
        {1, 2048, 2048, {"SetViewport(1, 1, 2046, 2046)"}},
        {2, 2048, 1024, {"SetViewport(0, 0, 1024, 1024)", "SetViewport(1024, 0, 1024, 1024)"}},
        {4, 2048, 2048,
         {"SetViewport(0, 0, 1024, 1024)", "SetViewport(1024, 0, 1024, 1024)", "SetViewport(0, 1024, 1024, 1024)",
          "SetViewport(1024, 1024, 1024, 1024)"}},
    };
    Quality().resolution = 2;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.cascades);
        Quality().cascades = row.cascades;
        Matrix4x4f matrices[4];
        ShadowCascadeInfo info;
        const size_t from = MaterialsTestDevice().Log().size();
        RenderTexture* map = Render(*light, matrices, info);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(row.cascades, info.cascadeCount);
        EXPECT_EQ(row.width, map->GetWidth());
        EXPECT_EQ(row.height, map->GetHeight());
        std::vector<std::string> viewports;
        for (const std::string& call : Calls("SetViewport", from))
            if (call.find("SetViewport(0, 0, 2048") == std::string::npos)
                viewports.push_back(call);
        EXPECT_EQ(row.viewports, viewports);
        // Each rendered cascade's matrix maps into its own tile.
        for (int i = 0; i < row.cascades; ++i)
        {
            const Vector3f centre(0, 0, 0.5f * (info.splitDistances[i] + info.splitDistances[i + 1]));
            const float u = matrices[i][0] * centre.x + matrices[i][4] * centre.y + matrices[i][8] * centre.z +
                            matrices[i][12];
            const int columns = row.cascades == 1 ? 1 : 2;
            const float left = float(i % columns) / columns;
            EXPECT_GE(u, left - 1e-4f) << i;
            EXPECT_LE(u, left + 1.0f / columns + 1e-4f) << i;
        }
        for (int i = row.cascades; i < 4; ++i)
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(0.0f, matrices[i][e]) << "matrices past the count are zero";
        GetRenderBufferManager().ReleaseTempBuffer(map);
        taken.pop_back();
    }
}

TEST_F(ShadowMapTest, DirectionalMatricesStayBitIdenticalWithinHalfATexelAndMoveAfterOne)
{
    // The light points along +y... rotated so that it travels down -y; its R axis is world x.
    Light* light = MakeLight(kLightTypeDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
    light->SetShadows(1);
    AddCaster(Vector3f(0, 0, 10), {casterMaterial});
    Quality().projection = 1;
    Quality().distance = 20.0f;
    Transform& eye = *camera->GetGameObject().QueryComponent<Transform>();
    auto matrixAt = [&](float x) {
        eye.SetPosition(Vector3f(x, 0, 0));
        Matrix4x4f matrices[4];
        ShadowCascadeInfo info;
        RenderTexture* map = Render(*light, matrices, info);
        EXPECT_NE(nullptr, map);
        texelSize = info.splitSpheres[0].w > 0 ? 2.0f * std::sqrt(info.splitSpheres[0].w) / map->GetWidth() : 0.0f;
        GetRenderBufferManager().ReleaseTempBuffer(map);
        taken.clear();
        return matrices[0];
    };
    const Matrix4x4f start = matrixAt(0.0f);
    ASSERT_GT(texelSize, 0.0f);
    // Start in the middle of a texel: the light-space position of the camera is snapped.
    const float middle = texelSize * 0.5f;
    const Matrix4x4f base = matrixAt(middle);
    for (float move : {0.2f, -0.2f, 0.4f, -0.4f})
    {
        const Matrix4x4f moved = matrixAt(middle + move * texelSize);
        EXPECT_EQ(0, std::memcmp(base.m_Data, moved.m_Data, sizeof(base.m_Data))) << move;
    }
    const Matrix4x4f oneTexel = matrixAt(middle + texelSize);
    EXPECT_NE(0, std::memcmp(base.m_Data, oneTexel.m_Data, sizeof(base.m_Data)));
    (void)start;
}

TEST_F(ShadowMapTest, SortKeysQuantiseDepthAndTreatNotANumberAsBeyond)
{
    struct Row
    {
        uint32_t mesh;
        int transformType;
        float depth;
        uint32_t key;
    };
    const Row rows[] = {{0, 0, 0.0f, 0u},
                        {1, 0, 0.5f, (1u << 16) | 8191u},
                        {0xABCD, 3, 1.0f, (0xABCDu << 16) | (3u << 14) | 16383u},
                        {0x1ABCD, 5, 2.0f, (0xABCDu << 16) | (1u << 14) | 16383u},
                        {0, 0, -3.0f, 0u},
                        {7, 1, std::nanf(""), (7u << 16) | (1u << 14) | 16383u}};
    for (const Row& row : rows)
        EXPECT_EQ(row.key, MakeShadowCasterSortKey(row.mesh, row.transformType, row.depth)) << row.depth;

    std::mt19937 random(7);
    for (size_t count : {size_t(3), size_t(63), size_t(64), size_t(5000)})
    {
        std::vector<ShadowCasterSortData> records(count);
        for (size_t i = 0; i < count; ++i)
            records[i] = {uint32_t(random()), uint32_t(random() % 5), int(i), 0};
        std::vector<uint64_t> expected;
        for (const ShadowCasterSortData& r : records)
            expected.push_back(r.Value());
        std::sort(expected.begin(), expected.end());
        SortShadowCasterData(records.data(), records.size());
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(expected[i], records[i].Value()) << count << " at " << i;
    }
}

TEST_F(ShadowMapTest, CasterDrawsSortBatchBreakOnPropertyBlocksSkipFailedPassesAndCount)
{
    Shader* otherShader = MakeShader(ShaderText(
        "Test/OtherCaster", "Properties { _Color (\"c\", Color) = (1,0,0,1) }\n"
                            "SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Cull Front\n"
                            "  Program \"vp\" { SubProgram \"gles \" { Vector 0 [_Color] \"!!GLES\" } } } }"));
    Material* other = MakeMaterial(otherShader);
    other->SetColor(FastPropertyName("_Color"), ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    RendererTestClasses::ClothRenderer* a = AddCaster(Vector3f(0, 0, 10), {casterMaterial});
    RendererTestClasses::ClothRenderer* b = AddCaster(Vector3f(0, 0, 10), {other});
    RendererTestClasses::ClothRenderer* c = AddCaster(Vector3f(0, 0, 10), {casterMaterial});
    data = MakeCullData();
    ShadowCasters casters(kMemTempAlloc);
    ShadowCasterParts parts(kMemTempAlloc);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        Material* material = nodes[i].renderer == b ? other : casterMaterial;
        parts.push_back(ShadowCasterPart{0, 0, material->GetShader(), material});
        casters.push_back(ShadowCaster{&nodes[i], &bounds[i], int(i), int(i) + 1, 1});
    }
    MaterialsTestDevice().GetFrameStats().counters.shadowCasters = 0;
    RenderShadowCasters(0, casters, parts, data);
    EXPECT_EQ(3, MaterialsTestDevice().GetFrameStats().counters.shadowCasters);
    EXPECT_EQ(1, a->renderCalls);
    EXPECT_EQ(1, b->renderCalls);
    EXPECT_EQ(1, c->renderCalls);

    // A property block on one of two renderers with equal key and hash breaks the batch: the pass
    // is set again before it (one more pass application than without the block).
    auto passApplications = [&] {
        MaterialsTestDevice().ClearLog();
        RenderShadowCasters(0, casters, parts, data);
        return MaterialsTestDevice().CountCalls("SetShadersMainThread") +
               MaterialsTestDevice().CountCalls("SetTextureCombiners");
    };
    const int plainCount = passApplications();
    MaterialPropertyBlock block;
    const float green[4] = {0, 1, 0, 1};
    block.AddColor(FastPropertyName("_Color").index, green);
    c->SetPropertyBlock(block);
    const int withBlock = passApplications();
    EXPECT_GT(withBlock, plainCount);

    // The part whose caster pass cannot be set (a shader without one) is skipped; the next
    // record, with another state hash, sets its pass again and draws.
    Shader* noCaster = MakeShader(ShaderText("Test/NoCaster", kNoCasterShaderBody));
    Material* broken = MakeMaterial(noCaster);
    parts[0] = ShadowCasterPart{0, 0, noCaster, broken};
    a->renderCalls = b->renderCalls = c->renderCalls = 0;
    RenderShadowCasters(0, casters, parts, data);
    EXPECT_EQ(0, a->renderCalls);
    EXPECT_EQ(1, b->renderCalls);
    EXPECT_EQ(1, c->renderCalls);

    // Only casters whose mask has the pass's bit are drawn.
    casters[1].cascadeMask = 2;
    MaterialsTestDevice().GetFrameStats().counters.shadowCasters = 0;
    RenderShadowCasters(1, casters, parts, data);
    EXPECT_EQ(1, MaterialsTestDevice().GetFrameStats().counters.shadowCasters);
    EXPECT_EQ(2, b->renderCalls);
}

TEST_F(ShadowMapTest, SpotMapsAreDepthOrNativeWithTheFilterRule)
{
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 5, 10), Vector3f(90, 0, 0));
    spot->SetShadows(2);
    spot->SetRange(20.0f);
    AddCaster(Vector3f(0, 1, 10), {casterMaterial});
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Row
    {
        bool native, preferFiltered, noBilinear;
        int shadowType;
        int format, filter;
    };
    const Row rows[] = {{false, false, false, 2, kRTFormatDepth, 0},
                        {true, false, false, 2, kRTFormatShadowMap, 1},
                        {true, false, false, 1, kRTFormatShadowMap, 0},
                        {true, true, false, 1, kRTFormatShadowMap, 1},
                        {true, true, true, 2, kRTFormatShadowMap, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.native << row.preferFiltered << row.noBilinear << row.shadowType);
        caps.hasNativeShadowMap = row.native;
        caps.preferFilteredNativeShadowMap = row.preferFiltered;
        caps.noBilinearNativeShadowMap = row.noBilinear;
        spot->SetShadows(row.shadowType);
        Matrix4x4f matrices[4];
        ShadowCascadeInfo info;
        RenderTexture* map = Render(*spot, matrices, info);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(row.format, map->GetColorFormat());
        EXPECT_EQ(row.filter, map->GetFilterMode());
        EXPECT_EQ(1, info.cascadeCount);
        // The caster's centre maps inside the map.
        const Vector3f p(0, 1, 10);
        const float w = matrices[0][3] * p.x + matrices[0][7] * p.y + matrices[0][11] * p.z + matrices[0][15];
        const float u = (matrices[0][0] * p.x + matrices[0][4] * p.y + matrices[0][8] * p.z + matrices[0][12]) / w;
        EXPECT_NEAR(0.5f, u, 0.05f);
    }
}
}
