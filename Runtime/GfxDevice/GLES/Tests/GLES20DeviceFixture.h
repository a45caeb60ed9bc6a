#pragma once

// The fixture of the GLES device tests: a level-2 Mesa context with the device made by
// CreateGfxDeviceGLES20 (StartDevice), or a level-3 context with CreateGfxDeviceGLES30
// (StartDevice30), installed as the global device, and a back buffer of our own (an RGBA8 + D24S8
// framebuffer object) wrapped the way the platform wraps its display buffers.
// Drawing helpers go through the device only.

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class GLES20DeviceTest : public GLESContextTest
{
public:
    // Public: the scene tables of the tests call the helpers.
    // Sources and operands of the combiner descriptors.
    enum { kPrev = 0, kTex = 1, kConst = 2, kPrimary = 3 };

    struct QuadVertex
    {
        float x, y, z;
        uint8_t r, g, b, a;
        float u, v;
    };

    bool StartDevice(int size = 128, int level = 2)
    {
        return InstallDevice(level, &CreateGfxDeviceGLES20) && CreateBackBuffer(size);
    }

    // The ES 3.0 device on a level-3 context, its back buffer wrapped with the ES 3.0 platform
    // functions.
    bool StartDevice30(int size = 128)
    {
        return InstallDevice(3, &CreateGfxDeviceGLES30) && CreateBackBuffer30(size);
    }

    // The ES 2.0 device on a level-3 context with the ES 3.0 capabilities detected, for the tests
    // that drive ES 3.0 components directly.
    bool StartDeviceWithGles30Caps(int size)
    {
        if (!StartDevice(size, 3))
            return false;
        {
            LogRecorder quiet(LogRecorder::kConsole);
            DetectGles30Caps(GetGraphicsCaps());
        }
        GetGraphicsCaps().gles.hasProgramBinaryCache = false;
        return true;
    }

    // A context of the level and the device the factory makes on it (its console output kept),
    // installed as the global device; no back buffer yet.
    bool InstallDevice(int level, GfxDevice* (*create)())
    {
        if (!CreateContext(level))
            return false;
        InitBuiltinShaderParamNames();
        GetGraphicsCaps() = GraphicsCaps();
        {
            LogRecorder console(LogRecorder::kConsole);
            m_Device.reset(static_cast<GfxDeviceGLES*>(create()));
            m_Console = console.Text();
        }
        GetGraphicsCaps().gles.hasProgramBinaryCache = false;
        // What live shaders made on the device installed before gives way to what they make on
        // this one.
        ReleasePerDeviceState();
        SetGfxDevice(m_Device.get());
        g_CurrentShaderName = "Test/Device";
        return true;
    }

    // The context goes and a new one of the same level takes its place, numbering its objects
    // from 1 again: the back buffer's surfaces are destroyed and its GL objects forgotten. The
    // test makes the device recreate its resources and wraps a new back buffer.
    bool LoseContext()
    {
        if (m_BackColor30)
            GLES30DestroyColorSurface(m_BackColor30);
        if (m_BackDepth30)
            GLES30DestroyDepthSurface(m_BackDepth30);
        m_BackColor30 = m_BackDepth30 = nullptr;
        GLES20DestroyColorSurface(m_BackColor);
        GLES20DestroyDepthSurface(m_BackDepth);
        m_BackColor = m_BackDepth = nullptr;
        m_Framebuffer = 0;
        return RecreateContext();
    }

    bool CreateBackBuffer30(int size)
    {
        m_Size = size;
        if (!CreateFramebufferObject(size))
            return false;
        m_BackColor30 = GLES30CreateColorSurface(m_BackColor30, 0, m_ColorBuffer, size, size, true, 1, true);
        m_BackDepth30 = GLES30CreateDepthSurface(m_BackDepth30, 0, m_DepthBuffer, size, size, true, 1, true);
        GLES30GetFramebufferForSurfaces(m_BackColor30, m_BackDepth30, (int)m_Framebuffer);
        GLES30SetBackBufferSurfaces(m_BackColor30, m_BackDepth30);
        m_Device->InvalidateState();
        return true;
    }

    bool CreateFramebufferObject(int size)
    {
        glGenRenderbuffers(1, &m_ColorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ColorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, size, size);
        glGenRenderbuffers(1, &m_DepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, size, size);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool CreateBackBuffer(int size, bool invalidate = true)
    {
        m_Size = size;
        if (!CreateFramebufferObject(size))
            return false;
        m_BackColor = GLES20CreateColorSurface(nullptr, 0, m_ColorBuffer, size, size, true, 1, true);
        m_BackDepth = GLES20CreateDepthSurface(nullptr, 0, m_DepthBuffer, size, size, true, 1, true);
        GLES20GetFramebufferForSurfaces(m_BackColor, m_BackDepth, m_Framebuffer);
        GLES20SetBackBufferSurfaces(m_BackColor, m_BackDepth);
        if (invalidate)
            m_Device->InvalidateState();
        return true;
    }

    void TearDown() override
    {
        for (TextureID id : m_Textures)
            if (m_Device)
                m_Device->DeleteTexture(id);
        m_Programs.clear();
        m_Outputs.clear();
        if (m_Combiners && m_Device)
        {
            TextureCombinersHandle* handle = reinterpret_cast<TextureCombinersHandle*>(m_Combiners);
            m_Device->DeleteTextureCombiners(handle);
        }
        if (m_BackColor30)
            GLES30DestroyColorSurface(m_BackColor30);
        if (m_BackDepth30)
            GLES30DestroyDepthSurface(m_BackDepth30);
        m_BackColor30 = m_BackDepth30 = nullptr;
        // Shaders that outlive the test give back their programs and combiners of this device.
        if (m_Device)
            ReleasePerDeviceState();
        m_Device.reset();
        SetGfxDevice(nullptr);
        GLES20DestroyColorSurface(m_BackColor);
        GLES20DestroyDepthSurface(m_BackDepth);
        m_BackColor = m_BackDepth = nullptr;
        if (m_Framebuffer)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_Framebuffer);
            glDeleteRenderbuffers(1, &m_ColorBuffer);
            glDeleteRenderbuffers(1, &m_DepthBuffer);
            m_Framebuffer = 0;
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
        GLTextureNameMap::Clear();
        SetGlslDeviceValuesGLES(nullptr);
        GetGraphicsCaps() = GraphicsCaps();
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        g_CurrentShaderName.clear();
        GLESContextTest::TearDown();
    }

    GfxDeviceGLES20& Device() { return static_cast<GfxDeviceGLES20&>(*m_Device); }
    // The device of either level, for the helpers.
    GfxDeviceGLES& Gles() { return *m_Device; }

    // Identity transforms, no culling, the given depth test and blending, fixed-function mode
    // with no texture stages.
    void DefaultState(bool depthTest = false, bool blend = false)
    {
        GfxDeviceGLES& d = Gles();
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        d.SetViewMatrix(kIdentity);
        d.SetProjectionMatrix(kIdentity);
        d.SetWorldMatrix(kIdentity);
        d.SetViewport(0, 0, m_Size, m_Size);
        GfxRasterState raster;
        raster.cullMode = kCullOff;
        d.SetRasterState(d.CreateRasterState(raster));
        GfxDepthState depth;
        depth.depthWrite = depthTest ? 1 : 0;
        depth.depthFunc = depthTest ? kFuncLess : kFuncDisabled;
        d.SetDepthState(d.CreateDepthState(depth));
        GfxBlendState b;
        if (blend)
        {
            b.srcBlend = b.srcBlendAlpha = kBlendSrcAlpha;
            b.dstBlend = b.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        }
        d.SetBlendState(d.CreateBlendState(b), 0.0f);
        d.SetStencilState(d.CreateStencilState(GfxStencilState()), 0);
        static const float kWhite[4] = {1, 1, 1, 1};
        d.SetColor(kWhite);
        d.SetFFLighting(false, false, 0);
        d.DisableFog();
        SetStages(0, nullptr, 0);
    }

    // Fixed-function texture stages: each modulates its texture with the previous colour.
    void SetStages(int count, const TextureID* textures, int dimension, uint32_t combiner = 0)
    {
        if (m_Combiners)
            DeleteTextureCombinersGLES(m_Combiners);
        TextureStageDescGLES stages[4] = {};
        const uint32_t modulate = combiner ? combiner : MakeCombinerDescriptorGLES(1, kTex, 0, kPrev, 0, 1);
        for (int i = 0; i < count; ++i)
            stages[i].colorCombiner = stages[i].alphaCombiner = (int)modulate;
        m_Combiners = CreateTextureCombinersGLES(count, stages);
        TexEnvData env[4] = {};
        Vector4f colors[4];
        for (int i = 0; i < count; ++i)
        {
            env[i].textureID = textures[i];
            env[i].flags = (uint16_t)(dimension | 0x100);
            static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            memcpy(env[i].matrix, kIdentity, sizeof(kIdentity));
            colors[i] = Vector4f(1, 1, 1, 1);
        }
        TextureStageSet set = {count, env, colors, reinterpret_cast<const TextureCombinersHandle*>(m_Combiners)};
        Gles().SetTexturesThreadable(set);
    }

    // A texture of RGBA32 pixels, nearest filtered and clamped.
    TextureID MakeTexture(int width, int height, const std::vector<uint8_t>& rgba, int format = 4)
    {
        TextureID id = Gles().CreateTextureID();
        m_Textures.push_back(id);
        Gles().UploadTexture2D(id, kTexDim2D, rgba.data(), (int)rgba.size(), width, height, format, 1, 0, 0, 0, 0);
        Gles().SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        return id;
    }

    static QuadVertex V(float x, float y, float z, uint32_t rgba, float u = 0, float v = 0)
    {
        return {x, y, z, (uint8_t)(rgba >> 24), (uint8_t)(rgba >> 16), (uint8_t)(rgba >> 8), (uint8_t)rgba, u, v};
    }

    // An axis-aligned quad's four vertices in the order of the shared quad index buffer.
    static void AppendQuad(std::vector<QuadVertex>& out, float x0, float y0, float x1, float y1, float z,
                           uint32_t rgba)
    {
        out.push_back(V(x0, y0, z, rgba, 0, 0));
        out.push_back(V(x0, y1, z, rgba, 0, 1));
        out.push_back(V(x1, y1, z, rgba, 1, 1));
        out.push_back(V(x1, y0, z, rgba, 1, 0));
    }

    static ChannelAssigns PositionColorUV()
    {
        ChannelAssigns c;
        c.Bind(kShaderChannelVertex, 1);
        c.Bind(kShaderChannelColor, 2);
        c.Bind(kShaderChannelTexCoord0, 5);
        return c;
    }

    // Quads through a dynamic chunk (position, colour, uv).
    void DrawChunkQuads(const std::vector<QuadVertex>& vertices)
    {
        DynamicVBO& dynamic = Gles().GetDynamicVBO();
        const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
        void* vb = nullptr;
        void* ib = nullptr;
        ASSERT_TRUE(dynamic.GetChunk(mask, (uint32_t)vertices.size(), 0, kDrawQuads, &vb, &ib));
        memcpy(vb, vertices.data(), vertices.size() * sizeof(QuadVertex));
        dynamic.ReleaseChunk((uint32_t)vertices.size(), 0);
        dynamic.DrawChunk(PositionColorUV());
    }

    // A static mesh of quad vertices (position, colour, uv in stream 0) and 16-bit indices.
    VBO* MakeStaticMesh(const std::vector<QuadVertex>& vertices, const std::vector<uint16_t>& indices)
    {
        VBO* vbo = Gles().CreateVBO();
        vbo->UpdateVertexData(QuadVertexData(vertices));
        vbo->UpdateIndexData({indices.data(), (int)indices.size(), 0});
        return vbo;
    }

    // The vertex data of quad vertices: position, colour and uv in stream 0.
    static VertexBufferData QuadVertexData(const std::vector<QuadVertex>& vertices)
    {
        VertexBufferData data = {};
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
        data.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 2};
        data.streams[0].channelMask =
            (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
        data.streams[0].stride = sizeof(QuadVertex);
        data.buffer = (uint8_t*)vertices.data();
        data.bufferSize = (int)(vertices.size() * sizeof(QuadVertex));
        data.vertexCount = (int)vertices.size();
        return data;
    }

    // The draw benchmark's scene: a static triangle with an authored program (the text of the
    // device's kind), drawn twice per frame with new world matrices. The second frame makes no
    // call the checking layer reports; with only the world matrix changed, a draw costs the
    // matrix upload and the draw call on both levels (the ES 3.0 mesh's vertex array stays bound).
    void ExpectSecondFrameWithoutRedundantCalls(const std::string& programText, const char* kind)
    {
        GfxDeviceGLES& d = Gles();
        struct P { float x, y, z; };
        const P tri[3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
        VertexBufferData data = {};
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.streams[0].channelMask = 1u << kShaderChannelVertex;
        data.streams[0].stride = sizeof(P);
        data.buffer = (uint8_t*)tri;
        data.bufferSize = sizeof(tri);
        data.vertexCount = 3;
        static const uint16_t indices[3] = {0, 1, 2};
        VBO* vbo = d.CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData({indices, 3, 1});
        ChannelAssigns c;
        c.Bind(kShaderChannelVertex, 1);
        UseProgram(programText, kind);
        ASSERT_NE(nullptr, m_Programs.back().get());
        auto frame = [&](GLESCallLayer* layer) {
            d.BeginFrame();
            DefaultState();
            GpuProgram* programs[kShaderTypeCount] = {nullptr, m_Programs.back().get()};
            const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, m_Outputs.back()->parameters};
            const uint8_t* buffers[kShaderTypeCount] = {nullptr, m_ProgramValues.data()};
            d.SetShadersThreadable(programs, params, buffers);
            for (int i = 0; i < 2; ++i)
            {
                float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1f * i, 0, 0, 1};
                d.SetWorldMatrix(world);
                if (layer && i == 1)
                    layer->Install();
                vbo->DrawVBO(c, 0, 3, kPrimitiveTriangles, 0, 3);
                if (layer && i == 1)
                    layer->Uninstall();
            }
            d.EndFrame();
        };
        frame(nullptr);
        GLESCheckingLayer checking;
        checking.Install();
        frame(nullptr);
        checking.Uninstall();
        EXPECT_TRUE(checking.Reports().empty()) << (checking.Reports().empty() ? "" : checking.Reports()[0]);
        GLESRecordingLayer calls;
        frame(&calls);
        EXPECT_EQ(1, calls.Count(kGLESCall_UniformMatrix4fv)) << calls.Describe();
        EXPECT_EQ(1, calls.Count(kGLESCall_DrawElements)) << calls.Describe();
        EXPECT_EQ(0, calls.Count(kGLESCall_BindVertexArray)) << calls.Describe();
        EXPECT_EQ(2u, calls.Calls().size()) << calls.Describe();
        d.DeleteVBO(vbo);
    }

    // A GLSL program from the two stage texts, installed as the current program.
    // kind: "!!GLES\n" for the ES 2.0 device, "!!GLES3" (with a version line) for ES 3.0.
    void UseProgram(const std::string& text, const char* kind = "!!GLES\n")
    {
        m_Outputs.emplace_back(new CreateGpuProgramOutput);
        CreateGpuProgramOutput& output = *m_Outputs.back();
        GpuProgram* program = Gles().CreateGpuProgram(kind + text, output);
        ASSERT_NE(nullptr, program);
        m_Programs.emplace_back(program);
        GpuProgramParameters* params = output.parameters ? output.parameters : &output.CreateParameters();
        m_ProgramValues.assign(params->GetValuesSize() + 16, 0);
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
        const GpuProgramParameters* list[kShaderTypeCount] = {nullptr, params};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, m_ProgramValues.data()};
        Gles().SetShadersThreadable(programs, list, buffers);
    }

    // Queues a vector property for the next draw.
    void QueueVector(const char* name, const Vector4f& value)
    {
        MaterialPropertyBlock block = Gles().GetMaterialProperties();
        FastPropertyName n;
        n.Init(name);
        block.properties.push_back({n.index, 1, 4, 1, (int32_t)block.values.size()});
        block.values.insert(block.values.end(), {value.x, value.y, value.z, value.w});
        Gles().SetMaterialProperties(block);
    }

    // The current target through CaptureScreenshot, as top-down rows.
    std::vector<uint8_t> Capture(int size = 0)
    {
        const int s = size ? size : m_Size;
        std::vector<uint8_t> bottomUp((size_t)s * s * 4);
        Gles().CaptureScreenshot(0, 0, s, s, bottomUp.data());
        std::vector<uint8_t> rows(bottomUp.size());
        for (int y = 0; y < s; ++y)
            memcpy(&rows[(size_t)y * s * 4], &bottomUp[(size_t)(s - 1 - y) * s * 4], (size_t)s * 4);
        return rows;
    }

    // The pixel at (x, y) from the bottom of the current target.
    void Pixel(int x, int y, uint8_t out[4])
    {
        std::vector<uint8_t> all((size_t)m_Size * m_Size * 4);
        Gles().CaptureScreenshot(0, 0, m_Size, m_Size, all.data());
        memcpy(out, &all[((size_t)y * m_Size + x) * 4], 4);
    }
    // The same pixel as 0xRRGGBBAA.
    uint32_t At(int x, int y)
    {
        uint8_t p[4];
        Pixel(x, y, p);
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }

    // A full-target quad of one colour through a dynamic chunk, in fixed-function mode.
    void FillQuad(uint32_t rgba, float z = 0)
    {
        std::vector<QuadVertex> q;
        AppendQuad(q, -1, -1, 1, 1, z, rgba);
        DrawChunkQuads(q);
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    // The ES 3.0 back buffer's surfaces (StartDevice30), destroyed before the device.
    RenderSurfaceGLES30* m_BackColor30 = nullptr;
    RenderSurfaceGLES30* m_BackDepth30 = nullptr;
    std::string m_Console;
    int m_Size = 128;
    unsigned m_Framebuffer = 0, m_ColorBuffer = 0, m_DepthBuffer = 0;
    RenderSurfaceGLES* m_BackColor = nullptr;
    RenderSurfaceGLES* m_BackDepth = nullptr;
    TextureCombinersGLES* m_Combiners = nullptr;
    std::vector<TextureID> m_Textures;
    std::vector<std::unique_ptr<GpuProgram>> m_Programs;
    std::vector<std::unique_ptr<CreateGpuProgramOutput>> m_Outputs;
    std::vector<uint8_t> m_ProgramValues;
};

// The ES 2.0 device on a level-3 context with the ES 3.0 capabilities and a buffer pool of the
// test's own, for the tests that drive the ES 3.0 vertex buffers and skinning directly.
class GLES30ComponentTest : public GLES20DeviceTest
{
protected:
    bool StartComponents(int size = 64)
    {
        if (!StartDeviceWithGles30Caps(size))
            return false;
        // The ES 2.0 device body writes its fixed-function programs in ES 2.0 GLSL.
        GetGraphicsCaps().hasUniformBuffers = false;
        pool.reset(new DataBufferPoolGLES30);
        // Buffers drawn at frame 0 are in flight until frame 2.
        pool->NextFrame();
        pool->NextFrame();
        return true;
    }
    void TearDown() override
    {
        pool.reset();
        GLES20DeviceTest::TearDown();
    }

    std::unique_ptr<DataBufferPoolGLES30> pool;
};
