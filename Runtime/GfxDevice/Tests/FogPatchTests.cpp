#include "Runtime/GfxDevice/GLESFogPatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <random>

struct ExtensionCase
{
    const char* list;
    const char* name;
    bool found;
};

class FindGLExtensionCases : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P(FindGLExtensionCases, WholeWordsOnly)
{
    EXPECT_EQ(GetParam().found, FindGLExtension(GetParam().list, GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FindGLExtensionCases,
    ::testing::Values(ExtensionCase{"GL_OES_depth24 GL_OES_rgb8", "GL_OES_depth24", true},
                      ExtensionCase{"GL_OES_rgb8 GL_OES_depth24", "GL_OES_depth24", true},
                      ExtensionCase{"GL_OES_depth24_stencil8", "GL_OES_depth24", false},
                      ExtensionCase{"GL_OES_depth24_stencil8 GL_OES_depth24", "GL_OES_depth24", true},
                      ExtensionCase{"XGL_OES_depth24 GL_OES_rgb8", "GL_OES_depth24", false},
                      ExtensionCase{"GL_OES_depth24 GL_OES_rgb8", "GL_OES_depth24 GL_OES_rgb8", false},
                      ExtensionCase{"GL_OES_depth24", "", false}, ExtensionCase{nullptr, "GL_OES_depth24", false},
                      ExtensionCase{"GL_OES_depth24", nullptr, false}));

struct VersionCase
{
    const char* source;
    int version;
};

class GLSLVersionCases : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(GLSLVersionCases, LeadingDirective)
{
    EXPECT_EQ(GetParam().version, GetGLSLVersion(GetParam().source));
}

INSTANTIATE_TEST_SUITE_P(Sources, GLSLVersionCases,
                         ::testing::Values(VersionCase{"#version 300 es\nvoid main(){}", 300},
                                           VersionCase{" \t\r\n#  version   100\n", 100},
                                           VersionCase{"void main(){}", 0}, VersionCase{"#versionX 300", 0},
                                           VersionCase{"#version", 0}, VersionCase{"", 0},
                                           VersionCase{"// #version 300 es\n", 0}, VersionCase{"#version es", 0}));

TEST(FogPatchHelpers, VaryingRoomDeclarationPointAndStatements)
{
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += "varying lowp vec4 v" + std::to_string(i) + ";\n";
    GraphicsCaps& caps = GetGraphicsCaps();
    const int saved = caps.maxVaryings;
    caps.maxVaryings = 8;
    EXPECT_FALSE(CanAddFogVaryings(seven));
    caps.maxVaryings = 9;
    EXPECT_TRUE(CanAddFogVaryings(seven));
    caps.maxVaryings = saved;

    EXPECT_EQ(0u, FindGLSLDeclarationPoint("void main(){}"));
    const std::string withDirectives = "\n#version 300 es\n#extension GL_X : enable\nprecision mediump float;";
    EXPECT_EQ(withDirectives.find("precision"), FindGLSLDeclarationPoint(withDirectives));
    EXPECT_EQ(12u, FindGLSLDeclarationPoint("#version 100"));

    size_t pos = 0;
    EXPECT_TRUE(FindStatementEnd("a = b;\r\n\nc;", pos));
    EXPECT_EQ(9u, pos);
    pos = 0;
    EXPECT_FALSE(FindStatementEnd("a = b;\n", pos));
    pos = 0;
    EXPECT_FALSE(FindStatementEnd("no statement", pos));

    std::string text = "aXbXc";
    ReplaceAll(text, "X", "XX", 2);
    EXPECT_EQ("aXbXXc", text);
    ReplaceAll(text, "", "Y", 0);
    EXPECT_EQ("aXbXXc", text);

    bool zero = false;
    EXPECT_TRUE(IsArrayUniformName("_Lights[0]", 10, 1, zero));
    EXPECT_TRUE(zero);
    EXPECT_TRUE(IsArrayUniformName("_Lights", 7, 4, zero));
    EXPECT_FALSE(zero);
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, zero));
    EXPECT_FALSE(zero);
}

namespace
{
struct ProgramSample
{
    const char* label;
    const char* vertex;
    const char* fragment;
    const char* expectedOutput;
};

const char* const kVS100 = "attribute highp vec4 _glesVertex;\nvarying lowp vec4 xlv_COLOR;\nvoid main() {\n"
                           "  gl_Position = _glesVertex;\n  xlv_COLOR = vec4(0.2, 0.4, 0.6, 1.0);\n}\n";
const char* const kVS300 = "#version 300 es\nin highp vec4 _glesVertex;\nout lowp vec4 xlv_COLOR;\nvoid main() {\n"
                           "  gl_Position = _glesVertex;\n  xlv_COLOR = vec4(0.2, 0.4, 0.6, 1.0);\n}\n";

const ProgramSample kSamples[] = {
    {"Es100", kVS100, "varying lowp vec4 xlv_COLOR;\nvoid main() {\n  gl_FragColor = xlv_COLOR;\n}\n", "gl_FragColor"},
    {"Es300FragData", kVS300,
     "#version 300 es\nprecision mediump float;\nin lowp vec4 xlv_COLOR;\nout mediump vec4 _glesFragData[4];\n"
     "void main() {\n  _glesFragData[0] = xlv_COLOR;\n}\n",
     "_glesFragData[0]"},
    {"Es300FragColor", kVS300,
     "#version 300 es\nprecision mediump float;\nin lowp vec4 xlv_COLOR;\nout mediump vec4 _glesFragColor;\n"
     "void main() {\n  _glesFragColor = xlv_COLOR;\n}\n",
     "_glesFragColor"},
    {"CommentMentionsFragColor", kVS100,
     "// this shader does not write gl_FragColor\nvarying lowp vec4 xlv_COLOR;\nvoid main() {\n"
     "  gl_FragData[0] = xlv_COLOR; // nor gl_FragColor here\n}\n",
     "gl_FragData[0]"},
    {"FunctionNamedDomain", kVS100,
     "varying lowp vec4 xlv_COLOR;\n/* the main { colour */\nlowp vec4 domain(lowp vec4 c) { return c; }\n"
     "// main() {\nvoid main () {\n  gl_FragColor = domain(xlv_COLOR);\n}\n",
     "gl_FragColor"},
    {"MainEndsWithoutBlank", "attribute highp vec4 _glesVertex;\nvarying lowp vec4 xlv_COLOR;\nvoid main() {"
                             "gl_Position = _glesVertex;xlv_COLOR = vec4(0.2, 0.4, 0.6, 1.0);}",
     "varying lowp vec4 xlv_COLOR;\nvoid main() {gl_FragColor = xlv_COLOR;}", "gl_FragColor"}};

const float kFogColor[4] = {0.9f, 0.1f, 0.3f, 1.0f};
const uint8_t kUnfogged[3] = {51, 102, 153};

GLuint Compile(GLenum type, const std::string& source, std::string& log)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char buffer[2048] = {};
        glGetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
        log += buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const std::string& vs, const std::string& fs, std::string& log)
{
    GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, log);
    if (!v || !f)
    {
        if (v)
            glDeleteShader(v);
        if (f)
            glDeleteShader(f);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glBindAttribLocation(program, 0, "_glesVertex");
    glLinkProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        char buffer[2048] = {};
        glGetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
        log += buffer;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void DrawQuad(GLuint program, const float fogParams[4])
{
    static const float kQuad[] = {-1, -1, 0.5f, 1, 1, -1, 0.5f, 1, -1, 1, 0.5f, 1, 1, 1, 0.5f, 1};
    glUseProgram(program);
    const GLint params = glGetUniformLocation(program, "_vorel_FogParams");
    const GLint color = glGetUniformLocation(program, "_vorel_FogColor");
    if (params >= 0)
        glUniform4fv(params, 1, fogParams);
    if (color >= 0)
        glUniform4fv(color, 1, kFogColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, kQuad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
}

struct FogDrawCase
{
    int esLevel;
    int sample;
};

std::string FogDrawCaseName(const ::testing::TestParamInfo<FogDrawCase>& info)
{
    return std::string("Es") + std::to_string(info.param.esLevel) + "_" + kSamples[info.param.sample].label;
}

class FogPatchOnMesa : public ::testing::TestWithParam<FogDrawCase>
{
};
} // namespace

TEST_P(FogPatchOnMesa, EveryModeCompilesAndBlendsTowardsTheFogColour)
{
    GLTestContext context;
    std::string error;
    ASSERT_TRUE(context.Create(GetParam().esLevel, error)) << error;
    const ProgramSample& sample = kSamples[GetParam().sample];

    // Factor 0 for every mode at z = 0.5: exp2(-(1000*0.5)^2), exp2(-10000*0.5), clamp(0*z + 0).
    const float factorZero[4] = {1000.0f, 10000.0f, 0.0f, 0.0f};
    const float factorOne[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    for (int perVertex = 0; perVertex < 2; ++perVertex)
        for (int mode = 0; mode <= 3; ++mode)
        {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << (perVertex ? " per vertex" : " per pixel"));
            std::string vs = sample.vertex, fs = sample.fragment;
            ASSERT_TRUE(PatchShaderFog(vs, fs, mode, perVertex != 0));
            std::string log;
            GLuint program = Link(vs, fs, log);
            ASSERT_NE(0u, program) << log << "\n--- vertex\n" << vs << "\n--- fragment\n" << fs;
            EXPECT_NE(std::string::npos, fs.find(std::string(sample.expectedOutput) + " = _patchFragColor"));
            if (mode >= 1)
            {
                uint8_t px[4];
                DrawQuad(program, factorZero);
                context.ReadPixel(32, 32, px);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(kFogColor[c] * 255.0f, px[c], 1.01) << "channel " << c;
                DrawQuad(program, factorOne);
                context.ReadPixel(32, 32, px);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(kUnfogged[c], px[c], 1) << "channel " << c;
                EXPECT_EQ(255, px[3]);
            }
            glDeleteProgram(program);
            EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        }
}

INSTANTIATE_TEST_SUITE_P(Samples, FogPatchOnMesa,
                         ::testing::Values(FogDrawCase{2, 0}, FogDrawCase{2, 1}, FogDrawCase{2, 2}, FogDrawCase{2, 3},
                                           FogDrawCase{2, 4}, FogDrawCase{2, 5}, FogDrawCase{3, 0}, FogDrawCase{3, 1},
                                           FogDrawCase{3, 2}, FogDrawCase{3, 3}, FogDrawCase{3, 4}, FogDrawCase{3, 5}),
                         FogDrawCaseName);

TEST(FogPatch, DeclarationKeywordsFollowTheVersion)
{
    std::string vs = kVS100, fs = kSamples[0].fragment;
    ASSERT_TRUE(PatchShaderFog(vs, fs, 1, false));
    EXPECT_EQ(0u, fs.find("uniform lowp vec4 _vorel_FogColor;\nvarying lowp float _vorel_FogVar;\n"));
    vs = kVS300;
    fs = kSamples[2].fragment;
    ASSERT_TRUE(PatchShaderFog(vs, fs, 1, false));
    EXPECT_NE(std::string::npos, fs.find("#version 300 es\nuniform lowp vec4 _vorel_FogColor;\nin lowp float _vorel_FogVar;\n"));
    EXPECT_NE(std::string::npos, vs.find("out lowp float _vorel_FogVar;"));

    // Mode 0 still redirects the output and mixes, but computes no factor.
    vs = kVS100;
    fs = kSamples[0].fragment;
    ASSERT_TRUE(PatchShaderFog(vs, fs, 0, false));
    EXPECT_EQ(std::string::npos, vs.find("_vorel_FogVar ="));
    EXPECT_NE(std::string::npos, fs.find("mix (_vorel_FogColor.rgb"));
}

TEST(FogPatch, RefusesSourcesWithoutPositionOutputOrMain)
{
    std::string vs = "void main() { }", fs = kSamples[0].fragment;
    EXPECT_FALSE(PatchShaderFog(vs, fs, 1, false));
    vs = kVS100;
    fs = "void main() { lowp vec4 c = vec4(1.0); }";
    EXPECT_FALSE(PatchShaderFog(vs, fs, 1, false));
    vs = kVS100;
    fs = "// void main() {\nvoid domain() { gl_FragColor = vec4(1.0); }";
    EXPECT_FALSE(PatchShaderFog(vs, fs, 1, false));
    vs = "gl_Position = x";
    fs = kSamples[0].fragment;
    EXPECT_FALSE(PatchShaderFog(vs, fs, 1, false));
}

TEST(FogPatch, QueryExtensionOnTheRealContext)
{
    GLTestContext context;
    std::string error;
    ASSERT_TRUE(context.Create(2, error)) << error;
    const std::string list = (const char*)glGetString(GL_EXTENSIONS);
    const std::string first = list.substr(0, list.find(' '));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(QueryGLExtension(first.c_str()));
    EXPECT_FALSE(QueryGLExtension(first.substr(0, first.size() - 1).c_str()));
    EXPECT_FALSE(QueryGLExtension("GL_VOREL_not_an_extension"));
    EXPECT_FALSE(QueryGLExtension(""));
}

TEST(FogPatch, MutatedSourcesStayInBounds)
{
    std::mt19937 rng(77);
    const char kAlphabet[] = "main(){};/*\n gl_Position gl_FragColor _glesFragData[0] #version 300 es\r";
    int patchedCount = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const ProgramSample& sample = kSamples[rng() % 6];
        std::string vs = sample.vertex, fs = sample.fragment;
        std::string& target = (rng() & 1) ? vs : fs;
        const int edits = 1 + (int)(rng() % 4);
        for (int e = 0; e < edits && !target.empty(); ++e)
        {
            const size_t pos = rng() % (target.size() + 1);
            switch (rng() % 4)
            {
            case 0: target.erase(pos, rng() % 16); break;
            case 1: target.insert(pos, 1, kAlphabet[rng() % (sizeof(kAlphabet) - 1)]); break;
            case 2: target.resize(pos); break;
            default:
                if (pos < target.size())
                    target[pos] = (char)(rng() % 256);
                break;
            }
        }
        const bool hadPosition = vs.find("gl_Position") != std::string::npos;
        bool hadOutput = false;
        for (const char* output : {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor"})
            hadOutput = hadOutput || fs.find(output) != std::string::npos;
        const bool patched = PatchShaderFog(vs, fs, (int)(rng() % 5) - 1, (rng() & 1) != 0);
        // A source without a position statement or a fragment output is never patched; a patched
        // pair carries the fog parameters and writes the output through the temporary.
        if (!hadPosition || !hadOutput)
            ASSERT_FALSE(patched) << i;
        if (patched)
        {
            ASSERT_NE(vs.find("_vorel_FogParams"), std::string::npos) << i;
            ASSERT_NE(fs.find("_patchFragColor"), std::string::npos) << i;
            ++patchedCount;
        }
    }
    // The mutations leave many pairs patchable and break many others.
    EXPECT_GT(patchedCount, 1000);
    EXPECT_LT(patchedCount, 99000);
}
