// The sky: the tint overhead fading to the tint times the horizon colour (twice) at and below the horizon.
Shader "Tarnholm/Skybox" {
Properties {
    _Tint ("Tint", Color) = (0.5, 0.5, 0.5, 0.5)
    _Horizon ("Horizon", Color) = (0.5, 0.5, 0.5, 0.5)
}
SubShader {
    Tags { "Queue" = "Background" "RenderType" = "Background" }
    Pass {
        Cull Off ZWrite Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec3 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Tint;
uniform lowp vec4 _Horizon;
varying highp vec3 xlv_TEXCOORD0;
void main ()
{
    highp float up = clamp(normalize(xlv_TEXCOORD0).y, 0.0, 1.0);
    gl_FragColor = vec4(mix(_Horizon.rgb * _Tint.rgb * 2.0, _Tint.rgb, up), 1.0);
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
out highp vec3 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xyz;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Tint;
uniform lowp vec4 _Horizon;
in highp vec3 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    highp float up = clamp(normalize(xlv_TEXCOORD0).y, 0.0, 1.0);
    _glesFragColor = vec4(mix(_Horizon.rgb * _Tint.rgb * 2.0, _Tint.rgb, up), 1.0);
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
