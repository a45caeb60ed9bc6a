// Uniform discovery, the uniform value cache and the built-in value upload, on programs linked on
// Mesa.
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/GLES/GlesEntryPoints.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <memory>

namespace
{
const GpuProgramParameters::ValueParameter* FindValue(const GpuProgramParameters& params, const char* name)
{
    FastPropertyName n(name);
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
        if (p.nameIndex == n.index)
            return &p;
    return nullptr;
}

const GpuProgramParameters::TextureParameter* FindTexture(const GpuProgramParameters& params, const char* name)
{
    FastPropertyName n(name);
    for (const GpuProgramParameters::TextureParameter& p : params.GetTextureParams())
        if (p.nameIndex == n.index)
            return &p;
    return nullptr;
}

class GLESUniforms : public GLESContextTest
{
protected:
    void TearDown() override
    {
        if (m_Program)
        {
            glUseProgram(0);
            glDeleteProgram(m_Program);
        }
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        GLESContextTest::TearDown();
    }
    GLuint Link(const std::string& vs, const std::string& fs)
    {
        std::string error;
        const char* const attributes[] = {"p"};
        m_Program = CompileTestProgram(vs.c_str(), fs.c_str(), error, attributes, 1);
        EXPECT_NE(0u, m_Program) << error;
        return m_Program;
    }
    GLuint m_Program = 0;
};

const char* kDiscoveryVS =
    "attribute vec4 p;\n"
    "struct LightSource { vec4 diffuse; vec4 position; vec4 spotDirection; vec4 atten; };\n"
    "struct LightModel { vec4 ambient; };\n"
    "uniform LightSource _glesLightSource[4];\n"
    "uniform LightModel _glesLightModel;\n"
    "uniform vec4 f[1];\n"
    "uniform vec4 arr[3];\n"
    "uniform vec4 big[100];\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "uniform mat3 m3;\n"
    "uniform mat4 m4;\n"
    "uniform mat2 m2;\n"
    "uniform vec4 _vorel_FogParams;\n"
    "uniform int iv;\n"
    "uniform ivec2 i2;\n"
    "uniform bool bv;\n"
    "varying vec4 v;\n"
    "void main() {\n"
    "  vec4 s = f[0] + arr[0] + arr[1] + arr[2] + _glesLightModel.ambient + vec4(gl_DepthRange.near);\n"
    "  for (int i = 0; i < 4; ++i) s += _glesLightSource[i].diffuse + _glesLightSource[i].position +\n"
    "      _glesLightSource[i].spotDirection + _glesLightSource[i].atten;\n"
    "  for (int i = 0; i < 100; ++i) s += big[i];\n"
    "  s.xyz += m3 * s.xyz; s.xy += m2 * s.xy; s += m4 * s + _vorel_FogParams;\n"
    "  s.x += float(iv) + float(i2.y) + (bv ? 1.0 : 0.0);\n"
    "  v = s; gl_Position = glstate_matrix_mvp * p;\n"
    "}\n";
const char* kDiscoveryFS =
    "precision mediump float;\n"
    "varying vec4 v;\n"
    "uniform vec4 _vorel_FogColor;\n"
    "uniform sampler2D tA; uniform sampler2D tB; uniform samplerCube tC;\n"
    "void main() { gl_FragColor = v + _vorel_FogColor + texture2D(tA, v.xy) + texture2D(tB, v.xy) +\n"
    "  textureCube(tC, v.xyz); }\n";
} // namespace

TEST_F(GLESUniforms, DiscoveryRegistersEngineNamesKindsAndSamplers)
{
    ASSERT_TRUE(CreateContext(2));
    const GLuint program = Link(kDiscoveryVS, kDiscoveryFS);
    ASSERT_NE(0u, program);
    glUseProgram(program);
    GpuProgramParameters params;
    LogRecorder log(LogRecorder::kScriptLog);
    DiscoverProgramUniforms(program, params, nullptr, true);

    EXPECT_EQ(1, log.CountExact("GLSL: array sizes larger than 99 not supported"));
    const GpuProgramParameters::ValueParameter* f0 = FindValue(params, "f0");
    ASSERT_NE(nullptr, f0);
    EXPECT_EQ(glGetUniformLocation(program, "f[0]"), f0->gpuIndex);
    for (int e = 0; e < 3; ++e)
    {
        const std::string name = "arr" + std::to_string(e);
        const GpuProgramParameters::ValueParameter* a = FindValue(params, name.c_str());
        ASSERT_NE(nullptr, a) << name;
        EXPECT_EQ(glGetUniformLocation(program, ("arr[" + std::to_string(e) + "]").c_str()), a->gpuIndex);
    }
    EXPECT_NE(nullptr, FindValue(params, "big98"));
    EXPECT_EQ(nullptr, FindValue(params, "big99"));
    int bigCount = 0;
    for (int e = 0; e < 100; ++e)
        bigCount += FindValue(params, ("big" + std::to_string(e)).c_str()) ? 1 : 0;
    EXPECT_EQ(99, bigCount);

    for (int l = 0; l < 4; ++l)
    {
        const std::string i = std::to_string(l);
        for (const char* engine : {"vorel_LightColor", "vorel_LightPosition", "vorel_SpotDirection", "vorel_LightAtten"})
            EXPECT_NE(nullptr, FindValue(params, (engine + i).c_str())) << engine << i;
    }
    const GpuProgramParameters::ValueParameter* position1 = FindValue(params, "vorel_LightPosition1");
    ASSERT_NE(nullptr, position1);
    EXPECT_EQ(glGetUniformLocation(program, "_glesLightSource[1].position"), position1->gpuIndex);
    EXPECT_NE(nullptr, FindValue(params, "glstate_lightmodel_ambient"));

    EXPECT_EQ(nullptr, FindValue(params, "gl_DepthRange.near"));
    EXPECT_EQ(nullptr, FindValue(params, "_vorel_FogParams"));
    EXPECT_EQ(nullptr, FindValue(params, "_vorel_FogColor"));
    EXPECT_EQ(nullptr, FindValue(params, "m2"));

    struct Kind
    {
        const char* name;
        int valueType, rows, cols;
    };
    for (const Kind& k : {Kind{"bv", 2, 1, 1}, Kind{"iv", 1, 1, 1}, Kind{"i2", 1, 1, 2}, Kind{"m3", 0, 3, 3},
                          Kind{"m4", 0, 4, 4}, Kind{"f0", 0, 1, 4}})
    {
        const GpuProgramParameters::ValueParameter* p = FindValue(params, k.name);
        ASSERT_NE(nullptr, p) << k.name;
        EXPECT_EQ(k.valueType, p->valueType) << k.name;
        EXPECT_EQ(k.rows, p->rows) << k.name;
        EXPECT_EQ(k.cols, p->cols) << k.name;
    }

    // Samplers get units 0, 1, 2 in discovery order, and the program samples from them.
    ASSERT_EQ(3u, params.GetTextureParams().size());
    for (size_t i = 0; i < 3; ++i)
    {
        const GpuProgramParameters::TextureParameter& t = params.GetTextureParams()[i];
        EXPECT_EQ((int)i, t.gpuIndex);
        EXPECT_EQ(-1, t.samplerIndex);
    }
    for (const char* sampler : {"tA", "tB", "tC"})
    {
        const GpuProgramParameters::TextureParameter* t = FindTexture(params, sampler);
        ASSERT_NE(nullptr, t) << sampler;
        GLint unit = -1;
        glGetUniformiv(program, glGetUniformLocation(program, sampler), &unit);
        EXPECT_EQ(t->gpuIndex, unit) << sampler;
        EXPECT_EQ(strcmp(sampler, "tC") == 0 ? 4 : 2, t->dimension);
    }
    // The built-in matrix goes to the location table, not the value list.
    EXPECT_EQ(nullptr, FindValue(params, "glstate_matrix_mvp"));
    EXPECT_EQ(glGetUniformLocation(program, "glstate_matrix_mvp"), params.GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex);
}

TEST_F(GLESUniforms, UniformBlocksMatchWhatGLReports)
{
    ASSERT_TRUE(CreateContext(3));
    RefreshGlesExtensionString();
    FillGLES30EntryPoints();
    GetGraphicsCaps().hasUniformBuffers = true;
    const GLuint program = Link("#version 300 es\nin vec4 p;\n"
                                "layout(std140) uniform Shared { vec4 a; mat4 b; float c; vec4 d[2]; };\n"
                                "out vec4 v; void main() { v = a + b * p + vec4(c) + d[1]; gl_Position = p; }\n",
                                "#version 300 es\nprecision mediump float; in vec4 v; out vec4 o;\n"
                                "void main() { o = v; }\n");
    ASSERT_NE(0u, program);
    GpuProgramParameters params;
    DiscoverProgramUniforms(program, params, nullptr, false);
    ASSERT_EQ(1u, params.GetConstantBuffers().size());
    const GpuProgramParameters::ConstantBuffer& cb = params.GetConstantBuffers()[0];
    EXPECT_EQ(FastPropertyName("Shared").index, cb.nameIndex);
    GLint size = 0, binding = -1;
    glGetActiveUniformBlockiv(program, 0, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(program, 0, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(size, cb.size);
    EXPECT_EQ(0, cb.bindIndex);
    EXPECT_EQ(0, binding);
    struct Member
    {
        const char* glName;
        const char* engineName;
        int element;
    };
    for (const Member& m : {Member{"a", "a", 0}, Member{"b", "b", 0}, Member{"c", "c", 0}, Member{"d[0]", "d0", 0},
                            Member{"d[1]", "d1", 1}})
    {
        const GLchar* names[] = {m.glName};
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(program, 1, names, &index);
        ASSERT_NE(GL_INVALID_INDEX, index) << m.glName;
        GLint offset = -1;
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
        GLint stride = 0;
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &stride);
        offset += m.element * stride; // GL names the array by its first element
        FastPropertyName n(m.engineName);
        bool found = false;
        for (const GpuProgramParameters::ValueParameter& p : cb.valueParams)
            if (p.nameIndex == n.index)
            {
                found = true;
                EXPECT_EQ(offset, p.gpuIndex) << m.glName;
            }
        EXPECT_TRUE(found) << m.engineName;
    }
}

TEST_F(GLESUniforms, TheCacheFiltersRepeatsAndConvertsIntegers)
{
    ASSERT_TRUE(CreateContext(2));
    const GLuint program = Link("attribute vec4 p; uniform float uf; uniform int ui; uniform bvec2 ub; uniform mat4 um;\n"
                                "varying vec4 v; void main() { v = vec4(uf + float(ui) + (ub.y ? 1.0 : 0.0));\n"
                                " gl_Position = um * p; }",
                                "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }");
    ASSERT_NE(0u, program);
    glUseProgram(program);
    GpuProgramParameters params;
    DiscoverProgramUniforms(program, params, nullptr, false);
    params.Finish();
    UniformCacheGLES cache;
    CreateUniformCache(cache, params, -1, -1);
    const GLint uf = glGetUniformLocation(program, "uf"), ui = glGetUniformLocation(program, "ui");
    const GLint ub = glGetUniformLocation(program, "ub"), um = glGetUniformLocation(program, "um");

    GLESRecordingLayer calls;
    calls.Install();
    const float zero[4] = {0, 0, 0, 0};
    SetUniform1(cache, false, uf, zero); // GL holds 0 already, but the first upload always goes
    EXPECT_EQ(1, calls.Count(kGLESCall_Uniform1fv));
    const float half[4] = {0.5f, 0, 0, 0};
    SetUniform1(cache, false, uf, half);
    SetUniform1(cache, false, uf, half);
    EXPECT_EQ(2, calls.Count(kGLESCall_Uniform1fv));
    const float twoNine[4] = {2.9f, 0, 0, 0};
    SetUniform1(cache, true, ui, twoNine);
    const float bools[4] = {0.0f, 1.0f, 0, 0};
    SetUniform2(cache, true, ub, bools);
    EXPECT_EQ(1, calls.Count(kGLESCall_Uniform1iv));
    EXPECT_EQ(1, calls.Count(kGLESCall_Uniform2iv));
    EXPECT_EQ(0, calls.Count(kGLESCall_Uniform2fv));
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetUniformMatrix(cache, um, 4, m);
    SetUniformMatrix(cache, um, 4, m);
    EXPECT_EQ(1, calls.Count(kGLESCall_UniformMatrix4fv));
    m[12] = 3.0f;
    SetUniformMatrix(cache, um, 4, m);
    EXPECT_EQ(2, calls.Count(kGLESCall_UniformMatrix4fv));
    calls.Uninstall();

    GLint i = 0;
    glGetUniformiv(program, ui, &i);
    EXPECT_EQ(2, i);
    GLint b[2] = {0, 0};
    glGetUniformiv(program, ub, b);
    EXPECT_EQ(0, b[0]);
    EXPECT_EQ(1, b[1]);
    GLfloat back[16];
    glGetUniformfv(program, um, back);
    EXPECT_EQ(3.0f, back[12]);
    DestroyUniformCache(cache);
    EXPECT_EQ(nullptr, cache.vectors);
}

TEST_F(GLESUniforms, BuiltinValuesReachTheProgramFromTheBlockAndFromAPackedStream)
{
    ASSERT_TRUE(CreateContext(2));
    const std::string vectorName = GetBuiltinVectorParamName(kShaderVecLight0Position + 1);
    const std::string matrixName = GetBuiltinMatrixParamName(kShaderMatView);
    const GLuint program = Link("attribute vec4 p; uniform vec4 " + vectorName + "; uniform mat4 " + matrixName +
                                    "; uniform mat3 m3;\n varying vec4 v; void main() { v = " + vectorName +
                                    " + vec4(m3 * p.xyz, 1.0); gl_Position = " + matrixName + " * p; }",
                                "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }");
    ASSERT_NE(0u, program);
    glUseProgram(program);
    GpuProgramParameters params;
    DiscoverProgramUniforms(program, params, nullptr, false);
    params.Finish();
    ASSERT_EQ(3u, params.GetValueParams().size());
    UniformCacheGLES cache;
    CreateUniformCache(cache, params, -1, -1);

    std::unique_ptr<BuiltinShaderParamValues> builtins(new BuiltinShaderParamValues);
    builtins->SetVectorParam(kShaderVecLight0Position + 1, Vector4f(1.5f, -2.0f, 3.25f, 4.0f));
    Matrix4x4f view;
    for (int i = 0; i < 16; ++i)
        view[i] = (float)(i + 1) * 0.5f;
    builtins->SetMatrixParam(kShaderMatView, view);
    ApplyBuiltinValues(cache, params, *builtins, nullptr);
    GLfloat v[4], mat[16];
    glGetUniformfv(program, glGetUniformLocation(program, vectorName.c_str()), v);
    EXPECT_EQ(1.5f, v[0]);
    EXPECT_EQ(3.25f, v[2]);
    glGetUniformfv(program, glGetUniformLocation(program, matrixName.c_str()), mat);
    EXPECT_EQ(0, memcmp(mat, view.m_Data, sizeof(mat)));

    // A packed stream in parameter order: 16 bytes per vector, a count word and the words per matrix.
    std::vector<uint8_t> stream;
    float m3Value[16] = {};
    for (int i = 0; i < 16; ++i)
        m3Value[i] = (float)i;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
    {
        if (p.rows <= 1)
        {
            const float value[4] = {9, 8, 7, 6};
            stream.insert(stream.end(), (const uint8_t*)value, (const uint8_t*)value + 16);
            continue;
        }
        const int32_t count = 16;
        stream.insert(stream.end(), (const uint8_t*)&count, (const uint8_t*)&count + 4);
        stream.insert(stream.end(), (const uint8_t*)m3Value, (const uint8_t*)m3Value + 64);
    }
    const uint8_t* cursor = stream.data();
    ApplyBuiltinValues(cache, params, *builtins, &cursor);
    EXPECT_EQ(stream.data() + stream.size(), cursor);
    glGetUniformfv(program, glGetUniformLocation(program, vectorName.c_str()), v);
    EXPECT_EQ(9.0f, v[0]);
    EXPECT_EQ(6.0f, v[3]);
    GLfloat m3[9];
    glGetUniformfv(program, glGetUniformLocation(program, "m3"), m3);
    const float upperLeft[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    EXPECT_EQ(0, memcmp(m3, upperLeft, sizeof(m3)));
    glGetUniformfv(program, glGetUniformLocation(program, matrixName.c_str()), mat);
    EXPECT_EQ(0, memcmp(mat, m3Value, sizeof(mat)));
    DestroyUniformCache(cache);
}
