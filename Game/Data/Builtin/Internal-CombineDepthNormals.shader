// Combines the pre-pass depth texture and normals buffer into the camera's depth-normals texture,
// encoded as Hidden/Camera-DepthNormalTexture encodes it.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
#define IN attribute
#define OUT varying
IN vec4 _glesVertex;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 xlv_TEXCOORD0;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#define IN varying
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _WorldToCamera;
uniform highp vec4 _ZBufferParams;
IN highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, xlv_TEXCOORD0).r + _ZBufferParams.y);
    highp vec3 worldNormal = texture2D(_CameraNormalsTexture, xlv_TEXCOORD0).rgb * 2.0 - 1.0;
    // The view-space normal as the depth-normals replacement shader encodes it: stereographic in rg,
    // the linear depth over the far plane in 16 bits over ba. The camera's own matrix (z forward,
    // turned to the view's z towards the eye), as the blit's view matrix is not the camera's.
    highp vec3 n = normalize(mat3(_WorldToCamera[0].xyz, _WorldToCamera[1].xyz, _WorldToCamera[2].xyz) * worldNormal);
    n.z = -n.z;
    highp vec2 encodedNormal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.99999));
    encodedDepth.x -= encodedDepth.y / 255.0;
    // Nothing drawn there (far depth): the flat normal the target was cleared to stays.
    if (depth >= 0.99999)
        discard;
    gl_FragColor = vec4(encodedNormal, encodedDepth);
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
#define IN in
#define OUT out
IN vec4 _glesVertex;
IN vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 xlv_TEXCOORD0;
void main ()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
#define IN in
out lowp vec4 _glesFragColor;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp mat4 _WorldToCamera;
uniform highp vec4 _ZBufferParams;
IN highp vec2 xlv_TEXCOORD0;
void main ()
{
    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, xlv_TEXCOORD0).r + _ZBufferParams.y);
    highp vec3 worldNormal = texture(_CameraNormalsTexture, xlv_TEXCOORD0).rgb * 2.0 - 1.0;
    // The view-space normal as the depth-normals replacement shader encodes it: stereographic in rg,
    // the linear depth over the far plane in 16 bits over ba. The camera's own matrix (z forward,
    // turned to the view's z towards the eye), as the blit's view matrix is not the camera's.
    highp vec3 n = normalize(mat3(_WorldToCamera[0].xyz, _WorldToCamera[1].xyz, _WorldToCamera[2].xyz) * worldNormal);
    n.z = -n.z;
    highp vec2 encodedNormal = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;
    highp vec2 encodedDepth = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.99999));
    encodedDepth.x -= encodedDepth.y / 255.0;
    // Nothing drawn there (far depth): the flat normal the target was cleared to stays.
    if (depth >= 0.99999)
        discard;
    _glesFragColor = vec4(encodedNormal, encodedDepth);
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
