// Shader assets: parsing with the error shader as fallback, shadow passes, tags, levels of
// detail, the replacement queue, reloading, and the serialized form.

#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

namespace
{
// Counts its own deletions, to tell whether a cached pass record was released.
struct CountedState : ThreadSharedObject
{
    static int& Deleted()
    {
        static int n = 0;
        return n;
    }
    ~CountedState() override { ++Deleted(); }
};

const char kBrokenText[] = "Shader \"Broken\" { SubShader { Pass { Blend Nonsense } } }";
} // namespace

TEST_F(MaterialsTest, UnsupportedTextFallsBackToTheErrorShaderAndKeepsItsName)
{
    ASSERT_NE(Shader::GetDefault(), nullptr) << "the error shader loads from the built-in resources file";
    Tintscript::RuntimeShader* fallback = GetDefaultParsedShader();
    ASSERT_NE(fallback, nullptr);

    Shader* good = MakeShader(ShaderText("Good", "SubShader { Pass { Color (1,1,1,1) } }"));
    EXPECT_TRUE(good->IsSupported());
    EXPECT_NE(good->GetRuntimeShader(), fallback);
    EXPECT_STREQ("Good", good->GetName());
    TakeConsole();

    Shader* broken = MakeShader(kBrokenText);
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(broken->GetRuntimeShader(), fallback);
    EXPECT_STREQ("Broken", broken->GetName()) << "the name comes from the text's header";
    EXPECT_NE(TakeConsole().find("WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n"),
              std::string::npos);

    EXPECT_TRUE(good->SetScript(ShaderText("Good2", "SubShader { Pass { } }")));
    EXPECT_FALSE(good->SetScript(kBrokenText));
    EXPECT_EQ(good->GetRuntimeShader(), fallback);

    // A material of the unsupported shader draws with the error shader's pass.
    Material* m = MakeMaterial(broken);
    MaterialsTestDevice().ClearLog();
    EXPECT_NE(m->SetPass(0, 0), nullptr);
}

TEST_F(MaterialsTest, UnsupportedShadersShareTheDefaultAndDestroyingOneKeepsIt)
{
    Tintscript::RuntimeShader* fallback = (Shader::GetDefault(), GetDefaultParsedShader());
    ASSERT_NE(fallback, nullptr);
    const int subShaders = fallback->GetSubShaderCount();
    Shader* a = MakeShader(kBrokenText);
    Shader* b = MakeShader(kBrokenText);
    EXPECT_EQ(a->GetRuntimeShader(), fallback);
    EXPECT_EQ(b->GetRuntimeShader(), fallback);
    Destroy(a);
    EXPECT_EQ(GetDefaultParsedShader(), fallback);
    EXPECT_EQ(b->GetRuntimeShader(), fallback);
    EXPECT_EQ(subShaders, fallback->GetSubShaderCount());
    Destroy(b);
    EXPECT_EQ(GetDefaultParsedShader(), fallback);
    EXPECT_EQ(Shader::GetDefault()->GetRuntimeShader(), fallback);
}

TEST_F(MaterialsTest, ShadowPassesFollowTheLightModeTagsAndTheNoShadowFlag)
{
    Shader* s = MakeShader(ShaderText(
        "Shadows", "SubShader { Tags { \"ForceNoShadowCasting\" = \"true\" } Pass { } }\n"
                   "SubShader { Pass { } }\n"
                   "SubShader { Pass { Tags { \"LightMode\" = \"shadowcaster\" } } }\n"
                   "SubShader { Pass { } Pass { Tags { \"LIGHTMODE\" = \"ShadowCaster\" } } "
                   "Pass { Tags { \"LightMode\" = \"ShadowCollector\" } } }"));
    Tintscript::RuntimeShader* rs = s->GetRuntimeShader();
    ASSERT_NE(rs, nullptr);
    ASSERT_EQ(4, rs->GetSubShaderCount());
    Tintscript::Pass* lowerCase = rs->GetSubShader(2).GetPass(0);
    Tintscript::Pass* own = rs->GetSubShader(3).GetPass(1);
    Tintscript::Pass* collector = rs->GetSubShader(3).GetPass(2);
    EXPECT_EQ(lowerCase, s->GetShadowCasterPass()) << "a lower-case light mode is found";
    EXPECT_EQ(collector, s->GetShadowCollectorPass());
    EXPECT_EQ(nullptr, s->GetShadowCasterPassToUse(0)) << "ForceNoShadowCasting";
    EXPECT_EQ(lowerCase, s->GetShadowCasterPassToUse(1)) << "no pass of its own: the first found";
    EXPECT_EQ(lowerCase, s->GetShadowCasterPassToUse(2));
    EXPECT_EQ(own, s->GetShadowCasterPassToUse(3));
    EXPECT_EQ(collector, s->GetShadowCollectorPassToUse(0)) << "the collector has no such flag";

    Material* m = MakeMaterial(s);
    EXPECT_EQ(nullptr, m->SetShadowCasterPass(0));
    EXPECT_NE(nullptr, m->SetShadowCasterPass(3));
}

TEST_F(MaterialsTest, SubShaderTagSearchIgnoresPassTags)
{
    Shader* s = MakeShader(ShaderText("Tagged", "SubShader { Pass { Tags { \"RenderType\" = \"Cutout\" } } }\n"
                                                "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } }"));
    const int32_t tag = GetShaderTagID("RenderType");
    EXPECT_EQ(1, s->FindSubShaderWithTagValue(tag, GetShaderTagID("Opaque")));
    EXPECT_EQ(-1, s->FindSubShaderWithTagValue(tag, GetShaderTagID("Cutout")));
    EXPECT_EQ(-1, s->FindSubShaderWithTagValue(GetShaderTagID("Queue"), GetShaderTagID("Opaque")));
}

TEST_F(MaterialsTest, GlobalMaximumLODChoosesSubShadersOfEveryShaderOnlyOnChange)
{
    const int saved = Shader::GetGlobalMaximumLOD();
    const std::string body = "SubShader { LOD 300 Pass { } }\nSubShader { LOD 100 Pass { } }";
    Shader* a = MakeShader(ShaderText("LodA", body));
    Shader* b = MakeShader(ShaderText("LodB", body));
    EXPECT_EQ(0, a->GetActiveSubShaderIndex());
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(1, a->GetActiveSubShaderIndex());
    EXPECT_EQ(1, b->GetActiveSubShaderIndex());
    // The same value again chooses nothing: a choice made by hand stays.
    b->GetRuntimeShader()->m_ActiveSubShader = 0;
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(0, b->GetActiveSubShaderIndex());
    Shader::SetGlobalMaximumLOD(saved);
    EXPECT_EQ(0, a->GetActiveSubShaderIndex());
    a->SetMaximumLOD(150);
    EXPECT_EQ(150, a->GetMaximumLOD());
    EXPECT_EQ(1, a->GetActiveSubShaderIndex());
}

TEST_F(MaterialsTest, ReplacementQueueSwitchesShadersAndReleasesPassCachesOnlyWhenNotEmpty)
{
    Shader* s = MakeShader(ShaderText("Queued", "SubShader { Pass { } }"));
    Material* m = MakeMaterial(s);
    m->GetCachedPasses().resize(1);
    m->GetCachedPasses()[0].entries.push_back(new CountedState());
    const int before = CountedState::Deleted();

    Shader::ReplaceQueuedShadersWithDefault();
    EXPECT_EQ(before, CountedState::Deleted()) << "an empty queue leaves the caches alone";
    ASSERT_NE(m->GetCachedPasses()[0].entries[0], nullptr);

    Shader::QueueForDefaultReplacement(s);
    Shader::QueueForDefaultReplacement(nullptr);
    EXPECT_EQ(2u, Shader::GetQueuedReplacementCount());
    Shader::ReplaceQueuedShadersWithDefault();
    EXPECT_EQ(0u, Shader::GetQueuedReplacementCount());
    EXPECT_FALSE(s->IsSupported());
    EXPECT_EQ(before + 1, CountedState::Deleted());
    EXPECT_EQ(nullptr, m->GetCachedPasses()[0].entries[0]);
    EXPECT_EQ(1u, m->GetCachedPasses().size()) << "the record storage stays";
}

TEST_F(MaterialsTest, ReloadAllShadersParsesEveryShaderAgainAndKeepsMaterialHashes)
{
    Shader* s = MakeShader(ShaderText(
        "Reloaded", "Properties { _Src (\"s\", Float) = 1 _C (\"c\", Color) = (1,1,1,1) }\n"
                    "SubShader { Pass { Blend [_Src] Zero } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } "
                    "Program \"vp\" { SubProgram \"gles \" { Vector 0 [_C] \"!!GLES\" } } } }"));
    Shader* broken = MakeShader(kBrokenText);
    Material* m = MakeMaterial(s);
    m->SetFloat(FastPropertyName("_Src"), 5.0f);
    m->SetColor(FastPropertyName("_C"), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    const uint32_t hashes[3] = {m->GetShadowCasterHash(), m->GetShadowCollectorHash(), m->GetStateKeyHash()};
    EXPECT_NE(0u, hashes[0]);
    EXPECT_NE(0u, hashes[2]);
    s->SetMaximumLOD(123);

    Shader::ReloadAllShaders();
    EXPECT_EQ(-1, s->GetMaximumLOD()) << "a fresh runtime shader";
    EXPECT_TRUE(s->IsSupported());
    EXPECT_FALSE(s->GetNeedsParsing());
    EXPECT_FALSE(broken->IsSupported());
    // The state key depends on values only; the pass hashes include the pass's identity, so
    // they are those of the new passes with the same values.
    EXPECT_EQ(hashes[2], m->GetStateKeyHash());
    Tintscript::Pass* caster = s->GetShadowCasterPass();
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(caster->ComputeValuesHash(m->GetShaderKeywordSet(), m->GetPropertySheet()), m->GetShadowCasterHash());
    EXPECT_EQ(hashes[1], m->GetShadowCollectorHash()) << "no collector pass: 0 before and after";
    EXPECT_NE(Shader::GetDefault()->GetRuntimeShader(), nullptr) << "the error shader keeps its parsed form";

    // The device's shader reload step is the same operation.
    s->SetMaximumLOD(77);
    ReloadGraphicsResources(kReloadShaders);
    EXPECT_EQ(-1, s->GetMaximumLOD());
}

TEST_F(MaterialsTest, LoadingThreadDefersParsingToAfterLoad)
{
    Shader* s = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(s->GetInstanceID());
    s->AwakeOnLoadingThread();
    EXPECT_TRUE(s->GetNeedsParsing());
    EXPECT_EQ(nullptr, s->GetRuntimeShader());
    s->StoreText(ShaderText("Deferred", "SubShader { Pass { } }"));
    EnsureShaderParsed(s);
    EXPECT_FALSE(s->GetNeedsParsing());
    EXPECT_TRUE(s->IsSupported());
    EXPECT_STREQ("Deferred", s->GetName());
}

// ---- serialized form ----

TEST_F(MaterialsTest, ShaderFixtureReadsWritesBackAndAlwaysWritesBaked)
{
    const std::string text = ShaderFixtureText();
    const StoredBytes fixture = ShaderFixture();

    Shader* s = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(s->GetInstanceID());
    ASSERT_TRUE(ReadObjectBytes(*s, fixture.data));
    EXPECT_EQ(text, s->GetText());
    EXPECT_EQ("Assets/S.shader", s->GetPathName());
    ASSERT_EQ(2u, s->GetDependencies().shaders.size());
    EXPECT_EQ(1234, s->GetDependencies().shaders[0].GetInstanceID());
    EXPECT_EQ(5678, s->GetDependencies().shaders[1].GetInstanceID());
    EXPECT_TRUE(s->GetShaderIsBaked());
    EXPECT_EQ(fixture.data, WriteObjectBytes(*s));

    s->SetShaderIsBaked(false);
    EXPECT_EQ(fixture.data, WriteObjectBytes(*s)) << "a written shader is always baked";

    TypeTree tree;
    GenerateTypeTree(*s, tree, 0);
    EXPECT_EQ("Shader", std::string(tree.type.c_str()));
    const TypeTree* deps = Node(tree, "m_Dependencies");
    ASSERT_NE(deps, nullptr);
    EXPECT_EQ("vector", std::string(deps->type.c_str()));
    const TypeTree* element = Node(tree, "m_Dependencies.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ("PPtr<Shader>", std::string(element->type.c_str()));
    ASSERT_NE(Node(tree, "m_ShaderIsBaked"), nullptr);
    EXPECT_EQ("bool", std::string(Node(tree, "m_ShaderIsBaked")->type.c_str()));
    EXPECT_NE(Node(tree, "m_Script"), nullptr);
}
