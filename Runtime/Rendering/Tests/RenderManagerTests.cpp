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
    // The size of (v, v, v, v) is the rounded far edge 2v minus the rounded v.
    struct Case
    {
        float value;
        int rounded;
        int size;
    } cases[] = {{0.49f, 0, 1}, {0.5f, 1, 0},  {1.5f, 2, 1},        {-0.5f, 0, -1},
                 {-0.51f, -1, 0}, {-1.5f, -1, -2}, {1023.6f, 1024, 1023}};
    for (const Case& c : cases)
    {
        const RectInt r = RectRoundToInt(Rectf(c.value, c.value, c.value, c.value));
        EXPECT_EQ(c.rounded, r.x) << c.value;
        EXPECT_EQ(c.size, r.width) << c.value;
        EXPECT_EQ(c.size, r.height) << c.value;
        int viewport[4];
        RectToDeviceViewport(Rectf(c.value, 0, 0, c.value), viewport);
        EXPECT_EQ(c.rounded, viewport[0]) << c.value;
        EXPECT_EQ(c.rounded, viewport[3]) << c.value;
    }
}

TEST(RenderManager, RoundedSizesComeFromTheRoundedFarEdges)
{
    struct Case
    {
        Rectf rect;
        RectInt rounded;
    } cases[] = {{Rectf(0.4f, 0.0f, 1.2f, 1.0f), RectInt(0, 0, 2, 1)},
                 {Rectf(0.5f, 0.5f, 10.0f, 10.0f), RectInt(1, 1, 10, 10)},
                 {Rectf(-0.7f, 0.0f, 2.0f, 2.0f), RectInt(-1, 0, 2, 2)},
                 {Rectf(-0.5f, 0.0f, 2.0f, 2.0f), RectInt(0, 0, 2, 2)},
                 {Rectf(0.4f, 0.0f, 10.4f, 10.0f), RectInt(0, 0, 11, 10)},
                 {Rectf(0.6f, 0.6f, 0.8f, 0.3f), RectInt(1, 1, 0, 0)},
                 // Beyond the int range: computed in 64 bits and clamped, NaN rounds to 0.
                 {Rectf(3.0e9f, -3.0e9f, 1.0f, 1.0f), RectInt(INT32_MAX, INT32_MIN, 0, 0)},
                 {Rectf(-2.0e9f, 0.0f, 4.0e9f, 1.0f), RectInt(-2000000000, 0, INT32_MAX, 1)},
                 {Rectf(0.0f, 0.0f, 1.0e30f, -1.0e30f), RectInt(0, 0, INT32_MAX, INT32_MIN)},
                 {Rectf(NAN, 2.0f, NAN, 2.0f), RectInt(0, 2, 0, 2)}};
    for (const Case& c : cases)
        EXPECT_EQ(c.rounded, RectRoundToInt(c.rect)) << c.rect.x << " " << c.rect.width;
    // The device viewport keeps rounding the sizes on their own.
    int viewport[4];
    RectToDeviceViewport(Rectf(0.4f, 0.0f, 1.2f, 1.0f), viewport);
    EXPECT_EQ(1, viewport[2]);
}

TEST(RenderManager, WindowRectIsStored)
{
    const Rectf saved = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    EXPECT_EQ(Rectf(0, 0, 640, 480), GetRenderManager().GetWindowRect());
    GetRenderManager().SetWindowRect(saved);
}
