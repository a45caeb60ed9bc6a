// Billboard grass of the terrain's details: every vertex of a grass quad stands at its foot point
// and moves to its corner along the camera's right and up vectors (the tangent's x and y), so the
// quad always faces the camera. The top waves in the wind and takes the waving tint; the grass
// fades out towards the detail distance and is cut at _Cutoff. Both faces drawn.
Shader "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" {
Properties {
    _MainTex ("Detail atlas", 2D) = "white" {}
    _Cutoff ("Alpha cut-off", Float) = 0.375
    _WavingTint ("Waving tint", Color) = (0.7, 0.6, 0.5, 0)
    _WaveAndDistance ("Wave phase, speed, amount, distance squared", Vector) = (0, 0.2, 3, 6400)
    _maxDistanceSqr ("Detail distance squared", Float) = 6400
    _CameraPosition ("Camera position, 1 / distance squared", Vector) = (0, 0, 0, 0.00015625)
    _CameraRight ("Camera right", Vector) = (1, 0, 0, 0)
    _CameraUp ("Camera up", Vector) = (0, 1, 0, 0)
}
SubShader {
    Tags { "Queue" = "AlphaTest" "IgnoreProjector" = "True" "RenderType" = "Grass" }
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardBase" }
        Cull Off
        Program "vp" {
            SubProgram "gles " {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesTANGENT;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp float _maxDistanceSqr;
uniform highp vec4 _WaveAndDistance;
uniform highp vec4 _CameraPosition;
uniform lowp vec4 _WavingTint;
uniform highp vec4 _CameraRight;
uniform highp vec4 _CameraUp;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
// Ambient and the lights folded into spherical harmonics, plus twice the main directional
// light's N.L term, as the terrain's splat passes light the ground.
highp vec3 DetailLight(highp vec3 normal)
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * normal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    return max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
}
// Moves a vertex (terrain space) along the wind: four sine waves over the ground, advanced by the
// phase (x) at the speed (y), as strong as the amount (z) times the vertex's own weight (its
// colour's alpha: 0 at a blade's foot). Returns the vertex and the tint weight in w.
highp vec4 WaveGrass(highp vec4 vertex, highp float weight)
{
    highp vec4 waves = vertex.x * vec4(0.012, 0.02, 0.06, 0.024) + vertex.z * vec4(0.006, 0.02, 0.02, 0.05);
    waves = waves * _WaveAndDistance.y + _WaveAndDistance.x * vec4(1.2, 2.0, 1.6, 4.8);
    waves = sin(fract(waves) * 6.2831853);
    highp float amount = weight * _WaveAndDistance.z;
    vertex.x -= dot(waves, vec4(0.024, 0.04, -0.12, 0.096)) * amount;
    vertex.z -= dot(waves, vec4(0.006, 0.02, -0.02, 0.1)) * amount;
    return vec4(vertex.xyz, clamp(dot(waves, vec4(0.25)) * 0.5 + 0.5, 0.0, 1.0) * weight);
}
// 1 near the camera, falling to 0 at the detail distance (_maxDistanceSqr is its square,
// _CameraPosition.w its inverse).
highp float DistanceFade(highp vec3 vertex)
{
    highp vec3 offset = vertex - _CameraPosition.xyz;
    return clamp(2.0 * (_maxDistanceSqr - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
}
void main ()
{
    // The four corners of a billboard share the foot point; the tangent carries each corner's
    // offset across (x) and up (y), turned to face the camera.
    highp vec4 vertex = _glesVertex;
    vertex.xyz += _CameraRight.xyz * _glesTANGENT.x + _CameraUp.xyz * _glesTANGENT.y;
    highp vec4 waved = WaveGrass(vertex, _glesColor.a);
    vertex.xyz = waved.xyz;
    lowp vec3 tint = mix(vec3(1.0), _WavingTint.rgb, waved.w);
    xlv_COLOR = vec4(_glesColor.rgb * tint * DetailLight(_glesNormal), DistanceFade(vertex.xyz));
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * vertex;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main ()
{
    lowp vec4 albedo = texture2D(_MainTex, xlv_TEXCOORD0);
    // The texture's alpha, faded with the distance, cut at the cut-off.
    lowp float alpha = albedo.a * xlv_COLOR.a;
    if (alpha < _Cutoff)
        discard;
    gl_FragColor = vec4(albedo.rgb * xlv_COLOR.rgb, alpha);
}
#endif
"
            }
            SubProgram "gles3" {
                Bind "vertex" Vertex
                Bind "color" Color
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
"!!GLES3
#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
in vec4 _glesTANGENT;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _WorldSpaceLightPos0;
uniform highp vec4 _LightColor0;
uniform highp vec4 vorel_SHAr;
uniform highp vec4 vorel_SHAg;
uniform highp vec4 vorel_SHAb;
uniform highp vec4 vorel_SHBr;
uniform highp vec4 vorel_SHBg;
uniform highp vec4 vorel_SHBb;
uniform highp vec4 vorel_SHC;
uniform highp float _maxDistanceSqr;
uniform highp vec4 _WaveAndDistance;
uniform highp vec4 _CameraPosition;
uniform lowp vec4 _WavingTint;
uniform highp vec4 _CameraRight;
uniform highp vec4 _CameraUp;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
// Ambient and the lights folded into spherical harmonics, plus twice the main directional
// light's N.L term, as the terrain's splat passes light the ground.
highp vec3 DetailLight(highp vec3 normal)
{
    highp vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * normal);
    highp vec4 n1 = vec4(n, 1.0);
    highp vec3 sh = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));
    highp vec4 n2 = n.xyzz * n.yzzx;
    sh += vec3(dot(vorel_SHBr, n2), dot(vorel_SHBg, n2), dot(vorel_SHBb, n2));
    sh += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);
    return max(sh, vec3(0.0)) + _LightColor0.rgb * (max(dot(n, _WorldSpaceLightPos0.xyz), 0.0) * 2.0);
}
// Moves a vertex (terrain space) along the wind: four sine waves over the ground, advanced by the
// phase (x) at the speed (y), as strong as the amount (z) times the vertex's own weight (its
// colour's alpha: 0 at a blade's foot). Returns the vertex and the tint weight in w.
highp vec4 WaveGrass(highp vec4 vertex, highp float weight)
{
    highp vec4 waves = vertex.x * vec4(0.012, 0.02, 0.06, 0.024) + vertex.z * vec4(0.006, 0.02, 0.02, 0.05);
    waves = waves * _WaveAndDistance.y + _WaveAndDistance.x * vec4(1.2, 2.0, 1.6, 4.8);
    waves = sin(fract(waves) * 6.2831853);
    highp float amount = weight * _WaveAndDistance.z;
    vertex.x -= dot(waves, vec4(0.024, 0.04, -0.12, 0.096)) * amount;
    vertex.z -= dot(waves, vec4(0.006, 0.02, -0.02, 0.1)) * amount;
    return vec4(vertex.xyz, clamp(dot(waves, vec4(0.25)) * 0.5 + 0.5, 0.0, 1.0) * weight);
}
// 1 near the camera, falling to 0 at the detail distance (_maxDistanceSqr is its square,
// _CameraPosition.w its inverse).
highp float DistanceFade(highp vec3 vertex)
{
    highp vec3 offset = vertex - _CameraPosition.xyz;
    return clamp(2.0 * (_maxDistanceSqr - dot(offset, offset)) * _CameraPosition.w, 0.0, 1.0);
}
void main ()
{
    // The four corners of a billboard share the foot point; the tangent carries each corner's
    // offset across (x) and up (y), turned to face the camera.
    highp vec4 vertex = _glesVertex;
    vertex.xyz += _CameraRight.xyz * _glesTANGENT.x + _CameraUp.xyz * _glesTANGENT.y;
    highp vec4 waved = WaveGrass(vertex, _glesColor.a);
    vertex.xyz = waved.xyz;
    lowp vec3 tint = mix(vec3(1.0), _WavingTint.rgb, waved.w);
    xlv_COLOR = vec4(_glesColor.rgb * tint * DetailLight(_glesNormal), DistanceFade(vertex.xyz));
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    gl_Position = glstate_matrix_mvp * vertex;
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
    lowp vec4 albedo = texture(_MainTex, xlv_TEXCOORD0);
    // The texture's alpha, faded with the distance, cut at the cut-off.
    lowp float alpha = albedo.a * xlv_COLOR.a;
    if (alpha < _Cutoff)
        discard;
    _glesFragColor = vec4(albedo.rgb * xlv_COLOR.rgb, alpha);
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
