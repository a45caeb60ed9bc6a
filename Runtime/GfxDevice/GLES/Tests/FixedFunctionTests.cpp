// Fixed-function program generation: the key, the generated texts (golden files, compile and link
// on Mesa at both levels), the shader and program caches, and pixels of generated programs against
// a CPU evaluation.

#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/Tests/GlslProgramFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace
{
// Sources and operands of the combiner descriptors.
enum { kPrev = 0, kTex = 1, kConst = 2, kPrimary = 3 };
enum { kColor = 0, kAlpha = 1, kOneMinusColor = 2, kOneMinusAlpha = 3 };

uint32_t Modulate(int srcA, int srcB) { return MakeCombinerDescriptorGLES(1, srcA, kColor, srcB, kColor, 1); }
uint32_t Replace(int src) { return MakeCombinerDescriptorGLES(0, src, kColor, 0, kColor, 1); }

struct FFKeyCase
{
    const char* name;
    std::function<void(FixedFunctionInputGLES&, int&)> setup; // the input and the fog mode
    bool uniformBuffers;
};

FixedFunctionInputGLES OneStage(FixedFunctionInputGLES in)
{
    in.stageCount = 1;
    in.colorCombiners[0] = in.alphaCombiners[0] = Modulate(kTex, kPrev);
    return in;
}

std::vector<FFKeyCase> GoldenCases()
{
    std::vector<FFKeyCase> cases = {
        {"plain", [](FixedFunctionInputGLES&, int&) {}, false},
        {"modulate", [](FixedFunctionInputGLES& in, int&) { in = OneStage(in); }, false},
        {"two_stages_split", [](FixedFunctionInputGLES& in, int&) {
             in.stageCount = 2;
             in.colorCombiners[0] = in.alphaCombiners[0] = Modulate(kTex, kPrimary);
             in.colorCombiners[1] = MakeCombinerDescriptorGLES(2, kTex, kColor, kPrev, kColor, 2);
             in.alphaCombiners[1] = Replace(kConst);
         }, false},
        {"cube_reflect", [](FixedFunctionInputGLES& in, int&) {
             in = OneStage(in);
             in.textureDimensions[0] = 4;
             in.texGenModes[0] = 4;
         }, false},
        {"object_linear", [](FixedFunctionInputGLES& in, int&) {
             in = OneStage(in);
             in.texGenModes[0] = 2;
         }, false},
        {"projective", [](FixedFunctionInputGLES& in, int&) {
             in = OneStage(in);
             in.texMatrixIdentity[0] = false;
             in.texMatrixProjective[0] = true;
         }, false},
        {"fog_linear", [](FixedFunctionInputGLES&, int& fog) { fog = 1; }, false},
        {"fog_exp", [](FixedFunctionInputGLES&, int& fog) { fog = 2; }, false},
        {"fog_exp2", [](FixedFunctionInputGLES&, int& fog) { fog = 3; }, false},
        {"light_directional", [](FixedFunctionInputGLES& in, int&) {
             in.lighting = true;
             in.lightCount = 1;
             in.lightKinds[0] = 1;
         }, false},
        {"light_two_points", [](FixedFunctionInputGLES& in, int&) {
             in.lighting = true;
             in.lightCount = 2;
             in.lightKinds[0] = in.lightKinds[1] = 2;
         }, false},
        {"light_spot_specular", [](FixedFunctionInputGLES& in, int&) {
             in.lighting = true;
             in.specular = true;
             in.lightCount = 1;
             in.lightKinds[0] = 0;
         }, false},
        {"light_six", [](FixedFunctionInputGLES& in, int&) {
             in.lighting = true;
             in.lightCount = 6;
             for (int i = 0; i < 6; ++i)
                 in.lightKinds[i] = i % 3;
         }, false},
        {"color_material_ad", [](FixedFunctionInputGLES& in, int&) {
             in.lighting = true;
             in.colorMaterialMode = 2;
             in.lightCount = 1;
             in.lightKinds[0] = 1;
         }, false},
        {"color_material_emission", [](FixedFunctionInputGLES& in, int&) {
             in.lighting = true;
             in.colorMaterialMode = 1;
         }, false},
        {"points_uniform_color", [](FixedFunctionInputGLES& in, int&) {
             in.primitiveKind = 5;
             in.colorFromMesh = false;
         }, false},
        {"uniform_blocks", [](FixedFunctionInputGLES& in, int&) {
             in = OneStage(in);
             in.texMatrixIdentity[0] = false;
             in.lighting = true;
             in.lightCount = 1;
             in.lightKinds[0] = 2;
         }, true},
    };
    for (int f = 0; f <= 8; ++f)
    {
        static const char* const kNames[] = {"alpha_0", "alpha_1", "alpha_2", "alpha_3", "alpha_4",
                                             "alpha_5", "alpha_6", "alpha_7", "alpha_8"};
        cases.push_back({kNames[f], [f](FixedFunctionInputGLES& in, int&) { in.alphaFunc = f; }, false});
    }
    return cases;
}

FixedFunctionStateGLES KeyOf(const FFKeyCase& c)
{
    FixedFunctionInputGLES in;
    int fog = 0;
    c.setup(in, fog);
    return BuildFixedFunctionStateGLES(in, fog);
}

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return std::string();
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Compares with the checked-in golden text; VOREL_UPDATE_GOLDENS=1 (re)writes it instead.
void ExpectGoldenText(const std::string& file, const std::string& text)
{
    const std::string path = std::string(VOREL_GLES_GOLDEN_DIR) + "/FixedFunction/" + file;
    if (getenv("VOREL_UPDATE_GOLDENS"))
    {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    const std::string golden = ReadText(path);
    ASSERT_FALSE(golden.empty()) << "missing golden " << path;
    EXPECT_EQ(golden, text) << file;
}
} // namespace

TEST(FixedFunctionKeyTest, PlainKeyGivesTheMinimalVertexShader)
{
    FixedFunctionInputGLES in;
    const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(in, -1);
    EXPECT_EQ(0, key.fogMode);
    EXPECT_EQ("    uniform highp mat4 glstate_matrix_mvp;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "attribute lowp vec4 _glesColor;\n"
              "varying lowp vec4 v_color;\n"
              "\nvoid main()\n"
              "{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    vec4 vertexColor = _glesColor;\n"
              "    v_color = vertexColor;\n"
              "}\n",
              GenerateFixedFunctionGlsl(key, 200, false));
}

TEST(FixedFunctionKeyTest, SameStateGivesByteIdenticalKeysWithFilledUnusedSlots)
{
    FixedFunctionInputGLES in;
    in.stageCount = 2;
    in.colorCombiners[0] = in.alphaCombiners[0] = Modulate(kTex, kPrev);
    in.colorCombiners[1] = in.alphaCombiners[1] = Replace(kTex);
    in.colorCombiners[5] = 1234; // a stale value beyond the used stages must not reach the key
    in.lighting = true;
    in.lightCount = 2;
    in.lightKinds[0] = 1;
    in.lightKinds[1] = 2;
    const FixedFunctionStateGLES a = BuildFixedFunctionStateGLES(in, 2);
    const FixedFunctionStateGLES b = BuildFixedFunctionStateGLES(in, 2);
    EXPECT_EQ(0, memcmp(&a, &b, sizeof(a)));
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_EQ(0xFFFFFFFFu, a.colorCombiners[i]);
        EXPECT_EQ(0xFFFFFFFFu, a.alphaCombiners[i]);
        EXPECT_EQ(0, a.texGenModes[i]);
    }
    EXPECT_EQ(0xFFFFFF21u, a.lightKinds);
    EXPECT_EQ(kFFLighting, a.flags); // a point light clears the all-directional bit
    EXPECT_EQ(2, a.stageCount);
}

TEST(FixedFunctionKeyTest, AlphaFunctionInTheKey)
{
    struct Case { int func; bool driverAlphaTest; int expected; };
    const Case cases[] = {{0, false, 0}, {1, false, 1}, {5, false, 5}, {7, false, 7}, {8, false, 0},
                          {255, false, 0}, {5, true, 0}, {1, true, 0}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().gles.hasAlphaTestQCOM = c.driverAlphaTest;
        FixedFunctionInputGLES in;
        in.alphaFunc = c.func;
        EXPECT_EQ(c.expected, BuildFixedFunctionStateGLES(in, 0).alphaTestFunc) << c.func << " " << c.driverAlphaTest;
    }
    GetGraphicsCaps().gles.hasAlphaTestQCOM = false;
}

TEST(FixedFunctionKeyTest, AlphaTestLines)
{
    struct Case { int func; const char* expectedTail; bool reference; };
    const Case cases[] = {
        {0, "    gl_FragColor = color;\n}\n", false},
        {8, "    gl_FragColor = color;\n}\n", false},
        {1, "    gl_FragColor = color;\n        discard;\n}\n", true},
        {2, "    if (color.a >=_glesAlphaTestReference)\n        discard;\n}\n", true},
        {3, "    if (color.a !=_glesAlphaTestReference)\n        discard;\n}\n", true},
        {4, "    if (color.a >_glesAlphaTestReference)\n        discard;\n}\n", true},
        {5, "    if (color.a <=_glesAlphaTestReference)\n        discard;\n}\n", true},
        {6, "    if (color.a ==_glesAlphaTestReference)\n        discard;\n}\n", true},
        {7, "    if (color.a <_glesAlphaTestReference)\n        discard;\n}\n", true},
    };
    for (const Case& c : cases)
    {
        FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(FixedFunctionInputGLES(), 0);
        key.alphaTestFunc = (uint8_t)c.func;
        const std::string text = GenerateFixedFunctionFragmentGlsl(key, 200);
        const std::string tail(c.expectedTail);
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << c.func;
        EXPECT_EQ(c.reference, text.find("_glesAlphaTestReference;") != std::string::npos) << c.func;
    }
}

TEST(FixedFunctionKeyTest, CombinerStatements)
{
    struct Case { uint32_t descriptor; int part; const char* expected; };
    const Case cases[] = {
        {Modulate(kTex, kPrev), 0, "        color = (texture).rgba * (prev).rgba;\n"},
        {Modulate(kTex, kPrev), 1, "        color.rgb = (texture).rgb * (prev).rgb;\n"},
        {MakeCombinerDescriptorGLES(2, kConst, kOneMinusAlpha, kPrimary, kAlpha, 4), 2,
         "        color.a = ((vec4(1.0) - _glesTextureEnvColor3).a + (v_color).a) * float(4.0);\n"},
        {MakeCombinerDescriptorGLES(3, kTex, kOneMinusColor, kPrev, kColor, 2), 1,
         "        color.rgb = ((vec4(1.0) - texture).rgb + (prev).rgb - vec3(0.5)) * float(2.0);\n"},
        {MakeCombinerDescriptorGLES(4, kTex, kAlpha, kPrev, kColor, 1), 0,
         "        color = ((texture).aaaa - (prev).rgba);\n"},
        {MakeCombinerDescriptorGLES(5, kTex, kColor, kPrev, kColor, 1), 1,
         "        color.rgb = mix((prev).rgb, (texture).rgb, (prev).a);\n"},
        {MakeCombinerDescriptorGLES(6, kTex, kColor, kPrimary, kColor, 1), 1,
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a);\n"},
        {MakeCombinerDescriptorGLES(6, kTex, kColor, kPrimary, kColor, 1), 2, ""},
        {MakeCombinerDescriptorGLES(7, kTex, kColor, kPrimary, kColor, 1), 0,
         "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5)));\n"},
        {MakeCombinerDescriptorGLES(0, kTex, 5, 0, 0, 1), 0, "        color = (texture);\n"},
        // Three-argument forms: C is source 2 (constant) with operand 3 (bits 11-12 = 1).
        {MakeCombinerDescriptorGLES(0x80 | 0x02 | 0x08, kTex, kColor, kPrev, kColor, 1), 1,
         "        color.rgb = mix((prev).rgb, (texture).rgb, (vec4(1.0) - _glesTextureEnvColor3).a);\n"},
        {MakeCombinerDescriptorGLES(0x80 | 0x20 | 0x02 | 0x08, kTex, kColor, kPrev, kColor, 1), 0,
         "        color = ((texture).rgba * (vec4(1.0) - _glesTextureEnvColor3).aaaa + (prev).rgba);\n"},
        {MakeCombinerDescriptorGLES(0x80 | 0x60 | 0x03, kTex, kColor, kPrev, kColor, 1), 2,
         "        color.a = ((texture).a * (v_color).a - (prev).a);\n"},
    };
    for (const Case& c : cases)
    {
        std::ostringstream s;
        WriteCombinerStatement(s, 3, c.descriptor, c.part);
        EXPECT_EQ(c.expected, s.str()) << std::hex << c.descriptor << " part " << c.part;
    }
}

TEST(FixedFunctionKeyTest, MessagesOfUnsupportedInput)
{
    {
        LogRecorder log(LogRecorder::kScriptLog);
        FixedFunctionInputGLES in;
        in.lighting = true;
        in.colorMaterialMode = 3;
        const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(in, 0);
        EXPECT_EQ(kFFLighting | kFFAllDirectional, key.flags);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_NE(std::string::npos, log.Messages()[0].find("Unsupported color material mode"));
    }
    {
        LogRecorder log(LogRecorder::kScriptLog);
        std::ostringstream s;
        WriteCombinerStatement(s, 0, MakeCombinerDescriptorGLES(0x80 | 0x40, kTex, kColor, kPrev, kColor, 1), 0);
        EXPECT_EQ("        color = mix((prev).rgba, (texture).rgba, (prev).a);\n", s.str());
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_NE(std::string::npos,
                  log.Messages()[0].find("Combiner function not supported by OpenGLES, defaulting to LERP!"));
    }
    {
        LogRecorder console(LogRecorder::kConsole);
        std::ostringstream s;
        WriteCombinerArgument(s, 0, 0, 0, 7);
        WriteCombinerStatement(s, 0, MakeCombinerDescriptorGLES(12, kTex, kColor, kPrev, kColor, 1), 1);
        EXPECT_EQ("(vec4(1.0)).rgba        color.rgb = vec3(1.0);\n", s.str());
        EXPECT_NE(std::string::npos, console.Text().find("Error: Unsupported combiner source 7"));
        EXPECT_NE(std::string::npos, console.Text().find("Error: Unsupported combiner operation 12"));
    }
}

TEST(FixedFunctionKeyTest, SixLightsDeclareAndAddFour)
{
    FixedFunctionInputGLES in;
    in.lighting = true;
    in.lightCount = 6;
    for (int i = 0; i < 6; ++i)
        in.lightKinds[i] = 2;
    const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(in, 0);
    EXPECT_EQ(6, key.lightCount);
    EXPECT_EQ(0xFF222222u, key.lightKinds);
    const std::string text = GenerateFixedFunctionGlsl(key, 300, false);
    EXPECT_NE(std::string::npos, text.find("uniform vec4 vorel_LightColor3;\n"));
    EXPECT_EQ(std::string::npos, text.find("vorel_LightColor4"));
    size_t terms = 0;
    for (size_t p = text.find("color += computePointLight"); p != std::string::npos;
         p = text.find("color += computePointLight", p + 1))
        ++terms;
    EXPECT_EQ(4u, terms);
}

// A cube stage and an object-linear stage read their texture matrices even when the key marks no
// matrix for them: the matrices are declared, as plain uniforms and inside the uniform block.
TEST(FixedFunctionKeyTest, StagesThatReadTheirMatrixDeclareIt)
{
    FixedFunctionStateGLES key = {};
    key.stageCount = 2;
    key.cubeStages = 1;
    key.texGenModes[1] = 2;
    key.texMatrixModes = 0;
    for (bool blocks : {false, true})
    {
        const std::string text = GenerateFixedFunctionGlsl(key, 300, blocks);
        for (const char* name : {"glstate_matrix_texture0;", "glstate_matrix_texture1;"})
            EXPECT_NE(std::string::npos, text.find(std::string("highp mat4 ") + name)) << blocks << "\n" << text;
    }
}

TEST(FixedFunctionKeyTest, GoldenSources)
{
    for (const FFKeyCase& c : GoldenCases())
    {
        const FixedFunctionStateGLES key = KeyOf(c);
        for (int version : {200, 300})
        {
            const std::string base = std::string(c.name) + "." + std::to_string(version);
            ExpectGoldenText(base + ".vert", GenerateFixedFunctionGlsl(key, version, c.uniformBuffers));
            ExpectGoldenText(base + ".frag", GenerateFixedFunctionFragmentGlsl(key, version));
        }
    }
}

class FixedFunctionProgramTest : public GlslProgramTest
{
protected:
    void TearDown() override
    {
        m_Cache.Clear();
        GlslProgramTest::TearDown();
    }
    FixedFunctionCacheGLES m_Cache;
};

TEST_F(FixedFunctionProgramTest, EveryGoldenKeyCompilesAndLinksAtBothLevels)
{
    for (int level : {2, 3})
    {
        ASSERT_TRUE(Start(level));
        const int version = level == 3 ? 300 : 200;
        for (const FFKeyCase& c : GoldenCases())
        {
            if (c.uniformBuffers && level == 2)
                continue;
            LogRecorder log(LogRecorder::kScriptLog);
            LogRecorder console(LogRecorder::kConsole);
            FixedFunctionProgramGLES* program = m_Cache.GetProgram(KeyOf(c), version, c.uniformBuffers);
            ASSERT_NE(nullptr, program) << c.name << " " << version << "\n" << console.Text();
            EXPECT_NE(0u, program->GetProgram());
            EXPECT_TRUE(log.Messages().empty()) << c.name;
        }
        m_Cache.Clear();
        TearDown();
    }
}

TEST_F(FixedFunctionProgramTest, ShadersAreSharedAcrossKeysThatDoNotShapeThem)
{
    ASSERT_TRUE(Start(2));
    FixedFunctionInputGLES in = OneStage(FixedFunctionInputGLES());
    ASSERT_NE(nullptr, m_Cache.GetProgram(BuildFixedFunctionStateGLES(in, 0), 200, false));
    in.colorCombiners[0] = in.alphaCombiners[0] = Replace(kTex);
    ASSERT_NE(nullptr, m_Cache.GetProgram(BuildFixedFunctionStateGLES(in, 0), 200, false));
    EXPECT_EQ(2u, m_Cache.ProgramCount());
    EXPECT_EQ(1u, m_Cache.VertexShaderCount());
    EXPECT_EQ(2u, m_Cache.FragmentShaderCount());
    in.lighting = true;
    in.lightCount = 1;
    in.lightKinds[0] = 1;
    ASSERT_NE(nullptr, m_Cache.GetProgram(BuildFixedFunctionStateGLES(in, 0), 200, false));
    EXPECT_EQ(3u, m_Cache.ProgramCount());
    EXPECT_EQ(2u, m_Cache.VertexShaderCount());
    EXPECT_EQ(2u, m_Cache.FragmentShaderCount());
}

namespace
{
GLESCoreFunctions g_SavedFFCore;
void FailingGetShaderiv(GLuint shader, GLenum name, GLint* value)
{
    g_SavedFFCore.GetShaderiv(shader, name, value);
    if (name == GL_COMPILE_STATUS)
        *value = 0;
}
} // namespace

TEST_F(FixedFunctionProgramTest, FailedCompileIsCachedAndClearDeletesEverything)
{
    ASSERT_TRUE(Start(2));
    const FixedFunctionStateGLES good = BuildFixedFunctionStateGLES(OneStage(FixedFunctionInputGLES()), 0);
    FixedFunctionProgramGLES* built = m_Cache.GetProgram(good, 200, false);
    ASSERT_NE(nullptr, built);
    const GLuint program = built->GetProgram();

    FixedFunctionInputGLES in;
    in.alphaFunc = 5;
    const FixedFunctionStateGLES broken = BuildFixedFunctionStateGLES(in, 0);
    {
        LogRecorder quiet(LogRecorder::kConsole);
        GLESCountingLayer calls;
        calls.Install();
        g_SavedFFCore = GLES();
        GLES().GetShaderiv = &FailingGetShaderiv;
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(nullptr, m_Cache.GetProgram(broken, 200, false));
        GLES().GetShaderiv = g_SavedFFCore.GetShaderiv;
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_CompileShader));
    }
    EXPECT_EQ(2u, m_Cache.ProgramCount());

    std::vector<GLuint> shaders(8);
    GLsizei count = 0;
    glGetAttachedShaders(program, 8, &count, shaders.data());
    ASSERT_EQ(2, count);
    glUseProgram(0);
    ClearFixedFunctionProgramCache(m_Cache);
    EXPECT_EQ(0u, m_Cache.ProgramCount());
    EXPECT_EQ(0u, m_Cache.VertexShaderCount());
    EXPECT_EQ(0u, m_Cache.FragmentShaderCount());
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsShader(shaders[0]));
    EXPECT_FALSE(glIsShader(shaders[1]));
}

namespace
{
struct Vec4F
{
    float v[4];
};

// The CPU side of the combiner oracle: the expressions of the generator evaluated in float.
struct CombinerOracle
{
    Vec4F prev, texture, constant, primary;

    Vec4F Source(int source) const
    {
        switch (source)
        {
        case 0: return prev;
        case 1: return texture;
        case 2: return constant;
        default: return primary;
        }
    }
    // Operands 0-3; the alpha part answers the alpha in every component.
    Vec4F Arg(int part, int operand, int source) const
    {
        Vec4F x = Source(source);
        if (operand == 2 || operand == 3)
            for (float& c : x.v)
                c = 1.0f - c;
        Vec4F r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = (part == 2 || operand == 1 || operand == 3) ? x.v[3] : x.v[i];
        return r;
    }
    static float Dot3(const Vec4F& a, const Vec4F& b)
    {
        return 4.0f * ((a.v[0] - 0.5f) * (b.v[0] - 0.5f) + (a.v[1] - 0.5f) * (b.v[1] - 0.5f) +
                       (a.v[2] - 0.5f) * (b.v[2] - 0.5f));
    }
    // Applies one statement to color (part 0 all, 1 rgb, 2 alpha).
    void Statement(Vec4F& color, uint32_t d, int part) const
    {
        const int srcB = d & 3, operandB = (d >> 2) & 0x3F, srcA = (d >> 16) & 3, operandA = (d >> 18) & 0x3F;
        const int scale = (d >> 24) & 0xFF;
        int op = (d >> 8) & 0xFF, srcC = 0, operandC = 0;
        if (op & 0x80)
        {
            srcC = op & 3;
            operandC = (((op >> 3) & 3) << 1) | 1;
            const int form = (op >> 5) & 3;
            op = form == 1 ? 8 : form == 3 ? 9 : 5;
        }
        if (op == 6 || op == 7)
        {
            if (part == 2)
                return;
            part = 0;
        }
        const Vec4F A = Arg(part, operandA, srcA), B = Arg(part, operandB, srcB);
        const Vec4F C = Arg(op == 5 ? 2 : part, operandC, srcC);
        Vec4F r;
        for (int i = 0; i < 4; ++i)
        {
            float x = 0;
            switch (op)
            {
            case 0: x = A.v[i]; break;
            case 1: x = A.v[i] * B.v[i]; break;
            case 2: x = A.v[i] + B.v[i]; break;
            case 3: x = A.v[i] + B.v[i] - 0.5f; break;
            case 4: x = A.v[i] - B.v[i]; break;
            case 5: x = B.v[i] + (A.v[i] - B.v[i]) * C.v[3]; break;
            case 6: x = i < 3 ? Dot3(Arg(1, operandA, srcA), Arg(1, operandB, srcB)) : Arg(2, operandA, srcA).v[3]; break;
            case 7: x = Dot3(Arg(1, operandA, srcA), Arg(1, operandB, srcB)); break;
            case 8: x = A.v[i] * C.v[i] + B.v[i]; break;
            case 9: x = A.v[i] * C.v[i] - B.v[i]; break;
            }
            r.v[i] = x * (float)scale;
        }
        const int first = part == 2 ? 3 : 0, last = part == 1 ? 3 : 4;
        for (int i = first; i < last; ++i)
            color.v[i] = r.v[i];
    }
};

uint32_t RandomDescriptor(std::mt19937& rng)
{
    auto pick = [&rng](int n) { return (int)(rng() % (uint32_t)n); };
    static const int kScales[] = {1, 2, 4};
    const int scale = kScales[pick(3)];
    int op;
    if (pick(4) == 0)
    {
        static const int kForms[] = {0, 1, 3};
        op = 0x80 | (kForms[pick(3)] << 5) | (pick(2) << 3) | pick(4); // operand C 1 or 3
    }
    else
        op = pick(8);
    return MakeCombinerDescriptorGLES(op, pick(4), pick(4), pick(4), pick(4), scale);
}

Vec4F RandomColor(std::mt19937& rng)
{
    Vec4F c;
    for (float& x : c.v)
        x = (float)(rng() % 256u) / 255.0f;
    return c;
}

uint8_t ToByte(float x)
{
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return (uint8_t)std::lround(x * 255.0f);
}
} // namespace

TEST_F(FixedFunctionProgramTest, RandomKeysDrawTheCombinerAlphaTestAndFogOfACpuEvaluation)
{
    ASSERT_TRUE(Start(2));
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(4, 4));
    GLuint textures[4];
    glGenTextures(4, textures);
    std::mt19937 rng(20261217u);
    const float kBackground[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float kFogParams[4] = {0.8f, 0.9f, -0.7f, 0.9f};
    const float kDepth = 0.5f, kReference = 0.5f;
    float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, kDepth, 1};
    int checked = 0, discarded = 0;
    for (int iteration = 0; iteration < 500; ++iteration)
    {
        FixedFunctionInputGLES in;
        in.stageCount = 1 + (int)(rng() % 4u);
        for (int i = 0; i < in.stageCount; ++i)
        {
            in.colorCombiners[i] = RandomDescriptor(rng);
            in.alphaCombiners[i] = rng() % 3u == 0 ? in.colorCombiners[i] : RandomDescriptor(rng);
        }
        in.alphaFunc = (int)(rng() % 9u);
        const int fogMode = (int)(rng() % 4u);
        const Vec4F primary = RandomColor(rng), fogColor = RandomColor(rng);
        Vec4F texColors[4], constants[4];
        for (int i = 0; i < 4; ++i)
            texColors[i] = RandomColor(rng), constants[i] = RandomColor(rng);

        // The CPU result.
        Vec4F color = primary;
        for (int i = 0; i < in.stageCount; ++i)
        {
            CombinerOracle o{color, texColors[i], constants[i], primary};
            if (in.colorCombiners[i] != in.alphaCombiners[i])
            {
                o.Statement(color, in.colorCombiners[i], 1);
                o.Statement(color, in.alphaCombiners[i], 2);
            }
            else
                o.Statement(color, in.colorCombiners[i], 0);
        }
        const float a = color.v[3];
        if (std::fabs(a - kReference) < 0.02f && in.alphaFunc >= 2 && in.alphaFunc <= 7)
            continue; // too close to the reference to tell the comparison from rounding
        static const std::function<bool(float)> kPasses[9] = {
            [](float) { return true; }, [](float) { return false; },
            [](float x) { return x < 0.5f; }, [](float x) { return x == 0.5f; },
            [](float x) { return x <= 0.5f; }, [](float x) { return x > 0.5f; },
            [](float x) { return x != 0.5f; }, [](float x) { return x >= 0.5f; },
            [](float) { return true; }};
        const bool passes = kPasses[in.alphaFunc](a);
        float fog = 1.0f;
        if (fogMode == 1)
            fog = std::min(1.0f, std::max(0.0f, kFogParams[2] * kDepth + kFogParams[3]));
        else if (fogMode == 2)
            fog = std::exp2(-(kFogParams[1] * kDepth));
        else if (fogMode == 3)
            fog = std::exp2(-(kFogParams[0] * kDepth) * (kFogParams[0] * kDepth));
        uint8_t expected[4];
        for (int ch = 0; ch < 4; ++ch)
        {
            float x = color.v[ch];
            if (fogMode > 0 && ch < 3)
                x = x * fog + fogColor.v[ch] * (1.0f - fog);
            expected[ch] = passes ? ToByte(x) : ToByte(kBackground[ch]);
        }

        // The GPU result.
        FixedFunctionProgramGLES* program;
        {
            LogRecorder quiet(LogRecorder::kScriptLog);
            program = m_Cache.GetProgram(BuildFixedFunctionStateGLES(in, fogMode), 200, false);
        }
        ASSERT_NE(nullptr, program) << iteration;
        const GLuint p = program->GetProgram();
        glUseProgram(p);
        glUniformMatrix4fv(glGetUniformLocation(p, "glstate_matrix_mvp"), 1, GL_FALSE, mvp);
        glUniform1f(glGetUniformLocation(p, "_glesAlphaTestReference"), kReference);
        glUniform4fv(glGetUniformLocation(p, "_glesFogParams"), 1, kFogParams);
        glUniform4fv(glGetUniformLocation(p, "_glesFogColor"), 1, fogColor.v);
        for (int i = 0; i < in.stageCount; ++i)
        {
            char name[32];
            snprintf(name, sizeof(name), "_glesTextureEnvColor%d", i);
            glUniform4fv(glGetUniformLocation(p, name), 1, constants[i].v);
            uint8_t texel[4];
            for (int ch = 0; ch < 4; ++ch)
                texel[ch] = (uint8_t)std::lround(texColors[i].v[ch] * 255.0f);
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glActiveTexture(GL_TEXTURE0);
        target.Bind();
        glViewport(0, 0, 4, 4);
        glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glVertexAttrib4fv(1, primary.v);
        DrawQuad();
        const std::vector<uint8_t> pixels = target.ReadTopDown();
        ASSERT_EQ(64u, pixels.size());
        for (int ch = 0; ch < 4; ++ch)
            ASSERT_NEAR(expected[ch], pixels[5 * 4 + ch], 2)
                << "iteration " << iteration << " channel " << ch << "\n"
                << GenerateFixedFunctionFragmentGlsl(BuildFixedFunctionStateGLES(in, fogMode), 200);
        ++checked;
        discarded += passes ? 0 : 1;
    }
    glDeleteTextures(4, textures);
    EXPECT_GT(checked, 450);
    EXPECT_GT(discarded, 20);
}

TEST_F(FixedFunctionProgramTest, DirectionalLightWithColorMaterialAndSpecularMatchesTheCpuFormula)
{
    ASSERT_TRUE(Start(3));
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(4, 4));
    FixedFunctionInputGLES in;
    in.lighting = true;
    in.specular = true;
    in.colorMaterialMode = 2;
    in.lightCount = 1;
    in.lightKinds[0] = 1;
    FixedFunctionProgramGLES* program = m_Cache.GetProgram(BuildFixedFunctionStateGLES(in, 0), 300, false);
    ASSERT_NE(nullptr, program);
    const GLuint p = program->GetProgram();
    glUseProgram(p);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float normalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float vertexColor[4] = {0.8f, 0.6f, 0.4f, 0.7f};
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    const float lightDir[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    const float lightColor[4] = {0.9f, 0.7f, 0.5f, 1.0f};
    const float ambient[4] = {0.2f, 0.3f, 0.1f, 1.0f};
    const float emission[4] = {0.05f, 0.0f, 0.1f, 1.0f};
    const float specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float shininess = 8.0f;
    glUniformMatrix4fv(glGetUniformLocation(p, "glstate_matrix_mvp"), 1, GL_FALSE, identity);
    glUniformMatrix3fv(glGetUniformLocation(p, "_glesNormalMatrix"), 1, GL_FALSE, normalMatrix);
    glUniform4fv(glGetUniformLocation(p, "vorel_LightColor0"), 1, lightColor);
    glUniform4fv(glGetUniformLocation(p, "vorel_LightPosition0"), 1, lightDir);
    glUniform4fv(glGetUniformLocation(p, "_glesLightModel.ambient"), 1, ambient);
    glUniform4fv(glGetUniformLocation(p, "_glesFrontMaterial.emission"), 1, emission);
    glUniform4fv(glGetUniformLocation(p, "_glesFrontMaterial.specular"), 1, specular);
    glUniform1f(glGetUniformLocation(p, "_glesFrontMaterial.shininess"), shininess);
    target.Bind();
    glViewport(0, 0, 4, 4);
    glVertexAttrib4fv(1, vertexColor);
    glVertexAttrib3fv(2, normal);
    DrawQuad();
    const std::vector<uint8_t> pixels = target.ReadTopDown();

    // Ambient and diffuse follow the vertex colour; the half vector of (0, 0, 1) and the view
    // direction is (0, 0, 1).
    const float NdotL = 0.8f;
    const float HdotN = 0.8f;
    for (int ch = 0; ch < 3; ++ch)
    {
        float light = NdotL * vertexColor[ch] * lightColor[ch] +
                      std::pow(HdotN, shininess) * specular[ch] * lightColor[ch];
        light = std::min(1.0f, light);
        const float expected = emission[ch] + vertexColor[ch] * ambient[ch] + light;
        EXPECT_NEAR(ToByte(expected), pixels[5 * 4 + ch], 2) << ch;
    }
    EXPECT_NEAR(ToByte(vertexColor[3]), pixels[5 * 4 + 3], 2);
}
