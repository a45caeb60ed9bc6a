// The engine-sprite widget's premultiplied-alpha default under 2 soft-clipping panel(s):
// the pass of "Hidden/UIKit/Colored Premul 2" under a name of its own.
Shader "Hidden/UIKit/Sprite2D Premul 2" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    UsePass "Hidden/UIKit/Colored Premul 2/BASE"
}
Fallback Off
}
