#include "Runtime/Shaders/Tests/Build/RuntimeShaderTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/ShaderBuilder.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <cmath>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <sstream>

using namespace Tintscript;

namespace
{
std::string ShaderText(const std::string& name, const std::string& body, const std::string& tail = "")
{
    return "Shader \"" + name + "\" {\n" + body + "\n" + tail + "\n}\n";
}

Pass& PassOf(RuntimeShader* s, int sub = 0, int pass = 0)
{
    return *s->GetSubShader(sub).GetPass(pass);
}

// The test's GLES programs: type 6, refused when the text holds the word "refuse".
class TestGLESProgram : public GpuProgramGL
{
public:
    explicit TestGLESProgram(const std::string& text)
    {
        m_GpuProgramType = kShaderProgramGLSLES;
        m_Source = text;
    }
    void ApplyGpuProgram() override {}
};

GpuProgram* MakeTestGLESProgram(const std::string& text, CreateGpuProgramOutput&)
{
    GpuProgram* p = new TestGLESProgram(text);
    p->SetNotSupported(text.find("refuse") != std::string::npos);
    return p;
}

class ScopedGLESFactory
{
public:
    ScopedGLESFactory() { SetGLESProgramFactory(MakeTestGLESProgram); }
    ~ScopedGLESFactory() { SetGLESProgramFactory(nullptr); }
};

int IndexOf(const std::vector<std::string>& log, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].compare(0, prefix.size(), prefix) == 0)
            return (int)i;
    return -1;
}
} // namespace

// ---- Runtime shader: queues, subshader choice, tags and fallbacks ----

TEST(ShaderQueueNames, ParseQueueNameTable)
{
    struct Case
    {
        const char* text;
        bool ok;
        int queue;
    } cases[] = {
        {"Geometry", true, 2000},     {"Transparent+1", true, 3001}, {"Geometry-1", true, 1999},
        {"AlphaTest+50", true, 2500}, {"Overlay", true, 4000},       {"Background+0x", true, 1000},
        {"background", true, 1000},   {"Foo", false, -7},            {"Geometryx", false, -7},
    };
    for (const Case& c : cases)
    {
        int q = -7;
        EXPECT_EQ(c.ok, ParseQueueName(c.text, q)) << c.text;
        EXPECT_EQ(c.queue, q) << c.text;
    }
}

TEST_F(RuntimeShaderTest, UndefinedQueueIsLoggedAndKeepsTheDefault)
{
    for (const char* text : {"Foo", "Geometryx"})
    {
        RuntimeShader* s = Build(ShaderText("Q", std::string("SubShader { Tags { \"Queue\" = \"") + text + "\" } Pass { } }"),
                                 text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(2000, s->m_Queue);
        EXPECT_EQ(-1, s->GetSubShader(0).m_Queue);
        EXPECT_EQ(2000, s->GetSubShaderQueue(0)) << "falls back to the shader's";
        EXPECT_GE(log.Count(std::string("Undefined Queue: '") + text + "'"), 1);
    }
    RuntimeShader* t = Build(ShaderText("T", "SubShader { Tags { \"Queue\" = \"Transparent+1\" } Pass { } }"), "T");
    EXPECT_EQ(3001, t->m_Queue);
    EXPECT_EQ(3001, t->GetSubShaderQueue(0));
}

TEST_F(RuntimeShaderTest, LevelOfDetailChoosesTheFirstSubShaderUnderTheLimit)
{
    const std::string text = ShaderText("L", "SubShader { LOD 600 Pass { } } SubShader { LOD 300 Pass { } } "
                                             "SubShader { LOD 100 Pass { } }");
    g_GlobalMaximumLOD = 200;
    RuntimeShader* s = Build(text);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(2, s->m_ActiveSubShader);
    g_GlobalMaximumLOD = 50;
    s->ChooseSubShaders();
    EXPECT_EQ(0, s->m_ActiveSubShader) << "none under the limit: index 0";
    s->SetMaximumLOD(400);
    EXPECT_EQ(1, s->m_ActiveSubShader) << "the shader's own limit chooses again";
    s->SetMaximumLOD(-1);
    EXPECT_EQ(0, s->m_ActiveSubShader) << "back to the global limit";
}

TEST_F(RuntimeShaderTest, RenderingPathsAreServedInOrder)
{
    RuntimeShader* s = Build(ShaderText("P", "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } "
                                             "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } } "
                                             "SubShader { Pass { Tags { \"LightMode\" = \"PrePassBase\" } } }"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(1, s->m_PathSubShaders[0]);
    EXPECT_EQ(-1, s->m_PathSubShaders[1]);
    EXPECT_EQ(0, s->m_PathSubShaders[2]);
    EXPECT_EQ(-1, s->m_PathSubShaders[3]) << "the deferred subshader comes after the vertex-lit one";
    EXPECT_EQ(0, s->m_ActiveSubShader);
}

// The flag compares interned value IDs. The tag registry interns without regard to case, so every
// spelling of "true" is one value and sets the flag; any other value does not.
TEST_F(RuntimeShaderTest, IgnoreProjectorComparesInternedValues)
{
    RuntimeShader* a = Build(ShaderText("A", "SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { } }"), "A");
    RuntimeShader* b = Build(ShaderText("B", "SubShader { Tags { \"IgnoreProjector\" = \"true\" } Pass { } }"), "B");
    RuntimeShader* c = Build(ShaderText("C", "SubShader { Tags { \"IgnoreProjector\" = \"yes\" } Pass { } }"), "C");
    RuntimeShader* d = Build(ShaderText("D", "SubShader { Pass { } } SubShader { Tags { \"IgnoreProjector\" = \"true\" } Pass { } }"), "D");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(GetShaderTagID("True"), GetShaderTagID("true"));
    EXPECT_TRUE(a->m_IgnoreProjector);
    EXPECT_TRUE(b->m_IgnoreProjector);
    EXPECT_FALSE(c->m_IgnoreProjector);
    EXPECT_FALSE(d->m_IgnoreProjector) << "only the active subshader's tag counts";
}

TEST_F(RuntimeShaderTest, GetTagWithAndWithoutTheActiveOnlyFlag)
{
    g_GlobalMaximumLOD = 150;
    RuntimeShader* s = Build(ShaderText("G", "SubShader { LOD 200 Tags { \"RenderType\" = \"Opaque\" } Pass { } } "
                                             "SubShader { LOD 100 Pass { } }"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(1, s->m_ActiveSubShader);
    const int32_t tag = GetShaderTagID("RenderType");
    EXPECT_EQ(-1, s->GetTag(tag, true));
    EXPECT_EQ(GetShaderTagID("Opaque"), s->GetTag(tag, false));
    EXPECT_EQ(-1, s->GetTag(GetShaderTagID("NoSuchTag"), false));
}

TEST_F(RuntimeShaderTest, MissingFallbackPrintsOnceAndKeepsOwnSubShaders)
{
    RuntimeShader* s = Build(ShaderText("M", "SubShader { Pass { } }", "Fallback \"Nowhere\""), "M");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(1, s->GetSubShaderCount());
    EXPECT_EQ(1, ConsoleCount("Shader 'M': fallback shader 'Nowhere' not found\n"));
}

TEST_F(RuntimeShaderTest, FallbackAppendsSharedCopiesAndDependenciesAreChecked)
{
    Add("Base", ShaderText("Base", "SubShader { LOD 50 Pass { Name \"BASE\" } }"));
    RuntimeShader* s = Build(ShaderText("Top", "SubShader { LOD 300 Pass { } }",
                                        "Dependency \"Other\" = \"Missing\" Fallback \"Base\""),
                             "Top");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(2, s->GetSubShaderCount());
    RuntimeShader* base = Get("Base");
    EXPECT_EQ(&PassOf(base), &PassOf(s, 1)) << "the copy shares the pass";
    EXPECT_EQ(2, PassOf(base).m_RefCount);
    EXPECT_EQ(50, s->GetSubShader(1).m_LOD);
    EXPECT_EQ(1, ConsoleCount("Shader 'Top': dependency 'Other' shader 'Missing' not found\n"));
    ASSERT_NE(s->FindDependency("Other"), nullptr);
    EXPECT_EQ("Missing", *s->FindDependency("Other"));
    EXPECT_EQ(nullptr, s->FindDependency("other"));
    EXPECT_EQ(1u, Entry("Top").references.size()) << "the found fallback joins the reference list";
}

TEST_F(RuntimeShaderTest, SearchListOnlyFindsLegacyNamesAndSkipsEmptyReferences)
{
    Add("Diffuse", ShaderText("Diffuse", "SubShader { Pass { } }"));
    std::vector<TestShaderEntry*> list = {nullptr, &Entry("Diffuse")};
    const std::string saved = g_CurrentShaderName = "Outer";
    Shader* found = ResolveShaderByName("Old/Diffuse", reinterpret_cast<ShaderReferenceList*>(&list), true);
    EXPECT_EQ(AsShader(&Entry("Diffuse")), found);
    EXPECT_NE(nullptr, Entry("Diffuse").runtime) << "parsed on demand";
    EXPECT_EQ(saved, g_CurrentShaderName) << "the nested build keeps the current name";
    EXPECT_EQ(nullptr, ResolveShaderByName("Unknown", reinterpret_cast<ShaderReferenceList*>(&list), true));
}

// ---- Subshaders ----

TEST_F(RuntimeShaderTest, RemoveUnsupportedPassesOverFixedFunction)
{
    // A pass without programs is unsupported without fixed function; a source-colour blend is
    // unsupported on a device without that factor.
    struct Case
    {
        const char* label;
        bool fixedFunction;
        const char* passes;
        bool survives;
        const char* line;
        int passCount;
        int validCount;
    } cases[] = {
        {"base removed, shadow left", false,
         "Pass { Name \"Base\" } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Blend SrcColor Zero }", true,
         "Unsupported: 'S' - Pass 'BASE' removed.\n", 1, 0},
        {"all removed", false, "Pass { Name \"A\" } Pass { Name \"B\" }", false,
         "Unsupported: 'S' - All passes removed\n", 0, 0},
        {"has unsupported", false,
         "Pass { Name \"A\" } Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } } "
         "Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } } }", false,
         "Unsupported: 'S' - Has unsupported passes\n", 0, 0},
        {"RGBM removed silently", true,
         "Pass { Tags { \"LightMode\" = \"VertexLMRGBM\" } Blend SrcColor Zero } Pass { }", true, nullptr, 1, 1},
        {"vertex pass refuses", true, "Pass { Tags { \"LightMode\" = \"Vertex\" } Blend SrcColor Zero } Pass { }",
         false, nullptr, 0, 0},
        {"shadow stays", true, "Pass { } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Blend SrcColor Zero }",
         true, nullptr, 2, 1},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasFixedFunction = true;
        GetGraphicsCaps().hasBlendSrcDstColor = false;
        ParserShader* tree = nullptr;
        ShaderErrors errors;
        const std::string text = ShaderText("S", std::string("SubShader { ") + c.passes + " }", "Fallback Off");
        tree = ParseShader(text.data(), text.size(), Renderer(), errors);
        ASSERT_NE(tree, nullptr) << c.label;
        g_CurrentShaderName = "S";
        SubShader* sub = BuildSubShader(*tree->m_SubShaders[0], nullptr, false, errors, nullptr);
        ASSERT_NE(sub, nullptr);
        GetGraphicsCaps().hasFixedFunction = c.fixedFunction;
        TakeConsole();
        const bool survives = sub->RemoveUnsupportedPasses(nullptr);
        const std::string console = TakeConsole();
        EXPECT_EQ(c.survives, survives) << c.label;
        if (c.line)
        {
            EXPECT_NE(std::string::npos, console.find(std::string("WARNING: Shader Unsupported: ") + (c.line + 13)))
                << c.label << ": " << console;
        }
        else
        {
            EXPECT_EQ(std::string::npos, console.find("removed")) << c.label << ": " << console;
        }
        if (survives)
        {
            EXPECT_EQ(c.passCount, sub->GetPassCount()) << c.label;
            EXPECT_EQ(c.validCount, sub->m_ValidPassCount) << c.label;
        }
        EXPECT_EQ(std::string(c.label) == "base removed, shadow left", sub->m_OnlyShadowPassesLeft) << c.label;
        if (std::string(c.label) == "shadow stays")
        {
            sub->Setup();
            EXPECT_EQ(-1, sub->m_ShadowCasterPass) << "the last shadow pass is beyond the valid count";
        }
        delete sub;
        delete tree;
    }
}

TEST_F(RuntimeShaderTest, PathFlagsAndForwardAddStaySet)
{
    RuntimeShader* s =
        Build(ShaderText("F", "SubShader { Pass { } Pass { } } "
                              "SubShader { Pass { } Pass { Tags { \"LightMode\" = \"FORWARDBASE\" } } "
                              "Pass { Tags { \"LightMode\" = \"ForwardAdd\" \"ShadowSupport\" = \"x\" } } }"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(5u, s->GetSubShader(0).m_PathFlags);
    SubShader& second = s->GetSubShader(1);
    EXPECT_EQ(4u, second.m_PathFlags);
    EXPECT_TRUE(second.m_HasForwardAddPass);
    EXPECT_TRUE(second.m_ForwardAddUsesShadows);
    // Without the forward-add pass the flag stays once seen.
    Pass* add = second.m_Passes[2];
    second.m_Passes.pop_back();
    second.Setup();
    EXPECT_TRUE(second.m_HasForwardAddPass);
    EXPECT_FALSE(second.m_ForwardAddUsesShadows);
    second.m_Passes.push_back(add);
}

TEST_F(RuntimeShaderTest, ForceNoShadowCastingInAnyCase)
{
    RuntimeShader* s = Build(ShaderText("N", "SubShader { Tags { \"forcenoshadowcasting\" = \"TRUE\" } Pass { } } "
                                             "SubShader { Pass { } }"));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GetSubShader(0).m_CastsShadows);
    EXPECT_TRUE(s->GetSubShader(1).m_CastsShadows);
}

TEST_F(RuntimeShaderTest, CloneSharesPassesAndInsertPassPutsThePassFirst)
{
    RuntimeShader* s = Build(ShaderText("C", "SubShader { LOD 7 Tags { \"A\" = \"b\" } Pass { Name \"ONE\" } "
                                             "Pass { Name \"TWO\" } }"));
    ASSERT_NE(s, nullptr);
    SubShader& source = s->GetSubShader(0);
    SubShader* copy = SubShader::Clone(source);
    EXPECT_EQ(source.m_Passes[0], copy->m_Passes[0]);
    EXPECT_EQ(2, source.m_Passes[0]->m_RefCount);
    EXPECT_EQ(2, copy->m_ValidPassCount);
    EXPECT_EQ(7, copy->m_LOD);
    EXPECT_EQ(source.m_Tags, copy->m_Tags);
    EXPECT_EQ(0u, copy->m_PathFlags);
    EXPECT_EQ(-1, copy->m_Queue);
    Pass* extra = source.m_Passes[1];
    copy->InsertPass(extra);
    EXPECT_EQ(extra, copy->m_Passes[0]);
    EXPECT_EQ(3, copy->m_ValidPassCount);
    EXPECT_EQ(3, extra->m_RefCount);
    std::vector<Pass*> named;
    copy->CollectPassesNamed("TWO", named);
    EXPECT_EQ(2u, named.size());
    for (Pass* p : named)
        p->Release();
    delete copy;
    EXPECT_EQ(1, extra->m_RefCount);
}

// ---- Passes ----

TEST_F(RuntimeShaderTest, UnsupportedPassMessages)
{
    g_CurrentShaderName = "Msg";
    Pass* pass = new Pass(Pass::kNormalPass);
    pass->m_Name = "P";
    GetGraphicsCaps().hasFixedFunction = false;
    EXPECT_FALSE(pass->IsSupported(nullptr));
    EXPECT_EQ(1, ConsoleCount("WARNING: Shader Unsupported: 'Msg' - Pass 'P' has no shader programs "
                              "(Fixed-Function not supported)\n"));
    GetGraphicsCaps().hasFixedFunction = true;
    pass->m_State.m_HasUnsupportedProgram = true;
    EXPECT_FALSE(pass->IsSupported(nullptr));
    EXPECT_EQ(1, ConsoleCount("WARNING: Shader Unsupported: 'Msg' - Pass 'P' shader state not supported\n"));
    pass->m_State.m_HasUnsupportedProgram = false;
    device.refuseCombiners = true;
    EXPECT_FALSE(pass->IsSupported(nullptr));
    EXPECT_EQ(1, ConsoleCount("WARNING: Shader Unsupported: 'Msg' - Invalid texture combiner\n"));
    device.refuseCombiners = false;
    EXPECT_TRUE(pass->IsSupported(nullptr));
    EXPECT_NE(nullptr, pass->m_Combiners);
    pass->Release();
}

TEST_F(RuntimeShaderTest, GrabAndUsePassesAreRefusedSilently)
{
    Pass* grab = new Pass(Pass::kGrabPass);
    Pass* use = new Pass(Pass::kUsePass);
    GetGraphicsCaps().hasRenderToTexture = false;
    GetGraphicsCaps().npotRT = 2;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    GetGraphicsCaps().hasRenderToTexture = true;
    EXPECT_TRUE(grab->IsSupported(nullptr));
    GetGraphicsCaps().npotRT = 0;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    GetGraphicsCaps().npotRT = 1;
    GetGraphicsCaps().hasGrabPass = false;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    EXPECT_FALSE(use->IsSupported(nullptr));
    EXPECT_EQ("", TakeConsole());
    grab->Release();
    use->Release();
}

TEST_F(RuntimeShaderTest, LightModes)
{
    struct Case
    {
        const char* tags;
        const char* state;
        int mode;
        int softBit;
    } cases[] = {
        {"\"LightMode\" = \"ForwardBase\"", "", 4, 0},
        {"\"LightMode\" = \"forwardbase\"", "", 4, 0},
        {"\"LightMode\" = \"Forward\"", "", 0, 0},
        {"", "Lighting On", 1, 0},
        {"", "", 0, 0},
        {"\"LightMode\" = \"ShadowCollector\" \"RequireOptions\" = \"SoftVegetation\"", "", 9, 1},
    };
    for (const Case& c : cases)
    {
        RuntimeShader* s = Build(ShaderText("LM", std::string("SubShader { Pass { Tags { ") + c.tags + " } " +
                                                      c.state + " } }"),
                                 std::string("LM") + c.tags + c.state);
        ASSERT_NE(s, nullptr) << c.tags;
        Pass& p = PassOf(s);
        EXPECT_EQ(c.mode, p.ComputeLightMode()) << c.tags << c.state;
        EXPECT_EQ(c.softBit, p.m_LightModeBits & 1) << c.tags;
        EXPECT_EQ(c.mode, p.m_LightModeBits >> 16);
    }
    EXPECT_GE(log.Count("Invalid lightMode: Forward"), 1);
}

TEST_F(RuntimeShaderTest, FixedFunctionChannelsFollowTheTexGenMode)
{
    struct Case
    {
        const char* texGen;
        bool normal;
        bool texCoord;
    } cases[] = {
        {"", false, true},           {"TexGen SphereMap", true, false},  {"TexGen ObjectLinear", false, false},
        {"TexGen EyeLinear", false, true}, {"TexGen CubeReflect", true, false}, {"TexGen CubeNormal", true, false},
    };
    for (const Case& c : cases)
    {
        const std::string text = ShaderText(
            "Ch", std::string("Properties { _MainTex (\"T\", 2D) = \"white\" { ") + c.texGen +
                      " } }\nSubShader { Pass { SetTexture [_MainTex] { combine texture } } }");
        RuntimeShader* s = Build(text, std::string("Ch") + c.texGen);
        ASSERT_NE(s, nullptr) << c.texGen;
        const ChannelAssigns& ch = PassOf(s).m_Channels;
        EXPECT_EQ(kShaderChannelVertex, ch.GetSourceForTarget(1)) << c.texGen;
        EXPECT_EQ(c.normal ? kShaderChannelNormal : -1, ch.GetSourceForTarget(3)) << c.texGen;
        EXPECT_EQ(c.texCoord ? kShaderChannelTexCoord0 : -1, ch.GetSourceForTarget(5)) << c.texGen;
        EXPECT_EQ(ch.GetSourceMap(), s->GetSubShader(0).m_ChannelMask);
    }
    RuntimeShader* lit = Build(ShaderText("Lit", "SubShader { Pass { Lighting On ColorMaterial AmbientAndDiffuse } }"),
                               "Lit");
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(kShaderChannelNormal, PassOf(lit).m_Channels.GetSourceForTarget(3));
    EXPECT_EQ(kShaderChannelColor, PassOf(lit).m_Channels.GetSourceForTarget(2));
}

// ---- Values hash and state key ----

namespace
{
std::string VectorProgram(int count, int firstIndex = 0)
{
    std::string vectors;
    for (int i = 0; i < count; ++i)
        vectors += "Vector " + std::to_string(i + firstIndex) + " [_V" + std::to_string(i) + "]\n";
    return "Program \"vp\" { SubProgram \"gles \" { " + vectors + " \"!!GLES\" } }";
}
} // namespace

TEST_F(RuntimeShaderTest, ValuesHashFollowsTheValuesProgramsRead)
{
    RuntimeShader* s = Build(ShaderText("H", "SubShader { Pass { " + VectorProgram(16) + " } }"));
    ASSERT_NE(s, nullptr);
    Pass& p = PassOf(s);
    ASSERT_TRUE(p.m_State.HasProgram(kShaderVertex));
    PropertySheet a, b;
    ShaderKeywordSet keywords;
    EXPECT_EQ(p.ComputeValuesHash(keywords, &a), p.ComputeValuesHash(keywords, &b));
    a.SetVector4(FastPropertyName("_V3"), 1, 2, 3, 4);
    const uint32_t changed = p.ComputeValuesHash(keywords, &a);
    EXPECT_NE(changed, p.ComputeValuesHash(keywords, &b));
    a.SetVector4(FastPropertyName("_NotRead"), 9, 9, 9, 9);
    a.SetFloat(FastPropertyName("_AlsoNotRead"), 5);
    EXPECT_EQ(changed, p.ComputeValuesHash(keywords, &a));
    ShaderKeywordSet other;
    other.Enable(3);
    EXPECT_NE(changed, p.ComputeValuesHash(other, &a)) << "the keyword set is hashed";
    EXPECT_EQ(16u * 16u, p.m_PropertySet.byteTotal);
}

TEST_F(RuntimeShaderTest, LargeValuesHashThroughTemporaryMemory)
{
    // 130 vectors: 2080 bytes of values, beyond the stack buffer.
    RuntimeShader* s = Build(ShaderText("Big", "SubShader { Pass { " + VectorProgram(130) + " } }"));
    ASSERT_NE(s, nullptr);
    Pass& p = PassOf(s);
    PropertySheet a, b;
    ShaderKeywordSet keywords;
    const uint32_t first = p.ComputeValuesHash(keywords, &a);
    EXPECT_EQ(first, p.ComputeValuesHash(keywords, &b));
    a.SetVector4(FastPropertyName("_V129"), 1, 0, 0, 0);
    EXPECT_NE(first, p.ComputeValuesHash(keywords, &a)) << "the last value is inside the hashed bytes";
}

TEST_F(RuntimeShaderTest, StateKeyOfAnEmptyListIsZero)
{
    DynamicArray<FastPropertyName> names;
    PropertySheet sheet;
    EXPECT_EQ(0u, ComputeShaderStateKey(names, &sheet));
    names.push_back(FastPropertyName("_K"));
    const uint32_t zero = ComputeShaderStateKey(names, &sheet);
    sheet.SetFloat(FastPropertyName("_K"), 2);
    EXPECT_NE(zero, ComputeShaderStateKey(names, &sheet));
}

// ---- Pass state ----

TEST_F(RuntimeShaderTest, PassStateFromShaderTexts)
{
    RuntimeShader* s = Build(ShaderText(
        "PS", "Properties { _Src (\"s\", Float) = 5 _Dst (\"d\", Float) = 10 _C (\"c\", Color) = (1,0,0,1) }\n"
              "SubShader {\n"
              "Pass { }\n"
              "Pass { Blend [_Src] [_Dst] }\n"
              "Pass { Blend [_Src] [_Undeclared] }\n"
              "Pass { Cull Front Stencil { Comp Equal Pass Replace } }\n"
              "Pass { Stencil { ReadMask 256 WriteMask -1 } Offset 1.5, 2.7 }\n"
              "Pass { Color [_C] SetTexture [_MainTex] { constantColor [_C] combine constant } }\n"
              "}"));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(6, s->GetSubShader(0).GetPassCount());

    // Defaults.
    const PassStateObjects& d = PassOf(s, 0, 0).m_State.m_StateObjects[0];
    EXPECT_EQ(4, d.depthState->sourceState.depthFunc);
    EXPECT_EQ(1, d.depthState->sourceState.depthWrite);
    EXPECT_EQ(kCullBack, d.rasterState->sourceState.cullMode);
    EXPECT_EQ(kBlendOne, d.blendState->sourceState.srcBlend);
    EXPECT_EQ(kBlendZero, d.blendState->sourceState.dstBlend);
    EXPECT_EQ(15, d.blendState->sourceState.renderTargetWriteMask);
    EXPECT_EQ(0, d.blendState->sourceState.alphaTest);
    EXPECT_EQ(0, d.stencilState->sourceState.stencilEnable);
    EXPECT_EQ(-1, PassOf(s, 0, 0).m_State.m_FogMode) << "fog from the render settings";

    // Declared floats: collected, not external; the material's key selects its entry.
    PassState& declared = PassOf(s, 0, 1).m_State;
    EXPECT_EQ(2u, declared.m_StatePropertyNames.size());
    EXPECT_FALSE(declared.m_StateUsesExternalProperties);
    PassState& external = PassOf(s, 0, 2).m_State;
    EXPECT_TRUE(external.m_StateUsesExternalProperties);
    EXPECT_EQ(3u, s->m_StateKeyProperties.size()) << "_Src, _Dst and _Undeclared once each";

    PropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_Src"), 12);
    sheet.SetFloat(FastPropertyName("_Dst"), -3);
    s->PrepareStateObjects(77, &sheet);
    const PassStateObjects& prepared = declared.GetStateObjects(77, &sheet);
    EXPECT_EQ(10, prepared.blendState->sourceState.srcBlend) << "12 clamps to 10";
    EXPECT_EQ(0, prepared.blendState->sourceState.dstBlend);
    const size_t before = external.m_StateObjects.size();
    external.Apply(0, &sheet, nullptr);
    EXPECT_EQ(before + 1, external.m_StateObjects.size()) << "the pass hashes its own key";
    sheet.SetFloat(FastPropertyName("_Undeclared"), 7);
    external.Apply(0, &sheet, nullptr);
    EXPECT_EQ(before + 2, external.m_StateObjects.size());
    EXPECT_EQ(7, external.m_StateObjects.back().blendState->sourceState.dstBlend);

    // Stencil under Cull Front: the back face.
    const GfxStencilState& st = PassOf(s, 0, 3).m_State.m_StateObjects[0].stencilState->sourceState;
    EXPECT_EQ(1, st.stencilEnable);
    EXPECT_EQ(kFuncEqual, st.stencilFuncBack);
    EXPECT_EQ(kStencilOpReplace, st.stencilPassOpBack);
    EXPECT_EQ(kFuncAlways, st.stencilFuncFront);
    EXPECT_EQ(kStencilOpKeep, st.stencilPassOpFront);

    // Masks and offset.
    const PassStateObjects& m = PassOf(s, 0, 4).m_State.m_StateObjects[0];
    EXPECT_EQ(0, m.stencilState->sourceState.readMask);
    EXPECT_EQ(255, m.stencilState->sourceState.writeMask);
    EXPECT_FLOAT_EQ(1.5f, m.rasterState->sourceState.slopeScaledDepthBias);
    EXPECT_EQ(2, m.rasterState->sourceState.depthBias);

    // A name used twice is registered once with its first size.
    Pass& twice = PassOf(s, 0, 5);
    const int32_t c = FastPropertyName("_C").index;
    EXPECT_EQ(1u, twice.m_PropertySet.names.count(c));
    EXPECT_EQ(16u + 80u, twice.m_PropertySet.byteTotal) << "_C (16) and _MainTex (80)";
}

TEST_F(RuntimeShaderTest, IntegerConversionsSaturate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(0, SaturateToInt(nan));
    EXPECT_EQ(INT32_MAX, SaturateToInt(1e20f));
    EXPECT_EQ(INT32_MIN, SaturateToInt(-1e20f));
    EXPECT_EQ(-2, SaturateToInt(-2.9f));
    RuntimeShader* s = Build(ShaderText("Sat", "Properties { _R (\"r\", Float) = 0 }\n"
                                               "SubShader { Pass { Stencil { Ref [_R] ReadMask [_R] Comp [_R] } "
                                               "Offset 0, [_R] ZTest [_R] } }"));
    ASSERT_NE(s, nullptr);
    PropertySheet sheet;
    sheet.SetFloat(FastPropertyName("_R"), nan);
    PassState& state = PassOf(s).m_State;
    const PassStateObjects& e = state.GetStateObjects(5, &sheet);
    EXPECT_EQ(0, e.stencilState->sourceState.readMask);
    EXPECT_EQ(0, e.rasterState->sourceState.depthBias);
    EXPECT_EQ(0, e.depthState->sourceState.depthFunc);
    sheet.SetFloat(FastPropertyName("_R"), 3e9f);
    const PassStateObjects& big = state.GetStateObjects(6, &sheet);
    EXPECT_EQ(8, big.depthState->sourceState.depthFunc);
    EXPECT_EQ(INT32_MAX, big.rasterState->sourceState.depthBias);
}

TEST_F(RuntimeShaderTest, ApplyCallsTheDeviceInOrder)
{
    RuntimeShader* s = Build(ShaderText("Ap", "SubShader { Pass { Fog { Mode Linear } Lighting On } }"));
    ASSERT_NE(s, nullptr);
    Pass& p = PassOf(s);
    device.ClearLog();
    p.Apply(12345, nullptr, nullptr);
    const std::vector<std::string>& log = device.Log();
    const char* order[] = {"EnableFog(", "SetShadersThreadable(", "SetFFLighting(", "SetMaterial(", "SetColor(",
                           "SetBlendState(", "SetDepthState(", "SetRasterState(", "SetStencilState("};
    int at = -1;
    for (const char* name : order)
    {
        const int next = IndexOf(log, name, at < 0 ? 0 : (size_t)at);
        EXPECT_GT(next, at) << name;
        at = next;
    }
    EXPECT_NE(-1, IndexOf(log, "SetTextureCombiners(")) << "no fragment program is active";
    // An unknown key uses the first entry.
    EXPECT_NE(std::string::npos,
              log[IndexOf(log, "SetBlendState(")].find(FormatString("%p", (const void*)p.m_State.m_StateObjects[0].blendState)));

    SetRenderLoopStencilEnabled(false);
    device.ClearLog();
    p.Apply(0, nullptr, nullptr);
    SetRenderLoopStencilEnabled(true);
    EXPECT_EQ(0, device.CountCalls("SetStencilState"));
    EXPECT_EQ(1, device.CountCalls("SetDepthState"));
}

TEST_F(RuntimeShaderTest, VertexProgramMakesMaterialRunWithoutLighting)
{
    RuntimeShader* plain = Build(ShaderText("NoVP", "SubShader { Pass { Fog { Mode Off } } }"), "NoVP");
    RuntimeShader* vp = Build(ShaderText("VP", "SubShader { Pass { Fog { Mode Off } " + VectorProgram(1) + " } }"), "VP");
    ASSERT_TRUE(plain && vp);
    device.ClearLog();
    PassOf(plain).Apply(0, nullptr, nullptr);
    EXPECT_EQ(0, device.CountCalls("SetMaterial"));
    EXPECT_EQ(1, device.CountCalls("DisableFog"));
    device.ClearLog();
    PassOf(vp).Apply(0, nullptr, nullptr);
    EXPECT_EQ(1, device.CountCalls("SetMaterial"));
}

TEST_F(RuntimeShaderTest, FragmentOnlyGLSLESPassDrawsWithTheErrorShader)
{
    ScopedGLESFactory factory;
    device.SetRenderer(kGfxRendererGLES30);
    Add("Error", ShaderText("Error", "SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 errvp\" } } "
                                     "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3 errfp\" } } } }"));
    errorShaderName = "Error";
    RuntimeShader* s = Build(ShaderText("FragOnly", "SubShader { Pass { Program \"fp\" { SubProgram \"gles3 \" { "
                                                    "\"!!GLES3 own\" } } } }"),
                             "FragOnly");
    ASSERT_NE(s, nullptr);
    RuntimeShader* error = Get("Error");
    ASSERT_NE(error, nullptr);
    SubProgram* programs[kPassProgramSlots];
    PassOf(s).m_State.ResolvePrograms(AsShader(&Entry("FragOnly")), programs);
    EXPECT_EQ(PassOf(error).m_State.m_Programs[kShaderVertex]->GetSubProgramAt(0), programs[kShaderVertex]);
    EXPECT_EQ(PassOf(error).m_State.m_Programs[kShaderFragment]->GetSubProgramAt(0), programs[kShaderFragment]);
    EXPECT_EQ(1, Entry("FragOnly").replacementQueued);
}

namespace
{
// Keeps what SetShadersThreadable receives.
class ShaderSettingDevice : public GfxDeviceRecording
{
public:
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* params[kShaderTypeCount],
                              const uint8_t* buffers[kShaderTypeCount]) override
    {
        for (int i = 0; i < kShaderTypeCount; ++i)
        {
            seenParams[i] = params[i];
            aligned[i] = ((uintptr_t)buffers[i] & 15) == 0;
            hadBuffer[i] = buffers[i] != nullptr;
            if (buffers[i] && params[i])
                firstFloat[i] = *reinterpret_cast<const float*>(buffers[i]);
        }
        GfxDeviceRecording::SetShadersThreadable(programs, params, buffers);
    }
    void CreateShadersThreadable(ShaderProgramVariants& v, int fogMode) override
    {
        createdFog.push_back(fogMode);
        GfxDeviceRecording::CreateShadersThreadable(v, fogMode);
    }
    const GpuProgramParameters* seenParams[kShaderTypeCount] = {};
    bool aligned[kShaderTypeCount] = {};
    bool hadBuffer[kShaderTypeCount] = {};
    float firstFloat[kShaderTypeCount] = {};
    std::vector<int> createdFog;
};
} // namespace

TEST_F(RuntimeShaderTest, SetShadersWithPropertiesFogIndexAndBuffers)
{
    ShaderSettingDevice local;
    SetGfxDevice(&local);
    {
        RuntimeShader* s = Build(ShaderText("SS", "SubShader { Pass { " + VectorProgram(2) + " } }"));
        ASSERT_NE(s, nullptr);
        Program* vp = PassOf(s).m_State.m_Programs[kShaderVertex];
        SubProgram* sub = vp->GetSubProgramAt(0);
        sub->AllocateParameters(true); // one table per fog mode, the later ones unfinished
        sub->GetParameters(0)->AddVectorParam(0, 0, 4, "_V0", -1, nullptr);
        sub->GetParameters(0)->Finish();
        SubProgram* programs[kPassProgramSlots] = {nullptr, sub, nullptr, nullptr, nullptr, nullptr};
        PropertySheet sheet;
        sheet.SetVector4(FastPropertyName("_V0"), 6, 7, 8, 9);
        struct Case
        {
            int renderer, fog, table;
        } cases[] = {{11, 2, 2}, {8, -1, 0}, {4, 3, 0}, {0, 1, 1}};
        for (const Case& c : cases)
        {
            local.SetRenderer((GfxDeviceRenderer)c.renderer);
            local.GetFogParams().mode = c.fog;
            local.createdFog.clear();
            SetShadersWithProperties(local, programs, &sheet);
            EXPECT_EQ(sub->GetParameters(c.table), local.seenParams[kShaderVertex]) << c.renderer << "/" << c.fog;
            EXPECT_EQ(c.table != 0 ? 1u : 0u, local.createdFog.size()) << "an unfinished table is built first";
        }
        local.SetRenderer(kGfxRendererNull);
        local.GetFogParams().mode = 0;
        SetShadersWithProperties(local, programs, &sheet);
        EXPECT_TRUE(local.hadBuffer[kShaderVertex]);
        EXPECT_TRUE(local.aligned[kShaderVertex]);
        EXPECT_EQ(6.0f, local.firstFloat[kShaderVertex]);
        EXPECT_FALSE(local.hadBuffer[kShaderFragment]);
        for (auto& e : m_Entries)
        {
            delete e.second->runtime;
            e.second->runtime = nullptr;
            e.second->failed = true;
        }
    }
    SetGfxDevice(&device);
}

TEST_F(RuntimeShaderTest, LargeValueBuffersComeFromTemporaryMemory)
{
    ShaderSettingDevice local;
    SetGfxDevice(&local);
    {
        // 2080 and 64 bytes of values: the first no longer fits the stack share of the call.
        RuntimeShader* s = Build(ShaderText("Large", "SubShader { Pass { " + VectorProgram(130) +
                                                         " Program \"fp\" { SubProgram \"gles \" { Vector 0 [_F] "
                                                         "\"!!GLES\" } } } }"));
        ASSERT_NE(s, nullptr);
        SubProgram* programs[kPassProgramSlots] = {};
        PassOf(s).m_State.ResolvePrograms(nullptr, programs);
        ASSERT_TRUE(programs[kShaderVertex] && programs[kShaderFragment]);
        PropertySheet sheet;
        sheet.SetVector4(FastPropertyName("_V0"), 3, 0, 0, 0);
        sheet.SetVector4(FastPropertyName("_F"), 4, 0, 0, 0);
        SetShadersWithProperties(local, programs, &sheet);
        EXPECT_EQ(2080u, programs[kShaderVertex]->GetParameters(0)->GetValuesSize());
        EXPECT_TRUE(local.hadBuffer[kShaderVertex] && local.aligned[kShaderVertex]);
        EXPECT_TRUE(local.hadBuffer[kShaderFragment] && local.aligned[kShaderFragment]);
        EXPECT_EQ(3.0f, local.firstFloat[kShaderVertex]);
        EXPECT_EQ(4.0f, local.firstFloat[kShaderFragment]);
        for (auto& e : m_Entries)
        {
            delete e.second->runtime;
            e.second->runtime = nullptr;
            e.second->failed = true;
        }
    }
    SetGfxDevice(&device);
}

TEST_F(RuntimeShaderTest, PassStateSupportFollowsBlendCapabilities)
{
    struct Case
    {
        const char* blend;
        void (*narrow)(GraphicsCaps&);
        bool supported;
    } cases[] = {
        {"Blend SrcColor Zero", [](GraphicsCaps& c) { c.hasBlendSrcDstColor = false; }, false},
        {"Blend One DstColor", [](GraphicsCaps& c) { c.hasBlendSrcDstColor = false; }, false},
        {"Blend SrcAlpha OneMinusSrcAlpha", [](GraphicsCaps& c) { c.hasBlendSrcDstColor = false; }, true},
        {"Blend SrcAlpha OneMinusSrcAlpha, One One", [](GraphicsCaps& c) { c.hasSeparateAlphaBlend = false; }, false},
        {"Blend SrcAlpha OneMinusSrcAlpha, SrcAlpha OneMinusSrcAlpha", [](GraphicsCaps& c) { c.hasSeparateAlphaBlend = false; }, true},
        {"BlendOp Sub", [](GraphicsCaps& c) { c.hasBlendSub = false; }, false},
        {"BlendOp Min", [](GraphicsCaps& c) { c.hasBlendMinMax = false; }, false},
        {"BlendOp Max", [](GraphicsCaps& c) { c.hasBlendMinMax = true; }, true},
        {"BlendOp LogicalXor", [](GraphicsCaps& c) { c.hasBlendLogicOps = false; }, false},
        {"BlendOp LogicalXor", [](GraphicsCaps& c) { c.hasBlendLogicOps = true; }, true},
    };
    int n = 0;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasBlendSrcDstColor = caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendMinMax =
        caps.hasBlendLogicOps = true;
    for (const Case& c : cases)
    {
        RuntimeShader* s = Build(ShaderText("B", std::string("SubShader { Pass { ") + c.blend + " } }"),
                                 "B" + std::to_string(n++));
        ASSERT_NE(s, nullptr) << c.blend << Entry("B" + std::to_string(n - 1)).errors.GetErrors().size();
        const GraphicsCaps saved = GetGraphicsCaps();
        c.narrow(GetGraphicsCaps());
        EXPECT_EQ(c.supported, PassOf(s).m_State.IsSupported()) << c.blend;
        GetGraphicsCaps() = saved;
    }
}

// ---- Building ----

TEST_F(RuntimeShaderTest, BuildMessagesAndResults)
{
    // Warnings only: built, warnings kept.
    RuntimeShader* self = Build(ShaderText("Self", "SubShader { Pass { } }", "Fallback \"Self\""), "Self");
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(self->m_FallbackName.empty());
    bool warned = false;
    for (const ShaderError& e : Entry("Self").errors.GetErrors())
        warned = warned || (e.warning && e.line == 0 && e.message == "can't fallback to the same shader name 'Self'");
    EXPECT_TRUE(warned);
    EXPECT_FALSE(Entry("Self").errors.HasErrors());

    // Fallback off and nothing runnable: null without the warning.
    GetGraphicsCaps().hasBlendSrcDstColor = false;
    Add("Off", ShaderText("Off", "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Blend SrcColor Zero } }",
                          "Fallback Off"));
    EXPECT_EQ(nullptr, Get("Off"));
    for (const ShaderError& e : Entry("Off").errors.GetErrors())
        EXPECT_NE("No subshaders can run on this graphics card", e.message);
    Add("On", ShaderText("On", "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Blend SrcColor Zero } }"));
    EXPECT_EQ(nullptr, Get("On"));
    bool noSubShaders = false;
    for (const ShaderError& e : Entry("On").errors.GetErrors())
        noSubShaders = noSubShaders || (e.message == "No subshaders can run on this graphics card" && e.line == -1);
    EXPECT_TRUE(noSubShaders);
}

TEST_F(RuntimeShaderTest, UsePassResolution)
{
    Add("Other", ShaderText("Other", "SubShader { Pass { Name \"BASE\" } } SubShader { Pass { Name \"SECOND\" } }"));
    RuntimeShader* s = Build(ShaderText("User", "SubShader { UsePass \"NoSlash\" } "
                                                "SubShader { UsePass \"/LEADING\" } "
                                                "SubShader { UsePass \"Other/SECOND\" } "
                                                "SubShader { UsePass \"Missing/BASE\" } "
                                                "SubShader { Pass { } UsePass \"Other/BASE\" }"),
                             "User");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(1, s->GetSubShaderCount()) << "only the subshader with a resolvable UsePass survives";
    int separation = 0;
    for (const ShaderError& e : Entry("User").errors.GetErrors())
        if (e.line == -1 && !e.warning &&
            (e.message == "UsePass: unable to separate shader/passname part in 'NoSlash'" ||
             e.message == "UsePass: unable to separate shader/passname part in '/LEADING'"))
            ++separation;
    EXPECT_EQ(2, separation);
    RuntimeShader* other = Get("Other");
    Pass* shared = &PassOf(other);
    EXPECT_EQ(shared, &PassOf(s, 0, 1)) << "one object in both shaders";
    EXPECT_EQ(2, shared->m_RefCount);
    EXPECT_EQ(2, s->GetSubShader(0).m_ValidPassCount);

    // A shader name part longer than 255 bytes names no shader.
    const std::string longName(300, 'x');
    Add(longName, ShaderText(longName, "SubShader { Pass { Name \"P\" } }"));
    RuntimeShader* l = Build(ShaderText("LongUser", "SubShader { UsePass \"" + longName + "/P\" } SubShader { Pass { } }"),
                             "LongUser");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(1, l->GetSubShaderCount());
    EXPECT_EQ(nullptr, Entry(longName).runtime) << "never looked up";
}

TEST_F(RuntimeShaderTest, PropertiesAttributesAndDefaults)
{
    const std::string text =
        ShaderText("Props", "Properties {\n"
                            "[HideInInspector] [hideininspector] [Other] _F (\"f\", Float) = 2\n"
                            "_Col (\"c\", Color) = (1, 0.5, 0.25, 1)\n"
                            "_Vec (\"v\", Vector) = (1, 2, 3, 4)\n"
                            "_R (\"r\", Range(0, 5)) = 3\n"
                            "}\nSubShader { Pass { } }");
    ShaderErrors errors;
    ParserShader* tree = nullptr;
    RuntimeShader* s = CreateShaderFromText(text.data(), text.size(), nullptr, false, tree, errors, Renderer(), nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(tree, nullptr);
    const ParserProperty& f = tree->m_Properties[0];
    EXPECT_EQ(1u, f.m_Flags);
    ASSERT_EQ(1u, f.m_Attributes.size());
    EXPECT_EQ("Other", f.m_Attributes[0]);
    const PropertySheet& sheet = *s->m_DefaultProperties;
    EXPECT_EQ(2.0f, sheet.GetFloats().at(FastPropertyName("_F")));
    EXPECT_EQ(3.0f, sheet.GetFloats().at(FastPropertyName("_R")));
    EXPECT_TRUE(sheet.IsColorProperty(FastPropertyName("_Col")));
    EXPECT_FALSE(sheet.IsColorProperty(FastPropertyName("_Vec")));
    EXPECT_EQ(4.0f, sheet.GetVectors().at(FastPropertyName("_Vec")).w);
    PropertySheet* copy = s->CreatePropertySheet();
    EXPECT_EQ(2.0f, copy->GetFloats().at(FastPropertyName("_F")));
    ThreadSharedObjectRelease(copy);
    delete s;
    delete tree;
}

namespace
{
class ConstantBufferDevice : public GfxDeviceRecording
{
public:
    void SetConstantBufferInfo(int id, int size) override { sizes.push_back(std::make_pair(id, size)); }
    std::vector<std::pair<int, int>> sizes;
};
} // namespace

TEST_F(RuntimeShaderTest, ConstantBufferSizesRoundUp)
{
    ConstantBufferDevice local;
    SetGfxDevice(&local);
    {
        const std::string text = ShaderText(
            "CB", "SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { ConstBuffer \"A\" 20 Vector 0 [_X] "
                  "ConstBuffer \"B\" 32 BindCB \"A\" 3 BindCB \"A\" 5 \"!!GLES\" } } } }");
        ShaderErrors errors;
        ParserShader* tree = nullptr;
        RuntimeShader* s = CreateShaderFromText(text.data(), text.size(), nullptr, false, tree, errors, 4, nullptr);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(2u, local.sizes.size());
        EXPECT_EQ(std::make_pair(FastPropertyName("A").index, 32), local.sizes[0]);
        EXPECT_EQ(std::make_pair(FastPropertyName("B").index, 32), local.sizes[1]);
        const GpuProgramParameters& p = *PassOf(s).m_State.m_Programs[kShaderVertex]->GetSubProgramAt(0)->GetParameters(0);
        ASSERT_EQ(2u, p.GetConstantBuffers().size());
        EXPECT_EQ(5, p.GetConstantBuffers()[0].bindIndex) << "the last binding of the name";
        EXPECT_EQ(-1, p.GetConstantBuffers()[1].bindIndex);
        delete s;
        delete tree;
    }
    SetGfxDevice(&device);
}

TEST_F(RuntimeShaderTest, SubProgramsGroupByKeywordSet)
{
    ScopedGLESFactory factory;
    device.SetRenderer(kGfxRendererGLES30);
    // Group 1 (A): unusable then usable; group 2 (B): usable; group 1 again: usable.
    RuntimeShader* s = Build(ShaderText(
        "Groups", "SubShader { Pass { Program \"vp\" {\n"
                  "SubProgram \"gles3 \" { Keywords { \"KW_A\" } \"!!GLES3 refuse a1\" }\n"
                  "SubProgram \"gles3 \" { Keywords { \"KW_B\" } \"!!GLES3 b1\" }\n"
                  "SubProgram \"gles3 \" { Keywords { \"KW_A\" } \"!!GLES3 a2\" }\n"
                  "SubProgram \"gles3 \" { Keywords { \"KW_A\" } \"!!GLES3 a3\" }\n"
                  "} } }"));
    ASSERT_NE(s, nullptr);
    Program& p = *PassOf(s).m_State.m_Programs[kShaderVertex];
    ASSERT_EQ(3u, p.GetSubProgramCount());
    EXPECT_EQ("a2", p.GetSubProgramAt(0)->GetGpuProgram()->GetSource().substr(1));
    EXPECT_EQ("a3", p.GetSubProgramAt(1)->GetGpuProgram()->GetSource().substr(1));
    EXPECT_EQ("b1", p.GetSubProgramAt(2)->GetGpuProgram()->GetSource().substr(1));
    EXPECT_TRUE(p.GetKeywordMask(0).IsEnabled(ShaderKeywordMap::Create("KW_A")));
    EXPECT_TRUE(p.GetKeywordMask(2).IsEnabled(ShaderKeywordMap::Create("KW_B")));
    ShaderKeywordMap::Initialize();
}

TEST_F(RuntimeShaderTest, NativeShadowVariantsNeedTheCapability)
{
    ScopedGLESFactory factory;
    const std::string body = "SubShader { Pass { Program \"vp\" {\n"
                             "SubProgram \"gles \" { Keywords { \"SHADOWS_NATIVE\" } \"!!GLES native\" }\n"
                             "SubProgram \"gles \" { \"!!GLES plain\" }\n"
                             "} } }";
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool native;
        size_t variants;
    } cases[] = {{kGfxRendererGLES20, false, 1}, {kGfxRendererGLES20, true, 2}, {kGfxRendererNull, false, 2}};
    int n = 0;
    for (const Case& c : cases)
    {
        device.SetRenderer(c.renderer);
        GetGraphicsCaps().hasNativeShadowMap = c.native;
        RuntimeShader* s = Build(ShaderText("Native", body), "Native" + std::to_string(n++));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(c.variants, PassOf(s).m_State.m_Programs[kShaderVertex]->GetSubProgramCount()) << n;
    }
    ShaderKeywordMap::Initialize();
}

TEST_F(RuntimeShaderTest, ResolutionCyclesEndWithTheNotFoundLine)
{
    Add("A", ShaderText("A", "SubShader { Pass { Name \"PA\" } }", "Fallback \"B\""));
    Add("B", ShaderText("B", "SubShader { Pass { } }", "Fallback \"A\""));
    RuntimeShader* a = Get("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(1, ConsoleCount("Shader 'B': fallback shader 'A' not found\n"));
    EXPECT_EQ(2, a->GetSubShaderCount());
    EXPECT_EQ(1, Entry("A").parseCount);

    Add("X", ShaderText("X", "SubShader { Pass { } }", "Fallback \"Y\""));
    Add("Y", ShaderText("Y", "SubShader { Pass { } }", "Fallback \"Z\""));
    Add("Z", ShaderText("Z", "SubShader { UsePass \"X/P\" } SubShader { Pass { } }", "Fallback \"X\""));
    RuntimeShader* x = Get("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(1, ConsoleCount("Shader 'Z': fallback shader 'X' not found\n"));
    EXPECT_EQ(3, x->GetSubShaderCount()) << "X, then Y's own and Z's runnable one";
    EXPECT_EQ(1, Entry("X").parseCount);
}

// ---- Lifetime over the corpus ----

TEST_F(RuntimeShaderTest, EveryCorpusShaderBuildsAndIsDestroyed)
{
    ScopedGLESFactory factory;
    std::vector<std::string> files;
    if (DIR* dir = opendir(VOREL_TINTSCRIPT_CORPUS_DIR))
    {
        while (dirent* e = readdir(dir))
        {
            const std::string name = e->d_name;
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".shader") == 0)
                files.push_back(name);
        }
        closedir(dir);
    }
    ASSERT_FALSE(files.empty());
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasBlendMinMax = caps.hasBlendLogicOps = true;
    // Shaders whose UsePass references name shaders outside the corpus yield nothing here.
    int built[2] = {0, 0};
    for (GfxDeviceRenderer renderer : {kGfxRendererNull, kGfxRendererGLES20, kGfxRendererGLES30})
    {
        device.SetRenderer(renderer);
        for (const std::string& file : files)
        {
            std::ifstream in(std::string(VOREL_TINTSCRIPT_CORPUS_DIR) + "/" + file, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string text = ss.str();
            ShaderErrors errors;
            ParserShader* tree = nullptr;
            RuntimeShader* s = CreateShaderFromText(text.data(), text.size(), nullptr, false, tree, errors,
                                                    (int)renderer, nullptr);
            EXPECT_NE(tree, nullptr) << file;
            if (s)
            {
                ++built[renderer == kGfxRendererNull ? 0 : 1];
                PropertySheet sheet;
                for (int i = 0; i < s->GetSubShaderCount(); ++i)
                    for (Pass* p : s->GetSubShader(i).m_Passes)
                        p->Apply(0, &sheet, nullptr);
            }
            delete s;
            delete tree;
            EXPECT_EQ(0, Pass::GetLiveCount()) << file;
            EXPECT_EQ(0, Program::GetLiveCount()) << file;
            EXPECT_EQ(0, SubProgram::GetLiveCount()) << file;
        }
    }
    EXPECT_GE(built[0], (int)files.size() - 2) << "all but the two with foreign UsePass references";
    EXPECT_GT(built[1], 0);
    ReleaseGrabTextures();
    ShaderKeywordMap::Initialize();
}
