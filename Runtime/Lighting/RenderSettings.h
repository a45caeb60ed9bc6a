#pragma once

// Class 104, the scene's rendering values: fog, ambient light, skybox, halo and flare strengths,
// the halo falloff and the default spot cookie. It pushes the fog values and two global textures
// to the shaders after load and on its setters, and the ambient colour to the device once per
// camera render (SetupAmbient). Setters store without clamping; the consistency check clamps.
// Its class hooks own the light manager and the built-in textures. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

class GfxDevice;
class Material;
class Texture2D;

class RenderSettings : public LevelGameManager
{
    VOREL_OBJECT_CLASS(RenderSettings, LevelGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(AwakeFromLoadMode mode) override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    // Current fog mode, the fog vectors and "vorel_FogColor".
    void ApplyFog();
    // "_HaloFalloff" = the halo texture, or the built-in one.
    void ApplyHaloTexture();
    // The ambient colour (linear when the colour space is), every component halved, to the device.
    void SetupAmbient(GfxDevice& device) const;
    // The spot cookie when it resolves, else the built-in "Soft.psd" (looked up once).
    Texture2D* GetSpotCookie();
    // 0 with fog off; else 1 - e^(-(density x d)^2).
    float CalcFogFactor(float distance) const;

    bool GetUseFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    const ColorRGBA& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetFogStartDistance() const { return m_LinearFogStart; }
    float GetFogEndDistance() const { return m_LinearFogEnd; }
    const ColorRGBA& GetAmbientLight() const { return m_AmbientLight; }
    PPtr<Material> GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }

    void SetFog(bool fog);
    void SetFogMode(int mode);
    void SetFogColor(const ColorRGBA& color);
    void SetFogDensity(float density);
    void SetFogStartDistance(float distance);
    void SetFogEndDistance(float distance);
    void SetAmbientLight(const ColorRGBA& color);
    // The halo and flare values only store here: the halo and flare code refreshes lights.
    // Each also makes every light refresh its halo and flare.
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    // Every light of the light manager refreshes its halo and flare.
    static void RecalcAllLights();
    void SetSkybox(Material* material);
    // The scene's default spot cookie (null: the built-in one); the content builder's and tests'.
    void SetSpotCookie(Texture2D* cookie);

private:
    bool m_Fog;
    ColorRGBA m_FogColor;
    int m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBA m_AmbientLight;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
    int m_BuiltinSpotCookie; // instance ID of "Soft.psd" once looked up
};

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientLight, "m_AmbientLight");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    // The base part comes last in this class's stored form.
    Super::Transfer(transfer);
}

// The scene's render settings (manager slot 18), or null.
RenderSettings* GetRenderSettings();
// The gamma-to-linear conversion of r, g and b when the active colour space is linear.
ColorRGBA ToActiveColorSpace(const ColorRGBA& color);
// The ambient light the lighting passes add: black without render settings; r, g and b converted
// to linear space when the passes light in linear space.
ColorRGBA GetAmbientForLighting(bool linear);
