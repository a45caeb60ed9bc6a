// Fills the target with _Color: no blending, no depth test or write.
Shader "Hidden/InternalClear" {
Properties {
    _Color ("Color", Color) = (0,0,0,0)
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Blend Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
void main ()
{
    gl_FragColor = _Color;
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 _glesFragColor;
void main ()
{
    _glesFragColor = _Color;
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
