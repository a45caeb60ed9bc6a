#include <benchmark/benchmark.h>

#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// About 1 MB of shader text that parses: many subshaders and passes, each with state, a program
// with two sub-programs and a texture stage.
std::string MakeLargeParsableShader()
{
    std::string text = "Shader \"Bench/Parse\" {\nProperties { _MainTex (\"Base\", 2D) = \"white\" {} _Cutoff (\"Cut\", Range(0,1)) = 0.5 }\n";
    int n = 0;
    while (text.size() < (1u << 20))
    {
        text += "SubShader { Tags { \"Queue\" = \"Geometry\" } LOD 200\n";
        for (int p = 0; p < 4; ++p, ++n)
        {
            text += "Pass { Name \"P" + std::to_string(n) + "\" ZTest LEqual ZWrite On Cull Back Blend SrcAlpha OneMinusSrcAlpha\n"
                    "  ColorMask RGB AlphaTest Greater [_Cutoff] Fog { Mode Off }\n"
                    "  BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord0 }\n"
                    "  Program \"vp\" { SubProgram \"gles3\" { Keywords { \"A\" \"B\" }\n"
                    "    Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0\n"
                    "    Vector 0 [_MainTex_ST] Matrix 4 [_Object2World] Float 8 [_Cutoff]\n"
                    "    \"!!GLES3\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n\" }\n"
                    "  SubProgram \"gles \" { \"!!GLES\n void main() {}\" } }\n"
                    "  /* a block comment /* nested */ */ // line comment\n"
                    "  SetTexture [_MainTex] { combine texture * primary double, texture alpha }\n}\n";
        }
        text += "}\n";
    }
    return text + "Fallback \"Diffuse\"\n}\n";
}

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
    ParseText(state, MakeLargeParsableShader());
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
