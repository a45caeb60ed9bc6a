// Script calls of projectors, skyboxes and lens flares. Projector fields are stored exactly as
// given, with no consistency step and no other effect; a lens flare's setters pass the new
// settings on to the flare manager at once while the flare is registered there.

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace ProjectorSkyboxFlareBindingsDetail
{
Projector& ProjectorSelf(MonoObject* self) { return *ScriptingObjectToProjectorOrThrow(self); }
Skybox& SkyboxSelf(MonoObject* self) { return *ScriptingObjectToSkyboxOrThrow(self); }
LensFlare& FlareSelf(MonoObject* self) { return *ScriptingObjectToLensFlareOrThrow(self); }
} // namespace ProjectorSkyboxFlareBindingsDetail

using namespace ProjectorSkyboxFlareBindingsDetail;

// ---- Projector ----

float ICall_VorelEngine_Projector_get_nearClipPlane(MonoObject* self) { return ProjectorSelf(self).GetNearClipPlane(); }
void ICall_VorelEngine_Projector_set_nearClipPlane(MonoObject* self, float value) { ProjectorSelf(self).SetNearClipPlaneAsGiven(value); }
float ICall_VorelEngine_Projector_get_farClipPlane(MonoObject* self) { return ProjectorSelf(self).GetFarClipPlane(); }
void ICall_VorelEngine_Projector_set_farClipPlane(MonoObject* self, float value) { ProjectorSelf(self).SetFarClipPlaneAsGiven(value); }
float ICall_VorelEngine_Projector_get_fieldOfView(MonoObject* self) { return ProjectorSelf(self).GetFieldOfView(); }
void ICall_VorelEngine_Projector_set_fieldOfView(MonoObject* self, float value) { ProjectorSelf(self).SetFieldOfViewAsGiven(value); }
float ICall_VorelEngine_Projector_get_aspectRatio(MonoObject* self) { return ProjectorSelf(self).GetAspectRatio(); }
void ICall_VorelEngine_Projector_set_aspectRatio(MonoObject* self, float value) { ProjectorSelf(self).SetAspectRatioAsGiven(value); }
MonoBoolean ICall_VorelEngine_Projector_get_orthographic(MonoObject* self) { return ProjectorSelf(self).GetOrthographic(); }

void ICall_VorelEngine_Projector_set_orthographic(MonoObject* self, MonoBoolean value)
{
    ProjectorSelf(self).SetOrthographicAsGiven(value != 0);
}

float ICall_VorelEngine_Projector_get_orthographicSize(MonoObject* self) { return ProjectorSelf(self).GetOrthographicSize(); }

void ICall_VorelEngine_Projector_set_orthographicSize(MonoObject* self, float value)
{
    ProjectorSelf(self).SetOrthographicSizeAsGiven(value);
}

int32_t ICall_VorelEngine_Projector_get_ignoreLayers(MonoObject* self) { return int32_t(ProjectorSelf(self).GetIgnoreLayers()); }
void ICall_VorelEngine_Projector_set_ignoreLayers(MonoObject* self, int32_t value) { ProjectorSelf(self).SetIgnoreLayers(uint32_t(value)); }

MonoObject* ICall_VorelEngine_Projector_get_material(MonoObject* self)
{
    return ObjectToManagedWrapper(ProjectorSelf(self).GetMaterial().Get());
}

// The handle's instance ID is stored as it is.
void ICall_VorelEngine_Projector_set_material(MonoObject* self, MonoObject* value)
{
    Projector& projector = ProjectorSelf(self);
    projector.SetMaterial(PPtr<Material>(ScriptingObjectToInstanceID(value)));
}

// ---- Skybox ----

MonoObject* ICall_VorelEngine_Skybox_get_material(MonoObject* self) { return ObjectToManagedWrapper(SkyboxSelf(self).GetMaterial()); }

void ICall_VorelEngine_Skybox_set_material(MonoObject* self, MonoObject* value)
{
    Skybox& skybox = SkyboxSelf(self);
    skybox.SetMaterial(ScriptingObjectToMaterial(value));
}

// ---- LensFlare ----

MonoObject* ICall_VorelEngine_LensFlare_get_flare(MonoObject* self) { return ObjectToManagedWrapper(FlareSelf(self).GetFlare().Get()); }

void ICall_VorelEngine_LensFlare_set_flare(MonoObject* self, MonoObject* value)
{
    LensFlare& flare = FlareSelf(self);
    flare.SetFlare(PPtr<Flare>(ScriptingObjectToFlare(value)));
}

float ICall_VorelEngine_LensFlare_get_brightness(MonoObject* self) { return FlareSelf(self).GetBrightness(); }
void ICall_VorelEngine_LensFlare_set_brightness(MonoObject* self, float value) { FlareSelf(self).SetBrightness(value); }
float ICall_VorelEngine_LensFlare_get_fadeSpeed(MonoObject* self) { return FlareSelf(self).GetFadeSpeed(); }
void ICall_VorelEngine_LensFlare_set_fadeSpeed(MonoObject* self, float value) { FlareSelf(self).SetFadeSpeed(value); }
void ICall_VorelEngine_LensFlare_INTERNAL_get_color(MonoObject* self, ColorRGBA* value) { *value = FlareSelf(self).GetColor(); }
void ICall_VorelEngine_LensFlare_INTERNAL_set_color(MonoObject* self, ColorRGBA* value) { FlareSelf(self).SetColor(*value); }
