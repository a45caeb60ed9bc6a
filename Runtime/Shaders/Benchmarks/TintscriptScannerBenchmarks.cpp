#include <benchmark/benchmark.h>

#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Tintscript/TintscriptScanner.h"

#include <string>

namespace
{
// About 1 MB of shader text: many subshaders and passes, each with state, a texture stage and a
// program with two sub-programs.
std::string MakeLargeShaderText()
{
    std::string text = "Shader \"Bench/Large\" {\nProperties { _MainTex (\"Base\", 2D) = \"white\" {} _Cutoff (\"Cut\", Range(0,1)) = 0.5 }\n";
    int n = 0;
    while (text.size() < (1u << 20))
    {
        text += "SubShader { Tags { \"Queue\" = \"Geometry\" } LOD 200\n";
        for (int p = 0; p < 4; ++p, ++n)
        {
            text += "Pass { Name \"P" + std::to_string(n) + "\" ZTest LEqual ZWrite On Cull Back Blend SrcAlpha OneMinusSrcAlpha\n"
                    "  ColorMask RGB AlphaTest Greater [_Cutoff] Fog { Mode Off }\n"
                    "  SetTexture [_MainTex] { combine texture * primary double, texture alpha }\n"
                    "  Program \"vp\" { SubProgram \"opengl \" { Keywords { \"A\" \"B\" }\n"
                    "    Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0\n"
                    "    Vector 0 [_MainTex_ST] Matrix 4 [_Object2World] Float 8 [_Cutoff]\n"
                    "    \"!!GLSL\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n\" }\n"
                    "  SubProgram \"gles \" { \"!!GLES\n void main() {}\" } }\n"
                    "  /* a block comment /* nested */ */ // line comment\n}\n";
        }
        text += "}\n";
    }
    return text + "Fallback \"Diffuse\"\n}\n";
}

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
