#include "Runtime/Shaders/Tintscript/TintscriptScanner.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace Tintscript;

namespace
{
bool HasIntegerValue(int kind)
{
    switch (kind)
    {
        case CULL_MODE: case BLEND_FACTOR: case BLEND_OPERATION: case TEXTURE_DIMENSION:
        case COMBINER_SOURCE: case TEXGEN_MODE: case CHANNEL: case COMPARE_FUNC:
        case COLOR_MASK_VALUE: case COLOR_MATERIAL_MODE: case FOG_MODE: case STENCIL_OP:
            return true;
        default:
            return false;
    }
}

std::string DescribeScanErrors(const ShaderErrors& errors)
{
    std::ostringstream out;
    for (const ShaderError& e : errors.GetErrors())
        out << (e.warning ? "W" : "E") << e.line << ":" << e.message << ";";
    return out.str();
}

// Scans the whole text: "KIND[:value]" per token, space-separated, then "|line N|context N".
struct ScanResult
{
    std::string tokens;
    std::string errors;
    int line;
    int context;
};

ScanResult Scan(const std::string& text, int startContext = ScanMain, size_t maxTokens = 1u << 20)
{
    ShaderErrors errors;
    StackAllocator strings(64 * 1024, "ALLOC_TEMP_STRINGS");
    Scanner scanner(errors, strings);
    ScanResult result;
    EXPECT_TRUE(scanner.Begin(text.data(), text.size()));
    scanner.SetContext(startContext);
    std::ostringstream out;
    for (size_t i = 0; i < maxTokens; ++i)
    {
        TokenValue value;
        const int kind = scanner.Next(value);
        if (kind == kTokenEnd)
            break;
        if (i)
            out << ' ';
        out << GetTokenName(kind);
        if (TokenHasText(kind))
        {
            out << ':' << value.text;
            scanner.FreeText(value.text);
        }
        else if (kind == NUMBER)
            out << ':' << value.number;
        else if (HasIntegerValue(kind))
            out << ':' << value.integer;
    }
    result.tokens = out.str();
    result.errors = DescribeScanErrors(errors);
    result.line = scanner.GetLine();
    result.context = scanner.GetContext();
    EXPECT_EQ(strings.GetAllocatedBytes(), 0u) << "a token string was not handed out";
    return result;
}

struct ScanCase
{
    const char* name;
    std::string text;
    int context;
    const char* tokens;
    int line;
    int endContext;
    const char* errors;
};

class TintscriptScanTable : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(TintscriptScanTable, Tokens)
{
    const ScanCase& c = GetParam();
    const ScanResult r = Scan(c.text, c.context);
    EXPECT_EQ(r.tokens, c.tokens);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.context, c.endContext);
    EXPECT_EQ(r.errors, c.errors);
}

const ScanCase kScanCases[] = {
    {"KeywordCase", "SubShader SUBSHADER subshader SubShaderX", ScanMain,
     "SUBSHADER SUBSHADER SUBSHADER IDENTIFIER:SubShaderX", 1, ScanMain, ""},
    {"WholeWordsOnly", "shaderx passes #lines #line_", ScanMain,
     "IDENTIFIER:shaderx IDENTIFIER:passes IDENTIFIER:#lines IDENTIFIER:#line_", 1, ScanMain, ""},
    {"ColorMaskRgb", "ColorMask RGB", ScanMain, "COLORMASK COLOR_MASK_VALUE:14", 1, ScanMain, ""},
    {"ColorMaskA", "ColorMask A", ScanMain, "COLORMASK COLOR_MASK_VALUE:1", 1, ScanMain, ""},
    {"ColorMaskZero", "ColorMask 0", ScanMain, "COLORMASK COLOR_MASK_VALUE:0", 1, ScanMain, ""},
    {"ColorMaskLongerIdentifier", "ColorMask RGBAx", ScanMain, "COLORMASK IDENTIFIER:RGBAx", 1, ScanColorMask, ""},
    {"ColorMaskKeywordsStay", "colormask back range on [_M] a", ScanMain,
     "COLORMASK CULL_MODE:2 RANGE ON BRACKETED:_M COLOR_MASK_VALUE:1", 1, ScanMain, ""},
    {"ZTestOnStaysInCompare", "ZTest On SetTexture", ScanMain, "ZTEST ON IDENTIFIER:SetTexture", 1, ScanCompare, ""},
    {"ZTestCompare", "ZTest LEqual SetTexture", ScanMain, "ZTEST COMPARE_FUNC:4 SETTEXTURE", 1, ScanTextureStage, ""},
    {"AlphaTestBracketed", "AlphaTest Greater [_Cutoff]", ScanMain,
     "ALPHATEST COMPARE_FUNC:5 BRACKETED:_Cutoff", 1, ScanMain, ""},
    {"StageAfterPropertyDimension", "_MainTex (\"Base\", 2D) = \"white\"\n_Color (\"Main Color\", Color) = (1,1,1,1)",
     ScanMain,
     "IDENTIFIER:_MainTex '(' STRING:Base ',' TEXTURE_DIMENSION:2 ')' '=' STRING:white "
     "IDENTIFIER:_Color '(' STRING:Main Color ',' IDENTIFIER:Color ')' '=' '(' NUMBER:1 ',' NUMBER:1 ',' NUMBER:1 ',' NUMBER:1 ')'",
     2, ScanTextureStage, ""},
    {"StageInSubProgram", "SetTexture 0 [_MainTex] 2D 0\nFloat 1 [_X]\nVector 2 [_Y]\nMatrix 0 [_Z]\nKeywords\nBind \"vertex\" texcoord\n}",
     ScanMain,
     "SETTEXTURE NUMBER:0 BRACKETED:_MainTex TEXTURE_DIMENSION:2 NUMBER:0 FLOAT NUMBER:1 BRACKETED:_X VECTOR NUMBER:2 "
     "BRACKETED:_Y MATRIX NUMBER:0 BRACKETED:_Z KEYWORDS BIND STRING:vertex IDENTIFIER:texcoord '}'",
     7, ScanMain, ""},
    {"FogGlobal", "Fog { Mode Global }", ScanMain, "FOG '{' MODE FOG_MODE:-1 '}'", 1, ScanMain, ""},
    {"FogOff", "Fog { Mode Off } Off", ScanMain, "FOG '{' MODE FOG_MODE:0 '}' OFF", 1, ScanMain, ""},
    {"FogWords", "Fog { Color (1,0,0,1) Density 0.5 Range 1, 2 Mode Exp2 Mode exp Mode Linear Pass }", ScanMain,
     "FOG '{' COLOR '(' NUMBER:1 ',' NUMBER:0 ',' NUMBER:0 ',' NUMBER:1 ')' DENSITY NUMBER:0.5 RANGE NUMBER:1 ',' "
     "NUMBER:2 MODE FOG_MODE:3 MODE FOG_MODE:2 MODE FOG_MODE:1 IDENTIFIER:Pass '}'",
     1, ScanMain, ""},
    {"BlendConstantColor", "Blend One ConstantColor", ScanMain, "BLEND BLEND_FACTOR:1 BLEND_FACTOR:1", 1, ScanMain, ""},
    {"BlendConstantFactors", "Blend OneMinusConstantColor ConstantAlpha OneMinusConstantAlpha SrcAlphaSaturate", ScanMain,
     "BLEND BLEND_FACTOR:0 BLEND_FACTOR:1 BLEND_FACTOR:0 BLEND_FACTOR:9", 1, ScanMain, ""},
    {"BlendOps", "BlendOp RevSub LogicalOrInverted max", ScanMain,
     "BLENDOP BLEND_OPERATION:2 BLEND_OPERATION:20 BLEND_OPERATION:4", 1, ScanMain, ""},
    {"Numbers", "-.5 1. 1e5 12.25 - . -x", ScanMain,
     "NUMBER:-0.5 NUMBER:1 NUMBER:1 IDENTIFIER:e5 NUMBER:12.25 '-' '.' '-' IDENTIFIER:x", 1, ScanMain, ""},
    {"DimensionBeforeNumber", "2d 2 3D", ScanMain, "TEXTURE_DIMENSION:2 NUMBER:2 TEXTURE_DIMENSION:3", 1, ScanTextureStage, ""},
    {"Bracketed", "[My Prop(1, 2.5)] [1abc] [#x]", ScanMain,
     "BRACKETED:My Prop(1, 2.5) '[' NUMBER:1 IDENTIFIER:abc ']' BRACKETED:#x", 1, ScanMain, ""},
    {"UnmatchedBracketAndQuote", "[ \"abc", ScanMain, "'[' '\"' IDENTIFIER:abc", 1, ScanMain, ""},
    {"StringOverLines", "\"a\nb\nc\" x", ScanMain, "STRING:a\nb\nc IDENTIFIER:x", 3, ScanMain, ""},
    {"LineEndForms", "a\r\nb\n\rc\rd\ne", ScanMain,
     "IDENTIFIER:a IDENTIFIER:b IDENTIFIER:c IDENTIFIER:d IDENTIFIER:e", 5, ScanMain, ""},
    {"LineEndsDoubled", "\n\r\n", ScanMain, "", 3, ScanMain, ""},
    {"LineDirective", "#line 40\nx", ScanMain, "IDENTIFIER:x", 40, ScanMain, ""},
    {"LineDirectiveSaturates", "#line 99999999999999999999\nx\ny", ScanMain, "IDENTIFIER:x IDENTIFIER:y", 999999999, ScanMain, ""},
    {"Warning", "a\n#warning  careful here\nb", ScanMain, "IDENTIFIER:a IDENTIFIER:b", 2, ScanMain, "W2:careful here;"},
    {"Error", "#error broken\r\nb", ScanMain, "IDENTIFIER:b", 2, ScanMain, "E1:broken;"},
    {"WarningNotTerminated", "#warning   \nb", ScanMain, "", 1, ScanMain, "E1:Parse error: #warning not terminated;"},
    {"ErrorNotTerminatedAtEnd", "x\n#error no end", ScanMain, "IDENTIFIER:x", 2, ScanMain,
     "E2:Parse error: #error not terminated;"},
    {"NestedComment", "a /* x /* y */ z \n */ b // c */ d\ne", ScanMain, "IDENTIFIER:a IDENTIFIER:b IDENTIFIER:e", 3, ScanMain, ""},
    {"CommentLineEnds", "/*\r\n\n\r*/x", ScanMain, "IDENTIFIER:x", 4, ScanMain, ""},
    {"CommentAtEnd", "a\n/* a", ScanMain, "IDENTIFIER:a", 2, ScanMain,
     "E2:Parse error: Block comment not closed (EOF in comment);"},
    {"CombinerSources", "SetTexture [_T] { combine texture alpha * previous, constant  alpha + primary alpha Double }",
     ScanMain,
     "SETTEXTURE BRACKETED:_T '{' COMBINE COMBINER_SOURCE:5 '*' COMBINER_SOURCE:0 ',' COMBINER_SOURCE:2 IDENTIFIER:alpha "
     "'+' COMBINER_SOURCE:7 DOUBLE '}'",
     1, ScanMain, ""},
    {"TextureStageWords", "ConstantColor Bind One Lerp Dot3 Dot3RGBA Quad LightmapMode Pass", ScanTextureStage,
     "CONSTANTCOLOR BIND ONE LERP DOT3 DOT3RGBA QUAD LIGHTMAPMODE IDENTIFIER:Pass", 1, ScanTextureStage, ""},
    {"TexGen", "TexGen CubeReflect TexGen shader SphereMap", ScanTextureStage,
     "TEXGEN TEXGEN_MODE:4 TEXGEN SHADER TEXGEN_MODE:1", 1, ScanTextureStage, ""},
    {"Channels", "Bind \"v\", vertex Bind \"c\", color Bind \"t\", texcoord7 Bind \"a\", ATTR15 Bind \"b\", attr1 Color",
     ScanMain,
     "BIND STRING:v ',' CHANNEL:1 BIND STRING:c ',' CHANNEL:2 BIND STRING:t ',' CHANNEL:12 BIND STRING:a ',' CHANNEL:28 "
     "BIND STRING:b ',' CHANNEL:14 COLOR",
     1, ScanMain, ""},
    {"ChannelColor0AndTexcoord", "Bind color0 Bind texcoord Bind texcoord8", ScanMain,
     "BIND CHANNEL:2 BIND CHANNEL:4 BIND IDENTIFIER:texcoord8", 1, ScanChannel, ""},
    {"ColorMaterial", "ColorMaterial { 1 \n AmbientAndDiffuse } Emission", ScanMain,
     "COLORMATERIAL COLOR_MATERIAL_MODE:2 '}' EMISSION", 1, ScanMain, ""},
    {"Stencil", "Stencil { Ref 2 Comp Always Pass Replace ZFail Zero CompBack NotEqual FailFront IncrWrap }", ScanMain,
     "STENCIL '{' REF NUMBER:2 COMP COMPARE_FUNC:8 STENCIL_PASS STENCIL_OP:2 STENCIL_ZFAIL STENCIL_OP:1 COMPBACK "
     "COMPARE_FUNC:6 FAILFRONT STENCIL_OP:6 '}'",
     1, ScanMain, ""},
    {"TrueFalse", "True FALSE cull Front", ScanMain, "ON OFF CULL CULL_MODE:1", 1, ScanMain, ""},
    {"ProgramWordsReturnToMain", "ZTest program SetTexture", ScanMain, "ZTEST PROGRAM SETTEXTURE", 1, ScanTextureStage, ""},
    {"HighByteOutsideBlock", std::string("Shader \"a\" { }\xC3 more"), ScanMain,
     "SHADER STRING:a '{' '}' undefined IDENTIFIER:more", 1, ScanMain, ""},
    {"NulByte", std::string("a\0b", 3), ScanMain, "IDENTIFIER:a undefined IDENTIFIER:b", 1, ScanMain, ""},
    {"HighBytesInStringsAndComments", "\"\xC3\xA9\" /* \xFF */ // \x80\nx", ScanMain, "STRING:\xC3\xA9 IDENTIFIER:x", 2,
     ScanMain, ""},
};

INSTANTIATE_TEST_SUITE_P(Scanner, TintscriptScanTable, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST(TintscriptScanner, LineCounterSaturates)
{
    std::string text = "#line 999999998\n";
    text += std::string(5, '\n');
    text += "x";
    EXPECT_EQ(Scan(text).line, 999999999);
}

TEST(TintscriptScanner, EmptyTextAndRestart)
{
    ShaderErrors errors;
    StackAllocator strings(4096, "ALLOC_TEMP_STRINGS");
    Scanner scanner(errors, strings);
    TokenValue value;
    EXPECT_EQ(scanner.Next(value), kTokenEnd);
    ASSERT_TRUE(scanner.Begin("", 0));
    EXPECT_EQ(scanner.Next(value), kTokenEnd);
    EXPECT_EQ(scanner.Next(value), kTokenEnd);
    // A second text starts over at line 1 in ScanMain.
    ASSERT_TRUE(scanner.Begin("ZTest\n\n", 7));
    EXPECT_EQ(scanner.Next(value), ZTEST);
    EXPECT_EQ(scanner.Next(value), kTokenEnd);
    EXPECT_EQ(scanner.GetLine(), 3);
    ASSERT_TRUE(scanner.Begin("SetTexture", 10));
    EXPECT_EQ(scanner.GetLine(), 1);
    EXPECT_EQ(scanner.GetContext(), ScanMain);
    EXPECT_EQ(scanner.Next(value), SETTEXTURE);
    EXPECT_TRUE(errors.IsEmpty());
}

// A string allocator that refuses after a number of allocations, as when memory runs out.
class FailingAllocator : public BaseAllocator
{
public:
    explicit FailingAllocator(int allowed) : BaseAllocator("FailingStrings"), m_Allowed(allowed) {}
    void* Allocate(size_t size, size_t) override
    {
        if (m_Allowed-- <= 0)
            return nullptr;
        ++m_Live;
        return std::malloc(size);
    }
    void Deallocate(void* block) override
    {
        --m_Live;
        std::free(block);
    }
    bool Contains(const void*) override { return false; }
    int m_Allowed;
    int m_Live = 0;
};

// A failed string copy ends the scan with one error entry at the current line and a kind no rule
// accepts; the scanner stays usable for the next text.
TEST(TintscriptScanner, OutOfMemoryBecomesParseError)
{
    ShaderErrors errors;
    FailingAllocator strings(1);
    Scanner scanner(errors, strings);
    const std::string text = "Shader \"a\"\n{ Pass { Name \"b\" } }";
    ASSERT_TRUE(scanner.Begin(text.data(), text.size()));
    TokenValue value;
    EXPECT_EQ(scanner.Next(value), SHADER);
    EXPECT_EQ(scanner.Next(value), STRING);
    scanner.FreeText(value.text);
    EXPECT_EQ(scanner.Next(value), '{');
    EXPECT_EQ(scanner.Next(value), PASS);
    EXPECT_EQ(scanner.Next(value), '{');
    EXPECT_EQ(scanner.Next(value), NAME);
    EXPECT_EQ(scanner.Next(value), kTokenUndefined);
    EXPECT_EQ(value.text, nullptr);
    EXPECT_EQ(scanner.Next(value), kTokenEnd);
    EXPECT_EQ(DescribeScanErrors(errors), "E2:Parse error: scanner out of memory;");
    EXPECT_EQ(strings.m_Live, 0);

    errors.Clear();
    strings.m_Allowed = 10;
    ASSERT_TRUE(scanner.Begin(text.data(), text.size()));
    int kinds = 0;
    for (int kind; (kind = scanner.Next(value)) != kTokenEnd;)
    {
        ++kinds;
        if (TokenHasText(kind))
            scanner.FreeText(value.text);
    }
    EXPECT_EQ(kinds, 9);
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_EQ(strings.m_Live, 0);
}

// Long runs stay one token each and the scan of a large text ends.
TEST(TintscriptScanner, LongRuns)
{
    const std::string longName(200000, 'a');
    const ScanResult r = Scan(longName + " \"" + std::string(100000, 'x') + "\" " + std::string(5000, '9'));
    EXPECT_EQ(r.tokens.size(), std::string("IDENTIFIER:").size() + 200000 + std::string(" STRING:").size() + 100000 +
                                   std::string(" NUMBER:inf").size());
}

// Seeded mutations of texts that use every context: every scan ends, every token string is handed
// out and freed (checked in Scan), and the line counter never goes negative.
TEST(TintscriptScanner, MutatedTextsTerminate)
{
    std::vector<std::string> corpus;
    for (const ScanCase& c : kScanCases)
        corpus.push_back(c.text);
    const std::string splices[] = {"/*", "*/", "\"", "#line ", "#warning ", "#error", "[", "]", "\r", "\n",
                                   "Fog {", "Stencil {", "ColorMaterial", "Bind", "ZTest", "ColorMask", "SetTexture",
                                   "TexGen", "}", std::string(1, '\0'), "\xC3", "-.", "2D"};
    std::mt19937 random(23);
    for (int round = 0; round < 4000; ++round)
    {
        std::string text = corpus[random() % corpus.size()];
        const int edits = 1 + random() % 6;
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            switch (random() % 4)
            {
                case 0: text = text.substr(0, at); break;
                case 1: if (at < text.size()) text[at] = static_cast<char>(random()); break;
                case 2: text.insert(at, splices[random() % (sizeof(splices) / sizeof(splices[0]))]); break;
                default: text.insert(at, text.substr(0, at)); break;
            }
        }
        const ScanResult r = Scan(text, static_cast<int>(random() % 9), text.size() + 2);
        ASSERT_GE(r.line, 0) << text;
        // A scan yields at most one token per byte.
        ASSERT_LE(std::count(r.tokens.begin(), r.tokens.end(), ' '), static_cast<long>(text.size())) << text;
    }
}

TEST(ShaderErrors, OrderAndDeduplication)
{
    ShaderErrors errors;
    errors.AddShaderError("b", 3, true);
    errors.AddShaderError("z", 5, false);
    errors.AddShaderError("a", 5, false);
    errors.AddShaderError("a", 5, false);
    errors.AddShaderError("late", -1, false);
    errors.AddShaderError("b", 3, false);
    EXPECT_EQ(DescribeScanErrors(errors), "E-1:late;E3:b;E5:a;E5:z;W3:b;");
    for (const ShaderError& e : errors.GetErrors())
    {
        EXPECT_EQ(e.platform, -1);
        EXPECT_TRUE(e.file.empty());
        EXPECT_TRUE(e.messageDetails.empty());
    }
    EXPECT_TRUE(errors.HasErrors());
    errors.Clear();
    EXPECT_TRUE(errors.IsEmpty());
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("only a warning", 1, true);
    EXPECT_FALSE(errors.HasErrors());
}

TEST(ShaderErrors, FileAndPlatformOrder)
{
    ShaderError a, b;
    a.file = "ab";
    b.file = "abc";
    b.line = -5;
    EXPECT_TRUE(a < b);
    b.file = "ab";
    EXPECT_TRUE(b < a);
    b.line = a.line;
    b.platform = 3;
    EXPECT_TRUE(a < b);
    a.message = "\xC3";
    a.platform = b.platform;
    b.message = "z";
    EXPECT_TRUE(b < a) << "messages compare as unsigned bytes";
}
} // namespace
