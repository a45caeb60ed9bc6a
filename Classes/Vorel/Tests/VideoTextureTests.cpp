#include "Classes/Vorel/Tests/VideoTestSupport.h"

#include "Classes/ScreenManager.h"
#include "Classes/Vorel/CMVideoSampling.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <cstring>

namespace
{
const char* const kCam640 = "Cam|back|192x144,480x360,640x480,1280x720|2-30|lock";

// The expected BGRA pattern byte of the source pixel (x, y), for x >= 4 or y >= 1.
uint32_t PatternWord(int x, int y)
{
    uint8_t bgra[4];
    CaptureTestPatternPixel(x, y, bgra);
    uint32_t w;
    memcpy(&w, bgra, 4);
    return w;
}
}

struct SizeCase
{
    int npot;
    int texW, texH, padW, padH;
    float uvX, uvY;
};

class CameraTextureSizes : public VideoTest, public ::testing::WithParamInterface<SizeCase>
{
};

// The texture, its padding and its UV scale by the device's non-power-of-two support; the padding
// repeats the last column and row, in the frame buffer and in the GL texture.
TEST_P(CameraTextureSizes, SizesPadsAndUploads)
{
    const SizeCase& c = GetParam();
    GetGraphicsCaps().npot = c.npot;
    SetCameras({kCam640});
    WebCamTexture* cam = MakeCamera(640);
    cam->Play();
    Step(cam); // the first frame only reports its size
    EXPECT_EQ(640, cam->GetVideoWidth());
    EXPECT_EQ(480, cam->GetVideoHeight());
    EXPECT_EQ(c.texW, cam->GetTextureWidth());
    EXPECT_EQ(c.texH, cam->GetTextureHeight());
    EXPECT_EQ(c.padW, cam->GetPaddedWidth());
    EXPECT_EQ(c.padH, cam->GetPaddedHeight());
    EXPECT_FLOAT_EQ(c.uvX, cam->GetUVScaleX());
    EXPECT_FLOAT_EQ(c.uvY, cam->GetUVScaleY());
    ASSERT_NE(nullptr, cam->GetFrameBuffer());
    EXPECT_EQ(255u, cam->GetFrameBuffer()[0]); // still the fill

    Step(cam);
    const uint32_t* fb = cam->GetFrameBuffer();
    const int pw = cam->GetPaddedWidth();
    // Buffer row r holds source row 479 - r.
    EXPECT_EQ(PatternWord(100, 479), fb[100]);
    EXPECT_EQ(PatternWord(639, 0), fb[size_t(479) * pw + 639]);
    EXPECT_EQ(1u, FrameNumberInFrameBuffer(*cam));
    if (c.padW > 640)
    {
        for (int y : {0, 200, 480})
        {
            EXPECT_EQ(fb[size_t(y) * pw + 639], fb[size_t(y) * pw + 640]) << y;
        }
    }
    if (c.padH > 480)
    {
        EXPECT_EQ(0, memcmp(fb + size_t(479) * pw, fb + size_t(480) * pw, size_t(pw) * 4));
    }

    unsigned name = unsigned(GLTextureNameMap::Find(cam->GetTextureID()));
    ASSERT_NE(0u, name);
    std::vector<uint8_t> gl = ReadTexture(name, c.padW, c.padH);
    ASSERT_EQ(size_t(c.padW) * c.padH * 4, gl.size());
    for (int y : {0, 1, 240, 479, c.padH - 1})
    {
        for (int x : {5, 300, 639, c.padW - 1})
        {
            const uint8_t* want = reinterpret_cast<const uint8_t*>(fb + size_t(y) * pw + x);
            const uint8_t* got = &gl[(size_t(y) * c.padW + x) * 4];
            // GL reads RGBA; the frame is BGRA.
            EXPECT_EQ(want[2], got[0]) << x << "," << y;
            EXPECT_EQ(want[1], got[1]) << x << "," << y;
            EXPECT_EQ(want[0], got[2]) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Npot, CameraTextureSizes,
                         ::testing::Values(SizeCase{0, 1024, 512, 641, 481, 0.625f, 0.9375f},
                                           SizeCase{2, 640, 480, 640, 480, 1.0f, 1.0f},
                                           SizeCase{1, 640, 480, 640, 480, 1.0f, 1.0f}));

TEST_F(VideoTest, PresetFollowsRequestedWidth)
{
    struct Case
    {
        const char* camera;
        int requested;
        int width, height;
    };
    const Case cases[] = {
        {"A|back|192x144,480x360,640x480,1280x720||lock", 500, 480, 360},
        {"A|back|192x144,640x480,1280x720||lock", 500, 640, 480},
        {"A|back|192x144,480x360,640x480,1280x720||lock", 2000, 1280, 720},
        {"A|back|192x144,480x360,640x480,1280x720||lock", 100, 192, 144},
    };
    for (const Case& c : cases)
    {
        SetCameras({c.camera});
        WebCamTexture* cam = MakeCamera(c.requested);
        cam->Play();
        ASSERT_NE(nullptr, cam->GetController());
        EXPECT_EQ(c.width, cam->GetController()->CaptureSession()->PresetWidth()) << c.camera << " " << c.requested;
        EXPECT_EQ(c.height, cam->GetController()->CaptureSession()->PresetHeight());
        Step(cam);
        EXPECT_EQ(c.width, cam->GetVideoWidth());
        DestroyCamera(cam);
    }
}

TEST_F(VideoTest, FrameRateRangeChoice)
{
    struct Case
    {
        const char* camera;
        float fps;
        double minDuration, maxDuration, outputDuration;
    };
    const Case cases[] = {
        {"A|back|640x480|2-30,60-60|lock", 24, 1.0 / 30, 1.0 / 2, 0},
        {"A|back|640x480|2-30,60-60|lock", 60, 1.0 / 60, 1.0 / 60, 0},
        {"A|back|640x480|2-30,60-60|lock", 45, 1.0 / 30, 1.0 / 2, 0}, // equal distances keep the first
        {"A|back|640x480|2-30,60-60|nolock", 24, 0, 0, 0},
        {"A|back|640x480||lock", 24, 0, 0, 1.0 / 24},
    };
    for (const Case& c : cases)
    {
        SetCameras({c.camera});
        WebCamTexture* cam = MakeCamera(640, c.fps);
        cam->Play();
        MyAVController* ctl = cam->GetController();
        ASSERT_NE(nullptr, ctl);
        EXPECT_DOUBLE_EQ(c.minDuration, ctl->CaptureInput()->ActiveVideoMinFrameDuration()) << c.camera << c.fps;
        EXPECT_DOUBLE_EQ(c.maxDuration, ctl->CaptureInput()->ActiveVideoMaxFrameDuration()) << c.camera << c.fps;
        EXPECT_DOUBLE_EQ(c.outputDuration, ctl->CaptureOutput()->GetMinFrameDuration()) << c.camera << c.fps;
        EXPECT_FALSE(ctl->CaptureInput()->IsLocked());
        DestroyCamera(cam);
    }
}

TEST_F(VideoTest, CameraListAndNames)
{
    SetCameras({"Cam|back|640x480||lock", "Cam|front|640x480||lock", "Other|back|640x480||lock",
                "Cam|back|640x480||lock"});
    std::vector<CameraDevice> list;
    EnumerateCameraDevices(list);
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("Cam", list[0].name);
    EXPECT_EQ("Cam 1", list[1].name);
    EXPECT_TRUE(list[1].frontFacing);
    EXPECT_EQ("Other", list[2].name);
    EXPECT_EQ("Cam 2", list[3].name);

    WebCamTexture* cam = MakeCamera();
    EXPECT_EQ(0, FindCameraDevice(cam, ""));
    EXPECT_EQ(3, FindCameraDevice(cam, "Cam 2"));
    EXPECT_EQ("Cam", cam->GetDeviceName());
    {
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_EQ(-1, FindCameraDevice(cam, "Nope"));
        EXPECT_EQ(1, log.CountExact("Cannot find webcam device Nope."));
    }
    SetCameras({});
    EXPECT_EQ("no camera available.", cam->GetDeviceName());
    {
        LogRecorder log(LogRecorder::kScriptLog);
        cam->Play();
        EXPECT_TRUE(cam->IsPlaying());
        EXPECT_FALSE(cam->HasCaptureSource());
        EXPECT_EQ(1u, log.Messages().size());
    }
}

TEST_F(VideoTest, RotationByOrientationAndFacing)
{
    InitializeScreenManager();
    struct Case
    {
        int orientation;
        int back, front;
    };
    const Case cases[] = {{1, 90, 90}, {2, 270, 270}, {3, 0, 180}, {4, 180, 0}, {0, 0, 0}};
    SetCameras({"B|back|640x480||lock", "F|front|640x480||lock"});
    WebCamTexture* back = MakeCamera();
    WebCamTexture* front = MakeCamera();
    front->SetDeviceName("F");
    GetIPhoneScreenState().currentOrientation = 3;
    EXPECT_EQ(0, front->GetRotationAngle()); // no capture yet: not front-facing
    back->Play();
    front->Play();
    for (const Case& c : cases)
    {
        GetIPhoneScreenState().currentOrientation = c.orientation;
        EXPECT_EQ(c.back, back->GetRotationAngle()) << c.orientation;
        EXPECT_EQ(c.front, front->GetRotationAngle()) << c.orientation;
    }
    ReleaseScreenManager();
}

// Frames reach both kinds of texture in order, each with the frame number of its host-clock slot.
TEST_F(VideoTest, FramesArriveInOrder)
{
    SetCameras({kCam640});
    WebCamTexture* readable = MakeCamera(640);
    WebCamTexture* direct = MakeCamera(640);
    direct->ChangeReadable(false);
    ASSERT_FALSE(direct->IsReadable());
    readable->Play();
    direct->Play();
    Step(readable);
    for (uint32_t frame = 1; frame <= 12; ++frame)
    {
        Step(readable);
        EXPECT_TRUE(readable->DidUpdateThisFrame());
        EXPECT_TRUE(direct->DidUpdateThisFrame());
        EXPECT_EQ(frame, FrameNumberInFrameBuffer(*readable));
        EXPECT_EQ(nullptr, direct->GetFrameBuffer());
        unsigned name = unsigned(GLTextureNameMap::Find(direct->GetTextureID()));
        ASSERT_NE(0u, name);
        // The cache's texture holds the buffer as delivered: source row 0 first.
        std::vector<uint8_t> gl = ReadTexture(name, 640, 480);
        ASSERT_FALSE(gl.empty());
        uint8_t bgra[16];
        for (int i = 0; i < 4; ++i)
        {
            bgra[i * 4] = gl[size_t(i) * 4 + 2];
            bgra[i * 4 + 1] = gl[size_t(i) * 4 + 1];
            bgra[i * 4 + 2] = gl[size_t(i) * 4];
            bgra[i * 4 + 3] = gl[size_t(i) * 4 + 3];
        }
        EXPECT_EQ(frame, ReadCaptureTestPatternFrameNumber(bgra));
    }
    // No new camera frame in an engine frame: nothing is updated.
    UpdateAllVideoTextures();
    EXPECT_FALSE(readable->DidUpdateThisFrame());
}

TEST_F(VideoTest, ReadabilityRules)
{
    SetCameras({kCam640});
    WebCamTexture* cam = MakeCamera();
    cam->Play();
    {
        LogRecorder log(LogRecorder::kScriptLog);
        cam->ChangeReadable(false);
        EXPECT_EQ(1, log.CountExact("Can't change readable state while already playing."));
        EXPECT_TRUE(cam->IsReadable());
    }
    cam->Stop();
    cam->ChangeReadable(false);
    EXPECT_FALSE(cam->IsReadable());
    cam->ChangeReadable(true);
    EXPECT_TRUE(cam->IsReadable());

    SetSystemVersion("4.3");
    {
        LogRecorder log(LogRecorder::kScriptLog);
        cam->ChangeReadable(false);
        EXPECT_EQ(1, log.CountExact("Can't change readable state because CVOpenGLESTextureCache is not supported."));
        EXPECT_TRUE(cam->IsReadable());
    }
}

// A non-readable texture binds and sets its parameters only when the cache's GL name changes; it
// uploads nothing through the device.
TEST_F(VideoTest, NonReadableBindsOnlyOnNameChange)
{
    SetCameras({kCam640});
    WebCamTexture* cam = MakeCamera();
    cam->ChangeReadable(false);
    cam->Play();
    Step(cam);
    NativeHandle last = GLTextureNameMap::Find(cam->GetTextureID());
    int changes = 0;
    for (int i = 0; i < 30; ++i)
    {
        GLESCountingLayer counter;
        counter.Install();
        Step(cam);
        counter.Uninstall();
        NativeHandle now = GLTextureNameMap::Find(cam->GetTextureID());
        ASSERT_NE(0, now);
        const bool changed = now != last;
        changes += changed;
        last = now;
        if (changed)
        {
            EXPECT_GE(counter.Count(kGLESCall_BindTexture), 1) << i;
            EXPECT_GE(counter.Count(kGLESCall_TexParameteri), 2) << i;
        }
        else
        {
            EXPECT_EQ(0, counter.Count(kGLESCall_BindTexture)) << i;
            EXPECT_EQ(0, counter.Count(kGLESCall_TexParameteri)) << i;
        }
        EXPECT_EQ(0, counter.Count(kGLESCall_TexImage2D));
        EXPECT_EQ(0, counter.Count(kGLESCall_TexSubImage2D));
    }
    EXPECT_GE(changes, 1); // the first mapping
}

TEST_F(VideoTest, DestroyWhileCapturingStopsTheCapture)
{
    SetCameras({kCam640});
    WebCamTexture* cam = MakeCamera();
    cam->Play();
    Step(cam);
    Step(cam);
    EXPECT_EQ(1, CountRunningCaptureSessions());
    DestroyCamera(cam);
    EXPECT_EQ(0, CountRunningCaptureSessions());
    EXPECT_TRUE(BaseVideoTexture::GetAllVideoTextures().empty());
    Step(nullptr);
}

TEST_F(VideoTest, PauseKeepsCaptureAndStopReleases)
{
    SetCameras({kCam640});
    WebCamTexture* cam = MakeCamera();
    cam->Play();
    Step(cam);
    Step(cam);
    MyAVController* ctl = cam->GetController();
    PauseAllVideoTextures();
    EXPECT_FALSE(cam->IsPlaying());
    EXPECT_EQ(ctl, cam->GetController());
    EXPECT_EQ(0, CountRunningCaptureSessions());
    cam->Play();
    EXPECT_EQ(ctl, cam->GetController());
    EXPECT_EQ(1, CountRunningCaptureSessions());
    StopAllVideoTextures();
    EXPECT_FALSE(cam->HasCaptureSource());
    EXPECT_EQ(nullptr, cam->GetFrameBuffer());
    EXPECT_EQ(640, cam->GetTextureWidth()); // sizes survive a stop
}

TEST_F(VideoTest, ReadableFramesArriveOnCameraQueue)
{
    SetCameras({kCam640});
    WebCamTexture* cam = MakeCamera();
    WebCamTexture* direct = MakeCamera();
    direct->ChangeReadable(false);
    cam->Play();
    direct->Play();
    ASSERT_NE(nullptr, cam->GetController()->GetQueue());
    Step(cam);
    EXPECT_EQ("cameraQueue", cam->GetController()->GetQueue()->GetThreadName());
    EXPECT_EQ(nullptr, direct->GetController()->GetQueue());
}

// Stopping a non-readable camera leaves no texture-ID entry naming the GL texture its cache frees.
TEST_F(VideoTest, StopDropsTheMappingOfTheCacheTexture)
{
    SetCameras({kCam640});
    WebCamTexture* cam = MakeCamera();
    cam->ChangeReadable(false);
    cam->Play();
    Step(cam);
    Step(cam);
    ASSERT_NE(nullptr, cam->GetController()->GetCVTextureCacheTexture());
    const NativeHandle cacheName = NativeHandle(CVOpenGLESTextureGetName(cam->GetController()->GetCVTextureCacheTexture()));
    ASSERT_EQ(cacheName, GLTextureNameMap::Find(cam->GetTextureID()));
    cam->Stop();
    EXPECT_NE(cacheName, GLTextureNameMap::Find(cam->GetTextureID()));
    EXPECT_FALSE(glIsTexture(GLuint(cacheName)));
}
