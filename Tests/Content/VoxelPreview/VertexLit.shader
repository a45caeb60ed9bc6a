// The preview's vertex-lit shader: the vertex colour times the ambient term plus N.L of the main
// directional light, per vertex, in the forward base pass.
Shader "Preview/VertexLit" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "color" Color
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
varying lowp vec4 xlv_COLOR;
void main ()
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // The ambient term (the spherical harmonics' constant band) plus N.L of the main light.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 ambient = max(vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1)), vec3(0.0));
    highp vec3 light = ambient + _LightColor0.rgb * max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
    xlv_COLOR = vec4(_glesColor.rgb * light, _glesColor.a);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
varying lowp vec4 xlv_COLOR;
void main ()
{
    gl_FragColor = xlv_COLOR;
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "color" Color
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
out lowp vec4 xlv_COLOR;
void main ()
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // The ambient term (the spherical harmonics' constant band) plus N.L of the main light.
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 ambient = max(vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1)), vec3(0.0));
    highp vec3 light = ambient + _LightColor0.rgb * max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
    xlv_COLOR = vec4(_glesColor.rgb * light, _glesColor.a);
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
in lowp vec4 xlv_COLOR;
out lowp vec4 _glesFragColor;
void main ()
{
    _glesFragColor = xlv_COLOR;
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
}
