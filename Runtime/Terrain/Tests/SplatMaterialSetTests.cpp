// The splat material set over the built-in terrain shaders: pass materials per four layers with
// their control maps, layer textures and tiling, the base-map material, templates and fallbacks.

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Terrain/SplatMaterialSet.h"
#include "Runtime/Terrain/Tests/SplatTestSupport.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace
{
std::string ReadSourceFile(const char* relative)
{
    std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char kFirstPass[] = "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass";
const char kAddPass[] = "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass";
const char kMissingShaders[] =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics "
    "settings.";
} // namespace

class SplatMaterialSetTest : public SplatTest
{
protected:
    void SetUp() override
    {
        SplatTest::SetUp();
        diffuse = MakeShader(ReadSourceFile("Game/Data/Builtin/Diffuse.shader"));
        mapper->AddShader(diffuse, "Diffuse");
    }
    void AddTerrainShaders()
    {
        firstPass = MakeShader(ReadSourceFile("Game/Data/Builtin/TerrainSplatFirstPass.shader"));
        addPass = MakeShader(ReadSourceFile("Game/Data/Builtin/TerrainSplatAddPass.shader"));
        mapper->AddShader(firstPass, kFirstPass);
        mapper->AddShader(addPass, kAddPass);
    }
    // A terrain data of the size with layers of 4 x 4 textures.
    TerrainData* MakeLayeredTerrain(int layers, const Vector3f& size = Vector3f(500, 100, 500))
    {
        TerrainData* data = MakeTerrainData();
        SetTerrainSize(*data, size);
        data->GetSplatDatabase().SetAlphamapResolution(16);
        std::vector<Texture2D*> textures;
        for (int i = 0; i < layers; ++i)
            textures.push_back(MakeSolidTexture(4, 4, ColorRGBA32{uint8_t(40 * i), 0, 0, 255}));
        data->GetSplatDatabase().SetSplatPrototypes(Layers(textures));
        return data;
    }
    Texture* Tex(Material* m, const char* name) { return m->GetTexture(FastPropertyName(name)); }

    Shader* diffuse = nullptr;
    Shader* firstPass = nullptr;
    Shader* addPass = nullptr;
};

// The set's main cases as one table: each row builds its terrain and checks what the set made.
TEST_F(SplatMaterialSetTest, PassMaterialsBaseMaterialAndTemplates)
{
    AddTerrainShaders();
    struct Row
    {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"six layers, no template: a first pass and an add pass one queue later",
         [&] {
             TerrainData* data = MakeLayeredTerrain(6);
             SplatMaterialSet set(data->GetInstanceID());
             int passes = 0;
             Material** materials = set.GetSplatMaterials(nullptr, passes);
             ASSERT_EQ(passes, 2);
             EXPECT_EQ(materials[0]->GetShader(), firstPass);
             EXPECT_EQ(materials[1]->GetShader(), addPass);
             EXPECT_EQ(materials[0]->GetHideFlags(), 13);
             EXPECT_EQ(materials[0]->GetRenderQueue(), 1900);
             EXPECT_EQ(addPass->GetRuntimeShader()->m_Queue, 1900);
             EXPECT_EQ(materials[1]->GetRenderQueue(), 1901);
             const SplatDatabase& s = data->GetSplatDatabase();
             EXPECT_EQ(Tex(materials[0], "_Control"), s.GetAlphamapTexture(0));
             EXPECT_EQ(Tex(materials[1], "_Control"), s.GetAlphamapTexture(1));
             for (int c = 0; c < 4; ++c)
                 EXPECT_EQ(Tex(materials[0], ("_Splat" + std::to_string(c)).c_str()),
                           s.GetSplatPrototypes()[c].texture.Get());
             EXPECT_EQ(Tex(materials[1], "_Splat0"), s.GetSplatPrototypes()[4].texture.Get());
             EXPECT_EQ(Tex(materials[1], "_Splat1"), s.GetSplatPrototypes()[5].texture.Get());
             // Pass 1 covers layers 4..7; with six layers the loop stops at layer 5.
             EXPECT_EQ(Tex(materials[1], "_Splat2"), nullptr);
             EXPECT_EQ(Tex(materials[1], "_MainTex"), s.GetBasemap());
             // Asked again: the same materials.
             int again = 0;
             Material** second = set.GetSplatMaterials(nullptr, again);
             EXPECT_EQ(again, 2);
             EXPECT_EQ(second[0], materials[0]);
         }},
        {"no layers: one pass, control and layer 0 null",
         [&] {
             TerrainData* data = MakeLayeredTerrain(0);
             SplatMaterialSet set(data->GetInstanceID());
             int passes = 0;
             Material** materials = set.GetSplatMaterials(nullptr, passes);
             ASSERT_EQ(passes, 1);
             EXPECT_EQ(Tex(materials[0], "_Control"), nullptr);
             EXPECT_EQ(Tex(materials[0], "_Splat0"), nullptr);
         }},
        {"tiling: (15, 15) over 500 x 500 scales 33.33, offset (7.5, 0) moves 0.5",
         [&] {
             TerrainData* data = MakeLayeredTerrain(1);
             std::vector<SplatPrototype> layers = data->GetSplatDatabase().GetSplatPrototypes();
             layers[0].tileOffset = Vector2f(7.5f, 0);
             data->GetSplatDatabase().SetSplatPrototypes(layers);
             SplatMaterialSet set(data->GetInstanceID());
             int passes = 0;
             Material* m = set.GetSplatMaterials(nullptr, passes)[0];
             const Vector2f scale = m->Internal_GetTextureScale(FastPropertyName("_Splat0"));
             const Vector2f offset = m->Internal_GetTextureOffset(FastPropertyName("_Splat0"));
             EXPECT_NEAR(scale.x, 33.333f, 1e-3f);
             EXPECT_NEAR(scale.y, 33.333f, 1e-3f);
             EXPECT_NEAR(offset.x, 0.5f, 1e-5f);
             EXPECT_NEAR(offset.y, 0.0f, 1e-6f);
         }},
        {"the same template again keeps everything; another one destroys every material first",
         [&] {
             TerrainData* data = MakeLayeredTerrain(6);
             Material* templateA = MakeMaterial(firstPass);
             Material* templateB = MakeMaterial(firstPass);
             SplatMaterialSet set(data->GetInstanceID());
             int passes = 0;
             Material** materials = set.GetSplatMaterials(templateA, passes);
             Material* base = set.GetSplatBaseMaterial(templateA);
             const int ids[3] = {materials[0]->GetInstanceID(), materials[1]->GetInstanceID(), base->GetInstanceID()};
             EXPECT_EQ(set.GetFirstPassShader(), firstPass);
             EXPECT_EQ(set.GetAddPassShader(), addPass);
             EXPECT_EQ(set.GetBaseMapShader(), diffuse);
             set.GetSplatMaterials(templateA, passes);
             EXPECT_EQ(set.GetSplatBaseMaterial(templateA), base);
             for (int id : ids)
                 EXPECT_NE(InstanceIDToObjectNoLock(id), nullptr);
             set.GetSplatMaterials(templateB, passes);
             for (int id : ids)
                 EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);
             EXPECT_EQ(passes, 2);
         }},
        {"the base material carries the base map",
         [&] {
             TerrainData* data = MakeLayeredTerrain(2);
             SplatMaterialSet set(data->GetInstanceID());
             Material* base = set.GetSplatBaseMaterial(nullptr);
             ASSERT_NE(base, nullptr);
             EXPECT_EQ(base->GetShader(), diffuse);
             EXPECT_EQ(Tex(base, "_MainTex"), data->GetSplatDatabase().GetBasemap());
             EXPECT_EQ(set.GetSplatBaseMaterial(nullptr), base);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LogRecorder log;
        row.run();
        EXPECT_EQ(log.CountExact(kMissingShaders), 0u);
    }
}

// Without the terrain shaders: "Diffuse" for both passes with one message; Diffuse has no
// "SplatCount" tag, so one pass carries only the base map.
TEST_F(SplatMaterialSetTest, MissingTerrainShadersFallBackToDiffuseWithOnePass)
{
    TerrainData* data = MakeLayeredTerrain(6);
    SplatMaterialSet set(data->GetInstanceID());
    LogRecorder log;
    int passes = 0;
    Material** materials = set.GetSplatMaterials(nullptr, passes);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{kMissingShaders}));
    EXPECT_EQ(set.GetFirstPassShader(), diffuse);
    EXPECT_EQ(set.GetAddPassShader(), diffuse);
    ASSERT_EQ(passes, 1);
    EXPECT_EQ(Tex(materials[0], "_MainTex"), data->GetSplatDatabase().GetBasemap());
    EXPECT_EQ(materials[1], nullptr);
    set.GetSplatMaterials(nullptr, passes);
    EXPECT_EQ(log.Size(), 1u);
}

// More layers than the set's passes: the first 128 drawn, one warning per request.
TEST_F(SplatMaterialSetTest, MoreThan128LayersAreCappedWithAWarning)
{
    AddTerrainShaders();
    TerrainData* data = MakeTerrainData();
    SplatDatabase& s = data->GetSplatDatabase();
    s.SetAlphamapResolution(16);
    s.SetBaseMapResolution(16);
    s.SetSplatPrototypes(std::vector<SplatPrototype>(130));
    SplatMaterialSet set(data->GetInstanceID());
    LogRecorder log;
    int passes = 0;
    Material** materials = set.GetSplatMaterials(nullptr, passes);
    EXPECT_EQ(passes, SplatMaterialSet::kMaxPasses);
    EXPECT_EQ(log.CountExact("Terrain has more than 128 splat layers; only the first 128 are drawn"), 1u);
    EXPECT_EQ(Tex(materials[31], "_Control"), s.GetAlphamapTexture(31));
}
