// The render-manager seam: start-up state, the current camera's scope and the rectangle rounding.

#include "Runtime/Rendering/Tests/FakeCameraView.h"

#include <gtest/gtest.h>

TEST(RenderManager, StartsWithoutCameraWithFogOffAndStencilOn)
{
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
    EXPECT_EQ(0, GetRenderSettingsFogMode());
    EXPECT_TRUE(GetRenderLoopStencilEnabled());
}

TEST(RenderManager, ProcessWideFogModeAndStencilSwitchKeepTheirValues)
{
    SetRenderSettingsFogMode(3);
    SetRenderLoopStencilEnabled(false);
    EXPECT_EQ(3, GetRenderSettingsFogMode());
    EXPECT_FALSE(GetRenderLoopStencilEnabled());
    SetRenderSettingsFogMode(0);
    SetRenderLoopStencilEnabled(true);
    EXPECT_TRUE(GetRenderLoopStencilEnabled());
}

TEST(RenderManager, ScopedCameraNestsAndRestoresThePreviousOne)
{
    FakeCameraView outer, inner;
    outer.hdr = true;
    inner.screenRect = Rectf(1, 2, 3, 4);
    {
        ScopedCurrentCamera a(&outer);
        EXPECT_TRUE(GetRenderManager().GetCurrentCamera()->GetHDR());
        {
            ScopedCurrentCamera b(&inner);
            EXPECT_EQ(Rectf(1, 2, 3, 4), GetRenderManager().GetCurrentCamera()->GetScreenViewportRect(false));
        }
        EXPECT_EQ(&outer, GetRenderManager().GetCurrentCamera());
    }
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
}

TEST(RenderManager, RoundingIsFloorOfValuePlusHalf)
{
    struct Case
    {
        float value;
        int rounded;
    } cases[] = {{0.49f, 0}, {0.5f, 1}, {1.5f, 2}, {-0.5f, 0}, {-0.51f, -1}, {-1.5f, -1}, {1023.6f, 1024}};
    for (const Case& c : cases)
    {
        const Rectf r = RectRoundToInt(Rectf(c.value, c.value, c.value, c.value));
        EXPECT_EQ((float)c.rounded, r.x) << c.value;
        EXPECT_EQ((float)c.rounded, r.height) << c.value;
        int viewport[4];
        RectToDeviceViewport(Rectf(c.value, 0, 0, c.value), viewport);
        EXPECT_EQ(c.rounded, viewport[0]) << c.value;
        EXPECT_EQ(c.rounded, viewport[3]) << c.value;
    }
}

TEST(RenderManager, WindowRectIsStored)
{
    const Rectf saved = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    EXPECT_EQ(Rectf(0, 0, 640, 480), GetRenderManager().GetWindowRect());
    GetRenderManager().SetWindowRect(saved);
}
