#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/PropertySheet.h"

#include <string>
#include <vector>

namespace
{
using Tintscript::PropertySheet;

std::vector<FastPropertyName> FillSheet(PropertySheet& sheet, int count, const char* prefix)
{
    std::vector<FastPropertyName> names;
    for (int i = 0; i < count; ++i)
    {
        names.emplace_back((prefix + std::to_string(i)).c_str());
        sheet.SetVector4(names.back(), (float)i, 0, 0, 1);
    }
    return names;
}

void BM_GetVectorValueHit32(benchmark::State& state)
{
    PropertySheet sheet;
    const std::vector<FastPropertyName> names = FillSheet(sheet, 32, "_BenchVec");
    size_t i = 0;
    for (auto _ : state)
    {
        const Vector4f& v = PropertySheet::GetVectorValue(&sheet, names[i]);
        benchmark::DoNotOptimize(&v);
        i = (i + 7) & 31;
    }
}
BENCHMARK(BM_GetVectorValueHit32);

// A built-in name never touches the sheet's maps: equal times at sizes 1 and 1,000.
void BM_GetVectorValueBuiltin(benchmark::State& state)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    PropertySheet sheet;
    FillSheet(sheet, (int)state.range(0), "_BenchBuiltinSize");
    const FastPropertyName time("_Time");
    for (auto _ : state)
    {
        const Vector4f& v = PropertySheet::GetVectorValue(&sheet, time);
        benchmark::DoNotOptimize(&v);
    }
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_GetVectorValueBuiltin)->Arg(1)->Arg(1000);

void BM_PrepareValues8Vectors2Matrices2Textures(benchmark::State& state)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    Tintscript::CreateGlobalProperties();
    PropertySheet sheet;
    GpuProgramParameters params;
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "_BenchPV" + std::to_string(i);
        params.AddVectorParam(i, 0, 4, name.c_str(), -1, nullptr);
        sheet.SetVector4(FastPropertyName(name.c_str()), 1, 2, 3, 4);
    }
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = "_BenchPM" + std::to_string(i);
        params.AddMatrixParam(8 + i, name.c_str(), 4, 4, -1, nullptr);
        sheet.SetMatrix(FastPropertyName(name.c_str()), 16, m);
    }
    params.Finish();
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = "_BenchPT" + std::to_string(i);
        params.AddTextureParam(10 + i, i, name.c_str(), kTexDim2D, nullptr);
        sheet.SetTextureByID(FastPropertyName(name.c_str()), 40 + i, 16, 16, 1 / 16.0f, 1 / 16.0f, 1, 1);
    }
    params.Finish();
    std::vector<uint8_t> buffer(params.GetValuesSize());
    for (auto _ : state)
    {
        uint8_t* end = params.PrepareValues(&sheet, buffer.data(), buffer.data(), nullptr, nullptr);
        benchmark::DoNotOptimize(end);
    }
    Tintscript::DestroyGlobalProperties();
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_PrepareValues8Vectors2Matrices2Textures);
} // namespace
