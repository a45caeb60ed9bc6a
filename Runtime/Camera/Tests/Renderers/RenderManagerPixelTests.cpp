// One frame of the render manager's two passes on both ES devices of Mesa, with camera rows that
// clear the camera's pixel rectangle and draw what the test asks: an off-screen camera fills a
// render texture green, camera A clears the window red, camera B (right half) clears blue and
// draws the render texture as a quad in its centre. The read-back proves the off-screen pass ran
// first and that the back buffer's viewport is the window pixel rectangle.

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <GLES2/gl2.h>

namespace
{
enum { kBack = 160, kWidth = 160, kHeight = 120, kTexture = 32 };

class RenderManagerPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
public:
    using GLES20DeviceTest::AppendQuad;
    using GLES20DeviceTest::DefaultState;
    using GLES20DeviceTest::DrawChunkQuads;
    using GLES20DeviceTest::QuadVertex;
    using GLES20DeviceTest::SetStages;
};

struct PixelFrame
{
    RenderManagerPixelTest* test = nullptr;
    Camera* textured = nullptr;
    Camera* left = nullptr;
    Camera* right = nullptr;
    RenderTexture* texture = nullptr;
    std::vector<std::string> order;
};
PixelFrame* g_Frame = nullptr;

void ClearViewport(GfxDevice& device, float r, float g, float b)
{
    int viewport[4];
    device.GetViewport(viewport);
    device.SetScissorRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    const float color[4] = {r, g, b, 1.0f};
    device.Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    device.DisableScissor();
}

void NoCulling(RenderManagerCamera&, CullResults&) {}

// Activates the camera's target (the back buffer's viewport comes from the window pixel
// rectangle), narrows the viewport to the camera's pixel rectangle, then clears and draws.
void RenderForTest(RenderManagerCamera& listed, CullResults&, int)
{
    Camera& camera = static_cast<Camera&>(listed);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(camera.GetTargetTexture());
    if (&camera == g_Frame->textured)
    {
        g_Frame->order.push_back("texture");
        ClearViewport(device, 0.0f, 1.0f, 0.0f);
        return;
    }
    int window[4];
    device.GetViewport(window);
    const Rectf rect = camera.GetScreenViewportRect();
    const RectInt pixels = RectRoundToInt(rect);
    device.SetViewport(window[0] + pixels.x, window[1] + pixels.y, pixels.width, pixels.height);
    if (&camera == g_Frame->left)
    {
        g_Frame->order.push_back("left");
        ClearViewport(device, 1.0f, 0.0f, 0.0f);
        return;
    }
    g_Frame->order.push_back("right");
    ClearViewport(device, 0.0f, 0.0f, 1.0f);
    // The render texture as a quad over the middle half of the camera's viewport.
    int viewport[4];
    device.GetViewport(viewport);
    g_Frame->test->DefaultState();
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    const TextureID id = g_Frame->texture->GetTextureID();
    g_Frame->test->SetStages(1, &id, kTexDim2D);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);
    device.SetProjectionMatrix(identity.m_Data);
    device.SetWorldMatrix(identity.m_Data);
    std::vector<RenderManagerPixelTest::QuadVertex> quad;
    RenderManagerPixelTest::AppendQuad(quad, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, 0xFFFFFFFFu);
    g_Frame->test->DrawChunkQuads(quad);
    g_Frame->test->SetStages(0, nullptr, 0);
}

Camera* MakeCamera(const char* name, float depth)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, {"Transform", "Camera"});
    Camera* camera = static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera));
    camera->SetDepth(depth);
    return camera;
}
} // namespace

TEST_P(RenderManagerPixelTest, OffscreenFirstThenTheScreenCamerasInTheWindowPixelRectangle)
{
    if (GetParam() == 3 ? !StartDevice30(kBack) : !StartDevice(kBack))
        GTEST_SKIP() << "no GL ES context";
    // The back buffer is larger than the window: what lies above the window stays black.
    const float black[4] = {0, 0, 0, 1};
    Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    RenderManager& manager = GetRenderManager();
    const Rectf savedWindow = manager.GetWindowRect();
    const RectInt savedPixels = manager.GetWindowPixelRect();
    const Rectf window(0.0f, 0.0f, float(kWidth), float(kHeight));
    manager.SetWindowRect(window);
    manager.SetWindowPixelRect(RectRoundToInt(window));

    PixelFrame frame;
    frame.test = this;
    g_Frame = &frame;
    frame.texture = static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    frame.texture->Reset();
    frame.texture->SetWidth(kTexture);
    frame.texture->SetHeight(kTexture);
    frame.texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    // Depths say B, A, texture; the passes say texture first.
    frame.right = MakeCamera("B", 1.0f);
    frame.right->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    frame.left = MakeCamera("A", 0.0f);
    frame.textured = MakeCamera("Texture", 5.0f);
    frame.textured->SetTargetTexture(frame.texture);

    RenderManagerCameraHooks& hooks = GetRenderManagerCameraHooks();
    const RenderManagerCameraHooks saved = hooks;
    hooks.CameraCull = &NoCulling;
    hooks.CameraRender = &RenderForTest;
    manager.RenderOffscreenCameras();
    manager.RenderCameras();
    hooks = saved;
    RenderTexture::SetActive(nullptr);

    std::vector<uint8_t> pixels(size_t(kBack) * kBack * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glReadPixels(0, 0, kBack, kBack, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = &pixels[(size_t(y) * kBack + x) * 4];
        return std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1;
    };
    int wrong = 0;
    for (int y = 0; y < kBack; ++y)
        for (int x = 0; x < kBack; ++x)
        {
            const bool inQuad = x >= 100 && x < 140 && y >= 30 && y < 90;
            const bool onQuadEdge = (x >= 99 && x <= 100) || (x >= 139 && x <= 140) || (y >= 29 && y <= 30) ||
                                    (y >= 89 && y <= 90);
            if (y >= kHeight)
                wrong += !near(x, y, 0, 0, 0);
            else if (x < kWidth / 2)
                wrong += !near(x, y, 255, 0, 0);
            else if (inQuad && !onQuadEdge)
                wrong += !near(x, y, 0, 255, 0);
            else if (!inQuad && !onQuadEdge)
                wrong += !near(x, y, 0, 0, 255);
        }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(std::vector<std::string>({"texture", "left", "right"}), frame.order);

    g_Frame = nullptr;
    DestroyGameObjectHierarchy(*frame.right->GetGameObjectPtr());
    DestroyGameObjectHierarchy(*frame.left->GetGameObjectPtr());
    DestroyGameObjectHierarchy(*frame.textured->GetGameObjectPtr());
    DeleteObjectLocked(frame.texture);
    manager.SetWindowRect(savedWindow);
    manager.SetWindowPixelRect(savedPixels);
}

INSTANTIATE_TEST_SUITE_P(Devices, RenderManagerPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
