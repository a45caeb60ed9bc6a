#include "Runtime/Camera/SceneRenderingRegistration.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Objects/ClassRegistry.h"

#define VOREL_SCENE_RENDERING_CLASSES(X) X(Projector) X(Flare) X(LensFlare) X(FlareLayer) X(Halo) X(HaloLayer) X(HaloManager)

namespace SceneRenderingRegistrationDetail
{
void RegisterImplementations()
{
#define VOREL_REGISTER_SCENE_RENDERING_CLASS(name)                                                      \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_SCENE_RENDERING_CLASSES(VOREL_REGISTER_SCENE_RENDERING_CLASS)
#undef VOREL_REGISTER_SCENE_RENDERING_CLASS
}

void LightUpdateHalo(int& handle, int& managerID, const Vector3f& position, const uint8_t rgba[4], float size,
                     uint32_t layerMask)
{
    UpdateHaloRecord(handle, managerID, position, ColorRGBA32{rgba[0], rgba[1], rgba[2], rgba[3]}, size, layerMask);
}

void LightUpdateFlare(int& handle, int flareInstanceID, const Vector3f& position, bool directional, float brightness,
                      const ColorRGBA& color, float fadeSpeed, uint32_t layerMask, uint32_t ignoreLayers)
{
    FlareManager& manager = GetFlareManager();
    if (handle == -1)
        handle = manager.AddFlare();
    PPtr<Flare> flare;
    flare.SetInstanceID(flareInstanceID);
    manager.UpdateFlare(handle, flare, position, directional, brightness, color, fadeSpeed, layerMask, ignoreLayers);
}

void LightRemoveFlare(int& handle)
{
    GetFlareManager().RemoveFlare(handle);
    handle = -1;
}
} // namespace SceneRenderingRegistrationDetail

void RegisterSceneRenderingClasses()
{
    GetCameraRenderHooks().RenderCameraFlares = &RenderCameraFlares;
    LightHaloFlareHooks& lights = GetLightHaloFlareHooks();
    lights.UpdateHalo = &SceneRenderingRegistrationDetail::LightUpdateHalo;
    lights.DeleteHalo = &DeleteHaloRecord;
    lights.UpdateFlare = &SceneRenderingRegistrationDetail::LightUpdateFlare;
    lights.RemoveFlare = &SceneRenderingRegistrationDetail::LightRemoveFlare;
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&SceneRenderingRegistrationDetail::RegisterImplementations);
}
