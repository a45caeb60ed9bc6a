#pragma once

#include <string>

// About 1 MB of shader text that parses: many subshaders and passes, each with state, a program
// with two sub-programs, comments and a texture stage. The scanner and parser benchmarks read it.
inline std::string MakeLargeShaderText()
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
