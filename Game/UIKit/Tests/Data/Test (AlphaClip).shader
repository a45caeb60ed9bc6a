// The single-clip fallback: the clip area comes in as the main texture's offset and scale, the edge
// sharpness as _ClipSharpness.
Shader "UIKit/Test (AlphaClip)" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Cull Off ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main ()
{
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesVertex.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipSharpness;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_TEXCOORD1;
void main ()
{
    lowp vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
    highp vec2 legacyEdge = (vec2(1.0) - abs(xlv_TEXCOORD1)) * _ClipSharpness.xy;
    color.a *= clamp(min(legacyEdge.x, legacyEdge.y), 0.0, 1.0);
    gl_FragColor = color;
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_TEXCOORD1;
void main ()
{
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_TEXCOORD1 = _glesVertex.xy * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipSharpness;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_TEXCOORD1;
out lowp vec4 _glesFragColor;
void main ()
{
    lowp vec4 color = texture(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
    highp vec2 legacyEdge = (vec2(1.0) - abs(xlv_TEXCOORD1)) * _ClipSharpness.xy;
    color.a *= clamp(min(legacyEdge.x, legacyEdge.y), 0.0, 1.0);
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
}
Fallback Off
}
