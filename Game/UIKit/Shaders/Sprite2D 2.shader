// The engine-sprite widget's default under 2 soft-clipping panel(s):
// the pass of "Hidden/UIKit/Colored 2" under a name of its own.
Shader "Hidden/UIKit/Sprite2D 2" {
Properties {
    _MainTex ("Base (RGB), Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    UsePass "Hidden/UIKit/Colored 2/BASE"
}
Fallback Off
}
