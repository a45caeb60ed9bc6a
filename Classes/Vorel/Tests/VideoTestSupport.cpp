#include "Classes/Vorel/Tests/VideoTestSupport.h"

#include "Classes/VorelMain.h"
#include "Platform/Host/HostClock.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void RegisterVideoTestClasses()
{
    RegisterTextureClasses();
    RegisterVideoTextureClasses();
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterVideoTestClasses));

const uint64_t kCaptureInterval = 1000000000ull / 30;
}

void VideoTest::SetUp()
{
    ASSERT_TRUE(StartDevice());
    if (!IsHostVirtualClockEnabled())
        SetHostVirtualClockEnabled(true);
    m_SavedProfile = HostDevice::Current().GetProfile();
    SetSystemVersion("7.1");
    GetGraphicsCaps().npot = 2;
}

void VideoTest::TearDown()
{
    for (WebCamTexture* c : m_Cameras)
        DeleteObjectLocked(c);
    m_Cameras.clear();
    SetCVTextureCacheFailureForTests(false);
    HostDevice::Current().SetProfile(m_SavedProfile);
    SetSystemVersionFlags(m_SavedProfile.systemVersion.c_str());
    GLES20DeviceTest::TearDown();
}

void VideoTest::SetCameras(const std::vector<std::string>& cameras)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.cameras.clear();
    for (const std::string& text : cameras)
    {
        HostCameraProfile camera;
        ASSERT_TRUE(ParseCameraProfileText(text, camera)) << text;
        profile.cameras.push_back(camera);
    }
    HostDevice::Current().SetProfile(profile);
}

void VideoTest::SetSystemVersion(const char* version)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.systemVersion = version;
    HostDevice::Current().SetProfile(profile);
    SetSystemVersionFlags(version);
}

WebCamTexture* VideoTest::MakeCamera(int requestedWidth, float fps)
{
    WebCamTexture* camera =
        static_cast<WebCamTexture*>(Object::Produce(ClassID::WebCamTexture, 0, kMemTexture, kCreateObjectDefault));
    camera->SetRequestedWidth(requestedWidth);
    camera->SetRequestedHeight(requestedWidth * 3 / 4);
    camera->SetRequestedFPS(fps);
    m_Cameras.push_back(camera);
    return camera;
}

void VideoTest::DestroyCamera(WebCamTexture* camera)
{
    m_Cameras.erase(std::remove(m_Cameras.begin(), m_Cameras.end(), camera), m_Cameras.end());
    DeleteObjectLocked(camera);
}

void VideoTest::Step(WebCamTexture* camera)
{
    PollCaptureSessions();
    if (camera && camera->GetController() && camera->GetController()->GetQueue())
        camera->GetController()->GetQueue()->WaitUntilIdle();
    UpdateAllVideoTextures();
    AdvanceHostVirtualClock(kCaptureInterval);
}

std::vector<uint8_t> VideoTest::ReadTexture(unsigned name, int width, int height)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    else
        pixels.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &fbo);
    return pixels;
}

uint32_t FrameNumberInFrameBuffer(const BaseVideoTexture& texture)
{
    const uint32_t* row = texture.GetFrameBuffer() + size_t(texture.GetVideoHeight() - 1) * texture.GetPaddedWidth();
    return ReadCaptureTestPatternFrameNumber(reinterpret_cast<const uint8_t*>(row));
}
