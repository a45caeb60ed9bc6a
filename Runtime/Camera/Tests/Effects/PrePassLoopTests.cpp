// The pre-pass loop and its light buffer on the recording device: the lighting layers, the base
// pass's stencil marks, clears and left-over objects, the depth textures by renderer, the
// depth-normals combine, the light passes' stencil, depth and face choices, the light buffer's
// start colour and pass in HDR and LDR, shadow modes and the pool.

#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace PrePassLoopTests
{
GfxDeviceRecording& Device()
{
    return MaterialsTestDevice();
}

void Mark(const std::string& line)
{
    Device().Log().push_back(line);
}

class LoggingRenderer : public BaseRenderer
{
public:
    LoggingRenderer(int identifier, int layerNumber)
        : BaseRenderer(kRendererIntermediate), id(identifier), layer(layerNumber)
    {
    }
    void Render(int, const ChannelAssigns&) override { Mark("Draw " + std::to_string(id)); }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    int id;
    int layer;
};

const char kPrePassShader[] =
    "SubShader { Pass { Tags { \"LightMode\" = \"PrePassBase\" } Color (1,1,1,1) } "
    "Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Color (1,1,1,1) } }";
const char kForwardShader[] = "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } }";
// Two passes told apart by their colours.
const char kLightingShader[] = "Properties { _LightTexture0 (\"t\", 2D) = \"white\" {} }\nSubShader { Pass { Color (0.25,0,0,1) } Pass { Color (0.75,0,0,1) } }";

// Recorded shadow rows.
void ShadowKeywords(int type, int mode, bool screenSpace, bool)
{
    Mark("SetShadowKeywords " + std::to_string(type) + " " + std::to_string(mode) + " " +
         std::to_string(int(screenSpace)));
}
void NoShadowKeywords() {}

struct ObjectSpec
{
    Vector3f position;
    bool prePass;
    int lightmapIndex;
    int layer;
    bool receiveShadows;
};

class PrePassLoopTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        ClearCameraRenderHooks();
        RegisterPrePassRenderLoop();
        GetCameraRenderHooks().SetShadowKeywords = &ShadowKeywords;
        GetCameraRenderHooks().SetNoShadowsKeywords = &NoShadowKeywords;
        // The camera's own path, so that no player settings are read.
        camera->SetRenderingPath(kRenderPathPrePass);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotRT = 2;
        caps.maxRenderTextureSize = 4096;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        Device().SetRenderer(kGfxRendererNull);
        loop = CameraRenderLoop::Create(*camera);
        loop->cullResults = &results;
        loop->shadowCullData = nullptr;
        loop->worldToCamera = camera->GetWorldToCameraMatrix();
        loop->renderRect = Rectf(0, 0, 640, 480);
        loop->queueHookCursor = INT_MIN;
        savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
        mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
        prePassMaterial = MakeMaterial(MakeShader(ShaderText("Test/PrePass", kPrePassShader)));
        forwardMaterial = MakeMaterial(MakeShader(ShaderText("Test/Forward", kForwardShader)));
    }
    void TearDown() override
    {
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);
        CameraRenderLoop::Destroy(loop);
        GetRenderBufferManager().ReleaseAll();
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
        DeleteObjectLocked(mapper);
        for (int which = 0; which < 3; ++which)
            if (Material* kept = GetPrePassKeptMaterial(which))
                DeleteObjectLocked(kept);
        ClearCameraRenderHooks();
        SetRenderLoopStencilEnabled(true);
        Device().SetRenderer(kGfxRendererNull);
        renderers.clear();
        EffectsTest::TearDown();
    }

    void Build(const std::vector<ObjectSpec>& specs)
    {
        results.visibleRenderers.clear();
        results.visibleRenderers.Reserve(specs.size());
        queue.clear();
        const Matrix4x4f& view = loop->worldToCamera;
        for (size_t i = 0; i < specs.size(); ++i)
        {
            renderers.emplace_back(new LoggingRenderer(int(i), specs[i].layer));
            renderers.back()->SetReceiveShadows(specs[i].receiveShadows);
            VisibleRenderer v;
            v.worldMatrix.SetTranslate(specs[i].position);
            v.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            v.worldAABB = AABB(specs[i].position, Vector3f(0.5f, 0.5f, 0.5f));
            v.invScale = 1.0f;
            v.transformType = 0;
            v.renderer = renderers.back().get();
            v.lodFade = 0.0f;
            results.visibleRenderers.push_back(v);
        }
        for (size_t i = 0; i < specs.size(); ++i)
        {
            RenderObjectEntry& e = *queue.Append();
            std::memset(&e, 0, sizeof(e));
            e.material = specs[i].prePass ? prePassMaterial : forwardMaterial;
            e.shader = e.material->GetShader();
            e.subShaderIndex = -1;
            e.renderQueue = 2000;
            e.lightmapIndex = uint16_t(specs[i].lightmapIndex);
            e.node = &results.visibleRenderers[i];
            e.viewDepth = -view.MultiplyPoint3(specs[i].position).z;
            e.sortDistance = -float(i); // queue order is draw order
        }
    }

    // The reference of the last stencil state set before "Draw <id>", and that state.
    std::pair<int, const GfxStencilState*> StencilBeforeDraw(int id, size_t from = 0) const
    {
        const std::vector<std::string>& log = Device().Log();
        int reference = -1;
        const GfxStencilState* state = nullptr;
        for (size_t i = from; i < log.size(); ++i)
        {
            void* pointer = nullptr;
            int ref = 0;
            if (std::sscanf(log[i].c_str(), "SetStencilState(%p, %d)", &pointer, &ref) == 2)
            {
                reference = ref;
                state = &static_cast<const DeviceStencilState*>(pointer)->sourceState;
            }
            if (log[i] == "Draw " + std::to_string(id))
                return {reference, state};
        }
        return {-2, nullptr};
    }

    static std::vector<std::string> Lines(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : Device().Log())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    static int Count(const std::string& line)
    {
        int n = 0;
        for (const std::string& l : Device().Log())
            n += l == line ? 1 : 0;
        return n;
    }

    Material* AddMapped(const char* name, const char* body)
    {
        Shader* shader = MakeShader(ShaderText(name, body));
        mapper->AddShader(shader, name);
        return MakeMaterial(shader);
    }

    CameraRenderLoop* loop = nullptr;
    CullResults results;
    RenderObjectQueue queue;
    std::vector<std::unique_ptr<LoggingRenderer>> renderers;
    Material* prePassMaterial = nullptr;
    Material* forwardMaterial = nullptr;
    ScriptMapper* mapper = nullptr;
    Object* savedMapper = nullptr;
};

TEST_F(PrePassLoopTest, TheFourLowestExcludedLayersGetStencilBitsThreeToZero)
{
    struct Case
    {
        uint32_t mask;
        std::vector<std::pair<int, int>> layerBits; // layer, bit (-1 none)
        int count;
    } cases[] = {
        {0u, {{0, -1}, {5, -1}}, 0},
        {1u << 5, {{5, 3}, {4, -1}, {6, -1}}, 1},
        {(1u << 2) | (1u << 9) | (1u << 31), {{2, 3}, {9, 2}, {31, 1}}, 3},
        {0x3Fu << 3, {{3, 3}, {4, 2}, {5, 1}, {6, 0}, {7, -1}, {8, -1}}, 6},
    };
    for (const Case& c : cases)
    {
        LightingLayers layers;
        BuildLightingLayers(c.mask, layers);
        EXPECT_EQ(c.mask, layers.layerMask);
        EXPECT_EQ(c.count, layers.layerCount) << "mask " << c.mask;
        for (const auto& lb : c.layerBits)
            EXPECT_EQ(lb.second, layers.stencilBits[lb.first]) << "mask " << c.mask << " layer " << lb.first;
    }

    // The lights' mask: the complement of the common culling mask; lights of mask 0 do not count.
    EXPECT_EQ(0u, GetLightsExcludedLayerMask()) << "no lights";
    Light* a = MakeLight(kLightPoint);
    Light* b = MakeLight(kLightSpot);
    Light* none = MakeLight(kLightSpot);
    a->SetCullingMask(~(1u << 5));
    b->SetCullingMask(~(1u << 7));
    none->SetCullingMask(0);
    EXPECT_EQ((1u << 5) | (1u << 7), GetLightsExcludedLayerMask());

    // A light excluding layer 5 (bit 3) marks 8; one excluding a layer beyond the four marks
    // nothing there; a light of every layer marks nothing.
    LightingLayers layers;
    BuildLightingLayers((1u << 5) | (0xFu << 10), layers);
    EXPECT_EQ(8u, LightCullingStencilBits(~(1u << 5), layers));
    EXPECT_EQ(0u, LightCullingStencilBits(~(1u << 13), layers)) << "layer 13 is the fifth excluded layer";
    EXPECT_EQ(4u | 1u, LightCullingStencilBits(~((1u << 10) | (1u << 12)), layers));
    EXPECT_EQ(0u, LightCullingStencilBits(0xFFFFFFFFu, layers));
}

TEST_F(PrePassLoopTest, BaseStencilMarksLeftOverObjectsAndReceiverBounds)
{
    ShadowCullData cull = MakeCullData();
    cull.shadowRange = 50.0f;
    loop->shadowCullData = &cull;
    // The camera looks down +z from the origin: z 10 is near, z 100 beyond the shadow distance,
    // z 50.3 is beyond with its centre but reaches into it.
    const std::vector<ObjectSpec> specs = {
        {Vector3f(0, 0, 10), true, 3, 0, true},     // lightmapped
        {Vector3f(1, 0, 100), true, 3, 0, true},    // lightmapped, beyond
        {Vector3f(2, 0, 10), true, 255, 0, true},   // dynamic
        {Vector3f(3, 0, 100), true, 255, 0, true},  // dynamic, beyond
        {Vector3f(4, 0, 50.3f), true, 255, 0, true}, // reaches into the distance
        {Vector3f(5, 0, 10), true, 255, 5, true},   // dynamic on excluded layer 5 (bit 3)
        {Vector3f(-9, 1, 20), false, 255, 0, true},  // left over, receiving
        {Vector3f(-20, 0, 100), false, 255, 0, true}, // left over, beyond
        {Vector3f(30, 0, 10), false, 255, 0, false}, // left over, not receiving
    };
    const int expected[] = {0x80, 0xA0, 0xC0, 0xE0, 0xC0, 0xC8};
    Build(specs);
    PrePassLoopCall call(*loop, queue);
    SortPrePassObjects(call);
    LightingLayers layers;
    BuildLightingLayers(1u << 5, layers);
    PrePassReceiverBounds receivers;
    receivers.Reset();
    RenderObjectQueue leftOver;
    SetRenderLoopStencilEnabled(false); // as the loop does around the base pass and the lights
    Device().Log().clear();
    RenderTexture* normals = RenderPrePassBase(call, camera->GetCurrentTargetTexture(), leftOver, layers, receivers);
    ASSERT_NE(nullptr, normals);
    EXPECT_EQ(kRTFormatARGB32, normals->GetColorFormat());
    EXPECT_EQ(kDepthFormatNone, normals->GetDepthFormat());

    for (int i = 0; i < 6; ++i)
    {
        const auto stencil = StencilBeforeDraw(i);
        EXPECT_EQ(expected[i], stencil.first) << "object " << i;
        ASSERT_NE(nullptr, stencil.second);
        EXPECT_EQ(1, stencil.second->stencilEnable);
        EXPECT_EQ(0xFF, stencil.second->readMask);
        EXPECT_EQ(0xEF, stencil.second->writeMask) << "bit 4 is left to the light volumes";
        EXPECT_EQ(kFuncAlways, stencil.second->stencilFuncFront);
        EXPECT_EQ(kFuncAlways, stencil.second->stencilFuncBack);
        EXPECT_EQ(kStencilOpReplace, stencil.second->stencilPassOpFront);
        EXPECT_EQ(kStencilOpKeep, stencil.second->stencilZFailOpFront);
    }
    for (int i = 6; i < 9; ++i)
        EXPECT_EQ(0, Count("Draw " + std::to_string(i))) << "left-over objects are not drawn here";
    ASSERT_EQ(3u, leftOver.size());
    EXPECT_EQ(&results.visibleRenderers[6], leftOver[0].node);
    EXPECT_EQ(&results.visibleRenderers[7], leftOver[1].node);
    EXPECT_EQ(&results.visibleRenderers[8], leftOver[2].node);
    // The pre-pass objects span x -0.5..5.5 and y -0.5..0.5; the receiving left-over within the
    // distance adds x -9.5 and y 1.5; the two others add nothing.
    EXPECT_EQ(Vector3f(-9.5f, -0.5f, 9.5f), receivers.min);
    EXPECT_EQ(Vector3f(5.5f, 1.5f, 100.5f), receivers.max);
    GetRenderBufferManager().ReleaseTempBuffer(normals);
    loop->temporaryTextures.clear();
}

TEST_F(PrePassLoopTest, ClearFlagsFourKeepDepthAndStencilInTheBasePass)
{
    struct Case
    {
        int clearFlags;
        const char* clear;
    } cases[] = {{4, "Clear(1, 0, 0, 0, 0, 1, 0)"}, {2, "Clear(7, 0, 0, 0, 0, 1, 0)"}, {1, "Clear(7, 0, 0, 0, 0, 1, 0)"}};
    Build({});
    for (const Case& c : cases)
    {
        camera->SetClearFlags(c.clearFlags);
        PrePassLoopCall call(*loop, queue);
        LightingLayers layers;
        BuildLightingLayers(0, layers);
        PrePassReceiverBounds receivers;
        receivers.Reset();
        RenderObjectQueue leftOver;
        Device().Log().clear();
        RenderPrePassBase(call, nullptr, leftOver, layers, receivers);
        EXPECT_EQ(std::vector<std::string>{c.clear}, Lines("Clear(")) << "clear flags " << c.clearFlags;
        EXPECT_TRUE(receivers.IsEmpty());
    }
}

TEST_F(PrePassLoopTest, AnEmptyQueueMakesTheNormalsBufferASmallLightBufferAndTheFinalPass)
{
    Build({});
    for (bool hdr : {false, true})
    {
        camera->SetHDR(hdr);
        camera->SetupRender(0);
        ASSERT_EQ(hdr, camera->GetUsingHDR());
        RenderObjectQueue* leftOver = nullptr;
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
        bool separate = true;
        ActiveLights lights;
        Device().Log().clear();
        RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
        ASSERT_NE(nullptr, leftOver);
        EXPECT_TRUE(leftOver->empty());
        delete leftOver;
        EXPECT_FALSE(separate);
        EXPECT_EQ(nullptr, depthNormals);
        EXPECT_EQ(nullptr, shadow);
        ASSERT_NE(nullptr, depth) << "the normals buffer";
        EXPECT_TRUE(GetRenderLoopStencilEnabled()) << "switched on again";

        // Normals buffer, the 16 x 16 stand-in and the light buffer itself are listed for release.
        ASSERT_EQ(2u, loop->temporaryTextures.size());
        EXPECT_EQ(depth, loop->temporaryTextures[0]);
        RenderTexture* lightBuffer = loop->temporaryTextures[1];
        EXPECT_EQ(16, lightBuffer->GetWidth());
        EXPECT_EQ(16, lightBuffer->GetHeight());
        Tintscript::TexEnv* env = Tintscript::GetGlobalProperties()->GetTexEnv(FastPropertyName("_LightBuffer"));
        ASSERT_NE(nullptr, env);
        EXPECT_EQ(lightBuffer->GetTextureID(), env->m_AssignedTextureID);
        const std::string standIn = hdr ? "Clear(1, 0, 0, 0, 0, 1, 0)" : "Clear(1, 1, 1, 1, 1, 1, 0)";
        const std::vector<std::string> clears = Lines("Clear(");
        ASSERT_GE(clears.size(), 3u);
        EXPECT_EQ("Clear(7, 0, 0, 0, 0, 1, 0)", clears[0]) << "normals buffer";
        EXPECT_EQ(standIn, clears[1]);
        EXPECT_EQ(0u, clears[2].find("Clear(1, ")) << "the final pass clears colour only: " << clears[2];
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    }
}

TEST_F(PrePassLoopTest, DepthTextureModeTwoBlitsTheCombineOverAFlatNormalClear)
{
    Build({{Vector3f(0, 0, 10), true, 255, 0, true}});
    camera->SetDepthTextureMode(kDepthTextureDepthNormals);
    for (bool withShader : {false, true})
    {
        if (withShader)
            AddMapped("Hidden/Internal-CombineDepthNormals", "SubShader { Pass { Color (1,1,1,1) } }");
        RenderObjectQueue* leftOver = nullptr;
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
        bool separate = false;
        ActiveLights lights;
        Device().Log().clear();
        RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
        delete leftOver;
        const std::vector<std::string> clears = Lines("Clear(");
        if (!withShader)
        {
            EXPECT_EQ(nullptr, depthNormals);
            for (const std::string& clear : clears)
                EXPECT_NE("Clear(1, 0.5, 0.5, 1, 1, 1, 0)", clear);
        }
        else
        {
            ASSERT_NE(nullptr, depthNormals);
            EXPECT_EQ(kDepthFormatNone, depthNormals->GetDepthFormat());
            EXPECT_EQ("Clear(1, 0.5, 0.5, 1, 1, 1, 0)", clears.back());
            Tintscript::TexEnv* env =
                Tintscript::GetGlobalProperties()->GetTexEnv(FastPropertyName("_CameraDepthNormalsTexture"));
            ASSERT_NE(nullptr, env);
            EXPECT_EQ(depthNormals->GetTextureID(), env->m_AssignedTextureID);
            EXPECT_EQ(depthNormals, loop->temporaryTextures.back());
        }
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    }
}

TEST_F(PrePassLoopTest, TheDepthTextureByRenderer)
{
    Build({{Vector3f(0, 0, 10), true, 255, 0, true}, {Vector3f(1, 0, 12), true, 255, 0, true}});
    struct Case
    {
        GfxDeviceRenderer renderer;
        int drawsOfEach; // base pass, again into the separate depth texture
        bool separate;
    } cases[] = {{kGfxRendererGLES20, 2, true}, {kGfxRendererGLES20Alt, 2, true}, {kGfxRendererGLES30, 1, true},
                 {kGfxRendererNull, 1, false}};
    for (const Case& c : cases)
    {
        Device().SetRenderer(c.renderer);
        RenderObjectQueue* leftOver = nullptr;
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
        bool separate = false;
        ActiveLights lights;
        Device().Log().clear();
        RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
        delete leftOver;
        // Each object is drawn by the base pass, the final pass and, on ES 2.0, the depth pass.
        EXPECT_EQ(c.drawsOfEach + 1, Count("Draw 0")) << "renderer " << c.renderer;
        EXPECT_EQ(c.drawsOfEach + 1, Count("Draw 1")) << "renderer " << c.renderer;
        EXPECT_EQ(c.separate, separate) << "renderer " << c.renderer;
        ASSERT_NE(nullptr, depth);
        EXPECT_EQ(c.separate ? kRTFormatDepth : kRTFormatARGB32, depth->GetColorFormat()) << "renderer " << c.renderer;
        EXPECT_EQ(depth == loop->temporaryTextures[0], !c.separate) << "the normals buffer without a separate one";
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    }
}

// ---- the light buffer ----

class PrePassLightTest : public PrePassLoopTest
{
protected:
    void SetUp() override
    {
        PrePassLoopTest::SetUp();
        lighting = AddMapped("Hidden/Internal-PrePassLighting", kLightingShader);
        Build({});
        call.reset(new PrePassLoopCall(*loop, queue));
        BuildLightingLayers(1u << 5, layers);
        receivers.Reset();
        SetRenderLoopStencilEnabled(false);
    }
    void TearDown() override
    {
        call.reset();
        PrePassLoopTest::TearDown();
    }

    ActiveLight Active(Light& light, int lightClass = 0, bool near = false, bool far = false)
    {
        ActiveLight a;
        a.light = &light;
        a.type = light.GetType();
        a.lightmapMode = lightClass;
        a.onScreen = true;
        a.intersectsNear = near;
        a.intersectsFar = far;
        a.screenRect = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
        a.cullingMask = light.GetCullingMask();
        return a;
    }

    // Draws the light alone into a fresh light buffer and returns the log from its first light pass.
    RenderTexture* Draw(const ActiveLight& active, bool main = false, int lightmapsMode = 0)
    {
        PrePassLightContext context;
        context.shadowCullData = cull.get();
        context.qualityShadows = Quality().shadows;
        context.lightmapsMode = lightmapsMode;
        context.lightBuffer = &lightBuffer;
        context.fade = Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
        GfxStencilState off;
        context.depthOffStencil = Device().CreateStencilState(off);
        context.receivers = receivers;
        SaveDeviceMatrices(saved);
        context.savedMatrices = &saved;
        context.layers = &layers;
        context.target = nullptr;
        return RenderPrePassLight(*call, context, active, main);
    }

    // Each light pass (the lighting material made current: its colour) with the stencil state
    // and reference, depth state and raster state that followed it.
    struct LightPass
    {
        float red;
        const GfxStencilState* stencil;
        int reference;
        const GfxDepthState* depth;
        const GfxRasterState* raster;
    };
    std::vector<LightPass> LightPasses() const
    {
        std::vector<LightPass> passes;
        float red = -1.0f;
        for (const std::string& line : Device().Log())
        {
            float r, g, b, a;
            void* pointer = nullptr;
            int ref = 0;
            if (std::sscanf(line.c_str(), "SetColor(%g, %g, %g, %g)", &r, &g, &b, &a) == 4)
                red = r;
            else if (std::sscanf(line.c_str(), "SetStencilState(%p, %d)", &pointer, &ref) == 2)
            {
                const GfxStencilState& state = static_cast<const DeviceStencilState*>(pointer)->sourceState;
                if (state.stencilEnable && state.stencilFuncFront == kFuncEqual)
                    passes.push_back({red, &state, ref, nullptr, nullptr});
            }
            else if (passes.empty())
                continue;
            else if (std::sscanf(line.c_str(), "SetDepthState(%p)", &pointer) == 1)
                passes.back().depth = &static_cast<const DeviceDepthState*>(pointer)->sourceState;
            else if (std::sscanf(line.c_str(), "SetRasterState(%p)", &pointer) == 1)
                passes.back().raster = &static_cast<const DeviceRasterState*>(pointer)->sourceState;
        }
        return passes;
    }

    void ReleaseLightBuffer()
    {
        GetRenderBufferManager().ReleaseTempBuffer(lightBuffer);
        lightBuffer = nullptr;
    }

    Material* lighting = nullptr;
    std::unique_ptr<PrePassLoopCall> call;
    LightingLayers layers;
    PrePassReceiverBounds receivers;
    RenderTexture* lightBuffer = nullptr;
    SavedDeviceMatrices saved;
    std::unique_ptr<ShadowCullData> cull;
};

TEST_F(PrePassLightTest, VolumesCrossingTheClipPlanesChooseFacesDepthTestsAndQuads)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 10));
    light->SetRange(3.0f);
    struct Case
    {
        bool near, far;
        int depthFunc, cull;
        bool quad, marks;
    } cases[] = {
        {false, false, kFuncLEqual, kCullBack, false, true},
        {true, false, kFuncGreater, kCullFront, false, false},
        {false, true, kFuncLEqual, kCullBack, false, false},
        {true, true, kFuncLEqual, kCullBack, true, false},
    };
    for (const Case& c : cases)
    {
        Device().Log().clear();
        Draw(Active(*light, 0, c.near, c.far));
        const std::vector<LightPass> passes = LightPasses();
        ASSERT_EQ(1u, passes.size());
        const LightPass& p = passes[0];
        ASSERT_TRUE(p.stencil && p.depth && p.raster);
        EXPECT_EQ(c.depthFunc, p.depth->depthFunc) << "near " << c.near << " far " << c.far;
        EXPECT_EQ(0, p.depth->depthWrite);
        EXPECT_EQ(c.cull, p.raster->cullMode) << "near " << c.near << " far " << c.far;
        EXPECT_EQ(c.quad ? 1u : 0u, Lines("ImmediateBegin").size()) << "near " << c.near << " far " << c.far;
        EXPECT_EQ(c.marks ? 0x10 : 0xFF, p.stencil->writeMask);
        EXPECT_EQ(c.marks ? 0x90 : 0x80, p.reference);
        ReleaseLightBuffer();
    }

    // The marking draw before the light pass: no colour, both faces, depth fail inverts bit 4.
    Device().Log().clear();
    Draw(Active(*light));
    bool sawMark = false;
    for (const std::string& line : Device().Log())
    {
        void* pointer = nullptr;
        int ref = 0;
        if (std::sscanf(line.c_str(), "SetStencilState(%p, %d)", &pointer, &ref) == 2 && ref == 0xC0)
        {
            const GfxStencilState& s = static_cast<const DeviceStencilState*>(pointer)->sourceState;
            EXPECT_EQ(0x10, s.writeMask);
            EXPECT_EQ(kFuncAlways, s.stencilFuncFront);
            EXPECT_EQ(kStencilOpInvert, s.stencilZFailOpFront);
            EXPECT_EQ(kStencilOpInvert, s.stencilZFailOpBack);
            EXPECT_EQ(kStencilOpKeep, s.stencilPassOpFront);
            sawMark = true;
        }
    }
    EXPECT_TRUE(sawMark);
    const std::vector<LightPass> passes = LightPasses();
    ASSERT_EQ(1u, passes.size());
    EXPECT_EQ(kStencilOpZero, passes[0].stencil->stencilPassOpFront) << "the light pass clears the mark";
    EXPECT_EQ(kStencilOpZero, passes[0].stencil->stencilZFailOpBack);
    EXPECT_EQ(0x90, passes[0].stencil->readMask);
    ReleaseLightBuffer();
}

TEST_F(PrePassLightTest, ScreenHeightChoosesTheCoarseOrFineSphereAndSpotsDrawThePyramid)
{
    const char* const shapes[3] = {"icosahedron", "icosphere", "pyramid"};
    Mesh* meshes[3] = {};
    for (int which = 0; which < 3; ++which)
    {
        meshes[which] = Mesh::ConstructComplete(kMemBaseObject);
        ASSERT_TRUE(BuildPrimitiveMesh(shapes[which], *meshes[which]));
        SetPrePassLightMesh(which, meshes[which]);
    }
    Light* point = MakeLight(kLightPoint, Vector3f(0, 0, 10));
    point->SetRange(3.0f);
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, 10));
    spot->SetRange(3.0f);
    struct Case
    {
        Light* light;
        float screenHeight;
        int mesh;
    } cases[] = {
        {point, 0.1f, 0},
        {point, 0.25f, 0},
        {point, 0.2501f, 1},
        {point, 1.0f, 1},
        {spot, 0.1f, 2},
        {spot, 1.0f, 2},
    };
    for (const Case& c : cases)
    {
        ActiveLight active = Active(*c.light);
        active.screenRect = Rectf(0.0f, 0.0f, 0.5f, c.screenHeight);
        Device().Log().clear();
        Draw(active);
        // The light pass draws the volume once (the marking draw before it a second time).
        std::vector<unsigned> vertexCounts;
        for (const std::string& line : Lines("VBO::DrawVBO"))
        {
            unsigned first, count, firstVertex, vertices;
            int topology;
            ASSERT_EQ(5, std::sscanf(line.c_str(), "VBO::DrawVBO(%u, %u, %d, %u, %u)", &first, &count, &topology,
                                     &firstVertex, &vertices));
            vertexCounts.push_back(vertices);
        }
        EXPECT_EQ(2u, vertexCounts.size()) << "height " << c.screenHeight;
        for (unsigned vertices : vertexCounts)
            EXPECT_EQ(meshes[c.mesh]->GetVertexCount(), vertices)
                << "height " << c.screenHeight << " type " << c.light->GetType();
        EXPECT_TRUE(Lines("ImmediateBegin").empty()) << "a volume, not a quad";
        ReleaseLightBuffer();
    }
    for (int which = 0; which < 3; ++which)
    {
        SetPrePassLightMesh(which, nullptr);
        DeleteObjectLocked(meshes[which]);
    }
}

TEST_F(PrePassLightTest, StencilTestsByLightmappingClassAndExcludedLayers)
{
    Light* light = MakeLight(kLightTypeDirectional);
    struct Case
    {
        int lightClass, lightmapsMode;
        uint32_t cullingMask;
        std::vector<std::pair<int, int>> readAndReference; // per pass
    } cases[] = {
        {0, 0, ~0u, {{0x80, 0x80}}},
        {0, 0, ~(1u << 5), {{0x88, 0x80}}},
        {1, 0, ~0u, {{0xC0, 0xC0}}},
        {1, kDualLightmapsMode, ~0u, {{0xC0, 0xC0}, {0xE0, 0x80}}},
        {2, 0, ~(1u << 5), {{0xC8, 0xC0}, {0xE8, 0x80}}},
    };
    for (const Case& c : cases)
    {
        light->SetCullingMask(c.cullingMask);
        Device().Log().clear();
        Draw(Active(*light, c.lightClass), false, c.lightmapsMode);
        const std::vector<LightPass> passes = LightPasses();
        ASSERT_EQ(c.readAndReference.size(), passes.size()) << "class " << c.lightClass;
        for (size_t p = 0; p < passes.size(); ++p)
        {
            EXPECT_EQ(c.readAndReference[p].first, passes[p].stencil->readMask) << "class " << c.lightClass << " pass " << p;
            EXPECT_EQ(c.readAndReference[p].second, passes[p].reference) << "class " << c.lightClass << " pass " << p;
            EXPECT_EQ(kFuncEqual, passes[p].stencil->stencilFuncFront);
            EXPECT_EQ(0xFF, passes[p].stencil->writeMask);
        }
        EXPECT_EQ(1u, Lines("ImmediateBegin").size() / passes.size()) << "directional lights draw screen quads";
        ReleaseLightBuffer();
    }
}

TEST_F(PrePassLightTest, HdrStartsBlackWithPassOneAndLdrWhiteWithPassZero)
{
    Light* light = MakeLight(kLightTypeDirectional);
    for (bool hdr : {false, true})
    {
        camera->SetHDR(hdr);
        camera->SetupRender(0);
        ASSERT_EQ(hdr, camera->GetUsingHDR());
        Device().Log().clear();
        Draw(Active(*light));
        ASSERT_NE(nullptr, lightBuffer);
        EXPECT_EQ(hdr ? Device().GetDefaultHDRRTFormat() : int(kRTFormatARGB32), lightBuffer->GetColorFormat());
        EXPECT_EQ(hdr ? "Clear(1, 0, 0, 0, 0, 1, 0)" : "Clear(1, 1, 1, 1, 1, 1, 0)", Lines("Clear(").at(0));
        const std::vector<LightPass> passes = LightPasses();
        ASSERT_EQ(1u, passes.size());
        EXPECT_EQ(hdr ? 0.75f : 0.25f, passes[0].red);
        ReleaseLightBuffer();
    }
}

TEST_F(PrePassLightTest, LightValuesAndTheMipBiasOfTheLightTexture)
{
    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    light->SetRange(4.0f);
    light->SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    light->SetIntensity(0.5f);
    lighting = GetPrePassLightingMaterial();
    ASSERT_NE(nullptr, lighting);
    Tintscript::TexEnv* env = lighting->EnsurePropertySheet()->GetTexEnv(FastPropertyName("_LightTexture0"));
    ASSERT_NE(nullptr, env);
    env->SetMipBias(0.0f);
    Draw(Active(*light, 0, true, true));
    EXPECT_EQ(ColorRGBA(1, 2, 3, 1.0f / 16.0f), lighting->GetColor(FastPropertyName("_LightPos")));
    EXPECT_EQ(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f), lighting->GetColor(FastPropertyName("_LightColor")));
    EXPECT_EQ(1.0f, lighting->GetFloat(FastPropertyName("_LightAsQuad")));
    env = lighting->EnsurePropertySheet()->GetTexEnv(FastPropertyName("_LightTexture0"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(-8.0f, env->m_MipBias);
    // The first pass's fade: (F0, F1, 0, 0) and shadow data (1 - strength, F1, F2, F3).
    EXPECT_EQ(Vector4f(0.1f, 0.2f, 0, 0), BuiltinVector(Device(), "vorel_LightmapFade"));
    EXPECT_EQ(Vector4f(1.0f - light->GetShadowSettings().m_Strength, 0.2f, 0.3f, 0.4f),
              BuiltinVector(Device(), "_LightShadowData"));
    ReleaseLightBuffer();
}

TEST_F(PrePassLightTest, HardOnlyQualityRendersSoftLightsHard)
{
    cull.reset(new ShadowCullData(MakeCullData()));
    receivers.Merge(Vector3f(-1, -1, 5), Vector3f(1, 1, 7));
    Light* light = MakeLight(kLightSpot, Vector3f(0, 5, 5), Vector3f(90, 0, 0));
    light->SetShadows(2);
    const uint32_t shadowEntry = 0;
    for (int quality : {1, 2})
    {
        Quality().shadows = quality;
        ActiveLight active = Active(*light);
        active.shadow = &shadowEntry;
        Device().Log().clear();
        Draw(active);
        const std::vector<std::string> keywords = Lines("SetShadowKeywords");
        ASSERT_FALSE(keywords.empty());
        EXPECT_EQ("SetShadowKeywords 0 " + std::to_string(quality) + " 0", keywords[0]) << "quality " << quality;
        ReleaseLightBuffer();
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "a non-main light's map went back";
    }
}

TEST_F(PrePassLightTest, TheMainDirectionalShadowIsReturnedAndOtherwiseReleased)
{
    AddMapped("Hidden/Internal-PrePassCollectShadows", "SubShader { Pass { Color (1,1,1,1) } }");
    AddCaster(Vector3f(0, 0, 10), {casterMaterial});
    cull.reset(new ShadowCullData(MakeCullData()));
    receivers.Merge(Vector3f(-5, -1, 0), Vector3f(5, 1, 20));
    Light* light = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(45, 0, 0));
    light->SetShadows(1);
    const uint32_t shadowEntry = 0;
    ActiveLight active = Active(*light);
    active.shadow = &shadowEntry;
    for (bool main : {true, false})
    {
        Device().Log().clear();
        RenderTexture* shadow = Draw(active, main);
        EXPECT_EQ(main, shadow != nullptr) << "main " << main;
        const std::vector<std::string> keywords = Lines("SetShadowKeywords");
        ASSERT_FALSE(keywords.empty());
        EXPECT_EQ("SetShadowKeywords 1 1 1", keywords.back()) << "screen-space for the light passes";
        EXPECT_NE(0u, Lines("Clear(1, 1, 0, 1, 0").size()) << "the collection target";
        if (shadow)
        {
            EXPECT_EQ(kRTFormatARGB32, shadow->GetColorFormat());
            Tintscript::TexEnv* env =
                GetPrePassLightingMaterial()->EnsurePropertySheet()->GetTexEnv(FastPropertyName("_ShadowMapTexture"));
            ASSERT_NE(nullptr, env);
            EXPECT_EQ(shadow->GetTextureID(), env->m_AssignedTextureID);
            EXPECT_EQ(2u, GetRenderBufferManager().GetTakenCount()) << "light buffer and the collected texture";
            GetRenderBufferManager().ReleaseTempBuffer(shadow);
        }
        ReleaseLightBuffer();
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "main " << main;
    }
}

TEST_F(PrePassLightTest, WithoutLightsTheClearedSmallBufferStandsIn)
{
    ActiveLights none;
    RenderTexture* buffer = nullptr;
    RenderTexture* shadow = reinterpret_cast<RenderTexture*>(1);
    Device().Log().clear();
    RenderPrePassLighting(*call, none, nullptr, 0, nullptr, buffer, Vector4f(0, 0, 0, 0), layers, receivers, shadow);
    EXPECT_EQ(nullptr, shadow);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(16, buffer->GetWidth());
    EXPECT_EQ(std::vector<std::string>{"Clear(1, 1, 1, 1, 1, 1, 0)"}, Lines("Clear("));
    GetRenderBufferManager().ReleaseTempBuffer(buffer);
}
} // namespace PrePassLoopTests
