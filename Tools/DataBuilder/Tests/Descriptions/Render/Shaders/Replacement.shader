// The render tests' replacement shader. "RenderType" "Opaque": three passes, the first writing red,
// the next two adding green and blue, so an object shows white only when all three drew it.
// "RenderType" "Transparent": one pass of flat grey without depth writes.
Shader "Test/Replacement" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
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
void main ()
{
    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);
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
out lowp vec4 _glesFragColor;
void main ()
{
    _glesFragColor = vec4(1.0, 0.0, 0.0, 1.0);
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
        Blend One One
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
void main ()
{
    gl_FragColor = vec4(0.0, 1.0, 0.0, 0.0);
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
out lowp vec4 _glesFragColor;
void main ()
{
    _glesFragColor = vec4(0.0, 1.0, 0.0, 0.0);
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
        Blend One One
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
void main ()
{
    gl_FragColor = vec4(0.0, 0.0, 1.0, 0.0);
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
out lowp vec4 _glesFragColor;
void main ()
{
    _glesFragColor = vec4(0.0, 0.0, 1.0, 0.0);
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
SubShader {
    Tags { "RenderType" = "Transparent" }
    Pass {
        ZWrite Off Blend Off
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
void main ()
{
    gl_FragColor = vec4(0.5, 0.5, 0.5, 1.0);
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
out lowp vec4 _glesFragColor;
void main ()
{
    _glesFragColor = vec4(0.5, 0.5, 0.5, 1.0);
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
