// Script calls of the scene's render settings and of the occlusion objects. Every render-settings
// getter reads the field and every setter goes through the settings' setter of the same name (the
// fog and ambient setters reapply fog to the shaders, the halo and flare setters refresh every
// light); nothing is range-checked. Without render settings in the scene the getters answer zero
// values and the setters do nothing. The occlusion receivers raise NullReferenceException with an
// empty message when null or destroyed. Main thread only.

#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ManagedWrapper.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

namespace RenderSettingsBindingsDetail
{
// Reads a value of the scene's settings, or the value's zero without them.
template<class T, class Getter>
T Read(Getter getter)
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? T((settings->*getter)()) : T();
}

template<class Setter, class Value>
void Write(Setter setter, const Value& value)
{
    if (RenderSettings* settings = GetRenderSettings())
        (settings->*setter)(value);
}
} // namespace RenderSettingsBindingsDetail

using namespace RenderSettingsBindingsDetail;

MonoBoolean ICall_VorelEngine_RenderSettings_get_fog() { return Read<bool>(&RenderSettings::GetUseFog) ? 1 : 0; }
void ICall_VorelEngine_RenderSettings_set_fog(MonoBoolean value) { Write(&RenderSettings::SetFog, value != 0); }
int32_t ICall_VorelEngine_RenderSettings_get_fogMode() { return Read<int32_t>(&RenderSettings::GetFogMode); }
void ICall_VorelEngine_RenderSettings_set_fogMode(int32_t value) { Write(&RenderSettings::SetFogMode, int(value)); }
void ICall_VorelEngine_RenderSettings_INTERNAL_get_fogColor(ColorRGBA* value)
{
    *value = Read<ColorRGBA>(&RenderSettings::GetFogColor);
}
void ICall_VorelEngine_RenderSettings_INTERNAL_set_fogColor(ColorRGBA* value) { Write(&RenderSettings::SetFogColor, *value); }
float ICall_VorelEngine_RenderSettings_get_fogDensity() { return Read<float>(&RenderSettings::GetFogDensity); }
void ICall_VorelEngine_RenderSettings_set_fogDensity(float value) { Write(&RenderSettings::SetFogDensity, value); }
float ICall_VorelEngine_RenderSettings_get_fogStartDistance() { return Read<float>(&RenderSettings::GetFogStartDistance); }
void ICall_VorelEngine_RenderSettings_set_fogStartDistance(float value) { Write(&RenderSettings::SetFogStartDistance, value); }
float ICall_VorelEngine_RenderSettings_get_fogEndDistance() { return Read<float>(&RenderSettings::GetFogEndDistance); }
void ICall_VorelEngine_RenderSettings_set_fogEndDistance(float value) { Write(&RenderSettings::SetFogEndDistance, value); }
void ICall_VorelEngine_RenderSettings_INTERNAL_get_ambientLight(ColorRGBA* value)
{
    *value = Read<ColorRGBA>(&RenderSettings::GetAmbientLight);
}
void ICall_VorelEngine_RenderSettings_INTERNAL_set_ambientLight(ColorRGBA* value)
{
    Write(&RenderSettings::SetAmbientLight, *value);
}
float ICall_VorelEngine_RenderSettings_get_haloStrength() { return Read<float>(&RenderSettings::GetHaloStrength); }
void ICall_VorelEngine_RenderSettings_set_haloStrength(float value) { Write(&RenderSettings::SetHaloStrength, value); }
float ICall_VorelEngine_RenderSettings_get_flareStrength() { return Read<float>(&RenderSettings::GetFlareStrength); }
void ICall_VorelEngine_RenderSettings_set_flareStrength(float value) { Write(&RenderSettings::SetFlareStrength, value); }
float ICall_VorelEngine_RenderSettings_get_flareFadeSpeed() { return Read<float>(&RenderSettings::GetFlareFadeSpeed); }
void ICall_VorelEngine_RenderSettings_set_flareFadeSpeed(float value) { Write(&RenderSettings::SetFlareFadeSpeed, value); }

MonoObject* ICall_VorelEngine_RenderSettings_get_skybox()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings ? ObjectToManagedWrapper(settings->GetSkyboxMaterial().Get()) : nullptr;
}

// Null (or a destroyed material) clears the skybox.
void ICall_VorelEngine_RenderSettings_set_skybox(MonoObject* value)
{
    Material* material = ScriptingObjectToMaterial(value);
    Write(&RenderSettings::SetSkybox, material);
}

// ---- occlusion objects

void ICall_VorelEngine_OcclusionArea_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ScriptingObjectToOcclusionAreaOrThrow(self)->GetCenter();
}
void ICall_VorelEngine_OcclusionArea_INTERNAL_set_center(MonoObject* self, Vector3f* value)
{
    ScriptingObjectToOcclusionAreaOrThrow(self)->SetCenter(*value);
}
void ICall_VorelEngine_OcclusionArea_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = ScriptingObjectToOcclusionAreaOrThrow(self)->GetSize();
}
void ICall_VorelEngine_OcclusionArea_INTERNAL_set_size(MonoObject* self, Vector3f* value)
{
    ScriptingObjectToOcclusionAreaOrThrow(self)->SetSize(*value);
}

MonoBoolean ICall_VorelEngine_OcclusionPortal_get_open(MonoObject* self) { return ScriptingObjectToOcclusionPortalOrThrow(self)->GetOpen() ? 1 : 0; }
void ICall_VorelEngine_OcclusionPortal_set_open(MonoObject* self, MonoBoolean value)
{
    ScriptingObjectToOcclusionPortalOrThrow(self)->SetOpen(value != 0);
}
