// The fixed-function branch of the draw preparation: the key from the state block, the program
// from the state's own cache, lit scenes against golden images, and the uniform-block bindings.
#include "Runtime/GfxDevice/GLES/Tests/GlslProgramFixture.h"
#include "Runtime/GfxDevice/GLES/DrawPreparationGLES.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/TransformsGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class FixedFunctionDrawTest : public GlslProgramTest
{
protected:
    void TearDown() override
    {
        if (m_State)
            m_State->fixedFunctionCache.Clear();
        GlslProgramTest::TearDown();
    }

    void IdentityTransforms()
    {
        SetViewMatrixGLES(*m_State, *m_Builtins, kIdentity);
        SetProjectionMatrixGLES(*m_State, *m_Builtins, kIdentity);
        SetWorldMatrixGLES(*m_State, kIdentity);
    }

public:
    void SetLight(int i, int kind, const Vector4f& color, const Vector4f& position, const Vector4f& spot,
                  const Vector4f& atten)
    {
        SetLightTypeGLES(*m_State, i, kind);
        m_Builtins->SetVectorParam(kShaderVecLight0Diffuse + i, color);
        m_Builtins->SetVectorParam(kShaderVecLight0Position + i, position);
        m_Builtins->SetVectorParam(kShaderVecLight0SpotDirection + i, spot);
        m_Builtins->SetVectorParam(kShaderVecLight0Atten + i, atten);
    }

protected:
    // A 16 x 16 grid over the whole target in the z = 0 plane facing the viewer, with a colour
    // gradient; lighting is per vertex, so the grid shows the falloff of point and spot lights.
    static void DrawLitGrid()
    {
        enum { kCells = 16, kSide = kCells + 1 };
        static float positions[kSide * kSide * 3], normals[kSide * kSide * 3];
        static uint8_t colors[kSide * kSide * 4];
        static uint16_t indices[kCells * kCells * 6];
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const int v = y * kSide + x;
                positions[v * 3 + 0] = -1.0f + 2.0f * x / kCells;
                positions[v * 3 + 1] = -1.0f + 2.0f * y / kCells;
                positions[v * 3 + 2] = 0.0f;
                normals[v * 3 + 0] = 0.0f;
                normals[v * 3 + 1] = 0.0f;
                normals[v * 3 + 2] = 1.0f;
                colors[v * 4 + 0] = (uint8_t)(255 * x / kCells);
                colors[v * 4 + 1] = (uint8_t)(255 * y / kCells);
                colors[v * 4 + 2] = 160;
                colors[v * 4 + 3] = 255;
            }
        int n = 0;
        for (int y = 0; y < kCells; ++y)
            for (int x = 0; x < kCells; ++x)
            {
                const uint16_t a = (uint16_t)(y * kSide + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + kSide),
                               d = (uint16_t)(c + 1);
                const uint16_t quad[6] = {a, b, d, a, d, c};
                memcpy(indices + n, quad, sizeof(quad));
                n += 6;
            }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 0, normals);
        glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_SHORT, indices);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
    }
};

struct LitScene
{
    const char* golden;
    std::function<void(DeviceStateGLES20&, FixedFunctionDrawTest&)> setup;
};

TEST_F(FixedFunctionDrawTest, LitGridsUnderPointSpotAndDirectionalLightsMatchGoldens)
{
    ASSERT_TRUE(Start(2));
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(64, 64));
    const float ambient[3] = {0.15f, 0.1f, 0.2f}, diffuse[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    const float specular[3] = {0.6f, 0.6f, 0.6f}, emission[3] = {0.05f, 0.0f, 0.1f};
    const LitScene scenes[] = {
        {"ff-light-point", [](DeviceStateGLES20& s, FixedFunctionDrawTest& t) {
             SetFFLightingGLES(s, true, true, 0);
             s.lightCount = 1;
             t.SetLight(0, 2, Vector4f(1.0f, 0.9f, 0.6f, 1), Vector4f(0.4f, 0.3f, 0.5f, 1), Vector4f(0, 0, 1, 0),
                        Vector4f(0, 1, 3.0f, 0));
         }},
        {"ff-light-spot", [](DeviceStateGLES20& s, FixedFunctionDrawTest& t) {
             SetFFLightingGLES(s, true, false, 2);
             s.lightCount = 1;
             // Outer cone cos 0.85, full strength from cos 0.95 inwards.
             t.SetLight(0, 0, Vector4f(1, 1, 1, 1), Vector4f(-0.2f, 0.1f, 1.2f, 1), Vector4f(0, 0, 1, 0),
                        Vector4f(0.85f, 10.0f, 0.5f, 0));
         }},
        {"ff-light-color-material", [](DeviceStateGLES20& s, FixedFunctionDrawTest& t) {
             SetFFLightingGLES(s, true, true, 1);
             s.lightCount = 3;
             t.SetLight(0, 1, Vector4f(0.3f, 0.3f, 0.5f, 1), Vector4f(0.0f, 0.6f, 0.8f, 0), Vector4f(0, 0, 1, 0),
                        Vector4f(0, 1, 0, 0));
             t.SetLight(1, 2, Vector4f(0.8f, 0.2f, 0.1f, 1), Vector4f(0.6f, -0.5f, 0.4f, 1), Vector4f(0, 0, 1, 0),
                        Vector4f(0, 1, 4.0f, 0));
             t.SetLight(2, 0, Vector4f(0.2f, 0.9f, 0.3f, 1), Vector4f(-0.5f, 0.5f, 0.8f, 1),
                        Vector4f(-0.5f / 1.0677f, 0.5f / 1.0677f, 0.8f / 1.0677f, 0), Vector4f(0.9f, 20.0f, 1.0f, 0));
         }},
    };
    for (const LitScene& scene : scenes)
    {
        ResetDeviceStateCacheGLES(*m_State);
        IdentityTransforms();
        SetMaterialGLES(*m_State, ambient, diffuse, specular, emission, 0.25f);
        scene.setup(*m_State, *this);
        target.Bind();
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        MaterialPropertyBlock queue;
        LogRecorder log(LogRecorder::kScriptLog);
        const GpuProgramParameters* used = PrepareDrawGLES(*m_State, *m_Builtins, m_Fog, queue, 200);
        ASSERT_NE(nullptr, used) << scene.golden;
        EXPECT_TRUE(log.Messages().empty()) << scene.golden;
        DrawLitGrid();
        EXPECT_TRUE(MatchesGolden(scene.golden, 64, 64, target.ReadTopDown())) << scene.golden;
    }
    EXPECT_EQ(3u, m_State->fixedFunctionCache.ProgramCount());
}

// The scene ambient reaches the generated program through its built-in value: material ambient
// white, nothing else lit, so every pixel is the ambient colour.
TEST_F(FixedFunctionDrawTest, SceneAmbientLightsTheMaterialAmbient)
{
    ASSERT_TRUE(Start(2));
    GLESTestTarget target;
    ASSERT_TRUE(target.Create(16, 16));
    const float white[3] = {1, 1, 1}, black[4] = {0, 0, 0, 1};
    const float ambients[][4] = {{0, 0, 0, 1}, {0.5f, 0.25f, 1.0f, 1}};
    for (const float* ambient : ambients)
    {
        ResetDeviceStateCacheGLES(*m_State);
        IdentityTransforms();
        SetMaterialGLES(*m_State, white, black, black, black, 0.0f);
        SetFFLightingGLES(*m_State, true, false, 0);
        DisableLightsGLES(*m_State, *m_Builtins, 0);
        SetAmbientGLES(*m_State, *m_Builtins, ambient);
        target.Bind();
        glViewport(0, 0, 16, 16);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        MaterialPropertyBlock queue;
        ASSERT_NE(nullptr, PrepareDrawGLES(*m_State, *m_Builtins, m_Fog, queue, 200));
        DrawLitGrid();
        const std::vector<uint8_t> pixels = target.ReadTopDown();
        const uint8_t* centre = &pixels[(8 * 16 + 8) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ambient[c] * 255.0f, centre[c], 2.0f) << "channel " << c << " ambient " << ambient[c];
    }
}

TEST_F(FixedFunctionDrawTest, TheKeyFollowsTheStateBlockAndTheProgramComesFromTheStateCache)
{
    ASSERT_TRUE(Start(2));
    IdentityTransforms();
    DeviceStateGLES20& s = *m_State;
    s.activeTextureUnitCount = 2;
    s.textureUnits[0].colorCombiner = (int)MakeCombinerDescriptorGLES(0, 0, 0, 1, 0, 1);
    s.textureUnits[0].alphaCombiner = (int)MakeCombinerDescriptorGLES(0, 0, 0, 1, 0, 1);
    s.textureUnits[0].dimension = 4;
    SetTextureUnitTexGen(s.textureUnits[0], 4);
    s.textureUnits[1].colorCombiner = (int)MakeCombinerDescriptorGLES(1, 0, 0, 2, 0, 1);
    s.textureUnits[1].alphaCombiner = (int)MakeCombinerDescriptorGLES(0, 0, 0, 1, 0, 1);
    s.textureUnits[1].dimension = 2;
    s.textureUnits[1].identityMatrix = 0;
    s.textureUnits[1].projectedMatrix = 1;
    s.textureUnits[2].dimension = 4; // beyond the active count: not in the key
    s.alphaFunc = 5;
    s.vertexColorAvailable = 0;
    SetCurrentPrimitiveKind(s, 5);

    FixedFunctionInputGLES in;
    FillFixedFunctionInputGLES(s, in);
    FixedFunctionInputGLES expected;
    expected.stageCount = 2;
    expected.colorCombiners[0] = (uint32_t)s.textureUnits[0].colorCombiner;
    expected.alphaCombiners[0] = (uint32_t)s.textureUnits[0].alphaCombiner;
    expected.textureDimensions[0] = 4;
    expected.texGenModes[0] = 4;
    expected.texMatrixIdentity[0] = s.textureUnits[0].identityMatrix != 0;
    expected.colorCombiners[1] = (uint32_t)s.textureUnits[1].colorCombiner;
    expected.alphaCombiners[1] = (uint32_t)s.textureUnits[1].alphaCombiner;
    expected.textureDimensions[1] = 2;
    expected.texMatrixIdentity[1] = false;
    expected.texMatrixProjective[1] = true;
    expected.alphaFunc = 5;
    expected.colorFromMesh = false;
    expected.primitiveKind = 5;
    const FixedFunctionStateGLES a = BuildFixedFunctionStateGLES(in, 2);
    const FixedFunctionStateGLES b = BuildFixedFunctionStateGLES(expected, 2);
    EXPECT_EQ(0, memcmp(&a, &b, sizeof(a)));

    // Colour and environment colours reach their built-in vectors; the program is cached and
    // made current; values queued for a fixed-function draw are dropped.
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    SetColorGLES(s, color);
    s.textureUnits[1].envColor[0] = 0.75f;
    m_Fog.mode = 2;
    MaterialPropertyBlock queue;
    queue.properties.push_back({1, 1, 4, 0, 0});
    queue.values.assign(4, 1.0f);
    const GpuProgramParameters* used = PrepareDrawGLES(s, *m_Builtins, m_Fog, queue, 200);
    ASSERT_NE(nullptr, used);
    EXPECT_TRUE(queue.properties.empty());
    EXPECT_TRUE(queue.values.empty());
    EXPECT_EQ(0.4f, m_Builtins->GetVectorParam(kBuiltinFFColorGLES).w);
    EXPECT_EQ(0.75f, m_Builtins->GetVectorParam(kBuiltinTextureEnvColor0GLES + 1).x);
    EXPECT_EQ(1u, s.fixedFunctionCache.ProgramCount());
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_NE(0, current);
    EXPECT_EQ(current, s.currentGLProgram);
    {
        GLESCountingLayer calls;
        calls.Install();
        ASSERT_NE(nullptr, PrepareDrawGLES(s, *m_Builtins, m_Fog, queue, 200));
        calls.Uninstall();
        EXPECT_EQ(0, calls.Count(kGLESCall_CreateShader));
        EXPECT_EQ(0, calls.Count(kGLESCall_UseProgram));
    }
    EXPECT_EQ(1u, s.fixedFunctionCache.ProgramCount());
    // Another fog mode is another program.
    m_Fog.mode = 0;
    ASSERT_NE(nullptr, PrepareDrawGLES(s, *m_Builtins, m_Fog, queue, 200));
    EXPECT_EQ(2u, s.fixedFunctionCache.ProgramCount());
}

TEST_F(FixedFunctionDrawTest, ApplyForgetsConstantBufferBindingsOnlyUnderUniformBuffers)
{
    for (bool uniformBuffers : {false, true})
    {
        ASSERT_TRUE(Start(3));
        GetGraphicsCaps().hasUniformBuffers = uniformBuffers;
        FixedFunctionProgramGLES* program =
            m_State->fixedFunctionCache.GetProgram(BuildFixedFunctionStateGLES(FixedFunctionInputGLES(), 0), 300,
                                                   false);
        ASSERT_NE(nullptr, program);
        ConstantBufferManagerGLES& buffers = m_State->constantBuffers;
        buffers.Create(7, 64);
        ASSERT_EQ(0, buffers.Find(7, 3, 64));
        ASSERT_EQ(3, buffers.GetBuffer(0).bindIndex);
        program->Apply(*m_Builtins, &buffers);
        EXPECT_EQ(uniformBuffers ? -1 : 3, buffers.GetBuffer(0).bindIndex) << uniformBuffers;
        buffers.Clear();
        m_State->fixedFunctionCache.Clear();
        TearDown();
    }
}
} // namespace
