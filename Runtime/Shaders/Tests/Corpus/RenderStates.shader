// The world's overlay effects: the underwater refraction, the block selection outline with its
// stencil marking, and particles whose blend, depth and raster states come from the material.
Shader "Vorel/Effects/WorldOverlays" {
Properties {
    _TintColor ("Tint", Color) = (0.5, 0.5, 0.5, 0.5)
    _MainTex ("Particle", 2D) = "white" {}
    _SrcBlend ("Source blend", Float) = 5
    _DstBlend ("Destination blend", Float) = 10
    _BlendOp ("Blend operation", Float) = 0
    _ZTest ("Depth test", Float) = 4
    _ZWrite ("Depth write", Float) = 0
    _Cull ("Cull", Float) = 2
    _ColorWrite ("Colour write", Float) = 15
    _Coverage ("Alpha to coverage", Float) = 0
    _OffsetFactor ("Offset factor", Float) = -1
    _OffsetUnits ("Offset units", Float) = -1
    _StencilRef ("Stencil reference", Float) = 1
    _StencilComp ("Stencil compare", Float) = 8
    _StencilOp ("Stencil operation", Float) = 2
}

SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" "PreviewType" = "Plane" }
    LOD 200
    Name "OVERLAYS"

    // Refraction behind water faces: the screen so far, once into a shared texture and once
    // into a named one for the later passes.
    GrabPass { }
    GrabPass { "_WaterGrab" Name "waterGrab" Tags { "LightMode" = "Always" } }
    GrabPass { Tags { "Queue" = "Overlay" } "_First" "_Second" }

    // Selection outline: drawn where the selected block marked the stencil.
    Pass {
        Name "OUTLINE"
        Stencil {
            Ref 2
            ReadMask 255
            WriteMask [_StencilRef]
            Comp NotEqual
            Pass Keep
            Fail Zero
            ZFail Replace
        }
        ZTest Always
        ZWrite Off
        Cull Off
        Offset -1, -1
        Blend SrcAlpha OneMinusSrcAlpha
        ColorMask RGB
        Color [_TintColor]
    }

    // Two-sided stencil marking of the selected block.
    Pass {
        Name "MARK"
        Stencil {
            Ref [_StencilRef] ReadMask 15 WriteMask 255
            CompFront Always PassFront IncrSat FailFront DecrSat ZFailFront Invert
            CompBack Less PassBack IncrWrap FailBack DecrWrap ZFailBack Keep
            Comp [_StencilComp] Pass [_StencilOp] Fail Keep ZFail Keep
        }
        Stencil { Comp Never Fail Replace }
        Stencil { Comp Equal }
        Stencil { Comp LEqual }
        Stencil { Comp Greater }
        Stencil { Comp GEqual }
        ColorMask 0
        ZWrite On
        ZTest LEqual
        Cull Front
    }

    // Particles with every blend and depth setting taken from the material.
    Pass {
        Name "PARTICLES"
        ZTest [_ZTest]
        ColorMask [_ColorWrite]
        ZWrite [_ZWrite]
        Cull [_Cull]
        AlphaToMask [_Coverage]
        Offset [_OffsetFactor], [_OffsetUnits]
        GpuProgramID 40012
        Blend [_SrcBlend] [_DstBlend]
        BlendOp [_BlendOp]
        SetTexture [_MainTex] { constantColor [_TintColor] combine constant * primary double, texture * constant }
    }

    // The world's own shadow caster and the sky's stars, borrowed by name.
    UsePass "Vorel/World/BlockFaces/SHADOWCASTER"
    Cull Back
    UsePass "Vorel/Sky/Gradient/STARS"
}

Dependency "AddPassShader" = "Vorel/Effects/WorldOverlaysAdd"
Dependency "BaseMapShader" = "Vorel/Effects/WorldOverlaysFar"
CustomEditor "WorldOverlayInspector"
Fallback "Vorel/Effects/ParticlesAdditive"
}
