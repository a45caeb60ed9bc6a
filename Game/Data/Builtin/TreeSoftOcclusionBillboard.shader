// What the tree imposter atlas draws a Soft Occlusion tree with: _MainTex times _Color, unlit, with
// the alpha written for the billboard's cut-off at one half.
Shader "Hidden/Nature/Soft Occlusion Billboard" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
    _HalfOverCutoff ("0.5 / alpha cutoff", Float) = 1
}
SubShader {
    Tags { "Queue" = "Transparent-99" "IgnoreProjector" = "True" "RenderType" = "TreeOpaque" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _TerrainEngineBendTree;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec4 pos = vec4(_glesVertex.xyz, 1.0);
    // The bend matrix is the identity while the tree renderer bends nothing; a block that never
    // set it holds zeros, and its last element weighs the bend out.
    highp vec4 bent = _TerrainEngineBendTree * pos;
    pos = mix(pos, bent, _TerrainEngineBendTree[3].w);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    // Alpha scaled so that the billboard's test at one half keeps what the tree's cut-off kept.
    lowp vec4 tex = texture2D(_MainTex, xlv_TEXCOORD0);
    gl_FragColor = vec4(tex.rgb * _Color.rgb, clamp(tex.a * _Color.a * _HalfOverCutoff, 0.0, 1.0));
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
uniform highp mat4 _TerrainEngineBendTree;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec4 pos = vec4(_glesVertex.xyz, 1.0);
    // The bend matrix is the identity while the tree renderer bends nothing; a block that never
    // set it holds zeros, and its last element weighs the bend out.
    highp vec4 bent = _TerrainEngineBendTree * pos;
    pos = mix(pos, bent, _TerrainEngineBendTree[3].w);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp float _HalfOverCutoff;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    // Alpha scaled so that the billboard's test at one half keeps what the tree's cut-off kept.
    lowp vec4 tex = texture(_MainTex, xlv_TEXCOORD0);
    _glesFragColor = vec4(tex.rgb * _Color.rgb, clamp(tex.a * _Color.a * _HalfOverCutoff, 0.0, 1.0));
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
