// The camera's clears on the real ES 2.0 and ES 3.0 devices (Mesa): a linear-space background is
// linearised before it reaches an RGBA8 target, and a rectangle clear leaves the scissor off and
// the rest of the target untouched.

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cmath>

namespace
{
bool g_LinearPixels = false;
int PixelColorSpace() { return g_LinearPixels ? 1 : 0; }

class CameraClearPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 16;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, kSize, kSize)));
        SetActiveColorSpaceQuery(&PixelColorSpace);
        GameObject* go = CreateGameObjectWithComponents("Clear Camera", {"Transform", "Camera"});
        m_GameObject = go->GetInstanceID();
        camera = static_cast<Camera*>(go->QueryComponentExactClass(ClassID::Camera));
        camera->SetClearFlags(kCameraClearSolidColor);
        // Any object stands for the player settings: the colour space query answers.
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, go);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, nullptr);
        if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(m_GameObject))
            DestroyGameObjectHierarchy(*go);
        g_LinearPixels = false;
        GetRenderManager().SetCurrentCamera(nullptr);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    std::vector<uint8_t> Pixel(int x, int y) { return ReadPixelsTopDown(x, y, 1, 1); }

    Camera* camera = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    int m_GameObject = 0;
};

TEST_P(CameraClearPixelTest, ALinearBackgroundIsLinearisedIntoTheTarget)
{
    struct Case
    {
        bool linear;
        ColorRGBA background;
        int r, g, b;
    } cases[] = {
        {true, ColorRGBA(0.5f, 0.5f, 0.5f, 1), 55, 55, 55},
        {false, ColorRGBA(0.5f, 0.5f, 0.5f, 1), 128, 128, 128},
        // ((0.9 + 0.055) / 1.055)^2.4 = 0.7874; 1.5 converts as 1.5^2.4 and saturates; 0.02 / 12.92.
        {true, ColorRGBA(0.9f, 1.5f, 0.02f, 1), 201, 255, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.linear << " " << c.background.r);
        g_LinearPixels = c.linear;
        camera->SetBackgroundColor(c.background);
        camera->SetupRender(kRenderFlagSetRenderTarget);
        camera->Clear(false);
        const std::vector<uint8_t> p = Pixel(kSize / 2, kSize / 2);
        EXPECT_NEAR(c.r, p[0], 1);
        EXPECT_NEAR(c.g, p[1], 1);
        EXPECT_NEAR(c.b, p[2], 1);
        EXPECT_EQ(GL_NO_ERROR, glGetError());
    }
}

TEST_P(CameraClearPixelTest, ARectangleClearTouchesOnlyItsRectangleAndDisablesTheScissor)
{
    camera->SetupRender(kRenderFlagSetRenderTarget);
    Camera::ClearRect(7, Rectf(0, 0, kSize, kSize), ColorRGBA(0, 0, 1, 1));
    Camera::ClearRect(1, Rectf(0, 0, kSize / 2, kSize), ColorRGBA(1, 0, 0, 1));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(std::vector<uint8_t>({255, 0, 0, 255}), Pixel(1, 1));
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 255, 255}), Pixel(kSize - 2, 1));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraClearPixelTest, ::testing::Values(2, 3));
} // namespace
