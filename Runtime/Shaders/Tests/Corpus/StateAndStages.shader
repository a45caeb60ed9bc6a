// Render state in every scanner context, texture stages and fixed-function combiners.
Shader "Corpus/StateAndStages" {
Properties {
    _Color ("Main Color", Color) = (1, 0.5, .25, 1)
    [HideInInspector] _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.5
    _Shininess ("Shininess", Float) = -.7
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen SphereMap }
    _Cube ("Reflection", Cube) = "_Skybox" { TexGen CubeReflect }
}
Category {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    SubShader {
        LOD 200
        Pass {
            Name "BASE"
            Lighting On SeparateSpecular Off
            Material { Diffuse [_Color] Ambient (1, 1, 1, 1) Shininess [_Shininess] Specular (1,1,1,1) Emission (0,0,0,0) }
            ColorMaterial AmbientAndDiffuse
            ZWrite Off ZTest LEqual Cull Back
            Blend SrcAlpha OneMinusSrcAlpha, One Zero
            BlendOp RevSub
            AlphaTest Greater [_Cutoff]
            ColorMask RGB
            Offset -1, -1
            Fog { Mode Exp2 Color (0.5, 0.5, 0.5, 1) Density 0.05 Range 1, 100 }
            Stencil { Ref 2 ReadMask 255 WriteMask 255 Comp Always Pass Replace Fail Keep ZFail DecrWrap }
            SetTexture [_MainTex] { constantColor [_Color] combine texture * primary double, texture alpha * constant }
            SetTexture [_Cube] { combine texture lerp (texture) previous, previous quad }
        }
        UsePass "Corpus/Other/SHADOW"
        GrabPass { "_GrabTexture" }
    }
}
/* The fallback /* nested */ comment. */
Fallback "Diffuse"
}
