// The camera's rectangles, targets, setters, life cycle in the render manager's list and its
// stored form (a hand-written byte fixture, the type tree, every truncation and damaged words).

#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/CameraRenderHooks.h"

#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>

namespace
{
const char* const kMixedColor = "You're trying to mix color buffers from RenderTexture and from screen.";
const char* const kMixedDepth = "You're trying to mix color and depth buffers from RenderTexture and from screen.";
const char* const kSizes = "Camera.SetTargetBuffers can only accept RenderBuffers with same size.";
const char* const kCount = "Invalid color buffer count for SetTargetBuffers";

int ListIndex(const Camera* camera)
{
    const std::vector<RenderManagerCamera*>& cameras = GetRenderManager().GetCameras();
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i] == static_cast<const RenderManagerCamera*>(camera))
            return int(i);
    return -1;
}

// The Component part (the game object reference), "m_Enabled" aligned, then the 17 rows.
std::vector<uint8_t> FixtureBytes()
{
    StoredBytes b;
    b.U32(0).U32(0);           // m_GameObject: file 0, path 0
    b.U8(1).Align();           // m_Enabled
    b.U32(2);                  // m_ClearFlags
    b.F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f); // m_BackGroundColor
    b.F32(0.1f).F32(0.2f).F32(0.6f).F32(0.7f);   // m_NormalizedViewPortRect
    b.F32(0.5f).F32(300.0f).F32(45.0f);          // near, far, field of view
    b.U8(1).Align();                              // orthographic
    b.F32(7.5f).F32(-2.0f);                       // orthographic size, m_Depth
    b.U32(0x0000FF0Fu);                           // m_CullingMask
    b.U32(2);                                     // m_RenderingPath
    b.U32(0).U32(0);                              // m_TargetTexture
    b.U32(3);                                     // m_TargetDisplay
    b.U8(1).U8(0).Align();                        // m_HDR, m_OcclusionCulling
    b.F32(12.0f).F32(0.05f);                      // convergence, separation
    return b.data;
}

class CameraStateTest : public CameraTest
{
protected:
    // A camera produced without a game object, as a reader makes one; deleted at the end.
    Camera* MakeDetached()
    {
        Camera* detached = static_cast<Camera*>(Object::Produce(ClassID::Camera, 0, kMemBaseObject, kCreateObjectDefault));
        detached->Reset();
        detachedIDs.push_back(detached->GetInstanceID());
        return detached;
    }
    void TearDown() override
    {
        for (int id : detachedIDs)
            DeleteObjectLocked(InstanceIDToObjectNoLock(id));
        CameraTest::TearDown();
    }
    std::vector<int> detachedIDs;
};
} // namespace

TEST_F(CameraStateTest, TargetRectComesFromTextureBuffersDisplayOrWindow)
{
    GetRenderManager().SetWindowRect(Rectf(10, 20, 640, 480));
    RenderTexture* texture = MakeTexture(256, 128);
    const RenderSurfaceHandle surface = MakeSurface(300, 200);
    const RenderSurfaceHandle depth = MakeSurface(300, 200, false);
    ServiceAnswers().display1HasSurface = true;
    ServiceAnswers().displayCount = 2;
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        Rectf zeroOrigin, windowOrigin;
    } cases[] = {
        {"window", [&] {}, Rectf(0, 0, 640, 480), Rectf(10, 20, 640, 480)},
        {"texture", [&] { camera->SetTargetTexture(texture); }, Rectf(0, 0, 256, 128), Rectf(0, 0, 256, 128)},
        {"buffers",
         [&] {
             const CameraRenderBuffer color{texture, surface};
             camera->SetTargetBuffers(1, &color, CameraRenderBuffer{texture, depth});
         },
         Rectf(0, 0, 300, 200), Rectf(0, 0, 300, 200)},
        {"display with a surface", [&] { camera->SetTargetDisplay(1); }, Rectf(0, 0, 800, 600), Rectf(0, 0, 800, 600)},
        {"display without a surface",
         [&] {
             camera->SetTargetDisplay(1);
             ServiceAnswers().display1HasSurface = false;
         },
         Rectf(0, 0, 640, 480), Rectf(10, 20, 640, 480)},
    };
    for (Case& c : cases)
    {
        camera->SetTargetTexture(nullptr);
        camera->SetTargetDisplay(0);
        ServiceAnswers().display1HasSurface = true;
        c.setUp();
        EXPECT_EQ(c.zeroOrigin, camera->GetCameraTargetRect(true)) << c.what;
        EXPECT_EQ(c.windowOrigin, camera->GetCameraTargetRect(false)) << c.what;
    }
    camera->SetTargetTexture(nullptr);
}

TEST_F(CameraStateTest, ScreenViewportIsIntersectedWithTheTargetAndRoundsFromItsEdges)
{
    GetRenderManager().SetWindowRect(Rectf(100, 50, 640, 480));
    camera->SetNormalizedViewportRect(Rectf(-0.25f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(Rectf(100, 290, 160, 240), camera->GetScreenViewportRect(false));
    EXPECT_EQ(Rectf(0, 240, 160, 240), camera->GetScreenViewportRect(true));
    camera->SetNormalizedViewportRect(Rectf(1.5f, 0, 0.5f, 1));
    EXPECT_EQ(0.0f, camera->GetScreenViewportRect(true).width);
    // Rounding of a fractional pixel rectangle: sizes from the rounded far edges.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 10, 10));
    camera->SetNormalizedViewportRect(Rectf(0.04f, 0, 0.12f, 1));
    EXPECT_EQ(RectInt(0, 0, 2, 10), RectRoundToInt(camera->GetScreenViewportRect(true)));
    // The render rectangle follows a texture being rendered into other than the camera's own.
    RenderTexture* texture = MakeTexture(64, 32);
    camera->SetCurrentTargetTexture(texture);
    EXPECT_EQ(Rectf(0, 0, 64, 32), camera->GetRenderRect());
    camera->SetCurrentTargetTexture(nullptr);
    EXPECT_EQ(camera->GetScreenViewportRect(false), camera->GetRenderRect());
}

TEST_F(CameraStateTest, PixelRectOnAnEmptyTargetAndAspectOfAnEmptyRectangle)
{
    camera->SetPixelRect(Rectf(64, 48, 320, 240));
    EXPECT_EQ(Rectf(0.1f, 0.1f, 0.5f, 0.5f), camera->GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(320.0f / 240.0f, camera->GetAspect());
    GetRenderManager().SetWindowRect(Rectf(0, 0, 0, 480));
    camera->SetPixelRect(Rectf(10, 10, 100, 100));
    EXPECT_EQ(Rectf(0, 0, 0, 0), camera->GetNormalizedViewportRect());
    camera->SetAspect(3.0f);
    EXPECT_FALSE(camera->IsAspectAutomatic());
    camera->ResetAspect();
    EXPECT_EQ(1.0f, camera->GetAspect());
    EXPECT_TRUE(camera->IsAspectAutomatic());
}

TEST_F(CameraStateTest, CanRenderRefusesEveryDegenerateSetting)
{
    struct Case
    {
        Rectf rect;
        float nearClip, farClip;
        bool orthographic;
        float fov, size;
        bool canRender;
    } cases[] = {
        {Rectf(0, 0, 1, 1), 0.3f, 1000, false, 60, 5, true},
        {Rectf(0, 0, 0.00001f, 1), 0.3f, 1000, false, 60, 5, false},
        {Rectf(0, 0, 1, 0.00001f), 0.3f, 1000, false, 60, 5, false},
        {Rectf(0, 0, 0.00002f, 1), 0.3f, 1000, false, 60, 5, true},
        {Rectf(1, 0, 0.5f, 1), 0.3f, 1000, false, 60, 5, false},
        {Rectf(-0.5f, 0, 0.5f, 1), 0.3f, 1000, false, 60, 5, false},
        {Rectf(0, 1, 1, 1), 0.3f, 1000, false, 60, 5, false},
        {Rectf(0, -1, 1, 1), 0.3f, 1000, false, 60, 5, false},
        {Rectf(0.9f, 0.9f, 1, 1), 0.3f, 1000, false, 60, 5, true},
        {Rectf(0, 0, 1, 1), 10, 10, false, 60, 5, false},
        {Rectf(0, 0, 1, 1), 20, 10, true, 60, 5, false},
        {Rectf(0, 0, 1, 1), 0, 1000, false, 60, 5, false},
        {Rectf(0, 0, 1, 1), -1, 1000, true, 60, 5, true},
        {Rectf(0, 0, 1, 1), 0.3f, 1000, false, 0.0000009f, 5, false},
        {Rectf(0, 0, 1, 1), 0.3f, 1000, false, -30, 5, true},
        {Rectf(0, 0, 1, 1), 0.3f, 1000, true, 60, 0.0000009f, false},
        {Rectf(0, 0, 1, 1), 0.3f, 1000, true, 0, 0.000001f, true},
    };
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.rect);
        camera->SetNearClipPlane(c.nearClip);
        camera->SetFarClipPlane(c.farClip);
        camera->SetOrthographic(c.orthographic);
        camera->SetFieldOfView(c.fov);
        camera->SetOrthographicSize(c.size);
        EXPECT_EQ(c.canRender, camera->CanRender())
            << c.rect.x << "," << c.rect.y << "," << c.rect.width << " near " << c.nearClip << " far " << c.farClip
            << " ortho " << c.orthographic << " fov " << c.fov << " size " << c.size;
    }
}

TEST_F(CameraStateTest, TargetBuffersRefuseMixedSidesSizesAndCountsAndKeepTheTarget)
{
    RenderTexture* texture = MakeTexture(128, 128);
    const RenderSurfaceHandle a = MakeSurface(128, 128);
    const RenderSurfaceHandle b = MakeSurface(128, 128);
    const RenderSurfaceHandle small = MakeSurface(64, 64);
    const RenderSurfaceHandle depth = MakeSurface(128, 128, false);
    const CameraRenderBuffer good[2] = {{texture, a}, {texture, b}};
    ASSERT_TRUE(camera->SetTargetBuffers(2, good, CameraRenderBuffer{texture, depth}));
    EXPECT_EQ(texture, camera->GetTargetBuffersOwner());
    EXPECT_EQ(nullptr, camera->GetTargetTexture());

    struct Case
    {
        const char* message;
        int count;
        CameraRenderBuffer colors[5];
        CameraRenderBuffer depth;
    } cases[] = {
        {kMixedColor, 2, {{texture, a}, {nullptr, nullptr}}, {texture, depth}},
        {kMixedDepth, 1, {{texture, a}}, {nullptr, nullptr}},
        {kMixedDepth, 1, {{nullptr, nullptr}}, {texture, depth}},
        {kSizes, 2, {{texture, a}, {texture, small}}, {texture, depth}},
        {kSizes, 1, {{texture, small}}, {texture, depth}},
        {kCount, 0, {{texture, a}}, {texture, depth}},
        {kCount, 5, {{texture, a}, {texture, a}, {texture, a}, {texture, a}, {texture, a}}, {texture, depth}},
        {kCount, -1, {{texture, a}}, {texture, depth}},
    };
    for (const Case& c : cases)
    {
        log->Clear();
        EXPECT_FALSE(camera->SetTargetBuffers(c.count, c.colors, c.depth)) << c.message;
        const std::vector<LogRecorder::Entry> entries = log->Entries();
        ASSERT_EQ(1u, entries.size()) << c.message;
        EXPECT_EQ(c.message, entries[0].message);
        EXPECT_NE(0u, entries[0].mode & kLogModeEngineError);
        EXPECT_EQ(2, camera->GetTargetColorBufferCount());
        EXPECT_EQ(a, camera->GetTargetColorBuffer(0));
        EXPECT_EQ(b, camera->GetTargetColorBuffer(1));
        EXPECT_EQ(depth, camera->GetTargetDepthBuffer());
        EXPECT_EQ(texture, camera->GetTargetBuffersOwner());
    }
    // Null surfaces stand for the back buffer.
    const CameraRenderBuffer screen{};
    ASSERT_TRUE(camera->SetTargetBuffers(1, &screen, CameraRenderBuffer{}));
    EXPECT_EQ(device.GetBackBufferColorSurface(), camera->GetTargetColorBuffer(0));
    EXPECT_EQ(nullptr, camera->GetTargetColorBuffer(1));
    EXPECT_EQ(device.GetBackBufferDepthSurface(), camera->GetTargetDepthBuffer());
    EXPECT_EQ(nullptr, camera->GetTargetBuffersOwner());
}

TEST_F(CameraStateTest, TargetChangesAndDepthReEnterTheList)
{
    Camera* second = MakeCamera("Second");
    ASSERT_EQ(0, ListIndex(camera));
    ASSERT_EQ(1, ListIndex(second));
    // An equal target changes nothing: the camera keeps its place.
    camera->SetTargetTexture(nullptr);
    EXPECT_EQ(0, ListIndex(camera));
    RenderTexture* texture = MakeTexture(32, 32);
    camera->SetTargetTexture(texture);
    EXPECT_EQ(1, ListIndex(camera));
    EXPECT_EQ(texture, camera->GetTargetTexture());
    second->SetTargetTexture(nullptr);
    EXPECT_EQ(0, ListIndex(second));
    // The screen cameras come first, the texture camera after them whatever the depths.
    second->SetDepth(3.0f);
    EXPECT_EQ(0, ListIndex(second));
    EXPECT_EQ(1, ListIndex(camera));
    EXPECT_EQ(3.0f, second->GetDepth());
    // Disabled: the depth is stored and the list left alone.
    second->SetEnabled(false);
    EXPECT_EQ(-1, ListIndex(second));
    second->SetDepth(4.0f);
    EXPECT_EQ(-1, ListIndex(second));
    second->SetEnabled(true);
    EXPECT_EQ(0, ListIndex(second));

    // The current camera stays current when it moves between targets.
    GetRenderManager().SetCurrentCamera(camera);
    RenderTexture* other = MakeTexture(16, 16);
    camera->SetTargetTexture(other);
    EXPECT_EQ(static_cast<CameraView*>(camera), GetRenderManager().GetCurrentCamera());
    camera->SetTargetTexture(nullptr);
    GetRenderManager().SetCurrentCamera(nullptr);
}

TEST_F(CameraStateTest, TheListHoldsEnabledActiveCamerasAndTheDisplaysDecide)
{
    EXPECT_EQ(static_cast<RenderManagerCamera*>(camera), GetRenderManager().FindCamera(camera->GetInstanceID()));
    camera->SetEnabled(false);
    EXPECT_EQ(nullptr, GetRenderManager().FindCamera(camera->GetInstanceID()));
    // A camera on display 1 with one display connected switches itself off when enabled.
    camera->SetTargetDisplay(1);
    camera->SetEnabled(true);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(-1, ListIndex(camera));
    ServiceAnswers().displayCount = 2;
    camera->SetEnabled(true);
    EXPECT_TRUE(camera->GetEnabled());
    EXPECT_EQ(0, ListIndex(camera));
    // Joining the list measures the aspect and restarts the velocity.
    EXPECT_FLOAT_EQ(640.0f / 480.0f, camera->GetAspect());
    TransformOf(*camera).SetPosition(Vector3f(2, 0, 0));
    ServiceAnswers().inverseDeltaTime = 30.0f;
    camera->UpdateVelocity();
    EXPECT_EQ(Vector3f(60, 0, 0), camera->GetVelocity());
}

TEST_F(CameraStateTest, CopyFromTakesTheListedFieldsAndLeavesHDRFrustumAndCubeFace)
{
    Camera* source = MakeCamera("Source");
    TransformOf(*source).SetPosition(Vector3f(4, 5, 6));
    TransformOf(*source).SetLocalScale(Vector3f(2, 2, 2));
    source->GetGameObject().SetLayer(9);
    source->SetClearFlags(kCameraClearSolidColor);
    source->SetBackgroundColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetNormalizedViewportRect(Rectf(0.1f, 0.1f, 0.5f, 0.5f));
    source->SetCullingMask(0xF0u);
    source->SetEventMask(0x0Fu);
    source->SetFieldOfView(33.0f);
    source->SetNearClipPlane(1.0f);
    source->SetFarClipPlane(99.0f);
    source->SetOrthographic(true);
    source->SetOrthographicSize(8.0f);
    source->SetRenderingPath(0);
    source->SetTargetDisplay(1);
    source->SetStereoSeparation(0.5f);
    source->SetLayerCullSpherical(true);
    source->SetUseOcclusionCulling(false);
    source->SetDepthTextureMode(2);
    source->SetSortMode(2);
    source->SetHDR(true);
    Matrix4x4f frustum;
    frustum.SetFrustum(-1, 1, 1, -1, 1, 10);
    source->SetProjectionMatrix(frustum);
    source->ResetProjectionMatrix();
    camera->SetHDR(false);
    Matrix4x4f own;
    own.SetFrustum(-2, 2, 1, -1, 1, 10);
    camera->SetProjectionMatrix(own);

    camera->CopyFrom(*source);
    EXPECT_NEAR(0.0f, Magnitude(camera->GetPosition() - Vector3f(4, 5, 6)), 1e-5f);
    EXPECT_EQ(Vector3f(2, 2, 2), TransformOf(*camera).GetLocalScale());
    EXPECT_EQ(9u, camera->GetGameObject().GetLayer());
    EXPECT_EQ(kCameraClearSolidColor, camera->GetClearFlags());
    EXPECT_EQ(0.4f, camera->GetBackgroundColor().a);
    EXPECT_EQ(Rectf(0.1f, 0.1f, 0.5f, 0.5f), camera->GetNormalizedViewportRect());
    EXPECT_EQ(0xF0u, camera->GetCullingMask());
    EXPECT_EQ(0x0Fu, camera->GetEventMask());
    EXPECT_EQ(33.0f, camera->GetFieldOfView());
    EXPECT_EQ(1.0f, camera->GetNear());
    EXPECT_EQ(99.0f, camera->GetFar());
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(8.0f, camera->GetOrthographicSize());
    EXPECT_EQ(0, camera->GetRenderingPath());
    EXPECT_EQ(1, camera->GetTargetDisplay());
    EXPECT_EQ(0.5f, camera->GetStereoSeparation());
    EXPECT_TRUE(camera->GetLayerCullSpherical());
    EXPECT_FALSE(camera->GetUseOcclusionCulling());
    EXPECT_EQ(2, camera->GetDepthTextureMode());
    EXPECT_EQ(2, camera->GetSortMode());
    EXPECT_TRUE(camera->IsProjectionAutomatic());
    // Left alone: HDR, the custom frustum with its flag, the cube face.
    EXPECT_FALSE(camera->GetHDRFlag());
    EXPECT_FALSE(camera->IsFrustumAutomatic());
    Matrix4x4f ownSkybox;
    ownSkybox.SetFrustum(-2, 2, 1, -1, 1, 99);
    EXPECT_TRUE(CompareApproximately(ownSkybox, camera->GetSkyboxProjectionMatrix(1.0f), 1e-5f));
    EXPECT_EQ(-1, camera->GetTargetCubeFace());
}

TEST_F(CameraStateTest, RenderingPathFollowsTheSettingsAndTheDevice)
{
    struct Case
    {
        int path, playerPath;
        bool prePass, orthographic, renderTextures;
        int shaderLevel, expected;
    } cases[] = {
        {-1, 2, true, false, true, 30, 2}, {-1, 0, true, false, true, 30, 0}, {2, 0, true, false, true, 30, 2},
        {2, 1, false, false, true, 30, 1}, {2, 1, true, true, true, 30, 1},   {2, 1, true, false, false, 30, 1},
        {2, 1, false, false, true, 10, 0}, {1, 1, true, false, true, 10, 0},  {1, 1, true, false, true, 20, 1},
        {0, 2, true, false, true, 30, 0},  {-1, 1, true, false, true, 19, 0},
    };
    for (const Case& c : cases)
    {
        camera->SetRenderingPath(c.path);
        ServiceAnswers().renderingPath = c.playerPath;
        GetGraphicsCaps().hasPrePassRenderLoop = c.prePass;
        GetGraphicsCaps().hasRenderToTexture = c.renderTextures;
        GetGraphicsCaps().shaderCaps = c.shaderLevel;
        camera->SetOrthographic(c.orthographic);
        EXPECT_EQ(c.expected, camera->CalculateRenderingPath()) << c.path << " " << c.playerPath << " " << c.prePass
                                                                << c.orthographic << c.renderTextures << " " << c.shaderLevel;
    }
    // The device allows the pre-pass path, but no pre-pass loop is registered.
    GetCameraRenderHooks().RunPrePassLoop = nullptr;
    camera->SetRenderingPath(2);
    GetGraphicsCaps().hasPrePassRenderLoop = true;
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().shaderCaps = 30;
    camera->SetOrthographic(false);
    EXPECT_EQ(1, camera->CalculateRenderingPath());
}

TEST_F(CameraStateTest, HDRNeedsTheFormatAndNoAntiAliasingOutsideDeferred)
{
    const int hdrFormat = device.GetDefaultHDRRTFormat();
    struct Case
    {
        bool hdr, formatSupported;
        int antiAliasing, path;
        bool expected;
    } cases[] = {
        {false, true, 0, 1, false}, {true, true, 0, 1, true},  {true, false, 0, 1, false},
        {true, true, 4, 1, false},  {true, true, 4, 2, true},  {true, true, 2, 0, false},
    };
    for (const Case& c : cases)
    {
        camera->SetHDR(c.hdr);
        GetGraphicsCaps().supportsRenderTextureFormat[hdrFormat] = c.formatSupported;
        ServiceAnswers().antiAliasing = c.antiAliasing;
        camera->SetRenderingPath(c.path);
        EXPECT_EQ(c.expected, camera->GetHDR()) << c.hdr << c.formatSupported << " " << c.antiAliasing << " " << c.path;
    }
    device.stereo = 1;
    EXPECT_TRUE(camera->GetStereoEnabled());
    camera->SetTargetTexture(MakeTexture(8, 8));
    EXPECT_FALSE(camera->GetStereoEnabled());
    camera->SetTargetTexture(nullptr);
    device.stereo = 0;
    EXPECT_FALSE(camera->GetStereoEnabled());
}

TEST_F(CameraStateTest, HDRWarningsAppearAtAfterLoad)
{
    const char* const msaa = "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                             "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                             "to use HDR.";
    const char* const format =
        "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";
    camera->SetHDR(true);
    camera->SetRenderingPath(1);
    ServiceAnswers().antiAliasing = 4;
    GetGraphicsCaps().supportsRenderTextureFormat[device.GetDefaultHDRRTFormat()] = false;
    log->Clear();
    camera->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(1, CountLog(msaa));
    EXPECT_EQ(1, CountLog(format));
    for (const LogRecorder::Entry& entry : log->Entries())
        EXPECT_EQ(camera->GetInstanceID(), entry.instanceID);
    // Without HDR, or with it supported and no anti-aliasing, nothing is said.
    ServiceAnswers().antiAliasing = 0;
    GetGraphicsCaps().supportsRenderTextureFormat[device.GetDefaultHDRRTFormat()] = true;
    log->Clear();
    camera->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_TRUE(log->Empty());
}

TEST_F(CameraStateTest, ResetGivesTheDefaultsAndCheckConsistencyRepairs)
{
    camera->SetCullingMask(0x12u);
    camera->SetFieldOfView(10);
    camera->SetNearClipPlane(5);
    camera->SetClearFlags(4);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.1f, 0.1f));
    camera->SetOrthographic(true);
    camera->Reset();
    EXPECT_EQ(60.0f, camera->GetFieldOfView());
    EXPECT_EQ(0.3f, camera->GetNear());
    EXPECT_EQ(1000.0f, camera->GetFar());
    EXPECT_EQ(1, camera->GetClearFlags());
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_NEAR(0.192157f, camera->GetBackgroundColor().r, 1e-6f);
    EXPECT_NEAR(0.301961f, camera->GetBackgroundColor().g, 1e-6f);
    EXPECT_NEAR(0.474510f, camera->GetBackgroundColor().b, 1e-6f);
    EXPECT_NEAR(0.019608f, camera->GetBackgroundColor().a, 1e-6f);
    EXPECT_EQ(Rectf(0, 0, 1, 1), camera->GetNormalizedViewportRect());
    EXPECT_EQ(0x12u, camera->GetCullingMask());
    EXPECT_EQ(-1, camera->GetRenderingPath());

    struct Case
    {
        int path;
        bool orthographic;
        float nearClip, farClip;
        int expectedPath;
        float expectedNear, expectedFar;
    } cases[] = {{5, false, 0.001f, 0.0f, 2, 0.01f, 0.02f},
                 {-4, true, -3.0f, -10.0f, -1, -3.0f, -2.99f},
                 {1, false, 0.5f, 100.0f, 1, 0.5f, 100.0f}};
    for (const Case& c : cases)
    {
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        camera->SetNearClipPlane(c.nearClip);
        camera->SetFarClipPlane(c.farClip);
        camera->CheckConsistency();
        EXPECT_EQ(c.expectedPath, camera->GetRenderingPath());
        EXPECT_FLOAT_EQ(c.expectedNear, camera->GetNear());
        EXPECT_FLOAT_EQ(c.expectedFar, camera->GetFar());
    }
}

TEST_F(CameraStateTest, ReleasingADisplayReturnsItsCamerasToTheScreen)
{
    const RenderSurfaceHandle color = MakeSurface(320, 240);
    const RenderSurfaceHandle depth = MakeSurface(320, 240, false);
    Camera* elsewhere = MakeCamera("Elsewhere");
    const RenderSurfaceHandle otherColor = MakeSurface(320, 240);
    const CameraRenderBuffer buffer{nullptr, color};
    ASSERT_TRUE(camera->SetTargetBuffers(1, &buffer, CameraRenderBuffer{nullptr, depth}));
    const CameraRenderBuffer otherBuffer{nullptr, otherColor};
    ASSERT_TRUE(elsewhere->SetTargetBuffers(1, &otherBuffer, CameraRenderBuffer{nullptr, depth}));
    Camera::ReleaseCamerasOnDisplay(color, depth);
    EXPECT_EQ(device.GetBackBufferColorSurface(), camera->GetTargetColorBuffer(0));
    EXPECT_EQ(device.GetBackBufferDepthSurface(), camera->GetTargetDepthBuffer());
    EXPECT_EQ(otherColor, elsewhere->GetTargetColorBuffer(0));
}

TEST_F(CameraStateTest, StoredFormReadsTheFixtureAndWritesItBackByteEqual)
{
    Camera* stored = MakeDetached();
    const std::vector<uint8_t> fixture = FixtureBytes();
    ASSERT_TRUE(ReadObjectBytes(*stored, fixture));
    EXPECT_TRUE(stored->GetEnabled());
    EXPECT_EQ(2, stored->GetClearFlags());
    EXPECT_EQ(0.75f, stored->GetBackgroundColor().b);
    EXPECT_EQ(Rectf(0.1f, 0.2f, 0.6f, 0.7f), stored->GetNormalizedViewportRect());
    EXPECT_EQ(0.5f, stored->GetNear());
    EXPECT_EQ(300.0f, stored->GetFar());
    EXPECT_EQ(45.0f, stored->GetFieldOfView());
    EXPECT_TRUE(stored->GetOrthographic());
    EXPECT_EQ(7.5f, stored->GetOrthographicSize());
    EXPECT_EQ(-2.0f, stored->GetDepth());
    EXPECT_EQ(0x0000FF0Fu, stored->GetCullingMask());
    EXPECT_EQ(2, stored->GetRenderingPath());
    EXPECT_EQ(nullptr, stored->GetTargetTexture());
    EXPECT_EQ(3, stored->GetTargetDisplay());
    EXPECT_TRUE(stored->GetHDRFlag());
    EXPECT_FALSE(stored->GetUseOcclusionCulling());
    EXPECT_EQ(12.0f, stored->GetStereoConvergence());
    EXPECT_EQ(0.05f, stored->GetStereoSeparation());
    EXPECT_EQ(fixture, WriteObjectBytes(*stored));
}

TEST_F(CameraStateTest, TypeTreeCarriesVersionMetaFlagsAndTheRename)
{
    TypeTree tree;
    GenerateTypeTree(*camera, tree, 0);
    EXPECT_EQ(2, tree.version);
    EXPECT_STREQ("Camera", tree.type.c_str());
    struct Row
    {
        const char* name;
        const char* type;
        uint32_t meta;
    } rows[] = {{"m_ClearFlags", "unsigned int", 2048},   {"m_BackGroundColor", "ColorRGBA", 2048},
                {"m_NormalizedViewPortRect", "Rectf", 0}, {"near clip plane", "float", 0},
                {"far clip plane", "float", 0},           {"field of view", "float", 2048},
                {"orthographic", "bool", 0x4000},         {"orthographic size", "float", 0},
                {"m_Depth", "float", 0},                  {"m_CullingMask", "BitField", 0},
                {"m_RenderingPath", "int", 0},            {"m_TargetTexture", "PPtr<RenderTexture>", 0},
                {"m_TargetDisplay", "unsigned int", 0},   {"m_HDR", "bool", 0},
                {"m_OcclusionCulling", "bool", 0x4000},   {"m_StereoConvergence", "float", 0},
                {"m_StereoSeparation", "float", 0}};
    std::vector<const TypeTree*> children;
    for (const TypeTree& child : tree.children)
        children.push_back(&child);
    // The Behaviour part: the game object reference, then "m_Enabled".
    ASSERT_EQ(2u + 17u, children.size());
    EXPECT_STREQ("m_GameObject", children[0]->name.c_str());
    EXPECT_STREQ("m_Enabled", children[1]->name.c_str());
    EXPECT_STREQ("UInt8", children[1]->type.c_str());
    for (size_t i = 0; i < 17; ++i)
    {
        const TypeTree& node = *children[i + 2];
        EXPECT_STREQ(rows[i].name, node.name.c_str()) << i;
        EXPECT_STREQ(rows[i].type, node.type.c_str()) << i;
        EXPECT_EQ(rows[i].meta, node.metaFlags & (2048u | 0x4000u)) << rows[i].name;
    }
    const TypeTree* rect = FindTypeTreeByPath(tree, "m_NormalizedViewPortRect");
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(2, rect->version);
    EXPECT_EQ(4u, rect->children.size());
    const TypeTree* bits = FindTypeTreeByPath(tree, "m_CullingMask.m_Bits");
    ASSERT_NE(nullptr, bits);
    EXPECT_STREQ("unsigned int", bits->type.c_str());
    EXPECT_STREQ("orthographic", GetSerializedFieldRename("Camera", "is ortho graphic"));
}

TEST_F(CameraStateTest, DamagedStoredFormsAreRefusedWithoutHarm)
{
    const std::vector<uint8_t> fixture = FixtureBytes();
    for (size_t length = 0; length < fixture.size(); ++length)
    {
        Camera* stored = MakeDetached();
        const std::vector<uint8_t> cut(fixture.begin(), fixture.begin() + long(length));
        EXPECT_FALSE(ReadObjectBytes(*stored, cut)) << length;
        stored->CheckConsistency();
        EXPECT_LT(stored->GetNear(), stored->GetFar()) << length;
        EXPECT_GE(stored->GetRenderingPath(), -1);
        EXPECT_LE(stored->GetRenderingPath(), 2);
    }
    // Extreme words at every aligned offset read, repair and write back readable bytes.
    const uint32_t words[] = {0xFFFFFFFFu, 0x7F800000u, 0x7FC00000u, 0x80000000u};
    for (size_t at = 0; at + 4 <= fixture.size(); at += 4)
        for (uint32_t word : words)
        {
            std::vector<uint8_t> damaged = fixture;
            std::memcpy(&damaged[at], &word, 4);
            Camera* stored = MakeDetached();
            EXPECT_TRUE(ReadObjectBytes(*stored, damaged)) << at;
            stored->CheckConsistency();
            stored->CanRender();
            stored->GetProjectionMatrix();
            Camera* again = MakeDetached();
            EXPECT_TRUE(ReadObjectBytes(*again, WriteObjectBytes(*stored))) << at;
        }
}

TEST_F(CameraStateTest, TheTaggedEnabledCameraIsTheMainOneAndGUIRectsFollowIt)
{
    EXPECT_EQ(nullptr, FindMainCamera());
    camera->GetGameObject().SetTag(kMainCameraTag);
    EXPECT_EQ(static_cast<Component*>(camera), FindMainCamera());
    camera->SetEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());
    camera->SetEnabled(true);
    // GUI elements: the camera's pixel rectangle with zero origin, or the whole window.
    GetRenderManager().SetWindowRect(Rectf(5, 6, 400, 300));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(Rectf(200, 0, 200, 300), GetCameraScreenRect(camera));
    EXPECT_EQ(Rectf(0, 0, 400, 300), GetCameraScreenRect(nullptr));
}
