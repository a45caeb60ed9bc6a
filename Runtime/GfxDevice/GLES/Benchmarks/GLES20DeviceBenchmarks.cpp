// The GLES devices against minimal hand-written GL for the same frames, in the same run on Mesa:
// static draws, dynamic chunks, texture uploads and immediate mode. Argument 2 runs the ES 2.0
// device on a level-2 context, argument 3 the ES 3.0 device on a level-3 context, each against the
// same raw loops on its own context. Compare the pairs' medians of
// interleaved repetitions (--benchmark_enable_random_interleaving --benchmark_repetitions=10).
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/UploadSwizzleGLES.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace GLES20DeviceBench
{

const char* kVertex =
    "attribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\nattribute vec4 _glesColor;\n"
    "uniform mat4 glstate_matrix_mvp;\nvarying lowp vec4 c;\n"
    "void main() { c = _glesColor * (0.5 + 0.5 * _glesNormal.z); gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
const char* kFragment = "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n";

struct MeshVertex
{
    float p[3];
    float n[3];
    uint8_t c[4];
};

enum { kDraws = 1000, kSize = 256, kChunks = 1000, kChunkQuads = 32 };

struct Bench
{
    GLTestContext context;
    std::unique_ptr<GfxDeviceGLES> device;
    RenderSurfaceGLES* color = nullptr;
    RenderSurfaceGLES* depth = nullptr;
    GLuint framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    VBO* vbo = nullptr;
    ChannelAssigns channels;
    std::unique_ptr<GpuProgram> program;
    std::unique_ptr<CreateGpuProgramOutput> output;
    std::vector<uint8_t> values;
    const DeviceBlendState* blend[2] = {nullptr, nullptr};
    std::vector<Matrix4x4f> worlds;
    // The raw loop's objects.
    GLuint rawProgram = 0, rawVertices = 0, rawIndices = 0, rawQuadIndices = 0;
    GLint rawMvp = -1;
    GLuint rawRing[32] = {};
    // Level 3: the ES 3.0 device's pool (the process-wide one).
    DataBufferPoolGLES30* pool = nullptr;
    GraphicsCaps caps;

    static Bench& Get(int level = 2)
    {
        static Bench* instances[4] = {};
        Bench*& instance = instances[level];
        if (instance == nullptr)
            instance = new Bench(level);
        MakeBenchmarkDeviceCurrentGLES(instance->context, instance->device.get(), instance->caps, level);
        return *instance;
    }

    DynamicVBO& Dynamic() { return device->GetDynamicVBO(); }

    explicit Bench(int level)
    {
        device.reset(static_cast<GfxDeviceGLES*>(CreateBenchmarkDeviceGLES(context, level)));
        if (level == 3)
            pool = &GetDataBufferPoolGLES30();
        SetGfxDevice(device.get());
        g_CurrentShaderName = "Bench/Device";
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSize, kSize);
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kSize, kSize);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        if (level == 3)
        {
            RenderSurfaceGLES30* color3 = GLES30CreateColorSurface(nullptr, 0, colorBuffer, kSize, kSize, true, 1, true);
            RenderSurfaceGLES30* depth3 = GLES30CreateDepthSurface(nullptr, 0, depthBuffer, kSize, kSize, true, 1, true);
            GLES30GetFramebufferForSurfaces(color3, depth3, (int)framebuffer);
            GLES30SetBackBufferSurfaces(color3, depth3);
        }
        else
        {
            color = GLES20CreateColorSurface(nullptr, 0, colorBuffer, kSize, kSize, true, 1, true);
            depth = GLES20CreateDepthSurface(nullptr, 0, depthBuffer, kSize, kSize, true, 1, true);
            GLES20GetFramebufferForSurfaces(color, depth, framebuffer);
            GLES20SetBackBufferSurfaces(color, depth);
        }
        device->InvalidateState();

        // A 24-vertex box, 36 indices.
        static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int f = 0; f < 6; ++f)
        {
            const float* n = kFaces[f];
            const float u[3] = {n[1], n[2], n[0]}, v[3] = {n[2], n[0], n[1]};
            for (int k = 0; k < 4; ++k)
            {
                const float su = (k == 1 || k == 2) ? 0.1f : -0.1f, sv = k >= 2 ? 0.1f : -0.1f;
                MeshVertex m;
                for (int i = 0; i < 3; ++i)
                {
                    m.p[i] = n[i] * 0.1f + u[i] * su + v[i] * sv;
                    m.n[i] = n[i];
                }
                m.c[0] = (uint8_t)(40 * f);
                m.c[1] = 200;
                m.c[2] = (uint8_t)(60 * k);
                m.c[3] = 255;
                vertices.push_back(m);
            }
            const uint16_t b = (uint16_t)(4 * f);
            for (uint16_t i : {b, (uint16_t)(b + 1), (uint16_t)(b + 2), b, (uint16_t)(b + 2), (uint16_t)(b + 3)})
                indices.push_back(i);
        }
        VertexBufferData data = {};
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        data.channels[kShaderChannelColor] = {0, 24, kChannelFormatColor, 1};
        data.streams[0].channelMask = 7;
        data.streams[0].stride = sizeof(MeshVertex);
        data.buffer = (uint8_t*)vertices.data();
        data.bufferSize = (int)(vertices.size() * sizeof(MeshVertex));
        data.vertexCount = (int)vertices.size();
        vbo = device->CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData({indices.data(), (int)indices.size(), 1});
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelColor, 2);
        channels.Bind(kShaderChannelNormal, 3);

        output.reset(new CreateGpuProgramOutput);
        // The same GLSL ES 1.00 text for both devices, marked for the device's level.
        const std::string text = std::string(level == 3 ? "!!GLES3\n" : "!!GLES\n") + "#ifdef VERTEX\n" + kVertex + "#endif\n#ifdef FRAGMENT\n" +
                                 kFragment + "#endif\n";
        program.reset(device->CreateGpuProgram(text, *output));
        if (!program)
            abort();
        if (output->parameters == nullptr)
            output->CreateParameters();
        values.assign(output->parameters->GetValuesSize() + 16, 0);
        GfxBlendState opaque, alpha;
        alpha.srcBlend = alpha.srcBlendAlpha = kBlendSrcAlpha;
        alpha.dstBlend = alpha.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        blend[0] = device->CreateBlendState(opaque);
        blend[1] = device->CreateBlendState(alpha);
        for (int i = 0; i < kDraws; ++i)
        {
            Matrix4x4f m;
            m.SetIdentity();
            m.m_Data[12] = -0.9f + 1.8f * (float)(i % 40) / 40.0f;
            m.m_Data[13] = -0.9f + 1.8f * (float)(i / 40) / 25.0f;
            worlds.push_back(m);
        }

        static const char* const kAttributes[] = {"_glesVertex", "_glesColor", "_glesNormal"};
        std::string error;
        rawProgram = CompileTestProgram(kVertex, (std::string("precision mediump float;\n") + kFragment).c_str(), error,
                                        kAttributes, 3);
        if (rawProgram == 0)
            abort();
        rawMvp = glGetUniformLocation(rawProgram, "glstate_matrix_mvp");
        glGenBuffers(1, &rawVertices);
        glBindBuffer(GL_ARRAY_BUFFER, rawVertices);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &rawIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        std::vector<uint16_t> quads;
        for (int q = 0; q < kChunkQuads; ++q)
            for (int i : {1, 2, 0, 2, 3, 0})
                quads.push_back((uint16_t)(4 * q + i));
        glGenBuffers(1, &rawQuadIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawQuadIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(quads.size() * 2), quads.data(), GL_STATIC_DRAW);
        glGenBuffers(32, rawRing);
        for (GLuint b : rawRing)
        {
            glBindBuffer(GL_ARRAY_BUFFER, b);
            glBufferData(GL_ARRAY_BUFFER, kChunkQuads * 4 * 24, nullptr, GL_STREAM_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        device->InvalidateState();
        caps = GetGraphicsCaps();
    }

    void DeviceFrameState()
    {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetViewMatrix(kIdentity);
        device->SetProjectionMatrix(kIdentity);
        device->SetViewport(0, 0, kSize, kSize);
        GfxRasterState raster;
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
        GfxDepthState depthState;
        depthState.depthWrite = 0;
        depthState.depthFunc = kFuncDisabled;
        device->SetDepthState(device->CreateDepthState(depthState));
        device->SetBlendState(blend[0], 0.0f);
    }

    void DeviceStaticFrame(bool finish)
    {
        DeviceFrameState();
        GpuProgram* programs[kShaderTypeCount] = {nullptr, program.get()};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, output->parameters};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
        device->SetShadersThreadable(programs, params, buffers);
        for (int i = 0; i < kDraws; ++i)
        {
            device->SetWorldMatrix(worlds[(size_t)i].m_Data);
            if (i % 10 == 0)
                device->SetBlendState(blend[(i / 10) & 1], 0.0f);
            vbo->DrawVBO(channels, 0, 36, kPrimitiveTriangles, 0, 24);
        }
        if (pool)
            pool->NextFrame();
        if (finish)
            glFinish();
    }

    void RawStaticFrame(bool finish)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(rawProgram);
        glBindBuffer(GL_ARRAY_BUFFER, rawVertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rawIndices);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (const void*)0);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (const void*)12);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), (const void*)24);
        bool blending = false;
        for (int i = 0; i < kDraws; ++i)
        {
            if (i % 10 == 0)
            {
                const bool want = ((i / 10) & 1) != 0;
                if (want != blending)
                {
                    if (want)
                    {
                        glEnable(GL_BLEND);
                        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    }
                    else
                        glDisable(GL_BLEND);
                    blending = want;
                }
            }
            glUniformMatrix4fv(rawMvp, 1, GL_FALSE, worlds[(size_t)i].m_Data);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        glDisable(GL_BLEND);
        if (finish)
            glFinish();
        device->InvalidateState();
    }
};

// One chunk's bytes: 32 small quads in a row (position, colour, uv; stride 24), on screen.
std::vector<uint8_t> ChunkBytes()
{
    std::vector<uint8_t> bytes(kChunkQuads * 4 * 24);
    for (int q = 0; q < kChunkQuads; ++q)
        for (int v = 0; v < 4; ++v)
        {
            uint8_t* o = &bytes[(size_t)(q * 4 + v) * 24];
            const float x = -0.9f + 0.055f * q + ((v == 2 || v == 3) ? 0.04f : 0.0f);
            const float y = (v == 1 || v == 2) ? 0.1f : 0.0f;
            const float p[3] = {x, y, 0.0f};
            memcpy(o, p, 12);
            const uint8_t c[4] = {200, 100, 50, 255};
            memcpy(o + 12, c, 4);
            const float uv[2] = {0.0f, 0.0f};
            memcpy(o + 16, uv, 8);
        }
    return bytes;
}
} // namespace GLES20DeviceBench

using namespace GLES20DeviceBench;

static void BM_DeviceStaticDraws(benchmark::State& state)
{
    Bench& b = Bench::Get((int)state.range(0));
    for (auto _ : state)
        b.DeviceStaticFrame(true);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DeviceStaticDraws)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

static void BM_RawStaticDraws(benchmark::State& state)
{
    Bench& b = Bench::Get((int)state.range(0));
    for (auto _ : state)
        b.RawStaticFrame(true);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawStaticDraws)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The device's own CPU cost: every GL call swallowed by the no-op layer.
static void BM_DeviceStaticDrawsNoOpGL(benchmark::State& state)
{
    Bench& b = Bench::Get();
    b.DeviceStaticFrame(true);
    GLESNoOpLayer noop;
    noop.Install();
    for (auto _ : state)
        b.DeviceStaticFrame(false);
    noop.Uninstall();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DeviceStaticDrawsNoOpGL)->Unit(benchmark::kMillisecond);

// The raw loop's submission cost (no glFinish), the reference of the no-op figure.
static void BM_RawStaticDrawsSubmit(benchmark::State& state)
{
    Bench& b = Bench::Get();
    for (auto _ : state)
    {
        b.RawStaticFrame(false);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawStaticDrawsSubmit)->Unit(benchmark::kMillisecond);

static void BM_DeviceDynamicChunks(benchmark::State& state)
{
    Bench& b = Bench::Get((int)state.range(0));
    // The program reads position and colour: its channel assignment binds those two.
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelColor, 2);
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const std::vector<uint8_t> bytes = ChunkBytes();
    for (auto _ : state)
    {
        b.DeviceFrameState();
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        b.device->SetWorldMatrix(kIdentity);
        GpuProgram* programs[kShaderTypeCount] = {nullptr, b.program.get()};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, b.output->parameters};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, b.values.data()};
        b.device->SetShadersThreadable(programs, params, buffers);
        DynamicVBO& dynamic = b.Dynamic();
        for (int i = 0; i < kChunks; ++i)
        {
            void* vb;
            void* ib;
            dynamic.GetChunk(mask, kChunkQuads * 4, 0, kDrawQuads, &vb, &ib);
            memcpy(vb, bytes.data(), bytes.size());
            dynamic.ReleaseChunk(kChunkQuads * 4, 0);
            dynamic.DrawChunk(channels);
        }
        if (b.pool)
            b.pool->NextFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_DeviceDynamicChunks)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

static void BM_RawDynamicChunks(benchmark::State& state)
{
    Bench& b = Bench::Get((int)state.range(0));
    const std::vector<uint8_t> bytes = ChunkBytes();
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(b.rawProgram);
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(b.rawMvp, 1, GL_FALSE, kIdentity);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.rawQuadIndices);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
        for (int i = 0; i < kChunks; ++i)
        {
            glBindBuffer(GL_ARRAY_BUFFER, b.rawRing[i % 32]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bytes.size(), bytes.data());
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, (const void*)0);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, (const void*)12);
            glDrawElements(GL_TRIANGLES, kChunkQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        b.device->InvalidateState();
    }
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_RawDynamicChunks)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// A warm request and release of the ES 3.0 pool (the buffer comes back free two frames later).
static void BM_ES3PoolGetRelease(benchmark::State& state)
{
    Bench& b = Bench::Get(3);
    b.pool->NextFrame();
    b.pool->NextFrame();
    b.pool->GetBuffer(4096, 1)->Release();
    b.pool->NextFrame();
    b.pool->NextFrame();
    for (auto _ : state)
    {
        DataBufferGLES30* buffer = b.pool->GetBuffer(4000, 1);
        benchmark::DoNotOptimize(buffer);
        b.pool->ReleaseBuffer(buffer);
    }
}
BENCHMARK(BM_ES3PoolGetRelease);

// The device's upload on a level-2 and a level-3 context (first argument) of a 1024 x 1024 texture
// in a format (second argument): RGBA32 natively (4), and the converting uploads through the
// upload kernels: ARGB32 (5), BGRA32 (14, native where the driver takes BGRA), BGR24 (8) and
// ARGBFloat (6: half floats on ES 2.0, reordered floats on ES 3.0). Against raw glTexImage2D of
// the same RGBA32 bytes in the internal format each device uses (unsized GL_RGBA on ES 2.0,
// GL_RGBA8 on ES 3.0).
static void BM_DeviceUploadRGBA32(benchmark::State& state)
{
    Bench& b = Bench::Get((int)state.range(0));
    const int format = (int)state.range(1);
    const int bytesPerPixel = format == 6 ? 16 : format == 8 ? 3 : 4;
    std::vector<uint8_t> pixels((size_t)1024 * 1024 * bytesPerPixel, 0x3F);
    const TextureID id = b.device->CreateTextureID();
    for (auto _ : state)
    {
        b.device->UploadTexture2D(id, kTexDim2D, pixels.data(), (int)pixels.size(), 1024, 1024, format, 1, 0, 0, 0, 0);
        glFinish();
    }
    b.device->DeleteTexture(id);
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_DeviceUploadRGBA32)
    ->ArgsProduct({{2, 3}, {4, 5, 14, 8, 6}})
    ->Unit(benchmark::kMillisecond);

static void BM_RawUploadRGBA32(benchmark::State& state)
{
    const int level = (int)state.range(0);
    Bench& b = Bench::Get(level);
    const GLint internalFormat = level == 3 ? GL_RGBA8 : GL_RGBA;
    std::vector<uint8_t> pixels(1024 * 1024 * 4, 0x7F);
    GLuint texture;
    glGenTextures(1, &texture);
    for (auto _ : state)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
    b.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_RawUploadRGBA32)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

static void BM_DeviceImmediateQuads(benchmark::State& state)
{
    Bench& b = Bench::Get();
    b.DeviceFrameState();
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    b.device->SetShadersThreadable(programs, params, buffers);
    static const float kWhite[4] = {1, 1, 1, 1};
    b.device->SetColor(kWhite);
    for (auto _ : state)
    {
        b.device->ImmediateBegin(kPrimitiveQuads);
        for (int q = 0; q < 512; ++q)
        {
            const float x = -1.0f + (q % 32) / 16.0f, y = -1.0f + (q / 32) / 8.0f;
            b.device->ImmediateColor(1, 0.5f, 0.25f, 1);
            b.device->ImmediateVertex(x, y, 0);
            b.device->ImmediateVertex(x, y + 0.1f, 0);
            b.device->ImmediateVertex(x + 0.05f, y + 0.1f, 0);
            b.device->ImmediateVertex(x + 0.05f, y, 0);
        }
        b.device->ImmediateEnd();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 512 * 4);
}
BENCHMARK(BM_DeviceImmediateQuads)->Unit(benchmark::kMicrosecond);

// The upload kernels alone on 1024 x 1024 pixels (first argument the kernel, second 1 for the
// fast kernel, 0 for its scalar twin), beside a memcpy of the output's size.
static void BM_UploadSwizzleKernel(benchmark::State& state)
{
    const UploadSwizzleGLES swizzle = (UploadSwizzleGLES)state.range(0);
    const size_t pixels = 1024 * 1024;
    const size_t in = swizzle == kUploadSwizzleARGBFloatToRGBAHalf || swizzle == kUploadSwizzleARGBFloatToRGBAFloat ? 16
                      : swizzle == kUploadSwizzleRGB24ToRGBA32 || swizzle == kUploadSwizzleBGR24ToRGB24         ? 3
                      : swizzle == kUploadSwizzleARGB4444ToRGBA4444                                            ? 2
                                                                                                                : 4;
    std::vector<uint8_t> src(pixels * in, 0x3F), dst(pixels * UploadSwizzleOutputBytesGLES(swizzle));
    for (auto _ : state)
    {
        if (state.range(1))
            RunUploadSwizzleGLES(swizzle, src.data(), pixels, dst.data());
        else
            RunUploadSwizzleScalarGLES(swizzle, src.data(), pixels, dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)dst.size());
}
BENCHMARK(BM_UploadSwizzleKernel)
    ->ArgsProduct({{kUploadSwizzleARGB32ToRGBA32, kUploadSwizzleBGRA32ToRGBA32, kUploadSwizzleRGB24ToRGBA32,
                    kUploadSwizzleARGBFloatToRGBAHalf},
                   {1, 0}})
    ->Unit(benchmark::kMicrosecond);

static void BM_UploadSwizzleMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> src(1024 * 1024 * 4, 0x3F), dst(src.size());
    for (auto _ : state)
    {
        memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)dst.size());
}
BENCHMARK(BM_UploadSwizzleMemcpy)->Unit(benchmark::kMicrosecond);

// The static frame with every draw alternating two textures on unit 0 (the device's texture
// binding against raw glBindTexture per draw), on both levels.
static void BM_DeviceAlternatingTextures(benchmark::State& state)
{
    Bench& b = Bench::Get((int)state.range(0));
    static TextureID s_Textures[4][2] = {};
    TextureID* textures = s_Textures[state.range(0)];
    if (textures[0] == 0)
        for (int t = 0; t < 2; ++t)
        {
            const uint8_t texel[4] = {255, (uint8_t)(t * 255), 0, 255};
            textures[t] = b.device->CreateTextureID();
            b.device->UploadTexture2D(textures[t], kTexDim2D, texel, 4, 1, 1, 4 /* RGBA32 */, 1, 0, 0, 0, 0);
        }
    for (auto _ : state)
    {
        b.DeviceFrameState();
        GpuProgram* programs[kShaderTypeCount] = {nullptr, b.program.get()};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, b.output->parameters};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, b.values.data()};
        b.device->SetShadersThreadable(programs, params, buffers);
        for (int i = 0; i < kDraws; ++i)
        {
            b.device->SetWorldMatrix(b.worlds[(size_t)i].m_Data);
            b.device->SetTexture(kShaderFragment, 0, 0, textures[i & 1], kTexDim2D, 0);
            b.vbo->DrawVBO(b.channels, 0, 36, kPrimitiveTriangles, 0, 24);
        }
        if (b.pool)
            b.pool->NextFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DeviceAlternatingTextures)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

static void BM_RawAlternatingTextures(benchmark::State& state)
{
    Bench& b = Bench::Get((int)state.range(0));
    GLuint textures[2];
    glGenTextures(2, textures);
    for (int t = 0; t < 2; ++t)
    {
        const uint8_t texel[4] = {255, (uint8_t)(t * 255), 0, 255};
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(b.rawProgram);
        glBindBuffer(GL_ARRAY_BUFFER, b.rawVertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.rawIndices);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (const void*)0);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (const void*)12);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), (const void*)24);
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < kDraws; ++i)
        {
            glUniformMatrix4fv(b.rawMvp, 1, GL_FALSE, b.worlds[(size_t)i].m_Data);
            glBindTexture(GL_TEXTURE_2D, textures[i & 1]);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    glDeleteTextures(2, textures);
    b.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RawAlternatingTextures)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
