// Faces of voxel blocks: one atlas of block textures, lit by the light level that the world mesher
// writes into the vertex colour, with a crack overlay while a block is being broken.
Shader "Vorel/World/BlockFaces" {
Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _FogTint ("Fog tint", Color) = (0.62, 0.71, 0.84)
    [HideInInspector] _AtlasCells ("Atlas cells", Vector) = (16, 16, 0.0625, 0.0625)
    _SunDirection ("Sun direction", Float) = (0.3, 0.9, 0.2, 0)
    _WindPhase ("Wind phase", Vector) = (0, 1, 0)
    _LightFloor ("Darkest light", Range(0, 0.5)) = 0.08
    [PerRendererData] _Breaking ("Breaking stage", Float) = 0
    [Header(Block textures)] [NoScaleOffset] _MainTex ("Block atlas", 2D) = "white" { }
    _CrackTex ("Crack stages", 2D) = "black" { TexGen ObjectLinear }
    _NoiseVolume ("Noise volume", 3D) = "gray" { 3D LightmapMode }
    _SkyCube ("Sky reflection", Cube) = "" { TexGen CubeReflect Matrix [_SkyRotation] }
    _LightRamp ("Light ramp", Rect) = "white" { TexGen EyeLinear }
    _Detail ("Detail", Any) = "bump" {}
    _EdgeWidth ("Edge width", Float) = -1.5
    _Shine ("Shine", Range(0.03, 1)) = .078125
    [Toggle(LIGHTMAP_ON)] _BakedLight ("Baked light", 2D) = "white"
    _Exposure ("Exposure", Float) = 1.
    _Dither ("Dither", 2D) = "grey"
}

Category {
    Tags { "Queue" = "Geometry" "RenderType" = "Opaque" "IgnoreProjector" = "True" }
    Cull Back
    ZWrite On

    // The full path: the atlas lit by the face's light level, cracks on top.
    SubShader {
        LOD 300
        Tags { "LightMode" = "ForwardBase" }
        Pass {
            Name "Faces"
            Program "vp" {
                SubProgram "gles " {
                    Keywords { "DIRECTIONAL" "LIGHTMAP_OFF" }
                    Bind "vertex" Vertex
                    Bind "color" Color
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    Bind "normal" Normal
                    Matrix 0 [glstate_matrix_mvp]
                    Matrix 4 [_Object2World] 3
                    Vector 8 [_AtlasCells]
                    Vector 9 [_WindPhase] 3
                    Float 10 [_Breaking]
"!!GLES
#line 40
attribute vec4 _glesVertex, _glesColor, _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _AtlasCells;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main () { xlv_COLOR = _glesColor; xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _AtlasCells.zw; gl_Position = glstate_matrix_mvp * _glesVertex; }
"
                }
            }
            Program "fp" {
                SubProgram "gles " {
                    Keywords { "DIRECTIONAL" }
                    Vector 0 [_Color]
                    Float 1 [_LightFloor]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_CrackTex] 2D 1
"!!GLES
precision mediump float;
uniform sampler2D _MainTex, _CrackTex;
uniform lowp vec4 _Color;
uniform float _LightFloor;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main () { gl_FragData[0] = texture2D (_MainTex, xlv_TEXCOORD0) * _Color * max (xlv_COLOR.a, _LightFloor) * texture2D (_CrackTex, xlv_TEXCOORD0); }
"
                }
            }
        }
    }

    // Older devices: the light level through the fixed-function colour path.
    Category {
        Lighting Off
        SubShader {
            LOD 100
            Pass {
                Name "FacesSimple"
                BindChannels {
                    Bind "Vertex", vertex
                    Bind "Color", color
                    Bind "TexCoord", texcoord0
                }
                SetTexture [_MainTex] { combine texture * primary }
                SetTexture [_CrackTex] { combine previous * texture double }
            }
        }
    }
}

Fallback "Vorel/World/BlockFacesUnlit", 2
}
