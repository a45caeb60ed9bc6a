// The engine-sprite widget's premultiplied-alpha default:
// the pass of "UIKit/Colored Premul" under a name of its own.
Shader "UIKit/Sprite2D Premul" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    UsePass "UIKit/Colored Premul/BASE"
}
Fallback Off
}
