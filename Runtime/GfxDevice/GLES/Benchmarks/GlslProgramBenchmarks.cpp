// GLSL program creation from source against the program-binary cache, and the per-draw program
// apply, measured in the same run on Mesa.
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/DrawPreparationGLES.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/TransformsGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/GLES/TextureStagesGLES.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

namespace GlslProgramBench
{
int Silent(int, const char*, va_list) { return 0; }

const char* kProgram =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform vec4 a;\nuniform vec4 b;\nvarying lowp vec4 c;\n"
    "void main() { c = _glesColor * a + b; gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying lowp vec4 c;\nuniform lowp vec4 d;\nuniform lowp vec4 e;\nuniform sampler2D t0;\n"
    "uniform sampler2D t1;\nvoid main() { gl_FragColor = c * d + e * texture2D(t0, vec2(0.5)) * texture2D(t1, vec2(0.5)); }\n"
    "#endif\n";

// One ES 2.0 context with the capabilities detected on it, the program-binary cache in its own
// folder. Other benchmarks of the executable put their own capabilities, extension table and
// cache folder in place (some switch the cache off), so every Get puts this context's back.
struct Context
{
    GLTestContext context;
    std::unique_ptr<DeviceStateGLES20> state;
    std::unique_ptr<BuiltinShaderParamValues> builtins;
    GfxFogParams fog;
    GlslDeviceValuesGLES values;
    GraphicsCaps caps;
    GlesExtensionFunctions* extensions = nullptr;

    static Context& Get()
    {
        static Context instance;
        instance.MakeCurrent();
        return instance;
    }
    Context()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Mesa lists program-binary formats only with its shader cache on; the cache lives in the
        // benchmark's own folder (below), so an environment that switched it off for tests does
        // not leave the binary-cache benchmark without its subject.
        unsetenv("MESA_SHADER_CACHE_DISABLE");
        UseOwnCacheFolder();
        std::string error;
        if (!context.Create(2, error))
            abort();
        SetLogOutputCallback(&Silent);
        InitBuiltinShaderParamNames();
        GraphicsCaps& detected = GetGraphicsCaps();
        detected = GraphicsCaps();
        DetectGles20Caps(detected);
        detected.maxTexImageUnits = 8;
        detected.gles.maxVertexTextureImageUnits = 16;
        caps = detected;
        extensions = &GetGlesExtensions();
        state.reset(new DeviceStateGLES20);
        InitDeviceStateGLES(*state);
        ResetDeviceStateCacheGLES(*state);
        builtins.reset(new BuiltinShaderParamValues);
        values.state = state.get();
        values.builtins = builtins.get();
        values.fog = &fog;
    }
    static void UseOwnCacheFolder() { setenv("XDG_CACHE_HOME", "/tmp/vorel-glsl-bench-cache", 1); }
    void MakeCurrent()
    {
        context.MakeCurrent();
        GetGraphicsCaps() = caps;
        SetCurrentGlesExtensions(extensions);
        SetGlslDeviceValuesGLES(&values);
        SetLogOutputCallback(&Silent);
        // The cache folder another benchmark chose (or cleared) is replaced by this one's.
        if (caps.gles.hasProgramBinaryCache)
        {
            UseOwnCacheFolder();
            GetGraphicsCaps().gles.hasProgramBinaryCache = InitProgramBinaryCache();
        }
    }
};

// Each iteration builds a program whose text differs (a counter in a comment), so neither our
// cache nor Mesa's own can answer.
void BM_GlslProgramFromSource(benchmark::State& s)
{
    Context::Get();
    const bool saved = GetGraphicsCaps().gles.hasProgramBinaryCache;
    GetGraphicsCaps().gles.hasProgramBinaryCache = false;
    int counter = 0;
    for (auto _ : s)
    {
        CreateGpuProgramOutput output;
        const std::string text = "// " + std::to_string(++counter) + "\n" + kProgram;
        GlslGpuProgramGLES program(text, output);
        if (!program.IsSupported())
            s.SkipWithError("program failed");
        GLES().Finish();
    }
    GetGraphicsCaps().gles.hasProgramBinaryCache = saved;
}
BENCHMARK(BM_GlslProgramFromSource)->Unit(benchmark::kMillisecond);

// The same program every time, loaded from the file the first build stored.
void BM_GlslProgramFromBinaryCache(benchmark::State& s)
{
    Context::Get();
    if (!IsProgramBinaryCacheEnabled())
    {
        // Nothing to measure: the label says why, and the run is not an error.
        GLint formats = 0;
        GLES().GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
        s.SetLabel(formats <= 0 ? "skipped: the context lists no program-binary format"
                                : "skipped: no folder for the program-binary cache");
        for (auto _ : s)
        {
        }
        return;
    }
    ClearShaderBinaryCache();
    {
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES warm(kProgram, output);
    }
    for (auto _ : s)
    {
        CreateGpuProgramOutput output;
        GlslGpuProgramGLES program(kProgram, output);
        if (!program.IsSupported())
            s.SkipWithError("program failed");
        GLES().Finish();
    }
}
BENCHMARK(BM_GlslProgramFromBinaryCache)->Unit(benchmark::kMillisecond);

// The draw preparation with a GLSL program: only the world matrix changes, four unchanged vectors
// and two bound textures come from the packed values, on the no-op GL layer.
void BM_PrepareGlslDrawNoOpGL(benchmark::State& s)
{
    Context& c = Context::Get();
    const bool saved = GetGraphicsCaps().gles.hasProgramBinaryCache;
    GetGraphicsCaps().gles.hasProgramBinaryCache = false;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES program(kProgram, output);
    GetGraphicsCaps().gles.hasProgramBinaryCache = saved;
    GpuProgramParameters& params = *output.parameters;
    std::vector<uint8_t> stream(params.GetValuesSize(), 0);
    size_t offset = 0;
    for (const GpuProgramParameters::ValueParameter& v : params.GetValueParams())
    {
        const float one[4] = {1, 1, 1, 1};
        memcpy(&stream[offset], one, 16);
        offset += GpuProgramParameters::ValueParamSize(v.rows, v.cols, v.arraySize);
    }
    for (int t = 0; t < 2; ++t)
    {
        TexEnvData record;
        memset(&record, 0, sizeof(record));
        record.textureID = 7001 + t;
        record.flags = kTexDim2D;
        GetOrCreateGLTextureName(record.textureID);
        memcpy(&stream[offset], &record, sizeof(record));
        offset += sizeof(record);
    }
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, &params};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, stream.data()};
    SetShadersThreadableGLES(*c.state, programs, paramList, buffers);
    MaterialPropertyBlock queue;
    queue.properties.reserve(4);
    queue.values.reserve(16);
    Matrix4x4f world;
    world.SetIdentity();
    GLESNoOpLayer noop;
    noop.Install();
    for (auto _ : s)
    {
        world.m_Data[12] += 1.0f;
        SetWorldMatrixGLES(*c.state, world.m_Data);
        benchmark::DoNotOptimize(PrepareGlslDrawGLES(*c.state, *c.builtins, c.fog, queue, nullptr));
    }
    noop.Uninstall();
    SetShadersThreadableGLES(*c.state, programs + 2, paramList + 2, buffers + 2);
    ResetDeviceStateCacheGLES(*c.state);
}
BENCHMARK(BM_PrepareGlslDrawNoOpGL);
} // namespace GlslProgramBench

namespace FixedFunctionBench
{
FixedFunctionInputGLES FourStages()
{
    FixedFunctionInputGLES in;
    in.stageCount = 4;
    for (int i = 0; i < 4; ++i)
        in.colorCombiners[i] = in.alphaCombiners[i] = MakeCombinerDescriptorGLES(1, 1, 0, 0, 0, 1);
    in.lighting = true;
    in.lightCount = 2;
    in.lightKinds[0] = 1;
    in.lightKinds[1] = 2;
    return in;
}

// Per-draw fixed-function program selection on a hit: the key is built and looked up among a
// few dozen cached keys.
void BM_FixedFunctionSelectionCacheHit(benchmark::State& s)
{
    GlslProgramBench::Context::Get();
    FixedFunctionCacheGLES cache;
    FixedFunctionInputGLES in = FourStages();
    for (int fog = 0; fog < 4; ++fog)
        for (int alpha = 0; alpha < 8; ++alpha)
        {
            in.alphaFunc = alpha;
            cache.GetProgram(BuildFixedFunctionStateGLES(in, fog), 200, false);
        }
    in.alphaFunc = 5;
    for (auto _ : s)
    {
        const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(in, 2);
        benchmark::DoNotOptimize(cache.GetProgram(key, 200, false));
    }
    cache.Clear();
}
BENCHMARK(BM_FixedFunctionSelectionCacheHit);

// Generating, compiling and linking a key never seen before (the constant colour of stage 0
// varies, so every iteration is a new key and new fragment text; the vertex shader is shared).
void BM_FixedFunctionNewKey(benchmark::State& s)
{
    GlslProgramBench::Context::Get();
    FixedFunctionCacheGLES cache;
    FixedFunctionInputGLES in = FourStages();
    uint32_t counter = 0;
    for (auto _ : s)
    {
        ++counter;
        in.colorCombiners[0] = MakeCombinerDescriptorGLES(counter % 8, 1, counter / 8 % 4, 0, counter / 32 % 4, 1 << (counter / 128 % 3));
        in.alphaFunc = (int)(counter / 384 % 8);
        const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(in, 0);
        if (cache.GetProgram(key, 200, false) == nullptr)
            s.SkipWithError("fixed-function program failed");
        GLES().Finish();
        if (counter % 64 == 0)
            cache.Clear();
    }
    cache.Clear();
}
BENCHMARK(BM_FixedFunctionNewKey)->Unit(benchmark::kMillisecond)->Iterations(64);
} // namespace FixedFunctionBench
