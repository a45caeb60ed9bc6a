#include "Runtime/Lighting/LightingRegistration.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/CullResults.h"

// The classes this folder implements.
#define VOREL_LIGHTING_IMPLEMENTED_CLASSES(X) \
    X(Light) X(RenderSettings) X(LightProbes) X(LightmapSettings) X(LightProbeGroup)

namespace LightingRegistrationDetail
{
void RegisterLightingClassImplementations()
{
#define VOREL_REGISTER_LIGHTING_IMPLEMENTATION(name)                                                    \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_LIGHTING_IMPLEMENTED_CLASSES(VOREL_REGISTER_LIGHTING_IMPLEMENTATION)
#undef VOREL_REGISTER_LIGHTING_IMPLEMENTATION
}
} // namespace LightingRegistrationDetail

void RegisterLightingClasses()
{
    SetSetupLightsAndShadowsHook(&SetupLightsAndShadows);
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&LightingRegistrationDetail::RegisterLightingClassImplementations);
}

LightingServices& GetLightingServices()
{
    static LightingServices services;
    return services;
}

int GetQualityPixelLightCount()
{
    const LightingServices& s = GetLightingServices();
    return s.GetPixelLightCount ? s.GetPixelLightCount() : 4;
}

int GetQualityShadows()
{
    const LightingServices& s = GetLightingServices();
    return s.GetShadows ? s.GetShadows() : 0;
}

int GetQualityShadowResolution()
{
    const LightingServices& s = GetLightingServices();
    return s.GetShadowResolution ? s.GetShadowResolution() : 1;
}

float GetQualityShadowDistance()
{
    const LightingServices& s = GetLightingServices();
    return s.GetShadowDistance ? s.GetShadowDistance() : 0.0f;
}

int GetQualityShadowProjection()
{
    const LightingServices& s = GetLightingServices();
    return s.GetShadowProjection ? s.GetShadowProjection() : 1;
}

int GetQualityShadowCascades()
{
    const LightingServices& s = GetLightingServices();
    return s.GetShadowCascades ? s.GetShadowCascades() : 1;
}

bool GetSoftVegetation()
{
    const LightingServices& s = GetLightingServices();
    return s.GetSoftVegetation ? s.GetSoftVegetation() : false;
}
