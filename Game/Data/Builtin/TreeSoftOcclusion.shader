// Tree prefabs on a terrain: _MainTex times _Color, alpha-tested at _Cutoff, lit by the ambient and the four
// tree lights the tree renderer sets. The renderer's tree properties scale, bend, sway and squash
// the mesh; their defaults leave it as modelled. The billboard atlas draws these trees with the
// "BillboardShader" dependency.
Shader "Nature/Soft Occlusion" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
    _Cutoff ("Alpha cutoff", Range(0,1)) = 0.5
    _Scale ("Scale", Vector) = (1,1,1,1)
    _SquashPlaneNormal ("Squash Plane", Vector) = (0,1,0,0)
    _SquashAmount ("Squash", Float) = 1
}
SubShader {
    Tags { "Queue" = "Transparent-99" "IgnoreProjector" = "True" "RenderType" = "TreeOpaque" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "color" Color
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 glstate_lightmodel_ambient;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
uniform highp vec4 _Wind;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform highp vec4 _TerrainTreeLightDirections1;
uniform highp vec4 _TerrainTreeLightDirections2;
uniform highp vec4 _TerrainTreeLightDirections3;
uniform highp vec4 _TerrainTreeLightColors0;
uniform highp vec4 _TerrainTreeLightColors1;
uniform highp vec4 _TerrainTreeLightColors2;
uniform highp vec4 _TerrainTreeLightColors3;
uniform lowp vec4 _Color;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec4 pos = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    // The bend matrix is the identity while the tree renderer bends nothing; a block that never
    // set it holds zeros, and its last element weighs the bend out.
    highp vec4 bent = _TerrainEngineBendTree * pos;
    pos = mix(pos, bent, _TerrainEngineBendTree[3].w);
    // Wind sways a vertex by its colour's alpha (0 at the trunk's foot, 1 at the leaf tips).
    pos.xyz += _Wind.xyz * (_glesColor.a * _Wind.w);
    // Squashing towards a plane (1 keeps the tree whole): used while a tree fades into its billboard.
    highp float planeDistance = dot(_SquashPlaneNormal.xyz, pos.xyz) + _SquashPlaneNormal.w;
    pos.xyz = mix(pos.xyz - planeDistance * _SquashPlaneNormal.xyz, pos.xyz, _SquashAmount);
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // The ambient, darkened by the vertex's occlusion (its colour's alpha), and four tree lights.
    highp vec3 light = glstate_lightmodel_ambient.rgb * 2.0 * _glesColor.a;
    light += _TerrainTreeLightColors0.rgb * max(dot(n, _TerrainTreeLightDirections0.xyz), 0.0);
    light += _TerrainTreeLightColors1.rgb * max(dot(n, _TerrainTreeLightDirections1.xyz), 0.0);
    light += _TerrainTreeLightColors2.rgb * max(dot(n, _TerrainTreeLightDirections2.xyz), 0.0);
    light += _TerrainTreeLightColors3.rgb * max(dot(n, _TerrainTreeLightDirections3.xyz), 0.0);
    xlv_COLOR = vec4(light * _Color.rgb, _Color.a);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    lowp vec4 tex = texture2D(_MainTex, xlv_TEXCOORD0);
    if (tex.a * xlv_COLOR.a < _Cutoff)
        discard;
    gl_FragColor = vec4(tex.rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "color" Color
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 glstate_lightmodel_ambient;
uniform highp mat4 _TerrainEngineBendTree;
uniform highp vec4 _Scale;
uniform highp vec4 _SquashPlaneNormal;
uniform highp float _SquashAmount;
uniform highp vec4 _Wind;
uniform highp vec4 _TerrainTreeLightDirections0;
uniform highp vec4 _TerrainTreeLightDirections1;
uniform highp vec4 _TerrainTreeLightDirections2;
uniform highp vec4 _TerrainTreeLightDirections3;
uniform highp vec4 _TerrainTreeLightColors0;
uniform highp vec4 _TerrainTreeLightColors1;
uniform highp vec4 _TerrainTreeLightColors2;
uniform highp vec4 _TerrainTreeLightColors3;
uniform lowp vec4 _Color;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp vec4 pos = vec4(_glesVertex.xyz * _Scale.xyz, 1.0);
    // The bend matrix is the identity while the tree renderer bends nothing; a block that never
    // set it holds zeros, and its last element weighs the bend out.
    highp vec4 bent = _TerrainEngineBendTree * pos;
    pos = mix(pos, bent, _TerrainEngineBendTree[3].w);
    // Wind sways a vertex by its colour's alpha (0 at the trunk's foot, 1 at the leaf tips).
    pos.xyz += _Wind.xyz * (_glesColor.a * _Wind.w);
    // Squashing towards a plane (1 keeps the tree whole): used while a tree fades into its billboard.
    highp float planeDistance = dot(_SquashPlaneNormal.xyz, pos.xyz) + _SquashPlaneNormal.w;
    pos.xyz = mix(pos.xyz - planeDistance * _SquashPlaneNormal.xyz, pos.xyz, _SquashAmount);
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);
    // The ambient, darkened by the vertex's occlusion (its colour's alpha), and four tree lights.
    highp vec3 light = glstate_lightmodel_ambient.rgb * 2.0 * _glesColor.a;
    light += _TerrainTreeLightColors0.rgb * max(dot(n, _TerrainTreeLightDirections0.xyz), 0.0);
    light += _TerrainTreeLightColors1.rgb * max(dot(n, _TerrainTreeLightDirections1.xyz), 0.0);
    light += _TerrainTreeLightColors2.rgb * max(dot(n, _TerrainTreeLightDirections2.xyz), 0.0);
    light += _TerrainTreeLightColors3.rgb * max(dot(n, _TerrainTreeLightDirections3.xyz), 0.0);
    xlv_COLOR = vec4(light * _Color.rgb, _Color.a);
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * pos;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    lowp vec4 tex = texture(_MainTex, xlv_TEXCOORD0);
    if (tex.a * xlv_COLOR.a < _Cutoff)
        discard;
    _glesFragColor = vec4(tex.rgb * xlv_COLOR.rgb, 1.0);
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
Dependency "BillboardShader" = "Hidden/Nature/Soft Occlusion Billboard"
Fallback Off
}
