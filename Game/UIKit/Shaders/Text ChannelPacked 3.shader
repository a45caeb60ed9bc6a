// Glyphs packed one per texture channel: the vertex colour's component raised by 0.51 picks the
// channel, the rest of the colour is the tint scaled by 0.49.
// Under 3 soft-clipping panel(s): alpha times the soft-edge factor of each clip level.
Shader "Hidden/UIKit/Text ChannelPacked 3" {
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
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipRange1;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipRange2;
uniform highp vec4 _ClipArgs2;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_CLIP0;
varying highp vec2 xlv_CLIP1;
varying highp vec2 xlv_CLIP2;
void main ()
{
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_CLIP0 = _glesVertex.xy * _ClipRange0.zw + _ClipRange0.xy;
    highp vec2 turned1 = vec2(_glesVertex.x * _ClipArgs1.w - _glesVertex.y * _ClipArgs1.z, _glesVertex.x * _ClipArgs1.z + _glesVertex.y * _ClipArgs1.w);
    xlv_CLIP1 = turned1 * _ClipRange1.zw + _ClipRange1.xy;
    highp vec2 turned2 = vec2(_glesVertex.x * _ClipArgs2.w - _glesVertex.y * _ClipArgs2.z, _glesVertex.x * _ClipArgs2.z + _glesVertex.y * _ClipArgs2.w);
    xlv_CLIP2 = turned2 * _ClipRange2.zw + _ClipRange2.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipArgs2;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
varying highp vec2 xlv_CLIP0;
varying highp vec2 xlv_CLIP1;
varying highp vec2 xlv_CLIP2;
void main ()
{
    lowp vec4 mask = step(vec4(0.5), xlv_COLOR);
    lowp vec4 tint = clamp((xlv_COLOR - mask * 0.51) / 0.49, 0.0, 1.0);
    lowp vec4 color = vec4(tint.rgb, tint.a * dot(texture2D(_MainTex, xlv_TEXCOORD0), mask));
    highp vec2 edge;
    highp float clip = 1.0;
    edge = (vec2(1.0) - abs(xlv_CLIP0)) * _ClipArgs0.xy;
    clip *= clamp(min(edge.x, edge.y), 0.0, 1.0);
    edge = (vec2(1.0) - abs(xlv_CLIP1)) * _ClipArgs1.xy;
    clip *= clamp(min(edge.x, edge.y), 0.0, 1.0);
    edge = (vec2(1.0) - abs(xlv_CLIP2)) * _ClipArgs2.xy;
    clip *= clamp(min(edge.x, edge.y), 0.0, 1.0);
    color.a *= clip;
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
uniform highp vec4 _ClipRange0;
uniform highp vec4 _ClipRange1;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipRange2;
uniform highp vec4 _ClipArgs2;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_CLIP0;
out highp vec2 xlv_CLIP1;
out highp vec2 xlv_CLIP2;
void main ()
{
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_CLIP0 = _glesVertex.xy * _ClipRange0.zw + _ClipRange0.xy;
    highp vec2 turned1 = vec2(_glesVertex.x * _ClipArgs1.w - _glesVertex.y * _ClipArgs1.z, _glesVertex.x * _ClipArgs1.z + _glesVertex.y * _ClipArgs1.w);
    xlv_CLIP1 = turned1 * _ClipRange1.zw + _ClipRange1.xy;
    highp vec2 turned2 = vec2(_glesVertex.x * _ClipArgs2.w - _glesVertex.y * _ClipArgs2.z, _glesVertex.x * _ClipArgs2.z + _glesVertex.y * _ClipArgs2.w);
    xlv_CLIP2 = turned2 * _ClipRange2.zw + _ClipRange2.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform highp vec4 _ClipArgs0;
uniform highp vec4 _ClipArgs1;
uniform highp vec4 _ClipArgs2;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_CLIP0;
in highp vec2 xlv_CLIP1;
in highp vec2 xlv_CLIP2;
out lowp vec4 _glesFragColor;
void main ()
{
    lowp vec4 mask = step(vec4(0.5), xlv_COLOR);
    lowp vec4 tint = clamp((xlv_COLOR - mask * 0.51) / 0.49, 0.0, 1.0);
    lowp vec4 color = vec4(tint.rgb, tint.a * dot(texture(_MainTex, xlv_TEXCOORD0), mask));
    highp vec2 edge;
    highp float clip = 1.0;
    edge = (vec2(1.0) - abs(xlv_CLIP0)) * _ClipArgs0.xy;
    clip *= clamp(min(edge.x, edge.y), 0.0, 1.0);
    edge = (vec2(1.0) - abs(xlv_CLIP1)) * _ClipArgs1.xy;
    clip *= clamp(min(edge.x, edge.y), 0.0, 1.0);
    edge = (vec2(1.0) - abs(xlv_CLIP2)) * _ClipArgs2.xy;
    clip *= clamp(min(edge.x, edge.y), 0.0, 1.0);
    color.a *= clip;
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
