#pragma once

// The video tests' fixture: the ES 2.0 device on a Mesa context, the virtual host clock, a device
// profile with the cameras a test names, and helpers that step capture frames and engine frames.

#include "Classes/Vorel/VideoTexture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Platform/Host/HostDevice.h"

#include <string>
#include <vector>

class VideoTest : public GLES20DeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the profile's cameras ("name|front|640x480|2-30|lock" lines).
    void SetCameras(const std::vector<std::string>& cameras);
    // The system version decides the texture-cache capability (5.0 and later).
    void SetSystemVersion(const char* version);
    WebCamTexture* MakeCamera(int requestedWidth = 640, float fps = 30);
    void DestroyCamera(WebCamTexture* camera);
    // The capture poll, the camera queues drained, one engine frame's video update, then one
    // capture frame interval (1/30 s) on the host clock: step n delivers frame n - 1.
    void Step(WebCamTexture* camera);
    // The RGBA bytes of a GL texture, rows as stored (row 0 first).
    std::vector<uint8_t> ReadTexture(unsigned name, int width, int height);

    std::vector<WebCamTexture*> m_Cameras;
    HostDeviceProfile m_SavedProfile;
};

// The frame number carried by a readable camera texture's frame buffer (the source's first row is
// the buffer's row video height - 1).
uint32_t FrameNumberInFrameBuffer(const BaseVideoTexture& texture);
