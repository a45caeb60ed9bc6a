#include "Runtime/Camera/CameraRenderRegistration.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
// The render manager lists only cameras.
void CameraCullRow(RenderManagerCamera& camera, CullResults& results)
{
    static_cast<Camera&>(camera).Cull(results);
}

void CameraRenderRow(RenderManagerCamera& camera, CullResults& results, int renderFlags)
{
    static_cast<Camera&>(camera).Render(results, renderFlags);
}

void CameraRenderStereoRow(RenderManagerCamera& camera, int renderFlags)
{
    static_cast<Camera&>(camera).RenderStereo(renderFlags);
}

// The behaviour's neighbour component must be a camera; anything else is left alone.
Camera* AsCamera(Component& component)
{
    return component.IsDerivedFromClassID(ClassID::Camera) ? static_cast<Camera*>(&component) : nullptr;
}

void AddImageFilterRow(Component& camera, const ImageFilter& filter)
{
    if (Camera* c = AsCamera(camera))
        c->AddImageFilter(filter);
}

void RemoveImageFilterRow(Component& camera, const ImageFilter& filter)
{
    if (Camera* c = AsCamera(camera))
        c->RemoveImageFilter(filter);
}
} // namespace

void RegisterCameraRenderHooks()
{
    RenderManagerCameraHooks& camera = GetRenderManagerCameraHooks();
    camera.CameraCull = &CameraCullRow;
    camera.CameraRender = &CameraRenderRow;
    camera.CameraRenderStereo = &CameraRenderStereoRow;
    ScriptingNeighbourHooks& scripting = GetScriptingNeighbourHooks();
    scripting.CameraAddImageFilter = &AddImageFilterRow;
    scripting.CameraRemoveImageFilter = &RemoveImageFilterRow;
}
