// Script calls of the light component: its settings (the type, colour, intensity, range, spot
// angle and cookie setters mark the device description stale; the spot angle, cookie size and
// cookie setters run the consistency check), the pixel light count of the quality level and the
// lights of a type affecting a layer.

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Textures/Texture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <vector>

namespace LightBindingsDetail
{
Light& LightSelf(MonoObject* self) { return *ScriptingObjectToLightOrThrow(self); }
} // namespace LightBindingsDetail

using namespace LightBindingsDetail;

int32_t ICall_VorelEngine_Light_get_type(MonoObject* self) { return LightSelf(self).GetType(); }
void ICall_VorelEngine_Light_set_type(MonoObject* self, int32_t value) { LightSelf(self).SetType(value); }
void ICall_VorelEngine_Light_INTERNAL_get_color(MonoObject* self, ColorRGBA* value) { *value = LightSelf(self).GetColor(); }
void ICall_VorelEngine_Light_INTERNAL_set_color(MonoObject* self, ColorRGBA* value) { LightSelf(self).SetColor(*value); }
float ICall_VorelEngine_Light_get_intensity(MonoObject* self) { return LightSelf(self).GetIntensity(); }
void ICall_VorelEngine_Light_set_intensity(MonoObject* self, float value) { LightSelf(self).SetIntensity(value); }
int32_t ICall_VorelEngine_Light_get_shadows(MonoObject* self) { return LightSelf(self).GetShadows(); }
void ICall_VorelEngine_Light_set_shadows(MonoObject* self, int32_t value) { LightSelf(self).SetShadows(value); }
float ICall_VorelEngine_Light_get_shadowStrength(MonoObject* self) { return LightSelf(self).GetShadowSettings().m_Strength; }
void ICall_VorelEngine_Light_set_shadowStrength(MonoObject* self, float value) { LightSelf(self).GetShadowSettings().m_Strength = value; }
float ICall_VorelEngine_Light_get_shadowBias(MonoObject* self) { return LightSelf(self).GetShadowSettings().m_Bias; }
void ICall_VorelEngine_Light_set_shadowBias(MonoObject* self, float value) { LightSelf(self).GetShadowSettings().m_Bias = value; }
float ICall_VorelEngine_Light_get_shadowSoftness(MonoObject* self) { return LightSelf(self).GetShadowSettings().m_Softness; }
void ICall_VorelEngine_Light_set_shadowSoftness(MonoObject* self, float value) { LightSelf(self).GetShadowSettings().m_Softness = value; }
float ICall_VorelEngine_Light_get_shadowSoftnessFade(MonoObject* self) { return LightSelf(self).GetShadowSettings().m_SoftnessFade; }
void ICall_VorelEngine_Light_set_shadowSoftnessFade(MonoObject* self, float value)
{
    LightSelf(self).GetShadowSettings().m_SoftnessFade = value;
}

float ICall_VorelEngine_Light_get_range(MonoObject* self) { return LightSelf(self).GetRange(); }
// Anything not above 0 (NaN included) stores 0.
void ICall_VorelEngine_Light_set_range(MonoObject* self, float value) { LightSelf(self).SetRange(value > 0.0f ? value : 0.0f); }
float ICall_VorelEngine_Light_get_spotAngle(MonoObject* self) { return LightSelf(self).GetSpotAngle(); }
void ICall_VorelEngine_Light_set_spotAngle(MonoObject* self, float value) { LightSelf(self).SetSpotAngle(value); }
float ICall_VorelEngine_Light_get_cookieSize(MonoObject* self) { return LightSelf(self).GetCookieSize(); }
void ICall_VorelEngine_Light_set_cookieSize(MonoObject* self, float value) { LightSelf(self).SetCookieSize(value); }

MonoObject* ICall_VorelEngine_Light_get_cookie(MonoObject* self) { return ObjectToManagedWrapper(LightSelf(self).GetCookie().Get()); }
void ICall_VorelEngine_Light_set_cookie(MonoObject* self, MonoObject* value)
{
    Light& light = LightSelf(self);
    light.SetCookie(PPtr<Texture>(ScriptingObjectToTexture(value)));
}

MonoObject* ICall_VorelEngine_Light_get_flare(MonoObject* self)
{
    const int id = LightSelf(self).GetFlare().GetInstanceID();
    return id ? InstanceIDToManagedWrapper(id) : nullptr;
}
void ICall_VorelEngine_Light_set_flare(MonoObject* self, MonoObject* value)
{
    Light& light = LightSelf(self);
    light.SetFlare(PPtr<LightFlareAsset>(IsScriptingObjectAlive(value) ? ScriptingObjectToInstanceID(value) : 0));
}

int32_t ICall_VorelEngine_Light_get_renderMode(MonoObject* self) { return LightSelf(self).GetRenderMode(); }
void ICall_VorelEngine_Light_set_renderMode(MonoObject* self, int32_t value)
{
    if (uint32_t(value) > 2u)
        RaiseArgumentException("Invalid value for renderMode");
    LightSelf(self).SetRenderMode(value);
}

MonoBoolean ICall_VorelEngine_Light_get_alreadyLightmapped(MonoObject* self) { return LightSelf(self).GetActuallyLightmapped(); }
void ICall_VorelEngine_Light_set_alreadyLightmapped(MonoObject* self, MonoBoolean value) { LightSelf(self).SetAlreadyLightmapped(value != 0); }
int32_t ICall_VorelEngine_Light_get_cullingMask(MonoObject* self) { return int32_t(LightSelf(self).GetCullingMask()); }
void ICall_VorelEngine_Light_set_cullingMask(MonoObject* self, int32_t value) { LightSelf(self).SetCullingMask(uint32_t(value)); }

int32_t ICall_VorelEngine_Light_get_pixelLightCount()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings ? settings->GetCurrent().pixelLightCount : 0;
}

void ICall_VorelEngine_Light_set_pixelLightCount(int32_t value)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetPixelLightCount(value);
}

MonoArray* ICall_VorelEngine_Light_GetLights(int32_t type, int32_t layer)
{
    std::vector<Light*> lights;
    if (layer >= 0 && layer < 32)
    {
        const uint32_t mask = 1u << layer;
        if (LightManager* manager = GetLightManagerPtr())
            for (Light* light = manager->First(); light; light = manager->Next(*light))
                if (light->GetType() == type && (light->GetCullingMask() & mask) != 0)
                    lights.push_back(light);
    }
    ScriptingManager* scripting = GetScriptingManagerPtr();
    ScriptingArrayPtr array = NewScriptingArray(scripting ? scripting->GetClassForClassID(ClassID::Light) : nullptr, lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        SetScriptingArrayElement(array, i, ObjectToManagedWrapper(lights[i]));
    return reinterpret_cast<MonoArray*>(array);
}
