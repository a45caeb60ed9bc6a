// The reduced-resolution blit texture: one engine texture of class 27, hidden and never saved,
// re-pointed at each blit's GL texture with that texture's size; the window rectangle survives.

#include "Classes/Vorel/LowerResBlit.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Rendering/RenderManager.h"

#include <gtest/gtest.h>

namespace
{
TEST(LowerResBlitTexture, IsOneHiddenTextureRePointedAtEachBlit)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0.0f, 0.0f, 480.0f, 320.0f)));

    BlitTargetToSystem(41, 480, 320, 960, 640);
    LowerResBlitTexture* texture = GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetClassID(), ClassID::Texture);
    EXPECT_EQ(texture->GetHideFlags(), 13);
    EXPECT_NE(texture->GetInstanceID(), 0);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_NE(texture->GetTextureID(), 0u);
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_EQ(GLTextureNameMap::Find(texture->GetTextureID()), (NativeHandle)41);
    EXPECT_EQ(texture->GetDataWidth(), 480);
    EXPECT_EQ(texture->GetGLHeight(), 320);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 480.0f);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 320.0f);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->CountUploadMipmaps(), 1);
    EXPECT_EQ(device.CountCalls("Clear"), 1);
    // The scripts' window rectangle is the one from before the blit.
    EXPECT_EQ(GetRenderManager().GetWindowRect().width, 480.0f);
    EXPECT_EQ(GetRenderManager().GetWindowRect().height, 320.0f);
    EXPECT_EQ(RectInt(0, 0, 480, 320), GetRenderManager().GetWindowPixelRect());

    // A second display's blit in the same frame: the same object, its own texture and size.
    BlitTargetToSystem(57, 512, 384, 1024, 768);
    EXPECT_EQ(GetLowerResBlitTexture(), texture);
    EXPECT_EQ(GLTextureNameMap::Find(texture->GetTextureID()), (NativeHandle)57);
    EXPECT_EQ(texture->GetDataWidth(), 512);
    EXPECT_EQ(texture->GetDataHeight(), 384);
    EXPECT_EQ(device.CountCalls("Clear"), 2);
    SetGfxDevice(nullptr);
}
}
