#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

using namespace Tintscript;

namespace
{
// ---- The text dump of a parse tree: every field, one per line ----

std::string Float(float v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string PropertyName(int32_t index)
{
    if (index == -1)
        return "-1";
    FastPropertyName n;
    n.index = index;
    return std::string("[") + n.GetName() + "]";
}

std::string Value(const ParserFloatValue& v)
{
    return "(" + Float(v.value) + ", " + PropertyName(v.property) + ")";
}

std::string Color(const ParserColorValue& c)
{
    return "{" + Value(c.r) + " " + Value(c.g) + " " + Value(c.b) + " " + Value(c.a) + " " + PropertyName(c.property) + "}";
}

std::string Face(const ParserStencilFace& f)
{
    return "pass " + Value(f.passOp) + " fail " + Value(f.failOp) + " zfail " + Value(f.zFailOp) + " comp " + Value(f.compare);
}

std::string Channels(const ParserChannelBindings& c)
{
    std::ostringstream out;
    out << std::hex << "targets 0x" << c.targetMask << " sources 0x" << c.sourceMask << std::dec;
    for (int t = 0; t < ParserChannelBindings::kTargetCount; ++t)
        if (c.source[t] != -1)
            out << " " << c.source[t] << "->" << t;
    return out.str();
}

std::string Tags(const ParserTagMap& tags)
{
    std::string out = "{";
    for (const auto& tag : tags)
        out += (out.size() > 1 ? " " : "") + GetShaderTagName(tag.first) + "=" + GetShaderTagName(tag.second);
    return out + "}";
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", v);
    return text;
}

void DumpState(std::ostream& out, const std::string& indent, const ParserRenderState& s)
{
    out << indent << "ZTest " << Value(s.m_ZTest) << " ZWrite " << Value(s.m_ZWrite) << " AlphaTest " << Value(s.m_AlphaTestFunc)
        << " " << Value(s.m_AlphaTestRef) << " Shininess " << Value(s.m_Shininess) << " Cull " << Value(s.m_Cull) << "\n";
    out << indent << "Offset " << Value(s.m_OffsetFactor) << " " << Value(s.m_OffsetUnits) << " Lighting " << s.m_Lighting
        << " AlphaToMask " << Value(s.m_AlphaToMask) << " SeparateSpecular " << s.m_SeparateSpecular << "\n";
    out << indent << "Blend " << Value(s.m_SrcBlend) << " " << Value(s.m_DstBlend) << " " << Value(s.m_SrcBlendAlpha) << " "
        << Value(s.m_DstBlendAlpha) << " BlendOp " << Value(s.m_BlendOp) << " " << Value(s.m_BlendOpAlpha) << " ColorMask "
        << Value(s.m_ColorMask) << "\n";
    out << indent << "Color " << Color(s.m_Color) << "\n";
    out << indent << "Material diffuse " << Color(s.m_Diffuse) << " ambient " << Color(s.m_Ambient) << " specular "
        << Color(s.m_Specular) << " emission " << Color(s.m_Emission) << "\n";
    out << indent << "Stencil " << Face(s.m_Stencil) << " front " << Face(s.m_StencilFront) << " back " << Face(s.m_StencilBack)
        << " read " << Value(s.m_StencilReadMask) << " write " << Value(s.m_StencilWriteMask) << " ref " << Value(s.m_StencilRef) << "\n";
    out << indent << "Fog start " << Value(s.m_FogStart) << " end " << Value(s.m_FogEnd) << " density " << Value(s.m_FogDensity)
        << " color " << Color(s.m_FogColor) << " mode " << s.m_FogMode << "\n";
    out << indent << "GpuProgramID " << s.m_GpuProgramID << " ColorMaterial " << s.m_ColorMaterial << " Channels "
        << Channels(s.m_Channels) << "\n";
}

void DumpSubProgram(std::ostream& out, const ParserSubProgram& sub)
{
    out << "        source \"" << sub.m_Source << "\" keywords " << Hex(sub.m_KeywordMask[0]) << " " << Hex(sub.m_KeywordMask[1])
        << " channels " << Channels(sub.m_Channels) << "\n";
    auto vectors = [&](const std::vector<ParserVectorParam>& list, const char* indent) {
        for (const ParserVectorParam& v : list)
            out << indent << "vector " << v.m_Name << " type " << v.m_Type << " index " << v.m_Index << " dim " << v.m_Dimension << "\n";
    };
    auto matrices = [&](const std::vector<ParserMatrixParam>& list, const char* indent) {
        for (const ParserMatrixParam& m : list)
            out << indent << "matrix " << m.m_Name << " index " << m.m_Index << " rows " << m.m_RowCount << "\n";
    };
    vectors(sub.m_VectorParams, "        ");
    matrices(sub.m_MatrixParams, "        ");
    for (const ParserTextureParam& t : sub.m_TextureParams)
        out << "        texture " << t.m_Name << " index " << t.m_Index << " sampler " << t.m_SamplerIndex << " dim " << t.m_Dimension << "\n";
    for (const ParserBufferParam& b : sub.m_BufferParams)
        out << "        buffer " << b.m_Name << " index " << b.m_Index << "\n";
    for (const ParserConstantBuffer& cb : sub.m_ConstantBuffers)
    {
        out << "        cbuffer " << cb.m_Name << " size " << cb.m_Size << "\n";
        vectors(cb.m_VectorParams, "          ");
        matrices(cb.m_MatrixParams, "          ");
    }
    for (const ParserConstantBufferBinding& b : sub.m_ConstantBufferBindings)
        out << "        bindcb " << b.m_Name << " index " << b.m_Index << "\n";
}

std::string Dump(const ParserShader& shader)
{
    std::ostringstream out;
    out << "shader \"" << shader.m_Name << "\" fallback \"" << shader.m_FallbackName << "\" off " << shader.m_FallbackOff
        << " editor \"" << shader.m_CustomEditorName << "\"\n";
    for (const auto& d : shader.m_Dependencies)
        out << "  dependency \"" << d.first << "\" = \"" << d.second << "\"\n";
    for (const ParserProperty& p : shader.m_Properties)
    {
        out << "  property " << p.m_Name << " \"" << p.m_Description << "\" type " << p.m_Type << " flags " << p.m_Flags << " default ("
            << Float(p.m_DefaultValue[0]) << ", " << Float(p.m_DefaultValue[1]) << ", " << Float(p.m_DefaultValue[2]) << ", "
            << Float(p.m_DefaultValue[3]) << ") tex (\"" << p.m_TexDefault.m_TextureName << "\" matrix \"" << p.m_TexDefault.m_MatrixName
            << "\" dim " << p.m_TexDefault.m_Dimension << " texgen " << p.m_TexDefault.m_TexGen << ") attributes [";
        for (size_t i = 0; i < p.m_Attributes.size(); ++i)
            out << (i ? " " : "") << p.m_Attributes[i];
        out << "]\n";
    }
    for (size_t s = 0; s < shader.m_SubShaders.size(); ++s)
    {
        const ParserSubShader& sub = *shader.m_SubShaders[s];
        out << "  subshader " << s << " lod " << sub.m_LOD << " tags " << Tags(sub.m_Tags) << "\n";
        for (size_t p = 0; p < sub.m_Passes.size(); ++p)
        {
            const ParserBasePass* base = sub.m_Passes[p];
            if (base->m_Type == ParserBasePass::kUsePass)
            {
                out << "    pass " << p << " use \"" << static_cast<const ParserUsePass*>(base)->m_Name << "\"\n";
                continue;
            }
            if (base->m_Type == ParserBasePass::kGrabPass)
            {
                const ParserGrabPass* grab = static_cast<const ParserGrabPass*>(base);
                out << "    pass " << p << " grab name \"" << grab->m_Name << "\" texture \"" << grab->m_TextureName << "\" tags "
                    << Tags(grab->m_Tags) << "\n";
                continue;
            }
            const ParserPass& pass = *static_cast<const ParserPass*>(base);
            out << "    pass " << p << " name \"" << pass.m_Name << "\" lod " << pass.m_LOD << " tags " << Tags(pass.m_Tags) << "\n";
            DumpState(out, "      ", pass.m_State);
            for (const ParserTextureStage& st : pass.m_TextureStages)
                out << "      stage " << PropertyName(st.m_TextureName) << " matrix " << PropertyName(st.m_MatrixName) << " color "
                    << Hex(st.m_ColorCombiner) << " alpha " << Hex(st.m_AlphaCombiner) << " constant " << Color(st.m_ConstantColor)
                    << " has " << st.m_HasConstantColor << "\n";
            static const char* const kKinds[] = {"", "vp", "fp", "gp", "hp", "dp"};
            for (int k = 0; k < ParserPass::kProgramSlots; ++k)
            {
                if (!pass.m_Programs[k])
                    continue;
                out << "      program " << kKinds[k] << "\n";
                for (const ParserSubProgram* subProgram : *pass.m_Programs[k])
                {
                    out << "        subprogram\n";
                    DumpSubProgram(out, *subProgram);
                }
            }
        }
    }
    return out.str();
}

std::string DescribeErrors(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderError& e : errors.GetErrors())
        out += std::string(e.warning ? "W" : "E") + std::to_string(e.line) + ":" + e.message + ";";
    return out;
}

struct ParseResult
{
    std::unique_ptr<ParserShader> shader;
    std::string errors;
    std::string dump;
};

ParseResult Parse(const std::string& text, int apiType = 11)
{
    ShaderErrors errors;
    ParseResult result;
    result.shader.reset(ParseShader(text.data(), text.size(), apiType, errors));
    result.errors = DescribeErrors(errors);
    if (result.shader)
        result.dump = Dump(*result.shader);
    EXPECT_EQ(GetParserStateStackDepth(), 0u);
    EXPECT_EQ(GetLastParseUnreleasedTokenBytes(), 0u) << "a token string was not released";
    return result;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TintscriptParser : public ::testing::Test
{
protected:
    void SetUp() override { InitShaderRuntime(); }
};

// ---- Goldens: one full dump, then the edge cases as expected dump lines ----

TEST_F(TintscriptParser, FullDumpMatchesGolden)
{
    const std::string dir = std::string(VOREL_TINTSCRIPT_PARSER_DIR);
    for (const char* name : {"Everything", "Inheritance"})
    {
        const ParseResult r = Parse(ReadFile(dir + "/" + name + ".shader"));
        ASSERT_TRUE(r.shader) << name << ": " << r.errors;
        EXPECT_EQ(r.errors, "") << name;
        const std::string golden = ReadFile(dir + "/" + name + ".golden");
        EXPECT_EQ(r.dump, golden) << name << ": the dump differs from its golden file";
    }
}

struct DumpCase
{
    const char* name;
    std::string text;
    int apiType;
    std::vector<std::string> lines; // each must occur in the dump
    std::vector<std::string> absent;
};

std::string InPass(const std::string& body)
{
    return "Shader \"T\" { SubShader { Pass { " + body + " } } }";
}

std::string Program(const std::string& subPrograms)
{
    return InPass("Program \"vp\" { " + subPrograms + " }");
}

TEST_F(TintscriptParser, EdgeCaseDumps)
{
    const std::vector<DumpCase> cases = {
        {"default pass", "Shader \"A\" { SubShader { Pass { } } }", 11,
         {"shader \"A\" fallback \"\" off 0 editor \"\"\n  subshader 0 lod 0 tags {}\n    pass 0 name \"\" lod 0 tags {}\n"
          "      ZTest (4, -1) ZWrite (1, -1) AlphaTest (0, -1) (0, -1) Shininess (0, -1) Cull (2, -1)\n",
          "Blend (1, -1) (0, -1) (1, -1) (0, -1) BlendOp (0, -1) (0, -1) ColorMask (15, -1)",
          "Fog start (0, [vorel_FogStart]) end (0, [vorel_FogEnd]) density (0, [vorel_FogDensity]) color {(0, -1) (0, -1) (0, -1) (0, -1) [vorel_FogColor]} mode -1",
          "Stencil pass (0, -1) fail (0, -1) zfail (0, -1) comp (8, -1) front",
          "read (255, -1) write (255, -1) ref (0, -1)", "GpuProgramID -1 ColorMaterial 0 Channels targets 0x0 sources 0x0"},
         {}},
        {"no subshaders", "Shader \"A\" { }", 11, {"shader \"A\""}, {"subshader"}},
        {"state inherited between passes", "Shader \"A\" { SubShader { ZWrite Off Pass { } Cull Front Pass { } } }", 11,
         {"pass 0 name \"\" lod 0 tags {}\n      ZTest (4, -1) ZWrite (0, -1) AlphaTest (0, -1) (0, -1) Shininess (0, -1) Cull (2, -1)",
          "pass 1 name \"\" lod 0 tags {}\n      ZTest (4, -1) ZWrite (0, -1) AlphaTest (0, -1) (0, -1) Shininess (0, -1) Cull (1, -1)"},
         {}},
        {"outer tags win", "Shader \"A\" { SubShader { Tags { \"Queue\"=\"Geometry\" } Pass { Tags { \"Queue\"=\"Overlay\" \"Extra\"=\"X\" } } } }", 11,
         {"subshader 0 lod 0 tags {Queue=Geometry}", "tags {Queue=Geometry Extra=X}"}, {"Overlay"}},
        {"tags ignore case, first spelling kept", "Shader \"A\" { SubShader { Tags { queue=overlay QUEUE=Geometry } Pass { } } }", 11,
         {"subshader 0 lod 0 tags {Queue=Geometry}"}, {}},
        {"category and LOD scope", "Shader \"A\" { Category { LOD 300 Cull Off SubShader { Pass { } } } SubShader { Pass { } } }", 11,
         {"subshader 0 lod 300", "subshader 1 lod 0", "lod 300 tags {}\n      ZTest (4, -1) ZWrite (1, -1) AlphaTest (0, -1) (0, -1) Shininess (0, -1) Cull (0, -1)"},
         {}},
        {"blend pair sets both", InPass("Blend SrcAlpha OneMinusSrcAlpha"), 11, {"Blend (5, -1) (10, -1) (5, -1) (10, -1)"}, {}},
        {"blend off", "Shader \"A\" { SubShader { Blend One One, Zero One Pass { Blend Off } } }", 11,
         {"Blend (1, -1) (0, -1) (1, -1) (0, -1)"}, {}},
        {"blend four and blendop", InPass("Blend [_Src] One, DstColor Zero BlendOp Max, Sub"), 11,
         {"Blend (0, [_Src]) (1, -1) (2, -1) (0, -1) BlendOp (4, -1) (1, -1)"}, {}},
        {"ztest on and alpha test reference", InPass("ZTest Greater ZTest On AlphaTest Greater [_Cutoff]"), 11,
         {"ZTest (4, -1) ZWrite (1, -1) AlphaTest (5, -1) (0, [_Cutoff])"}, {}},
        {"ztest off, alphatest on", InPass("ZTest Off AlphaTest On 0.5"), 11, {"ZTest (0, -1) ZWrite (1, -1) AlphaTest (4, -1) (0.5, -1)"}, {}},
        {"colour by property and with three components", InPass("Color [_Tint] Material { Diffuse (1, 0.5, 0) }"), 11,
         {"Color {(0, -1) (0, -1) (0, -1) (0, -1) [_Tint]}", "Material diffuse {(1, -1) (0.5, -1) (0, -1) (1, -1) -1}"}, {}},
        {"fog and stencil blocks", InPass("Fog { Mode Global Density [_D] Range 1, 50 Color (1,1,1,1) } Stencil { Ref [_R] CompBack Less PassFront IncrWrap ZFailBack Zero }"), 11,
         {"Fog start (1, -1) end (50, -1) density (0, [_D]) color {(1, -1) (1, -1) (1, -1) (1, -1) -1} mode -1",
          "back pass (0, -1) fail (0, -1) zfail (1, -1) comp (2, -1)", "front pass (6, -1) fail", "ref (0, [_R])"}, {}},
        {"switches, masks and names", InPass("Name \"base\" ZWrite [_ZW] AlphaToMask On ColorMask RA Lighting On Offset [_F], -2 GpuProgramID 7 ColorMaterial Emission Cull [_C]"), 11,
         {"pass 0 name \"BASE\"", "ZWrite (0, [_ZW])", "Cull (0, [_C])", "Offset (0, [_F]) (-2, -1) Lighting 1 AlphaToMask (1, -1)", "ColorMask (9, -1)",
          "GpuProgramID 7 ColorMaterial 1"}, {}},
        {"float property with a vector default becomes a vector",
         "Shader \"A\" { Properties { _X (\"x\", Float) = (1,2,3,4) _Y (\"y\", Vector) = (1,2,3) [Header] [hideininspector] [PerRendererData] _Z (\"z\", Range(-1, 2.5)) = 0.25 } }", 11,
         {"property _X \"x\" type 1 flags 0 default (1, 2, 3, 4)", "property _Y \"y\" type 1 flags 0 default (1, 2, 3, 1)",
          "property _Z \"z\" type 3 flags 3 default (0.25, -1, 2.5, 0) tex (\"\" matrix \"\" dim 5 texgen 0) attributes [Header]"}, {}},
        {"texture properties", "Shader \"A\" { Properties { _A (\"a\", 2D) = \"white\" _B (\"b\", Cube) = \"\" { TexGen CubeNormal 2D Matrix [_M] LightmapMode } } }", 11,
         {"property _A \"a\" type 4 flags 0 default (0, 0, 0, 0) tex (\"white\" matrix \"\" dim 2 texgen 0)",
          "property _B \"b\" type 4 flags 0 default (0, 0, 0, 0) tex (\"\" matrix \"_M\" dim 4 texgen 5)"}, {}},
        {"combiner words", InPass("SetTexture [_A] { combine texture * primary double } SetTexture [_B] { combine previous + texture } "
                                  "SetTexture [_C] { combine texture lerp(constant) previous } SetTexture [_D] { combine one-texture, texture alpha * previous + - constant quad Matrix [_TM] ConstantColor (1,0,0,1) } SetTexture [_E]"), 11,
         {"stage [_A] matrix -1 color 0x02010103 alpha 0x02010103", "stage [_B] matrix -1 color 0x01000201",
          "stage [_C] matrix -1 color 0x01018200", "stage [_D] matrix [_TM] color 0x01090000 alpha 0x0405c006 constant {(1, -1) (0, -1) (0, -1) (1, -1) -1} has 1",
          "stage [_E] matrix -1 color 0x01010000 alpha 0x01050004 constant {(0, -1) (0, -1) (0, -1) (0, -1) -1} has 0"}, {}},
        {"byte-order mark", "\xEF\xBB\xBFShader \"Marked\" { }", 11, {"shader \"Marked\""}, {}},
        {"fallbacks and the rest", "Shader \"A\" { Fallback \"X\", 2 Dependency \"Base\" = \"B/C\" CustomEditor \"Ed\" }", 11,
         {"shader \"A\" fallback \"X\" off 0 editor \"Ed\"", "dependency \"Base\" = \"B/C\""}, {}},
        {"fallback off", "Shader \"A\" { Fallback Off }", 11, {"fallback \"\" off 1"}, {}},
        {"use and grab passes", "Shader \"A\" { SubShader { UsePass \"S/P\" GrabPass { Name \"grab\" \"_Tex\" Tags { \"Q\" = \"A\" } Tags { \"Q\" = \"B\" } } } }", 11,
         {"pass 0 use \"S/P\"", "pass 1 grab name \"GRAB\" texture \"_Tex\" tags {Q=A}"}, {}},
        {"bind channels", InPass("BindChannels { Bind \"Vertex\", vertex Bind \"normal\", normal Bind \"texcoord1\", texcoord2 Bind \"tangent\", attr3 Bind \"color\", attr15 }"), 11,
         {"Channels targets 0x1001008a sources 0x37 0->1 1->3 4->7 5->16 2->28"}, {}},
        {"gles kept on 8", Program("SubProgram \"gles \" { \"A\" } SubProgram \"glesdesktop \" { \"B\" } SubProgram \"opengl \" { \"C\" }"), 8,
         {"source \"A\""}, {"source \"B\"", "source \"C\""}},
        {"gles dropped on 10", Program("SubProgram \"gles \" { \"A\" } SubProgram \"glesdesktop \" { \"B\" }"), 10, {"source \"B\""}, {"source \"A\""}},
        {"every name kept on 11", Program("SubProgram \"gles \" { \"A\" } SubProgram \"glesdesktop \" { \"B\" } SubProgram \"opengl\" { \"C\" } SubProgram { \"D\" }"), 11,
         {"source \"A\"", "source \"B\"", "source \"C\"", "source \"D\""}, {}},
        {"sub-program items",
         Program("SubProgram \"gles3\" { Keywords { \"K_ONE\" } Keywords { \"K_TWO\" } Bind \"normal\" color Bind \"vertex\" texcoord0 "
                 "Float 0 [_F] Vector 1 [_V] Vector 2 [_V3] 3 ScalarInt 3 [_I] VectorInt 4 [_I2] 2 ScalarBool 5 [_B] VectorBool 6 [_B4] 4 "
                 "Matrix 0 [_M] Matrix 4 [_M3] 3 SetTexture 0 [_T] 2D 3 SetTexture 5 [_U] Cube SetTexture [_W] 3D SetBuffer 2 [_Buf] "
                 "ConstBuffer \"CB\" 256 Vector 0 [_InCB] Matrix 16 [_MInCB] SetTexture [_AfterCB] 2D BindCB \"CB\" 1 \"text\" \"later\" }"), 11,
         {"source \"later\" keywords", "channels targets 0x24 sources 0x3 1->2 0->5",
          "        vector _F type 0 index 0 dim 1\n        vector _V type 0 index 1 dim 4\n        vector _V3 type 0 index 2 dim 3\n"
          "        vector _I type 1 index 3 dim 1\n        vector _I2 type 1 index 4 dim 2\n        vector _B type 2 index 5 dim 1\n"
          "        vector _B4 type 2 index 6 dim 4\n        matrix _M index 0 rows 4\n        matrix _M3 index 4 rows 3\n"
          "        texture _T index 0 sampler 3 dim 2\n        texture _U index 5 sampler 5 dim 4\n        texture _W index 2 sampler 2 dim 3\n"
          "        texture _AfterCB index 3 sampler 3 dim 2\n        buffer _Buf index 2\n        cbuffer CB size 256\n"
          "          vector _InCB type 0 index 0 dim 4\n          matrix _MInCB index 16 rows 4\n        bindcb CB index 1\n"},
         {}},
        {"numbers used as integers saturate", InPass("LOD 99999999999999 GpuProgramID -99999999999999"), 11,
         {"lod 2147483647", "GpuProgramID -2147483648"}, {}},
    };
    for (const DumpCase& c : cases)
    {
        const ParseResult r = Parse(c.text, c.apiType);
        ASSERT_TRUE(r.shader) << c.name << ": " << r.errors;
        EXPECT_EQ(r.errors, "") << c.name;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.dump.find(line), std::string::npos) << c.name << ": missing\n" << line << "\nin\n" << r.dump;
        for (const std::string& line : c.absent)
            EXPECT_EQ(r.dump.find(line), std::string::npos) << c.name << ": unexpected " << line;
    }
}

TEST_F(TintscriptParser, SubProgramKeywordBitsAndSecondListWins)
{
    ShaderKeywordMap::Initialize(); // only the built-in keywords, whatever ran before
    const ParseResult r = Parse(Program("SubProgram { Keywords { \"KW_A\" \"KW_B\" } Keywords { \"KW_C\" } }"));
    ASSERT_TRUE(r.shader);
    const ParserPass& pass = *static_cast<const ParserPass*>(r.shader->m_SubShaders[0]->m_Passes[0]);
    const ParserSubProgram& sub = *(*pass.m_Programs[1])[0];
    const int c = ShaderKeywordMap::Create("KW_C");
    uint32_t expected[2] = {0, 0};
    expected[c >> 5] |= 1u << (c & 31);
    EXPECT_EQ(sub.m_KeywordMask[0], expected[0]);
    EXPECT_EQ(sub.m_KeywordMask[1], expected[1]);

    // Once the map holds 64 keywords a new name selects nothing.
    for (int i = 0; ShaderKeywordMap::Count() < ShaderKeywordMap::kMaxKeywords; ++i)
        ShaderKeywordMap::Create("KW_FILL_" + std::to_string(i));
    const ParseResult full = Parse(Program("SubProgram { Keywords { \"KW_BEYOND\" } }"));
    ASSERT_TRUE(full.shader);
    const ParserPass& fullPass = *static_cast<const ParserPass*>(full.shader->m_SubShaders[0]->m_Passes[0]);
    EXPECT_EQ((*fullPass.m_Programs[1])[0]->m_KeywordMask[0], 0u);
    EXPECT_EQ((*fullPass.m_Programs[1])[0]->m_KeywordMask[1], 0u);
    ShaderKeywordMap::Initialize();
}

TEST_F(TintscriptParser, TagRegistryAndApiFilter)
{
    const int32_t id = GetShaderTagID("QueueTagProbe");
    EXPECT_EQ(GetShaderTagID("QUEUETAGPROBE"), id);
    EXPECT_EQ(GetShaderTagID("queuetagprobe"), id);
    EXPECT_EQ(GetShaderTagName(id), "QueueTagProbe");
    EXPECT_EQ(GetShaderTagName(999999), "<unknown tag>");
    EXPECT_EQ(GetShaderTagID("AnotherTagProbe"), id + 1);

    struct ApiCase { int api; const char* name; bool other; };
    const ApiCase cases[] = {{8, "gles ", false}, {8, "glesdesktop ", true}, {8, "gles3", true}, {10, "gles ", true},
                             {10, "glesdesktop ", false}, {0, "opengl ", false}, {0, "gles ", true}, {11, "d3d9", false},
                             {4, "anything", false}, {8, nullptr, false}};
    for (const ApiCase& c : cases)
        EXPECT_EQ(IsSubProgramForOtherAPI(c.api, c.name), c.other) << c.api << " " << (c.name ? c.name : "null");
}

TEST_F(TintscriptParser, ChannelBindingRules)
{
    struct BindCase { int source, target; bool valid; };
    const BindCase cases[] = {{1, 3, true}, {2, 2, true}, {4, 6, true}, {3, 12, true}, {5, 4, true}, {0, 1, true},
                              {1, 2, false}, {0, 3, false}, {3, 1, false}, {5, 13, true}, {-1, 28, true}, {-1, 0, true},
                              {2, 0, true}, {-1, 1, false}, {5, 3, false}};
    for (const BindCase& c : cases)
    {
        ShaderErrors errors;
        ParserChannelBindings bindings;
        bindings.Bind(c.source, c.target, true, errors);
        EXPECT_EQ(errors.IsEmpty(), c.valid) << c.source << " to " << c.target;
        if (!c.valid)
        {
            EXPECT_EQ(DescribeErrors(errors), "E0:Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.target) + ");");
            EXPECT_EQ(bindings.targetMask, 0u);
            EXPECT_EQ(bindings.sourceMask, 0u);
        }
        else
        {
            EXPECT_EQ(bindings.targetMask, c.target ? 1u << c.target : 0u);
            EXPECT_EQ(bindings.sourceMask, c.source >= 0 ? 1u << c.source : 0u);
        }
    }
    // Merge copies only the bindings the other record sets.
    ShaderErrors errors;
    ParserChannelBindings a, b;
    a.Bind(0, 1, true, errors);
    b.Bind(1, 3, true, errors);
    b.Bind(2, 0, true, errors);
    a.Merge(b);
    EXPECT_EQ(a.source[1], 0);
    EXPECT_EQ(a.source[3], 1);
    EXPECT_EQ(a.targetMask, (1u << 1) | (1u << 3));
    EXPECT_EQ(a.sourceMask, 0x3u);
}

// ---- Error table ----

struct ErrorCase
{
    const char* name;
    std::string text;
    std::string errors;
    bool treeNull;
};

std::string Nested(int depth)
{
    std::string text = "Shader \"Deep\" { ";
    for (int i = 0; i < depth; ++i)
        text += "Category { ";
    for (int i = 0; i < depth; ++i)
        text += "} ";
    return text + "}";
}

TEST_F(TintscriptParser, ErrorTable)
{
    const std::string syntax = "Parse error: syntax error";
    const std::vector<ErrorCase> cases = {
        {"pass outside a subshader", "Shader \"A\" { Pass { } }", "E1:" + syntax + ";", true},
        {"subshader without a pass", "Shader \"A\" {\nSubShader { } }", "E2:" + syntax + ";", true},
        {"subshader ending with state", "Shader \"A\" { SubShader { Pass { }\nCull Off\n} }", "E3:" + syntax + ";", true},
        {"state after a texture stage", "Shader \"A\" { SubShader { Pass { SetTexture [_A] Cull Off } } }", "E1:" + syntax + ";", true},
        {"properties after a subshader", "Shader \"A\" { SubShader { Pass { } } Properties { } }", "E1:" + syntax + ";", true},
        {"text after the shader", "Shader \"A\" { }\nShader \"B\" { }", "E2:" + syntax + ";", true},
        {"empty text", "", "E1:" + syntax + ";", true},
        {"only a byte-order mark", "\xEF\xBB\xBF", "E1:" + syntax + ";", true},
        {"duplicate program", InPass("Program \"vp\" { }\nProgram \"vp\" { SubProgram { \"x\" } }"),
         "E2:Shader program of type 'vp' already exists;", false},
        {"unknown program kind", InPass("\nProgram \"xp\" { }"), "E2:Shader program had errors;", false},
        {"refused channel binding", InPass("BindChannels {\nBind \"normal\", color }"), "E0:Invalid channel binding (1 to 2);", false},
        {"unknown channel name", InPass("BindChannels { Bind \"bogus\", normal }"), "E0:Invalid channel binding (-1 to 3);", false},
        {"3000 nested categories", Nested(3000), "E1:Parse error: memory exhausted;", true},
        {"deep but within the stack", Nested(500), "", false},
        {"unterminated string", "Shader \"A\" { SubShader { Pass { Name \"open\n} } }", "E1:" + syntax + ";", true},
        {"warning not terminated", "Shader \"A\" {\n#warning", "E2:Parse error: #warning not terminated;E2:" + syntax + ";", true},
        {"warning without text", "Shader \"A\" { #warning   \n }", "E1:Parse error: #warning not terminated;E1:" + syntax + ";", true},
        {"error not terminated", "Shader \"A\" { #error stop", "E1:Parse error: #error not terminated;E1:" + syntax + ";", true},
        {"warning and error lines", "Shader \"A\" {\n#warning  careful here\n#error stop now\n}", "E2:stop now;W2:careful here;", false},
        {"comment not closed", "Shader \"A\" { }\n/* open /* nested */", "E2:Parse error: Block comment not closed (EOF in comment);", false},
        {"comment not closed inside", "Shader \"A\" {\n/* open", "E2:Parse error: Block comment not closed (EOF in comment);E2:" + syntax + ";", true},
        {"high byte after the shader", "Shader \"A\" { }\n\xC3 more", "E2:" + syntax + ";", true},
        {"high byte inside a block", "Shader \"A\" { SubShader { \xFF Pass { } } }", "E1:" + syntax + ";", true},
        {"NUL inside a block", std::string("Shader \"A\" {\n", 13) + std::string(1, '\0') + " }", "E2:" + syntax + ";", true},
        {"NUL after the shader", std::string("Shader \"A\" { }", 14) + std::string(1, '\0'), "E1:" + syntax + ";", true},
        {"high byte in a string is text", "Shader \"A\xC3\xA9\" { }", "", false},
        {"line directive", "Shader \"A\" {\n#line 40\n Pass }", "E40:" + syntax + ";", true},
        {"line directive saturates", "Shader \"A\" {\n#line 99999999999999999999\n\n\n Pass }", "E999999999:" + syntax + ";", true},
        {"index out of range", Program("SubProgram { Vector 65536 [_V] Vector 65535 [_W]\nFloat -1 [_F] }"), "E1:Shader program had errors;E2:Shader program had errors;", false},
        {"dimension out of range", Program("SubProgram { Vector 0 [_V] 5\nVectorInt 0 [_I] 0\nMatrix 0 [_M] 9 }"),
         "E1:Shader program had errors;E2:Shader program had errors;E3:Shader program had errors;", false},
        {"sampler out of range", Program("SubProgram { SetTexture 0 [_T] 2D 70000 SetTexture 99999999999999 [_U] 2D }"), "E1:Shader program had errors;", false},
        {"constant buffer size out of range", Program("SubProgram { ConstBuffer \"A\" 65537\nConstBuffer \"B\" -4\nConstBuffer \"C\" 65536 BindCB \"C\" 70000 SetBuffer -2 [_B] }"),
         "E1:Shader program had errors;E2:Shader program had errors;E3:Shader program had errors;", false},
    };
    for (const ErrorCase& c : cases)
    {
        const ParseResult r = Parse(c.text);
        EXPECT_EQ(r.errors, c.errors) << c.name;
        EXPECT_EQ(r.shader == nullptr, c.treeNull) << c.name;
    }
}

TEST_F(TintscriptParser, RefusedItemsAreDroppedAndTheRestKept)
{
    const ParseResult r = Parse(Program("SubProgram { Vector 0 [_Bad] 7 Vector 1 [_Good] ConstBuffer \"Huge\" 1000000000 Matrix 2 [_M] }"));
    ASSERT_TRUE(r.shader);
    EXPECT_EQ(r.dump.find("_Bad"), std::string::npos);
    EXPECT_EQ(r.dump.find("Huge"), std::string::npos);
    EXPECT_NE(r.dump.find("vector _Good type 0 index 1 dim 4"), std::string::npos);
    EXPECT_NE(r.dump.find("        matrix _M index 2 rows 4"), std::string::npos) << "no constant buffer: the global list";
}

TEST_F(TintscriptParser, AbortedNestedParseLeavesAnEmptyStateStack)
{
    ShaderErrors errors;
    const std::string broken = "Shader \"Broken\" { Category { Cull Off SubShader { ZWrite Off Pass { Fog { Mode Linear Program \"vp\" { SubProgram { \"x\" ";
    EXPECT_EQ(ParseShader(broken.data(), broken.size(), 11, errors), nullptr);
    EXPECT_EQ(GetParserStateStackDepth(), 0u);
    EXPECT_EQ(g_CurrentShaderName, "Broken");
    // The next parse starts from the default state, not from the abandoned scopes.
    const ParseResult r = Parse("Shader \"Next\" { SubShader { Pass { } } }");
    ASSERT_TRUE(r.shader) << r.errors;
    EXPECT_NE(r.dump.find("ZTest (4, -1) ZWrite (1, -1) AlphaTest (0, -1) (0, -1) Shininess (0, -1) Cull (2, -1)"), std::string::npos);
    EXPECT_NE(r.dump.find("mode -1"), std::string::npos);
    EXPECT_EQ(r.dump.find("program"), std::string::npos) << "the aborted pass's program slot leaked into the next parse";
    EXPECT_EQ(g_CurrentShaderName, "Next");
}

TEST_F(TintscriptParser, ProgramOutsideAPassIsClearedByTheNextPass)
{
    const ParseResult r = Parse("Shader \"A\" { SubShader { Program \"vp\" { SubProgram { \"outer\" } } Pass { } } }");
    ASSERT_TRUE(r.shader) << r.errors;
    EXPECT_EQ(r.dump.find("outer"), std::string::npos);
}

TEST_F(TintscriptParser, DefaultStateAndRuntimeStartUp)
{
    ParserShaderState state;
    EXPECT_EQ(state.m_ZTest.property, -1);
    EXPECT_EQ(state.m_Color.property, -1);
    state.SetDefaults();
    EXPECT_EQ(state.m_FogMode, -1);
    EXPECT_EQ(state.m_FogColor.property, FastPropertyName("vorel_FogColor").index);
    EXPECT_EQ(state.m_GpuProgramID, -1);
    EXPECT_NE(GetGlobalProperties(), nullptr);
    PropertySheet* sheet = GetGlobalProperties();
    InitShaderRuntime();
    EXPECT_EQ(GetGlobalProperties(), sheet) << "a second start-up must not remake the sheet";
    EXPECT_EQ(g_GlobalMaximumLOD, 2147483647);
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(GetDefaultTexEnv(d).m_PropertyDimension, d);
}

// Run in a child process: the clean-up drops every interned name, which the rest of this process's
// tests still hold.
TEST_F(TintscriptParser, NameTableCleanupRestartsTagIDs)
{
    EXPECT_EXIT(
        {
            GetShaderTagID("CleanupProbeTag");
            CleanupShaderNameTables();
            bool ok = GetShaderTagID("FirstAfterCleanup") == 0 && GetShaderTagName(1) == "<unknown tag>" &&
                      ShaderKeywordMap::Count() == 0;
            // The tables come back on use: a parse after the clean-up still works.
            const std::string text = "Shader \"A\" { SubShader { Tags { \"Queue\" = \"Geometry\" } Pass { } } }";
            ShaderErrors errors;
            std::unique_ptr<ParserShader> shader(ParseShader(text.data(), text.size(), 11, errors));
            ok = ok && shader && Dump(*shader).find("tags {Queue=Geometry}") != std::string::npos &&
                 Dump(*shader).find("[vorel_FogColor]") != std::string::npos;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Every shader of the repository parses ----

void CollectShaders(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
    {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name[0] == '.' || name.compare(0, 5, "build") == 0)
            continue;
        const std::string path = dir + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            CollectShaders(path, out);
        else if (name.size() > 7 && name.compare(name.size() - 7, 7, ".shader") == 0)
            out.push_back(path);
    }
    closedir(d);
}

TEST_F(TintscriptParser, EveryShaderOfTheRepositoryParses)
{
    std::vector<std::string> files;
    CollectShaders(VOREL_SOURCE_ROOT, files);
    ASSERT_GE(files.size(), 4u);
    bool foundCorpus = false;
    for (const std::string& file : files)
    {
        foundCorpus |= file.find("Tests/Corpus/") != std::string::npos;
        const std::string text = ReadFile(file);
        for (int api : {8, 11, 4})
        {
            ShaderErrors errors;
            std::unique_ptr<ParserShader> shader(ParseShader(text.data(), text.size(), api, errors));
            EXPECT_TRUE(shader) << file << " under API type " << api << ": " << DescribeErrors(errors);
            EXPECT_FALSE(errors.HasErrors()) << file << " under API type " << api << ": " << DescribeErrors(errors);
        }
    }
    EXPECT_TRUE(foundCorpus);
}
} // namespace
