// Materials: colour spaces, every property operation on both copies of the values, keywords,
// copies and instances, passes and the global keyword set, render queue and tags, the default
// materials, hash consistency under random changes, and the serialized form.

#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Textures/Texture.h"

#include <functional>
#include <random>

namespace
{
const char kPropertiesBody[] =
    "Properties {\n"
    "  _Color (\"c\", Color) = (1,1,1,1)\n"
    "  _Vec (\"v\", Vector) = (0.5,0.5,0.5,0.5)\n"
    "  _F (\"f\", Float) = 2\n"
    "  _R (\"r\", Range(0,1)) = 0.5\n"
    "  _MainTex (\"t\", 2D) = \"white\" {}\n"
    "  _Src (\"s\", Float) = 1\n"
    "  _Dst (\"d\", Float) = 0\n"
    "}\n"
    "SubShader { Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Glass\" }\n"
    "  Pass { Blend [_Src] [_Dst] }\n"
    "  Pass { Tags { \"LightMode\" = \"ShadowCaster\" }\n"
    "    Program \"vp\" { SubProgram \"gles \" { Vector 0 [_Color] Vector 1 [_Vec] \"!!GLES\" } } }\n"
    "  Pass { Tags { \"LightMode\" = \"ShadowCollector\" }\n"
    "    Program \"vp\" { SubProgram \"gles \" { Vector 0 [_R] \"!!GLES\" } } }\n"
    "}";

FastPropertyName N(const char* name) { return FastPropertyName(name); }

Vector4f SheetVector(Material* m, const char* name)
{
    auto it = m->GetPropertySheet()->GetVectors().find(N(name));
    return it == m->GetPropertySheet()->GetVectors().end() ? Vector4f(-9, -9, -9, -9) : it->second;
}

float SheetFloat(Material* m, const char* name)
{
    auto it = m->GetPropertySheet()->GetFloats().find(N(name));
    return it == m->GetPropertySheet()->GetFloats().end() ? -9.0f : it->second;
}

class MaterialPropertiesTest : public MaterialsTest
{
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        shader = MakeShader(ShaderText("Props", kPropertiesBody));
        ASSERT_TRUE(shader->IsSupported());
        material = MakeMaterial(shader);
        ASSERT_NE(material->GetPropertySheet(), nullptr);
    }
    Shader* shader = nullptr;
    Material* material = nullptr;
};
} // namespace

// ---- colour spaces ----

TEST(ColorSpaceConversion, TableAgainstIndependentValues)
{
    // Expected values from Python, float32 through struct (thresholds compared in float32 too:
    // 0.0031308f itself takes the linear branch).
    struct Case
    {
        float in;
        float toLinear;
    } gamma[] = {{0.5f, 0.21404114365577698f}, {0.04045f, 0.003130804980173707f}, {1.5f, 2.6461777687072754f},
                 {0.0f, 0.0f},                {1.0f, 1.0f},                       {0.25f, 0.05087608844041824f},
                 {0.75f, 0.5225215554237366f}};
    for (const Case& c : gamma)
        EXPECT_NEAR(c.toLinear, GammaToLinearSpace(c.in), 2e-7f * std::max(1.0f, c.toLinear)) << c.in;
    struct Back
    {
        float in;
        float toGamma;
    } linear[] = {{-0.1f, 0.0f}, {0.0f, 0.0f}, {0.002f, 0.025840001180768013f}, {0.0031308f, 0.04044993594288826f},
                  {0.5f, 0.7353606224060059f}, {1.0f, 1.0f}, {1.5f, 1.184050440788269f}};
    for (const Back& c : linear)
        EXPECT_NEAR(c.toGamma, LinearToGammaSpace(c.in), 3e-7f) << c.in;
    EXPECT_NEAR(0.5000057220458984f, LinearToGammaSpace(GammaToLinearSpace(0.5f)), 3e-7f) << "the 0.41666 exponent";
}

TEST_F(MaterialPropertiesTest, ColoursConvertInTheSheetOnlyAndVectorsNever)
{
    SetLinear(true);
    material->SetColor(N("_Color"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    const Vector4f stored = SheetVector(material, "_Color");
    EXPECT_NEAR(0.21404114f, stored.x, 2e-7f);
    EXPECT_NEAR(0.21404114f, stored.z, 2e-7f);
    EXPECT_EQ(0.5f, stored.w) << "alpha unchanged";
    const ColorRGBA back = material->GetColor(N("_Color"));
    EXPECT_NEAR(0.50000572f, back.r, 3e-7f);
    EXPECT_EQ(0.5f, back.a);
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), material->GetSavedProperties().m_Colors.at(N("_Color")))
        << "the saved colour stays as authored";

    material->SetColor(N("_Vec"), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(0.5f, SheetVector(material, "_Vec").x) << "vector properties are never converted";
    EXPECT_EQ(0.5f, material->GetColor(N("_Vec")).r);

    material->SetColorIndexed(N("_Color"), 3, 0.5f);
    EXPECT_NEAR(0.21404114f, SheetVector(material, "_Color").w, 2e-7f) << "the indexed setter converts alpha too";
    EXPECT_EQ(0.5f, material->GetSavedProperties().m_Colors.at(N("_Color")).a);

    // A saved colour reaches a rebuilt sheet converted; in gamma space unchanged.
    material->BuildPropertySheet();
    EXPECT_NEAR(0.21404114f, SheetVector(material, "_Color").x, 2e-7f);
    SetLinear(false);
    material->BuildPropertySheet();
    EXPECT_EQ(0.5f, SheetVector(material, "_Color").x);
}

// ---- the property-operation table ----

struct OperationCase
{
    const char* label;
    std::function<void(Material&, Texture*)> operation;
    // Checks the saved record and the sheet afterwards.
    std::function<void(Material&, Texture*)> check;
};

TEST_F(MaterialPropertiesTest, EveryPropertyOperationOnTheSavedRecordAndTheSheet)
{
    Texture* texture = static_cast<Texture*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    created.push_back(texture->GetInstanceID());
    const OperationCase cases[] = {
        {"SetFloat declared", [](Material& m, Texture*) { m.SetFloat(N("_F"), 7.0f); },
         [](Material& m, Texture*) {
             EXPECT_EQ(7.0f, m.GetSavedProperties().m_Floats.at(N("_F")));
             EXPECT_EQ(7.0f, SheetFloat(&m, "_F"));
             EXPECT_EQ(7.0f, m.GetFloat(N("_F")));
         }},
        {"SetFloat undeclared lives in the sheet only", [](Material& m, Texture*) { m.SetFloat(N("_Extra"), 3.0f); },
         [](Material& m, Texture*) {
             EXPECT_EQ(0u, m.GetSavedProperties().m_Floats.count(N("_Extra")));
             EXPECT_EQ(3.0f, m.GetFloat(N("_Extra")));
             m.BuildPropertySheet();
             EXPECT_EQ(0.0f, m.GetFloat(N("_Extra"))) << "lost with the next rebuild";
         }},
        {"GetFloat absent", [](Material&, Texture*) {},
         [](Material& m, Texture*) {
             EXPECT_EQ(0.0f, m.GetFloat(N("_Nope")));
             EXPECT_FALSE(m.HasProperty(N("_Nope")));
         }},
        {"SetColor", [](Material& m, Texture*) { m.SetColor(N("_Color"), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f)); },
         [](Material& m, Texture*) {
             EXPECT_EQ(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), m.GetSavedProperties().m_Colors.at(N("_Color")));
             EXPECT_EQ(0.2f, SheetVector(&m, "_Color").y);
         }},
        {"SetColorIndexed", [](Material& m, Texture*) { m.SetColorIndexed(N("_Color"), 1, 0.25f); },
         [](Material& m, Texture*) {
             EXPECT_EQ(0.25f, m.GetSavedProperties().m_Colors.at(N("_Color")).g);
             EXPECT_EQ(1.0f, m.GetSavedProperties().m_Colors.at(N("_Color")).r);
             EXPECT_EQ(0.25f, SheetVector(&m, "_Color").y);
         }},
        {"GetColor absent", [](Material&, Texture*) {},
         [](Material& m, Texture*) { EXPECT_EQ(ColorRGBA(0, 0, 0, 0), m.GetColor(N("_Nope"))); }},
        {"SetMatrix", [](Material& m, Texture*) {
             float v[16];
             for (int i = 0; i < 16; ++i)
                 v[i] = float(i);
             m.SetMatrix(N("_M"), v);
         },
         [](Material& m, Texture*) {
             float out[16];
             m.GetMatrix(N("_M"), out);
             EXPECT_EQ(5.0f, out[5]);
             EXPECT_EQ(15.0f, out[15]);
             EXPECT_EQ(0u, m.GetSavedProperties().m_Colors.count(N("_M"))) << "matrices are not saved";
             m.GetMatrix(N("_Undeclared"), out);
             EXPECT_EQ(1.0f, out[0]);
             EXPECT_EQ(0.0f, out[1]);
             EXPECT_EQ(1.0f, out[15]) << "identity when absent";
         }},
        {"SetTexture", [](Material& m, Texture* t) { m.SetTexture(N("_MainTex"), t); },
         [](Material& m, Texture* t) {
             EXPECT_EQ(t->GetInstanceID(), m.GetSavedProperties().m_TexEnvs.at(N("_MainTex")).m_Texture.GetInstanceID());
             EXPECT_EQ(t, m.GetTexture(N("_MainTex")));
             Tintscript::TexEnv* env = m.GetPropertySheet()->GetTexEnv(N("_MainTex"));
             ASSERT_NE(env, nullptr);
             EXPECT_EQ(t->GetTextureID(), env->m_AssignedTextureID);
             m.SetTexture(N("_MainTex"), nullptr);
             EXPECT_EQ(0, m.GetSavedProperties().m_TexEnvs.at(N("_MainTex")).m_Texture.GetInstanceID());
             EXPECT_EQ(nullptr, m.GetTexture(N("_NoTex")));
         }},
        {"SetTextureOffset", [](Material& m, Texture*) { m.SetTextureOffset(N("_MainTex"), Vector2f(0.25f, 0.5f)); },
         [](Material& m, Texture*) {
             EXPECT_EQ(0.25f, m.GetSavedProperties().m_TexEnvs.at(N("_MainTex")).m_Offset.x);
             EXPECT_EQ(0.5f, m.Internal_GetTextureOffset(N("_MainTex")).y);
         }},
        {"SetTextureScale", [](Material& m, Texture*) { m.SetTextureScale(N("_MainTex"), Vector2f(2.0f, 3.0f)); },
         [](Material& m, Texture*) {
             EXPECT_EQ(3.0f, m.GetSavedProperties().m_TexEnvs.at(N("_MainTex")).m_Scale.y);
             EXPECT_EQ(2.0f, m.Internal_GetTextureScale(N("_MainTex")).x);
             EXPECT_EQ(1.0f, m.Internal_GetTextureScale(N("_Unknown")).x) << "(1, 1) when nobody knows it";
             EXPECT_EQ(0.0f, m.Internal_GetTextureOffset(N("_Unknown")).x);
         }},
        {"SetTextureScaleAndOffsetIndexed", [](Material& m, Texture*) {
             m.SetTextureScaleAndOffsetIndexed(N("_MainTex"), 1, 4.0f);
             m.SetTextureScaleAndOffsetIndexed(N("_MainTex"), 2, 0.125f);
         },
         [](Material& m, Texture*) {
             const VorelTexEnv& env = m.GetSavedProperties().m_TexEnvs.at(N("_MainTex"));
             EXPECT_EQ(4.0f, env.m_Scale.y);
             EXPECT_EQ(0.125f, env.m_Offset.x);
             EXPECT_EQ(4.0f, m.Internal_GetTextureScale(N("_MainTex")).y);
             EXPECT_EQ(0.125f, m.Internal_GetTextureOffset(N("_MainTex")).x);
         }},
        {"SetBuffer", [](Material& m, Texture*) { m.SetBuffer(N("_Buf"), 42); },
         [](Material& m, Texture*) {
             EXPECT_EQ(42u, m.GetPropertySheet()->GetComputeBuffer(N("_Buf")));
             EXPECT_TRUE(m.HasProperty(N("_Buf")));
         }},
    };
    for (const OperationCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Material* m = MakeMaterial(shader);
        m->ReleaseCachedPasses();
        c.operation(*m, texture);
        c.check(*m, texture);
        EXPECT_TRUE(m->IsPassCacheDirty() || std::string(c.label).find("absent") != std::string::npos);
    }
}

TEST_F(MaterialsTest, WithoutAnyParsedShaderTheOperationsDoNothingAndReadDefaults)
{
    Shader* unparsed = MakeShader(ShaderText("Unparsed", "SubShader { Pass { } }"));
    unparsed->AwakeOnLoadingThread();
    unparsed->GetRuntimeShader(); // still the parsed form of its own text
    // Drop the parsed form the way a reload does.
    std::vector<int> ids;
    Shader::UnloadAllParsedShaders(ids);
    ASSERT_EQ(nullptr, unparsed->GetRuntimeShader());
    Material* m = Track(Material::CreateMaterialObject(4, kMemBaseObject));
    m->SetShader(unparsed);
    EXPECT_EQ(nullptr, m->GetPropertySheet());
    m->SetFloat(N("_F"), 3.0f);
    m->SetColor(N("_C"), ColorRGBA(1, 1, 1, 1));
    m->SetTexture(N("_T"), nullptr);
    EXPECT_EQ(0.0f, m->GetFloat(N("_F")));
    EXPECT_EQ(ColorRGBA(0, 0, 0, 0), m->GetColor(N("_C")));
    EXPECT_FALSE(m->HasProperty(N("_F")));
    EXPECT_EQ(1.0f, m->Internal_GetTextureScale(N("_T")).x);
    float out[16];
    m->GetMatrix(N("_M"), out);
    EXPECT_EQ(1.0f, out[10]);
    EXPECT_EQ(nullptr, m->SetPass(0, 0));
    Shader::ReparseShaders(ids);
}

// ---- keywords ----

TEST_F(MaterialPropertiesTest, KeywordRules)
{
    material->EnableKeyword("KW_A");
    material->EnableKeyword("KW_A");
    EXPECT_EQ(1u, material->GetShaderKeywords().size());
    const int a = ShaderKeywordMap::Create("KW_A");
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(a));
    material->SetShaderKeywords({"KW_B", "KW_B", "KW_A"});
    EXPECT_EQ(3u, material->GetShaderKeywords().size()) << "duplicates kept";
    material->DisableKeyword("KW_B");
    ASSERT_EQ(2u, material->GetShaderKeywords().size());
    EXPECT_EQ("KW_B", material->GetShaderKeywords()[0]);
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(ShaderKeywordMap::Create("KW_B")));
    material->DisableKeyword("KW_NONE");
    EXPECT_EQ(2u, material->GetShaderKeywords().size());

    // Fill the keyword map, then one more: it gets index 64 and sets no bit.
    for (int i = 0; ShaderKeywordMap::Count() < 64; ++i)
        ShaderKeywordMap::Create("KW_FILL_" + std::to_string(i));
    material->SetShaderKeywords({"KW_65TH"});
    EXPECT_EQ(64, ShaderKeywordMap::Create("KW_65TH"));
    EXPECT_EQ(0u, material->GetShaderKeywordSet().GetWord(0));
    EXPECT_EQ(0u, material->GetShaderKeywordSet().GetWord(1));
}

TEST_F(MaterialPropertiesTest, SetPassLeavesTheGlobalKeywordsAsItFoundThem)
{
    std::mt19937 random(12345);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("KW_SETPASS_" + std::to_string(i));
    for (int round = 0; round < 1000; ++round)
    {
        ShaderKeywordSet& global = GetGlobalShaderKeywords();
        global.Reset();
        for (int bit = 0; bit < 64; ++bit)
            if (random() & 1)
                global.Enable(bit);
        std::vector<std::string> own;
        for (const std::string& n : names)
            if ((random() & 3) == 0)
                own.push_back(n);
        material->SetShaderKeywords(own);
        const ShaderKeywordSet before = global;
        material->SetPass(round % 2, 0);
        ASSERT_TRUE(before == GetGlobalShaderKeywords()) << "round " << round;
    }
}

// ---- copies, instances, queue, tags, defaults ----

TEST_F(MaterialPropertiesTest, CopyPropertiesMakesAnIndependentEqualSheet)
{
    Material* other = MakeMaterial(shader);
    other->SetFloat(N("_F"), 9.0f);
    other->SetColor(N("_Color"), ColorRGBA(0.3f, 0.3f, 0.3f, 1));
    material->CopyPropertiesFromMaterial(*other);
    ASSERT_NE(material->GetPropertySheet(), other->GetPropertySheet());
    EXPECT_EQ(material, material->GetPropertySheet()->m_OwnerMaterial);
    EXPECT_EQ(9.0f, material->GetFloat(N("_F")));
    EXPECT_EQ(9.0f, material->GetSavedProperties().m_Floats.at(N("_F")));
    EXPECT_EQ(0.3f, material->GetColor(N("_Color")).r);
    other->SetFloat(N("_F"), 1.0f);
    EXPECT_EQ(9.0f, material->GetFloat(N("_F"))) << "independent objects";
}

TEST_F(MaterialPropertiesTest, InstancesBelongToTheirRenderer)
{
    material->SetName("Base");
    material->EnableKeyword("KW_INST");
    Object* rendererA = mapper; // any object stands for a renderer
    Object* rendererB = Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault);
    created.push_back(rendererB->GetInstanceID());
    SetIsWorldPlaying(true);
    Material* first = Track(Material::GetInstantiatedMaterial(material, rendererA, false));
    ASSERT_NE(first, material);
    EXPECT_STREQ("Base (Instance)", first->GetName());
    EXPECT_EQ(first, Material::GetInstantiatedMaterial(first, rendererA, false));
    EXPECT_NE(first->GetPropertySheet(), material->GetPropertySheet());
    EXPECT_EQ(material->GetStateKeyHash(), first->GetStateKeyHash());
    EXPECT_EQ(1u, first->GetShaderKeywords().size());
    EXPECT_TRUE(TakeErrors().empty());
    SetIsWorldPlaying(false);
    Material* second = Track(Material::GetInstantiatedMaterial(first, rendererB, false));
    EXPECT_STREQ("Base (Instance) (Instance)", second->GetName());
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(errors[0].find("while the world is not playing"), std::string::npos);
}

TEST_F(MaterialPropertiesTest, RenderQueueTagsAndCopies)
{
    EXPECT_EQ(3000, material->GetRenderQueue()) << "the shader's queue";
    material->SetCustomRenderQueue(-5);
    EXPECT_EQ(3000, material->GetRenderQueue());
    material->SetCustomRenderQueue(0);
    EXPECT_EQ(0, material->GetRenderQueue());
    EXPECT_EQ("Glass", material->GetTag("RenderType", false, "none"));
    EXPECT_EQ("none", material->GetTag("NoSuchTag", false, "none"));

    material->EnableKeyword("KW_COPY");
    material->SetFloat(N("_F"), 6.0f);
    Material* copy = Track(Material::CreateMaterialCopy(*material, 0));
    EXPECT_TRUE(copy->GetShaderKeywords().empty()) << "keywords are not copied";
    EXPECT_EQ(-1, copy->GetCustomRenderQueue());
    EXPECT_EQ(6.0f, copy->GetFloat(N("_F")));

    Material* shaderless = Track(Material::CreateMaterialObject(4, kMemBaseObject));
    EXPECT_EQ("dflt", shaderless->GetTag("RenderType", false, "dflt")) << "no error-shader fallback for tags";
    EXPECT_EQ(Shader::GetDefault(), shaderless->GetShader());
}

TEST_F(MaterialsTest, DefaultMaterials)
{
    Material* empty = GetDefaultEmptyMaterial();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty, GetDefaultEmptyMaterial()) << "made once";
    EXPECT_EQ(13, empty->GetHideFlags());
    EXPECT_TRUE(empty->GetShaderPPtr().IsNull());

    Material* fallback = GetDefaultDiffuseMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Shader::GetDefault(), fallback->GetShaderPPtr().Get()) << "no \"Diffuse\": the error shader";
    Destroy(fallback == nullptr ? empty : fallback);

    Shader* diffuse = MakeShader(ShaderText("Diffuse", "SubShader { Pass { } }"));
    mapper->AddShader(diffuse, "Diffuse");
    Material* d = GetDefaultDiffuseMaterial();
    created.push_back(d->GetInstanceID());
    EXPECT_EQ(diffuse, d->GetShaderPPtr().Get());
    EXPECT_EQ(d, GetDefaultDiffuseMaterial()) << "kept while its ID resolves";
    EXPECT_EQ(13, d->GetHideFlags());
    EXPECT_STREQ("Diffuse", d->GetName());
}

TEST_F(MaterialsTest, CreateFromShaderTextMakesAShaderAndItsMaterial)
{
    Material* m = Track(Material::CreateFromShaderText(
        ShaderText("FromText", "Properties { _Color (\"c\", Color) = (1,0,0,1) } SubShader { Pass { } }"), 0));
    ASSERT_NE(m, nullptr);
    Shader* s = m->GetShaderPPtr().Get();
    ASSERT_NE(s, nullptr);
    created.push_back(s->GetInstanceID());
    EXPECT_TRUE(s->IsSupported());
    EXPECT_STREQ("FromText", m->GetName());
    EXPECT_EQ(1.0f, m->GetColor(N("_Color")).r);
    EXPECT_EQ(1u, m->GetSavedProperties().m_Colors.count(N("_Color")));
    EXPECT_NE(nullptr, m->SetPass(0, 0));
}

// ---- hash consistency ----

TEST_F(MaterialPropertiesTest, RandomPropertyChangesKeepTheHashesOfAFreshUpdate)
{
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    ASSERT_NE(shader->GetShadowCollectorPass(), nullptr);
    ASSERT_EQ(2u, shader->GetRuntimeShader()->m_StateKeyProperties.size());
    std::mt19937 random(777);
    const char* floats[] = {"_F", "_R", "_Src", "_Dst", "_Other"};
    const char* vectors[] = {"_Color", "_Vec", "_OtherVec"};
    for (int i = 0; i < 10000; ++i)
    {
        const float v = float(random() % 1000) / 100.0f;
        switch (random() % 5)
        {
        case 0: material->SetFloat(N(floats[random() % 5]), v); break;
        case 1: material->SetColor(N(vectors[random() % 3]), ColorRGBA(v, v * 0.5f, 1.0f - v, v)); break;
        case 2: material->SetColorIndexed(N(vectors[random() % 3]), int(random() % 4), v); break;
        case 3: material->SetTextureOffset(N("_MainTex"), Vector2f(v, v)); break;
        default: SetLinear(random() & 1); material->SetColor(N("_Color"), ColorRGBA(v, v, v, v)); break;
        }
        const uint32_t caster = material->GetShadowCasterHash(), collector = material->GetShadowCollectorHash(),
                       key = material->GetStateKeyHash();
        material->UpdateHashes();
        ASSERT_EQ(caster, material->GetShadowCasterHash()) << "change " << i;
        ASSERT_EQ(collector, material->GetShadowCollectorHash()) << "change " << i;
        ASSERT_EQ(key, material->GetStateKeyHash()) << "change " << i;
    }
}

// ---- serialized form ----

TEST_F(MaterialsTest, MaterialFixtureReadsWritesBackAndItsTypeTreeMatches)
{
    const StoredBytes fixture = MaterialFixture();

    Material* m = static_cast<Material*>(Object::Produce(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(m->GetInstanceID());
    ASSERT_TRUE(ReadObjectBytes(*m, fixture.data));
    EXPECT_STREQ("Mat", m->GetName());
    EXPECT_EQ(4321, m->GetShaderPPtr().GetInstanceID());
    ASSERT_EQ(2u, m->GetShaderKeywords().size());
    EXPECT_EQ("KW_TWO", m->GetShaderKeywords()[1]);
    EXPECT_EQ(2500, m->GetCustomRenderQueue());
    const VorelTexEnv& env = m->GetSavedProperties().m_TexEnvs.at(N("_MainTex"));
    EXPECT_EQ(77, env.m_Texture.GetInstanceID());
    EXPECT_EQ(3.0f, env.m_Scale.y);
    EXPECT_EQ(0.25f, env.m_Offset.y);
    EXPECT_EQ(0.75f, m->GetSavedProperties().m_Floats.at(N("_Glossiness")));
    EXPECT_EQ(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), m->GetSavedProperties().m_Colors.at(N("_Color")));
    EXPECT_EQ(fixture.data, WriteObjectBytes(*m));

    TypeTree tree;
    GenerateTypeTree(*m, tree, 0);
    EXPECT_EQ("Material", std::string(tree.type.c_str()));
    EXPECT_EQ(3, tree.version);
    const TypeTree* saved = Node(tree, "m_SavedProperties");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ("VorelPropertySheet", std::string(saved->type.c_str()));
    EXPECT_EQ(2, saved->version);
    const char* paths[] = {"m_Shader", "m_ShaderKeywords", "m_CustomRenderQueue", "m_SavedProperties.m_TexEnvs",
                           "m_SavedProperties.m_Floats", "m_SavedProperties.m_Colors"};
    const char* types[] = {"PPtr<Shader>", "vector", "int", "map", "map", "map"};
    for (int i = 0; i < 6; ++i)
    {
        const TypeTree* n = Node(tree, paths[i]);
        ASSERT_NE(n, nullptr) << paths[i];
        EXPECT_EQ(types[i], std::string(n->type.c_str())) << paths[i];
    }
    const TypeTree* key = Node(tree, "m_SavedProperties.m_TexEnvs.Array.data.first");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ("FastPropertyName", std::string(key->type.c_str()));
    ASSERT_NE(Node(tree, "m_SavedProperties.m_TexEnvs.Array.data.first.name"), nullptr);
    const TypeTree* texEnv = Node(tree, "m_SavedProperties.m_TexEnvs.Array.data.second");
    ASSERT_NE(texEnv, nullptr);
    EXPECT_EQ("VorelTexEnv", std::string(texEnv->type.c_str()));
    const char* order[] = {"m_Texture", "m_Scale", "m_Offset"};
    int i = 0;
    for (const TypeTree& child : texEnv->children)
    {
        ASSERT_LT(i, 3);
        EXPECT_EQ(order[i], std::string(child.name.c_str()));
        if (i > 0)
        {
            EXPECT_EQ("Vector2f", std::string(child.type.c_str()));
            EXPECT_EQ(0x200000u, child.metaFlags & 0x200000u) << child.name.c_str();
        }
        else
            EXPECT_EQ(0u, child.metaFlags & 0x200000u);
        ++i;
    }
    const TypeTree* color = Node(tree, "m_SavedProperties.m_Colors.Array.data.second");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ("ColorRGBA", std::string(color->type.c_str()));
}
