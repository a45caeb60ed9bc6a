// Lightmapped blocks on devices without programs: the baked light map, the albedo and a glow layer
// blended by texture combiners, one stage per combiner form.
Shader "Vorel/Legacy/LightmappedCombiners" {
Properties {
    _MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
    _Mask ("Mask (A)", 2D) = "white" { TexGen SphereMap }
    _Reflect ("Reflection", Cube) = "" { TexGen CubeNormal }
    _Glow ("Glow", 2D) = "black" { Matrix [_GlowMatrix] }
    _FogTint ("Fog tint", Color) = (0.5, 0.55, 0.6, 1)
}

SubShader {
    Tags { Queue = Geometry RenderType = Opaque }
    SeparateSpecular Off
    Pass {
        Name "LIGHTMAPPED"
        Tags { "LightMode" = "VertexLMRGBM" }
        Lighting Off
        Material { Diffuse (1, 1, 1, 1) Ambient (0.2, 0.2, 0.2) Specular (0, 0, 0) Emission (0, 0, 0, 1) Shininess 0.5 }
        ColorMaterial Emission
        AlphaTest GEqual 0.5
        Fog { Mode Linear Range 10, 150 Color [_FogTint] }
        Color (1, 0.5, 0)
        BindChannels {
            Bind "vertex", vertex
            Bind "texcoord1", texcoord0
            Bind "texcoord", texcoord1
            Bind "tangent", attr14
            Bind "normal", attr3
            Bind "color", color
        }
        SetTexture [unity_Lightmap] {
            Matrix [unity_LightmapMatrix]
            combine texture quad
        }
        SetTexture [_MainTex] {
            constantColor (1, 1, 1, 0.5)
            combine texture * previous, texture alpha * constant alpha
        }
        SetTexture [_Glow] {
            combine previous + texture, previous
        }
        SetTexture [_Glow] {
            combine texture +- previous double, previous
        }
        SetTexture [_Mask] {
            combine previous - texture, one - previous alpha
        }
        SetTexture [_Mask] {
            combine texture dot3 primary, texture dot3rgba constant quad
        }
        SetTexture [_MainTex] {
            combine texture lerp (texture alpha) previous, previous lerp (primary) constant
        }
        SetTexture [_MainTex] {
            combine texture * constant + primary alpha, one - texture * previous - primary quad
        }
        SetTexture [_MainTex] {
            combine one - texture alpha * primary + - constant double, constant alpha
        }
        SetTexture [_Reflect] {
            combine one - constant lerp (constant) primary alpha, one - texture alpha
        }
        SetTexture [_Reflect] {
            combine primary alpha * one - previous alpha double
        }
        SetTexture [_Glow]
    }

}

Fallback "Vorel/Legacy/VertexLitCombiners"
}
