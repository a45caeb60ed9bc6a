// The camera's depth textures, cube-map renders and two-eye render on the recording device: which
// depth passes run per path, mode and capability, the soft-particles keyword, missing shaders, the
// pool after each render; the cube renders' face views, errors, refusals, face mask 0 and the path
// they use; the eye sizes, aspect, present and the camera state after a stereo render.

#include "Runtime/Camera/Tests/Render/CameraRenderTestSupport.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace CameraSpecialRenderTests
{
bool g_SoftParticles = false;
bool SoftParticles() { return g_SoftParticles; }

int ColorLines(const std::string& color)
{
    int n = 0;
    for (const std::string& line : MaterialsTestDevice().Log())
        n += line == "SetColor(" + color + ")";
    return n;
}

class CameraSpecialRenderTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GetCameraServices().GetQualitySoftParticles = &SoftParticles;
        g_SoftParticles = false;
        GetGraphicsCaps().shaderCaps = 30;
        GetGraphicsCaps().hasPrePassRenderLoop = true;
        object = MakeMaterial(MakeShader(ShaderText("Test/OpaqueTagged",
                                                    "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }")));
        MakeRenderer(Vector3f(0, 0, 5), {object});
    }
    void TearDown() override
    {
        GetCameraRenderHooks().RunPrePassLoop = nullptr;
        CameraRenderTest::TearDown();
    }
    // The depth shaders under their lookup names: the depth pass sets red, the depth-normals pass green.
    void AddDepthShaders(bool depth = true, bool normals = true)
    {
        const std::string red = "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (1,0,0,1) } }";
        const std::string green = "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (0,1,0,1) } }";
        if (depth)
            mapper->AddShader(MakeShader(ShaderText("Hidden/Camera-DepthTexture", red)), "Hidden/Camera-DepthTexture");
        if (normals)
            mapper->AddShader(MakeShader(ShaderText("Hidden/Camera-DepthNormalTexture", green)),
                              "Hidden/Camera-DepthNormalTexture");
    }
    static void EnablePrePass()
    {
        GetCameraRenderHooks().RunPrePassLoop = [](CameraRenderLoop&, RenderObjectQueue&, RenderObjectQueue*&,
                                                   RenderTexture*&, RenderTexture*&, RenderTexture*&,
                                                   const ActiveLights&, bool, bool&) { Events().push_back("prePass"); };
    }
    Material* object = nullptr;
};

// The passes per path, mode and the device's depth textures with packed depth-stencil; every
// texture back in the pool after the render.
TEST_F(CameraSpecialRenderTest, DepthPassesFollowPathModeAndCapabilities)
{
    AddDepthShaders();
    EnablePrePass();
    struct Row
    {
        int path, mode;
        bool packedDepthTextures;
        int depthPasses, normalsPasses;
    };
    const Row rows[] = {
        {1, 0, false, 0, 0}, {1, 1, false, 1, 0}, {1, 2, false, 0, 1}, {1, 3, false, 1, 1},
        {0, 3, true, 1, 1},
        // Path 2: never the depth-normals pass; the depth pass exactly without packed depth textures.
        {2, 2, false, 1, 0}, {2, 0, false, 1, 0}, {2, 3, true, 0, 0}, {2, 1, true, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "path " << row.path << " mode " << row.mode << " packed "
                                        << row.packedDepthTextures);
        GetGraphicsCaps().hasNativeDepthTexture = row.packedDepthTextures;
        GetGraphicsCaps().gles.hasPackedDepthStencil = row.packedDepthTextures;
        camera->SetRenderingPath(row.path);
        camera->SetDepthTextureMode(row.mode);
        size_t takenDuring = 0;
        RenderTexture* depthDuring = nullptr;
        OnPreRenderAction() = [&]() {
            takenDuring = GetRenderBufferManager().GetTakenCount();
            depthDuring = camera->GetDepthTexture();
        };
        MaterialsTestDevice().ClearLog();
        CullAndRender();
        EXPECT_EQ(row.depthPasses, ColorLines("1, 0, 0, 1"));
        EXPECT_EQ(row.normalsPasses, ColorLines("0, 1, 0, 1"));
        EXPECT_EQ(size_t(row.depthPasses + row.normalsPasses), takenDuring);
        EXPECT_EQ(row.depthPasses != 0, depthDuring != nullptr);
        if (depthDuring)
        {
            EXPECT_EQ(kRTFormatDepth, depthDuring->GetColorFormat());
            EXPECT_EQ(160, depthDuring->GetWidth());
        }
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "the depth textures go back to the pool";
        EXPECT_EQ(nullptr, camera->GetDepthTexture());
    }
}

// A missing or unsupported-format path skips the pass silently.
TEST_F(CameraSpecialRenderTest, MissingDepthShaderOrFormatSkipsSilently)
{
    struct Row
    {
        bool depthShader, depthFormat;
        int mode, depthPasses, normalsPasses;
    };
    const Row rows[] = {{false, true, 3, 0, 1}, {true, false, 3, 0, 0}};
    for (const Row& row : rows)
    {
        AddDepthShaders(row.depthShader, true);
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = row.depthFormat;
        camera->SetDepthTextureMode(row.mode);
        MaterialsTestDevice().ClearLog();
        LogRecorder log;
        CullAndRender();
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(row.depthPasses, ColorLines("1, 0, 0, 1")) << row.depthShader << row.depthFormat;
        EXPECT_EQ(row.normalsPasses, ColorLines("0, 1, 0, 1")) << row.depthShader << row.depthFormat;
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    }
}

// "SOFTPARTICLES_ON" is on with the quality level's soft particles when a depth texture is made,
// or on path 2; otherwise off.
TEST_F(CameraSpecialRenderTest, SoftParticlesKeywordFollowsTheQualityLevel)
{
    AddDepthShaders();
    EnablePrePass();
    const int keyword = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    struct Row
    {
        bool soft;
        int path, mode;
        bool on;
    };
    const Row rows[] = {{true, 1, 1, true}, {true, 1, 0, false}, {true, 1, 2, false}, {false, 1, 1, false},
                        {true, 2, 0, true}, {false, 2, 0, false}};
    for (const Row& row : rows)
    {
        g_SoftParticles = row.soft;
        camera->SetRenderingPath(row.path);
        camera->SetDepthTextureMode(row.mode);
        GetGlobalShaderKeywords().Enable(keyword);
        CullAndRender();
        EXPECT_EQ(row.on, GetGlobalShaderKeywords().IsEnabled(keyword)) << row.soft << row.path << row.mode;
    }
    GetGlobalShaderKeywords().Disable(keyword);
}

// On path 2 the objects the pre-pass loop leaves to the forward loop, and the transparent ones, are
// added to its depth textures: the left-over queue never into the depth texture, the transparent
// queue into both, each as the mode allows; nothing without the pre-pass depth texture.
TEST_F(CameraSpecialRenderTest, DepthTexturesForTheLeftOverAndTransparentQueues)
{
    AddDepthShaders();
    GetGraphicsCaps().hasNativeDepthTexture = true;
    GetGraphicsCaps().gles.hasPackedDepthStencil = true;
    const std::string tagged = "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }";
    Material* late = MakeMaterial(MakeShader(ShaderText("Test/LateTagged", tagged)));
    late->SetCustomRenderQueue(3000);
    MakeRenderer(Vector3f(0, 0, 6), {late});
    static RenderTexture* s_Depth;
    static RenderTexture* s_Normals;
    s_Normals = MakeRenderTexture(16, 16);
    GetCameraRenderHooks().RunPrePassLoop = [](CameraRenderLoop&, RenderObjectQueue& opaque,
                                               RenderObjectQueue*& leftOver,
                                               RenderTexture*& depth, RenderTexture*& normals, RenderTexture*&,
                                               const ActiveLights&, bool, bool&) {
        leftOver = new RenderObjectQueue();
        *leftOver->Append() = opaque[0];
        depth = s_Depth;
        normals = s_Normals;
    };
    camera->SetRenderingPath(kRenderPathPrePass);
    struct Row
    {
        int mode;
        bool depthTexture;
        int depthPasses, normalsPasses;
    };
    const Row rows[] = {{3, true, 1, 2}, {1, true, 1, 0}, {2, true, 0, 2}, {3, false, 0, 0}};
    for (const Row& row : rows)
    {
        s_Depth = row.depthTexture ? MakeRenderTexture(16, 16) : nullptr;
        camera->SetDepthTextureMode(row.mode);
        MaterialsTestDevice().ClearLog();
        CullAndRender();
        EXPECT_EQ(row.depthPasses, ColorLines("1, 0, 0, 1")) << row.mode << row.depthTexture;
        EXPECT_EQ(row.normalsPasses, ColorLines("0, 1, 0, 1")) << row.mode << row.depthTexture;
    }
}

// ---- cube maps ----

class CameraCubeRenderTest : public CameraSpecialRenderTest
{
protected:
    void SetUp() override
    {
        CameraSpecialRenderTest::SetUp();
        GetGraphicsCaps().hasRenderToCubemap = true;
        camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
        OnPreRenderAction() = [this]() {
            views.push_back(camera->GetWorldToCameraMatrix());
            faces.push_back(camera->GetTargetCubeFace());
            fieldsOfView.push_back(camera->GetFieldOfView());
            aspects.push_back(camera->GetAspect());
        };
    }
    RenderTexture* MakeCubeTexture(int size)
    {
        RenderTexture* texture = MakeRenderTexture(size, size);
        texture->SetDimension(kTexDimCube);
        return texture;
    }
    Cubemap* MakeCubemapOf(int size, TextureFormat format)
    {
        Cubemap* cubemap =
            static_cast<Cubemap*>(Object::Produce(ClassID::Cubemap, 0, kMemBaseObject, kCreateObjectDefault));
        cubemaps.push_back(cubemap->GetInstanceID());
        if (size)
            cubemap->InitTexture(size, size, format, 0);
        return cubemap;
    }
    void TearDown() override
    {
        for (int id : cubemaps)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(o);
        CameraSpecialRenderTest::TearDown();
    }
    std::vector<Matrix4x4f> views;
    std::vector<int> faces;
    std::vector<float> fieldsOfView, aspects;
    std::vector<int> cubemaps;
};

// Each face looks along its axis from the camera: the face's view maps the camera position to the
// origin and the face's axis direction to -z (in front); masks pick the faces.
TEST_F(CameraCubeRenderTest, FacesRenderWithTheirBasesFromTheCameraPosition)
{
    const Vector3f axes[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                              Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    const Vector3f position(1, 2, 3);
    const int initialFace = camera->GetTargetCubeFace();
    for (int form = 0; form < 2; ++form)
    {
        SCOPED_TRACE(form ? "cubemap" : "cube render texture");
        views.clear();
        faces.clear();
        fieldsOfView.clear();
        aspects.clear();
        const bool ok = form ? camera->Internal_RenderToCubemapTexture(MakeCubemapOf(16, kTexFormatARGB32), 0x3F)
                             : camera->Internal_RenderToCubemapRT(MakeCubeTexture(16), 0x3F);
        EXPECT_TRUE(ok);
        ASSERT_EQ(6u, views.size());
        for (int f = 0; f < 6; ++f)
        {
            SCOPED_TRACE(f);
            const Vector3f origin = views[size_t(f)].MultiplyPoint3(position);
            EXPECT_NEAR(0.0f, Magnitude(origin), 1e-5f);
            const Vector3f ahead = views[size_t(f)].MultiplyPoint3(position + axes[f]);
            EXPECT_NEAR(-1.0f, ahead.z, 1e-5f) << "the face's axis lies in front (camera space -z)";
            EXPECT_EQ(form ? initialFace : f, faces[size_t(f)]) << "the Cubemap form renders into a 2D texture";
            EXPECT_EQ(90.0f, fieldsOfView[size_t(f)]);
            EXPECT_EQ(1.0f, aspects[size_t(f)]);
        }
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
        EXPECT_TRUE(camera->IsViewAutomatic());
        EXPECT_EQ(nullptr, camera->GetTargetTexture());
        EXPECT_NE(90.0f, camera->GetFieldOfView());
        EXPECT_EQ(initialFace, camera->GetTargetCubeFace());
    }
    // Mask 0x14: faces 2 and 4 only.
    views.clear();
    faces.clear();
    EXPECT_TRUE(camera->Internal_RenderToCubemapRT(MakeCubeTexture(16), 0x14));
    EXPECT_EQ((std::vector<int>{2, 4}), faces);
}

TEST_F(CameraCubeRenderTest, FaceMaskZeroStillSucceedsAndUploads)
{
    Cubemap* cubemap = MakeCubemapOf(8, kTexFormatRGB24);
    EXPECT_TRUE(camera->Internal_RenderToCubemapRT(MakeCubeTexture(8), 0));
    EXPECT_TRUE(camera->Internal_RenderToCubemapTexture(cubemap, 0));
    EXPECT_TRUE(views.empty());
    EXPECT_TRUE(cubemap->IsUploaded());
    EXPECT_EQ(1, cubemap->GetStoredColorSpace());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(CameraCubeRenderTest, PathTwoRendersAsForwardAndIsRestored)
{
    EnablePrePass();
    camera->SetRenderingPath(kRenderPathPrePass);
    Events().clear();
    EXPECT_TRUE(camera->Internal_RenderToCubemapRT(MakeCubeTexture(8), 1));
    for (const std::string& e : Events())
        EXPECT_NE("prePass", e);
    EXPECT_FALSE(LoopCalls().empty());
    EXPECT_EQ(kRenderPathPrePass, camera->GetRenderingPath());
}

// The quoted errors, and the refusals without a message; nothing left taken from the pool.
TEST_F(CameraCubeRenderTest, ErrorsAndRefusals)
{
    struct Row
    {
        const char* what;
        std::function<bool()> call;
        const char* error; // null: no message
    };
    RenderTexture* flat = MakeRenderTexture(8, 8);
    RenderTexture* cube = MakeCubeTexture(8);
    const Row rows[] = {
        {"2D render texture", [&] { return camera->Internal_RenderToCubemapRT(flat, 0x3F); },
         "Render texture must be a cubemap"},
        {"no cubemap", [&] { return camera->Internal_RenderToCubemapTexture(nullptr, 0x3F); }, "Cubemap is null"},
        {"alpha cubemap",
         [&] { return camera->Internal_RenderToCubemapTexture(MakeCubemapOf(8, kTexFormatAlpha8), 1); },
         "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        // A cubemap without faces asks for a camera-sized texture, which needs a current camera.
        {"no temporary texture",
         [&] {
             GetRenderManager().SetCurrentCamera(nullptr);
             return camera->Internal_RenderToCubemapTexture(MakeCubemapOf(0, kTexFormatARGB32), 1);
         },
         "Error while rendering to cubemap - failed to get temporary render texture"},
        {"no cube render textures",
         [&] {
             GetGraphicsCaps().hasRenderToCubemap = false;
             const bool r = camera->Internal_RenderToCubemapRT(cube, 1);
             GetGraphicsCaps().hasRenderToCubemap = true;
             return r;
         },
         nullptr},
        {"workaround flag",
         [&] {
             GetGraphicsCaps().disableRenderToCubemap = true;
             const bool r = camera->Internal_RenderToCubemapRT(cube, 1);
             GetGraphicsCaps().disableRenderToCubemap = false;
             return r;
         },
         nullptr},
        {"no render textures",
         [&] {
             GetGraphicsCaps().hasRenderToTexture = false;
             const bool r = camera->Internal_RenderToCubemapTexture(MakeCubemapOf(8, kTexFormatARGB32), 1);
             GetGraphicsCaps().hasRenderToTexture = true;
             return r;
         },
         nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        views.clear();
        LogRecorder log;
        EXPECT_FALSE(row.call());
        if (row.error)
            EXPECT_EQ(std::vector<std::string>{row.error}, log.Messages());
        else
            EXPECT_TRUE(log.Messages().empty());
        EXPECT_TRUE(views.empty());
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    }
}

// ---- stereo ----

TEST_F(CameraSpecialRenderTest, StereoEyesSizesAspectPresentAndRestore)
{
    GfxDeviceRecording& device = MaterialsTestDevice();
    camera->SetStereoSeparation(0.2f);
    camera->SetStereoConvergence(10.0f);
    struct Row
    {
        int mode, width, height;
        float aspect;
    };
    const Row rows[] = {{2, 80, 120, 160.0f / 120.0f}, {4, 160, 60, 160.0f / 120.0f}, {8, 160, 60, 160.0f / 60.0f},
                        {0, 160, 120, 160.0f / 120.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        device.SetStereoMode(row.mode);
        camera->ResetAspect();
        const Matrix4x4f view = camera->GetWorldToCameraMatrix();
        const Matrix4x4f projection = camera->GetProjectionMatrix();
        const Rectf rect = camera->GetNormalizedViewportRect();
        struct Eye
        {
            RenderTexture* target;
            int width, height;
            float aspect, viewX, projection8;
        };
        std::vector<Eye> eyes;
        OnPreRenderAction() = [&]() {
            RenderTexture* t = camera->GetTargetTexture();
            eyes.push_back({t, t ? t->GetWidth() : 0, t ? t->GetHeight() : 0, camera->GetAspect(),
                            camera->GetWorldToCameraMatrix().Get(0, 3), camera->GetProjectionMatrix()[8]});
        };
        camera->RenderStereo(RenderManager::kPassRenderFlags);
        ASSERT_EQ(2u, eyes.size());
        for (const Eye& e : eyes)
        {
            EXPECT_EQ(row.width, e.width);
            EXPECT_EQ(row.height, e.height);
            EXPECT_FLOAT_EQ(row.aspect, e.aspect);
        }
        EXPECT_NE(eyes[0].target, eyes[1].target);
        EXPECT_NEAR(view.Get(0, 3) - 0.1f, eyes[0].viewX, 1e-5f);
        EXPECT_NEAR(view.Get(0, 3) + 0.1f, eyes[1].viewX, 1e-5f);
        EXPECT_GT(eyes[0].projection8, projection[8]);
        EXPECT_NEAR(eyes[0].projection8 - projection[8], projection[8] - eyes[1].projection8, 1e-5f);
        RenderSurfaceHandle left, right;
        device.GetStereoSurfaces(left, right);
        EXPECT_EQ(eyes[0].target->GetColorSurfaceHandle(), left);
        EXPECT_EQ(eyes[1].target->GetColorSurfaceHandle(), right);
        EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "both eye textures back in the pool";
        // The camera exactly as before.
        EXPECT_EQ(nullptr, camera->GetTargetTexture());
        EXPECT_TRUE(camera->IsViewAutomatic());
        EXPECT_TRUE(camera->IsProjectionAutomatic());
        EXPECT_TRUE(camera->IsAspectAutomatic());
        EXPECT_EQ(0, std::memcmp(view.m_Data, camera->GetWorldToCameraMatrix().m_Data, sizeof(view.m_Data)));
        EXPECT_EQ(0, std::memcmp(projection.m_Data, camera->GetProjectionMatrix().m_Data, sizeof(view.m_Data)));
        EXPECT_EQ(rect.x, camera->GetNormalizedViewportRect().x);
        EXPECT_EQ(rect.width, camera->GetNormalizedViewportRect().width);
    }
    device.SetStereoMode(0);
}

// A script that disables the camera during the left eye's cull: no eye rendered, nothing presented,
// the state restored and the eye textures returned.
TEST_F(CameraSpecialRenderTest, StereoWithTheCameraDisabledDuringTheCull)
{
    GfxDeviceRecording& device = MaterialsTestDevice();
    device.SetStereoMode(2);
    device.SetStereoSurfaces(nullptr, nullptr);
    OnPreCullAction() = [&]() { camera->SetEnabled(false); };
    Events().clear();
    camera->RenderStereo(RenderManager::kPassRenderFlags);
    for (const std::string& e : Events())
        EXPECT_NE("OnPreRender", e);
    RenderSurfaceHandle left = nullptr, right = nullptr;
    device.GetStereoSurfaces(left, right);
    EXPECT_EQ(nullptr, left);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    EXPECT_TRUE(camera->IsViewAutomatic());
    EXPECT_EQ(nullptr, camera->GetTargetTexture());
    device.SetStereoMode(0);
    OnPreCullAction() = nullptr;
}

// An eye's conversion caches the eye view's inverse; once the camera is restored, the inverse is
// the restored view's again, with the view from the transform and with an explicit one.
TEST_F(CameraSpecialRenderTest, StereoLeavesTheInverseOfTheRestoredView)
{
    GfxDeviceRecording& device = MaterialsTestDevice();
    device.SetStereoMode(2);
    camera->SetStereoSeparation(0.2f);
    camera->SetStereoConvergence(10.0f);
    Matrix4x4f explicitView;
    explicitView.SetTRInverse(Vector3f(2, 1, -5), Quaternionf::identity);
    for (bool fromTransform : {true, false})
    {
        SCOPED_TRACE(fromTransform ? "view from the transform" : "explicit view");
        if (!fromTransform)
            camera->SetWorldToCameraMatrix(explicitView);
        const Matrix4x4f before = camera->GetCameraToWorldMatrix();
        int eyes = 0;
        OnPreRenderAction() = [&]() {
            camera->WorldToScreenPoint(Vector3f(0, 0, 5));
            ++eyes;
        };
        camera->RenderStereo(RenderManager::kPassRenderFlags);
        ASSERT_EQ(2, eyes);
        EXPECT_EQ(0, std::memcmp(before.m_Data, camera->GetCameraToWorldMatrix().m_Data, sizeof(before.m_Data)));
    }
    OnPreRenderAction() = nullptr;
    camera->ResetWorldToCameraMatrix();
    device.SetStereoMode(0);
}
} // namespace CameraSpecialRenderTests
