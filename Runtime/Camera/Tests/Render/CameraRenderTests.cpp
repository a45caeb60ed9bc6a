// One camera's cull and render over the recording device: the re-entry guards, the order of the
// scene messages around culling and the loop, on-demand renders, the set-up's target decisions,
// the built-in values, the clears and the start-up rows.

#include "Runtime/Camera/Tests/Render/CameraRenderTestSupport.h"

#include "Runtime/Camera/CameraRenderRegistration.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace
{
class CameraRenderPathTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // Culling is seen through the shadow-cull row, which culling calls for shadow casters.
        GetCameraRenderHooks().CreateShadowCullData = [](Camera&, const Vector3f&, Shader*, int, bool,
                                                         const CullingParameters&) -> ShadowCullData* {
            Events().push_back("cull");
            return nullptr;
        };
        GetCameraRenderHooks().RenderGUILayer = [](Camera&) { Events().push_back("GUILayer"); };
    }

    int CountEvents(const std::string& name) const
    {
        int n = 0;
        for (const std::string& e : Events())
            n += e == name ? 1 : 0;
        return n;
    }

    GfxDeviceRecording& device = MaterialsTestDevice();
};

int CountMessages(const std::vector<std::string>& messages, const std::string& text)
{
    int n = 0;
    for (const std::string& m : messages)
        n += m.find(text) != std::string::npos ? 1 : 0;
    return n;
}

const std::vector<std::string> kFullRender = {"OnPreCull",        "cull",         "OnPreRender",
                                              "forward(opaque)", "forward(transparent)", "OnPostRender",
                                              "GUILayer"};

TEST_F(CameraRenderPathTest, ScenePassesRunInOrderAroundCullingAndTheLoop)
{
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});
    // A camera moved in "OnPreCull" culls and draws from its new place.
    OnPreCullAction() = [this] { camera->GetTransformPtr()->SetPosition(Vector3f(0, 0, -2)); };
    CullAndRender();
    EXPECT_EQ(kFullRender, Events());
    ASSERT_EQ(2u, LoopCalls().size());
    EXPECT_EQ(1u, LoopCalls()[0].entries.size());
    EXPECT_EQ(Vector3f(0, 0, -2), LoopCalls()[0].cameraPosition);
    EXPECT_FLOAT_EQ(7.0f, LoopCalls()[0].entries[0].viewDepth);
}

TEST_F(CameraRenderPathTest, EachRenderMeasuresTheVelocitySinceThePreviousOne)
{
    GetCameraServices().GetInverseDeltaTime = [] { return 20.0f; };
    camera->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0));
    CullAndRender();
    camera->GetTransformPtr()->SetPosition(Vector3f(0.5f, 0, -1));
    CullAndRender();
    EXPECT_EQ(Vector3f(10, 0, -20), camera->GetVelocity());
    CullResults unculled;
    camera->GetTransformPtr()->SetPosition(Vector3f(5, 5, 5));
    camera->Render(unculled, RenderManager::kPassRenderFlags);
    EXPECT_EQ(Vector3f(10, 0, -20), camera->GetVelocity()) << "a refused render measures nothing";
}

TEST_F(CameraRenderPathTest, ReentryIsRefusedOnceAndTheOuterPassCompletes)
{
    const std::string cullMessage = "Recursive culling with the same camera is not possible.";
    const std::string renderMessage = "Attempting to render from a camera that is currently rendering. Create a copy "
                                      "of the camera (Camera.CopyFrom) if you wish to do this.";
    struct Case
    {
        const char* name;
        bool fromPreCull;
        std::string message;
    } cases[] = {{"cull from OnPreCull", true, cullMessage}, {"render from OnPreRender", false, renderMessage}};
    for (const Case& c : cases)
    {
        Events().clear();
        LoopCalls().clear();
        TakeErrors();
        int inner = 0;
        std::function<void()> again = [&] {
            if (inner++ > 0)
                return;
            CullResults results;
            if (c.fromPreCull)
                camera->Cull(results);
            else
            {
                results.isCulled = true;
                camera->Render(results, RenderManager::kPassRenderFlags);
            }
        };
        OnPreCullAction() = c.fromPreCull ? again : nullptr;
        OnPreRenderAction() = c.fromPreCull ? nullptr : again;
        CullAndRender();
        const std::vector<std::string> errors = TakeErrors();
        EXPECT_EQ(1, CountMessages(errors, c.message)) << c.name;
        EXPECT_EQ(0, CountMessages(errors, "Camear")) << c.name;
        EXPECT_EQ(2u, LoopCalls().size()) << c.name << ": the outer render draws both queues once";
        EXPECT_EQ(1, CountEvents("OnPostRender")) << c.name;
        EXPECT_FALSE(camera->IsCulling()) << c.name;
        EXPECT_FALSE(camera->IsRendering()) << c.name;
    }
}

TEST_F(CameraRenderPathTest, RenderNeedsCulledResultsAndARenderableCamera)
{
    CullResults unculled;
    camera->Render(unculled, RenderManager::kPassRenderFlags);
    EXPECT_TRUE(LoopCalls().empty());
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    CullResults results;
    camera->Cull(results);
    EXPECT_FALSE(results.isCulled);
    EXPECT_TRUE(Events().empty()) << "an invalid camera sends no OnPreCull";
}

TEST_F(CameraRenderPathTest, ADisabledCameraRendersOnDemandButNotFromTheRenderManager)
{
    RegisterCameraRenderHooks();
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});
    GetRenderManager().RenderCameras();
    EXPECT_EQ(kFullRender, Events()) << "the enabled camera through the render manager";

    camera->SetEnabled(false);
    Events().clear();
    GetRenderManager().RenderCameras();
    EXPECT_TRUE(Events().empty());

    camera->StandaloneRender(RenderManager::kPassRenderFlags, nullptr, "");
    EXPECT_EQ(kFullRender, Events()) << "on demand, GUI layer included";
}

TEST_F(CameraRenderPathTest, AReplacementShaderRenderSendsNoSceneMessagesAndDrawsNoGUILayer)
{
    GetCameraRenderHooks().RenderCameraFlares = [](Camera&) { Events().push_back("flares"); };
    Shader* replacement = MakeShader(ShaderText("Test/Replace", "SubShader { Pass { } }"));
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});
    camera->StandaloneRender(RenderManager::kPassRenderFlags, nullptr, "");
    EXPECT_EQ(1, CountEvents("flares"));
    Events().clear();
    camera->StandaloneRender(RenderManager::kPassRenderFlags, replacement, "");
    EXPECT_EQ(std::vector<std::string>({"OnPreCull", "cull", "forward(opaque)", "forward(transparent)"}), Events());
    ASSERT_EQ(2u, LoopCalls().size() - 2);
    EXPECT_EQ(replacement, LoopCalls()[2].entries.at(0).shader);
}

// ---- set-up ----

TEST_F(CameraRenderPathTest, SetupRenderDecidesTheIntermediateAndTheBackBufferTargets)
{
    RenderTexture* target = MakeRenderTexture(64, 32);
    RenderTexture* intermediate = MakeRenderTexture(160, 120);
    RenderTexture* owner = MakeRenderTexture(64, 32);
    static RenderTexture* s_Intermediate;
    s_Intermediate = intermediate;
    GetCameraRenderHooks().ImageFiltersPrepare = [](ImageFilters& filters, bool, bool, int) {
        filters.firstTexture = s_Intermediate;
    };
    RenderSurfaceHandle surface = device.CreateRenderColorSurface(0, 64, 32, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle depthSurface = device.CreateRenderDepthSurface(0, 64, 32, 1, kTexDim2D, kDepthFormat24, 0);
    const ImageFilter opaqueEffect = {receiver, nullptr, false, true};
    const ImageFilter finalEffect = {receiver, nullptr, false, false};
    enum Target { kScreen, kTexture, kBuffers };
    struct Case
    {
        int path;
        bool multisample;     // device support and quality anti-aliasing 2
        int effects;          // 0 none, 1 after opaque, 2 final only
        Target target;
        int clearFlags;
        bool prepared;        // the chain prepared an intermediate texture
        bool intermediateU, backBufferS;
        RenderTexture* current;
    } cases[] = {
        {1, false, 0, kScreen, 2, true, false, false, intermediate},
        {1, false, 0, kScreen, 3, true, false, true, nullptr},
        {1, false, 0, kScreen, 4, true, false, true, nullptr},
        {1, false, 0, kScreen, 1, false, false, false, nullptr},
        {1, true, 0, kScreen, 2, true, false, true, nullptr},
        {1, false, 1, kScreen, 3, true, true, false, intermediate},
        {1, true, 1, kScreen, 3, true, false, true, nullptr},
        {1, false, 2, kScreen, 3, true, false, true, nullptr},
        {2, true, 0, kScreen, 3, true, true, false, intermediate},
        {1, false, 0, kTexture, 3, false, false, false, target},
        {1, false, 0, kTexture, 3, true, false, false, intermediate},
        {1, false, 0, kBuffers, 3, false, false, false, owner},
    };
    GetCameraRenderHooks().RunPrePassLoop = [](CameraRenderLoop&, RenderObjectQueue&, RenderObjectQueue*&,
                                               RenderTexture*&, RenderTexture*&, RenderTexture*&,
                                               const ActiveLights&, bool, bool&) {};
    GetGraphicsCaps().hasPrePassRenderLoop = true;
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().shaderCaps = 30;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        camera->SetRenderingPath(c.path);
        GetGraphicsCaps().hasMultiSample = c.multisample;
        static int s_AntiAliasing;
        s_AntiAliasing = c.multisample ? 2 : 0;
        GetCameraServices().GetQualityAntiAliasing = [] { return s_AntiAliasing; };
        ImageFilters& filters = CameraRenderLoop::GetImageFilters(camera->GetRenderLoop());
        filters.afterOpaque.clear();
        filters.final.clear();
        filters.firstTexture = nullptr;
        if (c.effects == 1)
            camera->AddImageFilter(opaqueEffect);
        if (c.effects == 2)
            camera->AddImageFilter(finalEffect);
        if (c.target == kTexture)
            camera->SetTargetTexture(target);
        else if (c.target == kBuffers)
        {
            CameraRenderBuffer color = {owner, surface};
            CameraRenderBuffer depth = {owner, depthSurface};
            ASSERT_TRUE(camera->SetTargetBuffers(1, &color, depth));
        }
        else
            camera->SetTargetTexture(nullptr);
        camera->SetClearFlags(c.clearFlags);
        EXPECT_EQ(c.intermediateU, camera->UsesIntermediateTarget());
        EXPECT_EQ(c.backBufferS, camera->RendersToBackBuffer(camera->UsesIntermediateTarget()));
        camera->SetupRender(c.prepared ? kRenderFlagPrepareImageFilters | kRenderFlagSetRenderTarget
                                       : kRenderFlagSetRenderTarget);
        EXPECT_EQ(c.current, camera->GetCurrentTargetTexture());
        if (c.current && c.target != kBuffers)
        {
            EXPECT_EQ(c.current, RenderTexture::GetActive());
        }
        RenderTexture::SetActive(nullptr);
    }
    camera->SetTargetTexture(nullptr);
    device.DestroyRenderSurface(surface);
    device.DestroyRenderSurface(depthSurface);
}

TEST_F(CameraRenderPathTest, SetupRenderSetsTheRoundedViewportAndTheCameraMatrices)
{
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.25f, 0.5f, 0.4f));
    camera->GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    camera->SetupCurrent();
    EXPECT_EQ(static_cast<CameraView*>(camera), GetRenderManager().GetCurrentCamera());
    // (16, 30, 80, 48) of the 160 x 120 window.
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(16, viewport[0]);
    EXPECT_EQ(30, viewport[1]);
    EXPECT_EQ(80, viewport[2]);
    EXPECT_EQ(48, viewport[3]);
    const RectInt pixel = GetRenderManager().GetWindowPixelRect();
    EXPECT_EQ(16, pixel.x);
    EXPECT_EQ(48, pixel.height);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(camera->GetProjectionMatrix()[i], device.GetProjectionMatrix()[i]) << i;
        EXPECT_EQ(camera->GetWorldToCameraMatrix()[i], device.GetViewMatrix()[i]) << i;
    }
}

TEST_F(CameraRenderPathTest, BuiltinValuesAtTwoSecondsSinceTheSceneLoaded)
{
    GetCameraServices().GetTimeSinceSceneLoad = [] { return 2.0; };
    GetCameraServices().GetDeltaTime = [] { return 0.001f; };
    GetCameraServices().GetSmoothDeltaTime = [] { return 0.5f; };
    camera->SetNearClipPlane(0.5f);
    camera->SetFarClipPlane(100.0f);
    Transform& transform = *camera->GetTransformPtr();
    transform.SetPosition(Vector3f(1, 2, 3));
    transform.SetRotation(Quaternionf(0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)));
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(IsBuiltinVectorParam(name, index)) << name;
        return values.GetVectorParam(index);
    };
    auto matrix = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(IsBuiltinMatrixParam(name, index)) << name;
        return values.GetMatrixParam(index);
    };
    auto expectVector = [&](const char* name, float x, float y, float z, float w) {
        const Vector4f v = vector(name);
        EXPECT_NEAR(x, v.x, 1e-5f) << name;
        EXPECT_NEAR(y, v.y, 1e-5f) << name;
        EXPECT_NEAR(z, v.z, 1e-5f) << name;
        EXPECT_NEAR(w, v.w, 1e-5f) << name;
    };
    for (bool linear : {false, true})
    {
        SetLinear(linear);
        device.SetInvertProjectionMatrix(false);
        camera->SetBuiltinShaderValues();
        expectVector("_Time", 0.1f, 2, 4, 6);
        expectVector("_SinTime", std::sin(0.25f), std::sin(0.5f), std::sin(1.0f), std::sin(2.0f));
        expectVector("_CosTime", std::cos(0.25f), std::cos(0.5f), std::cos(1.0f), std::cos(2.0f));
        expectVector("_PiTime", 2.0f, 4.0f - 3.14159265f, 6.0f - 3.14159265f, 8.0f - 2 * 3.14159265f);
        expectVector("vorel_DeltaTime", 0.005f, 200.0f, 0.2f, 5.0f);
        expectVector("_ProjectionParams", 1, 0.5f, 100, 0.01f);
        expectVector("_ScreenParams", 160, 120, 1 + 1 / 160.0f, 1 + 1 / 120.0f);
        expectVector("_ZBufferParams", 1 - 200, 200, (1 - 200) / 100.0f, 2);
        expectVector("_WorldSpaceCameraPos", 1, 2, 3, 0);
        const float grey = linear ? 0.214041f : 0.5f;
        expectVector("vorel_ColorSpaceGrey", grey, grey, grey, 0.5f);
    }
    device.SetInvertProjectionMatrix(true);
    camera->SetBuiltinShaderValues();
    EXPECT_EQ(-1.0f, vector("_ProjectionParams").x);
    device.SetInvertProjectionMatrix(false);

    // Camera-to-world is the transform without scale; world-to-camera its inverse; the reflection
    // matrix has no translation and its second column negated.
    transform.SetLocalScale(Vector3f(2, 2, 2));
    camera->SetBuiltinShaderValues();
    const Matrix4x4f toWorld = matrix("_CameraToWorld");
    const Matrix4x4f toCamera = matrix("_WorldToCamera");
    const Vector3f p = toWorld.MultiplyPoint3(Vector3f(0, 0, 1));
    const Vector3f expected = Vector3f(1, 2, 3) + RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1));
    EXPECT_NEAR(expected.x, p.x, 1e-5f);
    EXPECT_NEAR(expected.z, p.z, 1e-5f);
    const Vector3f back = toCamera.MultiplyPoint3(p);
    EXPECT_NEAR(0, back.x, 1e-5f);
    EXPECT_NEAR(1, back.z, 1e-5f);
    int count = 0;
    const float* reflection = Tintscript::PropertySheet::GetMatrixValue(
        Tintscript::GetGlobalProperties(), FastPropertyName("_Reflection"), 16, count);
    ASSERT_NE(nullptr, reflection);
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_NEAR(toWorld.Get(row, 0), reflection[0 * 4 + row], 1e-6f);
        EXPECT_NEAR(-toWorld.Get(row, 1), reflection[1 * 4 + row], 1e-6f);
        EXPECT_NEAR(toWorld.Get(row, 2), reflection[2 * 4 + row], 1e-6f);
        EXPECT_EQ(0.0f, reflection[12 + row]);
    }
}

// ---- clears ----

TEST_F(CameraRenderPathTest, ClearBitsFollowTheClearFlags)
{
    static Material* s_Skybox;
    s_Skybox = MakeQueuedMaterial();
    GetCameraRenderHooks().RenderSkybox = [](Material*, const Camera&) { Events().push_back("skybox"); };
    struct Case
    {
        int clearFlags;
        bool skyboxMaterial;
        const char* doClear;   // device Clear bits of DoClear, "" for none
        bool skyboxDrawn;
        const char* clear;     // of Clear
        const char* colorOnly; // of Clear(true)
    } cases[] = {
        {1, true, "6", true, "7", "1"}, {1, false, "7", false, "7", "1"}, {2, true, "7", false, "7", "1"},
        {3, true, "6", false, "6", ""}, {4, true, "", false, "", ""},     {7, false, "", false, "7", "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags);
        GetCameraRenderHooks().GetSkyboxMaterial =
            c.skyboxMaterial ? +[](const Camera&) { return s_Skybox; } : nullptr;
        camera->SetClearFlags(c.clearFlags);
        auto clearBits = [&](const std::function<void()>& clear) {
            device.Log().clear();
            Events().clear();
            clear();
            std::string bits;
            for (const std::string& line : device.Log())
                if (line.compare(0, 6, "Clear(") == 0)
                    bits += line.substr(6, line.find(',') - 6);
            return bits;
        };
        EXPECT_EQ(c.doClear, clearBits([this] { camera->DoClear(); }));
        EXPECT_EQ(c.skyboxDrawn, !Events().empty());
        EXPECT_EQ(c.clear, clearBits([this] { camera->Clear(false); }));
        EXPECT_TRUE(Events().empty()) << "the loops' clear draws no skybox";
        EXPECT_EQ(c.colorOnly, clearBits([this] { camera->Clear(true); }));
    }
}

TEST_F(CameraRenderPathTest, ClearWithSkyboxNeedsACameraAndASkyboxMaterial)
{
    static Material* s_Sky;
    s_Sky = MakeQueuedMaterial();
    GetCameraRenderHooks().RenderSkybox = [](Material* material, const Camera&) {
        Events().push_back(material == s_Sky ? "skybox" : "other");
    };
    camera->SetNearClipPlane(0.5f);
    struct Case
    {
        bool camera, material, clearDepth;
        int clears;
        bool drawn;
    } cases[] = {{true, true, true, 1, true}, {true, true, false, 0, true}, {true, false, true, 0, false},
                 {false, true, true, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.camera << c.material << c.clearDepth);
        GetCameraRenderHooks().GetSkyboxMaterial = c.material ? +[](const Camera&) { return s_Sky; } : nullptr;
        device.Log().clear();
        Events().clear();
        GL::ClearWithSkybox(c.clearDepth, c.camera ? camera : nullptr);
        EXPECT_EQ(c.clears, device.CountCalls("Clear"));
        if (c.clears)
        {
            EXPECT_NE(device.Log().end(),
                      std::find(device.Log().begin(), device.Log().end(), "Clear(6, 0, 0, 0, 0, 1, 0)"));
        }
        EXPECT_EQ(c.drawn, !Events().empty());
        if (c.drawn)
        {
            const Matrix4x4f skybox = camera->GetSkyboxProjectionMatrix(0.5f);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(skybox[i], device.GetProjectionMatrix()[i]) << i;
        }
    }
}

TEST_F(CameraRenderPathTest, TheLoopsClearLinearisesTheBackgroundAndDisablesTheScissor)
{
    camera->SetBackgroundColor(ColorRGBA(0.5f, 1.5f, 0.02f, 0.7f));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    auto lastClear = [&] {
        for (auto it = device.Log().rbegin(); it != device.Log().rend(); ++it)
            if (it->compare(0, 6, "Clear(") == 0)
                return *it;
        return std::string();
    };
    SetLinear(true);
    device.Log().clear();
    camera->Clear(false);
    char expected[160];
    snprintf(expected, sizeof expected, "Clear(7, %g, %g, %g, %g, 1, 0)", 0.214041f, std::pow(1.5f, 2.4f),
             0.02f / 12.92f, 0.7f);
    EXPECT_EQ(expected, lastClear());
    const std::vector<std::string> log = device.Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ("SetScissorRect(80, 0, 80, 120)", log[log.size() - 3]);
    EXPECT_EQ("DisableScissor()", log.back());
    // DoClear uses the colour as it stands.
    device.Log().clear();
    camera->DoClear();
    EXPECT_EQ("Clear(7, 0.5, 1.5, 0.02, 0.7, 1, 0)", lastClear());
    SetLinear(false);
    camera->Clear(false);
    EXPECT_EQ("Clear(7, 0.5, 1.5, 0.02, 0.7, 1, 0)", lastClear());
}

// ---- on-demand renders ----

TEST_F(CameraRenderPathTest, OnDemandRendersRestoreTheRenderStateExactly)
{
    Camera* other = static_cast<Camera*>(
        CreateGameObjectWithComponents("Other", {"Transform", "Camera"})->QueryComponentExactClass(ClassID::Camera));
    gameObjects.push_back(other->GetGameObject().GetInstanceID());
    RenderTexture* active = MakeRenderTexture(32, 16);
    camera->SetTargetTexture(MakeRenderTexture(64, 64));
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});

    auto arrange = [&] {
        GetRenderManager().SetCurrentCamera(other);
        RenderTexture::SetActive(active);
        device.SetViewport(3, 4, 20, 10);
        Matrix4x4f world, view, projection;
        world.SetTranslate(Vector3f(1, 2, 3));
        view.SetScale(Vector3f(2, 3, 4));
        projection.SetOrtho(-1, 2, -3, 4, 0.5f, 9);
        device.SetWorldMatrix(world.m_Data);
        device.SetViewMatrix(view.m_Data);
        device.SetProjectionMatrix(projection.m_Data);
        std::vector<float> state(device.GetWorldMatrix(), device.GetWorldMatrix() + 16);
        state.insert(state.end(), device.GetViewMatrix(), device.GetViewMatrix() + 16);
        state.insert(state.end(), device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16);
        return state;
    };
    auto state = [&] {
        std::vector<float> s(device.GetWorldMatrix(), device.GetWorldMatrix() + 16);
        s.insert(s.end(), device.GetViewMatrix(), device.GetViewMatrix() + 16);
        s.insert(s.end(), device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16);
        return s;
    };
    for (bool insideFrame : {false, true})
    {
        SCOPED_TRACE(insideFrame);
        const std::vector<float> before = arrange();
        device.SetInsideFrame(insideFrame);
        device.Log().clear();
        camera->StandaloneRender(RenderManager::kPassRenderFlags, nullptr, "");
        EXPECT_EQ(insideFrame ? 0 : 1, device.CountCalls("BeginFrame"));
        EXPECT_EQ(insideFrame ? 0 : 1, device.CountCalls("EndFrame"));
        EXPECT_EQ(static_cast<CameraView*>(other), GetRenderManager().GetCurrentCamera());
        EXPECT_EQ(active, RenderTexture::GetActive());
        int viewport[4];
        device.GetViewport(viewport);
        EXPECT_EQ(std::vector<int>({3, 4, 20, 10}), std::vector<int>(viewport, viewport + 4));
        EXPECT_EQ(before, state());
        device.SetInsideFrame(false);
    }
    // Flags 10 leave the state as the render left it: this camera current, its target active.
    arrange();
    LoopCalls().clear();
    camera->StandaloneRender(RenderManager::kPassRenderFlags | kRenderFlagDontRestoreRenderState, nullptr, "");
    EXPECT_EQ(2u, LoopCalls().size());
    EXPECT_EQ(static_cast<CameraView*>(camera), GetRenderManager().GetCurrentCamera());
    EXPECT_EQ(camera->GetTargetTexture(), RenderTexture::GetActive());
    camera->SetTargetTexture(nullptr);
}

TEST_F(CameraRenderPathTest, AnInvalidDeviceEndsTheFrameItBeganAndDrawsNothing)
{
    MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()});
    device.validState = false;
    device.Log().clear();
    camera->StandaloneRender(RenderManager::kPassRenderFlags, nullptr, "");
    device.validState = true;
    EXPECT_EQ(1, device.CountCalls("BeginFrame"));
    EXPECT_EQ(1, device.CountCalls("EndFrame"));
    EXPECT_TRUE(LoopCalls().empty());
}

// ---- what a render leaves behind ----

TEST_F(CameraRenderPathTest, EveryRenderEmptiesTheTransientRenderersAndReturnsTheBorrowedTextures)
{
    Material* material = MakeQueuedMaterial();
    Matrix4x4f at;
    at.SetTranslate(Vector3f(0, 0, 5));
    // A draw for this camera alone (no mesh: the bounds of an empty mesh at the matrix).
    ASSERT_NE(nullptr, DrawMeshIntermediate(at, nullptr, PPtr<Material>(material), 0, false, false, 0,
                                            &camera->GetIntermediateRenderers()));
    ASSERT_EQ(1u, camera->GetIntermediateRenderers().GetCount());
    static Camera* s_Camera;
    s_Camera = camera;
    // The loop borrows nine textures (a list of eight would lose the ninth).
    DuringLoopAction() = [] {
        if (LoopCalls().size() != 1)
            return;
        for (int i = 0; i < 9; ++i)
            CameraRenderLoop::AddTemporaryTexture(
                s_Camera->GetRenderLoop(), GetRenderBufferManager().GetTempBuffer(16 + i, 16, 0, 0, 0, 0, 1));
    };
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    CullAndRender();
    ASSERT_EQ(2u, LoopCalls().size());
    EXPECT_EQ(1u, LoopCalls()[0].entries.size()) << "the transient renderer was culled and queued";
    EXPECT_EQ(0u, camera->GetIntermediateRenderers().GetCount());
    EXPECT_EQ(taken, GetRenderBufferManager().GetTakenCount());
    EXPECT_TRUE(camera->GetRenderLoop().temporaryTextures.empty());
}

// ---- terrain and start-up rows ----

class RecordingTerrains : public ITerrainManager
{
public:
    NxHeightField* GetHeightField(Heightmap*) override { return nullptr; }
    int GetMaterialIndex(Heightmap*) override { return 0; }
    Vector3f GetTerrainSize(Heightmap*) override { return Vector3f(0, 0, 0); }
    bool GetInterpolatedHeight(const Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    void CullAllTerrains(uint32_t mask) override { masks.push_back(mask); }
    void SetLightmapIndexOnAllTerrains(int) override {}
    void AddTerrain(NativeTerrain*) override {}
    void RemoveTerrain(NativeTerrain*) override {}
    NativeTerrain* GetActiveTerrain() override { return nullptr; }
    const std::list<NativeTerrain*>& GetTerrainList() override { return none; }
    void ReleaseTerrainVertexBuffers() override {}
    void RestoreTerrainVertexBuffers() override {}
    void CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) override
    {
        if (tree == nullptr)
            return;
        SceneNode node;
        node.renderer = tree;
        node.layer = 0;
        nodes.push_back(node);
        bounds.push_back(AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)));
    }
    std::vector<uint32_t> masks;
    BaseRenderer* tree = nullptr;
    std::list<NativeTerrain*> none;
};

TEST_F(CameraRenderPathTest, TerrainsAreCulledForTheMaskAndTheirTreesJoinTheCull)
{
    RecordingTerrains terrains;
    CameraRenderTestClasses::ParticleRenderer* tree = MakeRenderer(Vector3f(0, 0, 5), {MakeQueuedMaterial()}, false);
    terrains.tree = tree;
    ITerrainManager* const registered = GetTerrainManager();
    SetTerrainManager(&terrains);
    camera->SetCullingMask(0x5);
    CullResults results;
    camera->Cull(results);
    EXPECT_EQ(std::vector<uint32_t>({0x5u}), terrains.masks);
    ASSERT_EQ(1u, results.visibleRenderers.size());
    EXPECT_EQ(tree, results.visibleRenderers[0].renderer);
    EXPECT_EQ((int)kTreeRenderers, results.visibleSources[0]);
    camera->SetCullingMask(0);
    CullResults none;
    camera->Cull(none);
    EXPECT_EQ(1u, terrains.masks.size()) << "no terrain culling for an empty mask";
    SetTerrainManager(nullptr);
    CullResults without;
    camera->SetCullingMask(~0u);
    camera->Cull(without);
    EXPECT_TRUE(without.isCulled);
    SetTerrainManager(registered);
}

// The light culling sees the shadow range and stable-fit sphere of the cull's shadow record (it
// decides each light's shadow visibility by them); a cull without a record has no shadow range.
struct SeenShadowParameters
{
    int calls = 0;
    float distance = -1.0f;
    bool hasSphere = false;
    Vector3f centre;
    float radius = -1.0f;
};
SeenShadowParameters& SeenShadows()
{
    static SeenShadowParameters seen;
    return seen;
}

TEST_F(CameraRenderPathTest, TheLightCullingSeesTheShadowRecordsRangeAndSphere)
{
    const SetupLightsAndShadowsFn savedLights = GetSetupLightsAndShadowsHook();
    SetSetupLightsAndShadowsHook([](const CullingParameters& params, CullResults&) {
        SeenShadowParameters& seen = SeenShadows();
        ++seen.calls;
        seen.distance = params.shadowDistance;
        seen.hasSphere = params.hasShadowCullSphere;
        seen.centre = params.shadowCullCenter;
        seen.radius = params.shadowCullRadius;
    });
    const struct
    {
        const char* name;
        bool record, sphere;
    } cases[] = {{"stable fit", true, true}, {"close fit", true, false}, {"no record", false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        static bool s_Record, s_Sphere;
        s_Record = c.record;
        s_Sphere = c.sphere;
        GetCameraRenderHooks().CreateShadowCullData = [](Camera& camera, const Vector3f&, Shader*, int, bool,
                                                         const CullingParameters& parameters) -> ShadowCullData* {
            if (!s_Record)
                return nullptr;
            ShadowCullData* data = new ShadowCullData();
            data->camera = &camera;
            data->cullingParameters = &parameters;
            data->shadowRange = 12.5f;
            data->useSphere = s_Sphere;
            data->sphereCentre = Vector3f(1, 2, 3);
            data->sphereRadius = 7.0f;
            return data;
        };
        GetCameraRenderHooks().DestroyShadowCullData = [](ShadowCullData* data) { delete data; };
        SeenShadows() = SeenShadowParameters();
        {
            CullResults results;
            camera->Cull(results);
        }
        ASSERT_EQ(1, SeenShadows().calls);
        EXPECT_FLOAT_EQ(c.record ? 12.5f : 0.0f, SeenShadows().distance);
        EXPECT_EQ(c.sphere, SeenShadows().hasSphere);
        if (c.sphere)
        {
            EXPECT_EQ(Vector3f(1, 2, 3), SeenShadows().centre);
            EXPECT_FLOAT_EQ(7.0f, SeenShadows().radius);
        }
    }
    SetSetupLightsAndShadowsHook(savedLights);
}

TEST_F(CameraRenderPathTest, TheImageFilterRowsAddByFlagAndRemoveByBehaviourAndCallback)
{
    RegisterCameraRenderHooks();
    auto first = [](Object*, Object*, Object*) {};
    auto second = [](Object*, Object*, Object*) {};
    ImageFilters& filters = CameraRenderLoop::GetImageFilters(camera->GetRenderLoop());
    ScriptingHook::CameraAddImageFilter(*camera, ImageFilter{receiver, first, false, true});
    ScriptingHook::CameraAddImageFilter(*camera, ImageFilter{receiver, second, true, false});
    ScriptingHook::CameraAddImageFilter(*camera, ImageFilter{camera, first, false, false});
    ASSERT_EQ(1u, filters.afterOpaque.size());
    ASSERT_EQ(2u, filters.final.size());
    // The lists keep component order: the camera (component 1) before the receiver (component 2).
    EXPECT_EQ(camera, filters.final[0].behaviour);
    EXPECT_TRUE(filters.final[1].transformsToLDR);
    ScriptingHook::CameraRemoveImageFilter(*camera, ImageFilter{receiver, first, false, false});
    EXPECT_TRUE(filters.afterOpaque.empty());
    ASSERT_EQ(2u, filters.final.size());
    ScriptingHook::CameraRemoveImageFilter(*camera, ImageFilter{receiver, second, false, false});
    ASSERT_EQ(1u, filters.final.size());
    EXPECT_EQ(camera, filters.final[0].behaviour);
    // A component that is no camera is left alone.
    ScriptingHook::CameraAddImageFilter(*receiver, ImageFilter{receiver, first, false, true});
    EXPECT_TRUE(filters.afterOpaque.empty());
}
} // namespace
