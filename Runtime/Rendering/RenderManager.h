#pragma once

// The render manager: the window rectangle and its pixel rectangle (the back buffer's viewport),
// the current camera, the enabled cameras in two depth-sorted lists and the two per-frame camera
// passes, the renderables drawn at a render queue and the "OnRenderObject" behaviours. The camera
// class implements CameraView and RenderManagerCamera; its culling and drawing are reached
// through RenderManagerCameraHooks, filled from above. Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/ObjectListNode.h"

#include <cstdint>
#include <map>
#include <vector>

class Behaviour;
typedef ObjectListNode<Behaviour> BehaviourListNode;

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
    // The instance ID of the camera object behind the view; 0 for views that are no objects.
    // The manager answers a current camera whose object is gone as none.
    virtual int GetViewInstanceID() const { return 0; }
};

// A camera as the render manager's lists hold it: what the passes read (enabled, depth, target,
// aspect and stereo) and what a super-sized screenshot changes around its tiles. The camera class
// implements it and enters itself into the lists while enabled and active.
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

    virtual bool GetEnabled() const = 0;
    virtual float GetDepth() const = 0;
    // True when the target texture reference resolves to a render texture (off-screen camera).
    virtual bool HasTargetTexture() const = 0;
    // True while the aspect ratio follows the window.
    virtual bool IsAspectAutomatic() const = 0;
    virtual void ResetAspect() = 0;
    virtual bool GetStereoEnabled() const = 0;
};

class CullResults;

// The camera's own culling and drawing, filled at start-up by the render loops (above this floor).
// Empty rows skip the step: the camera is then neither culled nor drawn, while the passes still do
// their bookkeeping. All rows run on the main thread, inside a render pass (camera changes they
// make are deferred to the pass end), with the camera current.
struct RenderManagerCameraHooks
{
    // Camera::Cull: fills results for the camera. May run script callbacks that disable or destroy
    // the camera; the manager looks the camera up again afterwards.
    void (*CameraCull)(RenderManagerCamera& camera, CullResults& results) = nullptr;
    // Camera::Render with the pass's render flags (2): draws results into the camera's target. The
    // off-screen pass restores the window pixel rectangle after its cameras.
    void (*CameraRender)(RenderManagerCamera& camera, CullResults& results, int renderFlags) = nullptr;
    // Camera::RenderStereo: culls and draws both eyes itself.
    void (*CameraRenderStereo)(RenderManagerCamera& camera, int renderFlags) = nullptr;
};
RenderManagerCameraHooks& GetRenderManagerCameraHooks();

// Something camera-independent the render loops draw at a render queue (projectors, halos).
class Renderable
{
public:
    virtual ~Renderable() {}
    virtual void RenderRenderable(const CullResults& results) = 0;
};

// Calls the behaviour's "OnRenderObject" (with its deferred start-up first); filled from above by
// the scripting side. Empty: the list is walked and nothing is called.
typedef void (*RenderObjectCallback)(Behaviour& behaviour);
void SetRenderObjectCallback(RenderObjectCallback callback);

// The registry behind every frame's rendering. Cameras are held by instance ID in two lists sorted
// by ascending depth (screen cameras and render-texture cameras); every use resolves the ID and
// skips a camera that was destroyed. While a pass runs, camera additions and removals wait in two
// pending lists and apply at the pass end (removals first). Main thread only.
class RenderManager
{
public:
    enum { kPassRenderFlags = 2 };

    // One listed camera: its instance ID and the camera while its object lives.
    struct Entry
    {
        int instanceID;
        RenderManagerCamera* camera; // null once the camera object was destroyed
    };
    typedef std::vector<Entry> EntryList;

    const Rectf& GetWindowRect() const { return m_WindowRect; }
    // Stores the rectangle, counts the change and lets every screen camera whose aspect follows the
    // window recompute it.
    void SetWindowRect(const Rectf& rect);
    // Advances on every SetWindowRect (never 0): a cache of something made from the window
    // rectangle is current while the version it was made at is this one.
    uint64_t GetWindowRectVersion() const { return m_WindowRectVersion; }
    // The back buffer's viewport; the platform layer sets it from the window rectangle.
    const RectInt& GetWindowPixelRect() const { return m_WindowPixelRect; }
    void SetWindowPixelRect(const RectInt& rect) { m_WindowPixelRect = rect; }

    // Null when none is set or the camera object behind the view was destroyed. The caller keeps
    // ownership of the view.
    CameraView* GetCurrentCamera() const;
    void SetCurrentCamera(CameraView* camera);
    // The view and instance ID as stored, for restoring them without touching the view (its
    // camera may be gone by then).
    CameraView* GetStoredCurrentCamera() const { return m_CurrentCamera; }
    int GetCurrentCameraInstanceID() const { return m_CurrentCameraID; }
    void RestoreCurrentCamera(CameraView* camera, int instanceID)
    {
        m_CurrentCamera = camera;
        m_CurrentCameraID = instanceID;
    }

    // Enter or leave the lists (deferred while a pass runs). Adding inserts before the first camera
    // of greater depth, so equal depths keep their order and a re-added camera moves behind.
    void AddCamera(RenderManagerCamera* camera);
    void RemoveCamera(RenderManagerCamera* camera);
    // The camera object is going away: every entry of it reads as destroyed from now on (its ID
    // stays listed until a removal takes it out).
    void ForgetCamera(RenderManagerCamera* camera);
    // The resolved cameras of the screen list followed by the texture list.
    const std::vector<RenderManagerCamera*>& GetCameras() const;
    // The listed camera with the instance ID, or null when it is no longer listed or was destroyed.
    RenderManagerCamera* FindCamera(int instanceID) const;
    // Instance IDs in list order (destroyed cameras included).
    const std::vector<int>& GetOnscreenCameraIDs() const { return m_OnscreenIDs; }
    const std::vector<int>& GetOffscreenCameraIDs() const { return m_OffscreenIDs; }
    bool IsRendering() const { return m_Rendering; }

    // The two per-frame passes: texture cameras (window pixel rectangle saved and restored), then
    // screen cameras, each bracketed by the renderer scene's camera begin and end.
    void RenderOffscreenCameras();
    void RenderCameras();
    // Applies the pending removals, then the pending additions.
    void ProcessPendingCameras();

    // Renderables in ascending queue order; equal queues keep their order of addition.
    void AddCameraRenderable(Renderable* renderable, int queue);
    void RemoveCameraRenderable(Renderable* renderable);
    const std::multimap<int, Renderable*>& GetRenderables() const { return m_Renderables; }

    // The "OnRenderObject" behaviours: a behaviour links its node at the end when it is added to
    // its managers and unlinks it when removed.
    void AddOnRenderObject(BehaviourListNode& node);
    void InvokeOnRenderObjectCallbacks();

    // Back to the start state: no cameras, pending changes, current camera or renderables; the
    // render-object list unlinked; the rectangles kept.
    void Reset();

private:
    void AddCameraNow(RenderManagerCamera* camera);
    void RemoveCameraNow(int instanceID);
    void InvalidateCameraCache() { m_CacheValid = false; }

    Rectf m_WindowRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    uint64_t m_WindowRectVersion = 1;
    RectInt m_WindowPixelRect = RectInt(0, 0, 0, 0);
    CameraView* m_CurrentCamera = nullptr;
    int m_CurrentCameraID = 0;
    EntryList m_Onscreen;
    EntryList m_Offscreen;
    EntryList m_PendingAdd;
    EntryList m_PendingRemove;
    bool m_Rendering = false;
    std::multimap<int, Renderable*> m_Renderables;
    BehaviourListNode m_OnRenderObjects;
    std::vector<int> m_OnscreenIDs;
    std::vector<int> m_OffscreenIDs;
    mutable std::vector<RenderManagerCamera*> m_CameraCache;
    mutable bool m_CacheValid = true;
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
    explicit ScopedCurrentCamera(CameraView* camera)
        : m_Previous(GetRenderManager().GetStoredCurrentCamera()),
          m_PreviousID(GetRenderManager().GetCurrentCameraInstanceID())
    {
        GetRenderManager().SetCurrentCamera(camera);
    }
    ~ScopedCurrentCamera() { GetRenderManager().RestoreCurrentCamera(m_Previous, m_PreviousID); }
    ScopedCurrentCamera(const ScopedCurrentCamera&) = delete;
    ScopedCurrentCamera& operator=(const ScopedCurrentCamera&) = delete;

private:
    CameraView* m_Previous;
    int m_PreviousID;
};
