// The sky dome: vertex and fragment programs, one variant per keyword set and device kind, with
// every parameter form. No properties: the sky reads its colours from global values.
Shader "Vorel/Sky/Dome" {
Category {
    Tags { Queue = Background RenderType = Background PreviewType = Skybox }
    Cull Off
    ZWrite Off
    // A program block outside a pass fills no pass: each pass clears the slots it opens with.
    Program "vp" { SubProgram "gles " { "!!GLES" } }

    SubShader {
        LOD 150
        Program "fp" { }
        Pass {
            Name "DOME"
            Tags { "LightMode" = "Always" }
            Program "vp" {
                SubProgram "gles " {
                    Keywords { }
                    Keywords { "DIRECTIONAL" "SHADOWS_OFF" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord7
                    Bind "tangent" ATTR15
                    Bind "color" Color0
                    Matrix 0 [glstate_matrix_mvp]
                    Matrix 4 [_SkyRotation] 3
                    Vector 7 [_SunDirection]
                    Vector 8 [_HorizonColor] 3
                    Float 9 [_SkyExposure]
                    Int 10 [_StarSeed]
                    ScalarInt 11 [_StarLayers]
                    VectorInt 12 [_StarGrid] 2
                    ScalarBool 13 [_ShowSun]
                    VectorBool 14 [_Layers] 4
"!!GLES
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_TEXCOORD0;
void main () { xlv_TEXCOORD0 = _glesVertex.xyz; gl_Position = glstate_matrix_mvp * _glesVertex; }
"
                }
                SubProgram "gles " {
                    Keywords { "DIRECTIONAL" }
                    Bind "vertex" Vertex
                    Matrix 0 [glstate_matrix_mvp]
                    "!!GLES
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_TEXCOORD0;
void main () { xlv_TEXCOORD0 = _glesVertex.xyz; gl_Position = glstate_matrix_mvp * _glesVertex; }
"
                }
                SubProgram "gles3 " {
                    Keywords { "DIRECTIONAL" "SHADOWS_OFF" }
                    Bind "vertex" Vertex
                    ConstBuffer "SkyFrame" 96
                    Matrix 0 [glstate_matrix_mvp]
                    Vector 64 [_SunDirection]
                    Vector 80 [_HorizonColor] 3
                    ConstBuffer "SkyCamera" 16
                    Vector 0 [_WorldSpaceCameraPos] 3
                    BindCB "SkyFrame" 0
                    BindCB "SkyCamera" 1
                    "!!GLES3
#version 300 es
in vec4 _glesVertex;
layout(std140) uniform SkyFrame { highp mat4 glstate_matrix_mvp; highp vec4 _SunDirection; highp vec3 _HorizonColor; };
void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }
"
                }
                SubProgram "glesdesktop " {
                    Bind "vertex" Vertex
                    Matrix 0 [glstate_matrix_mvp]
                    "!!GLES
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main () { gl_Position = glstate_matrix_mvp * _glesVertex; }
"
                }
                SubProgram "opengl " {
                    Bind "vertex" Vertex
                    "!!GLSL
void main () { gl_Position = ftransform (); }
"
                }
            }
            Program "fp" {
                SubProgram "gles " {
                    Keywords { "DIRECTIONAL" "SHADOWS_OFF" }
                    Vector 0 [_HorizonColor]
                    Vector 1 [_ZenithColor]
                    SetTexture 0 [_StarTex] 2D 0
                    SetTexture 1 [_CloudNoise] 3D
                    SetTexture [_SkyCube] CUBE
                    SetTexture 3 [_MoonTex] Rect 5
                    Float 2 [_SkyExposure]
                    SetBuffer 0 [_StarPositions]
                    Keywords { "DIRECTIONAL" }
                    "!!GLES
precision mediump float;
uniform lowp vec4 _HorizonColor;
uniform lowp vec4 _ZenithColor;
varying highp vec3 xlv_TEXCOORD0;
void main () { gl_FragData[0] = mix (_HorizonColor, _ZenithColor, clamp (xlv_TEXCOORD0.y, 0.0, 1.0)); }
"
                }
                SubProgram {
                    Vector 0 [_HorizonColor]
                    SetTexture [_StarTex] Any
                    "!!GLES3
#version 300 es
precision mediump float;
uniform lowp vec4 _HorizonColor;
layout(location = 0) out lowp vec4 fragColor;
void main () { fragColor = _HorizonColor; }
"
                }
            }
            GpuProgramID 9000
        }
    }
}

Fallback "Vorel/Sky/Gradient"
}
