// Fixed-function state, program installation and the GLSL draw preparation on Mesa.
#include "Runtime/GfxDevice/GLES/Tests/GlslProgramFixture.h"
#include "Runtime/GfxDevice/GLES/DrawPreparationGLES.h"
#include "Runtime/GfxDevice/GLES/TransformsGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <cstring>

namespace
{
class GLESDrawPreparation : public GlslProgramTest
{
};

class OtherKindProgram : public GpuProgramGL
{
public:
    OtherKindProgram() { m_GpuProgramType = kShaderProgramUnknown; }
    void ApplyGpuProgram() override {}
};

TEST_F(GLESDrawPreparation, FixedFunctionStateIsStoredByItsRules)
{
    ASSERT_TRUE(Start(2));
    DeviceStateGLES20& s = *m_State;
    BuiltinShaderParamValues& b = *m_Builtins;
    const float ambient[3] = {0.1f, 0.2f, 0.3f}, diffuse[4] = {0.4f, 0.5f, 0.6f, 0.7f};
    const float specular[3] = {0.8f, 0.9f, 1.0f}, emission[3] = {0.25f, 0.5f, 0.75f};
    struct { float in, stored; } shininess[] = {{2.0f, 128.0f}, {-1.0f, 0.0f}, {0.5f, 64.0f}};
    for (const auto& c : shininess)
    {
        SetMaterialGLES(s, ambient, diffuse, specular, emission, c.in);
        EXPECT_EQ(c.stored, s.material[kMaterialShininessGLES]) << c.in;
    }
    EXPECT_EQ(1.0f, s.material[kMaterialAmbientGLES + 3]);
    EXPECT_EQ(1.0f, s.material[kMaterialSpecularGLES + 3]);
    EXPECT_EQ(1.0f, s.material[kMaterialEmissionGLES + 3]);
    EXPECT_EQ(0.7f, s.material[kMaterialDiffuseGLES + 3]);

    GetGraphicsCaps().maxLights = 8;
    for (int i = 0; i < 4; ++i)
    {
        SetLightTypeGLES(s, i, 1);
        b.SetVectorParam(kShaderVecLight0Position + i, Vector4f(5, 5, 5, 1));
        b.SetVectorParam(kShaderVecLight0Diffuse + i, Vector4f(1, 1, 1, 1));
    }
    DisableLightsGLES(s, b, 4);
    EXPECT_EQ(4, s.lightCount); // at most four lights
    DisableLightsGLES(s, b, 2);
    EXPECT_EQ(2, s.lightCount);
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f pos = b.GetVectorParam(kShaderVecLight0Position + i);
        const Vector4f col = b.GetVectorParam(kShaderVecLight0Diffuse + i);
        if (i < 2)
            EXPECT_EQ(5.0f, pos.x) << i;
        else
        {
            EXPECT_TRUE(pos.x == 0 && pos.y == 0 && pos.z == 1 && pos.w == 0) << i;
            EXPECT_TRUE(col.x == 0 && col.y == 0 && col.z == 0 && col.w == 0) << i;
        }
    }

    GfxFogParams fog;
    fog.mode = 0;
    fog.density = 0.75f;
    DisableFogGLES(fog);
    EXPECT_EQ(0.75f, fog.density);
    fog.mode = 2;
    DisableFogGLES(fog);
    EXPECT_EQ(0, fog.mode);
    EXPECT_EQ(0.0f, fog.density);

    GfxFogParams linear;
    linear.mode = 1;
    linear.start = linear.end = 3.0f;
    linear.density = 2.0f;
    EnableFogGLES(fog, linear);
    s.alphaTestRef = 0.25f;
    WriteDrawBuiltinVectorsGLES(s, b, fog);
    const Vector4f fp = b.GetVectorParam(kShaderVecFogParams);
    EXPECT_FLOAT_EQ(2.0f * 1.2011224f, fp.x);
    EXPECT_FLOAT_EQ(2.0f * 1.442695f, fp.y);
    EXPECT_EQ(0.0f, fp.z);
    EXPECT_EQ(0.0f, fp.w);
    EXPECT_EQ(0.25f, b.GetVectorParam(kBuiltinAlphaTestReferenceGLES).w);
}

const char* kQueuedProgram =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\nuniform mat4 extra;\n"
    "uniform vec4 offs;\nvoid main() { gl_Position = glstate_matrix_mvp * (extra * _glesVertex + offs); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D tex;\nuniform lowp vec4 tint;\n"
    "void main() { gl_FragColor = tint * texture2D(tex, vec2(0.5)); }\n#endif\n";

void Queue(MaterialPropertyBlock& q, const char* name, int rows, int cols, const float* v, int count)
{
    FastPropertyName n;
    n.Init(name);
    q.properties.push_back({n.index, (uint8_t)rows, (uint8_t)cols, 1, (int32_t)q.values.size()});
    q.values.insert(q.values.end(), v, v + count);
}

TEST_F(GLESDrawPreparation, ProgramSelectionAndQueuedValues)
{
    ASSERT_TRUE(Start(2));
    DeviceStateGLES20& s = *m_State;
    GlslGpuProgramGLES* p = Create(kQueuedProgram);
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    GpuProgramParameters& params = *m_Params;

    // A program of another kind leaves fixed-function mode.
    OtherKindProgram other;
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &other};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params};
    std::vector<uint8_t> buffer(params.GetValuesSize() + 64, 0xAB);
    for (size_t i = 0; i < params.GetValuesSize(); ++i)
        buffer[i] = (uint8_t)i;
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, buffer.data()};
    SetShadersThreadableGLES(s, programs, paramList, buffers);
    EXPECT_FALSE(HasActiveGpuProgramGLES(s));
    EXPECT_TRUE(s.paramValues.empty());

    // Values queued before a fixed-function draw are dropped without a GL call.
    MaterialPropertyBlock queue;
    const float tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    Queue(queue, "tint", 1, 4, tint, 4);
    {
        GLESCountingLayer calls;
        calls.Install();
        bool drew = true;
        PrepareGlslDrawGLES(s, *m_Builtins, m_Fog, queue, &drew);
        UniformSetterGLES setter(s, p->uniformCaches[0]);
        UploadPendingBuiltinMatrices(queue, false, nullptr, setter);
        calls.Uninstall();
        EXPECT_FALSE(drew);
        EXPECT_EQ(0, calls.Total());
        EXPECT_TRUE(queue.properties.empty());
        EXPECT_TRUE(queue.values.empty());
    }

    // The GLSL program: exactly the declared bytes are copied.
    programs[1] = p;
    SetShadersThreadableGLES(s, programs, paramList, buffers);
    ASSERT_TRUE(HasActiveGpuProgramGLES(s));
    ASSERT_EQ(params.GetValuesSize(), s.paramValues.size());
    EXPECT_EQ(0, memcmp(buffer.data(), s.paramValues.data(), s.paramValues.size()));
    s.paramValues.clear(); // draw from the built-in values instead of the patterned bytes

    // Queued values reach the program by name and type; a mismatched type is skipped.
    const TextureID id = 4242;
    const GLuint name = GetOrCreateGLTextureName(id);
    m_Textures.push_back(id);
    float idWord;
    memcpy(&idWord, &id, 4);
    float extra[16];
    for (int i = 0; i < 16; ++i)
        extra[i] = 0.5f + (float)i;
    Queue(queue, "tint", 1, 4, tint, 4);
    Queue(queue, "extra", 4, 4, extra, 16);
    Queue(queue, "offs", 4, 4, extra, 16); // a matrix for a vector parameter: skipped
    Queue(queue, "tex", 0, 0, &idWord, 1);
    const float bogus[4] = {9, 9, 9, 9};
    Queue(queue, "notInTheProgram", 1, 4, bogus, 4);
    bool drew = false;
    EXPECT_EQ(0, PrepareGlslDrawGLES(s, *m_Builtins, m_Fog, queue, &drew));
    EXPECT_TRUE(drew);
    EXPECT_TRUE(queue.properties.empty());
    const GLuint prog = p->programs[0];
    float v[16] = {};
    glGetUniformfv(prog, glGetUniformLocation(prog, "tint"), v);
    EXPECT_EQ(0, memcmp(tint, v, 16));
    glGetUniformfv(prog, glGetUniformLocation(prog, "extra"), v);
    EXPECT_EQ(0, memcmp(extra, v, 64));
    glGetUniformfv(prog, glGetUniformLocation(prog, "offs"), v);
    EXPECT_NE(0, memcmp(extra, v, 16));
    const GpuProgramParameters::TextureParameter& tp = params.GetTextureParams()[0];
    glActiveTexture(GL_TEXTURE0 + tp.gpuIndex);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLint)name, bound);
    glActiveTexture(GL_TEXTURE0);

    // A second draw with unchanged matrices sends no matrix.
    Matrix4x4f world;
    world.SetIdentity();
    world.m_Data[12] = 2.0f;
    SetWorldMatrixGLES(s, world.m_Data);
    PrepareGlslDrawGLES(s, *m_Builtins, m_Fog, queue, nullptr);
    GLESCountingLayer calls;
    calls.Install();
    PrepareGlslDrawGLES(s, *m_Builtins, m_Fog, queue, nullptr);
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_UniformMatrix4fv));
    EXPECT_EQ(0, calls.Count(kGLESCall_UseProgram));
}
} // namespace
