// The camera depth texture's replacement shader: draws opaque and alpha-tested objects into the
// depth buffer only; cut-out objects drop the texels below their _Cutoff.
Shader "Hidden/Camera-DepthTexture" {
Properties {
    _MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
    _Color ("Main Color", Color) = (1,1,1,1)
    _Cutoff ("Alpha cutoff", Range(0,1)) = 0.5
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
void main ()
{
    // Only the depth buffer matters.
    gl_FragColor = vec4(0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragColor;
void main ()
{
    // Only the depth buffer matters.
    _glesFragColor = vec4(0.0);
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { "!!GLES" }
            SubProgram "gles3" { "!!GLES3" }
        }
    }
}
SubShader {
    Tags { "RenderType" = "TransparentCutout" }
    Pass {
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    if (texture2D(_MainTex, xlv_TEXCOORD0).a * _Color.a < _Cutoff)
        discard;
    // Only the depth buffer matters.
    gl_FragColor = vec4(0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    if (texture(_MainTex, xlv_TEXCOORD0).a * _Color.a < _Cutoff)
        discard;
    // Only the depth buffer matters.
    _glesFragColor = vec4(0.0);
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { "!!GLES" }
            SubProgram "gles3" { "!!GLES3" }
        }
    }
}
Fallback Off
}
