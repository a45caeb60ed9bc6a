// Detail meshes of the terrain: the prototype meshes lit with their own (rotated) normals and
// tinted by their vertex colours, cut at _Cutoff; they do not wave.
Shader "Hidden/TerrainEngine/Details/Vertexlit" {
Properties {
    _MainTex ("Detail atlas", 2D) = "white" {}
    _Cutoff ("Alpha cut-off", Float) = 0.375
}
SubShader {
    Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "Grass" }
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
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
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
// Ambient and the lights folded into spherical harmonics, plus twice the main directional
// light's N.L term, as the terrain's splat passes light the ground.
highp vec3 DetailLight(highp vec3 normal)
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * normal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    return max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
}
void main ()
{
    highp vec4 vertex = _glesVertex;
    xlv_COLOR = vec4(_glesColor.rgb * DetailLight(_glesNormal), 1.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * vertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0);
    // The texture's alpha, faded with the distance, cut at the cut-off.
    lowp float alpha = albedo.a * xlv_COLOR.a;
    if (alpha < _Cutoff)
        discard;
    gl_FragColor = vec4(albedo.rgb * xlv_COLOR.rgb, alpha);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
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
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
// Ambient and the lights folded into spherical harmonics, plus twice the main directional
// light's N.L term, as the terrain's splat passes light the ground.
highp vec3 DetailLight(highp vec3 normal)
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * normal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    return max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
}
void main ()
{
    highp vec4 vertex = _glesVertex;
    xlv_COLOR = vec4(_glesColor.rgb * DetailLight(_glesNormal), 1.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * vertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0);
    // The texture's alpha, faded with the distance, cut at the cut-off.
    lowp float alpha = albedo.a * xlv_COLOR.a;
    if (alpha < _Cutoff)
        discard;
    _glesFragColor = vec4(albedo.rgb * xlv_COLOR.rgb, alpha);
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
