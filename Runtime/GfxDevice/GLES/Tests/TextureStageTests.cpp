// Texture binding, sampler parameters, texture transforms and the fixed-function stages.
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"

#include <memory>

namespace
{
class GLESTextureStages : public GLESContextTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateContext(2));
        GraphicsCaps& caps = GetGraphicsCaps();
        caps = GraphicsCaps();
        caps.maxTexUnits = 8;
        caps.maxVertexAttributes = 16;
        GLint aniso = 1;
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        caps.maxAnisoLevel = aniso;
        state.reset(new DeviceStateGLES20);
        InitDeviceStateGLES(*state);
        ResetDeviceStateCacheGLES(*state);
    }
    void TearDown() override
    {
        for (TextureID id : ids)
        {
            GLuint name = (GLuint)GLTextureNameMap::Find(id);
            glDeleteTextures(1, &name);
            GLTextureNameMap::Remove(id);
        }
        state.reset();
        glActiveTexture(GL_TEXTURE0);
        GetGraphicsCaps() = GraphicsCaps();
        GLESContextTest::TearDown();
    }
    GLuint Texture(TextureID id)
    {
        ids.push_back(id);
        return GetOrCreateGLTextureName(id);
    }
    static GLint GetInt(GLenum name)
    {
        GLint v = -1;
        glGetIntegerv(name, &v);
        return v;
    }

    std::unique_ptr<DeviceStateGLES20> state;
    std::vector<TextureID> ids;
};
} // namespace

TEST_F(GLESTextureStages, BindsAreFilteredPerUnitByName)
{
    const GLuint name = Texture(100);
    GLESRecordingLayer calls;
    calls.Install();
    SetTextureGLES(*state, 0, 100, kTexDim2D);
    SetTextureGLES(*state, 0, 100, kTexDim2D);
    EXPECT_EQ(1, calls.Count(kGLESCall_BindTexture));
    EXPECT_EQ(1, calls.Count(kGLESCall_ActiveTexture));
    // Unit 3 first raises the active count to 4; unit 1 stays below it and is filtered.
    SetTextureGLES(*state, 3, 100, kTexDim2D);
    EXPECT_EQ(4, state->activeTextureUnitCount);
    EXPECT_EQ(2, calls.Count(kGLESCall_BindTexture));
    // A unit at or above the count is always bound again, even with the same name.
    state->activeTextureUnitCount = 2;
    SetTextureGLES(*state, 3, 100, kTexDim2D);
    EXPECT_EQ(3, calls.Count(kGLESCall_BindTexture));
    EXPECT_EQ(2, calls.Count(kGLESCall_ActiveTexture)); // 0 and 3; the second 3 is filtered
    SetTextureGLES(*state, 3, 100, kTexDim2D);
    EXPECT_EQ(3, calls.Count(kGLESCall_BindTexture));
    // An unknown ID binds name 0.
    SetTextureGLES(*state, 3, 4242, kTexDim2D);
    calls.Uninstall();
    EXPECT_EQ(0, GetInt(GL_TEXTURE_BINDING_2D));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ((GLint)name, GetInt(GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(0, state->textureUnits[3].texGen);
}

struct ParamsCase
{
    int filter;
    bool mipmaps;
    int wrap;
    int aniso;
    GLint minFilter, magFilter, wrapGL, anisoGL;
};

class GLESTextureParams : public GLESTextureStages, public ::testing::WithParamInterface<ParamsCase>
{
};

TEST_P(GLESTextureParams, ReachTheTexture)
{
    const ParamsCase& c = GetParam();
    const GLuint name = Texture(200);
    SetTextureParamsGLES(*state, 200, kTexDim2D, c.filter, c.wrap, c.aniso, c.mipmaps);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(c.minFilter, v);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
    EXPECT_EQ(c.magFilter, v);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
    EXPECT_EQ(c.wrapGL, v);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(c.wrapGL, v);
    GLfloat aniso = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    EXPECT_EQ((float)c.anisoGL, aniso);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(0, state->textureUnits[0].glTexture); // unit 0 holds name 0 afterwards
}

INSTANTIATE_TEST_SUITE_P(
    Table, GLESTextureParams,
    ::testing::Values(ParamsCase{0, false, 0, 1, GL_NEAREST, GL_NEAREST, GL_REPEAT, 1},
                      ParamsCase{0, true, 1, 1, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, 1},
                      ParamsCase{1, false, 1, 4, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, 4},
                      ParamsCase{1, true, 0, 2, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, 2},
                      ParamsCase{2, false, 0, 1, GL_LINEAR, GL_LINEAR, GL_REPEAT, 1},
                      ParamsCase{2, true, 1, 32, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, 16}));

TEST_F(GLESTextureStages, AProjectiveLastRowMarksA2DUnitUnlessIdentity)
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    SetTextureTransformGLES(*state, 1, kTexDim2D, 0, false, m);
    EXPECT_EQ(1, state->textureUnits[1].projectedMatrix);
    SetTextureTransformGLES(*state, 1, kTexDim2D, 0, true, m);
    EXPECT_EQ(0, state->textureUnits[1].projectedMatrix);
    EXPECT_EQ(1.0f, state->textureUnits[1].matrix[15]);
    SetTextureTransformGLES(*state, 1, kTexDimCube, 0, false, m);
    EXPECT_EQ(0, state->textureUnits[1].projectedMatrix);
    // Tex-gen bits follow the mode.
    SetTextureTransformGLES(*state, 2, kTexDim2D, 3, true, m);
    EXPECT_EQ(1u << 2, state->texGenPositionUnits);
    SetTextureTransformGLES(*state, 2, kTexDim2D, 1, true, m);
    EXPECT_EQ(0u, state->texGenPositionUnits);
    EXPECT_EQ(1u << 2, state->texGenNormalUnits);
}

TEST_F(GLESTextureStages, CombinersNeedRoomForTheirCoordinateAttributes)
{
    GetGraphicsCaps().maxVertexAttributes = 8;
    TextureStageDescGLES stages[6] = {};
    TextureCombinersGLES* six = CreateTextureCombinersGLES(6, stages);
    EXPECT_EQ(nullptr, six);
    TextureCombinersGLES* four = CreateTextureCombinersGLES(4, stages);
    ASSERT_NE(nullptr, four);
    EXPECT_EQ(4, four->stageCount);
    DeleteTextureCombinersGLES(four);
    EXPECT_EQ(nullptr, four);
}

TEST_F(GLESTextureStages, StagesLeaveProgramModeAndTexGenQueriesAnswerOnlyWithoutAProgram)
{
    Texture(300);
    TextureStageDescGLES stages[2] = {};
    stages[0].colorCombiner = 11;
    stages[1].alphaCombiner = 22;
    TextureCombinersGLES* combiners = CreateTextureCombinersGLES(2, stages);
    ASSERT_NE(nullptr, combiners);
    TexEnvData textures[2] = {};
    textures[0].textureID = 300;
    textures[0].flags = kTexDim2D | (2 << 4) | 0x100; // object-linear tex-gen: needs positions
    textures[1].flags = kTexDim2D | (5 << 4) | 0x100; // cube normal: needs normals
    const Vector4f colors[2] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, 1)};
    state->currentProgram = reinterpret_cast<GpuProgram*>(0x1);
    SetTexturesThreadableGLES(*state, *combiners, textures, colors);
    EXPECT_EQ(nullptr, state->currentProgram);
    EXPECT_EQ(2, state->activeTextureUnitCount);
    EXPECT_EQ(11, state->textureUnits[0].colorCombiner);
    EXPECT_EQ(22, state->textureUnits[1].alphaCombiner);
    EXPECT_EQ(0.0f, state->textureUnits[1].envColor[0]);
    EXPECT_EQ(0, state->activeTextureUnit);
    EXPECT_TRUE(IsPositionRequiredForTexGenGLES(*state, 0));
    EXPECT_FALSE(IsNormalRequiredForTexGenGLES(*state, 0));
    EXPECT_TRUE(IsNormalRequiredForTexGenGLES(*state, 1));
    EXPECT_FALSE(IsPositionRequiredForTexGenGLES(*state, 5)); // beyond the stage count
    EXPECT_TRUE(IsPositionRequiredForTexGenAnyGLES(*state));
    EXPECT_TRUE(IsNormalRequiredForTexGenAnyGLES(*state));
    state->currentProgram = reinterpret_cast<GpuProgram*>(0x1);
    EXPECT_FALSE(IsPositionRequiredForTexGenGLES(*state, 0));
    EXPECT_FALSE(IsNormalRequiredForTexGenGLES(*state, 1));
    EXPECT_FALSE(IsPositionRequiredForTexGenAnyGLES(*state));
    EXPECT_FALSE(IsNormalRequiredForTexGenAnyGLES(*state));
    state->currentProgram = nullptr;
    // Fewer stages clear the bits of the units beyond them.
    TextureCombinersGLES one = {1, combiners->stages};
    SetTexturesThreadableGLES(*state, one, textures, colors);
    EXPECT_FALSE(IsNormalRequiredForTexGenAnyGLES(*state));
    DeleteTextureCombinersGLES(combiners);
}

TEST_F(GLESTextureStages, ConstantColoursResolveLiteralsAndProperties)
{
    TexEnvColorRefGLES ref;
    for (int i = 0; i < 4; ++i)
        ref.literals[i] = 0.25f * (float)i;
    float out[4];
    ResolveTexEnvColor(ref, nullptr, out);
    EXPECT_EQ(0.5f, out[2]);
    EXPECT_EQ(0.75f, out[3]);
}

TEST_F(GLESTextureStages, CombinersResolveTheirEnvironmentsAndColoursAgainstTheSheet)
{
    const GLuint name = Texture(500);
    Tintscript::PropertySheet sheet;
    sheet.SetVector(FastPropertyName("_StageTint"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    sheet.SetFloat(FastPropertyName("_StageAlpha"), 0.9f);
    sheet.SetTextureByID(FastPropertyName("_StageTex"), 500, 4, 4, 0.25f, 0.25f, 1.0f, 1.0f);

    TextureStageDescGLES stages[2] = {};
    stages[0].texEnvName = FastPropertyName("_StageTex");
    stages[0].dimension = kTexDimAny;
    stages[0].constantColor.vectorProperty = FastPropertyName("_StageTint");
    stages[1].texEnvName = FastPropertyName("_NoSuchTex");
    stages[1].dimension = kTexDimAny;
    stages[1].constantColor.componentProperties[3] = FastPropertyName("_StageAlpha");
    stages[1].constantColor.literals[0] = 0.5f;
    TextureCombinersGLES* combiners = CreateTextureCombinersGLES(2, stages);
    ASSERT_NE(nullptr, combiners);
    SetTextureCombinersGLES(*state, *combiners, &sheet);
    EXPECT_EQ((int)name, state->textureUnits[0].glTexture);
    EXPECT_EQ(0.3f, state->textureUnits[0].envColor[2]);
    EXPECT_EQ(0.5f, state->textureUnits[1].envColor[0]);
    EXPECT_EQ(0.9f, state->textureUnits[1].envColor[3]);
    EXPECT_EQ(2, state->activeTextureUnitCount);
    DeleteTextureCombinersGLES(combiners);
}

TEST_F(GLESTextureStages, EachUnitSamplesItsOwnTexture)
{
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(24, 8));
    const uint8_t colors[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    const int units[3] = {0, 2, 7};
    for (int t = 0; t < 3; ++t)
    {
        const GLuint name = Texture(400 + (TextureID)t);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colors[t]);
        glBindTexture(GL_TEXTURE_2D, 0);
        SetTextureParamsGLES(*state, 400 + (TextureID)t, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    }
    for (int t = 0; t < 3; ++t)
        SetTextureGLES(*state, units[t], 400 + (TextureID)t, kTexDim2D);

    std::string error;
    const char* const attributes[] = {"p"};
    const GLuint program = CompileTestProgram(
        "attribute vec4 p; varying float x; void main() { gl_Position = p; x = p.x * 0.5 + 0.5; }",
        "precision mediump float; varying float x; uniform sampler2D a; uniform sampler2D b; uniform sampler2D c;"
        "void main() { gl_FragColor = x < 0.333 ? texture2D(a, vec2(0.5)) :"
        " (x < 0.666 ? texture2D(b, vec2(0.5)) : texture2D(c, vec2(0.5))); }",
        error, attributes, 1);
    ASSERT_NE(0u, program) << error;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "a"), 0);
    glUniform1i(glGetUniformLocation(program, "b"), 2);
    glUniform1i(glGetUniformLocation(program, "c"), 7);
    target.Bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    const std::vector<uint8_t> pixels = target.ReadTopDown();
    for (int t = 0; t < 3; ++t)
    {
        const uint8_t* p = &pixels[(size_t)(4 * 24 + 4 + 8 * t) * 4];
        EXPECT_EQ(0, memcmp(p, colors[t], 4)) << "unit " << units[t];
    }
    EXPECT_TRUE(MatchesGolden("texture-units", 24, 8, pixels));
    glUseProgram(0);
    glDeleteProgram(program);
}
