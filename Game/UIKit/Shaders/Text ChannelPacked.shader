// Glyphs packed one per texture channel: the vertex colour's component raised by 0.51 picks the
// channel, the rest of the colour is the tint scaled by 0.49.
Shader "UIKit/Text ChannelPacked" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Name "BASE"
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
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    lowp vec4 mask = step(vec4(0.5), xlv_COLOR);
    lowp vec4 tint = clamp((xlv_COLOR - mask * 0.51) / 0.49, 0.0, 1.0);
    lowp vec4 color = vec4(tint.rgb, tint.a * dot(texture2D(_MainTex, xlv_TEXCOORD0), mask));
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
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    lowp vec4 mask = step(vec4(0.5), xlv_COLOR);
    lowp vec4 tint = clamp((xlv_COLOR - mask * 0.51) / 0.49, 0.0, 1.0);
    lowp vec4 color = vec4(tint.rgb, tint.a * dot(texture(_MainTex, xlv_TEXCOORD0), mask));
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
