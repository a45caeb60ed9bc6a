// The standard diffuse shader: _MainTex times _Color, lit per object. The base pass draws the
// main directional light (through its shadow map when it casts shadows), the ambient and the
// lights folded into spherical harmonics, and up to four vertex lights; the additive pass draws
// one more per-pixel light with its attenuation and cookie, in one variant per light kind (spot and
// point lights also with their shadow maps); the vertex pass lights per vertex for the vertex-lit
// path.
Shader "Diffuse" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardBase" }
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
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp vec4 vorel_4LightPosX0;
uniform highp vec4 vorel_4LightPosY0;
uniform highp vec4 vorel_4LightPosZ0;
uniform highp vec4 vorel_4LightAtten0;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightColor3;
varying mediump vec3 xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light (light colours count twice, as the vertex lights' do).
    highp vec3 light = max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    // Four vertex lights.
    highp vec4 dx = vorel_4LightPosX0 - worldPos.x;
    highp vec4 dy = vorel_4LightPosY0 - worldPos.y;
    highp vec4 dz = vorel_4LightPosZ0 - worldPos.z;
    highp vec4 lengthSq = dx * dx + dy * dy + dz * dz;
    highp vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(max(lengthSq, vec4(1e-6))), vec4(0.0));
    highp vec4 diff = ndotl * (1.0 / (1.0 + lengthSq * vorel_4LightAtten0));
    light += vorel_LightColor0.rgb * diff.x + vorel_LightColor1.rgb * diff.y + vorel_LightColor2.rgb * diff.z +
             vorel_LightColor3.rgb * diff.w;
    xlv_LIGHT = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
varying mediump vec3 xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;

void main ()
{
    mediump vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= xlv_LIGHT;
    gl_FragColor = color;
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define SHADOWS_SCREEN 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp vec4 vorel_4LightPosX0;
uniform highp vec4 vorel_4LightPosY0;
uniform highp vec4 vorel_4LightPosZ0;
uniform highp vec4 vorel_4LightAtten0;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightColor3;
uniform highp mat4 _World2Shadow;
varying mediump vec3 xlv_LIGHT;
varying mediump vec3 xlv_MAINLIGHT;
varying highp vec4 xlv_SHADOWCOORD;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light (light colours count twice, as the vertex lights' do).
    // Apart from the rest, for the shadow to darken it per pixel.
    xlv_MAINLIGHT = _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    xlv_SHADOWCOORD = _World2Shadow * vec4(worldPos, 1.0);
    highp vec3 light = max(sh, vec3(0.0));
    // Four vertex lights.
    highp vec4 dx = vorel_4LightPosX0 - worldPos.x;
    highp vec4 dy = vorel_4LightPosY0 - worldPos.y;
    highp vec4 dz = vorel_4LightPosZ0 - worldPos.z;
    highp vec4 lengthSq = dx * dx + dy * dy + dz * dz;
    highp vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(max(lengthSq, vec4(1e-6))), vec4(0.0));
    highp vec4 diff = ndotl * (1.0 / (1.0 + lengthSq * vorel_4LightAtten0));
    light += vorel_LightColor0.rgb * diff.x + vorel_LightColor1.rgb * diff.y + vorel_LightColor2.rgb * diff.z +
             vorel_LightColor3.rgb * diff.w;
    xlv_LIGHT = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
varying mediump vec3 xlv_LIGHT;
varying mediump vec3 xlv_MAINLIGHT;
varying highp vec4 xlv_SHADOWCOORD;
varying highp vec2 xlv_TEXCOORD0;

void main ()
{
    mediump vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    // The main light through the shadow map: (1 - strength) in shadow, 1 lit.
    highp vec3 shadowCoord = xlv_SHADOWCOORD.xyz / xlv_SHADOWCOORD.w;
#ifdef NATIVE_COMPARE
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    color.rgb *= xlv_LIGHT + xlv_MAINLIGHT * mix(_LightShadowData.x, 1.0, lit);
    gl_FragColor = color;
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define SHADOWS_SCREEN 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp vec4 vorel_4LightPosX0;
uniform highp vec4 vorel_4LightPosY0;
uniform highp vec4 vorel_4LightPosZ0;
uniform highp vec4 vorel_4LightAtten0;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightColor3;
uniform highp mat4 _World2Shadow;
varying mediump vec3 xlv_LIGHT;
varying mediump vec3 xlv_MAINLIGHT;
varying highp vec4 xlv_SHADOWCOORD;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light (light colours count twice, as the vertex lights' do).
    // Apart from the rest, for the shadow to darken it per pixel.
    xlv_MAINLIGHT = _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    xlv_SHADOWCOORD = _World2Shadow * vec4(worldPos, 1.0);
    highp vec3 light = max(sh, vec3(0.0));
    // Four vertex lights.
    highp vec4 dx = vorel_4LightPosX0 - worldPos.x;
    highp vec4 dy = vorel_4LightPosY0 - worldPos.y;
    highp vec4 dz = vorel_4LightPosZ0 - worldPos.z;
    highp vec4 lengthSq = dx * dx + dy * dy + dz * dz;
    highp vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(max(lengthSq, vec4(1e-6))), vec4(0.0));
    highp vec4 diff = ndotl * (1.0 / (1.0 + lengthSq * vorel_4LightAtten0));
    light += vorel_LightColor0.rgb * diff.x + vorel_LightColor1.rgb * diff.y + vorel_LightColor2.rgb * diff.z +
             vorel_LightColor3.rgb * diff.w;
    xlv_LIGHT = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
varying mediump vec3 xlv_LIGHT;
varying mediump vec3 xlv_MAINLIGHT;
varying highp vec4 xlv_SHADOWCOORD;
varying highp vec2 xlv_TEXCOORD0;

void main ()
{
    mediump vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    // The main light through the shadow map: (1 - strength) in shadow, 1 lit.
    highp vec3 shadowCoord = xlv_SHADOWCOORD.xyz / xlv_SHADOWCOORD.w;
#ifdef NATIVE_COMPARE
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    color.rgb *= xlv_LIGHT + xlv_MAINLIGHT * mix(_LightShadowData.x, 1.0, lit);
    gl_FragColor = color;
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
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp vec4 vorel_4LightPosX0;
uniform highp vec4 vorel_4LightPosY0;
uniform highp vec4 vorel_4LightPosZ0;
uniform highp vec4 vorel_4LightAtten0;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightColor3;
out mediump vec3 xlv_LIGHT;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light (light colours count twice, as the vertex lights' do).
    highp vec3 light = max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    // Four vertex lights.
    highp vec4 dx = vorel_4LightPosX0 - worldPos.x;
    highp vec4 dy = vorel_4LightPosY0 - worldPos.y;
    highp vec4 dz = vorel_4LightPosZ0 - worldPos.z;
    highp vec4 lengthSq = dx * dx + dy * dy + dz * dz;
    highp vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(max(lengthSq, vec4(1e-6))), vec4(0.0));
    highp vec4 diff = ndotl * (1.0 / (1.0 + lengthSq * vorel_4LightAtten0));
    light += vorel_LightColor0.rgb * diff.x + vorel_LightColor1.rgb * diff.y + vorel_LightColor2.rgb * diff.z +
             vorel_LightColor3.rgb * diff.w;
    xlv_LIGHT = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
in mediump vec3 xlv_LIGHT;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    mediump vec4 color = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= xlv_LIGHT;
    _glesFragColor = color;
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SHADOWS_SCREEN" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define SHADOWS_SCREEN 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp vec4 vorel_4LightPosX0;
uniform highp vec4 vorel_4LightPosY0;
uniform highp vec4 vorel_4LightPosZ0;
uniform highp vec4 vorel_4LightAtten0;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightColor3;
uniform highp mat4 _World2Shadow;
out mediump vec3 xlv_LIGHT;
out mediump vec3 xlv_MAINLIGHT;
out highp vec4 xlv_SHADOWCOORD;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light (light colours count twice, as the vertex lights' do).
    // Apart from the rest, for the shadow to darken it per pixel.
    xlv_MAINLIGHT = _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    xlv_SHADOWCOORD = _World2Shadow * vec4(worldPos, 1.0);
    highp vec3 light = max(sh, vec3(0.0));
    // Four vertex lights.
    highp vec4 dx = vorel_4LightPosX0 - worldPos.x;
    highp vec4 dy = vorel_4LightPosY0 - worldPos.y;
    highp vec4 dz = vorel_4LightPosZ0 - worldPos.z;
    highp vec4 lengthSq = dx * dx + dy * dy + dz * dz;
    highp vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(max(lengthSq, vec4(1e-6))), vec4(0.0));
    highp vec4 diff = ndotl * (1.0 / (1.0 + lengthSq * vorel_4LightAtten0));
    light += vorel_LightColor0.rgb * diff.x + vorel_LightColor1.rgb * diff.y + vorel_LightColor2.rgb * diff.z +
             vorel_LightColor3.rgb * diff.w;
    xlv_LIGHT = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
in mediump vec3 xlv_LIGHT;
in mediump vec3 xlv_MAINLIGHT;
in highp vec4 xlv_SHADOWCOORD;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    mediump vec4 color = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    // The main light through the shadow map: (1 - strength) in shadow, 1 lit.
    highp vec3 shadowCoord = xlv_SHADOWCOORD.xyz / xlv_SHADOWCOORD.w;
#ifdef NATIVE_COMPARE
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    color.rgb *= xlv_LIGHT + xlv_MAINLIGHT * mix(_LightShadowData.x, 1.0, lit);
    _glesFragColor = color;
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define SHADOWS_SCREEN 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp vec4 vorel_4LightPosX0;
uniform highp vec4 vorel_4LightPosY0;
uniform highp vec4 vorel_4LightPosZ0;
uniform highp vec4 vorel_4LightAtten0;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightColor3;
uniform highp mat4 _World2Shadow;
out mediump vec3 xlv_LIGHT;
out mediump vec3 xlv_MAINLIGHT;
out highp vec4 xlv_SHADOWCOORD;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 worldPos = (_Object2World * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light (light colours count twice, as the vertex lights' do).
    // Apart from the rest, for the shadow to darken it per pixel.
    xlv_MAINLIGHT = _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    xlv_SHADOWCOORD = _World2Shadow * vec4(worldPos, 1.0);
    highp vec3 light = max(sh, vec3(0.0));
    // Four vertex lights.
    highp vec4 dx = vorel_4LightPosX0 - worldPos.x;
    highp vec4 dy = vorel_4LightPosY0 - worldPos.y;
    highp vec4 dz = vorel_4LightPosZ0 - worldPos.z;
    highp vec4 lengthSq = dx * dx + dy * dy + dz * dz;
    highp vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(max(lengthSq, vec4(1e-6))), vec4(0.0));
    highp vec4 diff = ndotl * (1.0 / (1.0 + lengthSq * vorel_4LightAtten0));
    light += vorel_LightColor0.rgb * diff.x + vorel_LightColor1.rgb * diff.y + vorel_LightColor2.rgb * diff.z +
             vorel_LightColor3.rgb * diff.w;
    xlv_LIGHT = light;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
in mediump vec3 xlv_LIGHT;
in mediump vec3 xlv_MAINLIGHT;
in highp vec4 xlv_SHADOWCOORD;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    mediump vec4 color = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    // The main light through the shadow map: (1 - strength) in shadow, 1 lit.
    highp vec3 shadowCoord = xlv_SHADOWCOORD.xyz / xlv_SHADOWCOORD.w;
#ifdef NATIVE_COMPARE
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    color.rgb *= xlv_LIGHT + xlv_MAINLIGHT * mix(_LightShadowData.x, 1.0, lit);
    _glesFragColor = color;
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { "!!GLES" }
            SubProgram "gles " { Keywords { "SHADOWS_SCREEN" } "!!GLES" }
            SubProgram "gles " { Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" } "!!GLES" }
            SubProgram "gles3" { "!!GLES3" }
            SubProgram "gles3" { Keywords { "SHADOWS_SCREEN" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SHADOWS_SCREEN" "SHADOWS_NATIVE" } "!!GLES3" }
        }
    }
    Pass {
        Name "FORWARD_ADD"
        Tags { "LightMode" = "ForwardAdd" }
        ZWrite Off
        Blend One One
        Fog { Color (0,0,0,0) }
        Program "vp" {
            SubProgram "gles " {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define POINT 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define DIRECTIONAL 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define SPOT 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define POINT_COOKIE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "DIRECTIONAL_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_WORLDPOS = worldPos.xyz;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    // The light's shadow map: (1 - strength) in shadow.
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLDPOS, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_WORLDPOS = worldPos.xyz;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    // The light's shadow map: (1 - strength) in shadow.
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLDPOS, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
    highp float lit = shadow2DEXT(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture2D(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_WORLDPOS = worldPos.xyz;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
varying highp vec3 xlv_NORMAL;
varying highp vec3 xlv_LIGHTDIR;
varying highp vec3 xlv_WORLDPOS;
varying highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
varying highp vec4 xlv_LIGHTCOORD;
#endif

void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = textureCube(_LightTexture0, lc).a * texture2D(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture2D(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    // The light's cube map of distances over its range: (1 - strength) where a caster is nearer.
    highp vec3 fromLight = xlv_WORLDPOS - _LightPositionRange.xyz;
    highp float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    atten *= stored < length(fromLight) * _LightPositionRange.w - 0.005 ? _LightShadowData.x : 1.0;
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define POINT 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define DIRECTIONAL 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define SPOT 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define POINT_COOKIE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "DIRECTIONAL_COOKIE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define DIRECTIONAL_COOKIE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_WORLDPOS = worldPos.xyz;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    // The light's shadow map: (1 - strength) in shadow.
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLDPOS, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_WORLDPOS = worldPos.xyz;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    // The light's shadow map: (1 - strength) in shadow.
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLDPOS, 1.0);
    shadowCoord.xyz /= shadowCoord.w;
#ifdef NATIVE_COMPARE
    highp float lit = texture(_ShadowMapTexture, vec3(shadowCoord.xy, shadowCoord.z - 0.002));
#else
    highp float lit = texture(_ShadowMapTexture, shadowCoord.xy).r < shadowCoord.z - 0.002 ? 0.0 : 1.0;
#endif
    atten *= mix(_LightShadowData.x, 1.0, lit);
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "POINT" "SHADOWS_CUBE" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define POINT 1
#define SHADOWS_CUBE 1
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
#ifndef DIRECTIONAL
uniform highp mat4 _LightMatrix0;
#endif
out highp vec3 xlv_NORMAL;
out highp vec3 xlv_LIGHTDIR;
out highp vec3 xlv_WORLDPOS;
out highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
out highp vec4 xlv_LIGHTCOORD;
#endif
void main ()
{
    highp vec4 worldPos = _Object2World * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
    // Direction towards the light: its direction (w 0) or from the vertex to its position (w 1).
    xlv_LIGHTDIR = _WorldSpaceLightPos0.xyz - worldPos.xyz * _WorldSpaceLightPos0.w;
#ifndef DIRECTIONAL
    xlv_LIGHTCOORD = _LightMatrix0 * worldPos;
#endif
    xlv_WORLDPOS = worldPos.xyz;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform mediump vec4 _LightColor0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp samplerCube _ShadowMapTexture;
#if defined(POINT) || defined(SPOT)
uniform sampler2D _LightTexture0;
#endif
#ifdef POINT_COOKIE
uniform lowp samplerCube _LightTexture0;
#endif
#ifdef DIRECTIONAL_COOKIE
uniform sampler2D _LightTexture0;
#endif
#if defined(SPOT) || defined(POINT_COOKIE)
uniform sampler2D _LightTextureB0;
#endif
in highp vec3 xlv_NORMAL;
in highp vec3 xlv_LIGHTDIR;
in highp vec3 xlv_WORLDPOS;
in highp vec2 xlv_TEXCOORD0;
#ifndef DIRECTIONAL
in highp vec4 xlv_LIGHTCOORD;
#endif
out lowp vec4 _glesFragColor;
void main ()
{
    // Attenuation: distance ramp, spot cookie and falloff, or the light's cookie.
    mediump float atten = 1.0;
#ifdef POINT
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, vec2(dot(lc, lc))).a;
#endif
#ifdef SPOT
    highp vec4 lc = xlv_LIGHTCOORD;
    atten = float(lc.z > 0.0) * texture(_LightTexture0, lc.xy / lc.w + 0.5).a *
            texture(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
#endif
#ifdef POINT_COOKIE
    highp vec3 lc = xlv_LIGHTCOORD.xyz;
    atten = texture(_LightTexture0, lc).a * texture(_LightTextureB0, vec2(dot(lc, lc))).a;
#endif
#ifdef DIRECTIONAL_COOKIE
    atten = texture(_LightTexture0, xlv_LIGHTCOORD.xy).a;
#endif
    // The light's cube map of distances over its range: (1 - strength) where a caster is nearer.
    highp vec3 fromLight = xlv_WORLDPOS - _LightPositionRange.xyz;
    highp float stored = dot(texture(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    atten *= stored < length(fromLight) * _LightPositionRange.w - 0.005 ? _LightShadowData.x : 1.0;
    highp float ndotl = max(dot(normalize(xlv_NORMAL), normalize(xlv_LIGHTDIR)), 0.0);
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    _glesFragColor = vec4(albedo.rgb * _LightColor0.rgb * (ndotl * atten * 2.0), 0.0);
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { Keywords { "POINT" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT_COOKIE" } "!!GLES" }
            SubProgram "gles " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES" }
            SubProgram "gles3" { Keywords { "POINT" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT_COOKIE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "DIRECTIONAL_COOKIE" } "!!GLES3" }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES" }
            SubProgram "gles " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES" }
            SubProgram "gles " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3" }
            SubProgram "gles3" { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLES3" }
        }
    }
    // The vertex-lit path: the ambient and up to four vertex lights in eye space, per vertex, times
    // the texture.
    Pass {
        Name "VERTEX"
        Tags { "LightMode" = "Vertex" }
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
uniform highp vec4 glstate_lightmodel_ambient;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightPosition0;
uniform highp vec4 vorel_SpotDirection0;
uniform highp vec4 vorel_LightAtten0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightPosition1;
uniform highp vec4 vorel_SpotDirection1;
uniform highp vec4 vorel_LightAtten1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightPosition2;
uniform highp vec4 vorel_SpotDirection2;
uniform highp vec4 vorel_LightAtten2;
uniform highp vec4 vorel_LightColor3;
uniform highp vec4 vorel_LightPosition3;
uniform highp vec4 vorel_SpotDirection3;
uniform highp vec4 vorel_LightAtten3;
varying mediump vec3 xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
// One eye-space light: Lambert, the quadratic attenuation (none beyond the range) and the spot cone.
highp vec3 VertexLight(highp vec4 color, highp vec4 position, highp vec4 spotDirection, highp vec4 atten,
                       highp vec3 eyePosition, highp vec3 n)
{
    highp vec3 toLight = position.xyz - eyePosition * position.w;
    highp float lengthSq = dot(toLight, toLight);
    highp vec3 l = toLight * inversesqrt(max(lengthSq, 1e-12));
    highp float attenuation = 1.0 / (1.0 + lengthSq * atten.z);
    if (position.w != 0.0 && lengthSq > atten.w)
        attenuation = 0.0;
    highp float rho = max(dot(l, spotDirection.xyz), 0.0);
    attenuation *= clamp((rho - atten.x) * atten.y, 0.0, 1.0);
    return color.rgb * (max(dot(n, l), 0.0) * attenuation);
}
void main ()
{
    highp vec3 eyePosition = (glstate_matrix_modelview0 * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(glstate_matrix_invtrans_modelview0[0].xyz, glstate_matrix_invtrans_modelview0[1].xyz,
                                  glstate_matrix_invtrans_modelview0[2].xyz) * _glesNormal);
    highp vec3 light = glstate_lightmodel_ambient.rgb;
    light += VertexLight(vorel_LightColor0, vorel_LightPosition0, vorel_SpotDirection0, vorel_LightAtten0, eyePosition, n);
    light += VertexLight(vorel_LightColor1, vorel_LightPosition1, vorel_SpotDirection1, vorel_LightAtten1, eyePosition, n);
    light += VertexLight(vorel_LightColor2, vorel_LightPosition2, vorel_SpotDirection2, vorel_LightAtten2, eyePosition, n);
    light += VertexLight(vorel_LightColor3, vorel_LightPosition3, vorel_SpotDirection3, vorel_LightAtten3, eyePosition, n);
    // The ambient comes halved; ambient and lights count twice.
    xlv_LIGHT = light * 2.0;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
varying mediump vec3 xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    mediump vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= xlv_LIGHT;
    gl_FragColor = color;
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
uniform highp vec4 glstate_lightmodel_ambient;
uniform highp vec4 vorel_LightColor0;
uniform highp vec4 vorel_LightPosition0;
uniform highp vec4 vorel_SpotDirection0;
uniform highp vec4 vorel_LightAtten0;
uniform highp vec4 vorel_LightColor1;
uniform highp vec4 vorel_LightPosition1;
uniform highp vec4 vorel_SpotDirection1;
uniform highp vec4 vorel_LightAtten1;
uniform highp vec4 vorel_LightColor2;
uniform highp vec4 vorel_LightPosition2;
uniform highp vec4 vorel_SpotDirection2;
uniform highp vec4 vorel_LightAtten2;
uniform highp vec4 vorel_LightColor3;
uniform highp vec4 vorel_LightPosition3;
uniform highp vec4 vorel_SpotDirection3;
uniform highp vec4 vorel_LightAtten3;
out mediump vec3 xlv_LIGHT;
out highp vec2 xlv_TEXCOORD0;
// One eye-space light: Lambert, the quadratic attenuation (none beyond the range) and the spot cone.
highp vec3 VertexLight(highp vec4 color, highp vec4 position, highp vec4 spotDirection, highp vec4 atten,
                       highp vec3 eyePosition, highp vec3 n)
{
    highp vec3 toLight = position.xyz - eyePosition * position.w;
    highp float lengthSq = dot(toLight, toLight);
    highp vec3 l = toLight * inversesqrt(max(lengthSq, 1e-12));
    highp float attenuation = 1.0 / (1.0 + lengthSq * atten.z);
    if (position.w != 0.0 && lengthSq > atten.w)
        attenuation = 0.0;
    highp float rho = max(dot(l, spotDirection.xyz), 0.0);
    attenuation *= clamp((rho - atten.x) * atten.y, 0.0, 1.0);
    return color.rgb * (max(dot(n, l), 0.0) * attenuation);
}
void main ()
{
    highp vec3 eyePosition = (glstate_matrix_modelview0 * _glesVertex).xyz;
    highp vec3 n = normalize(mat3(glstate_matrix_invtrans_modelview0[0].xyz, glstate_matrix_invtrans_modelview0[1].xyz,
                                  glstate_matrix_invtrans_modelview0[2].xyz) * _glesNormal);
    highp vec3 light = glstate_lightmodel_ambient.rgb;
    light += VertexLight(vorel_LightColor0, vorel_LightPosition0, vorel_SpotDirection0, vorel_LightAtten0, eyePosition, n);
    light += VertexLight(vorel_LightColor1, vorel_LightPosition1, vorel_SpotDirection1, vorel_LightAtten1, eyePosition, n);
    light += VertexLight(vorel_LightColor2, vorel_LightPosition2, vorel_SpotDirection2, vorel_LightAtten2, eyePosition, n);
    light += VertexLight(vorel_LightColor3, vorel_LightPosition3, vorel_SpotDirection3, vorel_LightAtten3, eyePosition, n);
    // The ambient comes halved; ambient and lights count twice.
    xlv_LIGHT = light * 2.0;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
in mediump vec3 xlv_LIGHT;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    mediump vec4 color = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= xlv_LIGHT;
    _glesFragColor = color;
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
    // The shadow caster: depth only, or for a point light's cube map its distance over the range.
    Pass {
        Name "SHADOWCASTER"
        Tags { "LightMode" = "ShadowCaster" }
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
"!!GLES
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 vorel_LightShadowBias;
OUT highp float xlv_DISTANCE;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
#ifndef SHADOWS_CUBE
    // The light's bias pushes the casters' depth away from the light; on directional maps (y 1)
    // casters in front of the near plane are clamped onto it.
    gl_Position.z += vorel_LightShadowBias.x;
    gl_Position.z = mix(gl_Position.z, max(gl_Position.z, -gl_Position.w), vorel_LightShadowBias.y);
#endif
    // For cube maps: the distance to the light over its range.
    xlv_DISTANCE = length((_Object2World * _glesVertex).xyz - _LightPositionRange.xyz) * _LightPositionRange.w;
}
#endif
#ifdef FRAGMENT
#define IN varying
IN highp float xlv_DISTANCE;
void main ()
{
#ifdef SHADOWS_CUBE
    highp vec4 e = fract(xlv_DISTANCE * vec4(1.0, 255.0, 65025.0, 16581375.0));
    gl_FragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    // Only the depth buffer matters.
    gl_FragColor = vec4(0.0);
#endif
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SHADOWS_CUBE" }
                Bind "vertex" Vertex
"!!GLES
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 vorel_LightShadowBias;
OUT highp float xlv_DISTANCE;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
#ifndef SHADOWS_CUBE
    // The light's bias pushes the casters' depth away from the light; on directional maps (y 1)
    // casters in front of the near plane are clamped onto it.
    gl_Position.z += vorel_LightShadowBias.x;
    gl_Position.z = mix(gl_Position.z, max(gl_Position.z, -gl_Position.w), vorel_LightShadowBias.y);
#endif
    // For cube maps: the distance to the light over its range.
    xlv_DISTANCE = length((_Object2World * _glesVertex).xyz - _LightPositionRange.xyz) * _LightPositionRange.w;
}
#endif
#ifdef FRAGMENT
#define IN varying
IN highp float xlv_DISTANCE;
void main ()
{
#ifdef SHADOWS_CUBE
    highp vec4 e = fract(xlv_DISTANCE * vec4(1.0, 255.0, 65025.0, 16581375.0));
    gl_FragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    // Only the depth buffer matters.
    gl_FragColor = vec4(0.0);
#endif
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
"!!GLES3
#version 300 es
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 vorel_LightShadowBias;
OUT highp float xlv_DISTANCE;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
#ifndef SHADOWS_CUBE
    // The light's bias pushes the casters' depth away from the light; on directional maps (y 1)
    // casters in front of the near plane are clamped onto it.
    gl_Position.z += vorel_LightShadowBias.x;
    gl_Position.z = mix(gl_Position.z, max(gl_Position.z, -gl_Position.w), vorel_LightShadowBias.y);
#endif
    // For cube maps: the distance to the light over its range.
    xlv_DISTANCE = length((_Object2World * _glesVertex).xyz - _LightPositionRange.xyz) * _LightPositionRange.w;
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
IN highp float xlv_DISTANCE;
void main ()
{
#ifdef SHADOWS_CUBE
    highp vec4 e = fract(xlv_DISTANCE * vec4(1.0, 255.0, 65025.0, 16581375.0));
    _glesFragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    // Only the depth buffer matters.
    _glesFragColor = vec4(0.0);
#endif
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SHADOWS_CUBE" }
                Bind "vertex" Vertex
"!!GLES3
#version 300 es
#define SHADOWS_CUBE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 vorel_LightShadowBias;
OUT highp float xlv_DISTANCE;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
#ifndef SHADOWS_CUBE
    // The light's bias pushes the casters' depth away from the light; on directional maps (y 1)
    // casters in front of the near plane are clamped onto it.
    gl_Position.z += vorel_LightShadowBias.x;
    gl_Position.z = mix(gl_Position.z, max(gl_Position.z, -gl_Position.w), vorel_LightShadowBias.y);
#endif
    // For cube maps: the distance to the light over its range.
    xlv_DISTANCE = length((_Object2World * _glesVertex).xyz - _LightPositionRange.xyz) * _LightPositionRange.w;
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
IN highp float xlv_DISTANCE;
void main ()
{
#ifdef SHADOWS_CUBE
    highp vec4 e = fract(xlv_DISTANCE * vec4(1.0, 255.0, 65025.0, 16581375.0));
    _glesFragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    // Only the depth buffer matters.
    _glesFragColor = vec4(0.0);
#endif
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { "!!GLES" }
            SubProgram "gles " { Keywords { "SHADOWS_CUBE" } "!!GLES" }
            SubProgram "gles3" { "!!GLES3" }
            SubProgram "gles3" { Keywords { "SHADOWS_CUBE" } "!!GLES3" }
        }
    }
    // The screen-space shadow collector: the map compared at the object's own position.
    Pass {
        Name "SHADOWCOLLECTOR"
        Tags { "LightMode" = "ShadowCollector" }
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles " {
                Keywords { "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
"!!GLES
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
OUT highp vec4 xlv_WORLD;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = vec4((_Object2World * _glesVertex).xyz, -(glstate_matrix_modelview0 * _glesVertex).z);
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ProjectionParams;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_WORLD;
void main ()
{
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLD.xyz, 1.0);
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
    gl_FragColor = vec4(mix(_LightShadowData.x, 1.0, lit), xlv_WORLD.w * _ProjectionParams.w, 1.0, 1.0);
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
"!!GLES
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
OUT highp vec4 xlv_WORLD;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = vec4((_Object2World * _glesVertex).xyz, -(glstate_matrix_modelview0 * _glesVertex).z);
}
#endif
#ifdef FRAGMENT
#ifdef GL_EXT_shadow_samplers
#extension GL_EXT_shadow_samplers : require
#endif
#define IN varying
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ProjectionParams;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_WORLD;
void main ()
{
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLD.xyz, 1.0);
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
    gl_FragColor = vec4(mix(_LightShadowData.x, 1.0, lit), xlv_WORLD.w * _ProjectionParams.w, 1.0, 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SHADOWS_DEPTH" }
                Bind "vertex" Vertex
"!!GLES3
#version 300 es
#define SHADOWS_DEPTH 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
OUT highp vec4 xlv_WORLD;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = vec4((_Object2World * _glesVertex).xyz, -(glstate_matrix_modelview0 * _glesVertex).z);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ProjectionParams;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_WORLD;
void main ()
{
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLD.xyz, 1.0);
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
    _glesFragColor = vec4(mix(_LightShadowData.x, 1.0, lit), xlv_WORLD.w * _ProjectionParams.w, 1.0, 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                Bind "vertex" Vertex
"!!GLES3
#version 300 es
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _Object2World;
OUT highp vec4 xlv_WORLD;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_WORLD = vec4((_Object2World * _glesVertex).xyz, -(glstate_matrix_modelview0 * _glesVertex).z);
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ProjectionParams;
#if defined(SHADOWS_NATIVE) && (__VERSION__ >= 300 || defined(GL_EXT_shadow_samplers))
#define NATIVE_COMPARE 1
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform highp sampler2D _ShadowMapTexture;
#endif
IN highp vec4 xlv_WORLD;
void main ()
{
    highp vec4 shadowCoord = _World2Shadow * vec4(xlv_WORLD.xyz, 1.0);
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
    _glesFragColor = vec4(mix(_LightShadowData.x, 1.0, lit), xlv_WORLD.w * _ProjectionParams.w, 1.0, 1.0);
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
    // The deferred path: the world normal into the normals buffer, then the light buffer and the
    // ambient times the texture.
    Pass {
        Name "PREPASS"
        Tags { "LightMode" = "PrePassBase" }
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "normal" Normal
"!!GLES
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
OUT highp vec3 xlv_NORMAL;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
}
#endif
#ifdef FRAGMENT
#define IN varying
IN highp vec3 xlv_NORMAL;
void main ()
{
    // The world normal; no specular power (alpha 0).
    gl_FragColor = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 0.0);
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
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
OUT highp vec3 xlv_NORMAL;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_NORMAL = mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal;
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
IN highp vec3 xlv_NORMAL;
void main ()
{
    // The world normal; no specular power (alpha 0).
    _glesFragColor = vec4(normalize(xlv_NORMAL) * 0.5 + 0.5, 0.0);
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
    Pass {
        Name "PREPASS"
        Tags { "LightMode" = "PrePassFinal" }
        ZWrite Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
OUT highp vec4 xlv_SCREEN;
OUT highp vec2 xlv_TEXCOORD0;
OUT mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The ambient and light probes from the spherical harmonics, as the forward base pass has them.
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    xlv_AMBIENT = max(sh, vec3(0.0));
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _LightBuffer;
IN highp vec4 xlv_SCREEN;
IN highp vec2 xlv_TEXCOORD0;
IN mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 light = texture2D(_LightBuffer, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5);
#ifndef HDR_LIGHT_PREPASS_ON
    // The LDR buffer holds exp2(-light).
    light = -log2(max(light, vec4(1.0 / 1024.0)));
#endif
    mediump vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= light.rgb + xlv_AMBIENT;
    gl_FragColor = color;
}
#endif
"
            }
            SubProgram "gles " {
                Keywords { "HDR_LIGHT_PREPASS_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#define HDR_LIGHT_PREPASS_ON 1
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
OUT highp vec4 xlv_SCREEN;
OUT highp vec2 xlv_TEXCOORD0;
OUT mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The ambient and light probes from the spherical harmonics, as the forward base pass has them.
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    xlv_AMBIENT = max(sh, vec3(0.0));
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _LightBuffer;
IN highp vec4 xlv_SCREEN;
IN highp vec2 xlv_TEXCOORD0;
IN mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 light = texture2D(_LightBuffer, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5);
#ifndef HDR_LIGHT_PREPASS_ON
    // The LDR buffer holds exp2(-light).
    light = -log2(max(light, vec4(1.0 / 1024.0)));
#endif
    mediump vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= light.rgb + xlv_AMBIENT;
    gl_FragColor = color;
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
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
OUT highp vec4 xlv_SCREEN;
OUT highp vec2 xlv_TEXCOORD0;
OUT mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The ambient and light probes from the spherical harmonics, as the forward base pass has them.
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    xlv_AMBIENT = max(sh, vec3(0.0));
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _LightBuffer;
IN highp vec4 xlv_SCREEN;
IN highp vec2 xlv_TEXCOORD0;
IN mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 light = texture(_LightBuffer, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5);
#ifndef HDR_LIGHT_PREPASS_ON
    // The LDR buffer holds exp2(-light).
    light = -log2(max(light, vec4(1.0 / 1024.0)));
#endif
    mediump vec4 color = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= light.rgb + xlv_AMBIENT;
    _glesFragColor = color;
}
#endif
"
            }
            SubProgram "gles3" {
                Keywords { "HDR_LIGHT_PREPASS_ON" }
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#define HDR_LIGHT_PREPASS_ON 1
#ifdef VERTEX
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec3 _glesNormal;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
OUT highp vec4 xlv_SCREEN;
OUT highp vec2 xlv_TEXCOORD0;
OUT mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 position = glstate_matrix_mvp * _glesVertex;
    gl_Position = position;
    xlv_SCREEN = position;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    // The ambient and light probes from the spherical harmonics, as the forward base pass has them.
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    xlv_AMBIENT = max(sh, vec3(0.0));
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp sampler2D _LightBuffer;
IN highp vec4 xlv_SCREEN;
IN highp vec2 xlv_TEXCOORD0;
IN mediump vec3 xlv_AMBIENT;
void main ()
{
    highp vec4 light = texture(_LightBuffer, xlv_SCREEN.xy / xlv_SCREEN.w * 0.5 + 0.5);
#ifndef HDR_LIGHT_PREPASS_ON
    // The LDR buffer holds exp2(-light).
    light = -log2(max(light, vec4(1.0 / 1024.0)));
#endif
    mediump vec4 color = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= light.rgb + xlv_AMBIENT;
    _glesFragColor = color;
}
#endif
"
            }
        }
        Program "fp" {
            SubProgram "gles " { "!!GLES" }
            SubProgram "gles " { Keywords { "HDR_LIGHT_PREPASS_ON" } "!!GLES" }
            SubProgram "gles3" { "!!GLES3" }
            SubProgram "gles3" { Keywords { "HDR_LIGHT_PREPASS_ON" } "!!GLES3" }
        }
    }
}
Fallback Off
}
