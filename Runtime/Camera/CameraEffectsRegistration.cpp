#include "Runtime/Camera/CameraEffectsRegistration.h"

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Rendering/CameraRenderHooks.h"

namespace CameraEffectsDetail
{
Material* SkyboxMaterial(const Camera& camera)
{
    return GetCameraSkyboxMaterial(camera);
}

// The record keeps its own copy of the cull's parameters: the camera's cull fills them on its stack
// and returns before the render culls the shadow casters with them.
struct OwningShadowCullData : ShadowCullData
{
    CullingParameters parameters;
};

ShadowCullData* CreateShadowCullData(Camera& camera, const Vector3f& position, Shader* replacement, int tag,
                                     bool hasTag, const CullingParameters& parameters)
{
    OwningShadowCullData* data = new OwningShadowCullData();
    data->parameters = parameters;
    SetupShadowCullData(camera, position, replacement, tag, hasTag, &data->parameters, *data);
    return data;
}

void DestroyShadowCullData(ShadowCullData* data)
{
    delete static_cast<OwningShadowCullData*>(data);
}
} // namespace CameraEffectsDetail

void RegisterCameraEffectHooks()
{
    using namespace CameraEffectsDetail;
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    hooks.GetSkyboxMaterial = &SkyboxMaterial;
    hooks.RenderSkybox = &RenderSkybox;
    hooks.ImageFiltersPrepare = &ImageFilters::Prepare;
    hooks.ImageFiltersRender = &ImageFilters::RenderImageFilters;
    hooks.CreateShadowCullData = &CreateShadowCullData;
    hooks.DestroyShadowCullData = &DestroyShadowCullData;
    hooks.SystemSupportsShadows = &SystemSupportsShadows;
    hooks.AreSoftShadowsAllowed = &AreSoftShadowsAllowed;
    hooks.IsObjectWithinShadowRange = &IsObjectWithinShadowRange;
    hooks.SetShadowKeywords = &SetShadowKeywords;
    hooks.SetNoShadowsKeywords = &SetNoShadowsKeywords;
}
