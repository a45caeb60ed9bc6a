// Copies _MainTex to the target texel for texel: no blending, no depth test or write.
Shader "Hidden/BlitCopy" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Blend Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0);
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
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    _glesFragColor = texture(_MainTex, xlv_TEXCOORD0);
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
