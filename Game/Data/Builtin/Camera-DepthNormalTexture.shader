// The camera depth-normals texture's replacement shader: view-space normal (stereographic, rg) and
// linear depth over the far plane (16 bits, ba) of opaque and alpha-tested objects.
Shader "Hidden/Camera-DepthNormalTexture" {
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
                Bind "normal" Normal
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
varying highp vec4 xlv_NORMALDEPTH;
void main ()
{
    // View-space normal, and the linear depth over the far plane distance.
    highp vec3 n = normalize(mat3(glstate_matrix_invtrans_modelview0[0].xyz, glstate_matrix_invtrans_modelview0[1].xyz,
                                  glstate_matrix_invtrans_modelview0[2].xyz) * _glesNormal);
    xlv_NORMALDEPTH = vec4(n, -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying highp vec4 xlv_NORMALDEPTH;
void main ()
{
    // Normal by stereographic projection into rg, depth in 16 bits over ba.
    highp vec3 n = normalize(xlv_NORMALDEPTH.xyz);
    highp vec2 encodedNormal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(xlv_NORMALDEPTH.w, 0.0, 0.99999));
    encodedDepth.x -= encodedDepth.y / 255.0;
    gl_FragColor = vec4(encodedNormal, encodedDepth);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec4 xlv_NORMALDEPTH;
void main ()
{
    // View-space normal, and the linear depth over the far plane distance.
    highp vec3 n = normalize(mat3(glstate_matrix_invtrans_modelview0[0].xyz, glstate_matrix_invtrans_modelview0[1].xyz,
                                  glstate_matrix_invtrans_modelview0[2].xyz) * _glesNormal);
    xlv_NORMALDEPTH = vec4(n, -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in highp vec4 xlv_NORMALDEPTH;
out lowp vec4 _glesFragColor;
void main ()
{
    // Normal by stereographic projection into rg, depth in 16 bits over ba.
    highp vec3 n = normalize(xlv_NORMALDEPTH.xyz);
    highp vec2 encodedNormal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(xlv_NORMALDEPTH.w, 0.0, 0.99999));
    encodedDepth.x -= encodedDepth.y / 255.0;
    _glesFragColor = vec4(encodedNormal, encodedDepth);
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
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
varying highp vec4 xlv_NORMALDEPTH;
uniform highp vec4 _MainTex_ST;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    // View-space normal, and the linear depth over the far plane distance.
    highp vec3 n = normalize(mat3(glstate_matrix_invtrans_modelview0[0].xyz, glstate_matrix_invtrans_modelview0[1].xyz,
                                  glstate_matrix_invtrans_modelview0[2].xyz) * _glesNormal);
    xlv_NORMALDEPTH = vec4(n, -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec4 xlv_NORMALDEPTH;
void main ()
{
    if (texture2D(_MainTex, xlv_TEXCOORD0).a * _Color.a < _Cutoff)
        discard;
    // Normal by stereographic projection into rg, depth in 16 bits over ba.
    highp vec3 n = normalize(xlv_NORMALDEPTH.xyz);
    highp vec2 encodedNormal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(xlv_NORMALDEPTH.w, 0.0, 0.99999));
    encodedDepth.x -= encodedDepth.y / 255.0;
    gl_FragColor = vec4(encodedNormal, encodedDepth);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec4 xlv_NORMALDEPTH;
uniform highp vec4 _MainTex_ST;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    // View-space normal, and the linear depth over the far plane distance.
    highp vec3 n = normalize(mat3(glstate_matrix_invtrans_modelview0[0].xyz, glstate_matrix_invtrans_modelview0[1].xyz,
                                  glstate_matrix_invtrans_modelview0[2].xyz) * _glesNormal);
    xlv_NORMALDEPTH = vec4(n, -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
in highp vec2 xlv_TEXCOORD0;
in highp vec4 xlv_NORMALDEPTH;
out lowp vec4 _glesFragColor;
void main ()
{
    if (texture(_MainTex, xlv_TEXCOORD0).a * _Color.a < _Cutoff)
        discard;
    // Normal by stereographic projection into rg, depth in 16 bits over ba.
    highp vec3 n = normalize(xlv_NORMALDEPTH.xyz);
    highp vec2 encodedNormal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(xlv_NORMALDEPTH.w, 0.0, 0.99999));
    encodedDepth.x -= encodedDepth.y / 255.0;
    _glesFragColor = vec4(encodedNormal, encodedDepth);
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
