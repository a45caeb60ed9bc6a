#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Benchmarks/LargeShaderText.h"
#include "Runtime/Shaders/Tintscript/TintscriptScanner.h"

#include <string>

namespace
{
void BM_TintscriptScanLargeText(benchmark::State& state)
{
    const std::string text = MakeLargeShaderText();
    ShaderErrors errors;
    StackAllocator strings(1 << 20, "ALLOC_TEMP_STRINGS");
    Tintscript::Scanner scanner(errors, strings);
    size_t tokens = 0;
    for (auto _ : state)
    {
        scanner.Begin(text.data(), text.size());
        Tintscript::TokenValue value;
        for (int kind; (kind = scanner.Next(value)) != Tintscript::kTokenEnd;)
        {
            ++tokens;
            if (Tintscript::TokenHasText(kind))
                scanner.FreeText(value.text);
        }
    }
    benchmark::DoNotOptimize(tokens);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TintscriptScanLargeText)->Unit(benchmark::kMillisecond);
} // namespace
