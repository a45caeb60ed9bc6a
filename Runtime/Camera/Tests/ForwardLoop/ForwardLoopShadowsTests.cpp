// The forward loop's shadow rows on the recording device: receiver constants, the collector
// items' depth quantization and order, and the screen-space collection's targets, clears, blur
// and pool use.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ForwardLoopShadows.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ForwardShadowsTests
{
const bool s_CameraRegistered = (RegisterCameraClasses(), true);

GfxDeviceRecording& Device()
{
    return MaterialsTestDevice();
}

class MeshKeyRenderer : public BaseRenderer
{
public:
    MeshKeyRenderer(int identifier, uint32_t mesh) : BaseRenderer(kRendererIntermediate), id(identifier), meshID(mesh) {}
    void Render(int, const ChannelAssigns&) override { Device().Log().push_back("Draw " + std::to_string(id)); }
    void UpdateTransformInfo() override { ++updates; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    uint32_t GetMeshID() const override { return meshID; }
    void MarkDirty() { m_TransformDirty = m_BoundsDirty = true; }
    int id;
    uint32_t meshID;
    int updates = 0;
};

const char kCollectorShader[] =
    "SubShader { Pass { Tags { \"LightMode\" = \"ShadowCollector\" } Color (1,1,1,1) } }";
const char kPlainShader[] = "SubShader { Pass { Color (1,1,1,1) } }";

class ForwardShadowsTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        ClearCameraRenderHooks();
        InitForwardShadowPropertyNames();
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetRenderManager().SetWindowRect(Rectf(0, 0, 160, 120));
        GameObject* go = MakeGameObject("Camera");
        camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
        GetRenderManager().SetCurrentCamera(camera);
        loop = CameraRenderLoop::Create(*camera);
        loop->cullResults = &results;
        loop->shadowCullData = nullptr;
        loop->worldToCamera.SetIdentity();
        loop->renderRect = Rectf(0, 0, 160, 120);
        loop->queueHookCursor = INT_MIN;
    }
    void TearDown() override
    {
        camera->SetTargetTexture(nullptr);
        GetRenderManager().SetCurrentCamera(nullptr);
        CameraRenderLoop::Destroy(loop);
        GetRenderBufferManager().ReleaseAll();
        GetGraphicsCaps() = savedCaps;
        ClearCameraRenderHooks();
        renderers.clear();
        LightingTest::TearDown();
    }

    // One visible record and queue entry per position, drawn with the material; every object is
    // in shadow range.
    void Build(ForwardLoopCall& call, const std::vector<Vector3f>& positions, const std::vector<Material*>& materials,
               const std::vector<uint32_t>& meshes)
    {
        results.visibleRenderers.clear();
        results.visibleRenderers.Reserve(positions.size());
        call.queue.clear();
        call.Init();
        for (size_t i = 0; i < positions.size(); ++i)
        {
            renderers.emplace_back(new MeshKeyRenderer(int(i), meshes[i]));
            renderers.back()->ClearDirtyFlags();
            VisibleRenderer v;
            v.worldMatrix.SetTranslate(positions[i]);
            v.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            v.worldAABB = AABB(positions[i], Vector3f(0.5f, 0.5f, 0.5f));
            v.invScale = 1.0f;
            v.transformType = int(i % 4);
            v.renderer = renderers.back().get();
            v.lodFade = 0.0f;
            results.visibleRenderers.push_back(v);
        }
        for (size_t i = 0; i < positions.size(); ++i)
        {
            RenderObjectEntry& e = *call.queue.Append();
            std::memset(&e, 0, sizeof(e));
            e.material = materials[i];
            e.node = &results.visibleRenderers[i];
            e.shader = materials[i]->GetShader();
            e.lightmapIndex = 255;
            ForwardObjectInfo info = {1.0f, 0.0f, 0, 0};
            call.objectInfos.push_back(info);
            call.shadowRangeObjects.push_back(int32_t(i));
        }
    }

    Material* Make(const char* body)
    {
        return MakeMaterial(MakeShader(ShaderText("Test/Collect " + std::to_string(++shaderCount), body)));
    }

    // The log lines starting with the prefix.
    static std::vector<std::string> Lines(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : Device().Log())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    GraphicsCaps savedCaps;
    Camera* camera = nullptr;
    CameraRenderLoop* loop = nullptr;
    CullResults results;
    RenderObjectQueue queue;
    std::vector<std::unique_ptr<MeshKeyRenderer>> renderers;
    int shaderCount = 0;
};

TEST_F(ForwardShadowsTest, ReceiverOffsetsComeFromTheTextureSizeAndPositionRangeOnlyFromPointLights)
{
    GfxDevice& device = Device();
    RenderTexture* map = GetRenderBufferManager().GetTempBuffer(512, 256, 2, 0, 0, 1, 1);
    ASSERT_NE(nullptr, map);
    const Vector4f sentinel(7, 7, 7, 7);
    struct Case
    {
        int type;
        bool setsPositionRange;
    } cases[] = {{kLightPoint, true}, {kLightSpot, false}, {kLightTypeDirectional, false}};
    for (const Case& c : cases)
    {
        Light* light = MakeLight(c.type, Vector3f(1, 2, 3));
        light->SetRange(8.0f);
        int index = -1;
        ASSERT_TRUE(IsBuiltinVectorParam("_LightPositionRange", index));
        device.GetBuiltinParamValues().SetVectorParam(index, sentinel);
        Matrix4x4f m;
        m.SetTranslate(Vector3f(4, 5, 6));
        SetupShadowReceiverProperties(*camera, *light, map, m, false);

        const Vector4f expected = c.setsPositionRange ? Vector4f(1, 2, 3, 0.125f) : sentinel;
        EXPECT_EQ(expected, BuiltinVector(device, "_LightPositionRange")) << "type " << c.type;
        EXPECT_EQ(6.0f, BuiltinMatrix(device, "_World2Shadow").Get(2, 3));
        EXPECT_EQ(Vector4f(-0.0009765625f, -0.001953125f, 0, 0), BuiltinVector(device, "_ShadowOffsets0"));
        EXPECT_EQ(Vector4f(0.0009765625f, -0.001953125f, 0, 0), BuiltinVector(device, "_ShadowOffsets1"));
        EXPECT_EQ(Vector4f(-0.0009765625f, 0.001953125f, 0, 0), BuiltinVector(device, "_ShadowOffsets2"));
        EXPECT_EQ(Vector4f(0.0009765625f, 0.001953125f, 0, 0), BuiltinVector(device, "_ShadowOffsets3"));
        Tintscript::TexEnv* env = Tintscript::GetGlobalProperties()->GetTexEnv(FastPropertyName("_ShadowMapTexture"));
        ASSERT_NE(nullptr, env);
        EXPECT_EQ(map->GetTextureID(), env->m_AssignedTextureID);
    }
    GetRenderBufferManager().ReleaseTempBuffer(map);
}

TEST_F(ForwardShadowsTest, FadeValuesComeFromTheFadeComputationAndNoFadeClearsOnlyTheShadowData)
{
    GfxDevice& device = Device();
    Light* light = MakeLight(kLightSpot);
    light->GetShadowSettings().m_Strength = 0.75f;
    camera->SetFarClipPlane(50.0f);
    Vector4f fade, centre;
    CalculateLightShadowFade(*camera, 0.75f, fade, centre);
    ASSERT_FLOAT_EQ(0.25f, fade.x);
    for (bool noFade : {false, true})
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        SetupShadowReceiverProperties(*camera, *light, nullptr, identity, noFade);
        EXPECT_EQ(fade, BuiltinVector(device, "vorel_LightmapFade"));
        EXPECT_EQ(centre, BuiltinVector(device, "vorel_ShadowFadeCenterAndType"));
        const Vector4f data = BuiltinVector(device, "_LightShadowData");
        EXPECT_EQ(fade.x, data.x);
        EXPECT_EQ(fade.y, data.y);
        EXPECT_EQ(noFade ? 0.0f : fade.z, data.z) << noFade;
        EXPECT_EQ(noFade ? 0.0f : fade.w, data.w) << noFade;
    }
}

TEST_F(ForwardShadowsTest, CollectorDepthQuantizesToFourteenBits)
{
    struct Case
    {
        float depth;
        uint32_t expected;
    } cases[] = {{1.0f, 0x3FFFu},  {1.0001f, 0x3FFFu}, {25.0f, 0x3FFFu}, {-0.5f, 0u},
                 {0.0f, 0u},       {0.5f, 8191u},      {0.99999f, 16382u},
                 {std::numeric_limits<float>::quiet_NaN(), 0x3FFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, QuantizeShadowCollectorDepth(c.depth)) << c.depth;
}

TEST_F(ForwardShadowsTest, CollectorItemsSortByHashThenKeyAsUnsigned)
{
    std::mt19937 random(86);
    for (size_t count : {size_t(0), size_t(1), size_t(15), size_t(17), size_t(400)})
    {
        std::vector<ShadowCollectorItem> items(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Few distinct hashes, some with the top bit set (negative as signed).
            items[i].collectorHash = (random() % 3) ? 0x80000001u * uint32_t(random() % 3) : 5u;
            items[i].key = uint32_t(random()) | ((random() & 1) ? 0x80000000u : 0u);
            items[i].objectIndex = int32_t(i);
        }
        SortShadowCollectorItems(items.data(), items.size());
        for (size_t i = 1; i < count; ++i)
        {
            const ShadowCollectorItem& a = items[i - 1];
            const ShadowCollectorItem& b = items[i];
            ASSERT_TRUE(a.collectorHash < b.collectorHash || (a.collectorHash == b.collectorHash && a.key <= b.key))
                << "count " << count << " at " << i;
        }
    }
}

TEST_F(ForwardShadowsTest, BuildItemsSkipsShadersWithoutCollectorPassAndClampsDepth)
{
    Material* collector = Make(kCollectorShader);
    Material* plain = Make(kPlainShader);
    ASSERT_NE(nullptr, collector->GetShader()->GetShadowCollectorPassToUse(0));
    ASSERT_EQ(nullptr, plain->GetShader()->GetShadowCollectorPassToUse(0));
    camera->SetNearClipPlane(1.0f);
    camera->SetFarClipPlane(100.0f);
    ForwardLoopCall call(*loop, queue);
    // In front, nearer than the near plane, beyond the far plane, plain (the camera looks down +z).
    Build(call, {Vector3f(0, 0, 10), Vector3f(0, 0, 0.5f), Vector3f(0, 0, 500), Vector3f(0, 0, 20)},
          {collector, collector, collector, plain}, {0x12345u, 7u, 9u, 1u});
    renderers[0]->MarkDirty();
    std::vector<ShadowCollectorItem> items(call.shadowRangeObjects.size());
    const size_t count = BuildShadowCollectorItems(call, items.data());
    ASSERT_EQ(3u, count);
    EXPECT_EQ(1, renderers[0]->updates) << "a dirty renderer refreshes its transform";
    EXPECT_FALSE(renderers[0]->IsTransformDirty());
    EXPECT_EQ(0, renderers[1]->updates);
    std::vector<uint32_t> depthOf(4, 0xFFFFFFFFu);
    for (size_t i = 0; i < count; ++i)
    {
        const ShadowCollectorItem& item = items[i];
        EXPECT_EQ(collector->GetShadowCollectorHash(), item.collectorHash);
        const uint32_t mesh = renderers[size_t(item.objectIndex)]->meshID & 0xFFFFu;
        EXPECT_EQ(mesh, item.key >> 16);
        EXPECT_EQ(uint32_t(item.objectIndex % 4), (item.key >> 14) & 3u);
        depthOf[size_t(item.objectIndex)] = item.key & 0x3FFFu;
        if (i > 0)
        {
            EXPECT_LE(items[i - 1].key, item.key);
        }
    }
    EXPECT_EQ(0xFFFFFFFFu, depthOf[3]) << "no collector pass: not drawn";
    EXPECT_EQ(0u, depthOf[1]) << "in front of the near plane: negative depth";
    EXPECT_EQ(0x3FFFu, depthOf[2]) << "beyond the far plane";
    EXPECT_GT(depthOf[0], 0u);
    EXPECT_LT(depthOf[0], 0x3FFFu);
}

// Collection with the capability forced on: target, clear flags, blur and pool.
TEST_F(ForwardShadowsTest, CollectionClearsDependOnDepthReuseAndSoftShadowsAreBlurred)
{
    GetGraphicsCaps().hasShadowCollectorPass = true;
    Material* collector = Make(kCollectorShader);
    const char blurBody[] = "Properties { _MainTex (\"t\", 2D) = \"white\" {} }\nSubShader { Pass { } }";
    mapper->AddShader(MakeShader(ShaderText("Hidden/Shadow-ScreenBlur", blurBody)), "Hidden/Shadow-ScreenBlur");
    RenderBufferManager& pool = GetRenderBufferManager();
    const FastPropertyName blurParams("vorel_ShadowBlurParams");
    const Vector4f sentinel(-3, -3, -3, -3);

    struct Case
    {
        const char* name;
        int targetDepth;      // -1: no target texture
        int targetAntiAliasing;
        bool clearAfterShadows;
        int shadowMode;
        bool softSetting;
        uint32_t clearFlags;
        bool blurred;
        int objects;
    } cases[] = {
        {"no target", -1, 1, false, 1, true, 7u, false, 2},
        {"depth target reused", 2, 1, false, 1, false, 1u, false, 2},
        {"reused, clear after shadows", 2, 1, true, 2, false, 7u, false, 2},
        {"anti-aliased target", 2, 4, false, 1, true, 7u, false, 2},
        {"target without depth", 0, 1, false, 2, true, 7u, true, 2},
        {"more items than the stack holds", -1, 1, false, 1, false, 7u, false, kShadowCollectorStackItems + 35},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* target = nullptr;
        if (c.targetDepth >= 0)
        {
            target = pool.GetTempBuffer(160, 120, c.targetDepth, 0, 0, 1, c.targetAntiAliasing);
            ASSERT_NE(nullptr, target);
        }
        camera->SetTargetTexture(target);
        GetRenderManager().SetCurrentCamera(camera);
        Light* light = MakeLight(kLightTypeDirectional);
        light->SetShadows(c.shadowMode);
        ForwardLoopCall call(*loop, queue);
        std::vector<Vector3f> positions;
        for (int i = 0; i < c.objects; ++i)
            positions.push_back(Vector3f(float(i % 7), 0, 10.0f + float(i)));
        Build(call, positions, std::vector<Material*>(size_t(c.objects), collector),
              std::vector<uint32_t>(size_t(c.objects), 3u));
        RenderTexture* map = pool.GetTempBuffer(256, 256, 2, 0, 0, 1, 1);
        ASSERT_NE(nullptr, map);
        const size_t takenBefore = pool.GetTakenCount();
        Tintscript::GetGlobalProperties()->SetVector(blurParams, sentinel);
        Matrix4x4f matrices[4];
        for (Matrix4x4f& m : matrices)
            m.SetIdentity();
        const float splits[5] = {0.3f, 10, 20, 30, 40};
        Vector4f spheres[4];
        Device().ClearLog();

        RenderTexture* out = CollectScreenSpaceShadows(call, map, *light, matrices, splits, spheres, c.softSetting,
                                                       false, c.clearAfterShadows);
        ASSERT_NE(nullptr, out);
        EXPECT_NE(map, out);
        EXPECT_EQ(takenBefore, pool.GetTakenCount()) << "the map went back, the collected texture is taken";
        const std::vector<std::string> clears = Lines("Clear(");
        ASSERT_FALSE(clears.empty());
        EXPECT_EQ(0u, clears[0].find("Clear(" + std::to_string(c.clearFlags) + ", 1, 1, 1, 0, 1, 0)")) << clears[0];
        if (!c.blurred)
        {
            // The collection texture itself: its own depth unless the camera's is shared.
            EXPECT_EQ(c.targetDepth == 2 && c.targetAntiAliasing <= 1 ? kDepthFormatNone : kDepthFormat24,
                      out->GetDepthFormat());
        }
        EXPECT_EQ(size_t(c.objects), Lines("Draw ").size()) << "every object is drawn";
        const Vector4f params = Tintscript::PropertySheet::GetVectorValue(Tintscript::GetGlobalProperties(), blurParams);
        EXPECT_EQ(c.blurred, !(params == sentinel));
        pool.ReleaseTempBuffer(out);
        camera->SetTargetTexture(nullptr);
        if (target)
            pool.ReleaseTempBuffer(target);
        EXPECT_EQ(0u, pool.GetTakenCount());
    }
    for (bool rotated : {false, true})
        if (GetShadowBlurMaterial(rotated))
            DeleteObjectLocked(GetShadowBlurMaterial(rotated));
}

// Recording keyword rows.
void KeywordsOn(int type, int shadowType, bool screenSpace, bool soft)
{
    Device().Log().push_back("SetShadowKeywords " + std::to_string(type) + " " + std::to_string(shadowType) + " " +
                             std::to_string(int(screenSpace)) + " " + std::to_string(int(soft)));
}
void KeywordsOff() { Device().Log().push_back("SetNoShadowsKeywords"); }

// Without a map (no culling parameters in the shadow-cull record) the entry keeps a null texture
// and the keywords end cleared, even where the device collects in screen space.
TEST_F(ForwardShadowsTest, ALightWithoutAMapKeepsANullTextureAndClearsTheKeywords)
{
    GetGraphicsCaps().hasShadowCollectorPass = true;
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    hooks.SetShadowKeywords = &KeywordsOn;
    hooks.SetNoShadowsKeywords = &KeywordsOff;
    for (int type : {kLightTypeDirectional, kLightSpot})
    {
        Light* light = MakeLight(type);
        light->SetShadows(2);
        ActiveLight active;
        active.light = light;
        ShadowingLight entry;
        entry.light = &active;
        entry.shadowTexture = nullptr;
        entry.worldToShadow.SetIdentity();
        entry.receiverMin = Vector3f(-1, -1, -1);
        entry.receiverMax = Vector3f(1, 1, 1);
        ShadowCullData data;
        ForwardLoopCall call(*loop, queue);
        call.Init();
        Device().ClearLog();
        RenderLightShadowMap(call, entry, data, true, false, false);
        EXPECT_EQ(nullptr, entry.shadowTexture);
        std::vector<std::string> keywords;
        for (const std::string& line : Device().Log())
            if (line.rfind("SetShadowKeywords", 0) == 0 || line.rfind("SetNoShadowsKeywords", 0) == 0)
                keywords.push_back(line);
        const std::vector<std::string> expected = {"SetShadowKeywords " + std::to_string(type) + " 2 0 1",
                                                   "SetNoShadowsKeywords"};
        EXPECT_EQ(expected, keywords);
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    }
}

TEST_F(ForwardShadowsTest, RegistrationFillsBothRows)
{
    EXPECT_EQ(nullptr, GetCameraRenderHooks().RenderLightShadowMap);
    RegisterForwardShadowHooks();
    EXPECT_EQ(&RenderLightShadowMap, GetCameraRenderHooks().RenderLightShadowMap);
    EXPECT_EQ(&SetupShadowReceiverProperties, GetCameraRenderHooks().SetupShadowReceiverProperties);
}
}
