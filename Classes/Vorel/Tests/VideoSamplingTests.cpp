#include "Classes/Vorel/Tests/VideoTestSupport.h"

#include "Classes/Vorel/CMVideoSampling.h"
#include "Platform/Host/HostClock.h"

#include <cstdio>

namespace
{
// A sample whose every pixel is the given BGRA word.
CMSampleBuffer* MakeSolidSample(int width, int height, uint32_t bgra)
{
    CVPixelBuffer* buffer = CreateCVPixelBuffer(width, height);
    for (size_t i = 0; i < buffer->pixels.size(); i += 4)
        memcpy(&buffer->pixels[i], &bgra, 4);
    CMSampleBuffer* sample = CMSampleBufferCreateForImageBuffer(buffer, 0);
    CVPixelBufferRelease(buffer);
    return sample;
}

std::string CapturedStdout(void (*run)(void*), void* user)
{
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    run(user);
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}
}

// Below system 5.0 the two GL textures alternate: the second, then the first, and the last sampled
// one is the texture just filled, holding the sample's picture.
TEST_F(VideoTest, SamplingAlternatesTwoTexturesWithoutTheCache)
{
    SetSystemVersion("4.3");
    EXPECT_EQ(nullptr, CreateCVTextureCache());
    CMVideoSampling sampling;
    InitializeVideoSampling(&sampling);
    ASSERT_EQ(nullptr, sampling.cvTextureCache);
    const unsigned first = sampling.glTex[0], second = sampling.glTex[1];
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, second);
    const unsigned expected[] = {second, first, second, first};
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t colour = 0xFF000000u | uint32_t(i * 40 + 10); // blue channel varies
        CMSampleBuffer* sample = MakeSolidSample(8, 4, colour);
        EXPECT_EQ(expected[i], SampleVideoBuffer(&sampling, sample, 8, 4)) << i;
        EXPECT_EQ(expected[i], GetLastSampledTexture(&sampling));
        std::vector<uint8_t> rgba = ReadTexture(expected[i], 8, 4);
        ASSERT_EQ(8u * 4 * 4, rgba.size());
        EXPECT_EQ(uint8_t(i * 40 + 10), rgba[2]) << i; // blue lands in RGBA's third byte
        EXPECT_EQ(0, rgba[0]);
        CMSampleBufferRelease(sample);
    }
    UninitializeVideoSampling(&sampling);
    EXPECT_EQ(0u, sampling.glTex[0]);
    EXPECT_EQ(0u, sampling.glTex[1]);
}

TEST_F(VideoTest, SamplingThroughTheCache)
{
    CMVideoSampling sampling;
    InitializeVideoSampling(&sampling);
    ASSERT_NE(nullptr, sampling.cvTextureCache);
    EXPECT_EQ(0u, sampling.glTex[0]);
    CMSampleBuffer* sample = MakeSolidSample(4, 4, 0xFF102030u);
    const unsigned name = SampleVideoBuffer(&sampling, sample, 4, 4);
    ASSERT_NE(0u, name);
    EXPECT_EQ(name, GetLastSampledTexture(&sampling));
    EXPECT_FALSE(CVOpenGLESTextureIsFlipped(sampling.cvTextureCacheTexture));
    std::vector<uint8_t> rgba = ReadTexture(name, 4, 4);
    ASSERT_EQ(64u, rgba.size());
    EXPECT_EQ(0x10, rgba[0]);
    EXPECT_EQ(0x20, rgba[1]);
    EXPECT_EQ(0x30, rgba[2]);
    // A second sample frees the first texture's name at the flush.
    SampleVideoBuffer(&sampling, sample, 4, 4);
    EXPECT_EQ(1u, CVOpenGLESTextureCacheLiveNameCount(sampling.cvTextureCache));
    CMSampleBufferRelease(sample);
    UninitializeVideoSampling(&sampling);
    EXPECT_EQ(nullptr, sampling.cvTextureCache);
    EXPECT_EQ(nullptr, sampling.cvTextureCacheTexture);
}

TEST_F(VideoTest, SamplingFailuresPrintTheCoreVideoError)
{
    struct Run
    {
        CMVideoSampling sampling;
        CMSampleBuffer* sample;
        unsigned name;
        CVOpenGLESTextureCache* cache;
    } run;
    InitializeVideoSampling(&run.sampling);
    run.sample = MakeSolidSample(4, 4, 0xFFFFFFFFu);
    SetCVTextureCacheFailureForTests(true);
    std::string out = CapturedStdout(
        [](void* u) {
            Run& r = *static_cast<Run*>(u);
            r.name = SampleVideoBuffer(&r.sampling, r.sample, 4, 4);
        },
        &run);
    EXPECT_EQ(0u, run.name);
    EXPECT_EQ("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6662\n", out);
    out = CapturedStdout([](void* u) { static_cast<Run*>(u)->cache = CreateCVTextureCache(); }, &run);
    EXPECT_EQ(nullptr, run.cache);
    EXPECT_EQ("Error at CVOpenGLESTextureCacheCreate: -6662\n", out);
    SetCVTextureCacheFailureForTests(false);
    CMSampleBufferRelease(run.sample);
    UninitializeVideoSampling(&run.sampling);

    // The profile's switch makes the same failures.
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    std::string error;
    ASSERT_TRUE(ParseDeviceProfile("videoTextureCache = fail\n", 25, "profile", profile, error)) << error;
    HostDevice::Current().SetProfile(profile);
    CVOpenGLESTextureCache* cache = nullptr;
    EXPECT_EQ(kCVReturnAllocationFailed, CVOpenGLESTextureCacheCreate(nullptr, &cache));
}

// A failed cache creation is retried with the next camera frame; the texture shows frames once it works.
TEST_F(VideoTest, CameraRetriesTheCacheAfterAFailure)
{
    SetCameras({"Cam|back|640x480||lock"});
    WebCamTexture* cam = MakeCamera();
    cam->ChangeReadable(false);
    cam->Play();
    SetCVTextureCacheFailureForTests(true);
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    Step(cam);
    Step(cam);
    fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Error at CVOpenGLESTextureCacheCreate: -6662"));
    EXPECT_EQ(nullptr, cam->GetController()->GetCVTextureCacheTexture());
    const NativeHandle before = GLTextureNameMap::Find(cam->GetTextureID());
    SetCVTextureCacheFailureForTests(false);
    Step(cam);
    Step(cam);
    ASSERT_NE(nullptr, cam->GetController()->GetCVTextureCacheTexture());
    EXPECT_EQ(NativeHandle(CVOpenGLESTextureGetName(cam->GetController()->GetCVTextureCacheTexture())),
              GLTextureNameMap::Find(cam->GetTextureID()));
    EXPECT_NE(before, GLTextureNameMap::Find(cam->GetTextureID()));
}

TEST(CameraProfileText, ParsesAndRefuses)
{
    HostCameraProfile camera;
    ASSERT_TRUE(ParseCameraProfileText("Front Cam|front|640x480,1280x720|2-30,60-60|nolock", camera));
    EXPECT_EQ("Front Cam", camera.name);
    EXPECT_TRUE(camera.frontFacing);
    ASSERT_EQ(2u, camera.presets.size());
    EXPECT_EQ(std::make_pair(1280, 720), camera.presets[1]);
    ASSERT_EQ(2u, camera.frameRateRanges.size());
    EXPECT_EQ(60.0, camera.frameRateRanges[1].first);
    EXPECT_FALSE(camera.lockSucceeds);
    for (const char* bad : {"", "A|side|640x480||lock", "A|back|640x|2-30|lock", "A|back|640x480|30-2|lock",
                            "A|back|640x480|2-30|maybe", "|back|||lock", "A|back|||lock|extra", "A|back|0x480||lock"})
        EXPECT_FALSE(ParseCameraProfileText(bad, camera)) << bad;
}
