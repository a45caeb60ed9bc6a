#pragma once

// Class 108: a spot, directional, point or area light. While enabled on an active game object it
// is linked into the light manager's list, from which every camera culls its lights. Property
// changes and transform changes recompute the derived values (final colour, spot-cone terms,
// light texture and keyword, the cached fixed-function record); the render loops only read them.
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Texture;
class GfxDevice;

// The lens-flare asset (class 121) belongs to the lens-flare code; a light only stores the
// reference, typed "PPtr<Flare>" in the stored form.
struct LightFlareAsset
{
    static const char* GetClassStringStatic() { return "Flare"; }
};

enum LightType
{
    kLightSpot = 0,
    kLightTypeDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2
};

enum LightTextureMode
{
    kLightTextureSpot = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureNone = 3
};

// Shadow type, map resolution (-1: the quality level's), strength, bias, softness and its fade.
struct ShadowSettings
{
    int m_Type = 0;
    int m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800u);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

// The record a fixed-function light slot gets.
struct VertexLightData
{
    Vector4f position;      // (world position, 1); a directional light's forward axis with w 0
    Vector4f spotDirection; // forward axis for a spot light, else (1, 0, 0, 0)
    ColorRGBA color;
    float range;
    float quadAtten;
    float spotAngle;        // degrees for a spot light, else -1
    int type;
};

// 25 / range².
float LightQuadraticAttenuation(float range);
// The attenuation ramp's curve over x = squared distance / squared range.
float LightAttenuationFalloff(float x);

// The halo and flare managers live above the lights; they fill these rows at start-up. Empty rows:
// lights draw no halo and no flare. Main thread only.
struct LightHaloFlareHooks
{
    // Updates the light's halo record, taking a new handle when it has none or the manager that
    // issued it (managerID) is no longer the scene's; both become 0 without a manager.
    void (*UpdateHalo)(int& handle, int& managerID, const Vector3f& position, const uint8_t rgba[4], float size,
                       uint32_t layerMask) = nullptr;
    // Deletes the record from the manager that issued it; both become 0.
    void (*DeleteHalo)(int& handle, int& managerID) = nullptr;
    // Updates the light's flare entry, taking one when the handle is -1.
    void (*UpdateFlare)(int& handle, int flareInstanceID, const Vector3f& position, bool directional,
                        float brightness, const ColorRGBA& color, float fadeSpeed, uint32_t layerMask,
                        uint32_t ignoreLayers) = nullptr;
    // Frees the entry; the handle becomes -1.
    void (*RemoveFlare)(int& handle) = nullptr;
};
LightHaloFlareHooks& GetLightHaloFlareHooks();

class Light : public Behaviour
{
    VOREL_OBJECT_CLASS(Light, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();

    // Properties.
    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size);
    PPtr<Texture> GetCookie() const { return m_Cookie; }
    void SetCookie(PPtr<Texture> cookie);
    bool HasCookie() const;
    PPtr<LightFlareAsset> GetFlare() const { return m_Flare; }
    // Stores the reference; the flare registration belongs to the lens-flare code.
    void SetFlare(PPtr<LightFlareAsset> flare);
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw)
    {
        m_DrawHalo = draw;
        SetupHalo();
    }
    int GetShadows() const { return m_Shadows.m_Type; }
    void SetShadows(int type) { m_Shadows.m_Type = type; }
    ShadowSettings& GetShadowSettings() { return m_Shadows; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    // The stored resolution, or the quality level's when it is -1.
    int GetShadowResolution() const;
    int GetRenderMode() const { return m_RenderMode; }
    // The caller has checked the value (0-2).
    void SetRenderMode(int mode);
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    int GetLightmappingMode() const { return m_Lightmapping; }
    void SetLightmappingMode(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetAlreadyLightmapped(bool lightmapped);

    // Derived values.
    const ColorRGBA& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    Texture* GetLightTexture() const;
    int GetLightTextureMode() const { return m_LightTextureMode; }
    int GetLightKeyword() const { return m_LightKeyword; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The world direction of local +z (the way the light shines).
    Vector3f GetForward() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    bool IsVertexLightCacheValid() const { return m_VertexLightValid; }
    const VertexLightData& GetCachedVertexLight() const { return m_VertexLight; }

    // Recomputes the derived values from the properties.
    void Precalc();
    // Registers, refreshes or deletes the light's halo and flare from its current settings.
    void SetupHalo();
    void SetupFlare();
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    void InvalidateVertexLight() { m_VertexLightValid = false; }
    // Reads the transform into the world-to-light matrix and the world position.
    void UpdateTransform();

    // "_LightColor0" = final colour × factor; "_LightTexture0" = the light texture when it resolves.
    void SetShaderColorAndTexture(GfxDevice& device, float factor) const;
    // Clears keyword bits 0-4 of the global set, sets the light's.
    void SetLightKeyword() const;
    // The cookie/attenuation matrix for "_LightMatrix0"; nothing written for mode 3.
    void GetLightMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    void ComputeVertexLight(VertexLightData& out) const;
    void SetupVertexLight(GfxDevice& device, int index, float factor);
    float AttenuateSquaredDistance(float sqrDistance) const;
    bool IsValidToRender() const;

    // The light manager's intrusive link.
    Light* m_PrevLight = nullptr;
    Light* m_NextLight = nullptr;
    bool IsInLightList() const { return m_PrevLight != nullptr; }

private:
    int m_Type;
    ColorRGBA m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    PPtr<LightFlareAsset> m_Flare;
    int m_RenderMode;
    uint32_t m_CullingMask;
    int m_Lightmapping;

    Matrix4x4f m_WorldToLocal;
    Vector3f m_WorldPosition;
    ColorRGBA m_FinalColor;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    int m_LightTextureID; // instance ID of the light texture, 0 none
    int m_LightTextureMode;
    int m_LightKeyword;
    int m_HaloHandle;
    int m_HaloManagerID = 0;
    int m_FlareHandle;
    VertexLightData m_VertexLight;
    bool m_VertexLightValid;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800u);
    transfer.Transfer(m_Color, "m_Color", 0x800u);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800u);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800u);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800u);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800000u);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    if constexpr (TransferFunction::kIsTypeTree)
        TransferBitFieldTypeTree(transfer, "m_CullingMask", 0);
    else
        transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

namespace Graphics
{
// The device's ambient (render settings', halved in colour), then each non-null light in a vertex
// slot counted over the non-null ones, then the enabled-light count.
void SetupVertexLights(GfxDevice& device, Light* const* lights, int count);
}
