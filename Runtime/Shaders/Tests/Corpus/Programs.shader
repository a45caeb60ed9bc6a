Shader "Corpus/Programs" {
Properties { _MainTex ("Base", 2D) = "white" {} }
SubShader {
    Tags { "Queue" = "Geometry" }
    Pass {
        BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord0 Bind "color", color }
        Program "vp" {
            SubProgram "opengl " {
                Keywords { "SHADOWS_OFF" "LIGHTMAP_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Matrix 0 [_Object2World]
                Vector 4 [_MainTex_ST]
                Float 5 [_Cutoff]
                ConstBuffer "UnityPerDraw" 336
                Matrix 0 [glstate_matrix_mvp]
                VectorInt 64 [_Ints] 4
                ScalarBool 80 [_Flag]
                BindCB "UnityPerDraw" 0
                SetBuffer 1 [_Buffer]
                "!!GLSL
#line 12
#ifdef VERTEX
void main() { gl_Position = vec4(0.0); }
#endif
"
            }
            SubProgram "gles " { Keywords { } "!!GLES" }
        }
        Program "fp" {
            SubProgram "opengl " {
                SetTexture 0 [_MainTex] 2D 0
                Float 0 [_Cutoff]
                "!!GLSL"
            }
        }
        GpuProgramID 12345
    }
}
CustomEditor "ProgramsEditor"
Dependency "BaseMap" = "Diffuse"
Fallback Off
}
