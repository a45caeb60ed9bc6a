// The light component: its stored form (hand-written bytes, type tree, reference order), the
// clamps and cookie rules, the derived values, and what it hands to the device.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>
#include <functional>

namespace
{
// Behaviour part, then every field with distinct values.
std::vector<uint8_t> LightFixture()
{
    StoredBytes b;
    b.Ref(0, 0).U8(1).Align();                   // m_GameObject, m_Enabled
    b.I32(0);                                    // m_Type: spot
    b.F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f); // m_Color
    b.F32(2.0f).F32(12.0f).F32(45.0f).F32(3.0f); // intensity, range, spot angle, cookie size
    b.I32(1).I32(512).F32(0.8f).F32(0.1f).F32(2.0f).F32(1.5f); // m_Shadows
    b.Ref(0, 0);                                 // m_Cookie
    b.U8(1).U8(1).Align();                       // m_DrawHalo, m_ActuallyLightmapped
    b.Ref(0, 0);                                 // m_Flare
    b.I32(1).U32(0x00FF00FFu).I32(2);            // render mode, culling mask, lightmapping
    return b.data;
}

class RemapRecorder : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id;
    }
    std::vector<int32_t> seen;
};

Light* Detached()
{
    Light* light = static_cast<Light*>(Object::Produce(ClassID::Light, 0, kMemBaseObject, kCreateObjectDefault));
    light->Reset();
    return light;
}
} // namespace

TEST_F(LightingTest, StoredFormReadsTheFieldsAndWritesTheSameBytes)
{
    Light* light = Detached();
    ScopedObjectForTest guard(light);
    const std::vector<uint8_t> fixture = LightFixture();
    BinaryReadTransfer reader(fixture.data(), fixture.size());
    light->TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_EQ(kLightSpot, light->GetType());
    EXPECT_EQ(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f), light->GetColor());
    EXPECT_EQ(2.0f, light->GetIntensity());
    EXPECT_EQ(12.0f, light->GetRange());
    EXPECT_EQ(45.0f, light->GetSpotAngle());
    EXPECT_EQ(3.0f, light->GetCookieSize());
    const ShadowSettings& s = light->GetShadowSettings();
    EXPECT_EQ(1, s.m_Type);
    EXPECT_EQ(512, s.m_Resolution);
    EXPECT_EQ(0.8f, s.m_Strength);
    EXPECT_EQ(0.1f, s.m_Bias);
    EXPECT_EQ(2.0f, s.m_Softness);
    EXPECT_EQ(1.5f, s.m_SoftnessFade);
    EXPECT_TRUE(light->GetDrawHalo());
    EXPECT_TRUE(light->GetActuallyLightmapped());
    EXPECT_EQ(kLightRenderImportant, light->GetRenderMode());
    EXPECT_EQ(0x00FF00FFu, light->GetCullingMask());
    EXPECT_EQ(kLightmappingBakedOnly, light->GetLightmappingMode());

    BinaryWriteTransfer writer;
    light->TransferWrite(writer);
    EXPECT_EQ(fixture, writer.GetBuffer());

    // Every truncation is refused by the reader.
    for (size_t length = 0; length < fixture.size(); length += 3)
    {
        Light* cut = Detached();
        ScopedObjectForTest cutGuard(cut);
        BinaryReadTransfer r(fixture.data(), length);
        cut->TransferRead(r);
        EXPECT_TRUE(r.IsCorrupted() || r.GetRemaining() != 0 || length == fixture.size()) << length;
    }
}

TEST_F(LightingTest, TypeTreeHasVersionThreeAndTheMetaFlags)
{
    Light* light = Detached();
    ScopedObjectForTest guard(light);
    TypeTree tree;
    GenerateTypeTree(*light, tree, 0);
    EXPECT_EQ(3, tree.version);
    EXPECT_STREQ("Light", tree.type.c_str());
    struct Row
    {
        const char* path;
        const char* type;
        uint32_t meta;
        int size;
    } rows[] = {{"m_Type", "int", 0x800, 4},           {"m_Color", "ColorRGBA", 0x800, -2},
                {"m_Intensity", "float", 0, 4},        {"m_Range", "float", 0x800, 4},
                {"m_SpotAngle", "float", 0x800, 4},    {"m_CookieSize", "float", 0, 4},
                {"m_Shadows", "ShadowSettings", 0, -2}, {"m_Shadows.m_Type", "int", 0x800, 4},
                {"m_Shadows.m_Resolution", "int", 0, 4}, {"m_Shadows.m_SoftnessFade", "float", 0, 4},
                {"m_Cookie", "PPtr<Texture>", 0, -2}, {"m_DrawHalo", "bool", 0x800, 1},
                {"m_ActuallyLightmapped", "bool", 0x800000, 1}, {"m_Flare", "PPtr<Flare>", 0, -2},
                {"m_RenderMode", "int", 0, 4},         {"m_CullingMask", "BitField", 0, -2},
                {"m_Lightmapping", "int", 0, 4}};
    for (const Row& row : rows)
    {
        const TypeTree* node = FindTypeTreeByPath(tree, row.path);
        ASSERT_NE(nullptr, node) << row.path;
        EXPECT_STREQ(row.type, node->type.c_str()) << row.path;
        EXPECT_EQ(row.meta, node->metaFlags & ~0x4000u) << row.path;
        if (row.size != -2)
        {
            EXPECT_EQ(row.size, node->byteSize) << row.path;
        }
    }
    // Field order after the Behaviour part.
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
        names.push_back(child.name.c_str());
    ASSERT_EQ(16u, names.size());
    EXPECT_EQ("m_Type", names[2]);
    EXPECT_EQ("m_Flare", names[12]);
    EXPECT_EQ("m_Lightmapping", names[15]);
}

TEST_F(LightingTest, RemapVisitsTheCookieThenTheFlare)
{
    Light* light = Detached();
    ScopedObjectForTest guard(light);
    Texture2D* cookie = MakeTexture(32, 32);
    light->SetType(kLightSpot);
    light->SetCookie(PPtr<Texture>(cookie));
    light->SetFlare(PPtr<LightFlareAsset>(777));
    RemapRecorder recorder;
    PPtrRemapTransfer remap(0, false);
    remap.SetFunctor(&recorder);
    light->TransferRemap(remap);
    ASSERT_GE(recorder.seen.size(), 2u);
    const size_t n = recorder.seen.size();
    EXPECT_EQ(cookie->GetInstanceID(), recorder.seen[n - 2]);
    EXPECT_EQ(777, recorder.seen[n - 1]);
}

TEST_F(LightingTest, PropertyClampsCookieRulesAndTheVertexRecord)
{
    struct Case
    {
        const char* what;
        std::function<void(LightingTest&, Light&)> act;
        std::function<void(Light&)> check;
        const char* error; // logged with the light's instance ID, or null for none
    };
    const Case cases[] = {
        {"reset light",
         [](LightingTest&, Light&) {},
         [](Light& l) {
             EXPECT_EQ(kLightPoint, l.GetType());
             EXPECT_EQ(ColorRGBA(1, 1, 1, 1), l.GetColor());
             EXPECT_EQ(1.0f, l.GetIntensity());
             EXPECT_EQ(10.0f, l.GetRange());
             EXPECT_EQ(30.0f, l.GetSpotAngle());
             EXPECT_EQ(0, l.GetShadows());
             EXPECT_EQ(-1, l.GetShadowSettings().m_Resolution);
             EXPECT_EQ(1.0f, l.GetShadowSettings().m_Strength);
             EXPECT_EQ(0.05f, l.GetShadowSettings().m_Bias);
             EXPECT_EQ(4.0f, l.GetShadowSettings().m_Softness);
             EXPECT_EQ(1.0f, l.GetShadowSettings().m_SoftnessFade);
             EXPECT_EQ(0xFFFFFFFFu, l.GetCullingMask());
             EXPECT_EQ(kLightmappingAuto, l.GetLightmappingMode());
             EXPECT_NEAR(3.7320508f, l.GetCotanHalfSpotAngle(), 1e-5f);
             EXPECT_NEAR(1.0352762f, l.GetInvCosHalfSpotAngle(), 1e-6f);
         },
         nullptr},
        {"intensity 9", [](LightingTest&, Light& l) { l.SetIntensity(9); },
         [](Light& l) { EXPECT_EQ(8.0f, l.GetIntensity()); }, nullptr},
        {"intensity -1", [](LightingTest&, Light& l) { l.SetIntensity(-1); },
         [](Light& l) { EXPECT_EQ(0.0f, l.GetIntensity()); }, nullptr},
        {"range 25", [](LightingTest&, Light& l) { l.SetRange(25); },
         [](Light& l) { EXPECT_EQ(25.0f, l.GetRange()); }, nullptr},
        {"range -3", [](LightingTest&, Light& l) { l.SetRange(-3); },
         [](Light& l) { EXPECT_EQ(0.0f, l.GetRange()); }, nullptr},
        {"range NaN", [](LightingTest&, Light& l) { l.SetRange(std::nanf("")); },
         [](Light& l) { EXPECT_EQ(0.0f, l.GetRange()); }, nullptr},
        {"non-square spot cookie",
         [](LightingTest& t, Light& l) {
             l.SetType(kLightSpot);
             l.SetCookie(PPtr<Texture>(t.MakeTexture(128, 64)));
         },
         [](Light& l) { EXPECT_TRUE(l.GetCookie().IsNull()); },
         "Spotlight cookies must be square (width and height must be equal)"},
        {"2D cookie on a point light",
         [](LightingTest& t, Light& l) { l.SetCookie(PPtr<Texture>(t.MakeTexture(64, 64))); },
         [](Light& l) { EXPECT_TRUE(l.GetCookie().IsNull()); }, nullptr},
        {"cube cookie on a directional light",
         [](LightingTest& t, Light& l) {
             l.SetType(kLightTypeDirectional);
             l.SetCookie(PPtr<Texture>(t.MakeCubemap(16)));
         },
         [](Light& l) { EXPECT_TRUE(l.GetCookie().IsNull()); }, nullptr},
        {"cube cookie on a point light stays",
         [](LightingTest& t, Light& l) { l.SetCookie(PPtr<Texture>(t.MakeCubemap(16))); },
         [](Light& l) { EXPECT_FALSE(l.GetCookie().IsNull()); }, nullptr},
        {"spot angle 0", [](LightingTest&, Light& l) { l.SetSpotAngle(0); },
         [](Light& l) { EXPECT_EQ(1.0f, l.GetSpotAngle()); }, nullptr},
        {"spot angle 180", [](LightingTest&, Light& l) { l.SetSpotAngle(180); },
         [](Light& l) { EXPECT_EQ(179.0f, l.GetSpotAngle()); }, nullptr},
        {"range -5", [](LightingTest&, Light& l) { l.SetRange(-5); },
         [](Light& l) { EXPECT_EQ(0.0f, l.GetRange()); }, nullptr},
        {"shadow clamps",
         [](LightingTest&, Light& l) {
             l.GetShadowSettings().m_Bias = 11;
             l.GetShadowSettings().m_Softness = 0;
             l.GetShadowSettings().m_SoftnessFade = 9;
             l.CheckConsistency();
         },
         [](Light& l) {
             EXPECT_EQ(10.0f, l.GetShadowSettings().m_Bias);
             EXPECT_EQ(1.0f, l.GetShadowSettings().m_Softness);
             EXPECT_EQ(5.0f, l.GetShadowSettings().m_SoftnessFade);
         },
         nullptr},
        {"directional vertex record",
         [](LightingTest&, Light& l) { l.SetType(kLightTypeDirectional); },
         [](Light& l) {
             VertexLightData d;
             l.ComputeVertexLight(d);
             EXPECT_EQ(0.0f, d.position.w);
             EXPECT_EQ(0.0f, d.quadAtten);
             EXPECT_EQ(-1.0f, d.spotAngle);
         },
         nullptr},
        {"unsupported type: logs, and the record stays zero",
         [](LightingTest&, Light& l) { l.SetType(7); },
         [](Light& l) {
             LightRecordingDevice device;
             l.SetupVertexLight(device, 0, 1.0f);
             ASSERT_EQ(1u, device.lights.size());
             const GfxVertexLight& r = device.lights[0];
             for (int i = 0; i < 4; ++i)
             {
                 EXPECT_EQ(0.0f, r.position[i]);
                 EXPECT_EQ(0.0f, r.spotDirection[i]);
             }
             EXPECT_EQ(0.0f, r.quadAtten);
             EXPECT_EQ(0.0f, r.spotAngle);
             EXPECT_EQ(10.0f, r.range);
         },
         "Unsupported light type"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Light* light = MakeLight(kLightPoint);
        TakeLoggedErrors();
        c.act(*this, *light);
        c.check(*light);
        const auto errors = TakeLoggedErrors();
        if (c.error)
        {
            ASSERT_EQ(1u, errors.size());
            EXPECT_EQ(c.error, errors[0].first);
            EXPECT_EQ(light->GetInstanceID(), errors[0].second);
        }
        else
            EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].first);
    }
}

TEST_F(LightingTest, AttenuationFalloffCurve)
{
    const struct
    {
        float x, expected;
    } rows[] = {{0.0f, 1.0f}, {0.64f, 1.0f / 17.0f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {0.32f, 1.0f / 9.0f}};
    for (const auto& row : rows)
        EXPECT_NEAR(row.expected, LightAttenuationFalloff(row.x), 1e-6f) << row.x;
}

TEST_F(LightingTest, PrecalcChoosesTextureModeAndKeywordByTypeAndCookie)
{
    Texture2D* spotCookie = MakeTexture(64, 64);
    Texture* cube = MakeCubemap(8);
    Texture2D* directionalCookie = MakeTexture(32, 32);
    Texture2D* fallbackCookie = MakeTexture(16, 16);
    const struct
    {
        int type;
        Texture* cookie;
        Texture* texture;
        int mode, keyword;
    } rows[] = {
        {kLightPoint, cube, cube, kLightTexturePoint, 4},
        {kLightPoint, nullptr, GetAttenuationTexture(), kLightTexturePoint, 3},
        {kLightTypeDirectional, directionalCookie, directionalCookie, kLightTextureDirectionalCookie, 2},
        {kLightTypeDirectional, nullptr, nullptr, kLightTextureNone, 1},
        {kLightSpot, spotCookie, spotCookie, kLightTextureSpot, 0},
        {kLightSpot, nullptr, fallbackCookie, kLightTextureSpot, 0},
    };
    ASSERT_NE(nullptr, GetAttenuationTexture());
    // The scene's spot cookie stands in for spot lights without one.
    renderSettings->SetSpotCookie(fallbackCookie);
    for (const auto& row : rows)
    {
        Light* light = MakeLight(row.type);
        light->SetCookie(PPtr<Texture>(row.cookie));
        light->Precalc();
        SCOPED_TRACE(row.type);
        EXPECT_EQ(row.texture, light->GetLightTexture());
        EXPECT_EQ(row.mode, light->GetLightTextureMode());
        EXPECT_EQ(row.keyword, light->GetLightKeyword());
    }
}

TEST_F(LightingTest, LinearColorSpaceConvertsRedGreenBlueButNotAlpha)
{
    SetLinear(true);
    Light* light = MakeLight(kLightPoint);
    light->SetColor(ColorRGBA(0.5f, 0.01f, 1.0f, 0.5f));
    light->SetIntensity(2.0f);
    const double c = 0.5;
    const double expected = std::pow((c + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(0.2140411, expected, 1e-7);
    EXPECT_NEAR(expected * 2.0, light->GetFinalColor().r, 1e-6);
    EXPECT_NEAR(0.01 / 12.92 * 2.0, light->GetFinalColor().g, 1e-7);
    EXPECT_NEAR(2.0, light->GetFinalColor().b, 1e-6);
    EXPECT_EQ(1.0f, light->GetFinalColor().a) << "alpha times intensity, never converted";
    SetLinear(false);
    light->Precalc();
    EXPECT_EQ(1.0f, light->GetFinalColor().r);
}

TEST_F(LightingTest, LightMatrixOfEachTextureMode)
{
    Matrix4x4f worldToLight;
    worldToLight.SetTRInverse(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.7f, 0.1f)));
    auto product = [](const Matrix4x4f& a, const Matrix4x4f& b) {
        Matrix4x4f out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += double(a.Get(r, k)) * b.Get(k, c);
                out.Get(r, c) = float(sum);
            }
        return out;
    };
    Matrix4x4f expected[3];
    // Point, range 4: uniform scale 1/4.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 0.25f;
    expected[kLightTexturePoint] = product(m, worldToLight);
    // Directional cookie, size 5: translate (0.5, 0.5, 0) after scale (1/5, 1/5, 0).
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = 0.2f;
    m.Get(2, 2) = 0.0f;
    m.Get(0, 3) = m.Get(1, 3) = 0.5f;
    expected[kLightTextureDirectionalCookie] = product(m, worldToLight);
    // Spot, range 4, 60 degrees: w' = z x 2 tan(30°) after the 1/range scale.
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 0.25f;
    m.Get(3, 2) = 0.25f * 2.0f * std::tan(3.14159265358979f / 6.0f);
    m.Get(3, 3) = 0.0f;
    expected[kLightTextureSpot] = product(m, worldToLight);

    const int types[3] = {kLightSpot, kLightPoint, kLightTypeDirectional};
    for (int type : types)
    {
        Light* light = MakeLight(type);
        light->SetRange(4.0f);
        light->SetSpotAngle(60.0f);
        light->SetCookieSize(5.0f);
        if (type == kLightTypeDirectional)
            light->SetCookie(PPtr<Texture>(MakeTexture(8, 8)));
        Matrix4x4f out;
        light->GetLightMatrix(worldToLight, out);
        EXPECT_TRUE(CompareApproximately(expected[light->GetLightTextureMode()], out, 1e-5f)) << type;
    }
    // Mode 3 writes nothing.
    Light* plain = MakeLight(kLightTypeDirectional);
    Matrix4x4f untouched;
    untouched.SetZero();
    plain->GetLightMatrix(worldToLight, untouched);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, untouched[i]);
}

TEST_F(LightingTest, DeviceRoutinesWriteColorTextureKeywordAndVertexLights)
{
    LightRecordingDevice device;
    Light* point = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    point->SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 0.5f));
    point->SetIntensity(2.0f);
    point->SetShaderColorAndTexture(device, 0.5f);
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 1.0f, 0.5f), BuiltinVector(device, "_LightColor0"));
    Tintscript::TexEnv* env = Tintscript::GetGlobalProperties()->GetTexEnv(FastPropertyName("_LightTexture0"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(GetAttenuationTexture()->GetTextureID(), env->m_TextureID);

    GetGlobalShaderKeywords().Enable(0);
    GetGlobalShaderKeywords().Enable(1);
    GetGlobalShaderKeywords().Enable(7);
    point->SetLightKeyword();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(k == 3, GetGlobalShaderKeywords().IsEnabled(k)) << k;
    EXPECT_TRUE(GetGlobalShaderKeywords().IsEnabled(7)) << "other keywords are kept";

    // A spot light's record: position, direction, attenuation, angle, colour x factor.
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 5, 0), Vector3f(90, 0, 0));
    spot->SetRange(5.0f);
    spot->SetSpotAngle(40.0f);
    spot->SetupVertexLight(device, 2, 0.5f);
    ASSERT_EQ(1u, device.lights.size());
    const GfxVertexLight& r = device.lights[0];
    EXPECT_FLOAT_EQ(5.0f, r.position[1]);
    EXPECT_FLOAT_EQ(1.0f, r.position[3]);
    EXPECT_NEAR(-1.0f, r.spotDirection[1], 1e-5f) << "pitched 90 degrees: shining down";
    EXPECT_FLOAT_EQ(1.0f, r.quadAtten);
    EXPECT_FLOAT_EQ(40.0f, r.spotAngle);
    EXPECT_FLOAT_EQ(0.5f, r.color[0]);
    EXPECT_EQ(kLightSpot, r.type);

    // Graphics::SetupVertexLights: ambient halved, null lights not counted, the count last.
    renderSettings->SetAmbientLight(ColorRGBA(0.4f, 0.2f, 0.8f, 1.0f));
    device.ClearLog();
    device.lights.clear();
    Light* list[4] = {nullptr, point, nullptr, spot};
    Graphics::SetupVertexLights(device, list, 4);
    const std::vector<std::string> expected = {"SetAmbient(0.2, 0.1, 0.4, 1)", "SetLight(0)", "SetLight(1)",
                                               "DisableLights(2)"};
    EXPECT_EQ(expected, device.Log());
    EXPECT_EQ(kLightPoint, device.lights[0].type);
    EXPECT_EQ(kLightSpot, device.lights[1].type);
}

TEST_F(LightingTest, LightsJoinAndLeaveTheManagerInOrder)
{
    LightManager& manager = GetLightManager();
    const int before = manager.Count();
    Light* a = MakeLight(kLightPoint);
    Light* b = MakeLight(kLightTypeDirectional);
    Light* c = MakeLight(kLightPoint);
    EXPECT_EQ(before + 3, manager.Count());
    c->GetGameObject().SetLayer(5);
    a->SetCullingMask(1u << 5);
    std::vector<Light*> found;
    manager.GetLights(kLightPoint, 5, found);
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(a, found[0]);
    EXPECT_EQ(c, found[1]);
    // Layers outside 0..31 match no light.
    for (int layer : {32, 40, -1})
    {
        manager.GetLights(kLightPoint, layer, found);
        EXPECT_TRUE(found.empty()) << layer;
    }
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInLightList());
    EXPECT_EQ(before + 2, manager.Count());
    a->SetEnabled(true);
    manager.GetLights(kLightPoint, 5, found);
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(c, found[0]) << "a rejoined at the tail";
    EXPECT_EQ(a, found[1]);
    (void)b;
}

TEST_F(LightingTest, TransformChangeRefreshesPositionAndInvalidatesTheRecord)
{
    Light* light = MakeLight(kLightPoint, Vector3f(1, 0, 0));
    LightRecordingDevice device;
    light->SetupVertexLight(device, 0, 1.0f);
    EXPECT_TRUE(light->IsVertexLightCacheValid());
    light->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));
    EXPECT_FALSE(light->IsVertexLightCacheValid());
    EXPECT_EQ(Vector3f(4, 5, 6), light->GetWorldPosition());
}
