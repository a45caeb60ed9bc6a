// Blend layers of the particle system and the GUI: every blend factor and operation, colour mask
// and depth test, with fixed values.
Shader "Vorel/Effects/BlendLayers" {
SubShader {
    Tags { "Queue" = "Transparent" }
    // Premultiplied, additive and soft-additive layers.
    Pass {
        Name "LAYERS"
        ZTest On
        Blend One OneMinusSrcAlpha, One OneMinusSrcAlpha
        BlendOp Add, Max
        ColorMask RGBA
        AlphaToMask Off
        ZWrite False
        Offset 0, 0
    }
    Pass {
        ZTest Off
        Blend OneMinusDstColor One
        BlendOp Sub
        ColorMask A
        AlphaToMask On
        Cull Back
    }
    Pass {
        ZTest Less
        Blend DstColor Zero, Zero SrcColor
        BlendOp RevSub, Min
        ColorMask Off
        Blend DstAlpha OneMinusDstAlpha
    }
    Pass {
        ZTest Equal
        Blend SrcAlphaSaturate OneMinusSrcColor, ConstantColor OneMinusConstantColor
        Blend ConstantAlpha OneMinusConstantAlpha
        BlendOp LogicalClear, LogicalSet
        BlendOp LogicalCopy, LogicalCopyInverted
        BlendOp LogicalNoop, LogicalInvert
        BlendOp LogicalAnd, LogicalNand
        BlendOp LogicalOr, LogicalNor
        BlendOp LogicalXor, LogicalEquiv
        BlendOp LogicalAndReverse, LogicalAndInverted
        BlendOp LogicalOrReverse
        BlendOp LogicalOrInverted
        ColorMask RG
        ColorMask B0
        Blend Off
    }
    Pass {
        ZTest NotEqual
        ZTest Never
        ZTest GEqual
        ZTest Greater
    }
}

Fallback Off
}
