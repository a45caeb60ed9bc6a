#pragma once

// A camera view with settable answers, for tests that need a current camera.

#include "Runtime/Rendering/RenderManager.h"

class FakeCameraView : public CameraView
{
public:
    FakeCameraView()
    {
        projection.SetIdentity();
        worldToCamera.SetIdentity();
    }
    Rectf GetScreenViewportRect(bool) const override { return screenRect; }
    Rectf GetRenderRect() const override { return renderRect; }
    const Matrix4x4f& GetProjectionMatrix() const override { return projection; }
    const Matrix4x4f& GetWorldToCameraMatrix() const override { return worldToCamera; }
    bool GetHDR() const override { return hdr; }

    Rectf screenRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Rectf renderRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Matrix4x4f projection;
    Matrix4x4f worldToCamera;
    bool hdr = false;
};
