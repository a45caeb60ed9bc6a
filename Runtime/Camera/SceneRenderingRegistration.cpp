#include "Runtime/Camera/SceneRenderingRegistration.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Projector.h"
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
} // namespace SceneRenderingRegistrationDetail

void RegisterSceneRenderingClasses()
{
    GetCameraRenderHooks().RenderCameraFlares = &RenderCameraFlares;
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&SceneRenderingRegistrationDetail::RegisterImplementations);
}
