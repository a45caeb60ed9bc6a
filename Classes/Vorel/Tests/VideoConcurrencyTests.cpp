#include "Classes/Vorel/Tests/VideoTestSupport.h"

#include "Platform/Host/HostClock.h"

// The readable path under load: the camera queues copy each frame while the main thread sizes and
// uploads the previous one; which of the two takes the frame lock first is left to the scheduler
// (the ThreadSanitizer run covers this suite). The queues are drained at the end of each frame,
// so no frame is dropped as late.
using VideoCaptureConcurrency = VideoTest;

TEST_F(VideoCaptureConcurrency, QueueCopiesAndMainUploadsOverManyFrames)
{
    SetCameras({"Cam|back|192x144,640x480|2-60|lock", "Cam|front|192x144|2-60|lock"});
    GetGraphicsCaps().npot = 0;
    WebCamTexture* first = MakeCamera(192, 60);
    WebCamTexture* second = MakeCamera(192, 60);
    second->SetDeviceName("Cam 1");
    first->Play();
    second->Play();
    const int kFrames = 10000;
    uint32_t lastSeen[2] = {0, 0};
    int updates[2] = {0, 0};
    for (int i = 0; i < kFrames; ++i)
    {
        PollCaptureSessions();
        UpdateAllVideoTextures();
        WebCamTexture* cams[2] = {first, second};
        for (int c = 0; c < 2; ++c)
        {
            if (!cams[c]->DidUpdateThisFrame() || !cams[c]->GetFrameBuffer())
                continue;
            std::lock_guard<std::mutex> lock(cams[c]->GetController()->GetFrameLock());
            const uint32_t frame = FrameNumberInFrameBuffer(*cams[c]);
            // Frames never go back (the buffer may already hold the next frame when it is read here);
            // the very first upload still shows the fill.
            if (updates[c] > 1)
            {
                ASSERT_GE(frame, lastSeen[c]) << c << " at " << i;
            }
            lastSeen[c] = frame;
            ++updates[c];
        }
        for (WebCamTexture* cam : cams)
            cam->GetController()->GetQueue()->WaitUntilIdle();
        AdvanceHostVirtualClock(first->GetController()->CaptureSession()->FrameDurationNanoseconds());
    }
    for (int c = 0; c < 2; ++c)
    {
        // An engine frame that takes the lock before the copy uploads nothing when the previous
        // frame was already uploaded, so at worst every other engine frame uploads one.
        EXPECT_GE(updates[c], kFrames / 2 - 2) << c;
        EXPECT_GE(lastSeen[c], uint32_t(kFrames - 2)) << c;
        EXPECT_LT(lastSeen[c], uint32_t(kFrames)) << c;
    }
    first->Stop();
    second->Stop();
}
