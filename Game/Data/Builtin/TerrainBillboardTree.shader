// A terrain's far trees: four vertices per tree at its position, spread by the imposter camera's
// basis from the tree renderer's block, textured from the atlas column, tinted by the vertex
// colour, faded out towards the tree distance and alpha-tested at one half.
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent-100" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Bind "texcoord1" TexCoord1
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
uniform highp vec4 _TreeBillboardCameraFront;
uniform highp vec4 _TreeBillboardCameraPos;
uniform highp vec4 _TreeBillboardDistances;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    // Every corner sits at the tree's position; the imposter camera's right and up spread it
    // (second texture coordinates: the corner's offsets, already scaled to the tree).
    highp vec3 pos = _glesVertex.xyz;
    highp vec2 corner = _glesMultiTexCoord1.xy;
    highp vec3 world = pos + _TreeBillboardCameraRight.xyz * corner.x + _TreeBillboardCameraUp.xyz * corner.y;
    // Seen from above the up axis leans back and its height shrinks by cos(pitch); the first
    // pitch factor (1 - cos(pitch)) gives the quad its full height back.
    world.y += _TreeBillboardCameraPos.w * corner.y;
    // Fading out towards the tree distance, over a band that widens with the pitch (the second
    // factor, at least 0.1 of the squared distance).
    highp vec2 toCamera = pos.xz - _TreeBillboardCameraPos.xz;
    highp float maxDistance = _TreeBillboardDistances.x;
    highp float band = max(maxDistance * _TreeBillboardCameraUp.w, 1e-6);
    highp float fade = clamp((maxDistance - dot(toCamera, toCamera)) / band, 0.0, 1.0);
    xlv_COLOR = vec4(_glesColor.rgb, fade);
    // The atlas column from the first set's u; the lower corners carry a negative v.
    xlv_TEXCOORD0 = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
    gl_Position = glstate_matrix_mvp * vec4(world, 1.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    lowp vec4 tex = texture2D(_MainTex, xlv_TEXCOORD0);
    if (tex.a * xlv_COLOR.a < 0.5)
        discard;
    gl_FragColor = vec4(tex.rgb * xlv_COLOR.rgb, 1.0);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "texcoord" TexCoord0
                Bind "texcoord1" TexCoord1
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
in vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _TreeBillboardCameraRight;
uniform highp vec4 _TreeBillboardCameraUp;
uniform highp vec4 _TreeBillboardCameraFront;
uniform highp vec4 _TreeBillboardCameraPos;
uniform highp vec4 _TreeBillboardDistances;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main ()
{
    // Every corner sits at the tree's position; the imposter camera's right and up spread it
    // (second texture coordinates: the corner's offsets, already scaled to the tree).
    highp vec3 pos = _glesVertex.xyz;
    highp vec2 corner = _glesMultiTexCoord1.xy;
    highp vec3 world = pos + _TreeBillboardCameraRight.xyz * corner.x + _TreeBillboardCameraUp.xyz * corner.y;
    // Seen from above the up axis leans back and its height shrinks by cos(pitch); the first
    // pitch factor (1 - cos(pitch)) gives the quad its full height back.
    world.y += _TreeBillboardCameraPos.w * corner.y;
    // Fading out towards the tree distance, over a band that widens with the pitch (the second
    // factor, at least 0.1 of the squared distance).
    highp vec2 toCamera = pos.xz - _TreeBillboardCameraPos.xz;
    highp float maxDistance = _TreeBillboardDistances.x;
    highp float band = max(maxDistance * _TreeBillboardCameraUp.w, 1e-6);
    highp float fade = clamp((maxDistance - dot(toCamera, toCamera)) / band, 0.0, 1.0);
    xlv_COLOR = vec4(_glesColor.rgb, fade);
    // The atlas column from the first set's u; the lower corners carry a negative v.
    xlv_TEXCOORD0 = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
    gl_Position = glstate_matrix_mvp * vec4(world, 1.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
out lowp vec4 _glesFragColor;
void main ()
{
    lowp vec4 tex = texture(_MainTex, xlv_TEXCOORD0);
    if (tex.a * xlv_COLOR.a < 0.5)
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
Fallback Off
}
