// The engine-sprite widget's default:
// the pass of "UIKit/Colored" under a name of its own.
Shader "UIKit/Sprite2D" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    UsePass "UIKit/Colored/BASE"
}
Fallback Off
}
