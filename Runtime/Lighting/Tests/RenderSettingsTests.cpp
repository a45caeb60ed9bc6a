// The render settings: stored form, fog and ambient values on the device, the fog factor, the
// clamps, the spot cookie fallback and the class hooks.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>

namespace
{
std::vector<uint8_t> RenderSettingsFixture()
{
    StoredBytes b;
    b.U8(1).Align();                              // m_Fog
    b.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);    // m_FogColor
    b.I32(2).F32(0.05f).F32(5.0f).F32(250.0f);    // mode, density, linear start and end
    b.F32(0.3f).F32(0.35f).F32(0.4f).F32(1.0f);   // m_AmbientLight
    b.Ref(0, 0);                                  // m_SkyboxMaterial
    b.F32(0.75f).F32(0.5f).F32(2.0f);             // halo strength, flare strength, fade speed
    b.Ref(0, 0).Ref(0, 0);                        // m_HaloTexture, m_SpotCookie
    return b.data; // the base part writes nothing
}
} // namespace

TEST_F(LightingTest, RenderSettingsStoredFormAndTypeTree)
{
    RenderSettings* settings = renderSettings;
    const std::vector<uint8_t> fixture = RenderSettingsFixture();
    BinaryReadTransfer reader(fixture.data(), fixture.size());
    settings->TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_TRUE(settings->GetUseFog());
    EXPECT_EQ(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), settings->GetFogColor());
    EXPECT_EQ(2, settings->GetFogMode());
    EXPECT_EQ(0.05f, settings->GetFogDensity());
    EXPECT_EQ(5.0f, settings->GetFogStartDistance());
    EXPECT_EQ(250.0f, settings->GetFogEndDistance());
    EXPECT_EQ(ColorRGBA(0.3f, 0.35f, 0.4f, 1.0f), settings->GetAmbientLight());
    EXPECT_EQ(0.75f, settings->GetHaloStrength());
    EXPECT_EQ(0.5f, settings->GetFlareStrength());
    EXPECT_EQ(2.0f, settings->GetFlareFadeSpeed());
    BinaryWriteTransfer writer;
    settings->TransferWrite(writer);
    EXPECT_EQ(fixture, writer.GetBuffer());

    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    const char* const names[] = {"m_Fog",         "m_FogColor",      "m_FogMode",        "m_FogDensity",
                                 "m_LinearFogStart", "m_LinearFogEnd", "m_AmbientLight", "m_SkyboxMaterial",
                                 "m_HaloStrength", "m_FlareStrength", "m_FlareFadeSpeed", "m_HaloTexture",
                                 "m_SpotCookie"};
    std::vector<std::string> got;
    for (const TypeTree& child : tree.children)
        got.push_back(child.name.c_str());
    ASSERT_EQ(13u, got.size()) << "the base part adds no field";
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(names[i], got[i]);
    EXPECT_STREQ("PPtr<Texture2D>", FindTypeTreeByPath(tree, "m_SpotCookie")->type.c_str());
    EXPECT_STREQ("PPtr<Material>", FindTypeTreeByPath(tree, "m_SkyboxMaterial")->type.c_str());
    EXPECT_STREQ("m_AmbientLight", GetSerializedFieldRename("RenderSettings", "m_Ambient"));
}

TEST_F(LightingTest, FogVectorsAndTheCurrentFogMode)
{
    GfxDevice& device = GetGfxDevice();
    struct Row
    {
        bool fog;
        int mode;
        int currentMode;
        float start, end, density;
    } rows[] = {{false, 2, 0, 10000, 20000, 0}, {true, 0, 0, 10000, 20000, 0}, {true, 2, 2, 5, 250, 0.05f}};
    for (const Row& row : rows)
    {
        renderSettings->SetFogStartDistance(5);
        renderSettings->SetFogEndDistance(250);
        renderSettings->SetFogDensity(0.05f);
        renderSettings->SetFogMode(row.mode);
        renderSettings->SetFog(row.fog);
        EXPECT_EQ(row.currentMode, GetRenderSettingsFogMode());
        EXPECT_EQ(Vector4f(row.start, row.start, row.start, row.start), BuiltinVector(device, "vorel_FogStart"));
        EXPECT_EQ(Vector4f(row.end, row.end, row.end, row.end), BuiltinVector(device, "vorel_FogEnd"));
        EXPECT_EQ(Vector4f(row.density, row.density, row.density, row.density), BuiltinVector(device, "vorel_FogDensity"));
    }
    // The colour goes out whether fog is on or off, converted in linear space.
    SetLinear(true);
    renderSettings->SetFog(false);
    renderSettings->SetFogColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.25f));
    const Vector4f color = BuiltinVector(device, "vorel_FogColor");
    EXPECT_NEAR(0.2140411f, color.x, 1e-6f);
    EXPECT_EQ(0.25f, color.w);
    SetLinear(false);

    // A loaded scene with fog mode 2 leaves the current mode at 2; with fog off at 0.
    std::vector<uint8_t> bytes = RenderSettingsFixture();
    for (bool fogOn : {true, false})
    {
        bytes[0] = fogOn ? 1 : 0;
        BinaryReadTransfer reader(bytes.data(), bytes.size());
        renderSettings->TransferRead(reader);
        renderSettings->CheckConsistency();
        renderSettings->AfterLoad(kAwakeDidLoadFromDisk);
        EXPECT_EQ(fogOn ? 2 : 0, GetRenderSettingsFogMode());
    }
}

TEST_F(LightingTest, AmbientReachesTheDeviceHalved)
{
    LightRecordingDevice device;
    renderSettings->SetAmbientLight(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    SetLinear(true);
    renderSettings->SetupAmbient(device);
    SetLinear(false);
    renderSettings->SetupAmbient(device);
    const double linear = std::pow((0.5 + 0.055) / 1.055, 2.4) * 0.5;
    ASSERT_EQ(2u, device.Log().size());
    char expectedLinear[64];
    snprintf(expectedLinear, sizeof(expectedLinear), "SetAmbient(%g, %g, %g, 0.5)", float(linear), float(linear),
             float(linear));
    EXPECT_EQ(expectedLinear, device.Log()[0]);
    EXPECT_NEAR(0.107, linear, 5e-4);
    EXPECT_EQ("SetAmbient(0.25, 0.25, 0.25, 0.5)", device.Log()[1]);
}

TEST_F(LightingTest, FogFactorDensityClampAndTextures)
{
    renderSettings->SetFog(true);
    for (int mode : {1, 2, 3})
    {
        renderSettings->SetFogMode(mode);
        renderSettings->SetFogDensity(0.03f);
        for (float d : {0.0f, 10.0f, 50.0f, 200.0f})
            EXPECT_NEAR(1.0 - std::exp(-std::pow(0.03 * d, 2.0)), renderSettings->CalcFogFactor(d), 1e-6) << mode << " " << d;
    }
    renderSettings->SetFog(false);
    EXPECT_EQ(0.0f, renderSettings->CalcFogFactor(50.0f));

    renderSettings->SetFogDensity(2.0f);
    renderSettings->SetHaloStrength(3.0f);
    EXPECT_EQ(2.0f, renderSettings->GetFogDensity()) << "setters store as given";
    renderSettings->CheckConsistency();
    EXPECT_EQ(1.0f, renderSettings->GetFogDensity());
    EXPECT_EQ(1.0f, renderSettings->GetHaloStrength());

    // After load: the attenuation ramp as "_LightTextureB0", the built-in halo as "_HaloFalloff",
    // and no fixed-function light left on.
    GfxDeviceRecording& device = MaterialsTestDevice();
    device.ClearLog();
    renderSettings->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(1, device.CountCalls("DisableLights"));
    Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties();
    EXPECT_EQ(GetAttenuationTexture()->GetTextureID(), globals->GetTexEnv(FastPropertyName("_LightTextureB0"))->m_TextureID);
    EXPECT_EQ(GetHaloTexture()->GetTextureID(), globals->GetTexEnv(FastPropertyName("_HaloFalloff"))->m_TextureID);
}

TEST_F(LightingTest, SpotLightsWithoutCookiesUseSoftPsd)
{
    Texture2D* soft = GetBuiltinResource<Texture2D>("Soft.psd");
    ASSERT_NE(nullptr, soft);
    Light* spot = MakeLight(kLightSpot);
    EXPECT_EQ(soft, spot->GetLightTexture());
    EXPECT_EQ(soft, renderSettings->GetSpotCookie());
    Texture2D* own = MakeTexture(32, 32);
    renderSettings->SetSpotCookie(own);
    spot->Precalc();
    EXPECT_EQ(own, spot->GetLightTexture());
}

TEST_F(LightingTest, ClassHooksOwnTheLightManager)
{
    ASSERT_NE(nullptr, GetLightManagerPtr()) << "made by the render settings' class initialisation";
    CleanupLightManager();
    EXPECT_EQ(nullptr, GetLightManagerPtr());
    RenderSettings::InitializeClass();
    EXPECT_NE(nullptr, GetLightManagerPtr());
    // The graphics hook makes the built-in textures; the clean-up hook removes them again.
    CleanupBuiltinTextures();
    ASSERT_EQ(nullptr, GetWhiteTexture());
    RenderSettings::PostInitializeClass();
    EXPECT_NE(nullptr, GetWhiteTexture());
    Light* light = MakeLight(kLightPoint);
    RenderSettings::CleanupClass();
    EXPECT_EQ(nullptr, GetWhiteTexture());
    EXPECT_FALSE(light->IsInLightList()) << "every linked light gets an empty link";
    RenderSettings::InitializeClass();
    InitBuiltinTextures();
}
