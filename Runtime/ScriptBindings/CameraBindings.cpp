// Script calls of the camera: projection, viewport and target settings (the camera marks its
// matrices stale and rebuilds them on the next read), the conversions between world, viewport and
// screen space, the lists of all cameras, on-demand rendering and the oblique projection.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/ScriptBindings/RenderBufferRecords.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

namespace CameraBindingsDetail
{
Camera& CameraSelf(MonoObject* self) { return *ScriptingObjectToCameraOrThrow(self); }

ScriptingMatrix4x4 ToScripting(const Matrix4x4f& m)
{
    ScriptingMatrix4x4 result;
    std::memcpy(&result, m.m_Data, sizeof(result));
    return result;
}

Matrix4x4f FromScripting(const ScriptingMatrix4x4& m)
{
    Matrix4x4f result;
    std::memcpy(result.m_Data, &m, sizeof(m));
    return result;
}

ScriptingRect ToScripting(const Rectf& r)
{
    ScriptingRect result;
    std::memcpy(&result, &r, sizeof(result));
    return result;
}

Rectf FromScripting(const ScriptingRect& r)
{
    Rectf result;
    std::memcpy(&result, &r, sizeof(result));
    return result;
}

// The registered cameras: off-screen first, then on-screen, each in its list's depth order.
void CollectCameras(std::vector<Camera*>& out)
{
    RenderManager& manager = GetRenderManager();
    for (const std::vector<int>* ids : {&manager.GetOffscreenCameraIDs(), &manager.GetOnscreenCameraIDs()})
        for (int id : *ids)
            if (manager.FindCamera(id))
                if (Camera* camera = InstanceIDToObjectOfClass<Camera>(id))
                    out.push_back(camera);
}

void FillCameraArray(ScriptingArrayPtr array, const std::vector<Camera*>& cameras)
{
    for (size_t i = 0; i < cameras.size(); ++i)
        SetScriptingArrayElement(array, i, ObjectToManagedWrapper(cameras[i]));
}

ScriptingClassPtr CameraClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetClassForClassID(ClassID::Camera) : nullptr;
}

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

void LogBindingError(const char* message) { WriteLogEntry(message, 0, "", 0, kLogModeError); }
} // namespace CameraBindingsDetail

using namespace CameraBindingsDetail;

// ---- projection ----

float ICall_VorelEngine_Camera_get_fieldOfView(MonoObject* self) { return CameraSelf(self).GetFieldOfView(); }
void ICall_VorelEngine_Camera_set_fieldOfView(MonoObject* self, float value) { CameraSelf(self).SetFieldOfView(value); }
float ICall_VorelEngine_Camera_get_nearClipPlane(MonoObject* self) { return CameraSelf(self).GetNear(); }
void ICall_VorelEngine_Camera_set_nearClipPlane(MonoObject* self, float value) { CameraSelf(self).SetNearClipPlane(value); }
float ICall_VorelEngine_Camera_get_farClipPlane(MonoObject* self) { return CameraSelf(self).GetFar(); }
void ICall_VorelEngine_Camera_set_farClipPlane(MonoObject* self, float value) { CameraSelf(self).SetFarClipPlane(value); }
float ICall_VorelEngine_Camera_get_orthographicSize(MonoObject* self) { return CameraSelf(self).GetOrthographicSize(); }
void ICall_VorelEngine_Camera_set_orthographicSize(MonoObject* self, float value) { CameraSelf(self).SetOrthographicSize(value); }
MonoBoolean ICall_VorelEngine_Camera_get_orthographic(MonoObject* self) { return CameraSelf(self).GetOrthographic(); }
void ICall_VorelEngine_Camera_set_orthographic(MonoObject* self, MonoBoolean value) { CameraSelf(self).SetOrthographic(value != 0); }
float ICall_VorelEngine_Camera_get_aspect(MonoObject* self) { return CameraSelf(self).GetAspect(); }
void ICall_VorelEngine_Camera_set_aspect(MonoObject* self, float value) { CameraSelf(self).SetAspect(value); }
int32_t ICall_VorelEngine_Camera_get_renderingPath(MonoObject* self) { return CameraSelf(self).GetRenderingPath(); }
void ICall_VorelEngine_Camera_set_renderingPath(MonoObject* self, int32_t value) { CameraSelf(self).SetRenderingPath(value); }
int32_t ICall_VorelEngine_Camera_get_actualRenderingPath(MonoObject* self) { return CameraSelf(self).CalculateRenderingPath(); }
MonoBoolean ICall_VorelEngine_Camera_get_hdr(MonoObject* self) { return CameraSelf(self).GetHDR(); }
void ICall_VorelEngine_Camera_set_hdr(MonoObject* self, MonoBoolean value) { CameraSelf(self).SetHDR(value != 0); }
int32_t ICall_VorelEngine_Camera_get_transparencySortMode(MonoObject* self) { return CameraSelf(self).GetSortMode(); }
void ICall_VorelEngine_Camera_set_transparencySortMode(MonoObject* self, int32_t value) { CameraSelf(self).SetSortMode(value); }
float ICall_VorelEngine_Camera_get_depth(MonoObject* self) { return CameraSelf(self).GetDepth(); }
void ICall_VorelEngine_Camera_set_depth(MonoObject* self, float value) { CameraSelf(self).SetDepth(value); }
int32_t ICall_VorelEngine_Camera_get_cullingMask(MonoObject* self) { return int32_t(CameraSelf(self).GetCullingMask()); }
void ICall_VorelEngine_Camera_set_cullingMask(MonoObject* self, int32_t value) { CameraSelf(self).SetCullingMask(uint32_t(value)); }
int32_t ICall_VorelEngine_Camera_get_eventMask(MonoObject* self) { return int32_t(CameraSelf(self).GetEventMask()); }
void ICall_VorelEngine_Camera_set_eventMask(MonoObject* self, int32_t value) { CameraSelf(self).SetEventMask(uint32_t(value)); }

void ICall_VorelEngine_Camera_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBA* value) { *value = CameraSelf(self).GetBackgroundColor(); }
void ICall_VorelEngine_Camera_INTERNAL_set_backgroundColor(MonoObject* self, ColorRGBA* value) { CameraSelf(self).SetBackgroundColor(*value); }

// ---- rectangles ----

void ICall_VorelEngine_Camera_INTERNAL_get_rect(MonoObject* self, ScriptingRect* value)
{
    *value = ToScripting(CameraSelf(self).GetNormalizedViewportRect());
}

void ICall_VorelEngine_Camera_INTERNAL_set_rect(MonoObject* self, ScriptingRect* value)
{
    Camera& camera = CameraSelf(self);
    camera.SetNormalizedViewportRect(FromScripting(*value));
    if (camera.IsAspectAutomatic())
        camera.ResetAspect();
}

void ICall_VorelEngine_Camera_INTERNAL_get_pixelRect(MonoObject* self, ScriptingRect* value)
{
    *value = ToScripting(CameraSelf(self).GetScreenViewportRect(true));
}

void ICall_VorelEngine_Camera_INTERNAL_set_pixelRect(MonoObject* self, ScriptingRect* value)
{
    CameraSelf(self).SetPixelRect(FromScripting(*value));
}

float ICall_VorelEngine_Camera_get_pixelWidth(MonoObject* self) { return CameraSelf(self).GetScreenViewportRect(true).width; }
float ICall_VorelEngine_Camera_get_pixelHeight(MonoObject* self) { return CameraSelf(self).GetScreenViewportRect(true).height; }

// ---- target ----

MonoObject* ICall_VorelEngine_Camera_get_targetTexture(MonoObject* self)
{
    return ObjectToManagedWrapper(CameraSelf(self).GetTargetTexture());
}

void ICall_VorelEngine_Camera_set_targetTexture(MonoObject* self, MonoObject* value)
{
    Camera& camera = CameraSelf(self);
    camera.SetTargetTexture(ScriptingObjectToRenderTexture(value));
}

// ---- matrices ----

void ICall_VorelEngine_Camera_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    *value = ToScripting(CameraSelf(self).GetCameraToWorldMatrix());
}

void ICall_VorelEngine_Camera_INTERNAL_get_worldToCameraMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    *value = ToScripting(CameraSelf(self).GetWorldToCameraMatrix());
}

void ICall_VorelEngine_Camera_INTERNAL_set_worldToCameraMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    CameraSelf(self).SetWorldToCameraMatrix(FromScripting(*value));
}

void ICall_VorelEngine_Camera_INTERNAL_get_projectionMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    *value = ToScripting(CameraSelf(self).GetProjectionMatrix());
}

void ICall_VorelEngine_Camera_INTERNAL_set_projectionMatrix(MonoObject* self, ScriptingMatrix4x4* value)
{
    CameraSelf(self).SetProjectionMatrix(FromScripting(*value));
}

void ICall_VorelEngine_Camera_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = CameraSelf(self).GetVelocity(); }

// ---- clear, stereo, culling ----

int32_t ICall_VorelEngine_Camera_get_clearFlags(MonoObject* self) { return CameraSelf(self).GetClearFlags(); }
void ICall_VorelEngine_Camera_set_clearFlags(MonoObject* self, int32_t value) { CameraSelf(self).SetClearFlags(value); }
MonoBoolean ICall_VorelEngine_Camera_get_stereoEnabled(MonoObject* self) { return CameraSelf(self).GetStereoEnabled(); }
float ICall_VorelEngine_Camera_get_stereoSeparation(MonoObject* self) { return CameraSelf(self).GetStereoSeparation(); }
void ICall_VorelEngine_Camera_set_stereoSeparation(MonoObject* self, float value) { CameraSelf(self).SetStereoSeparation(value); }
float ICall_VorelEngine_Camera_get_stereoConvergence(MonoObject* self) { return CameraSelf(self).GetStereoConvergence(); }
void ICall_VorelEngine_Camera_set_stereoConvergence(MonoObject* self, float value) { CameraSelf(self).SetStereoConvergence(value); }
MonoBoolean ICall_VorelEngine_Camera_get_useOcclusionCulling(MonoObject* self) { return CameraSelf(self).GetUseOcclusionCulling(); }
void ICall_VorelEngine_Camera_set_useOcclusionCulling(MonoObject* self, MonoBoolean value) { CameraSelf(self).SetUseOcclusionCulling(value != 0); }

MonoArray* ICall_VorelEngine_Camera_get_layerCullDistances(MonoObject* self)
{
    const Camera& camera = CameraSelf(self);
    ScriptingArrayPtr array = NewScriptingArray(reinterpret_cast<ScriptingClassPtr>(mono_get_single_class()), Camera::kLayerCount);
    std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(float)), camera.GetLayerCullDistances(), Camera::kLayerCount * sizeof(float));
    return reinterpret_cast<MonoArray*>(array);
}

void ICall_VorelEngine_Camera_set_layerCullDistances(MonoObject* self, MonoArray* value)
{
    Camera& camera = CameraSelf(self);
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(CheckArgNotNullOrRaise(value));
    if (GetScriptingArrayLength(array) != size_t(Camera::kLayerCount))
        RaiseEngineException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    float distances[Camera::kLayerCount];
    std::memcpy(distances, GetScriptingArrayElementAddress(array, 0, sizeof(float)), sizeof(distances));
    camera.SetLayerCullDistances(distances);
}

MonoBoolean ICall_VorelEngine_Camera_get_layerCullSpherical(MonoObject* self) { return CameraSelf(self).GetLayerCullSpherical(); }
void ICall_VorelEngine_Camera_set_layerCullSpherical(MonoObject* self, MonoBoolean value) { CameraSelf(self).SetLayerCullSpherical(value != 0); }
int32_t ICall_VorelEngine_Camera_get_depthTextureMode(MonoObject* self) { return CameraSelf(self).GetDepthTextureMode(); }
void ICall_VorelEngine_Camera_set_depthTextureMode(MonoObject* self, int32_t value) { CameraSelf(self).SetDepthTextureMode(value); }
MonoBoolean ICall_VorelEngine_Camera_get_clearStencilAfterLightingPass(MonoObject* self)
{
    return CameraSelf(self).GetClearStencilAfterLightingPass();
}
void ICall_VorelEngine_Camera_set_clearStencilAfterLightingPass(MonoObject* self, MonoBoolean value)
{
    CameraSelf(self).SetClearStencilAfterLightingPass(value != 0);
}

// ---- camera lists ----

MonoObject* ICall_VorelEngine_Camera_get_main() { return ObjectToManagedWrapper(FindMainCamera()); }

MonoObject* ICall_VorelEngine_Camera_get_current()
{
    CameraView* view = GetRenderManager().GetCurrentCamera();
    return view ? InstanceIDToManagedWrapper(view->GetViewInstanceID()) : nullptr;
}

MonoArray* ICall_VorelEngine_Camera_get_allCameras()
{
    std::vector<Camera*> cameras;
    CollectCameras(cameras);
    ScriptingArrayPtr array = NewScriptingArray(CameraClass(), cameras.size());
    FillCameraArray(array, cameras);
    return reinterpret_cast<MonoArray*>(array);
}

int32_t ICall_VorelEngine_Camera_get_allCamerasCount()
{
    std::vector<Camera*> cameras;
    CollectCameras(cameras);
    return int32_t(cameras.size());
}

int32_t ICall_VorelEngine_Camera_GetAllCameras(MonoArray* value)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(CheckArgNotNullOrRaise(value));
    std::vector<Camera*> cameras;
    CollectCameras(cameras);
    if (GetScriptingArrayLength(array) < cameras.size())
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    FillCameraArray(array, cameras);
    return int32_t(cameras.size());
}

// ---- resets ----

void ICall_VorelEngine_Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self) { CameraSelf(self).ResetWorldToCameraMatrix(); }
void ICall_VorelEngine_Camera_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self) { CameraSelf(self).ResetProjectionMatrix(); }
void ICall_VorelEngine_Camera_INTERNAL_CALL_ResetAspect(MonoObject* self) { CameraSelf(self).ResetAspect(); }
void ICall_VorelEngine_Camera_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    CameraSelf(self).SetReplacementShader(PPtr<Shader>(), std::string());
}

// ---- conversions ----

Vector3f ICall_VorelEngine_Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, Vector3f* position)
{
    return CameraSelf(self).WorldToScreenPoint(*position);
}
// The raw form: only a cached camera whose view matrix is current (nothing to load, nothing to raise).
MonoBoolean ICall_VorelEngine_Camera_INTERNAL_CALL_WorldToScreenPoint_Fast(MonoObject* self, Vector3f* position, Vector3f* result)
{
    if (!self)
        return false;
    Object* cached = GetScriptingObjectCachedPtr(self);
    if (!cached || !IsDerivedFromInRangeBase(cached->GetCachedClassID(), ClassID::Camera))
        return false;
    const Camera& camera = *static_cast<const Camera*>(cached);
    if (!camera.IsViewCurrent())
        return false;
    *result = camera.WorldToScreenPoint(*position);
    return true;
}

Vector3f ICall_VorelEngine_Camera_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, Vector3f* position)
{
    return CameraSelf(self).WorldToViewportPoint(*position);
}
Vector3f ICall_VorelEngine_Camera_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, Vector3f* position)
{
    return CameraSelf(self).ViewportToWorldPoint(*position);
}
Vector3f ICall_VorelEngine_Camera_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, Vector3f* position)
{
    return CameraSelf(self).ScreenToWorldPoint(*position);
}
Vector3f ICall_VorelEngine_Camera_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, Vector3f* position)
{
    return CameraSelf(self).ScreenToViewportPoint(*position);
}
Vector3f ICall_VorelEngine_Camera_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, Vector3f* position)
{
    return CameraSelf(self).ViewportToScreenPoint(*position);
}

ScriptingRay ICall_VorelEngine_Camera_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, Vector3f* position)
{
    const CameraRay ray = CameraSelf(self).ViewportPointToRay(*position);
    return ScriptingRay{ray.origin, ray.direction};
}

ScriptingRay ICall_VorelEngine_Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, Vector3f* position)
{
    const CameraRay ray = CameraSelf(self).ScreenPointToRay(*position);
    return ScriptingRay{ray.origin, ray.direction};
}

float ICall_VorelEngine_Camera_GetScreenWidth() { return float(PlayerHook::ScreenManagerGetWidth()); }
float ICall_VorelEngine_Camera_GetScreenHeight() { return float(PlayerHook::ScreenManagerGetHeight()); }

// ---- rendering ----

void ICall_VorelEngine_Camera_DoClear(MonoObject* self) { CameraSelf(self).DoClear(); }

void ICall_VorelEngine_Camera_Render(MonoObject* self)
{
    CameraSelf(self).StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
}

void ICall_VorelEngine_Camera_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Camera& camera = CameraSelf(self);
    camera.StandaloneRender(kRenderFlagSetRenderTarget, ScriptingObjectToShader(shader), ScriptingStringToUTF8(replacementTag));
}

void ICall_VorelEngine_Camera_RenderDontRestore(MonoObject* self)
{
    CameraSelf(self).StandaloneRender(kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState, nullptr, std::string());
}

void ICall_VorelEngine_Camera_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Camera& camera = CameraSelf(self);
    camera.SetReplacementShader(PPtr<Shader>(ScriptingObjectToShader(shader)), ScriptingStringToUTF8(replacementTag));
}

void ICall_VorelEngine_Camera_SetupCurrent(MonoObject* cur)
{
    if (Camera* camera = ScriptingObjectToCamera(cur))
    {
        camera->SetupCurrent();
        return;
    }
    GetRenderManager().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// The texture is tested before the camera.
MonoBoolean ICall_VorelEngine_Camera_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* cubemap, int32_t faceMask)
{
    RenderTexture* texture = ScriptingObjectToRenderTexture(cubemap);
    if (!texture)
    {
        LogBindingError("Cubemap must not be null");
        return false;
    }
    return CameraSelf(self).Internal_RenderToCubemapRT(texture, faceMask);
}

MonoBoolean ICall_VorelEngine_Camera_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int32_t faceMask)
{
    Cubemap* texture = ScriptingObjectTo<Cubemap>(cubemap);
    if (!texture)
    {
        LogBindingError("Cubemap must not be null");
        return false;
    }
    return CameraSelf(self).Internal_RenderToCubemapTexture(texture, faceMask);
}

void ICall_VorelEngine_Camera_CopyFrom(MonoObject* self, MonoObject* other)
{
    Camera& camera = CameraSelf(self);
    Camera* source = ScriptingObjectToCamera(other);
    if (!source)
    {
        LogBindingError("Camera to copy from must not be null");
        return;
    }
    camera.CopyFrom(*source);
}

void ICall_VorelEngine_Camera_SetTargetBuffersImpl(MonoObject* self, ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth)
{
    Camera& camera = CameraSelf(self);
    CameraRenderBuffer colorBuffer, depthBuffer;
    if (!ResolveScriptRenderBuffer(*color, colorBuffer.texture, colorBuffer.surface) ||
        !ResolveScriptRenderBuffer(*depth, depthBuffer.texture, depthBuffer.surface))
        return;
    camera.SetTargetBuffers(1, &colorBuffer, depthBuffer);
}

void ICall_VorelEngine_Camera_SetTargetBuffersMRTImpl(MonoObject* self, MonoArray* colors, ScriptingRenderBuffer* depth)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(CheckArgNotNullOrRaise(colors));
    const size_t count = GetScriptingArrayLength(array);
    if (count < 1 || count > size_t(Camera::kMaxColorBuffers))
    {
        LogBindingError("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    Camera& camera = CameraSelf(self);
    CameraRenderBuffer colorBuffers[Camera::kMaxColorBuffers];
    const ScriptingRenderBuffer* records =
        reinterpret_cast<const ScriptingRenderBuffer*>(GetScriptingArrayElementAddress(array, 0, sizeof(ScriptingRenderBuffer)));
    for (size_t i = 0; i < count; ++i)
        if (!ResolveScriptRenderBuffer(records[i], colorBuffers[i].texture, colorBuffers[i].surface))
            return;
    CameraRenderBuffer depthBuffer;
    if (!ResolveScriptRenderBuffer(*depth, depthBuffer.texture, depthBuffer.surface))
        return;
    camera.SetTargetBuffers(int(count), colorBuffers, depthBuffer);
}

MonoBoolean ICall_VorelEngine_Camera_IsFiltered(MonoObject*, MonoObject*) { return true; }

// The projection whose near plane is the camera-space clip plane: the third row becomes
// clip * k - row 3, with k scaling the plane through the far corner q of the clip cube that the
// plane's signs select (the camera's own projection stays as it is).
ScriptingMatrix4x4 ICall_VorelEngine_Camera_INTERNAL_CALL_CalculateObliqueMatrix(MonoObject* self, Vector4f* clipPlane)
{
    const Matrix4x4f projection = CameraSelf(self).GetProjectionMatrix();
    Matrix4x4f inverse;
    InvertMatrix4x4Full(projection, inverse);
    const Vector4f& clip = *clipPlane;
    const float corner[4] = {Sign(clip.x), Sign(clip.y), 1.0f, 1.0f};
    float q[4];
    for (int row = 0; row < 4; ++row)
    {
        q[row] = 0.0f;
        for (int column = 0; column < 4; ++column)
            q[row] += inverse.Get(row, column) * corner[column];
    }
    const float k = 2.0f / (clip.x * q[0] + clip.y * q[1] + clip.z * q[2] + clip.w * q[3]);
    Matrix4x4f result = projection;
    const float c[4] = {clip.x, clip.y, clip.z, clip.w};
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = c[column] * k - projection.Get(3, column);
    return ToScripting(result);
}
