// Constant buffers, the program filter, the texture-unit records and the reset of the state block.
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GlesEntryPoints.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <memory>

namespace
{
class GLESSharedState : public GLESContextTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateContext(3));
        RefreshGlesExtensionString();
        FillGLES30EntryPoints();
        GetGraphicsCaps() = GraphicsCaps();
        GetGraphicsCaps().maxTexUnits = 8;
        GetGraphicsCaps().hasRenderToTexture = true;
    }
    void TearDown() override
    {
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        GLESContextTest::TearDown();
    }
};

GLint BoundUniformBuffer(int index)
{
    GLint name = -1;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, (GLuint)index, &name);
    return name;
}
} // namespace

TEST_F(GLESSharedState, OneBufferPerPropertyAndSize)
{
    ConstantBufferManagerGLES buffers;
    buffers.Create(7, 64);
    buffers.Create(7, 64);
    EXPECT_EQ(1, buffers.GetBufferCount());
    buffers.Create(7, 128);
    EXPECT_EQ(2, buffers.GetBufferCount());
    EXPECT_EQ(1, buffers.Find(7, -1, 128));
    EXPECT_EQ(-1, buffers.Find(8, -1, 64));
    buffers.Clear();
}

TEST_F(GLESSharedState, UnchangedBytesUploadNothingAndBindingsWaitForFind)
{
    ConstantBufferManagerGLES buffers;
    buffers.Create(3, 32);
    ASSERT_EQ(0, buffers.Find(3, 2, 32));
    const float value[4] = {1, 2, 3, 4};
    buffers.SetValue(0, 16, value, 16);
    buffers.Commit();
    EXPECT_EQ((GLint)buffers.GetBuffer(0).glBuffer, BoundUniformBuffer(2));

    GLESRecordingLayer calls;
    calls.Install();
    buffers.SetValue(0, 16, value, 16);
    buffers.SetValue(0, 16, value, 4); // the single-word comparison
    buffers.Commit();
    EXPECT_EQ(0, calls.Count(kGLESCall_BufferData));
    const float other = 9.0f;
    buffers.SetValue(0, 0, &other, 4);
    buffers.Commit();
    EXPECT_EQ(1, calls.Count(kGLESCall_BufferData));

    // After ResetBindings nothing is bound until Find assigns an index again.
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, 0);
    calls.Clear();
    buffers.ResetBindings();
    buffers.Commit();
    EXPECT_EQ(0, calls.Count(kGLESExtensionCallFirst + 13));
    buffers.Find(3, 5, 32);
    buffers.Commit();
    EXPECT_EQ(1, calls.Count(kGLESExtensionCallFirst + 13));
    calls.Uninstall();
    EXPECT_EQ((GLint)buffers.GetBuffer(0).glBuffer, BoundUniformBuffer(5));
    buffers.Clear();
}

TEST_F(GLESSharedState, AFullSizeBlockIsUploadedWhole)
{
    GLint maxBlock = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &maxBlock);
    ASSERT_EQ(65536, maxBlock);
    ConstantBufferManagerGLES buffers;
    buffers.Create(11, 65536);
    const uint32_t word = 0xABCD1234u;
    buffers.SetValue(0, 65532, &word, 4);
    GLESRecordingLayer calls;
    calls.Install();
    buffers.Commit();
    calls.Uninstall();
    ASSERT_EQ(1, calls.Count(kGLESCall_BufferData));
    for (const GLESCall& c : calls.Calls())
        if (c.id == kGLESCall_BufferData)
        {
            EXPECT_EQ(65536, c.args[1].i);
        }
    glBindBuffer(GL_UNIFORM_BUFFER, buffers.GetBuffer(0).glBuffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(65536, size);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    buffers.Clear();
}

TEST_F(GLESSharedState, BufferMemoryIsRecordedUnderTagBUntilClear)
{
    ConstantBufferManagerGLES buffers;
    buffers.Create(4, 256);
    const uint32_t id = GpuMemoryIdentifier(kGpuMemoryTagUniformBuffer, buffers.GetBuffer(0).glBuffer);
    EXPECT_EQ(0xBu, id >> 28);
    EXPECT_EQ(256u, GetMemoryManager().GetExternalAllocationSize(id));
    buffers.Clear();
    EXPECT_EQ(0u, GetMemoryManager().GetExternalAllocationSize(id));
    EXPECT_EQ(0, buffers.GetBufferCount());
}

TEST_F(GLESSharedState, TheFirstUseProgramAfterTheResetReachesGLEvenForZero)
{
    std::unique_ptr<DeviceStateGLES20> state(new DeviceStateGLES20);
    InitDeviceStateGLES(*state);
    EXPECT_EQ(state.get(), GetCurrentDeviceStateGLES());
    UseProgram(*state, 0);
    GLESCountingLayer counts;
    counts.Install();
    UseProgram(*state, 0);
    EXPECT_EQ(0, counts.Count(kGLESCall_UseProgram));
    ResetDeviceStateCacheGLES(*state);
    UseProgram(*state, 0);
    EXPECT_EQ(1, counts.Count(kGLESCall_UseProgram));
    counts.Uninstall();
    state.reset();
    EXPECT_EQ(nullptr, GetCurrentDeviceStateGLES());
}

TEST_F(GLESSharedState, TheResetForgetsTheMirrorAndDisablesEveryAttributeArray)
{
    std::unique_ptr<DeviceStateGLES20> state(new DeviceStateGLES20);
    InitDeviceStateGLES(*state);
    GetGraphicsCaps().maxVertexAttributes = 11;
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(10);
    SetEnabledVertexAttributeMask(0x1002);
    SetUserBackfaceGLES(*state, true);
    state->immediate.vertices.resize(3);
    state->colorMask = 15;
    state->textureUnits[2].glTexture = 5;
    ResetDeviceStateCacheGLES(*state);
    GLint on = 1, front = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    EXPECT_EQ(0, on);
    glGetVertexAttribiv(10, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    EXPECT_EQ(0, on);
    EXPECT_EQ(0u, GetEnabledVertexAttributeMask());
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ((GLint)GL_CW, front);
    EXPECT_EQ(0, state->userBackface);
    EXPECT_TRUE(state->immediate.vertices.empty());
    EXPECT_EQ(-1, state->colorMask);
    EXPECT_EQ(-1, state->textureUnits[2].glTexture);
    EXPECT_EQ(-1, state->currentGLProgram);
    EXPECT_EQ(255, state->alphaFunc);
    EXPECT_EQ(-1000.0f, state->depthBiasFactor);
}

TEST_F(GLESSharedState, TheImmediateQuadIndicesAndTheirBufferRecord)
{
    std::unique_ptr<DeviceStateGLES20> state(new DeviceStateGLES20);
    const uint16_t* i = state->immediate.quadIndices;
    EXPECT_EQ(0u, (uintptr_t)i % 16);
    const uint16_t first[12] = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    EXPECT_EQ(0, memcmp(first, i, sizeof(first)));
    EXPECT_EQ(8189, i[kImmediateQuadIndexCount - 6]);
    // A quad index buffer (made by the drawing code) is unregistered and deleted by the reset.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    state->immediate.quadIndexBuffer = buffer;
    const uint32_t id = GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer, buffer);
    GetMemoryManager().RegisterExternalAllocation(id, 12288, state.get(), __FILE__, __LINE__);
    ResetImmediateBuffer(state->immediate);
    EXPECT_EQ(0u, GetMemoryManager().GetExternalAllocationSize(id));
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_EQ(0u, state->immediate.quadIndexBuffer);
}

TEST_F(GLESSharedState, EnsureFramebufferNameMakesOneNameOnce)
{
    unsigned name = 0;
    const unsigned first = EnsureFramebufferName(name);
    EXPECT_NE(0u, first);
    EXPECT_EQ(first, EnsureFramebufferName(name));
    glDeleteFramebuffers(1, &name);
    GetGraphicsCaps().hasRenderToTexture = false;
    unsigned none = 0;
    EXPECT_EQ(0u, EnsureFramebufferName(none));
}

TEST_F(GLESSharedState, TheFormatProbeRestoresTheBindings)
{
    GLint before = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    GLESFormatProbe probe;
    CreateFormatProbe(probe);
    EXPECT_TRUE(ProbeRenderableFormat(probe, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_FALSE(ProbeRenderableFormat(probe, GL_RGBA, GL_RGBA, GL_FLOAT)); // unsized float: not renderable
    EXPECT_FALSE(ProbeRenderableFormat(probe, 0x1234, GL_RGBA, GL_UNSIGNED_BYTE)); // not even storable
    DestroyFormatProbe(probe);
    GLint after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(before, after);
}

struct TexGenCase
{
    int mode;
    bool position, normal;
};

class GLESTexGenFlags : public ::testing::TestWithParam<TexGenCase>
{
};

TEST_P(GLESTexGenFlags, FollowTheMode)
{
    TextureUnitStateGLES20 unit;
    InitTextureUnitState(unit);
    unit.needsNormal = unit.needsPosition = 1;
    SetTextureUnitTexGen(unit, GetParam().mode);
    EXPECT_EQ(GetParam().mode, unit.texGen);
    EXPECT_EQ(GetParam().position, unit.needsPosition != 0);
    EXPECT_EQ(GetParam().normal, unit.needsNormal != 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, GLESTexGenFlags,
                         ::testing::Values(TexGenCase{0, false, false}, TexGenCase{1, false, true},
                                           TexGenCase{2, true, false}, TexGenCase{3, true, false},
                                           TexGenCase{4, false, true}, TexGenCase{5, false, true}));
