// Lightmap settings (defaults, the append limit, the run-time texture table, the stored form), the
// light probe group, the player-loop rows, the lightmap binding and the pass quality check.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapBinding.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Player/HookOwners/LightingPlayerHooks.h"
#include "Runtime/Player/HookOwners/RendererPlayerHooks.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
std::vector<LightmapData> Entries(int n, Texture2D* first = nullptr)
{
    std::vector<LightmapData> out(static_cast<size_t>(n));
    for (LightmapData& e : out)
        e.m_Lightmap = PPtr<Texture2D>(first);
    return out;
}

bool g_SoftVegetation = false;
bool SoftVegetation()
{
    return g_SoftVegetation;
}

class LightmapRemapRecorder : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST_F(LightingTest, LightmapSettingsDefaultsAndTheAppendLimit)
{
    LightmapSettings* settings = lightmapSettings;
    EXPECT_EQ(kDualLightmapsMode, settings->GetLightmapsMode());
    EXPECT_EQ(0, settings->GetBakedColorSpace());
    EXPECT_FALSE(settings->UseDualLightmapsInForward());
    EXPECT_EQ(nullptr, settings->GetLightProbes());
    EXPECT_TRUE(settings->GetLightmaps().empty());
    settings->SetUseDualLightmapsInForward(true);
    EXPECT_TRUE(settings->UseDualLightmapsInForward());
    settings->SetLightmapsMode(kDirectionalLightmapsMode);
    EXPECT_FALSE(settings->UseDualLightmapsInForward()) << "only with dual lightmaps";

    const struct
    {
        int existing, appended;
        const char* error;
        size_t after;
    } rows[] = {
        {0, 3, nullptr, 3},
        {250, 10,
         "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps.",
         254},
        {254, 1,
         "Can't append 1 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps.",
         254},
    };
    Texture2D* marker = MakeTexture(4, 4);
    for (const auto& row : rows)
    {
        settings->SetLightmaps(Entries(row.existing));
        TakeLoggedErrors();
        settings->AppendLightmaps(Entries(row.appended, marker));
        const auto errors = TakeLoggedErrors();
        if (row.error)
        {
            ASSERT_EQ(1u, errors.size()) << row.existing;
            EXPECT_EQ(row.error, errors[0].first);
        }
        else
            EXPECT_TRUE(errors.empty());
        ASSERT_EQ(row.after, settings->GetLightmaps().size());
        EXPECT_EQ(row.after, settings->GetLightmapTextureIDs().size());
        // The first existing entries are kept; the appended ones follow.
        if (row.existing > 0)
        {
            EXPECT_TRUE(settings->GetLightmaps()[0].m_Lightmap.IsNull());
        }
        if (row.after > size_t(row.existing))
        {
            EXPECT_EQ(marker, settings->GetLightmaps().back().m_Lightmap.Get());
        }
    }
}

TEST_F(LightingTest, LightmapTableStoredFormAndProbeGroup)
{
    Texture2D* a = MakeTexture(8, 8);
    Texture2D* b = MakeTexture(8, 8);
    std::vector<LightmapData> entries(2);
    entries[0].m_Lightmap = PPtr<Texture2D>(a);
    entries[0].m_IndirectLightmap = PPtr<Texture2D>(987654); // resolves to nothing
    entries[1].m_Lightmap = PPtr<Texture2D>(b);
    entries[1].m_IndirectLightmap = PPtr<Texture2D>(a);
    lightmapSettings->SetLightmaps(entries);
    const std::vector<LightmapTextureIDs>& ids = lightmapSettings->GetLightmapTextureIDs();
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(a->GetTextureID(), ids[0].ids[0]);
    EXPECT_EQ(0u, ids[0].ids[1]);
    EXPECT_EQ(0u, ids[0].ids[2]) << "the third reference is never filled";
    EXPECT_EQ(b->GetTextureID(), ids[1].ids[0]);
    EXPECT_EQ(a->GetTextureID(), ids[1].ids[1]);

    // Stored form: probes reference, two entries of two references, mode, colour space, bool.
    StoredBytes bytes;
    bytes.Ref(0, 0).U32(2).Ref(0, 0).Ref(0, 0).Ref(0, 0).Ref(0, 0).I32(2).I32(1).U8(1).Align();
    LightmapSettings* stored = static_cast<LightmapSettings*>(Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedObjectForTest guard(stored);
    stored->Reset();
    BinaryReadTransfer reader(bytes.data.data(), bytes.data.size());
    stored->TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    stored->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(2u, stored->GetLightmaps().size());
    EXPECT_EQ(2u, stored->GetLightmapTextureIDs().size());
    EXPECT_EQ(kDirectionalLightmapsMode, stored->GetLightmapsMode());
    EXPECT_EQ(1, stored->GetBakedColorSpace());
    EXPECT_EQ(bytes.data, WriteObjectBytes(*stored));
    TypeTree tree;
    GenerateTypeTree(*stored, tree, 0);
    EXPECT_STREQ("PPtr<LightProbes>", FindTypeTreeByPath(tree, "m_LightProbes")->type.c_str());
    EXPECT_STREQ("LightmapData", FindTypeTreeByPath(tree, "m_Lightmaps.Array.data")->type.c_str());
    EXPECT_EQ(2u, FindTypeTreeByPath(tree, "m_Lightmaps.Array.data")->children.size());
    EXPECT_EQ(1, FindTypeTreeByPath(tree, "m_UseDualLightmapsInForward")->byteSize);
    // Remapping: the probes, then both references of every entry.
    lightmapSettings->SetLightProbes(nullptr);
    LightmapRemapRecorder recorder;
    PPtrRemapTransfer remap(0, false);
    remap.SetFunctor(&recorder);
    lightmapSettings->TransferRemap(remap);
    const std::vector<int32_t> expected = {0, a->GetInstanceID(), 987654, b->GetInstanceID(), a->GetInstanceID()};
    EXPECT_EQ(expected, recorder.seen);

    // The light probe group stores only its Behaviour part and starts enabled.
    GameObject* go = MakeGameObject("Probes");
    Behaviour* group = static_cast<Behaviour*>(AddComponentOfClass(*go, ClassID::LightProbeGroup));
    EXPECT_TRUE(group->GetEnabled());
    EXPECT_EQ(12u, WriteObjectBytes(*group).size()) << "game object reference and m_Enabled";
}

TEST_F(LightingTest, PlayerLoopRowsHoldTheLightmapFunctions)
{
    const PlayerLoopHooks saved = GetPlayerLoopHooks();
    RegisterLightingPlayerHooks();
    RegisterRendererPlayerHooks();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ASSERT_NE(nullptr, hooks.LightmapSettingsGetLightmapsMode);
    ASSERT_NE(nullptr, hooks.LightmapSettingsGetLightmapCount);
    ASSERT_NE(nullptr, hooks.LightmapSettingsAppendLightmaps);
    ASSERT_NE(nullptr, hooks.RendererGetLightmapIndex);
    ASSERT_NE(nullptr, hooks.RendererSetLightmapIndex);

    lightmapSettings->SetLightmaps(Entries(3));
    LightmapSettings* loaded = static_cast<LightmapSettings*>(Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedObjectForTest guard(loaded);
    loaded->Reset();
    Texture2D* marker = MakeTexture(4, 4);
    loaded->SetLightmaps(Entries(2, marker));
    loaded->SetLightmapsMode(kDirectionalLightmapsMode);
    EXPECT_EQ(kDualLightmapsMode, PlayerHook::LightmapSettingsGetLightmapsMode(nullptr));
    EXPECT_EQ(kDirectionalLightmapsMode, PlayerHook::LightmapSettingsGetLightmapsMode(loaded));
    EXPECT_EQ(3, PlayerHook::LightmapSettingsGetLightmapCount(nullptr));
    EXPECT_EQ(2, PlayerHook::LightmapSettingsGetLightmapCount(loaded));

    // What an additive load does: the loaded renderers' indices move past the old count, then the
    // loaded lightmaps are appended, so each renderer still addresses its own lightmap.
    RendererTestClasses::ClothRenderer* renderer = MakeTestRenderer();
    renderer->SetLightmapIndex(1);
    const int offset = PlayerHook::LightmapSettingsGetLightmapCount(nullptr);
    PlayerHook::RendererSetLightmapIndex(renderer, PlayerHook::RendererGetLightmapIndex(renderer) + offset);
    PlayerHook::LightmapSettingsAppendLightmaps(loaded);
    EXPECT_EQ(4, renderer->GetLightmapIndex());
    ASSERT_EQ(5u, lightmapSettings->GetLightmaps().size());
    EXPECT_EQ(marker, lightmapSettings->GetLightmaps()[size_t(renderer->GetLightmapIndex())].m_Lightmap.Get());
    GetPlayerLoopHooks() = saved;
}

TEST_F(LightingTest, LightmapBindingKeywordsAndTextures)
{
    GfxDevice& device = GetGfxDevice();
    const LightmapKeywords& k = GetLightmapKeywords();
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    Texture2D* first = MakeTexture(8, 8);
    Texture2D* second = MakeTexture(8, 8);
    std::vector<LightmapData> entries(3);
    entries[0].m_Lightmap = PPtr<Texture2D>(first);
    entries[0].m_IndirectLightmap = PPtr<Texture2D>(second);
    entries[1].m_Lightmap = PPtr<Texture2D>(first); // no second texture
    entries[2].m_IndirectLightmap = PPtr<Texture2D>(second); // no first texture
    lightmapSettings->SetLightmaps(entries);
    int envs[3];
    const char* names[3] = {"vorel_Lightmap", "vorel_LightmapInd", "vorel_LightmapThird"};
    for (int i = 0; i < 3; ++i)
        IsBuiltinTexEnvParam(names[i], envs[i]);
    auto bound = [&](int i) { return device.GetBuiltinParamValues().GetTexEnvParam(envs[i]).m_AssignedTextureID; };
    const float st[4] = {0.5f, 0.25f, 0.125f, 0.75f};
    const struct
    {
        int index, mode;
        bool bound, directional;
        TextureID textures[3];
    } rows[] = {
        {255, kDualLightmapsMode, false, false, {}},
        {3, kDualLightmapsMode, false, false, {}},
        {-1, kDualLightmapsMode, false, false, {}},
        {2, kDualLightmapsMode, false, false, {}},
        {0, kDualLightmapsMode, true, false, {first->GetTextureID(), second->GetTextureID(), GetBlackTextureID()}},
        {0, kDirectionalLightmapsMode, true, true, {first->GetTextureID(), second->GetTextureID(), GetBlackTextureID()}},
        {1, kSingleLightmapsMode, true, false, {first->GetTextureID(), GetBlackTextureID(), GetBlackTextureID()}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.index);
        lightmapSettings->SetLightmapsMode(row.mode);
        keywords.Reset();
        for (int i = 0; i < 3; ++i)
            device.GetBuiltinParamValues().GetWritableTexEnvParam(envs[i]).AssignTextureID(0, kTexDim2D, nullptr);
        EXPECT_EQ(row.bound, SetupLightmaps(lightmapSettings, row.index, st, true, device));
        EXPECT_EQ(row.bound, keywords.IsEnabled(k.lightmapOn));
        EXPECT_EQ(!row.bound, keywords.IsEnabled(k.lightmapOff));
        EXPECT_EQ(row.directional, keywords.IsEnabled(k.dirLightmapOn));
        EXPECT_EQ(!row.directional, keywords.IsEnabled(k.dirLightmapOff));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(row.bound ? row.textures[i] : 0u, bound(i)) << i;
    }
    // The tiling vector and the matrix mapping (u, v) to (u x + z, v y + w).
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.125f, 0.75f), BuiltinVector(device, "vorel_LightmapST"));
    const Matrix4x4f m = BuiltinMatrix(device, "vorel_LightmapMatrix");
    const Vector3f uv = m.MultiplyPoint3(Vector3f(0.4f, 0.8f, 0.0f));
    EXPECT_FLOAT_EQ(0.4f * 0.5f + 0.125f, uv.x);
    EXPECT_FLOAT_EQ(0.8f * 0.25f + 0.75f, uv.y);
    EXPECT_FLOAT_EQ(0.0f, uv.z);
}

TEST_F(LightingTest, PassRequirementsAgainstSoftVegetation)
{
    LightingServices saved = GetLightingServices();
    GetLightingServices().GetSoftVegetation = &SoftVegetation;
    const struct
    {
        uint32_t word;
        bool soft, enabled;
    } rows[] = {{0, false, true},          {0, true, true},           {1, false, false},
                {1, true, true},           {2, false, false},         {0x8000, true, false},
                {0x10000, false, true},    {0x40001, true, true},     {0xFFFF0000u, false, true}};
    for (const auto& row : rows)
    {
        g_SoftVegetation = row.soft;
        EXPECT_EQ(row.enabled, IsPassRequirementEnabledForQuality(row.word)) << row.word << " " << row.soft;
    }
    // Through a material: the requirement word of the pass ("REQUIREOPTIONS" asks for soft vegetation).
    Shader* shader = MakeShader(ShaderText("Test/Vegetation",
                                           "SubShader { Pass { Tags { \"REQUIREOPTIONS\" = \"SoftVegetation\" } Color (1,1,1,1) } "
                                           "Pass { Color (1,1,1,1) } }"));
    Material* material = MakeMaterial(shader);
    g_SoftVegetation = false;
    EXPECT_FALSE(IsPassEnabledForQuality(0, *material));
    EXPECT_TRUE(IsPassEnabledForQuality(1, *material));
    EXPECT_FALSE(IsPassEnabledForQuality(2, *material)) << "no such pass";
    g_SoftVegetation = true;
    EXPECT_TRUE(IsPassEnabledForQuality(0, *material));
    GetLightingServices() = saved;
}
