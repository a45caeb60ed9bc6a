// Scopes: state written between passes reaches only the later passes; outer tags win.
Shader "Golden/Inheritance" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Cull Front
    Pass { Tags { "RenderType" = "Cutout" } }
    Material { Diffuse (0.5, 0.5, 0.5) Shininess 0.7 }
    ColorMask 0
    Pass { ZTest Always Lighting On }
}
}
