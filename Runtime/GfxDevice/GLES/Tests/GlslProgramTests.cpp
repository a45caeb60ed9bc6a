// GLSL ES program objects on Mesa: splitting, precision, attribute binding, failure logs, fog
// variants drawn against a CPU evaluation, and the packed value upload.
#include "Runtime/GfxDevice/GLES/Tests/GlslProgramFixture.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <cmath>
#include <cstring>

namespace
{
struct SplitCase
{
    const char* text;
    const char* vertex;
    const char* fragment;
    const char* remainder;
};

const SplitCase kSplitCases[] = {
    // No vertex block: the common text alone is the vertex source.
    {"common\n#ifdef FRAGMENT\nf\n#endif\n", "", "\nf\n", "common\n"},
    // Nested pairs stay inside their section.
    {"#ifdef VERTEX\na\n#if X\nb\n#endif\nc\n#endif\nmid\n#ifdef FRAGMENT\n#ifdef Y\nd\n#endif\n#endif\nend",
     "\na\n#if X\nb\n#endif\nc\n", "\n#ifdef Y\nd\n#endif\n", "mid\nend"},
    // A block without "#endif" is empty and leaves the remainder whole.
    {"x\n#ifdef VERTEX\nv\n", "", "", "x\n#ifdef VERTEX\nv\n"},
    // A text that ends exactly with "#endif".
    {"head\n#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif", "\nv\n", "\nf\n", "head\n"},
    // The remainder keeps the outside text in order.
    {"A\n#ifdef FRAGMENT\nf\n#endif\nB\n#ifdef VERTEX\nv\n#endif\nC\n", "\nv\n", "\nf\n", "A\nB\nC\n"},
};

TEST(GlslSplit, SectionsAndRemainderFollowTheTable)
{
    for (const SplitCase& c : kSplitCases)
    {
        std::string rest = c.text;
        const std::string v = SplitGlslSection("VERTEX", c.text, rest);
        const std::string f = SplitGlslSection("FRAGMENT", rest, rest);
        EXPECT_EQ(c.vertex, v) << c.text;
        EXPECT_EQ(c.fragment, f) << c.text;
        EXPECT_EQ(c.remainder, rest) << c.text;
    }
}

TEST(GlslSplit, PrecisionFollowsTheLeadingPreprocessorLines)
{
    GetGraphicsCaps() = GraphicsCaps();
    const std::string text = "#version 300 es\n#extension GL_EXT_x : enable\n  #define A 1\nvoid main(){}\n";
    EXPECT_EQ("#version 300 es\n#extension GL_EXT_x : enable\n  #define A 1\nprecision mediump float;\nvoid main(){}\n",
              InsertDefaultPrecision(text));
    GetGraphicsCaps().gles.hasHighPrecisionFragment = true;
    EXPECT_EQ("precision highp float;\nvoid main(){}", InsertDefaultPrecision("void main(){}"));
    EXPECT_EQ("#define A\nprecision highp float;\n", InsertDefaultPrecision("#define A"));
    GetGraphicsCaps() = GraphicsCaps();
}

const char* kAttributeProgram =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "attribute vec3 _glesNormal;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "attribute vec4 _glesMultiTexCoord1;\n"
    "attribute vec4 _glesMultiTexCoord2;\n"
    "attribute vec4 _glesMultiTexCoord3;\n"
    "attribute vec4 _glesMultiTexCoord4;\n"
    "attribute vec4 _glesMultiTexCoord5;\n"
    "attribute vec4 _glesMultiTexCoord6;\n"
    "attribute vec4 _glesMultiTexCoord7;\n"
    "varying lowp vec4 c;\n"
    "void main() {\n"
    "  c = _glesColor + vec4(_glesNormal, 0.0) + _glesMultiTexCoord0 + _glesMultiTexCoord1 + _glesMultiTexCoord2\n"
    "    + _glesMultiTexCoord3 + _glesMultiTexCoord4 + _glesMultiTexCoord5 + _glesMultiTexCoord6 + _glesMultiTexCoord7;\n"
    "  gl_Position = _glesVertex;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 c;\n"
    "void main() { gl_FragColor = c; }\n"
    "#endif\n";

TEST_F(GlslProgramTest, EveryAttributeRowIsBoundAtItsLocation)
{
    ASSERT_TRUE(Start(2));
    auto p = Create(kAttributeProgram);
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    for (const GlslAttributeRowGLES& row : kGlslAttributeTable)
    {
        if (row.location >= 0)
        {
            EXPECT_EQ(row.location, glGetAttribLocation(p->programs[0], row.name)) << row.name;
        }
    }
    ASSERT_NE(nullptr, m_Output->channelAssigns);
    EXPECT_EQ(kShaderChannelVertex, m_Output->channelAssigns->GetSourceForTarget(1));
    EXPECT_EQ(kShaderChannelColor, m_Output->channelAssigns->GetSourceForTarget(2));
    EXPECT_EQ(kShaderChannelNormal, m_Output->channelAssigns->GetSourceForTarget(3));
    EXPECT_EQ(kShaderChannelTexCoord0, m_Output->channelAssigns->GetSourceForTarget(5));
    EXPECT_EQ(kShaderChannelTexCoord1, m_Output->channelAssigns->GetSourceForTarget(6));
    EXPECT_EQ(-1, m_Output->channelAssigns->GetSourceForTarget(7)); // "TexCoord2" names no channel
    EXPECT_EQ(kShaderProgramGLSLES, p->GetType());
    EXPECT_EQ(1, m_Output->perFogModeParameters);
}

TEST_F(GlslProgramTest, TooManyAttributesLogsAndStillLinks)
{
    ASSERT_TRUE(Start(2));
    GetGraphicsCaps().maxVertexAttributes = 8;
    auto p = Create(kAttributeProgram);
    EXPECT_NE(std::string::npos, m_Log.find("Shader uses too many vertex attributes for this platform")) << m_Log;
    EXPECT_TRUE(p->IsSupported());
    GLint linked = 0;
    glGetProgramiv(p->programs[0], GL_LINK_STATUS, &linked);
    EXPECT_EQ(GL_TRUE, linked);
}

std::string TangentProgram(bool used)
{
    std::string s = "#ifdef VERTEX\n// TANGENT in a comment\nattribute vec4 _glesVertex;\n"
                    "attribute vec4 _glesMultiTexCoord0;\nattribute vec4 _glesMultiTexCoord1;\n";
    if (used)
        s += "attribute vec4 _glesTANGENT;\n";
    s += "varying lowp vec4 c;\nvoid main() { c = _glesMultiTexCoord0 + _glesMultiTexCoord1";
    if (used)
        s += " + _glesTANGENT";
    s += "; gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\nvarying lowp vec4 c;\n"
         "void main() { gl_FragColor = c; }\n#endif\n";
    return s;
}

TEST_F(GlslProgramTest, TangentIsBoundOnlyWhenNamedTwice)
{
    ASSERT_TRUE(Start(2));
    {
        auto p = Create(TangentProgram(false));
        ASSERT_TRUE(p->IsSupported()) << m_Log;
        for (int t = 7; t <= 11; ++t)
            EXPECT_EQ(-1, m_Output->channelAssigns->GetSourceForTarget(t)) << t;
    }
    {
        auto p = Create(TangentProgram(true));
        ASSERT_TRUE(p->IsSupported()) << m_Log;
        // Targets 5 and 6 hold the texture coordinates; 7 is the first free one, location 5.
        EXPECT_EQ(kShaderChannelTangent, m_Output->channelAssigns->GetSourceForTarget(7));
        EXPECT_EQ(5, glGetAttribLocation(p->programs[0], "_glesTANGENT"));
    }
}

TEST_F(GlslProgramTest, VertexTexturesWithoutUnitsFail)
{
    ASSERT_TRUE(Start(2));
    GetGraphicsCaps().gles.maxVertexTextureImageUnits = 0;
    g_CurrentShaderName = "Custom/VertexFetch";
    auto p = Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform sampler2D t;\n"
                    "void main() { gl_Position = texture2D(t, _glesVertex.xy); }\n#endif\n"
                    "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    EXPECT_FALSE(p->IsSupported());
    EXPECT_NE(std::string::npos, m_Log.find("GLES20: Custom/VertexFetch:\n")) << m_Log;
    EXPECT_NE(std::string::npos, m_Log.find("GLES20: vprog textures are used, but not supported.\n"));
    EXPECT_NE(std::string::npos, m_Console.find("Warning: Creation of shader 'Custom/VertexFetch' failed."));
}

TEST_F(GlslProgramTest, CompileAndLinkFailuresLogTheirInfoLogs)
{
    ASSERT_TRUE(Start(2));
    g_CurrentShaderName = "Custom/Broken";
    {
        auto p = Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = nonsense; }\n#endif\n"
                        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
        EXPECT_FALSE(p->IsSupported());
        const size_t name = m_Log.find("-------- Custom/Broken\n");
        const size_t what = m_Log.find("-------- failed compiling vertex program:\n");
        const size_t error = m_Log.find("-------- GLSL error: ");
        ASSERT_NE(std::string::npos, name) << m_Log;
        ASSERT_NE(std::string::npos, what);
        ASSERT_NE(std::string::npos, error);
        EXPECT_LT(name, what);
        EXPECT_LT(what, error);
        EXPECT_NE(std::string::npos, m_Log.find("nonsense", error)); // the driver's message
        EXPECT_NE(std::string::npos, m_Console.find("void main() { gl_Position = nonsense; }"));
        EXPECT_NE(std::string::npos, m_Console.find("Warning: Creation of shader 'Custom/Broken' failed."));
    }
    {
        // Compiles, but the fragment stage reads a varying the vertex stage never declares.
        auto p = Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n"
                        "#endif\n#ifdef FRAGMENT\nvarying lowp vec4 missing;\n"
                        "void main() { gl_FragColor = missing; }\n#endif\n");
        EXPECT_FALSE(p->IsSupported());
        EXPECT_EQ(std::string::npos, m_Log.find("failed compiling")) << m_Log;
        EXPECT_NE(std::string::npos, m_Log.find("-------- GLSL error: ")) << m_Log;
        EXPECT_NE(std::string::npos, m_Log.find("missing")) << m_Log;
    }
}

TEST_F(GlslProgramTest, MoreSamplersThanUnitsIsUnsupported)
{
    ASSERT_TRUE(Start(2));
    GetGraphicsCaps().maxTexImageUnits = 1;
    g_CurrentShaderName = "Custom/TwoTextures";
    auto p = Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n"
                    "#endif\n#ifdef FRAGMENT\nuniform sampler2D a;\nuniform sampler2D b;\n"
                    "void main() { gl_FragColor = texture2D(a, vec2(0.5)) + texture2D(b, vec2(0.5)); }\n#endif\n");
    EXPECT_FALSE(p->IsSupported());
    EXPECT_NE(0u, p->programs[0]);
    EXPECT_NE(std::string::npos,
              m_Console.find("Warning: Shader 'Custom/TwoTextures' exceeds the number of texture image units, "
                             "marking as unsupported."))
        << m_Console;
}

TEST_F(GlslProgramTest, AnEmptyTextIsSupportedWithNothingBuilt)
{
    ASSERT_TRUE(Start(2));
    auto p = Create("");
    EXPECT_TRUE(p->IsSupported());
    for (int k = 0; k < kGlslFogVariantCount; ++k)
        EXPECT_EQ(0u, p->programs[k]);
    EXPECT_EQ(0, ApplyGlslProgram(*p, *m_Params, nullptr));
}

TEST_F(GlslProgramTest, TheFactoryMakesTheProgramFromGlesTexts)
{
    ASSERT_TRUE(Start(2));
    RegisterGlslProgramFactoryGLES();
    CreateGpuProgramOutput output;
    std::unique_ptr<GpuProgram> p(CreateGlslGpuProgramGLES(kAttributeProgram, output));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(kShaderProgramGLSLES, p->GetType());
    EXPECT_TRUE(p->IsSupported());
    SetGLESProgramFactory(nullptr);
}

// Fog: a quad at clip depth z drawn through each variant equals the CPU fog blend.
std::string FogProgram(int level)
{
    if (level == 3)
        return "#version 300 es\n"
               "#ifdef VERTEX\nin vec4 _glesVertex;\nuniform highp float depth;\n"
               "void main() { gl_Position = vec4(_glesVertex.xy, depth, 1.0); }\n#endif\n"
               "#ifdef FRAGMENT\nuniform lowp vec4 tint;\nout lowp vec4 _glesFragColor;\n"
               "void main() { _glesFragColor = tint; }\n#endif\n";
    return "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp float depth;\n"
           "void main() { gl_Position = vec4(_glesVertex.xy, depth, 1.0); }\n#endif\n"
           "#ifdef FRAGMENT\nuniform lowp vec4 tint;\nvoid main() { gl_FragColor = tint; }\n#endif\n";
}

double CpuFogFactor(int mode, const GfxFogParams& fog, double z)
{
    switch (mode)
    {
    case 1: return std::min(1.0, std::max(0.0, (fog.end - z) / (double)(fog.end - fog.start)));
    case 2: return std::exp(-fog.density * z);
    case 3: return std::exp(-(fog.density * z) * (fog.density * z));
    default: return 1.0;
    }
}

class GlslFogTest : public GlslProgramTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(GlslFogTest, EveryVariantLinksAndDrawsTheFogFormula)
{
    const int level = GetParam();
    ASSERT_TRUE(Start(level));
    auto p = Create(FogProgram(level));
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(4, 4));
    m_Fog.color[0] = 0.2f, m_Fog.color[1] = 0.9f, m_Fog.color[2] = 0.4f, m_Fog.color[3] = 1.0f;
    m_Fog.start = 0.1f, m_Fog.end = 0.9f, m_Fog.density = 1.7f;
    const float tint[4] = {1.0f, 0.1f, 0.6f, 1.0f};
    for (int mode = 1; mode <= 3; ++mode)
    {
        ASSERT_EQ(mode, PrepareFog(*p, mode)) << m_Log;
        GLint linked = 0;
        glGetProgramiv(p->programs[mode], GL_LINK_STATUS, &linked);
        EXPECT_EQ(GL_TRUE, linked);
        EXPECT_NE(-1, p->fogParamsLocations[mode]);
        EXPECT_NE(-1, p->fogColorLocations[mode]);
        EXPECT_LT(p->fogParamsLocations[mode], p->uniformCaches[mode].vectorCount);
        EXPECT_LT(p->fogColorLocations[mode], p->uniformCaches[mode].vectorCount);
        m_Fog.mode = mode;
        for (float z : {0.0f, 0.3f, 0.6f, 0.95f})
        {
            EXPECT_EQ(mode, ApplyGlslProgram(*p, FogParams(mode), nullptr));
            const GLuint program = p->programs[mode];
            glUniform1f(glGetUniformLocation(program, "depth"), z);
            glUniform4fv(glGetUniformLocation(program, "tint"), 1, tint);
            target.Bind();
            glViewport(0, 0, 4, 4);
            DrawQuad();
            const std::vector<uint8_t> pixels = target.ReadTopDown();
            const double f = CpuFogFactor(mode, m_Fog, z);
            for (int ch = 0; ch < 3; ++ch)
            {
                const double expected = 255.0 * (m_Fog.color[ch] * (1.0 - f) + tint[ch] * f);
                EXPECT_NEAR(expected, pixels[5 * 4 + ch], 2.0) << "mode " << mode << " z " << z << " ch " << ch;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, GlslFogTest, ::testing::Values(2, 3));

TEST_F(GlslProgramTest, LinearFogWithStartEqualToEndHasNoSlope)
{
    ASSERT_TRUE(Start(2));
    auto p = Create(FogProgram(2));
    ASSERT_EQ(1, PrepareFog(*p, 1));
    m_Fog.mode = 1;
    m_Fog.start = m_Fog.end = 5.0f;
    m_Fog.density = 0.5f;
    EXPECT_EQ(1, ApplyGlslProgram(*p, FogParams(1), nullptr));
    float v[4] = {-1, -1, -1, -1};
    glGetUniformfv(p->programs[1], p->fogParamsLocations[1], v);
    EXPECT_FLOAT_EQ(0.5f * 1.2011224f, v[0]);
    EXPECT_FLOAT_EQ(0.5f * 1.442695f, v[1]);
    EXPECT_EQ(0.0f, v[2]);
    EXPECT_EQ(0.0f, v[3]);
}

// A fog variant takes two more varyings: with room for them each fog mode gets its variant,
// without room no mode does (and nothing is compiled for it); mode 0 is the base program.
struct FogRoomCase
{
    int maxVaryings; // the program declares one varying of its own
    int mode;
    int expected;
};

class GlslFogRoomTest : public GlslProgramTest, public ::testing::WithParamInterface<FogRoomCase>
{
};

TEST_P(GlslFogRoomTest, AVariantIsMadeOnlyWithRoomForTheFogVaryings)
{
    const FogRoomCase& c = GetParam();
    ASSERT_TRUE(Start(2));
    auto p = Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvarying lowp vec4 shade;\n"
                    "void main() { shade = _glesVertex; gl_Position = _glesVertex; }\n#endif\n"
                    "#ifdef FRAGMENT\nvarying lowp vec4 shade;\nvoid main() { gl_FragColor = shade; }\n#endif\n");
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    GetGraphicsCaps().maxVaryings = c.maxVaryings;
    GLESCountingLayer calls;
    calls.Install();
    EXPECT_EQ(c.expected, PrepareFog(*p, c.mode));
    calls.Uninstall();
    if (c.mode != 0) // entry 0 is the base program
        EXPECT_EQ(c.expected != 0, p->programs[c.mode] != 0);
    EXPECT_EQ(c.expected != 0 ? 1 : 0, calls.Count(kGLESCall_CreateProgram));
    EXPECT_EQ(std::string::npos, m_Console.find("failed to patch fog code into shader"));
}

const FogRoomCase kFogRoomCases[] = {{3, 0, 0}, {3, 1, 1}, {3, 2, 2}, {3, 3, 3},
                                     {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}};
INSTANTIATE_TEST_SUITE_P(RoomAndMode, GlslFogRoomTest, ::testing::ValuesIn(kFogRoomCases));

TEST_F(GlslProgramTest, AFailedFogVariantIsMarkedAndTheBaseDraws)
{
    ASSERT_TRUE(Start(2));
    // No gl_Position statement the patcher can follow: patching fails.
    auto p = Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_PointSize = 1.0; }\n#endif\n"
                    "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    GLESCountingLayer calls;
    calls.Install();
    EXPECT_EQ(0, PrepareFog(*p, 2));
    EXPECT_EQ(1, p->fogPatchFailed[2]);
    EXPECT_NE(std::string::npos, m_Console.find("failed to patch fog code into shader"));
    // Never retried.
    EXPECT_EQ(0, PrepareFog(*p, 2));
    EXPECT_EQ(0, calls.Count(kGLESCall_CreateProgram));
    m_Fog.mode = 2;
    EXPECT_EQ(0, ApplyGlslProgram(*p, *m_Params, nullptr));
    calls.Uninstall();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((GLint)p->programs[0], current);
}

// Which fragment outputs a fog variant follows: the ES 2.0 colour and both ES 3.0 outputs (the
// built-in shaders' "_glesFragColor" and a translated program's "_glesFragData[0]"). A program
// naming none of them (a whole "_glesFragData", or no output at all) gets no variant and keeps
// drawing through its base program.
struct FogOutputCase
{
    const char* label;
    int level;
    const char* fragment; // the FRAGMENT block; tint is the colour it writes
    bool patched;
};

const FogOutputCase kFogOutputCases[] = {
    {"Es2FragColor", 2, "uniform lowp vec4 tint;\nvoid main() { gl_FragColor = tint; }\n", true},
    {"Es3FragColor", 3, "uniform lowp vec4 tint;\nout lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = tint; }\n",
     true},
    {"Es3FragDataArray", 3,
     "uniform lowp vec4 tint;\nout lowp vec4 _glesFragData[1];\nvoid main() { _glesFragData[0] = tint; }\n", true},
    {"Es3WholeFragData", 3, "uniform lowp vec4 tint;\nout lowp vec4 _glesFragData;\nvoid main() { _glesFragData = tint; }\n",
     false},
    {"Es2NoOutput", 2, "uniform lowp vec4 tint;\nvoid main() { if (tint.a < 2.0) discard; }\n", false},
};

std::string FogOutputProgram(const FogOutputCase& c)
{
    std::string s = c.level == 3 ? "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                                 : "#ifdef VERTEX\nattribute vec4 _glesVertex;\n";
    s += "void main() { gl_Position = vec4(_glesVertex.xy, 0.5, 1.0); }\n#endif\n#ifdef FRAGMENT\n";
    return s + c.fragment + "#endif\n";
}

class GlslFogOutputTest : public GlslProgramTest, public ::testing::WithParamInterface<FogOutputCase>
{
};

TEST_P(GlslFogOutputTest, LinearFogIsPatchedOnlyIntoAKnownOutput)
{
    const FogOutputCase& c = GetParam();
    ASSERT_TRUE(Start(c.level));
    auto p = Create(FogOutputProgram(c));
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    m_Fog.color[0] = 0.0f, m_Fog.color[1] = 1.0f, m_Fog.color[2] = 0.0f, m_Fog.color[3] = 1.0f;
    m_Fog.start = 0.0f, m_Fog.end = 1.0f, m_Fog.mode = 1;
    EXPECT_EQ(c.patched ? 1 : 0, PrepareFog(*p, 1)) << m_Log;
    EXPECT_EQ(c.patched ? 0 : 1, p->fogPatchFailed[1]);
    EXPECT_EQ(!c.patched, m_Console.find("failed to patch fog code into shader") != std::string::npos) << m_Console;
    EXPECT_EQ(c.patched ? 1 : 0, ApplyGlslProgram(*p, FogParams(c.patched ? 1 : 0), nullptr));
    if (!c.patched)
        return;
    // Depth 0.5 halfway through the linear fog: half tint, half fog colour.
    const float tint[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    glUniform4fv(glGetUniformLocation(p->programs[1], "tint"), 1, tint);
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(4, 4));
    target.Bind();
    glViewport(0, 0, 4, 4);
    DrawQuad();
    const std::vector<uint8_t> pixels = target.ReadTopDown();
    EXPECT_NEAR(127.5, pixels[5 * 4 + 0], 2.0);
    EXPECT_NEAR(127.5, pixels[5 * 4 + 1], 2.0);
    EXPECT_NEAR(0.0, pixels[5 * 4 + 2], 1.0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, GlslFogOutputTest, ::testing::ValuesIn(kFogOutputCases),
                         [](const ::testing::TestParamInfo<FogOutputCase>& info) { return info.param.label; });

// One draw, a quad at depth 0.6 under linear fog, on an ES 2.0 and then an ES 3.0 context, each
// through its level's program text in the built-in shaders' form: fog moves the pixel away from
// the tint on both levels, to the same colour.
TEST_F(GlslProgramTest, LinearFogChangesThePixelAlikeOnBothLevels)
{
    const float tint[4] = {1.0f, 0.1f, 0.6f, 1.0f};
    auto draw = [&](int level, std::vector<uint8_t>& plain, std::vector<uint8_t>& fogged) {
        // The second start keeps the first one's cache folder and what XDG_CACHE_HOME was before it.
        const std::string savedCache = m_SavedCache;
        const bool hadCache = m_HadCache;
        ASSERT_TRUE(Start(level, false, level == 3));
        if (level == 3)
            m_SavedCache = savedCache, m_HadCache = hadCache;
        auto p = Create(FogProgram(level));
        ASSERT_TRUE(p->IsSupported()) << m_Log;
        m_Fog.color[0] = 0.2f, m_Fog.color[1] = 0.9f, m_Fog.color[2] = 0.4f, m_Fog.color[3] = 1.0f;
        m_Fog.start = 0.1f, m_Fog.end = 0.9f;
        ASSERT_EQ(1, PrepareFog(*p, 1)) << "level " << level << ": " << m_Console;
        GLESTestTarget target;
        ASSERT_TRUE(target.Create(4, 4));
        for (int mode : {0, 1})
        {
            m_Fog.mode = mode;
            ASSERT_EQ(mode, ApplyGlslProgram(*p, FogParams(mode), nullptr));
            const GLuint program = p->programs[mode];
            glUniform1f(glGetUniformLocation(program, "depth"), 0.6f);
            glUniform4fv(glGetUniformLocation(program, "tint"), 1, tint);
            target.Bind();
            glViewport(0, 0, 4, 4);
            DrawQuad();
            const std::vector<uint8_t> pixels = target.ReadTopDown();
            (mode == 0 ? plain : fogged).assign(pixels.begin() + 5 * 4, pixels.begin() + 5 * 4 + 3);
        }
        target.Destroy();
        m_Programs.clear();
        glUseProgram(0);
        EXPECT_EQ((unsigned)GL_NO_ERROR, (unsigned)glGetError());
    };
    std::vector<uint8_t> plain2, fogged2, plain3, fogged3;
    draw(2, plain2, fogged2);
    if (HasFatalFailure())
        return;
    DestroyContext();
    draw(3, plain3, fogged3);
    if (HasFatalFailure())
        return;
    // Linear factor (0.9 - 0.6) / (0.9 - 0.1) = 0.375 of the tint.
    const double f = 0.375;
    for (int ch = 0; ch < 3; ++ch)
    {
        EXPECT_NEAR(255.0 * tint[ch], plain2[ch], 1.0) << ch;
        EXPECT_NEAR(plain2[ch], plain3[ch], 1.0) << ch;
        EXPECT_NEAR(255.0 * (m_Fog.color[ch] * (1.0 - f) + tint[ch] * f), fogged2[ch], 2.0) << ch;
        EXPECT_NEAR(fogged2[ch], fogged3[ch], 1.0) << ch;
    }
    EXPECT_GT(std::abs(int(fogged3[1]) - int(plain3[1])), 100); // the fog really shows on ES 3.0
}

TEST_F(GlslProgramTest, APackedStreamUploadsValuesAndBindsTextures)
{
    ASSERT_TRUE(Start(2));
    auto p = Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 xform;\nuniform vec4 offs;\n"
                    "void main() { gl_Position = xform * _glesVertex + offs; }\n#endif\n"
                    "#ifdef FRAGMENT\nuniform sampler2D first;\nuniform sampler2D second;\nuniform lowp vec4 tint;\n"
                    "void main() { gl_FragColor = tint * texture2D(first, vec2(0.5)) * texture2D(second, vec2(0.5)); }\n"
                    "#endif\n");
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    const GpuProgramParameters& params = *m_Params;
    ASSERT_EQ(2u, params.GetTextureParams().size());
    std::vector<uint8_t> stream(params.GetValuesSize(), 0);
    uint8_t* out = stream.data();
    std::map<std::string, std::vector<float>> expected;
    float seed = 1.0f;
    for (const GpuProgramParameters::ValueParameter& v : params.GetValueParams())
    {
        FastPropertyName property;
        property.index = v.nameIndex;
        const char* name = property.GetName();
        if (v.rows <= 1 && v.arraySize <= 1)
        {
            float f[4] = {seed, seed + 0.25f, seed + 0.5f, seed + 0.75f};
            memcpy(out, f, 16);
            out += 16;
            expected[name] = std::vector<float>(f, f + 4);
        }
        else
        {
            const int32_t count = 16;
            memcpy(out, &count, 4);
            std::vector<float> m(16);
            for (int i = 0; i < 16; ++i)
                m[i] = seed + 0.125f * (float)i;
            memcpy(out + 4, m.data(), 64);
            out += GpuProgramParameters::ValueParamSize(v.rows, v.cols, v.arraySize);
            expected[name] = m;
        }
        seed += 10.0f;
    }
    const TextureID ids[2] = {9001, 9002};
    const GLuint names[2] = {GetOrCreateGLTextureName(ids[0]), GetOrCreateGLTextureName(ids[1])};
    m_Textures.assign(ids, ids + 2);
    for (int t = 0; t < 2; ++t)
    {
        TexEnvData record;
        memset(&record, 0, sizeof(record));
        record.textureID = ids[t];
        record.flags = kTexDim2D;
        memcpy(out, &record, sizeof(record));
        out += sizeof(record);
    }
    ASSERT_EQ(stream.data() + stream.size(), out);

    EXPECT_EQ(0, ApplyGlslProgram(*p, params, stream.data()));
    ASSERT_EQ(3u, expected.size());
    for (const auto& e : expected)
    {
        float v[16] = {};
        glGetUniformfv(p->programs[0], glGetUniformLocation(p->programs[0], e.first.c_str()), v);
        for (size_t i = 0; i < e.second.size(); ++i)
            EXPECT_FLOAT_EQ(e.second[i], v[i]) << e.first << " " << i;
    }
    for (int t = 0; t < 2; ++t)
    {
        const GpuProgramParameters::TextureParameter& tp = params.GetTextureParams()[t];
        glActiveTexture(GL_TEXTURE0 + tp.gpuIndex);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLint)names[t], bound) << t;
    }
    glActiveTexture(GL_TEXTURE0);
}
} // namespace
