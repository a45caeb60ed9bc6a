// The standard diffuse shader: _MainTex times _Color, lit by a fixed directional term.
Shader "Diffuse" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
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
uniform highp mat4 _Object2World;
varying lowp float xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    // A fixed light from above and in front until lights exist.
    highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_LIGHT = 0.3 + 0.7 * max(dot(normal, normalize(vec3(0.3, 0.8, -0.5))), 0.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
varying lowp float xlv_LIGHT;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    lowp vec4 color = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;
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
uniform highp mat4 _Object2World;
out lowp float xlv_LIGHT;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    // A fixed light from above and in front until lights exist.
    highp vec3 normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
    xlv_LIGHT = 0.3 + 0.7 * max(dot(normal, normalize(vec3(0.3, 0.8, -0.5))), 0.0);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
in lowp float xlv_LIGHT;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragData;
void main ()
{
    lowp vec4 color = texture(_MainTex, xlv_TEXCOORD0) * _Color;
    color.rgb *= xlv_LIGHT;
    _glesFragData = color;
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
