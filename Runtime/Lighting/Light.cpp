#include "Runtime/Lighting/Light.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LightDetail
{
const float kPi = 3.14159265358979f;

void OnTransformChanged(Object* receiver, int, MessageData&)
{
    Light& light = *static_cast<Light*>(receiver);
    if (light.IsAddedToManager())
    {
        light.UpdateTransform();
        light.Precalc();
    }
    light.InvalidateVertexLight();
}

Vector4f Vec4(const Vector3f& v, float w)
{
    return Vector4f(v.x, v.y, v.z, w);
}
} // namespace LightDetail

using namespace LightDetail;

float LightQuadraticAttenuation(float range)
{
    return 25.0f / (range * range);
}

float LightAttenuationFalloff(float x)
{
    if (x > 1.0f)
        return 0.0f;
    const float f = 1.0f / (25.0f * x + 1.0f);
    if (x < 0.64f)
        return f;
    return f * (1.0f - (x - 0.64f) / 0.36f);
}

Light::Light(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Type(kLightPoint), m_Color(1, 1, 1, 1), m_Intensity(1.0f), m_Range(10.0f),
      m_SpotAngle(30.0f), m_CookieSize(10.0f), m_DrawHalo(false), m_ActuallyLightmapped(false),
      m_RenderMode(kLightRenderAuto), m_CullingMask(0xFFFFFFFFu), m_Lightmapping(kLightmappingAuto),
      m_WorldPosition(0, 0, 0), m_FinalColor(1, 1, 1, 1), m_CotanHalfSpotAngle(0.0f), m_InvCosHalfSpotAngle(0.0f),
      m_LightTextureID(0), m_LightTextureMode(kLightTextureNone), m_LightKeyword(1), m_HaloHandle(0),
      m_FlareHandle(-1), m_VertexLightValid(false)
{
    m_WorldToLocal.SetIdentity();
    // Zero-filled, so that a record of a type no branch writes reads as zeros, not as garbage.
    std::memset(&m_VertexLight, 0, sizeof(m_VertexLight));
}

Light::~Light()
{
    if (IsInLightList())
        GetLightManager().RemoveLight(*this);
}

void Light::Reset()
{
    Super::Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBA(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_Cookie = PPtr<Texture>();
    m_DrawHalo = false;
    m_Flare = PPtr<LightFlareAsset>();
    m_RenderMode = kLightRenderAuto;
    m_CullingMask = 0xFFFFFFFFu;
    m_Lightmapping = kLightmappingAuto;
    const float h = m_SpotAngle * 0.5f / 360.0f * 2.0f * kPi;
    m_CotanHalfSpotAngle = std::cos(h) / std::sin(h);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(h);
    m_VertexLightValid = false;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = m_Cookie.Get())
    {
        const bool cube = cookie->GetClassID() == ClassID::Cubemap;
        if ((m_Type == kLightPoint) != cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            m_Cookie = PPtr<Texture>();
            VOREL_ERROR_OBJECT("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    m_SpotAngle = std::min(std::max(m_SpotAngle, 1.0f), 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::min(std::max(m_Shadows.m_Bias, 0.0f), 10.0f);
    m_Shadows.m_Softness = std::min(std::max(m_Shadows.m_Softness, 1.0f), 8.0f);
    m_Shadows.m_SoftnessFade = std::min(std::max(m_Shadows.m_SoftnessFade, 0.1f), 5.0f);
}

void Light::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if ((mode & 1) == 0 && GetEnabled() && IsActiveInHierarchy())
    {
        UpdateTransform();
        SetupHalo();
        SetupFlare();
    }
    InvalidateVertexLight();
    Precalc();
}

void Light::AddToManager()
{
    UpdateTransform();
    GetLightManager().AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (IsInLightList())
        GetLightManager().RemoveLight(*this);
    const LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    if (m_HaloHandle != 0 && hooks.DeleteHalo)
        hooks.DeleteHalo(m_HaloHandle, m_HaloManagerID);
    if (m_FlareHandle != -1 && hooks.RemoveFlare)
        hooks.RemoveFlare(m_FlareHandle);
    m_HaloHandle = 0;
    m_HaloManagerID = 0;
    m_FlareHandle = -1;
}

LightHaloFlareHooks& GetLightHaloFlareHooks()
{
    static LightHaloFlareHooks hooks;
    return hooks;
}

namespace
{
bool LightIsLive(const Light& light)
{
    return light.GetEnabled() && light.IsActiveInHierarchy();
}

uint32_t LightLayerBit(const Light& light)
{
    const GameObject* gameObject = light.GetGameObjectPtr();
    const uint32_t layer = gameObject ? gameObject->GetLayer() : 0;
    return layer < 32 ? 1u << layer : 0u;
}

uint8_t LightColorByte(float v)
{
    v = std::min(1.0f, std::max(0.0f, v));
    return uint8_t(v * 255.0f + 0.5f);
}
} // namespace

void Light::SetupHalo()
{
    const LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    if (m_DrawHalo && LightIsLive(*this) && hooks.UpdateHalo)
    {
        const RenderSettings* settings = GetRenderSettings();
        const float strength = settings ? settings->GetHaloStrength() : 0.0f;
        const float k = strength * m_Intensity * m_Color.a;
        const uint8_t rgba[4] = {LightColorByte(m_Color.r * k), LightColorByte(m_Color.g * k),
                                 LightColorByte(m_Color.b * k), LightColorByte(m_Color.a * k)};
        hooks.UpdateHalo(m_HaloHandle, m_HaloManagerID, m_WorldPosition, rgba, strength * m_Range, LightLayerBit(*this));
        return;
    }
    if (m_HaloHandle != 0 && hooks.DeleteHalo)
        hooks.DeleteHalo(m_HaloHandle, m_HaloManagerID);
    m_HaloHandle = 0;
    m_HaloManagerID = 0;
}

void Light::SetupFlare()
{
    const LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    Object* flare = InstanceIDToObjectNoLock(m_Flare.GetInstanceID());
    if (!flare)
        flare = m_Flare.GetInstanceID() != 0 ? LoadObjectByInstanceID(m_Flare.GetInstanceID()) : nullptr;
    if (flare && LightIsLive(*this) && hooks.UpdateFlare)
    {
        const RenderSettings* settings = GetRenderSettings();
        const bool directional = m_Type == kLightTypeDirectional;
        hooks.UpdateFlare(m_FlareHandle, flare->GetInstanceID(), directional ? GetForward() : m_WorldPosition,
                          directional, settings ? settings->GetFlareStrength() : 1.0f, m_FinalColor,
                          settings ? settings->GetFlareFadeSpeed() : 3.0f, LightLayerBit(*this), 6u);
        return;
    }
    if (m_FlareHandle != -1 && hooks.RemoveFlare)
        hooks.RemoveFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::InitializeClass()
{
    RegisterMessageHandler(ClassID::Light, Messages::OnTransformChanged, &OnTransformChanged, kMessageParamInt);
}

void Light::UpdateTransform()
{
    Transform* transform = GetGameObjectPtr() ? GetTransformPtr() : nullptr;
    if (!transform)
        return;
    m_WorldToLocal = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

Vector3f Light::GetForward() const
{
    // Row 2 of the world-to-light rotation is the light's +z axis in world space.
    return Vector3f(m_WorldToLocal.Get(2, 0), m_WorldToLocal.Get(2, 1), m_WorldToLocal.Get(2, 2));
}

Matrix4x4f Light::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f m;
    InvertMatrix4x4General3D(m_WorldToLocal, m);
    return m;
}

void Light::SetType(int type)
{
    m_Type = type;
    InvalidateVertexLight();
    Precalc();
}

void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    InvalidateVertexLight();
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = std::min(std::max(intensity, 0.0f), 8.0f);
    InvalidateVertexLight();
    Precalc();
}

void Light::SetRange(float range)
{
    // Above 0 kept, anything else (a NaN too) 0.
    m_Range = range > 0.0f ? range : 0.0f;
    InvalidateVertexLight();
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    CheckConsistency();
    InvalidateVertexLight();
    Precalc();
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    CheckConsistency();
    InvalidateVertexLight();
    Precalc();
}

void Light::SetCookie(PPtr<Texture> cookie)
{
    if (m_Cookie == cookie)
        return;
    m_Cookie = cookie;
    CheckConsistency();
    Precalc();
}

bool Light::HasCookie() const
{
    return m_Cookie.Get() != nullptr;
}

void Light::SetFlare(PPtr<LightFlareAsset> flare)
{
    if (m_Flare == flare)
        return;
    m_Flare = flare;
    if (GetEnabled() && IsActiveInHierarchy())
        SetupFlare();
}

int Light::GetShadowResolution() const
{
    return m_Shadows.m_Resolution == -1 ? GetQualityShadowResolution() : m_Shadows.m_Resolution;
}

void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    InvalidateVertexLight();
}

void Light::SetAlreadyLightmapped(bool lightmapped)
{
    if (m_ActuallyLightmapped == lightmapped)
        return;
    m_ActuallyLightmapped = lightmapped;
    InvalidateVertexLight();
}

Texture* Light::GetLightTexture() const
{
    return m_LightTextureID ? InstanceIDToObjectOfClass<Texture>(m_LightTextureID) : nullptr;
}

void Light::Precalc()
{
    Texture* cookie = m_Cookie.Get();
    switch (m_Type)
    {
    case kLightPoint:
        if (cookie)
        {
            m_LightTextureID = cookie->GetInstanceID();
            m_LightKeyword = 4;
        }
        else
        {
            Texture2D* ramp = GetAttenuationTexture();
            m_LightTextureID = ramp ? ramp->GetInstanceID() : 0;
            m_LightKeyword = 3;
        }
        m_LightTextureMode = kLightTexturePoint;
        break;
    case kLightTypeDirectional:
        m_LightTextureID = cookie ? cookie->GetInstanceID() : 0;
        m_LightTextureMode = cookie ? kLightTextureDirectionalCookie : kLightTextureNone;
        m_LightKeyword = cookie ? 2 : 1;
        break;
    case kLightSpot:
    {
        Texture* texture = cookie;
        if (!texture)
            if (RenderSettings* settings = GetRenderSettings())
                texture = settings->GetSpotCookie();
        m_LightTextureID = texture ? texture->GetInstanceID() : 0;
        m_LightTextureMode = kLightTextureSpot;
        m_LightKeyword = 0;
        break;
    }
    default:
        break;
    }

    ColorRGBA color = m_Color;
    if (GetActiveColorSpace() == 1)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    m_FinalColor = ColorRGBA(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity, color.a * m_Intensity);

    const float h = m_SpotAngle * 0.5f / 360.0f * 2.0f * kPi;
    m_CotanHalfSpotAngle = std::cos(h) / std::sin(h);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(h);
    SetupHalo();
    SetupFlare();
}

void Light::SetShaderColorAndTexture(GfxDevice& device, float factor) const
{
    static const int colorIndex = FindBuiltinVectorParam("_LightColor0");
    static FastPropertyName textureName("_LightTexture0");
    device.GetBuiltinParamValues().SetVectorParam(
        colorIndex,
        Vector4f(m_FinalColor.r * factor, m_FinalColor.g * factor, m_FinalColor.b * factor, m_FinalColor.a * factor));
    if (Texture* texture = GetLightTexture())
        if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
            globals->SetTexture(textureName, texture);
}

void Light::SetLightKeyword() const
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    for (int i = 0; i < 5; ++i)
        keywords.Disable(i);
    keywords.Enable(m_LightKeyword);
}

void Light::GetLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f m;
    switch (m_LightTextureMode)
    {
    case kLightTexturePoint:
    {
        const float s = 1.0f / m_Range;
        m.SetScale(Vector3f(s, s, s));
        break;
    }
    case kLightTextureDirectionalCookie:
    {
        const float s = 1.0f / m_CookieSize;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(s, s, 0.0f));
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        m.MultiplyAssign(scale);
        break;
    }
    case kLightTextureSpot:
    {
        const float s = 1.0f / m_Range;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(s, s, s));
        m.SetIdentity();
        m.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        m.Get(3, 3) = 0.0f;
        m.MultiplyAssign(scale);
        break;
    }
    default:
        return;
    }
    MultiplyMatrix4x4(&m, &worldToLight, &out);
}

void Light::ComputeVertexLight(VertexLightData& out) const
{
    out.color = m_FinalColor;
    out.range = m_Range;
    out.type = m_Type;
    const Vector3f forward = GetForward();
    switch (m_Type)
    {
    case kLightTypeDirectional:
        out.position = Vec4(forward, 0.0f);
        out.spotDirection = Vector4f(1, 0, 0, 0);
        out.quadAtten = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case kLightPoint:
        out.position = Vec4(m_WorldPosition, 1.0f);
        out.spotDirection = Vector4f(1, 0, 0, 0);
        out.quadAtten = LightQuadraticAttenuation(m_Range);
        out.spotAngle = -1.0f;
        break;
    case kLightSpot:
        out.position = Vec4(m_WorldPosition, 1.0f);
        out.spotDirection = Vec4(forward, 0.0f);
        out.quadAtten = LightQuadraticAttenuation(m_Range);
        out.spotAngle = m_SpotAngle;
        break;
    case kLightArea:
        break;
    default:
        VOREL_ERROR_OBJECT("Unsupported light type", GetInstanceID());
        break;
    }
}

void Light::SetupVertexLight(GfxDevice& device, int index, float factor)
{
    if (!m_VertexLightValid)
    {
        ComputeVertexLight(m_VertexLight);
        m_VertexLightValid = true;
    }
    m_VertexLight.color.r = m_FinalColor.r * factor;
    m_VertexLight.color.g = m_FinalColor.g * factor;
    m_VertexLight.color.b = m_FinalColor.b * factor;
    GfxVertexLight record;
    for (int i = 0; i < 4; ++i)
    {
        record.position[i] = m_VertexLight.position[i];
        record.spotDirection[i] = m_VertexLight.spotDirection[i];
    }
    record.color[0] = m_VertexLight.color.r;
    record.color[1] = m_VertexLight.color.g;
    record.color[2] = m_VertexLight.color.b;
    record.color[3] = m_VertexLight.color.a;
    record.range = m_VertexLight.range;
    record.quadAtten = m_VertexLight.quadAtten;
    record.spotAngle = m_VertexLight.spotAngle;
    record.type = m_VertexLight.type;
    device.SetLight(index, record);
}

float Light::AttenuateSquaredDistance(float sqrDistance) const
{
    return 1.0f / (1.0f + sqrDistance * 25.0f / (m_Range * m_Range));
}

bool Light::IsValidToRender() const
{
    if (m_Type == kLightSpot)
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    if (m_Type == kLightPoint)
        return m_Range >= 1e-8f;
    return true;
}

namespace Graphics
{
void SetupVertexLights(GfxDevice& device, Light* const* lights, int count)
{
    ColorRGBA ambient(0, 0, 0, 0);
    if (RenderSettings* settings = GetRenderSettings())
        ambient = settings->GetAmbientLight();
    if (GetActiveColorSpace() == 1)
    {
        ambient.r = GammaToLinearSpace(ambient.r);
        ambient.g = GammaToLinearSpace(ambient.g);
        ambient.b = GammaToLinearSpace(ambient.b);
    }
    const float values[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
    device.SetAmbient(values);
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (lights[i])
            lights[i]->SetupVertexLight(device, n++, 1.0f);
    device.DisableLights(n);
}
} // namespace Graphics

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Light)
VOREL_IMPLEMENT_CLASS(Light, &Light::InitializeClass, nullptr, nullptr)
