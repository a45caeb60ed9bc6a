#include <benchmark/benchmark.h>

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/ShaderBuilder.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{
using namespace Tintscript;

int QuietConsole(int, const char*, va_list)
{
    return 0;
}

std::string VectorParams(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "Vector " + std::to_string(i) + " [_V" + std::to_string(i) + "]\n";
    return out;
}

// One shader built on the recording device (null renderer), with a material sheet that sets every
// value the pass reads.
struct BuiltShader
{
    explicit BuiltShader(const std::string& text)
    {
        SetGfxDevice(&device);
        InitShaderRuntime();
        ParserShader* tree = nullptr;
        shader = CreateShaderFromText(text.data(), text.size(), nullptr, false, tree, errors, 4, nullptr);
        delete tree;
        for (int i = 0; i < 16; ++i)
            sheet.SetVector4(FastPropertyName(("_V" + std::to_string(i)).c_str()), (float)i, 1, 2, 3);
        sheet.SetFloat(FastPropertyName("_Src"), 5);
        sheet.SetFloat(FastPropertyName("_Dst"), 10);
    }
    ~BuiltShader()
    {
        delete shader;
        SetGfxDevice(nullptr);
    }
    Pass& FirstPass() { return *shader->GetSubShader(0).GetPass(0); }

    GfxDeviceRecording device;
    ShaderErrors errors;
    RuntimeShader* shader = nullptr;
    PropertySheet sheet;
};

// A pass with 8 vector and 2 texture parameters and blend values from the material, drawn with a
// state key the material prepared. The recording device formats and stores a line per call; the
// log is emptied every 256 applies.
void BM_PassApplyPreparedKey(benchmark::State& state)
{
    BuiltShader b("Shader \"Bench/Apply\" { Properties { _Src (\"s\", Float) = 5 _Dst (\"d\", Float) = 10 }\n"
                  "SubShader { Pass { Blend [_Src] [_Dst]\n"
                  "Program \"vp\" { SubProgram \"gles \" { " + VectorParams(8) + " \"!!GLES\" } }\n"
                  "Program \"fp\" { SubProgram \"gles \" { SetTexture 0 [_MainTex] 2D 0 SetTexture 1 [_Detail] 2D 1 "
                  "\"!!GLES\" } } } } }");
    if (b.shader == nullptr)
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    const int32_t key = 1234;
    b.shader->PrepareStateObjects(key, &b.sheet);
    Pass& pass = b.FirstPass();
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pass.Apply(key, &b.sheet, nullptr));
        if (++n == 256)
        {
            b.device.ClearLog();
            n = 0;
        }
    }
}
BENCHMARK(BM_PassApplyPreparedKey);

// The recording device's own share of one apply: the same device calls, made directly.
void BM_RecordingDeviceCallsOfOneApply(benchmark::State& state)
{
    GfxDeviceRecording device;
    const float color[4] = {1, 1, 1, 1};
    const DeviceBlendState* blend = device.CreateBlendState(GfxBlendState());
    const DeviceDepthState* depth = device.CreateDepthState(GfxDepthState());
    const DeviceRasterState* raster = device.CreateRasterState(GfxRasterState());
    const DeviceStencilState* stencil = device.CreateStencilState(GfxStencilState());
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    int n = 0;
    for (auto _ : state)
    {
        device.DisableFog();
        device.SetShadersThreadable(programs, params, buffers);
        device.SetFFLighting(false, false, 0);
        device.SetMaterial(color, color, color, color, 0.0f);
        device.SetColor(color);
        device.SetBlendState(blend, 0.0f);
        device.SetDepthState(depth);
        device.SetRasterState(raster);
        device.SetStencilState(stencil, 0);
        benchmark::DoNotOptimize(device.HasActiveGpuProgram());
        device.SetTextureCombiners(nullptr, nullptr);
        if (++n == 256)
        {
            device.ClearLog();
            n = 0;
        }
    }
}
BENCHMARK(BM_RecordingDeviceCallsOfOneApply);

void BM_PassComputeValuesHash16(benchmark::State& state)
{
    BuiltShader b("Shader \"Bench/Hash\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { " +
                  VectorParams(16) + " \"!!GLES\" } } } } }");
    if (b.shader == nullptr)
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    Pass& pass = b.FirstPass();
    ShaderKeywordSet keywords;
    for (auto _ : state)
        benchmark::DoNotOptimize(pass.ComputeValuesHash(keywords, &b.sheet));
}
BENCHMARK(BM_PassComputeValuesHash16);

// The largest shader of the corpus: parse, build and destroy.
void BM_CreateShaderFromTextLargestCorpusShader(benchmark::State& state)
{
    std::ifstream in(std::string(VOREL_TINTSCRIPT_CORPUS_DIR) + "/GpuPrograms.shader", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    InitShaderRuntime();
    // Its fallback is not in the corpus: the not-found line would be printed every iteration.
    SetLogOutputCallback(&QuietConsole);
    for (auto _ : state)
    {
        ShaderErrors errors;
        ParserShader* tree = nullptr;
        RuntimeShader* shader =
            CreateShaderFromText(text.data(), text.size(), nullptr, false, tree, errors, 4, nullptr);
        benchmark::DoNotOptimize(shader);
        delete shader;
        delete tree;
        device.ClearLog();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    SetLogOutputCallback(nullptr);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_CreateShaderFromTextLargestCorpusShader);
} // namespace
