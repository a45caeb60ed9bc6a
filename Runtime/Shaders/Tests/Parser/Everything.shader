// A shader that touches every part of the tree: properties of each kind, a category with state,
// passes of the three kinds, texture stages and a program with sub-programs.
Shader "Golden/Everything" {
Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    [Toggle] _Cutoff ("Cutoff", Range(0, 1)) = 0.5
    [PerRendererData] _MainTex ("Base", 2D) = "white" { TexGen ObjectLinear }
}
Category {
    Tags { "Queue" = "Transparent" }
    ZWrite Off
    SubShader {
        LOD 150
        Pass {
            Name "main"
            Tags { "LightMode" = "Always" }
            Blend SrcAlpha OneMinusSrcAlpha
            AlphaTest Greater [_Cutoff]
            Color [_Color]
            Fog { Mode Off }
            Stencil { Ref 3 Comp Equal Pass Keep }
            BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord0 }
            Program "vp" {
                SubProgram "gles3" {
                    Keywords { "GOLDEN_ON" }
                    Bind "vertex" Vertex
                    Matrix 0 [_Object2World]
                    Vector 4 [_MainTex_ST]
                    "!!GLES3 void main() {}"
                }
            }
            Program "fp" {
                SubProgram "gles3" {
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3 precision mediump float; void main() {}"
                }
            }
            SetTexture [_MainTex] { combine texture * primary double, texture alpha }
        }
        UsePass "Golden/Other/SHADOW"
        GrabPass { Name "Grab" }
    }
}
Fallback "Golden/Base"
}
