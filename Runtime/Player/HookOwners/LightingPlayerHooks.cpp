#include "Runtime/Player/HookOwners/LightingPlayerHooks.h"

#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/QualitySettings.h"

namespace LightingPlayerHooksDetail
{
const QualitySetting* Current()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality ? &quality->GetCurrent() : nullptr;
}

int PixelLightCount()
{
    const QualitySetting* level = Current();
    return level ? level->pixelLightCount : 4;
}

int Shadows()
{
    const QualitySetting* level = Current();
    return level ? level->shadows : 0;
}

int ShadowResolution()
{
    const QualitySetting* level = Current();
    return level ? level->shadowResolution : 1;
}

float ShadowDistance()
{
    const QualitySetting* level = Current();
    return level ? level->shadowDistance : 0.0f;
}

int ShadowProjection()
{
    const QualitySetting* level = Current();
    return level ? level->shadowProjection : 1;
}

int ShadowCascades()
{
    const QualitySetting* level = Current();
    return level ? level->shadowCascades : 1;
}

bool SoftVegetation()
{
    const QualitySetting* level = Current();
    return level && level->softVegetation;
}

// A null object is the scene's settings.
LightmapSettings* Settings(Object* object)
{
    if (!object)
        return GetLightmapSettings();
    return object->GetClassID() == ClassID::LightmapSettings ? static_cast<LightmapSettings*>(object) : nullptr;
}

int LightmapsMode(Object* object)
{
    const LightmapSettings* settings = Settings(object);
    return settings ? settings->GetLightmapsMode() : 0;
}

int LightmapCount(Object* object)
{
    const LightmapSettings* settings = Settings(object);
    return settings ? int(settings->GetLightmaps().size()) : 0;
}

void AppendLightmaps(Object* loaded)
{
    LightmapSettings* scene = GetLightmapSettings();
    const LightmapSettings* source = loaded ? Settings(loaded) : nullptr;
    if (scene && source && scene != source)
        scene->AppendLightmaps(source->GetLightmaps());
}
} // namespace LightingPlayerHooksDetail

void RegisterLightingPlayerHooks()
{
    using namespace LightingPlayerHooksDetail;
    LightingServices& services = GetLightingServices();
    services.GetPixelLightCount = &PixelLightCount;
    services.GetShadows = &Shadows;
    services.GetShadowResolution = &ShadowResolution;
    services.GetShadowDistance = &ShadowDistance;
    services.GetSoftVegetation = &SoftVegetation;
    services.GetShadowProjection = &ShadowProjection;
    services.GetShadowCascades = &ShadowCascades;
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.LightmapSettingsGetLightmapsMode = &LightmapsMode;
    hooks.LightmapSettingsGetLightmapCount = &LightmapCount;
    hooks.LightmapSettingsAppendLightmaps = &AppendLightmaps;
}
