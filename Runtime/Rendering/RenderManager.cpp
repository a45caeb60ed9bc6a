#include "Runtime/Rendering/RenderManager.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace RenderManagerDetail
{
RenderManager g_RenderManager;
RenderManagerCameraHooks g_CameraHooks;
RenderObjectCallback g_RenderObjectCallback = nullptr;
int g_RenderSettingsFogMode = 0;
bool g_RenderLoopStencilEnabled = true;

// Floor of value + 0.5 without a library call (the conversions run per projected point).
int RoundToInt(float value)
{
    const float shifted = value + 0.5f;
    const int truncated = (int)shifted;
    return (float)truncated > shifted ? truncated - 1 : truncated;
}
} // namespace RenderManagerDetail

using namespace RenderManagerDetail;

RenderManager& GetRenderManager()
{
    return g_RenderManager;
}

RenderManagerCameraHooks& GetRenderManagerCameraHooks()
{
    return g_CameraHooks;
}

void SetRenderObjectCallback(RenderObjectCallback callback)
{
    g_RenderObjectCallback = callback;
}

namespace RenderManagerDetail
{
void EraseID(std::vector<RenderManager::Entry>& list, int instanceID)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [instanceID](const RenderManager::Entry& e) { return e.instanceID == instanceID; }),
               list.end());
}

void ForgetIn(std::vector<RenderManager::Entry>& list, const RenderManagerCamera* camera)
{
    for (RenderManager::Entry& entry : list)
        if (entry.camera == camera)
            entry.camera = nullptr;
}

void CopyIDs(const std::vector<RenderManager::Entry>& list, std::vector<int>& out)
{
    out.clear();
    for (const RenderManager::Entry& entry : list)
        out.push_back(entry.instanceID);
}

// Culls the camera and draws it unless culling disabled or destroyed it. The camera is looked up
// again after culling: a culling callback may have destroyed it.
void CullAndRender(RenderManager& manager, RenderManagerCamera& camera, int instanceID)
{
    CullResults results;
    if (camera.GetEnabled() && g_CameraHooks.CameraCull)
        g_CameraHooks.CameraCull(camera, results);
    RenderManagerCamera* const after = manager.FindCamera(instanceID);
    if (after && after->GetEnabled() && g_CameraHooks.CameraRender)
        g_CameraHooks.CameraRender(*after, results, RenderManager::kPassRenderFlags);
}

CameraView* ViewOf(RenderManagerCamera& camera)
{
    return dynamic_cast<CameraView*>(&camera);
}
} // namespace RenderManagerDetail

CameraView* RenderManager::GetCurrentCamera() const
{
    if (m_CurrentCameraID != 0 && InstanceIDToObjectNoLock(m_CurrentCameraID) == nullptr)
        return nullptr;
    return m_CurrentCamera;
}

void RenderManager::SetCurrentCamera(CameraView* camera)
{
    m_CurrentCamera = camera;
    m_CurrentCameraID = camera ? camera->GetViewInstanceID() : 0;
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    ++m_WindowRectVersion;
    for (const Entry& entry : m_Onscreen)
        if (entry.camera && entry.camera->IsAspectAutomatic())
            entry.camera->ResetAspect();
}

void RenderManager::AddCamera(RenderManagerCamera* camera)
{
    if (!camera)
        return;
    const int id = camera->GetInstanceID();
    if (m_Rendering)
    {
        EraseID(m_PendingRemove, id);
        m_PendingAdd.push_back(Entry{id, camera});
        return;
    }
    EraseID(m_PendingAdd, id);
    EraseID(m_PendingRemove, id);
    AddCameraNow(camera);
}

void RenderManager::AddCameraNow(RenderManagerCamera* camera)
{
    const int id = camera->GetInstanceID();
    EraseID(m_Onscreen, id);
    EraseID(m_Offscreen, id);
    EntryList& list = camera->HasTargetTexture() ? m_Offscreen : m_Onscreen;
    const float depth = camera->GetDepth();
    EntryList::iterator position = list.begin();
    for (; position != list.end(); ++position)
        if (position->camera && position->camera->GetDepth() > depth)
            break;
    list.insert(position, Entry{id, camera});
    CopyIDs(m_Onscreen, m_OnscreenIDs);
    CopyIDs(m_Offscreen, m_OffscreenIDs);
    InvalidateCameraCache();
}

void RenderManager::RemoveCamera(RenderManagerCamera* camera)
{
    if (!camera)
        return;
    const int id = camera->GetInstanceID();
    EraseID(m_PendingAdd, id);
    EraseID(m_PendingRemove, id);
    if (m_Rendering)
        m_PendingRemove.push_back(Entry{id, camera});
    else
        RemoveCameraNow(id);
    if (m_CurrentCameraID == id && id != 0)
    {
        // The first screen camera other than the removed one (still listed while a pass runs).
        RenderManagerCamera* first = nullptr;
        for (const Entry& entry : m_Onscreen)
            if (entry.camera && entry.instanceID != id)
            {
                first = entry.camera;
                break;
            }
        SetCurrentCamera(first ? ViewOf(*first) : nullptr);
    }
}

void RenderManager::RemoveCameraNow(int instanceID)
{
    EraseID(m_Onscreen, instanceID);
    EraseID(m_Offscreen, instanceID);
    CopyIDs(m_Onscreen, m_OnscreenIDs);
    CopyIDs(m_Offscreen, m_OffscreenIDs);
    InvalidateCameraCache();
}

void RenderManager::ForgetCamera(RenderManagerCamera* camera)
{
    ForgetIn(m_Onscreen, camera);
    ForgetIn(m_Offscreen, camera);
    ForgetIn(m_PendingAdd, camera);
    ForgetIn(m_PendingRemove, camera);
    // A destroyed camera can no longer be added.
    m_PendingAdd.erase(std::remove_if(m_PendingAdd.begin(), m_PendingAdd.end(),
                                      [](const Entry& e) { return e.camera == nullptr; }),
                       m_PendingAdd.end());
    InvalidateCameraCache();
}

const std::vector<RenderManagerCamera*>& RenderManager::GetCameras() const
{
    if (!m_CacheValid)
    {
        m_CameraCache.clear();
        for (const Entry& entry : m_Onscreen)
            if (entry.camera)
                m_CameraCache.push_back(entry.camera);
        for (const Entry& entry : m_Offscreen)
            if (entry.camera)
                m_CameraCache.push_back(entry.camera);
        m_CacheValid = true;
    }
    return m_CameraCache;
}

RenderManagerCamera* RenderManager::FindCamera(int instanceID) const
{
    for (const Entry& entry : m_Onscreen)
        if (entry.instanceID == instanceID)
            return entry.camera;
    for (const Entry& entry : m_Offscreen)
        if (entry.instanceID == instanceID)
            return entry.camera;
    return nullptr;
}

void RenderManager::ProcessPendingCameras()
{
    EntryList removals;
    removals.swap(m_PendingRemove);
    EntryList additions;
    additions.swap(m_PendingAdd);
    for (const Entry& entry : removals)
    {
        if (entry.camera)
            RemoveCamera(entry.camera);
        else
            RemoveCameraNow(entry.instanceID);
    }
    for (const Entry& entry : additions)
        if (entry.camera)
            AddCamera(entry.camera);
}

void RenderManager::RenderOffscreenCameras()
{
    m_Rendering = true;
    const RectInt savedPixelRect = m_WindowPixelRect;
    // Walk a copy of the IDs: the list itself only changes at the pass end, but a copy keeps the
    // walk independent of anything the rows do.
    const std::vector<int> ids = m_OffscreenIDs;
    for (int id : ids)
    {
        RenderManagerCamera* camera = FindCamera(id);
        if (!camera)
        {
            SetCurrentCamera(nullptr);
            continue;
        }
        SetCurrentCamera(ViewOf(*camera));
        CullAndRender(*this, *camera, id);
    }
    m_WindowPixelRect = savedPixelRect;
    m_Rendering = false;
    ProcessPendingCameras();
}

void RenderManager::RenderCameras()
{
    m_Rendering = true;
    const std::vector<int> ids = m_OnscreenIDs;
    RendererScene& scene = GetRendererScene();
    for (int id : ids)
    {
        RenderManagerCamera* camera = FindCamera(id);
        scene.BeginCameraRender();
        if (!camera)
        {
            SetCurrentCamera(nullptr);
            CullResults empty;
        }
        else
        {
            SetCurrentCamera(ViewOf(*camera));
            if (camera->GetEnabled() && camera->GetStereoEnabled() && !camera->HasTargetTexture())
            {
                if (g_CameraHooks.CameraRenderStereo)
                    g_CameraHooks.CameraRenderStereo(*camera, kPassRenderFlags);
            }
            else
                CullAndRender(*this, *camera, id);
        }
        scene.EndCameraRender();
    }
    m_Rendering = false;
    ProcessPendingCameras();
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int queue)
{
    // A multimap inserts after the existing entries of an equal key.
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    for (std::multimap<int, Renderable*>::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

void RenderManager::AddOnRenderObject(BehaviourListNode& node)
{
    node.Unlink();
    m_OnRenderObjects.PushBack(node);
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_OnRenderObjects.IsEmpty())
        return;
    // Each node goes back into the manager's list before its callback runs, so a behaviour that
    // disables or destroys itself or another one unlinks from whichever list holds it.
    BehaviourListNode walk;
    walk.SpliceBack(m_OnRenderObjects);
    while (!walk.IsEmpty())
    {
        BehaviourListNode* node = walk.First();
        node->Unlink();
        m_OnRenderObjects.PushBack(*node);
        if (g_RenderObjectCallback && node->GetOwner())
            g_RenderObjectCallback(*node->GetOwner());
    }
}

void RenderManager::Reset()
{
    m_Onscreen.clear();
    m_Offscreen.clear();
    m_PendingAdd.clear();
    m_PendingRemove.clear();
    m_OnscreenIDs.clear();
    m_OffscreenIDs.clear();
    m_Rendering = false;
    m_CurrentCamera = nullptr;
    m_CurrentCameraID = 0;
    m_Renderables.clear();
    while (!m_OnRenderObjects.IsEmpty())
        m_OnRenderObjects.First()->Unlink();
    InvalidateCameraCache();
}

namespace
{
// v + 0.5 truncated towards zero, after adding -0.99999994 when it is negative (so negative values
// round down), as a 64-bit integer; NaN gives 0 and values beyond 2^62 are held there.
int64_t RoundHalfUp64(float v)
{
    // In double: in float, -1.0 - 0.99999994 would round to -2.
    double r = double(v) + 0.5;
    if (!(r == r))
        return 0;
    if (r < 0.0)
        r += -0.99999994;
    const double limit = 4611686018427387904.0; // 2^62
    if (r >= limit)
        return int64_t(1) << 62;
    if (r <= -limit)
        return -(int64_t(1) << 62);
    return int64_t(r);
}

int ClampToInt(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int(v));
}
} // namespace

RectInt RectRoundToInt(const Rectf& rect)
{
    const int64_t x = RoundHalfUp64(rect.x);
    const int64_t y = RoundHalfUp64(rect.y);
    const int64_t right = RoundHalfUp64(rect.x + rect.width);
    const int64_t top = RoundHalfUp64(rect.y + rect.height);
    return RectInt(ClampToInt(x), ClampToInt(y), ClampToInt(right - x), ClampToInt(top - y));
}

void RectToDeviceViewport(const Rectf& rect, int outViewport[4])
{
    outViewport[0] = RoundToInt(rect.x);
    outViewport[1] = RoundToInt(rect.y);
    outViewport[2] = RoundToInt(rect.width);
    outViewport[3] = RoundToInt(rect.height);
}

int GetRenderSettingsFogMode()
{
    return g_RenderSettingsFogMode;
}

void SetRenderSettingsFogMode(int mode)
{
    g_RenderSettingsFogMode = mode;
}

bool GetRenderLoopStencilEnabled()
{
    return g_RenderLoopStencilEnabled;
}

void SetRenderLoopStencilEnabled(bool enabled)
{
    g_RenderLoopStencilEnabled = enabled;
}
