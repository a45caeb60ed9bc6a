// The temporary render-texture pool: ageing and collection, sizes from the current camera,
// refused requests, double release, reuse by description, names, reuse settings and ReleaseAll.

#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/Tests/FakeCameraView.h"

namespace
{
class RenderBufferManagerTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderBufferManager::StaticCleanup();
        RenderBufferManager::StaticInitialize();
        camera.screenRect = Rectf(0.0f, 0.0f, 1024.0f, 768.0f);
    }
    void TearDown() override
    {
        GetRenderBufferManager().ReleaseAll();
        RenderBufferManager::StaticCleanup();
        RenderTextureTest::TearDown();
    }

    RenderBufferManager& Pool() { return GetRenderBufferManager(); }
    RenderTexture* Get(int width = 256, int height = 256, uint32_t flags = 0, int antiAliasing = 1,
                       int colorFormat = kRTFormatARGB32, int depthFormat = kDepthFormat24)
    {
        return Pool().GetTempBuffer(width, height, depthFormat, colorFormat, flags, kTempBufferReadWriteDefault,
                                    antiAliasing);
    }
    static bool Alive(int instanceID) { return InstanceIDToObjectNoLock(instanceID) != nullptr; }

    FakeCameraView camera;
};
} // namespace

TEST_F(RenderBufferManagerTest, ReleasedTextureSurvivesFifteenCollectionsAndGoesAtTheSixteenth)
{
    for (int i = 0; i < 3; ++i)
        Pool().GarbageCollect(15);
    const int releaseFrame = Pool().GetCurrentFrame();
    RenderTexture* texture = Get();
    const int id = texture->GetInstanceID();
    Pool().ReleaseTempBuffer(texture);
    for (int frame = releaseFrame + 1; frame <= releaseFrame + 15; ++frame)
    {
        Pool().GarbageCollect(15);
        ASSERT_EQ(frame, Pool().GetCurrentFrame());
        ASSERT_TRUE(Alive(id)) << frame - releaseFrame;
    }
    Pool().GarbageCollect(15);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(0u, Pool().GetFreeCount());
}

TEST_F(RenderBufferManagerTest, CollectionWithoutDelayDestroysEveryFreeTextureButNoTakenOne)
{
    RenderTexture* a = Get();
    RenderTexture* b = Get(128, 128);
    RenderTexture* kept = Get(64, 64);
    const int ida = a->GetInstanceID(), idb = b->GetInstanceID(), idk = kept->GetInstanceID();
    ASSERT_TRUE(RenderTexture::SetActive(a));
    RenderTexture::SetActive(nullptr);
    Pool().ReleaseTempBuffer(a);
    Pool().ReleaseTempBuffer(b);
    EXPECT_EQ(2u, Pool().GetFreeCount());
    const size_t surfaces = device.GetSurfaceCount();
    Pool().GarbageCollect(0);
    EXPECT_FALSE(Alive(ida));
    EXPECT_FALSE(Alive(idb));
    EXPECT_TRUE(Alive(idk));
    EXPECT_EQ(0u, Pool().GetFreeCount());
    EXPECT_EQ(1u, Pool().GetTakenCount());
    EXPECT_EQ(surfaces - 2, device.GetSurfaceCount()); // the created one gave its surfaces back
}

TEST_F(RenderBufferManagerTest, NonPositiveSidesComeFromTheCurrentCamera)
{
    struct Case
    {
        int width, height;
        int outWidth, outHeight;
    } cases[] = {
        {0, 0, 1024, 768}, {-2, -2, 512, 384}, {512, 0, 1024, 768}, {0, 300, 1024, 768}, {-4, -1, 256, 768},
        {-3, 512, 341, 768},
    };
    ScopedCurrentCamera current(&camera);
    for (const Case& c : cases)
    {
        RenderTexture* texture = Get(c.width, c.height);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.outWidth, texture->GetWidth()) << c.width << " " << c.height;
        EXPECT_EQ(c.outHeight, texture->GetHeight()) << c.width << " " << c.height;
        Pool().ReleaseTempBuffer(texture);
    }
    // The viewport is rounded first.
    camera.screenRect = Rectf(0.0f, 0.0f, 99.5f, 50.4f);
    RenderTexture* rounded = Get(0, 0);
    EXPECT_EQ(100, rounded->GetWidth());
    EXPECT_EQ(50, rounded->GetHeight());
}

TEST_F(RenderBufferManagerTest, RefusedRequestsGiveNull)
{
    struct Case
    {
        const char* name;
        int width, height;
        uint32_t flags;
        int antiAliasing;
        bool camera;
    } cases[] = {
        {"cube of camera size", 0, 64, kTempBufferCube, 1, true},
        {"cube not square", 64, 32, kTempBufferCube, 1, true},
        {"cube not a power of two", 48, 48, kTempBufferCube, 1, true},
        {"anti-aliasing 3", 64, 64, 0, 3, true},
        {"anti-aliasing 0", 64, 64, 0, 0, true},
        {"anti-aliasing 16", 64, 64, 0, 16, true},
        {"camera size without a camera", 0, 0, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        ScopedCurrentCamera current(c.camera ? &camera : nullptr);
        RenderTextureLog log;
        EXPECT_EQ(nullptr, Get(c.width, c.height, c.flags, c.antiAliasing)) << c.name;
        EXPECT_EQ(0, Pool().GetCreatedCount()) << c.name;
        EXPECT_TRUE(log.Messages().empty()) << c.name;
    }
    RenderTexture* cube = Get(64, 64, kTempBufferCube);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
}

TEST_F(RenderBufferManagerTest, SecondReleaseLogsAndChangesNothing)
{
    const char* const message = "Attempting to release RenderTexture that were not gotten as a temp buffer";
    RenderTexture* texture = Get();
    Pool().ReleaseTempBuffer(texture);
    {
        RenderTextureLog log;
        Pool().ReleaseTempBuffer(texture);
        EXPECT_EQ(1, log.Count(message));
        EXPECT_EQ(1, log.Errors());
        EXPECT_EQ(texture->GetInstanceID(), log.ContextOf(message));
    }
    EXPECT_EQ(1u, Pool().GetFreeCount());
    // A texture the pool never handed out, and null.
    RenderTexture* foreign = Make();
    RenderTextureLog log;
    Pool().ReleaseTempBuffer(foreign);
    Pool().ReleaseTempBuffer(nullptr);
    EXPECT_EQ(1, log.Count(message));
    EXPECT_EQ(1u, Pool().GetFreeCount());
}

TEST_F(RenderBufferManagerTest, EqualDescriptionsReuseOneTextureOthersGetTheirOwn)
{
    RenderTexture* first = Get(256, 256);
    ASSERT_TRUE(first->Create());
    Pool().ReleaseTempBuffer(first);
    const size_t surfaces = device.GetSurfaceCount();
    RenderTexture* second = Get(256, 256);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(second->IsCreated()); // free textures keep their surfaces
    EXPECT_EQ(surfaces, device.GetSurfaceCount());
    Pool().ReleaseTempBuffer(second);

    struct Case
    {
        const char* name;
        int width, height, depthFormat, colorFormat, antiAliasing;
        uint32_t flags;
    } differing[] = {
        {"width", 128, 256, kDepthFormat24, kRTFormatARGB32, 1, 0},
        {"height", 256, 128, kDepthFormat24, kRTFormatARGB32, 1, 0},
        {"depth format", 256, 256, kDepthFormat16, kRTFormatARGB32, 1, 0},
        {"colour format", 256, 256, kDepthFormat24, kRTFormatRGB565, 1, 0},
        {"anti-aliasing", 256, 256, kDepthFormat24, kRTFormatARGB32, 2, 0},
        {"cube", 256, 256, kDepthFormat24, kRTFormatARGB32, 1, kTempBufferCube},
        {"depth surface hint", 256, 256, kDepthFormat24, kRTFormatARGB32, 1, kTempBufferDepthSurfaceHint},
    };
    for (const auto& c : differing)
    {
        RenderTexture* other = Pool().GetTempBuffer(c.width, c.height, c.depthFormat, c.colorFormat, c.flags,
                                                    kTempBufferReadWriteDefault, c.antiAliasing);
        ASSERT_NE(nullptr, other) << c.name;
        EXPECT_NE(first, other) << c.name;
        Pool().ReleaseTempBuffer(other);
    }
    // The default format resolves to the device's before matching.
    RenderTexture* byDefault = Pool().GetTempBuffer(256, 256, kDepthFormat24, kRTFormatDefault, 0,
                                                    kTempBufferReadWriteDefault, 1);
    EXPECT_EQ(first, byDefault);
}

TEST_F(RenderBufferManagerTest, OldestMatchingFreeTextureIsHandedOutFirst)
{
    RenderTexture* a = Get();
    RenderTexture* b = Get();
    EXPECT_NE(a, b);
    Pool().ReleaseTempBuffer(b);
    Pool().ReleaseTempBuffer(a);
    EXPECT_EQ(b, Get());
    EXPECT_EQ(a, Get());
    EXPECT_EQ(0u, Pool().GetFreeCount());
    EXPECT_EQ(2u, Pool().GetTakenCount());
}

TEST_F(RenderBufferManagerTest, NewTexturesAreNamedHiddenAndConfigured)
{
    RenderTexture* first = Get(128, 64, kTempBufferDepthSurfaceHint | kTempBufferContentsNeedNotSurvive, 2,
                               kRTFormatRGB565, kDepthFormat16);
    RenderTexture* second = Get();
    EXPECT_STREQ("TempBuffer 1", first->GetName());
    EXPECT_STREQ("TempBuffer 2", second->GetName());
    EXPECT_EQ(4, first->GetHideFlags());
    EXPECT_EQ(128, first->GetWidth());
    EXPECT_EQ(64, first->GetHeight());
    EXPECT_EQ(kRTFormatRGB565, first->GetColorFormat());
    EXPECT_EQ(kDepthFormat16, first->GetDepthFormat());
    EXPECT_EQ(2, first->GetAntiAliasing());
    EXPECT_TRUE(first->GetDepthSurfaceHint());
    EXPECT_TRUE(first->GetSurfaceFlagHint());
    EXPECT_FALSE(second->GetSurfaceFlagHint());
    EXPECT_FALSE(first->IsCreated());
    EXPECT_EQ(2, Pool().GetCreatedCount());
}

TEST_F(RenderBufferManagerTest, ReuseResetsTheSettingsAndDiscardsWhenContentsNeedNotSurvive)
{
    RenderTexture* texture = Get();
    ASSERT_TRUE(texture->Create());
    texture->SetFilterMode(0);
    texture->SetAnisoLevel(9);
    texture->SetMipMapBias(2.0f);
    texture->SetWrapMode(0);
    Pool().ReleaseTempBuffer(texture);
    const int discards = device.CountCalls("DiscardContents");
    ASSERT_EQ(texture, Get(256, 256, kTempBufferContentsNeedNotSurvive));
    EXPECT_EQ(1, texture->GetFilterMode());
    EXPECT_EQ(0, texture->GetAnisoLevel());
    EXPECT_EQ(0.0f, texture->GetMipMapBias());
    EXPECT_EQ(kTexWrapClamp, texture->GetWrapMode());
    EXPECT_TRUE(texture->GetSurfaceFlagHint());
    EXPECT_EQ(discards + 2, device.CountCalls("DiscardContents"));
    Pool().ReleaseTempBuffer(texture);
    ASSERT_EQ(texture, Get());
    EXPECT_FALSE(texture->GetSurfaceFlagHint());
    EXPECT_EQ(discards + 2, device.CountCalls("DiscardContents"));
}

TEST_F(RenderBufferManagerTest, ReleaseAllDestroysTakenAndFreeTextures)
{
    RenderTexture* taken = Get();
    RenderTexture* free = Get(64, 64);
    const int idt = taken->GetInstanceID(), idf = free->GetInstanceID();
    Pool().ReleaseTempBuffer(free);
    Pool().ReleaseAll();
    EXPECT_FALSE(Alive(idt));
    EXPECT_FALSE(Alive(idf));
    EXPECT_EQ(0u, Pool().GetFreeCount());
    EXPECT_EQ(0u, Pool().GetTakenCount());
    // A texture destroyed elsewhere is skipped by the search and dropped by the collection.
    RenderTexture* gone = Get(32, 32);
    Pool().ReleaseTempBuffer(gone);
    DeleteObjectLocked(gone);
    RenderTexture* fresh = Get(32, 32);
    EXPECT_NE(nullptr, fresh);
    EXPECT_EQ(1u, Pool().GetFreeCount());
    Pool().GarbageCollect(0);
    EXPECT_EQ(0u, Pool().GetFreeCount());
}

TEST_F(RenderBufferManagerTest, PlainEntryPointsReachTheManager)
{
    RenderBufferManagerStaticCleanup();
    EXPECT_FALSE(IsRenderBufferManagerCreated());
    RenderBufferManagerStaticInitialize();
    ASSERT_TRUE(IsRenderBufferManagerCreated());
    RenderTexture* texture = Get();
    const int id = texture->GetInstanceID();
    Pool().ReleaseTempBuffer(texture);
    for (int i = 0; i < 16; ++i)
        RenderBufferManagerGarbageCollectFrame();
    EXPECT_FALSE(Alive(id));
    RenderTexture* other = Get();
    const int otherID = other->GetInstanceID();
    RenderBufferManagerReleaseAll();
    EXPECT_FALSE(Alive(otherID));
    RenderBufferManagerGarbageCollect(0);
    EXPECT_EQ(17, Pool().GetCurrentFrame());
}
