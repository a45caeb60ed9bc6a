#include "Runtime/Lighting/RenderSettings.h"

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace RenderSettingsDetail
{
void SetVector(const char* name, const Vector4f& value)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().GetBuiltinParamValues().SetVectorParamByName(name, value);
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties();
    if (globals && texture)
        globals->SetTexture(FastPropertyName(name), texture);
}
} // namespace RenderSettingsDetail

using namespace RenderSettingsDetail;

namespace
{
ColorRGBA GammaToLinear(const ColorRGBA& color)
{
    return ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}
}

ColorRGBA ToActiveColorSpace(const ColorRGBA& color)
{
    return GetActiveColorSpace() == 1 ? GammaToLinear(color) : color;
}

ColorRGBA GetAmbientForLighting(bool linear)
{
    const RenderSettings* settings = GetRenderSettings();
    const ColorRGBA ambient = settings ? settings->GetAmbientLight() : ColorRGBA(0, 0, 0, 0);
    return linear ? GammaToLinear(ambient) : ambient;
}

RenderSettings* GetRenderSettings()
{
    Object* object = GetManagerFromContext(ManagerSlot::RenderSettings);
    return object && object->GetClassID() == ClassID::RenderSettings ? static_cast<RenderSettings*>(object) : nullptr;
}

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Fog(false), m_FogColor(0.5f, 0.5f, 0.5f, 1.0f), m_FogMode(3),
      m_FogDensity(0.01f), m_LinearFogStart(0.0f), m_LinearFogEnd(300.0f), m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f),
      m_HaloStrength(0.5f), m_FlareStrength(1.0f), m_FlareFadeSpeed(3.0f), m_BuiltinSpotCookie(0)
{
}

void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientLight = ColorRGBA(0.2f, 0.2f, 0.2f, 1.0f);
    m_SkyboxMaterial = PPtr<Material>();
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = PPtr<Texture2D>();
    m_SpotCookie = PPtr<Texture2D>();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::min(std::max(m_FogDensity, 0.0f), 1.0f);
    m_HaloStrength = std::min(std::max(m_HaloStrength, 0.0f), 1.0f);
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    RecalcAllLights();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RecalcAllLights();
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    RecalcAllLights();
}

void RenderSettings::RecalcAllLights()
{
    LightManager* manager = GetLightManagerPtr();
    if (!manager)
        return;
    for (Light* light = manager->First(); light; light = manager->Next(*light))
    {
        light->SetupHalo();
        light->SetupFlare();
    }
}

void RenderSettings::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    RecalcAllLights();
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    if (IsGfxDeviceCreated())
        GetGfxDevice().DisableLights(0);
}

void RenderSettings::InitializeClass()
{
    RegisterSerializedFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    InitializeLightManager();
}

void RenderSettings::PostInitializeClass()
{
    // Tools and tests that start the object model's graphics half without a device make the
    // built-in textures themselves once they have one.
    if (IsGfxDeviceCreated())
        InitBuiltinTextures();
}

void RenderSettings::CleanupClass()
{
    CleanupLightManager();
    CleanupBuiltinTextures();
}

void RenderSettings::ApplyFog()
{
    const int mode = m_Fog ? m_FogMode : 0;
    SetRenderSettingsFogMode(mode);
    const bool on = mode != 0;
    const float start = on ? m_LinearFogStart : 10000.0f;
    const float end = on ? m_LinearFogEnd : 20000.0f;
    const float density = on ? m_FogDensity : 0.0f;
    SetVector("vorel_FogStart", Vector4f(start, start, start, start));
    SetVector("vorel_FogEnd", Vector4f(end, end, end, end));
    SetVector("vorel_FogDensity", Vector4f(density, density, density, density));
    const ColorRGBA color = ToActiveColorSpace(m_FogColor);
    SetVector("vorel_FogColor", Vector4f(color.r, color.g, color.b, color.a));
}

void RenderSettings::ApplyHaloTexture()
{
    Texture* texture = m_HaloTexture.Get();
    if (!texture)
        texture = ::GetHaloTexture();
    SetGlobalTexture("_HaloFalloff", texture);
}

void RenderSettings::SetupAmbient(GfxDevice& device) const
{
    const ColorRGBA color = ToActiveColorSpace(m_AmbientLight);
    const float values[4] = {color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f};
    device.SetAmbient(values);
}

Texture2D* RenderSettings::GetSpotCookie()
{
    if (Texture2D* cookie = m_SpotCookie.Get())
        return cookie;
    // Looked up once; -1 remembers that the built-in resources do not hold it.
    if (m_BuiltinSpotCookie == 0)
    {
        Texture2D* soft = GetBuiltinResource<Texture2D>("Soft.psd");
        m_BuiltinSpotCookie = soft ? soft->GetInstanceID() : -1;
    }
    return m_BuiltinSpotCookie > 0 ? InstanceIDToObjectOfClass<Texture2D>(m_BuiltinSpotCookie) : nullptr;
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

void RenderSettings::SetFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBA& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetFogStartDistance(float distance)
{
    m_LinearFogStart = distance;
    ApplyFog();
}

void RenderSettings::SetFogEndDistance(float distance)
{
    m_LinearFogEnd = distance;
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBA& color)
{
    m_AmbientLight = color;
    ApplyFog();
}

void RenderSettings::SetSpotCookie(Texture2D* cookie)
{
    m_SpotCookie = PPtr<Texture2D>(cookie);
}

void RenderSettings::SetSkybox(Material* material)
{
    m_SkyboxMaterial = PPtr<Material>(material);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)
VOREL_IMPLEMENT_CLASS(RenderSettings, &RenderSettings::InitializeClass, &RenderSettings::PostInitializeClass,
                      &RenderSettings::CleanupClass)
