// The GL hot paths against the redundant GL calls they save, measured in the same run on Mesa.
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlslUniformsGLES.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cstdarg>
#include <memory>
#include <string>

namespace
{
int SilentConsole(int, const char*, va_list) { return 0; }

// One context for the whole run, level 2 unless a benchmark makes its own.
struct BenchContext
{
    GLTestContext context;
    std::unique_ptr<DeviceStateGLES20> state;
    GLuint program = 0;
    GLint location = -1;

    static BenchContext& Get()
    {
        static BenchContext instance;
        return instance;
    }
    BenchContext()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("XDG_CACHE_HOME", "/tmp/vorel-gles-bench-cache", 1); // the program-binary folder
        std::string error;
        if (!context.Create(2, error))
            abort();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendMinMax = true;
        caps.hasStencil = true;
        caps.maxTexUnits = 8;
        state.reset(new DeviceStateGLES20);
        InitDeviceStateGLES(*state);
        ResetDeviceStateCacheGLES(*state);
        const char* const attributes[] = {"p"};
        program = CompileTestProgram("attribute vec4 p; uniform vec4 c; varying vec4 v; void main() { v = c; gl_Position = p; }",
                                     "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }", error,
                                     attributes, 1);
        glUseProgram(program);
        location = glGetUniformLocation(program, "c");
    }
};

GfxBlendState AlphaBlend(uint8_t mask)
{
    GfxBlendState d;
    d.srcBlend = kBlendSrcAlpha;
    d.dstBlend = kBlendOneMinusSrcAlpha;
    d.renderTargetWriteMask = mask;
    return d;
}
} // namespace

static void BM_RedundantGLEnable(benchmark::State& s)
{
    BenchContext::Get();
    glEnable(GL_BLEND);
    for (auto _ : s)
        GLES().Enable(GL_BLEND);
}
BENCHMARK(BM_RedundantGLEnable);

static void BM_SetBlendStateCurrent(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    const DeviceBlendStateGLES* blend = CreateBlendStateGLES(*b.state, AlphaBlend(15));
    SetBlendStateGLES(*b.state, blend, 0.5f);
    for (auto _ : s)
    {
        benchmark::ClobberMemory();
        SetBlendStateGLES(*b.state, blend, 0.5f);
    }
}
BENCHMARK(BM_SetBlendStateCurrent);

static void BM_SetDepthStateCurrent(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    const DeviceDepthStateGLES* depth = CreateDepthStateGLES(*b.state, GfxDepthState());
    SetDepthStateGLES(*b.state, depth);
    for (auto _ : s)
    {
        benchmark::ClobberMemory();
        SetDepthStateGLES(*b.state, depth);
    }
}
BENCHMARK(BM_SetDepthStateCurrent);

static void BM_SetStencilStateCurrent(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    const DeviceStencilStateGLES* stencil = CreateStencilStateGLES(*b.state, GfxStencilState());
    SetStencilStateGLES(*b.state, stencil, 1);
    for (auto _ : s)
    {
        benchmark::ClobberMemory();
        SetStencilStateGLES(*b.state, stencil, 1);
    }
}
BENCHMARK(BM_SetStencilStateCurrent);

static void BM_SetRasterStateCurrent(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    const DeviceRasterStateGLES* raster = CreateRasterStateGLES(*b.state, GfxRasterState());
    SetRasterStateGLES(*b.state, raster);
    for (auto _ : s)
    {
        benchmark::ClobberMemory();
        SetRasterStateGLES(*b.state, raster);
    }
}
BENCHMARK(BM_SetRasterStateCurrent);

static void BM_RedundantGLUniform4fv(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    glUseProgram(b.program);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (auto _ : s)
        GLES().Uniform4fv(b.location, 1, value);
}
BENCHMARK(BM_RedundantGLUniform4fv);

static void BM_UniformCacheHit(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    glUseProgram(b.program);
    GpuProgramParameters params;
    params.AddVectorParam(b.location, 0, 4, "c", -1, nullptr);
    params.Finish();
    UniformCacheGLES cache;
    CreateUniformCache(cache, params, -1, -1);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    SetUniform4(cache, false, b.location, value);
    for (auto _ : s)
        SetUniform4(cache, false, b.location, value);
    DestroyUniformCache(cache);
}
BENCHMARK(BM_UniformCacheHit);

static void BM_RedundantGLBindTexture(benchmark::State& s)
{
    BenchContext::Get();
    GLuint name = 0;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    for (auto _ : s)
        GLES().BindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
}
BENCHMARK(BM_RedundantGLBindTexture);

static void BM_SetTextureBound(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    // A map with a realistic number of textures.
    for (TextureID id = 1000; id < 1500; ++id)
        GLTextureNameMap::Register(id, (NativeHandle)(id - 900));
    const GLuint name = GetOrCreateGLTextureName(77);
    SetTextureGLES(*b.state, 0, 77, kTexDim2D);
    for (auto _ : s)
        SetTextureGLES(*b.state, 0, 77, kTexDim2D);
    ResetDeviceStateCacheGLES(*b.state);
    GLuint n = name;
    glDeleteTextures(1, &n);
    GLTextureNameMap::Remove(77);
    for (TextureID id = 1000; id < 1500; ++id)
        GLTextureNameMap::Remove(id);
}
BENCHMARK(BM_SetTextureBound);

// Two blend objects that differ in the write mask: every switch issues one glColorMask.
static void BM_SwitchBlendStates(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    const DeviceBlendStateGLES* a = CreateBlendStateGLES(*b.state, AlphaBlend(15));
    const DeviceBlendStateGLES* c = CreateBlendStateGLES(*b.state, AlphaBlend(14));
    for (auto _ : s)
    {
        SetBlendStateGLES(*b.state, a, 0.0f);
        SetBlendStateGLES(*b.state, c, 0.0f);
    }
    s.SetItemsProcessed(s.iterations() * 2);
}
BENCHMARK(BM_SwitchBlendStates);

// The same switch with GL swallowed: the code's own cost.
static void BM_SwitchBlendStatesNoOpGL(benchmark::State& s)
{
    BenchContext& b = BenchContext::Get();
    const DeviceBlendStateGLES* a = CreateBlendStateGLES(*b.state, AlphaBlend(15));
    const DeviceBlendStateGLES* c = CreateBlendStateGLES(*b.state, AlphaBlend(14));
    GLESNoOpLayer none;
    none.Install();
    for (auto _ : s)
    {
        SetBlendStateGLES(*b.state, a, 0.0f);
        SetBlendStateGLES(*b.state, c, 0.0f);
    }
    none.Uninstall();
    ResetDeviceStateCacheGLES(*b.state);
    s.SetItemsProcessed(s.iterations() * 2);
}
BENCHMARK(BM_SwitchBlendStatesNoOpGL);

static void BM_DetectCaps(benchmark::State& s)
{
    BenchContext::Get();
    const int level = (int)s.range(0);
    GLTestContext context;
    std::string error;
    if (!context.Create(level, error))
    {
        s.SkipWithError(error.c_str());
        return;
    }
    SetLogOutputCallback(&SilentConsole);
    for (auto _ : s)
    {
        GraphicsCaps caps;
        if (level == 3)
            DetectGles30Caps(caps);
        else
            DetectGles20Caps(caps);
        benchmark::DoNotOptimize(caps.maxTexUnits);
    }
    SetLogOutputCallback(nullptr);
    context.Destroy();
    SetCurrentGlesExtensions(nullptr);
    BenchContext::Get().context.MakeCurrent();
}
BENCHMARK(BM_DetectCaps)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

static void BM_DiscoverUniforms40(benchmark::State& s)
{
    BenchContext::Get();
    std::string declarations, sum = "vec4 s = vec4(0.0);";
    for (int i = 0; i < 40; ++i)
    {
        const std::string n = "u" + std::to_string(i);
        declarations += (i % 5 == 4 ? "uniform mat4 " : "uniform vec4 ") + n + ";\n";
        sum += i % 5 == 4 ? " s += " + n + " * s;" : " s += " + n + ";";
    }
    const std::string vs = "attribute vec4 p;\n" + declarations + "varying vec4 v; void main() {" + sum +
                           " v = s; gl_Position = p; }";
    std::string error;
    const char* const attributes[] = {"p"};
    const GLuint program = CompileTestProgram(vs.c_str(), "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }",
                                              error, attributes, 1);
    if (!program)
    {
        s.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : s)
    {
        GpuProgramParameters params;
        DiscoverProgramUniforms(program, params, nullptr, false);
        benchmark::DoNotOptimize(params.GetValueParams().size());
    }
    glDeleteProgram(program);
}
BENCHMARK(BM_DiscoverUniforms40)->Unit(benchmark::kMicrosecond);
