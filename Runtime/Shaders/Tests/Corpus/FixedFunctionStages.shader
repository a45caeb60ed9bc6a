// The fixed-function paths of the built-in materials: vertex lighting with material colours,
// fog in each mode, alpha testing and texture combiners for devices without programs.
Shader "Vorel/Legacy/VertexLitCombiners" {
Properties {
    _Color ("Main colour", Color) = (1, 1, 1, 1)
    _SpecColor ("Specular colour", Color) = (0.5, 0.5, 0.5, 1)
    _Emission ("Emissive colour", Color) = (0, 0, 0, 0)
    _Shininess ("Shininess", Range(0.01, 1)) = 0.7
    _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.5
    _FogDensity ("Fog density", Float) = 0.02
    _MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
    _Mask ("Mask (A)", 2D) = "white" { TexGen SphereMap }
    _Reflect ("Reflection", Cube) = "" { TexGen CubeNormal }
    _Glow ("Glow", 2D) = "black" { Matrix [_GlowMatrix] }
}

SubShader {
    Tags { Queue = Geometry RenderType = TransparentCutout }
    LOD 100
    Lighting On
    SeparateSpecular On
    Material {
        Diffuse [_Color]
        Ambient [_Color]
        Specular [_SpecColor]
        Emission [_Emission]
        Shininess [_Shininess]
    }

    // Base: vertex-lit albedo, cut out by the base texture's alpha.
    Pass {
        Name "BASE"
        Tags { "LightMode" = "Vertex" }
        ColorMaterial AmbientAndDiffuse
        AlphaTest Greater [_Cutoff]
        Fog { Mode Exp2 Density [_FogDensity] Color (0.5, 0.55, 0.6, 1) }
        BindChannels {
            Bind "Vertex", vertex
            Bind "Normal", normal
            Bind "Color", color0
            Bind "TexCoord", texcoord
            Bind "TexCoord1", texcoord1
            Bind "Tangent", texcoord2
        }
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine texture * primary double, texture * constant
        }
        SetTexture [_Mask] {
            combine previous * texture alpha, previous alpha * texture alpha
        }
        SetTexture [_Reflect] {
            Matrix [_ReflectRotation]
            combine texture * previous alpha + previous
        }
    }

    // Pixel lights on top of the base: fog off, alpha test off, additive.
    Pass {
        Name "ADD"
        Tags { "LightMode" = "Pixel" }
        ZWrite Off
        Fog { Mode Off }
        AlphaTest Off
        Blend One One
        Color [_SpecColor]
        SetTexture [_MainTex] { combine texture * primary }
    }

    // Distant geometry: fog that follows the global settings; alpha test on at a fixed reference.
    Pass {
        Name "FAR"
        Fog { Mode Global }
        Fog { Mode Exp Density 0.01 }
        AlphaTest On 0.25
        Blend SrcAlpha OneMinusSrcAlpha
        Lighting False
        SeparateSpecular True
        SetTexture [_MainTex] { combine texture }
    }
}

Fallback Off
}
