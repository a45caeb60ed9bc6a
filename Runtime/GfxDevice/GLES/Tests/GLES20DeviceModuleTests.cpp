// The ES 2.0 device's modules on Mesa: immediate mode and frames, render targets and clears,
// static and dynamic vertex buffers, texture upload and readback, the lost context, and the
// absence of redundant GL calls.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTextureFormatCases.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
class GLES20Modules : public GLES20DeviceTest
{
};

std::vector<GfxDeviceStats> g_Presented;
void RecordPresent(const GfxDeviceStats& stats)
{
    g_Presented.push_back(stats);
}

int CountCalls(const GLESRecordingLayer& layer, int id)
{
    return layer.Count(id);
}

TEST_F(GLES20Modules, ImmediateModeGathersDrawsAndCounts)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    DefaultState();
    ImmediateModeGLES20& imm = d.GetState().immediate;

    // Nothing gathered: no GL call.
    {
        GLESCountingLayer calls;
        calls.Install();
        d.ImmediateBegin(kPrimitiveTriangles);
        d.ImmediateEnd();
        calls.Uninstall();
        EXPECT_EQ(0, calls.Total());
    }

    // Colour bytes and the unit check.
    d.ImmediateColor(2.0f, -1.0f, 0.5f, 1.0f);
    EXPECT_EQ(255, imm.current.color[0]);
    EXPECT_EQ(0, imm.current.color[1]);
    EXPECT_EQ(127, imm.current.color[2]);
    EXPECT_EQ(255, imm.current.color[3]);
    {
        LogRecorder log(LogRecorder::kScriptLog);
        d.ImmediateTexCoord(8, 1, 2, 3);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_NE(std::string::npos, log.Messages()[0].find("Invalid unit for texcoord"));
    }

    // Eight quads: one draw call, 16 primitives in both triangle counters, 32 vertices.
    d.ResetFrameStats();
    d.ImmediateBegin(kPrimitiveQuads);
    for (int q = 0; q < 8; ++q)
        for (int v = 0; v < 4; ++v)
            d.ImmediateVertex(q * 0.1f + (v >= 2 ? 0.05f : 0.0f), (v == 1 || v == 2) ? 0.1f : 0.0f, 0);
    d.ImmediateEnd();
    const GfxDeviceStats::Counters& c = d.GetFrameStats().counters;
    EXPECT_EQ(1, c.drawCalls);
    EXPECT_EQ(16, c.triangles);
    EXPECT_EQ(16, c.trianglesSent);
    EXPECT_EQ(32, c.vertices);
    EXPECT_NE(0u, imm.quadIndexBuffer);

    // The quad index buffer is made again after InvalidateState.
    d.InvalidateState();
    DefaultState();
    EXPECT_EQ(0u, imm.quadIndexBuffer);
    d.ImmediateBegin(kPrimitiveQuads);
    for (int v = 0; v < 4; ++v)
        d.ImmediateVertex(v >= 2 ? 0.5f : 0.0f, (v == 1 || v == 2) ? 0.5f : 0.0f, 0);
    d.ImmediateEnd();
    EXPECT_NE(0u, imm.quadIndexBuffer);

    // 2,044 quad vertices, then the 2,045th draws the first 2,044 and starts the next batch.
    d.ResetFrameStats();
    d.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 2044; ++i)
        d.ImmediateVertex((i % 4) * 0.001f, 0, 0);
    EXPECT_EQ(0, c.drawCalls);
    d.ImmediateVertex(0, 0, 0);
    EXPECT_EQ(1, c.drawCalls);
    EXPECT_EQ(2044, c.vertices);
    EXPECT_EQ(1u, imm.vertices.size());
    d.ImmediateEnd();
}

TEST_F(GLES20Modules, ALongTriangleStripLeavesNoGapAtTheCut)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    const float clear[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor, clear, 1.0f, 0);
    DefaultState();
    d.ImmediateBegin(kPrimitiveTriangleStrip);
    d.ImmediateColor(1, 1, 1, 1);
    const int pairs = 1500; // 3,000 vertices, cut at 2,044
    for (int i = 0; i < pairs; ++i)
    {
        const float x = -0.8f + 1.6f * i / (pairs - 1);
        d.ImmediateVertex(x, -0.5f, 0);
        d.ImmediateVertex(x, 0.5f, 0);
    }
    d.ImmediateEnd();
    std::vector<uint8_t> all(64 * 64 * 4);
    d.CaptureScreenshot(0, 0, 64, 64, all.data());
    int uncovered = 0;
    for (int y = 20; y < 44; ++y)
        for (int x = 8; x < 56; ++x)
            uncovered += all[(y * 64 + x) * 4] < 250 ? 1 : 0;
    EXPECT_EQ(0, uncovered);
}

TEST_F(GLES20Modules, FramesPresentFinishAndClearOnBind)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    g_Presented.clear();
    SetPresentCallback(&RecordPresent);

    // Something drawn, then a new frame: the clear on bind gives (0, 0, 0, 1) and depth 1.
    const float white[4] = {1, 1, 1, 1};
    d.Clear(kGfxClearColor | kGfxClearDepth, white, 0.0f, 0);
    d.BeginFrame();
    EXPECT_TRUE(d.IsInsideFrame());
    DefaultState(true);
    // A quad at depth 0.99 passes the "less" test only against a depth of 1.
    d.ImmediateBegin(kPrimitiveQuads);
    d.ImmediateColor(0, 1, 0, 1);
    d.ImmediateVertex(-1, -1, 0.99f);
    d.ImmediateVertex(-1, 0, 0.99f);
    d.ImmediateVertex(0, 0, 0.99f);
    d.ImmediateVertex(0, -1, 0.99f);
    d.ImmediateEnd();
    uint8_t inside[4], outside[4];
    Pixel(10, 10, inside);
    Pixel(50, 50, outside);
    EXPECT_EQ(0, inside[0]);
    EXPECT_EQ(255, inside[1]);
    EXPECT_TRUE(outside[0] == 0 && outside[1] == 0 && outside[2] == 0 && outside[3] == 255);

    // EndFrame discards the back buffer's depth and stencil (a named framebuffer object here).
    {
        GLESRecordingLayer calls;
        calls.Install();
        d.EndFrame();
        calls.Uninstall();
        const int discard = kGLESExtensionCallFirst + 23;
        ASSERT_EQ(1, CountCalls(calls, discard));
        for (const GLESCall& call : calls.Calls())
            if (call.id == discard)
            {
                ASSERT_EQ(2, call.args[1].i);
                const GLenum* list = (const GLenum*)call.args[2].p;
                (void)list; // the array is the device's stack storage, gone after the call
            }
        EXPECT_NE(std::string::npos, calls.Describe().find("(36160, 2,")) << calls.Describe();
    }
    EXPECT_FALSE(d.IsInsideFrame());
    d.ResetFrameStats();
    d.GetFrameStats().counters.drawCalls = 7;
    d.PresentFrame();
    ASSERT_EQ(1u, g_Presented.size());
    EXPECT_EQ(7, g_Presented[0].counters.drawCalls);
    SetPresentCallback(nullptr);

    // Without the discard capability, EndFrame only leaves the frame.
    d.forceNoDiscard = true;
    d.BeginFrame();
    {
        GLESCountingLayer calls;
        calls.Install();
        d.EndFrame();
        calls.Uninstall();
        EXPECT_EQ(0, calls.Total());
    }
    EXPECT_FALSE(d.IsInsideFrame());
    {
        GLESCountingLayer calls;
        calls.Install();
        d.FinishRendering();
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_Finish));
    }
}

TEST_F(GLES20Modules, RenderTargetsSwitchOnceAndCommitTheViewportLate)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    const TextureID tex = d.CreateTextureID();
    m_Textures.push_back(tex);
    RenderSurfaceHandle color = d.CreateRenderColorSurface(tex, 32, 32, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = d.CreateRenderDepthSurface(0, 32, 32, 1, kTexDim2D, 2, 0);
    ASSERT_TRUE(color && depth);
    d.SetViewport(0, 0, 64, 64);
    d.ResetFrameStats();
    d.SetRenderTargets(1, &color, depth, 0, -1);
    d.SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_EQ(1, d.GetFrameStats().counters.renderTargetChanges);
    d.SetViewport(0, 0, 32, 32);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(64, viewport[2]);
    DefaultState();
    d.SetViewport(0, 0, 32, 32);
    std::vector<QuadVertex> q;
    AppendQuad(q, -1, -1, 1, 1, 0, 0xFF0000FF);
    DrawChunkQuads(q);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(32, viewport[2]);
    GLint status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    EXPECT_EQ(GL_FRAMEBUFFER_COMPLETE, status);

    // A second setup with the same colour surface, never current again.
    RenderSurfaceHandle depth2 = d.CreateRenderDepthSurface(0, 32, 32, 1, kTexDim2D, 1, 0);
    d.SetRenderTargets(1, &color, depth2, 0, -1);
    d.Clear(kGfxClearDepth, nullptr, 1.0f, 0);
    d.SetRenderTargets(1, &color, depth, 0, -1);
    d.Clear(kGfxClearDepth, nullptr, 1.0f, 0);
    GLint fbCurrent = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbCurrent);
    const size_t cached = d.GetFramebufferCacheSize();

    // Destroying the active colour surface drops both framebuffers that used it and falls back
    // to the back buffer with the warning.
    {
        LogRecorder log(LogRecorder::kScriptLog);
        d.DestroyRenderSurface(color);
        bool warned = false;
        for (const std::string& e : log.Messages())
            warned = warned ||
                     e.find("RenderTexture warning: Destroying active render texture. Switching to main context.") !=
                         std::string::npos;
        EXPECT_TRUE(warned);
    }
    m_Textures.clear();
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(cached - 2, d.GetFramebufferCacheSize());
    EXPECT_FALSE(glIsFramebuffer((GLuint)fbCurrent));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLint)m_Framebuffer, bound);
    EXPECT_EQ(d.GetBackBufferColorSurface(), d.GetActiveRenderColorSurface(0));
    d.DestroyRenderSurface(depth);
    d.DestroyRenderSurface(depth2);
}

TEST_F(GLES20Modules, SurfaceCreationClearsAndDiscards)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    // A format-5 colour buffer without a texture gets RGBA4 storage and a complete framebuffer.
    GetGraphicsCaps().supportsRenderTextureFormat[5] = true;
    RenderSurfaceHandle rgba4 = d.CreateRenderColorSurface(0, 16, 16, 1, 1, kTexDim2D, 5, 0);
    ASSERT_NE(nullptr, rgba4);
    const unsigned rb = static_cast<RenderSurfaceGLES*>(rgba4)->renderBuffer;
    ASSERT_NE(0u, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    GLint internal = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(GL_RGBA4, internal);
    d.SetRenderTargets(1, &rgba4, nullptr, 0, -1);
    d.Clear(kGfxClearColor, std::vector<float>{0, 0, 0, 1}.data(), 1, 0);
    EXPECT_EQ(GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // A format without render-buffer storage is refused.
    GetGraphicsCaps().supportsRenderTextureFormat[2] = true;
    EXPECT_EQ(nullptr, d.CreateRenderColorSurface(0, 16, 16, 1, 1, kTexDim2D, 2, 0));

    // A shadow depth texture gets its compare mode.
    const TextureID depthTex = d.CreateTextureID();
    RenderSurfaceHandle shadow = d.CreateRenderDepthSurface(depthTex, 16, 16, 1, kTexDim2D, 2, 8);
    ASSERT_NE(nullptr, shadow);
    glBindTexture(GL_TEXTURE_2D, (GLuint)GLTextureNameMap::Find(depthTex));
    GLint compare = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, &compare);
    EXPECT_EQ(GL_COMPARE_REF_TO_TEXTURE_EXT, compare);
    glBindTexture(GL_TEXTURE_2D, 0);
    d.InvalidateState();

    // Colour-only clear on a depth-only target issues glClear(0); a depth clear turns the mask
    // on, and the next write-off depth state turns it off again.
    RenderSurfaceHandle none = nullptr;
    d.SetRenderTargets(1, &none, shadow, 0, -1);
    {
        GLESRecordingLayer calls;
        calls.Install();
        d.Clear(kGfxClearColor, std::vector<float>{1, 0, 0, 1}.data(), 1, 0);
        calls.Uninstall();
        EXPECT_NE(std::string::npos, calls.Describe().find("glClear(0)")) << calls.Describe();
    }
    GfxDepthState off;
    off.depthWrite = 0;
    const DeviceDepthState* offState = d.CreateDepthState(off);
    d.SetDepthState(offState);
    d.Clear(kGfxClearDepth, nullptr, 1, 0);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(GL_TRUE, mask);
    d.SetDepthState(offState);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(GL_FALSE, mask);

    // Discard on a target switch names exactly the attachments of the discarded surfaces.
    const TextureID colorTex = d.CreateTextureID();
    RenderSurfaceHandle color = d.CreateRenderColorSurface(colorTex, 16, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = d.CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 2, 0);
    struct DiscardCase
    {
        bool color, depth;
        const char* expected;
    } cases[] = {
        {true, false, "(36160, 1,"},
        {false, true, "(36160, 2,"},
        {true, true, "(36160, 3,"},
    };
    for (const DiscardCase& c : cases)
    {
        d.SetRenderTargets(1, &color, depth, 0, -1);
        d.Clear(kGfxClearColor, std::vector<float>{0, 0, 0, 1}.data(), 1, 0);
        if (c.color)
            d.DiscardContents(color);
        if (c.depth)
            d.DiscardContents(depth);
        GLESRecordingLayer calls;
        calls.Install();
        RenderSurfaceHandle back = d.GetBackBufferColorSurface();
        d.SetRenderTargets(1, &back, d.GetBackBufferDepthSurface(), 0, -1);
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESExtensionCallFirst + 23)) << c.expected;
        EXPECT_NE(std::string::npos, calls.Describe().find(c.expected)) << calls.Describe();
    }
    // Without discard support only the clear flag is set.
    d.forceNoDiscard = true;
    d.SetRenderTargets(1, &color, depth, 0, -1);
    d.Clear(kGfxClearColor, std::vector<float>{0, 0, 0, 1}.data(), 1, 0);
    d.DiscardContents(color);
    EXPECT_FALSE(static_cast<RenderSurfaceGLES*>(color)->discardOnUnbind);
    EXPECT_TRUE(static_cast<RenderSurfaceGLES*>(color)->clearOnBind);

    // Half-float render textures off: the HDR format is the default one.
    GetGraphicsCaps().supportsRenderTextureFormat[2] = false;
    EXPECT_EQ(d.GetDefaultRTFormat(), d.GetDefaultHDRRTFormat());
    d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
    d.DestroyRenderSurface(shadow);
    d.DestroyRenderSurface(rgba4);
}

TEST_F(GLES20Modules, DeletingATextureResetsEveryUnitThatHeldIt)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    std::vector<uint8_t> pixels(16, 255);
    const TextureID a = MakeTexture(2, 2, pixels);
    d.SetTexture(kShaderFragment, 0, 0, a, kTexDim2D, 0);
    d.SetTexture(kShaderFragment, 2, 2, a, kTexDim2D, 0);
    const int name = d.GetState().textureUnits[0].glTexture;
    ASSERT_EQ(name, d.GetState().textureUnits[2].glTexture);
    d.DeleteTexture(a);
    m_Textures.clear();
    EXPECT_EQ(-1, d.GetState().textureUnits[0].glTexture);
    EXPECT_EQ(-1, d.GetState().textureUnits[2].glTexture);
    // Another texture under the recycled GL name: binding it reaches GL.
    const TextureID b = d.CreateTextureID();
    GLTextureNameMap::Register(b, (NativeHandle)name);
    m_Textures.push_back(b);
    GLESCountingLayer calls;
    calls.Install();
    d.SetTexture(kShaderFragment, 2, 2, b, kTexDim2D, 0);
    calls.Uninstall();
    EXPECT_EQ(1, calls.Count(kGLESCall_BindTexture));
}

// ---------------------------------------------------------------------------------------------
// Vertex buffers.

VertexBufferData OneStream(std::vector<uint8_t>& bytes, int vertexCount, int stride)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.streams[0].channelMask = 1u << kShaderChannelVertex;
    data.streams[0].stride = (uint8_t)stride;
    bytes.assign((size_t)vertexCount * stride, 0);
    data.buffer = bytes.data();
    data.bufferSize = (int)bytes.size();
    data.vertexCount = vertexCount;
    return data;
}

TEST_F(GLES20Modules, StaticAndDynamicVertexBuffers)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    GetGraphicsCaps().gles.useClientStreamingArrays = true;
    std::vector<uint8_t> bytes;
    struct SizeCase
    {
        int vertices;
        bool client;
    } sizes[] = {{64, true}, {65, false}}; // 1,024 and 1,040 bytes at stride 16
    for (const SizeCase& c : sizes)
    {
        GLES2VBO* vbo = static_cast<GLES2VBO*>(d.CreateVBO());
        vbo->SetVertexStreamMode(0, kStreamModeDynamic);
        vbo->UpdateVertexData(OneStream(bytes, c.vertices, 16));
        EXPECT_EQ(c.client, vbo->IsUsingSourceVertices()) << c.vertices;
        if (!c.client)
        {
            EXPECT_NE(0u, vbo->GetVertexBuffer(1));
            EXPECT_NE(0u, vbo->GetVertexBuffer(2));
            // Dynamic to static: buffers 1 and 2 go, buffer 0 stays.
            const unsigned b0 = vbo->GetVertexBuffer(0), b1 = vbo->GetVertexBuffer(1);
            vbo->SetVertexStreamMode(0, kStreamModeFixed);
            vbo->UpdateVertexData(OneStream(bytes, c.vertices, 16));
            EXPECT_EQ(b0, vbo->GetVertexBuffer(0));
            EXPECT_EQ(0u, vbo->GetVertexBuffer(1));
            EXPECT_FALSE(glIsBuffer(b1));
            EXPECT_EQ(1040u, GetMemoryManager().GetExternalAllocationSize(GpuMemoryIdentifier(0xC, b0)));
            vbo->UnloadBuffers();
            EXPECT_EQ(0u, GetMemoryManager().GetExternalAllocationSize(GpuMemoryIdentifier(0xC, b0)));
        }
        d.DeleteVBO(vbo);
    }
    GetGraphicsCaps().gles.useClientStreamingArrays = false;

    // An invalid channel type is logged (and reaches GL, which reports it).
    {
        ExpectGLErrors();
        GLES2VBO* vbo = static_cast<GLES2VBO*>(d.CreateVBO());
        VertexBufferData data = OneStream(bytes, 3, 16);
        data.channels[kShaderChannelVertex].format = 9;
        vbo->UpdateVertexData(data);
        static const uint16_t indices[3] = {0, 1, 2};
        vbo->UpdateIndexData({indices, 3, 1});
        DefaultState();
        ChannelAssigns c;
        c.Bind(kShaderChannelVertex, 1);
        LogRecorder log(LogRecorder::kScriptLog);
        LogRecorder quiet(LogRecorder::kConsole);
        vbo->DrawVBO(c, 0, 3, kPrimitiveTriangles, 0, 3);
        bool found = false;
        for (const std::string& e : log.Messages())
            found = found || e.find("Vertex channel has invalid type for GLES") != std::string::npos;
        EXPECT_TRUE(found);
        glGetError(); // the invalid type reaches GL as it is
        d.DeleteVBO(vbo);
    }
}

// Fixed streams laid out the way the CPU copy would be reach GL from the caller's own bytes (no
// copy in between), also when the last stream ends before its padded size; a source laid out
// otherwise goes through the copy. Every case draws the same red triangle over the lower left.
TEST_F(GLES20Modules, FixedStreamsLaidOutLikeTheCopyUploadFromTheSource)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    struct Case
    {
        const char* name;
        int stride0;          // stream 0: position (and colour at 12 when 16 or 20)
        uint32_t colorOffset; // stream 1 (colour) offset, 0 when the colour is in stream 0
        int bytes;            // source size
        size_t glBytes;       // the buffer's size: each stream padded to 16 bytes
        bool fromSource;
    } cases[] = {
        {"interleaved, 48 bytes", 16, 0, 48, 48, true},
        {"interleaved, 60 of 64 padded bytes", 20, 0, 60, 64, true},
        {"colour stream at the copy's offset 48", 12, 48, 60, 64, true},
        {"colour stream packed at 36", 12, 36, 48, 64, false},
    };
    const float corners[3][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}};
    const uint32_t red = 0xFF0000FFu;
    static const uint16_t triangle[3] = {0, 1, 2};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes((size_t)c.bytes, 0);
        VertexBufferData data = {};
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.streams[0].channelMask = 1u << kShaderChannelVertex;
        data.streams[0].stride = (uint8_t)c.stride0;
        if (c.colorOffset == 0)
        {
            data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
            data.streams[0].channelMask |= 1u << kShaderChannelColor;
        }
        else
        {
            data.channels[kShaderChannelColor] = {1, 0, kChannelFormatColor, 1};
            data.streams[1].channelMask = 1u << kShaderChannelColor;
            data.streams[1].offset = c.colorOffset;
            data.streams[1].stride = 4;
        }
        for (int v = 0; v < 3; ++v)
        {
            memcpy(&bytes[(size_t)v * c.stride0], corners[v], 12);
            const size_t color = c.colorOffset == 0 ? (size_t)v * c.stride0 + 12 : c.colorOffset + (size_t)v * 4;
            const uint8_t rgba[4] = {255, 0, 0, 255};
            memcpy(&bytes[color], rgba, 4);
        }
        data.buffer = bytes.data();
        data.bufferSize = c.bytes;
        data.vertexCount = 3;
        GLES2VBO* vbo = static_cast<GLES2VBO*>(d.CreateVBO());
        GLESRecordingLayer calls;
        calls.Install();
        vbo->UpdateVertexData(data);
        calls.Uninstall();
        // The array-buffer calls that carry bytes: glBufferData (data third) and glBufferSubData
        // (data fourth).
        bool sourceReachedGL = false, otherBytesReachedGL = false;
        for (const GLESCall& call : calls.Calls())
        {
            const void* sent = call.id == kGLESCall_BufferData ? call.args[2].p
                               : call.id == kGLESCall_BufferSubData ? call.args[3].p
                                                                     : nullptr;
            if (sent == nullptr || call.args[0].i != GL_ARRAY_BUFFER)
                continue;
            (sent == bytes.data() ? sourceReachedGL : otherBytesReachedGL) = true;
        }
        EXPECT_EQ(c.fromSource, sourceReachedGL);
        EXPECT_EQ(!c.fromSource, otherBytesReachedGL);
        EXPECT_EQ(nullptr, vbo->GetVertexData()) << "fixed streams keep no CPU copy";
        EXPECT_EQ(c.glBytes,
                  GetMemoryManager().GetExternalAllocationSize(GpuMemoryIdentifier(0xC, vbo->GetVertexBuffer(0))));
        vbo->UpdateIndexData({triangle, 3, 1});
        const float black[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearColor, black, 1, 0);
        DefaultState();
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelColor, 2);
        vbo->DrawVBO(channels, 0, 3, kPrimitiveTriangles, 0, 3);
        uint8_t inside[4], outside[4];
        Pixel(6, 6, inside);
        Pixel(26, 26, outside);
        uint32_t in = (uint32_t)inside[0] << 24 | (uint32_t)inside[1] << 16 | (uint32_t)inside[2] << 8 | inside[3];
        EXPECT_EQ(red, in);
        EXPECT_EQ(0, outside[0]);
        EXPECT_EQ(0u, glGetError());
        d.DeleteVBO(vbo);
    }
}

TEST_F(GLES20Modules, MappedStreamsDrawWhatWasWritten)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    ASSERT_TRUE(gles.hasMapBufferRange);
    // Two streams (position, colour), so that stream 0 alone is a partial map.
    struct Case
    {
        bool range;
        bool expectMapped;
    } cases[] = {{true, true}, {false, false}};
    static const uint16_t quad[4] = {0, 1, 2, 3};
    for (const Case& c : cases)
    {
        gles.hasMapBufferRange = c.range;
        gles.hasMapBuffer = true;
        VertexBufferData data = {};
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelColor] = {1, 0, kChannelFormatColor, 1};
        data.streams[0].channelMask = 1u << kShaderChannelVertex;
        data.streams[0].stride = 12;
        data.streams[1].channelMask = 1u << kShaderChannelColor;
        data.streams[1].offset = 48;
        data.streams[1].stride = 4;
        std::vector<uint8_t> bytes(64, 0xFF);
        data.buffer = bytes.data();
        data.bufferSize = 64;
        data.vertexCount = 4;
        GLES2VBO* vbo = static_cast<GLES2VBO*>(d.CreateVBO());
        vbo->SetVertexStreamMode(0, kStreamModeMappable);
        vbo->SetVertexStreamMode(1, kStreamModeMappable);
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData({quad, 4, 0xFF});
        GLESRecordingLayer calls;
        calls.Install();
        VertexStreamData out;
        ASSERT_TRUE(vbo->MapVertexStream(out, 0)) << c.range;
        const float square[12] = {-1, -1, 0, -1, 0, 0, 0, 0, 0, 0, -1, 0};
        memcpy(out.buffer, square, sizeof(square));
        vbo->UnmapVertexStream(0);
        calls.Uninstall();
        const int mapRange = calls.Count(kGLESExtensionCallFirst + 14);
        const int mapWhole = calls.Count(kGLESExtensionCallFirst + 24);
        EXPECT_EQ(c.expectMapped ? 1 : 0, mapRange) << c.range;
        EXPECT_EQ(0, mapWhole) << "a partial stream is never mapped whole";
        if (!c.expectMapped)
        {
            EXPECT_EQ(1, calls.Count(kGLESCall_BufferSubData)) << "the CPU copy is uploaded on unmap";
        }
        const float black[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearColor, black, 1, 0);
        DefaultState();
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelColor, 2);
        vbo->DrawVBO(channels, 0, 4, kPrimitiveQuads, 0, 4);
        uint8_t inside[4], outside[4];
        Pixel(8, 8, inside);
        Pixel(24, 24, outside);
        EXPECT_EQ(255, inside[0]) << c.range;
        EXPECT_EQ(0, outside[0]) << c.range;
        d.DeleteVBO(vbo);
    }
    gles.hasMapBufferRange = true;
}

TEST_F(GLES20Modules, TopologiesDrawAndCount)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    DefaultState();
    // A 4 x 4 grid of positions; every topology draws from the same buffer.
    struct P { float x, y, z; };
    std::vector<P> grid;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            grid.push_back({-0.9f + 0.6f * x, -0.9f + 0.6f * y, 0});
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    data.streams[0].channelMask = 1u << kShaderChannelVertex;
    data.streams[0].stride = sizeof(P);
    data.buffer = (uint8_t*)grid.data();
    data.bufferSize = (int)(grid.size() * sizeof(P));
    data.vertexCount = (int)grid.size();
    static const uint16_t indices[12] = {0, 1, 5, 4, 2, 3, 7, 6, 8, 9, 13, 12};
    VBO* vbo = d.CreateVBO();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData({indices, 12, 0xFF});
    ChannelAssigns c;
    c.Bind(kShaderChannelVertex, 1);
    struct TopologyCase
    {
        GfxPrimitiveType topology;
        int primitives;
    } cases[] = {{kPrimitiveTriangles, 4}, {kPrimitiveTriangleStrip, 10}, {kPrimitiveQuads, 6},
                 {kPrimitiveLines, 6}, {kPrimitiveLineStrip, 11}, {kPrimitivePoints, 12}};
    for (const TopologyCase& t : cases)
    {
        const float black[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearColor, black, 1, 0);
        d.ResetFrameStats();
        vbo->DrawVBO(c, 0, 12, t.topology, 0, 16);
        const GfxDeviceStats::Counters& s = d.GetFrameStats().counters;
        EXPECT_EQ(1, s.drawCalls) << t.topology;
        EXPECT_EQ(t.primitives, s.triangles) << t.topology;
        EXPECT_EQ(t.primitives, s.trianglesSent) << t.topology;
        EXPECT_EQ(16, s.vertices) << t.topology;
        std::vector<uint8_t> all(64 * 64 * 4);
        d.CaptureScreenshot(0, 0, 64, 64, all.data());
        int lit = 0;
        for (size_t i = 0; i < all.size(); i += 4)
            lit += all[i] > 128 ? 1 : 0;
        EXPECT_GT(lit, 0) << t.topology;
    }
    // One quad a, b, c, d draws the triangles a, b, c and a, c, d: the quads case covered the
    // three quads of the table; a single quad covers exactly its square.
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor, black, 1, 0);
    static const uint16_t quad[4] = {0, 4, 5, 1};
    vbo->UpdateIndexData({quad, 4, 0xFF});
    vbo->DrawVBO(c, 0, 4, kPrimitiveQuads, 0, 16);
    uint8_t inside[4], outside[4];
    Pixel(12, 12, inside);
    Pixel(40, 40, outside);
    EXPECT_EQ(255, inside[0]);
    EXPECT_EQ(0, outside[0]);
    d.DeleteVBO(vbo);
}

TEST_F(GLES20Modules, DynamicChunksChooseRingsBoundsAndDraw)
{
    ASSERT_TRUE(StartDevice(64));
    GfxDeviceGLES20& d = Device();
    DynamicGLES2VBO& dyn = d.GetDynamicGLES2VBO();
    BufferRingGLES small = dyn.GetSmallVertexRing(), large = dyn.GetLargeVertexRing();
    EXPECT_EQ(&dyn.GetSmallVertexRing(), dyn.ChooseRing(const_cast<BufferRingGLES&>(dyn.GetSmallVertexRing()),
                                                        const_cast<BufferRingGLES&>(dyn.GetLargeVertexRing()), 16192));
    EXPECT_EQ(&dyn.GetLargeVertexRing(), dyn.ChooseRing(const_cast<BufferRingGLES&>(dyn.GetSmallVertexRing()),
                                                        const_cast<BufferRingGLES&>(dyn.GetLargeVertexRing()), 16384));
    small.sizes[(size_t)small.next] = 8192;
    EXPECT_EQ(&large, dyn.ChooseRing(small, large, 100));
    small.staging = large.staging = nullptr; // copies: the device owns the memory

    DefaultState();
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    void* vb = nullptr;
    void* ib = nullptr;
    // Refused: a quad chunk beyond the shared quad index buffer.
    {
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_FALSE(dyn.GetChunk(mask, 65524, 0, kDrawQuads, &vb, &ib));
        EXPECT_EQ(1u, log.Messages().size());
    }
    // The largest quad chunk draws.
    ASSERT_TRUE(dyn.GetChunk(mask, 65520, 0, kDrawQuads, &vb, &ib));
    memset(vb, 0, 65520 * 24);
    dyn.ReleaseChunk(65520, 0);
    d.ResetFrameStats();
    dyn.DrawChunk(PositionColorUV());
    EXPECT_EQ(1, d.GetFrameStats().counters.drawCalls);
    EXPECT_EQ(32760, d.GetFrameStats().counters.triangles);

    // 0 maximum vertices reserves 8 x stride rounded up to 1 KB; more released is clamped.
    ASSERT_TRUE(dyn.GetChunk(mask, 0, 0, kDrawQuads, &vb, &ib));
    {
        LogRecorder log(LogRecorder::kScriptLog);
        dyn.ReleaseChunk(1000, 0);
        EXPECT_EQ(1u, log.Messages().size());
    }
    d.ResetFrameStats();
    dyn.DrawChunk(PositionColorUV());
    EXPECT_EQ(1024 / 24 / 2, d.GetFrameStats().counters.triangles);

    // An indexed-triangle chunk with vertices but no indices draws nothing.
    ASSERT_TRUE(dyn.GetChunk(mask, 3, 3, kDrawIndexedTriangles, &vb, &ib));
    ASSERT_NE(nullptr, ib);
    dyn.ReleaseChunk(3, 0);
    d.ResetFrameStats();
    dyn.DrawChunk(PositionColorUV());
    EXPECT_EQ(0, d.GetFrameStats().counters.drawCalls);

    // A 4-vertex quad chunk draws 6 indices from the shared quad buffer.
    {
        std::vector<QuadVertex> q;
        AppendQuad(q, -1, -1, 1, 1, 0, 0xFFFFFFFF);
        GLESRecordingLayer calls;
        calls.Install();
        DrawChunkQuads(q);
        calls.Uninstall();
        EXPECT_NE(std::string::npos, calls.Describe().find("glDrawElements(4, 6, 5123")) << calls.Describe();
        EXPECT_NE(0u, dyn.GetQuadIndexBuffer());
    }
    // Consecutive chunks never write the buffer the previous draw read.
    {
        GLESRecordingLayer calls;
        calls.Install();
        std::vector<QuadVertex> q;
        AppendQuad(q, -1, -1, 0, 0, 0, 0xFF0000FF);
        DrawChunkQuads(q);
        DrawChunkQuads(q);
        calls.Uninstall();
        std::vector<int64_t> written;
        for (const GLESCall& call : calls.Calls())
            if (call.id == kGLESCall_BindBuffer && call.args[0].i == GL_ARRAY_BUFFER)
                written.push_back(call.args[1].i);
        ASSERT_GE(written.size(), 2u);
        EXPECT_NE(written[0], written[1]);
    }
}

TEST_F(GLES20Modules, TheClientScratchPathDraws)
{
    if (!CreateContext(2))
        return;
    GetGraphicsCaps() = GraphicsCaps();
    {
        LogRecorder quiet(LogRecorder::kConsole);
        DetectGles20Caps(GetGraphicsCaps());
    }
    GLESContextTest::TearDown();
    ASSERT_TRUE(StartDevice(64));
    GetGraphicsCaps().gles.useClientStreamingArrays = true;
    GetGraphicsCaps().gles.useClientIndexArrays = true;
    GfxDeviceGLES20& d = Device();
    // A device created under these capabilities uses scratch memory.
    m_Device.reset();
    {
        LogRecorder quiet(LogRecorder::kConsole);
        m_Device.reset(new GfxDeviceGLES20());
    }
    SetGfxDevice(m_Device.get());
    GLES20GetFramebufferForSurfaces(m_BackColor, m_BackDepth, m_Framebuffer);
    GLES20SetBackBufferSurfaces(m_BackColor, m_BackDepth);
    (void)d;
    ASSERT_TRUE(Device().GetDynamicGLES2VBO().HasVertexScratch());
    const float black[4] = {0, 0, 0, 1};
    Device().Clear(kGfxClearColor, black, 1, 0);
    DefaultState();
    std::vector<QuadVertex> q;
    AppendQuad(q, -1, -1, 0, 0, 0, 0x00FF00FF);
    DrawChunkQuads(q);
    uint8_t p[4];
    Pixel(10, 10, p);
    EXPECT_EQ(255, p[1]);
}

// ---------------------------------------------------------------------------------------------
// Textures.

TEST_F(GLES20Modules, FormatsUploadAndDrawLikeTheirSource)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    for (const FormatCase& f : kFormats)
    {
        if (!GetGraphicsCaps().supportsTextureFormat[f.format] && f.format != 2 && f.format != 5 && f.format != 6)
            continue;
        const std::vector<uint8_t> source = Encode(f);
        TextureID tex = d.CreateTextureID();
        m_Textures.push_back(tex);
        d.UploadTexture2D(tex, kTexDim2D, source.data(), (int)source.size(), 2, 2, f.format, 1, 0, 0, 0, 0);
        d.SetTextureParams(tex, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        const float black[4] = {0, 0, 0, 0};
        d.Clear(kGfxClearColor, black, 1, 0);
        DefaultState();
        SetStages(1, &tex, kTexDim2D, MakeCombinerDescriptorGLES(0, kTex, 0, 0, 0, 1));
        std::vector<QuadVertex> q;
        AppendQuad(q, -1, -1, 1, 1, 0, 0xFFFFFFFF);
        DrawChunkQuads(q);
        for (int i = 0; i < 4; ++i)
        {
            uint8_t expected[4], actual[4];
            f.expect(kColors[i], expected);
            Pixel(8 + 16 * (i % 2), 8 + 16 * (i / 2), actual);
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(expected[ch], actual[ch], 2) << "format " << f.format << " texel " << i << " ch " << ch;
        }
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << f.format;
    }
}

TEST_F(GLES20Modules, MipChainsSkipDropAndStopAtTheData)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    const int64_t chain = CalculateMipMapSize(16, 16, 4, 5);
    std::vector<uint8_t> data((size_t)chain, 128);
    const TextureID tex = d.CreateTextureID();
    m_Textures.push_back(tex);
    {
        GLESRecordingLayer calls;
        calls.Install();
        d.UploadTexture2D(tex, kTexDim2D, data.data(), (int)data.size(), 16, 16, 4, 5, 0, 2, 0, 0);
        calls.Uninstall();
        std::vector<std::pair<int64_t, int64_t>> levels; // GL level, width
        bool maxLevel = false;
        for (const GLESCall& c : calls.Calls())
        {
            if (c.id == kGLESCall_TexImage2D)
                levels.push_back({c.args[1].i, c.args[3].i});
            if (c.id == kGLESCall_TexParameteri && c.args[1].i == 0x813D)
                maxLevel = true;
        }
        ASSERT_EQ(3u, levels.size());
        EXPECT_EQ(0, levels[0].first);
        EXPECT_EQ(4, levels[0].second);
        EXPECT_EQ(2, levels[2].first);
        EXPECT_EQ(1, levels[2].second);
        EXPECT_TRUE(maxLevel);
    }
    EXPECT_EQ((size_t)chain, GetMemoryManager().GetExternalAllocationSize(tex));

    // A level above the maximum size is dropped: the next level becomes GL level 0.
    GetGraphicsCaps().maxTextureSize = 8;
    {
        GLESRecordingLayer calls;
        calls.Install();
        d.UploadTexture2D(tex, kTexDim2D, data.data(), (int)data.size(), 16, 16, 4, 2, 0, 0, 0, 0);
        calls.Uninstall();
        int uploads = 0;
        for (const GLESCall& c : calls.Calls())
            if (c.id == kGLESCall_TexImage2D)
            {
                ++uploads;
                EXPECT_EQ(0, c.args[1].i);
                EXPECT_EQ(8, c.args[3].i);
            }
        EXPECT_EQ(1, uploads);
    }
    GetGraphicsCaps().maxTextureSize = 4096;

    // A chain longer than the data stops with an error at the first level that does not fit and
    // reads nothing beyond it (a heap block of exactly that size, for the sanitizer build).
    {
        const size_t partial = (size_t)CalculateMipMapSize(16, 16, 4, 2) + 10;
        std::unique_ptr<uint8_t[]> exact(new uint8_t[partial]);
        memset(exact.get(), 7, partial);
        LogRecorder log(LogRecorder::kScriptLog);
        GLESRecordingLayer calls;
        calls.Install();
        d.UploadTexture2D(tex, kTexDim2D, exact.get(), (int)partial, 16, 16, 4, 5, 0, 0, 0, 0);
        calls.Uninstall();
        EXPECT_EQ(2, calls.Count(kGLESCall_TexImage2D));
        EXPECT_EQ(1u, log.Messages().size());
    }
}

TEST_F(GLES20Modules, SoftwareDecodingAndCubeFacesAndSubImages)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    // PVRTC has no GL path on Mesa: one warning per upload, RGBA32 levels of at least 4 x 4.
    {
        std::vector<uint8_t> pvrtc((size_t)CalculateImageSize(8, 8, 33), 0x55);
        const TextureID tex = d.CreateTextureID();
        m_Textures.push_back(tex);
        LogRecorder console(LogRecorder::kConsole);
        GLESRecordingLayer calls;
        calls.Install();
        d.UploadTexture2D(tex, kTexDim2D, pvrtc.data(), (int)pvrtc.size(), 8, 8, 33, 1, 0, 0, 0, 0);
        calls.Uninstall();
        const std::string out = console.Text();
        EXPECT_NE(std::string::npos, out.find("WARNING: PVRTC texture format is not supported, decompressing texture"));
        EXPECT_EQ(out.find("WARNING"), out.rfind("WARNING"));
        EXPECT_EQ(1, calls.Count(kGLESCall_TexImage2D));
    }
    // DXT with s3tc off: the software decoder has no DXT path, one error and zeroed levels.
    {
        GetGraphicsCaps().supportsTextureFormat[10] = false;
        std::vector<uint8_t> dxt((size_t)CalculateMipMapSize(8, 8, 10, 2), 0xAA);
        const TextureID tex = d.CreateTextureID();
        m_Textures.push_back(tex);
        LogRecorder log(LogRecorder::kScriptLog);
        LogRecorder console(LogRecorder::kConsole);
        GLESRecordingLayer calls;
        calls.Install();
        d.UploadTexture2D(tex, kTexDim2D, dxt.data(), (int)dxt.size(), 8, 8, 10, 2, 0, 0, 0, 0);
        calls.Uninstall();
        EXPECT_EQ(1u, log.Messages().size());
        EXPECT_EQ(2, calls.Count(kGLESCall_TexImage2D));
        for (const GLESCall& c : calls.Calls())
            if (c.id == kGLESCall_TexImage2D)
            {
                const uint8_t* p = (const uint8_t*)c.args[8].p;
                (void)p; // freed after the upload; the zero fill is checked through the pixels below
            }
        d.SetTextureParams(tex, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        const float white[4] = {1, 1, 1, 1};
        d.Clear(kGfxClearColor, white, 1, 0);
        DefaultState();
        SetStages(1, &tex, kTexDim2D, MakeCombinerDescriptorGLES(0, kTex, 0, 0, 0, 1));
        std::vector<QuadVertex> q;
        AppendQuad(q, -1, -1, 1, 1, 0, 0xFFFFFFFF);
        DrawChunkQuads(q);
        uint8_t p[4];
        Pixel(16, 16, p);
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0);
    }
    // A sub-image lands in an existing texture; without a GL texture nothing happens.
    {
        std::vector<uint8_t> base(16 * 4, 0);
        const TextureID tex = MakeTexture(4, 4, base);
        const uint8_t red[4] = {255, 0, 0, 255};
        d.UploadTextureSubData2D(tex, red, 4, 0, 3, 3, 1, 1, 4, 0);
        GLESCountingLayer calls;
        calls.Install();
        d.UploadTextureSubData2D(d.CreateTextureID(), red, 4, 0, 0, 0, 1, 1, 4, 0);
        calls.Uninstall();
        EXPECT_EQ(0, calls.Total());
        const float black[4] = {0, 0, 0, 1};
        d.Clear(kGfxClearColor, black, 1, 0);
        DefaultState();
        SetStages(1, &tex, kTexDim2D, MakeCombinerDescriptorGLES(0, kTex, 0, 0, 0, 1));
        std::vector<QuadVertex> q;
        AppendQuad(q, -1, -1, 1, 1, 0, 0xFFFFFFFF);
        DrawChunkQuads(q);
        uint8_t corner[4], other[4];
        Pixel(30, 30, corner);
        Pixel(2, 2, other);
        EXPECT_EQ(255, corner[0]);
        EXPECT_EQ(0, other[0]);
    }
}

TEST_F(GLES20Modules, ReadbackIntoImagesOfEachFormat)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    const float color[4] = {0.8f, 0.4f, 0.2f, 1.0f};
    d.Clear(kGfxClearColor, color, 1, 0);
    const uint8_t rgba[4] = {204, 102, 51, 255};
    struct ReadCase { int format; int width; } cases[] = {{1, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {7, 16}, {4, 16}};
    for (const ReadCase& c : cases)
    {
        Image image(c.width, 8, c.format);
        memset(image.GetImageData(), 0, (size_t)image.GetRowBytes() * 8);
        ASSERT_TRUE(d.ReadbackImage(image, 2, 2, 8, 8, 0, 0)) << c.format;
        Image converted(c.width, 8, 4);
        converted.BlitImage(image);
        const uint8_t* px = converted.GetImageData();
        const int tol = c.format == 7 ? 8 : 2;
        if (c.format == 1)
        {
            EXPECT_EQ(255, px[3]) << c.format;
        }
        else
        {
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(rgba[ch], px[ch], tol) << c.format << " " << ch;
        }
        if (c.width > 8)
        {
            EXPECT_EQ(0, converted.GetImageData()[(size_t)12 * 4]) << "only the rectangle is written";
        }
    }
    // Rectangles that do not fit are refused and write nothing.
    Image image(8, 8, 4);
    memset(image.GetImageData(), 0x11, (size_t)image.GetRowBytes() * 8);
    struct Bad { int x, y, w, h, dx, dy; } bad[] = {{0, 0, 8, 8, 1, 0}, {0, 0, 9, 8, 0, 0}, {30, 0, 8, 8, 0, 0},
                                                    {-1, 0, 4, 4, 0, 0}, {0, 0, 4, 4, 0, -1}};
    for (const Bad& b : bad)
    {
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_FALSE(d.ReadbackImage(image, b.x, b.y, b.w, b.h, b.dx, b.dy));
        EXPECT_EQ(1u, log.Messages().size());
    }
    for (int i = 0; i < 8 * 8 * 4; ++i)
        ASSERT_EQ(0x11, image.GetImageData()[i]);
}

// ---------------------------------------------------------------------------------------------
// Lost context and redundant calls.

TEST_F(GLES20Modules, ALostContextIsForgottenAndTheSceneComesBack)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4 * 4 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = (uint8_t)(i * 3);
        pixels[i + 1] = 200;
        pixels[i + 3] = 255;
    }
    const TextureID tex = MakeTexture(4, 4, pixels);
    auto draw = [&]() {
        const float clear[4] = {0.1f, 0.1f, 0.1f, 1};
        d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1, 0);
        DefaultState();
        SetStages(1, &tex, kTexDim2D);
        std::vector<QuadVertex> q;
        AppendQuad(q, -0.8f, -0.8f, 0.8f, 0.8f, 0, 0xFFFFFFFF);
        DrawChunkQuads(q);
        d.ImmediateBegin(kPrimitiveQuads);
        d.ImmediateVertex(-1, -1, 0);
        d.ImmediateVertex(-1, -0.9f, 0);
        d.ImmediateVertex(-0.9f, -0.9f, 0);
        d.ImmediateVertex(-0.9f, -1, 0);
        d.ImmediateEnd();
    };
    draw();
    const std::vector<uint8_t> before = Capture();

    // The context goes; a new one numbers its objects from 1 again.
    ASSERT_TRUE(LoseContext());
    {
        GLESRecordingLayer calls;
        calls.Install();
        ASSERT_TRUE(CreateBackBuffer(32, false));
        d.RecreateResources();
        // The owner uploads again through the reload flags' path.
        Device().UploadTexture2D(tex, kTexDim2D, pixels.data(), (int)pixels.size(), 4, 4, 4, 1, 0, 0, 0, 0);
        d.SetTextureParams(tex, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        calls.Uninstall();
        for (const GLESCall& c : calls.Calls())
        {
            const std::string name = GetGLESCallName(c.id);
            EXPECT_EQ(std::string::npos, name.find("glDelete")) << name << "\n" << calls.Describe();
        }
    }
    draw();
    EXPECT_TRUE(CompareRGBA8(before, Capture(), nullptr) <= 2);
}

TEST_F(GLES20Modules, TheSecondFrameMakesNoRedundantCall)
{
    ASSERT_TRUE(StartDevice(64));
    ExpectSecondFrameWithoutRedundantCalls(
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
        "!!GLES\n");
}
} // namespace

namespace
{
TEST_F(GLES20Modules, ResolveMisuseWarnsAndAGrabCopiesTheTarget)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    const TextureID tex = d.CreateTextureID();
    m_Textures.push_back(tex);
    RenderSurfaceHandle color = d.CreateRenderColorSurface(tex, 32, 32, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle buffer = d.CreateRenderColorSurface(0, 32, 32, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = d.CreateRenderDepthSurface(0, 32, 32, 1, kTexDim2D, 2, 0);
    struct WarnCase
    {
        RenderSurfaceHandle source, destination;
        const char* message;
    } cases[] = {
        {depth, color, "RenderTexture: Resolving non-color surfaces."},
        {color, depth, "RenderTexture: Resolving non-color surfaces."},
        {color, color, "RenderTexture: Resolving NULL buffers."}, // the source has no render buffer
        {buffer, buffer, "RenderTexture: Resolving NULL buffers."}, // the destination has no texture
    };
    for (const WarnCase& c : cases)
    {
        LogRecorder log(LogRecorder::kScriptLog);
        d.ResolveColorSurface(c.source, c.destination);
        ASSERT_EQ(1u, log.Messages().size()) << c.message;
        EXPECT_NE(std::string::npos, log.Messages()[0].find(c.message));
    }
    // A grab copies the current target's rectangle into the surface's texture.
    const float green[4] = {0, 1, 0, 1};
    d.Clear(kGfxClearColor, green, 1, 0);
    d.GrabIntoRenderTexture(color, nullptr, 0, 0, 32, 32);
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor, black, 1, 0);
    DefaultState();
    d.SetTextureParams(tex, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    SetStages(1, &tex, kTexDim2D, MakeCombinerDescriptorGLES(0, kTex, 0, 0, 0, 1));
    std::vector<QuadVertex> q;
    AppendQuad(q, -1, -1, 1, 1, 0, 0xFFFFFFFF);
    DrawChunkQuads(q);
    uint8_t p[4];
    Pixel(16, 16, p);
    EXPECT_EQ(0, p[0]);
    EXPECT_EQ(255, p[1]);
    d.DestroyRenderSurface(color);
    m_Textures.clear();
    d.DestroyRenderSurface(buffer);
    d.DestroyRenderSurface(depth);
}
} // namespace

namespace
{
TEST_F(GLES20Modules, CubeRenderTexturesRenderPerFace)
{
    ASSERT_TRUE(StartDevice(32));
    GfxDeviceGLES20& d = Device();
    GetGraphicsCaps().hasRenderToCubemap = true;
    const TextureID cube = d.CreateTextureID();
    m_Textures.push_back(cube);
    RenderSurfaceHandle color = d.CreateRenderColorSurface(cube, 8, 8, 1, 1, kTexDimCube, 0, 0);
    ASSERT_NE(nullptr, color);
    const float faces[6][4] = {{1, 0, 0, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (int f = 0; f < 6; ++f)
    {
        d.SetRenderTargets(1, &color, nullptr, 0, f);
        d.SetViewport(0, 0, 8, 8);
        d.Clear(kGfxClearColor, faces[f], 1, 0);
        ASSERT_EQ(GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER)) << f;
    }
    RenderSurfaceHandle back = d.GetBackBufferColorSurface();
    d.SetRenderTargets(1, &back, d.GetBackBufferDepthSurface(), 0, -1);
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor, black, 1, 0);
    DefaultState();
    d.SetTextureParams(cube, kTexDimCube, kTexFilterNearest, kTexWrapClamp, 1, false);
    SetStages(1, &cube, kTexDimCube, MakeCombinerDescriptorGLES(0, kTex, 0, 0, 0, 1));
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    d.SetTextureTransform(0, kTexDimCube, 5, true, kIdentity);
    // Each face's colour along its axis (cube-normal tex-gen; immediate mode feeds its input
    // through the unit's coordinate).
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        d.Clear(kGfxClearColor, black, 1, 0);
        d.ImmediateBegin(kPrimitiveQuads);
        d.ImmediateColor(1, 1, 1, 1);
        d.ImmediateNormal(axes[f][0], axes[f][1], axes[f][2]);
        d.ImmediateTexCoord(0, axes[f][0], axes[f][1], axes[f][2]);
        d.ImmediateVertex(-1, -1, 0);
        d.ImmediateVertex(-1, 1, 0);
        d.ImmediateVertex(1, 1, 0);
        d.ImmediateVertex(1, -1, 0);
        d.ImmediateEnd();
        uint8_t p[4];
        Pixel(16, 16, p);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(faces[f][ch] * 255.0f, p[ch], 2) << "face " << f << " channel " << ch;
    }
    d.DestroyRenderSurface(color);
    m_Textures.clear();
}
} // namespace
