#include <benchmark/benchmark.h>

#include "Runtime/Shaders/Benchmarks/LargeShaderText.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
void ParseText(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
        ShaderErrors errors;
        Tintscript::ParserShader* shader = Tintscript::ParseShader(text.data(), text.size(), 11, errors);
        if (!shader || !errors.IsEmpty())
        {
            state.SkipWithError("the benchmark text did not parse");
            break;
        }
        delete shader;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_TintscriptParseLargeText(benchmark::State& state)
{
    ParseText(state, MakeLargeShaderText());
}
BENCHMARK(BM_TintscriptParseLargeText)->Unit(benchmark::kMillisecond);

// The largest shader of the test corpus.
void BM_TintscriptParseLargestCorpusShader(benchmark::State& state)
{
    std::string largest;
    const std::string dir = VOREL_TINTSCRIPT_CORPUS_DIR;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            const std::string name = e->d_name;
            if (name.size() <= 7 || name.compare(name.size() - 7, 7, ".shader") != 0)
                continue;
            std::ifstream in(dir + "/" + name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (text.str().size() > largest.size())
                largest = text.str();
        }
        closedir(d);
    }
    state.SetLabel(std::to_string(largest.size()) + " bytes");
    ParseText(state, largest);
}
BENCHMARK(BM_TintscriptParseLargestCorpusShader)->Unit(benchmark::kMicrosecond);
} // namespace
