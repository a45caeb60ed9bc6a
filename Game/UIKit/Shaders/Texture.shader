// The texture widget's default:
// the pass of "UIKit/Colored" under a name of its own.
Shader "UIKit/Texture" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    UsePass "UIKit/Colored/BASE"
}
Fallback Off
}
