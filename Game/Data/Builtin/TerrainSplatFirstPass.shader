// The first pass of the terrain's splat layers: four layers weighed by the channels of the
// control map, each at its own tiling, times the directional term Diffuse lights with; opaque.
// Later layers go through the add pass; distant terrain draws its base map with Diffuse.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass" {
Properties {
    _Control ("Control (RGBA)", 2D) = "red" {}
    _Splat3 ("Layer 3 (A)", 2D) = "white" {}
    _Splat2 ("Layer 2 (B)", 2D) = "white" {}
    _Splat1 ("Layer 1 (G)", 2D) = "white" {}
    _Splat0 ("Layer 0 (R)", 2D) = "white" {}
    _MainTex ("BaseMap (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "SplatCount" = "4" "Queue" = "Geometry-100" "RenderType" = "Opaque" }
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
varying mediump vec3 xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light, its colour counted twice as Diffuse counts it.
    xlv_LIGHT = max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform highp vec4 _Splat0_ST;
uniform highp vec4 _Splat1_ST;
uniform highp vec4 _Splat2_ST;
uniform highp vec4 _Splat3_ST;
varying mediump vec3 xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    // Each channel of the control map weighs one layer, read at that layer's tiling.
    mediump vec4 control = texture2D(_Control, xlv_TEXCOORD0);
    mediump vec3 color = control.r * texture2D(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    color += control.g * texture2D(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    color += control.b * texture2D(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    color += control.a * texture2D(_Splat3, xlv_TEXCOORD0 * _Splat3_ST.xy + _Splat3_ST.zw).rgb;
    gl_FragColor = vec4(color * xlv_LIGHT, 1.0);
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
out mediump vec3 xlv_LIGHT;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // Ambient and the lights folded into spherical harmonics.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    // The main directional light, its colour counted twice as Diffuse counts it.
    xlv_LIGHT = max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform highp vec4 _Splat0_ST;
uniform highp vec4 _Splat1_ST;
uniform highp vec4 _Splat2_ST;
uniform highp vec4 _Splat3_ST;
in mediump vec3 xlv_LIGHT;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    // Each channel of the control map weighs one layer, read at that layer's tiling.
    mediump vec4 control = texture(_Control, xlv_TEXCOORD0);
    mediump vec3 color = control.r * texture(_Splat0, xlv_TEXCOORD0 * _Splat0_ST.xy + _Splat0_ST.zw).rgb;
    color += control.g * texture(_Splat1, xlv_TEXCOORD0 * _Splat1_ST.xy + _Splat1_ST.zw).rgb;
    color += control.b * texture(_Splat2, xlv_TEXCOORD0 * _Splat2_ST.xy + _Splat2_ST.zw).rgb;
    color += control.a * texture(_Splat3, xlv_TEXCOORD0 * _Splat3_ST.xy + _Splat3_ST.zw).rgb;
    _glesFragColor = vec4(color * xlv_LIGHT, 1.0);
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
Dependency "AddPassShader" = "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"
Dependency "BaseMapShader" = "Diffuse"
Fallback Off
}
