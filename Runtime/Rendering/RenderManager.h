#pragma once

// The render manager as the drawing code sees it: the current window rectangle (the back
// buffer's viewport in screen pixels) and the camera that is rendering right now. The camera
// class implements CameraView and installs itself around its rendering; outside camera
// rendering the current camera is null. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

#include <vector>

// What drawing code reads of the camera that is rendering.
class CameraView
{
public:
    virtual ~CameraView() {}
    // The camera's pixel rectangle (x, y, width, height); zeroOrigin drops the window's origin.
    virtual Rectf GetScreenViewportRect(bool zeroOrigin) const = 0;
    // The rectangle the camera renders into.
    virtual Rectf GetRenderRect() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetWorldToCameraMatrix() const = 0;
    // Whether the camera renders in high dynamic range (set when it starts rendering).
    virtual bool GetHDR() const = 0;
};

// A camera as the render manager's camera list holds it: what a super-sized screenshot changes
// around its tiles. The camera class implements it and enters itself into the list while enabled.
class RenderManagerCamera
{
public:
    virtual ~RenderManagerCamera() {}
    virtual int GetInstanceID() const = 0;
    // The viewport in normalized window coordinates (x, y, width, height).
    virtual Rectf GetNormalizedViewportRect() const = 0;
    virtual void SetNormalizedViewportRect(const Rectf& rect) = 0;
    // The viewport in window pixels.
    virtual Rectf GetScreenViewportRect() const = 0;
    virtual bool GetOrthographic() const = 0;
    // Recomputed from the camera's parameters unless a custom matrix is set.
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    // Sets a custom projection, no longer recomputed.
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    // Computes the projection from the camera's parameters again.
    virtual void ResetProjectionMatrix() = 0;
};

class RenderManager
{
public:
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    void SetWindowRect(const Rectf& rect) { m_WindowRect = rect; }

    // Null outside camera rendering. The caller keeps ownership of the view.
    CameraView* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(CameraView* camera) { m_CurrentCamera = camera; }

    // The camera list, in the order cameras entered it. A camera leaves it before it is destroyed.
    void AddCamera(RenderManagerCamera* camera);
    void RemoveCamera(RenderManagerCamera* camera);
    const std::vector<RenderManagerCamera*>& GetCameras() const { return m_Cameras; }
    // The listed camera with the instance ID, or null when it is no longer listed.
    RenderManagerCamera* FindCamera(int instanceID) const;

private:
    Rectf m_WindowRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    CameraView* m_CurrentCamera = nullptr;
    std::vector<RenderManagerCamera*> m_Cameras;
};

RenderManager& GetRenderManager();

// x and y rounded half up (v + 0.5 towards minus infinity); width and height the rounded far
// edges minus them, so neighbouring rectangles share their edges. Computed in 64 bits and clamped
// to the int range, so huge, infinite or NaN (0) values stay defined.
RectInt RectRoundToInt(const Rectf& rect);
// A screen rectangle as a device viewport (x, y, width, height), each field rounded.
void RectToDeviceViewport(const Rectf& rect, int outViewport[4]);

// The fog mode of the current render settings (0 when their fog is off); passes whose fog mode
// is unset use it.
int GetRenderSettingsFogMode();
void SetRenderSettingsFogMode(int mode);

// On at start-up; the render loop turns it off for a drawing phase that must not touch the
// stencil buffer. While off, passes set no stencil state.
bool GetRenderLoopStencilEnabled();
void SetRenderLoopStencilEnabled(bool enabled);

// Makes the camera the current one for the scope, then restores the previous one.
class ScopedCurrentCamera
{
public:
    explicit ScopedCurrentCamera(CameraView* camera) : m_Previous(GetRenderManager().GetCurrentCamera())
    {
        GetRenderManager().SetCurrentCamera(camera);
    }
    ~ScopedCurrentCamera() { GetRenderManager().SetCurrentCamera(m_Previous); }
    ScopedCurrentCamera(const ScopedCurrentCamera&) = delete;
    ScopedCurrentCamera& operator=(const ScopedCurrentCamera&) = delete;

private:
    CameraView* m_Previous;
};
