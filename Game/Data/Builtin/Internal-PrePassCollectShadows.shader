// Collects a directional light's shadow map in screen space: for every pixel the position rebuilt
// from the depth texture along its far-plane ray, compared with the map through _World2Shadow;
// red holds the shadow ((1 - strength) in shadow, 1 lit), green the linear depth.
Shader "Hidden/Internal-PrePassCollectShadows" {
Properties {
    _ShadowMapTexture ("", any) = "" {}
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles " {
                Keywords { "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 xlv_TEXCOORD0;
OUT highp vec3 xlv_RAY;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The camera-space point on the far plane behind the pixel.
    xlv_RAY = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec2 xlv_TEXCOORD0;
IN highp vec3 xlv_RAY;
void main ()
{
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r + _ZBufferParams.y);
    highp vec4 worldPos = _CameraToWorld * vec4(xlv_RAY * depth, 1.0);
    highp vec4 shadowCoord = _World2Shadow * worldPos;
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    // The shadow in red, the linear depth in green for the blur.
    gl_FragColor = vec4(mix(_LightShadowData.x, 1.0, lit), depth, 1.0, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 xlv_TEXCOORD0;
OUT highp vec3 xlv_RAY;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The camera-space point on the far plane behind the pixel.
    xlv_RAY = _glesNormal;
}
#endif
#ifdef FRAGMENT
#ifdef GL_EXT_shadow_samplers
#extension GL_EXT_shadow_samplers : require
#endif
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec2 xlv_TEXCOORD0;
IN highp vec3 xlv_RAY;
void main ()
{
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r + _ZBufferParams.y);
    highp vec4 worldPos = _CameraToWorld * vec4(xlv_RAY * depth, 1.0);
    highp vec4 shadowCoord = _World2Shadow * worldPos;
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    // The shadow in red, the linear depth in green for the blur.
    gl_FragColor = vec4(mix(_LightShadowData.x, 1.0, lit), depth, 1.0, 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 xlv_TEXCOORD0;
OUT highp vec3 xlv_RAY;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The camera-space point on the far plane behind the pixel.
    xlv_RAY = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec2 xlv_TEXCOORD0;
IN highp vec3 xlv_RAY;
void main ()
{
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).r + _ZBufferParams.y);
    highp vec4 worldPos = _CameraToWorld * vec4(xlv_RAY * depth, 1.0);
    highp vec4 shadowCoord = _World2Shadow * worldPos;
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    // The shadow in red, the linear depth in green for the blur.
    _glesFragColor = vec4(mix(_LightShadowData.x, 1.0, lit), depth, 1.0, 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 xlv_TEXCOORD0;
OUT highp vec3 xlv_RAY;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The camera-space point on the far plane behind the pixel.
    xlv_RAY = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec2 xlv_TEXCOORD0;
IN highp vec3 xlv_RAY;
void main ()
{
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).r + _ZBufferParams.y);
    highp vec4 worldPos = _CameraToWorld * vec4(xlv_RAY * depth, 1.0);
    highp vec4 shadowCoord = _World2Shadow * worldPos;
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
#if __VERSION__ >= 300
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#endif
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    // The shadow in red, the linear depth in green for the blur.
    _glesFragColor = vec4(mix(_LightShadowData.x, 1.0, lit), depth, 1.0, 1.0);
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } "!!GLES" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
        }
    }
}
Fallback Off
}
