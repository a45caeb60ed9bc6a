#include "Runtime/Rendering/CameraRenderHooks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct CameraRenderHooksTest : ::testing::Test
{
    void SetUp() override { ClearCameraRenderHooks(); }
    void TearDown() override { ClearCameraRenderHooks(); }
};

int s_SoftCalls;
bool AllowSoft()
{
    ++s_SoftCalls;
    return true;
}
}  // namespace

// Empty rows answer what the loops rely on: no skybox, no shadow support, no pre-pass loop.
TEST_F(CameraRenderHooksTest, EmptyRowsAnswerTheirDocumentedValues)
{
    alignas(64) static unsigned char storage[64];
    const Camera& camera = reinterpret_cast<const Camera&>(storage);
    EXPECT_EQ(CameraRenderHook::GetSkyboxMaterial(camera), nullptr);
    EXPECT_FALSE(CameraRenderHook::SystemSupportsShadows());
    EXPECT_FALSE(CameraRenderHook::AreSoftShadowsAllowed());
    EXPECT_FALSE(CameraRenderHook::HasPrePassLoop());
    CameraRenderHook::SetNoShadowsKeywords();
    CameraRenderHook::GUIManagerDoRepaint();
}

TEST_F(CameraRenderHooksTest, FilledRowIsCalledAndClearEmptiesIt)
{
    s_SoftCalls = 0;
    GetCameraRenderHooks().AreSoftShadowsAllowed = &AllowSoft;
    EXPECT_TRUE(CameraRenderHook::AreSoftShadowsAllowed());
    EXPECT_EQ(s_SoftCalls, 1);
    ClearCameraRenderHooks();
    EXPECT_FALSE(CameraRenderHook::AreSoftShadowsAllowed());
    EXPECT_EQ(s_SoftCalls, 1);
}

TEST_F(CameraRenderHooksTest, RowNamesFollowTheList)
{
    EXPECT_STREQ(GetCameraRenderHookName(0), "GetSkyboxMaterial");
    EXPECT_STREQ(GetCameraRenderHookName(kCameraRenderHookCount - 1), "RenderGUILayer");
    EXPECT_EQ(GetCameraRenderHookName(kCameraRenderHookCount), nullptr);
    EXPECT_EQ(GetCameraRenderHookName(-1), nullptr);
}
